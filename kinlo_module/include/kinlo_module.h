/* The module as a native host sees it: start it inside the host's process, talk to it over the
 * one named message channel, get control back when the user leaves.
 *
 * Calls cross this boundary as bytes in the channel's standard method-call encoding (a method
 * name and one argument value); replies are success or error envelopes in the same encoding.
 *
 * Threads and the run loop:
 * - Every function must be called on the thread that called kinlo_module_start (the UI thread),
 *   and every callback arrives on it. When the module creates the Qt application itself (the host
 *   has none), that thread must be the process's main thread.
 * - The module works only while that thread runs Qt's event loop. A host that runs Qt already
 *   keeps running its own loop. A host without Qt either hands the thread to the module with
 *   kinlo_module_run, or calls kinlo_module_process_events from its own loop, often enough for
 *   the view to keep up (every 16 ms or less).
 * - Callbacks arrive from inside kinlo_module_run, kinlo_module_process_events, kinlo_module_invoke,
 *   kinlo_module_leave or the host's own Qt loop. A callback may call kinlo_module_invoke and
 *   kinlo_module_leave, but never kinlo_module_stop: stop once run or process_events returned,
 *   or on a later turn of the host's own Qt loop. */
#ifndef KINLO_MODULE_H
#define KINLO_MODULE_H

#include <stddef.h>
#include <stdint.h>

/* The version of this header; kinlo_module_version() gives the library's, to compare at run time. */
#define KINLO_MODULE_VERSION_MAJOR 1
#define KINLO_MODULE_VERSION_MINOR 0
#define KINLO_MODULE_VERSION_PATCH 0
#define KINLO_MODULE_MAKE_VERSION(major, minor, patch) (((major) << 16) | ((minor) << 8) | (patch))
#define KINLO_MODULE_VERSION \
    KINLO_MODULE_MAKE_VERSION(KINLO_MODULE_VERSION_MAJOR, KINLO_MODULE_VERSION_MINOR, KINLO_MODULE_VERSION_PATCH)

/* The shared library exports these functions and nothing else. */
#if defined(__GNUC__) || defined(__clang__)
#define KINLO_MODULE_API __attribute__((visibility("default")))
#else
#define KINLO_MODULE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Delivers a reply envelope. `bytes` is valid only during the call. */
typedef void (*kinlo_reply_fn)(const uint8_t* bytes, size_t length, void* reply_context);

/* The module calls a channel method on the host ("receiveResult"). The host may answer by
 * calling `reply` (now or later, once) or never. */
typedef void (*kinlo_host_call_fn)(const char* channel, const uint8_t* call_bytes, size_t length,
                                   kinlo_reply_fn reply, void* reply_context, void* host_context);

/* The module asks to be closed and control to return to the host. */
typedef void (*kinlo_leave_fn)(void* host_context);

typedef struct kinlo_host_callbacks {
    kinlo_host_call_fn call_host;
    kinlo_leave_fn leave_module;
    void* host_context;
} kinlo_host_callbacks;

typedef struct kinlo_module_options {
    /* Where the media cache keeps its files; NULL for the platform's cache folder. */
    const char* cache_dir;
    /* Nonzero: run without a window (the runtime and channel only). */
    int headless;
    /* Where the Montserrat font files are; NULL for the folder "fonts" next to the executable. */
    const char* font_dir;
    /* How many times faster than real time the module's clock runs (its timers and countdowns), for
     * scripted walks; 0 for real time. Outside 0.001 to 1000 the module does not start. */
    double time_scale;
} kinlo_module_options;

/* kinlo_module_start's status when an option is out of its range. */
#define KINLO_MODULE_BAD_OPTION 4

/* The library's version, as KINLO_MODULE_MAKE_VERSION encodes it. A host built against major
 * version N needs a library of major version N and at least its minor version. */
KINLO_MODULE_API unsigned int kinlo_module_version(void);

/* The name of the channel both sides use. */
KINLO_MODULE_API const char* kinlo_module_channel_name(void);

/* Starts the module: its runtime, the channel endpoint (registered before the first frame) and,
 * unless headless, its full-screen portrait view. Uses the host's Qt GUI application when there
 * is one on this thread, and otherwise creates one, owned by the module until kinlo_module_stop.
 * Returns 0 on success, KINLO_MODULE_BAD_OPTION for an option out of range, another nonzero status
 * when it is already started or cannot start (2: the host runs a Qt application without a GUI). */
KINLO_MODULE_API int kinlo_module_start(const kinlo_host_callbacks* callbacks, const kinlo_module_options* options);

/* Calls a method of the module ("getResult" with the configuration JSON text). The reply
 * envelope arrives through `reply`, before or after this returns. */
KINLO_MODULE_API void kinlo_module_invoke(const char* channel, const uint8_t* call_bytes, size_t length,
                                          kinlo_reply_fn reply, void* reply_context);

/* Runs the event loop until the module asks to leave. Returns 0 after the leave callback was
 * delivered, 1 when the application's loop was ended otherwise (its last window closed, or
 * quit), -1 when the module is not started. */
KINLO_MODULE_API int kinlo_module_run(void);

/* Runs the event loop for `max_wait_ms` milliseconds (0: only what is pending) and returns
 * early once the module asks to leave. Returns 1 when the leave callback was delivered since the
 * last run or process_events returned, 0 otherwise, -1 when the module is not started. */
KINLO_MODULE_API int kinlo_module_process_events(int max_wait_ms);

/* Leaves the module as its close button does: the usage JSON goes to the host with
 * "receiveResult", then the leave callback is called. For a host's own back or close action. */
KINLO_MODULE_API void kinlo_module_leave(void);

/* The module's top-level window as a QWindow*, for hosts that embed it; NULL when headless. */
KINLO_MODULE_API void* kinlo_module_window(void);

/* Stops the module and releases everything it holds, the Qt application too when the module
 * created it. */
KINLO_MODULE_API void kinlo_module_stop(void);

#ifdef __cplusplus
}
#endif

#endif /* KINLO_MODULE_H */
