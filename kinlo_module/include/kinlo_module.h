/* The module as a native host sees it: start it inside the host's process, talk to it over the
 * one named message channel, get control back when the user leaves.
 *
 * Calls cross this boundary as bytes in the channel's standard method-call encoding (a method
 * name and one argument value); replies are success or error envelopes in the same encoding, or
 * empty for a method the other side does not have ("not implemented").
 *
 * Threads and the run loop:
 * - Every function must be called on the thread that called kinlo_module_start (the UI thread),
 *   and every callback arrives on it; from any other thread a call does nothing and returns
 *   KINLO_MODULE_WRONG_THREAD (kinlo_module_window: NULL; kinlo_module_version and
 *   kinlo_module_channel_name answer on any thread). When the module creates the Qt
 *   application itself (the host has none), that thread must be the process's main thread.
 * - The module works only while that thread runs Qt's event loop. A host that runs Qt already
 *   keeps running its own loop. A host without Qt either hands the thread to the module with
 *   kinlo_module_run, or calls kinlo_module_process_events from its own loop, often enough for
 *   the view to keep up (every 16 ms or less).
 * - Callbacks arrive from inside kinlo_module_run, kinlo_module_process_events, kinlo_module_invoke,
 *   kinlo_module_leave or the host's own Qt loop. A callback may call kinlo_module_invoke and
 *   kinlo_module_leave (a leave asked for while one is under way is that leave). Stop once run or
 *   process_events returned, or on a later turn of the host's own Qt loop; kinlo_module_stop
 *   called from a callback is deferred until the module's call that delivered it returns. */
#ifndef KINLO_MODULE_H
#define KINLO_MODULE_H

#include <stddef.h>
#include <stdint.h>

/* The version of this header; kinlo_module_version() gives the library's, to compare at run time. */
#define KINLO_MODULE_VERSION_MAJOR 1
#define KINLO_MODULE_VERSION_MINOR 1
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

/* Delivers a reply envelope. `bytes` is valid only during the call. An empty reply (length 0) is
 * the channel's "not implemented": the other side has no method of that name. */
typedef void (*kinlo_reply_fn)(const uint8_t* bytes, size_t length, void* reply_context);

/* The module calls a channel method on the host ("receiveResult"). The host may answer by
 * calling `reply` (now or later, once, on the UI thread) or never. A call never answered is
 * released by kinlo_module_stop; an answer after that, a second answer, or one from another
 * thread is ignored. */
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

/* Statuses. 0 is success. */
/* Run, process_events, invoke, leave: the module is not started. */
#define KINLO_MODULE_NOT_STARTED (-1)
/* Start: the module is started already. */
#define KINLO_MODULE_ALREADY_STARTED 1
/* Start: the host runs a Qt application without a GUI (a QCoreApplication). */
#define KINLO_MODULE_NO_GUI_APPLICATION 2
/* Start: the module could not be set up (its view did not load). */
#define KINLO_MODULE_START_FAILED 3
/* Start: an option is out of its range. */
#define KINLO_MODULE_BAD_OPTION 4
/* Start: no windowing platform Qt can use. For xcb (the default) the X display DISPLAY names must
 * accept a connection, for wayland the compositor's socket (WAYLAND_DISPLAY); QT_QPA_PLATFORM
 * chooses another platform ("offscreen" needs no display) and must name an installed plugin. */
#define KINLO_MODULE_NO_DISPLAY 5
/* Any call made on another thread than the module's (see above); nothing was done. Start: the
 * module would create the Qt application on another thread than the main one, or the host's
 * application lives on another thread. */
#define KINLO_MODULE_WRONG_THREAD 6
/* Stop, called from inside a callback: the module stops once the module's call that delivered the
 * callback returns (run and process_events return at once), or, for a callback from the host's own
 * Qt loop, on its next turn. */
#define KINLO_MODULE_STOP_DEFERRED 7
/* Start: the Qt libraries loaded are not the release the library was built with (it needs that
 * exact release, major, minor and patch); nothing was created. The log names both versions. */
#define KINLO_MODULE_QT_MISMATCH 8

/* The library's version, as KINLO_MODULE_MAKE_VERSION encodes it. A host built against major
 * version N needs a library of major version N and at least its minor version. */
KINLO_MODULE_API unsigned int kinlo_module_version(void);

/* The name of the channel both sides use. */
KINLO_MODULE_API const char* kinlo_module_channel_name(void);

/* Starts the module: its runtime, the channel endpoint (registered before the first frame) and,
 * unless headless, its full-screen portrait view. Uses the host's Qt GUI application when there
 * is one, and otherwise creates one (headless too), owned by the module until kinlo_module_stop;
 * then it sets QSG_RHI_BACKEND=opengl and QT_QUICK_CONTROLS_STYLE=Basic where the host's
 * environment has neither, until stop. On glibc it sets the process's allocator to at most 4
 * arenas and fixed trim and mmap thresholds (see the README), so stops give memory back. Returns 0
 * on success, or one of the start statuses above (nothing is left behind then). */
KINLO_MODULE_API int kinlo_module_start(const kinlo_host_callbacks* callbacks, const kinlo_module_options* options);

/* Calls a method of the module ("getResult" with the configuration JSON text). The reply
 * envelope arrives through `reply`, before or after this returns; a method the module does not
 * have gets the empty reply. Returns 0 when the call was taken, KINLO_MODULE_NOT_STARTED (the
 * reply, an error envelope, came already) or KINLO_MODULE_WRONG_THREAD (no reply comes). */
KINLO_MODULE_API int kinlo_module_invoke(const char* channel, const uint8_t* call_bytes, size_t length,
                                         kinlo_reply_fn reply, void* reply_context);

/* Runs the event loop until the module asks to leave. Returns 0 after the leave callback was
 * delivered, 1 when the application's loop was ended otherwise (its last window closed, or
 * quit), KINLO_MODULE_NOT_STARTED or KINLO_MODULE_WRONG_THREAD. When no event loop runs on the
 * thread yet, this is the application's loop (QCoreApplication::exec); inside one, a loop of
 * its own that the outer one's quit ends too. */
KINLO_MODULE_API int kinlo_module_run(void);

/* Runs the event loop for `max_wait_ms` milliseconds (0: only what is pending) and returns
 * early once the module asks to leave. Returns 1 when the leave callback was delivered since the
 * last run or process_events returned, 0 otherwise, KINLO_MODULE_NOT_STARTED or
 * KINLO_MODULE_WRONG_THREAD. */
KINLO_MODULE_API int kinlo_module_process_events(int max_wait_ms);

/* Leaves the module as its close button does: the usage JSON goes to the host with
 * "receiveResult", then the leave callback is called. For a host's own back or close action.
 * Returns 0, KINLO_MODULE_NOT_STARTED or KINLO_MODULE_WRONG_THREAD. */
KINLO_MODULE_API int kinlo_module_leave(void);

/* The module's top-level window as a QWindow*, for hosts that embed it; NULL when headless, not
 * started, or asked from another thread. */
KINLO_MODULE_API void* kinlo_module_window(void);

/* Stops the module and releases everything it holds: its window, the fonts it added to the
 * application, the host calls it still waits for, the environment it set, and the Qt application
 * when the module created it; then it trims the heap. Returns 0 (also when it was not started),
 * KINLO_MODULE_WRONG_THREAD, or KINLO_MODULE_STOP_DEFERRED from inside a callback. */
KINLO_MODULE_API int kinlo_module_stop(void);

#ifdef __cplusplus
}
#endif

#endif /* KINLO_MODULE_H */
