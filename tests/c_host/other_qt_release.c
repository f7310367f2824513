/* Preloaded into a C host, it makes the Qt libraries report another patch release than the one the
 * module was built with, as an upgraded system's Qt would. */
const char* qVersion(void);

const char* qVersion(void) { return "6.4.99"; }
