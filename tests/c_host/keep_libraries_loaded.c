/* Linked into the sanitized C host only: libraries stay mapped until the process ends. Qt unloads its
 * plugins and the GL driver at exit, before the leak check; memory they still pointed to would then
 * look leaked, and the frames of whatever they allocated could not be named. */
int dlclose(void* handle);

int dlclose(void* handle) {
    (void)handle;
    return 0;
}
