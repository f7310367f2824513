/* The module as a native host sees it: start it inside the host's process, talk to it over the
 * one named message channel, get control back when the user leaves.
 *
 * Calls cross this boundary as bytes in the channel's standard method-call encoding (a method
 * name and one argument value); replies are success or error envelopes in the same encoding.
 * Every function must be called on the thread that called kinlo_module_start (the UI thread),
 * and every callback arrives on it. */
#ifndef KINLO_MODULE_H
#define KINLO_MODULE_H

#include <stddef.h>
#include <stdint.h>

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

/* The name of the channel both sides use. */
const char* kinlo_module_channel_name(void);

/* Starts the module: its runtime, the channel endpoint (registered before the first frame) and,
 * unless headless, its full-screen portrait view. Needs a running Qt GUI application on this
 * thread. Returns 0 on success, KINLO_MODULE_BAD_OPTION for an option out of range, another nonzero
 * status when it is already started or cannot start. */
int kinlo_module_start(const kinlo_host_callbacks* callbacks, const kinlo_module_options* options);

/* Calls a method of the module ("getResult" with the configuration JSON text). The reply
 * envelope arrives through `reply`, before or after this returns. */
void kinlo_module_invoke(const char* channel, const uint8_t* call_bytes, size_t length, kinlo_reply_fn reply,
                         void* reply_context);

/* The module's top-level window as a QWindow*, for hosts that embed it; NULL when headless. */
void* kinlo_module_window(void);

/* Stops the module and releases everything it holds. */
void kinlo_module_stop(void);

#ifdef __cplusplus
}
#endif

#endif /* KINLO_MODULE_H */
