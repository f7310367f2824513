/* The C API's promises as a plain C host meets them, one case per run:
 *
 *   c_api_test CASE
 *
 * Exits 0 when the case holds. The module runs headless on the platform QT_QPA_PLATFORM names
 * (offscreen in the tests), except where a case chooses its own. */
#define _POSIX_C_SOURCE 200809L

#include <kinlo_module.h>

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

static int failures = 0;

#define CHECK(condition)                                                        \
    do {                                                                        \
        if (!(condition)) {                                                     \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
            ++failures;                                                         \
        }                                                                       \
    } while (0)

#define CHECK_EQ(actual, expected)                                                                 \
    do {                                                                                           \
        const long long a_ = (long long)(actual), e_ = (long long)(expected);                      \
        if (a_ != e_) {                                                                            \
            fprintf(stderr, "%s:%d: %s is %lld, expected %lld\n", __FILE__, __LINE__, #actual, a_, e_); \
            ++failures;                                                                            \
        }                                                                                          \
    } while (0)

/* A call of the channel's encoding: the method's text, then a text argument (both under 254 bytes). */
static size_t encode_call(uint8_t* out, const char* method, const char* argument) {
    size_t at = 0;
    const char* texts[] = {method, argument};
    for (int i = 0; i < 2; ++i) {
        const size_t n = strlen(texts[i]);
        out[at++] = 7;
        out[at++] = (uint8_t)n;
        memcpy(out + at, texts[i], n);
        at += n;
    }
    return at;
}

/* What the host saw, and what it does when the module calls it. */
typedef enum { ANSWER_AT_ONCE, ANSWER_NEVER, ANSWER_LATER } answer_mode;

typedef struct host {
    int receive_results;
    int leaves;
    answer_mode answer;
    int leave_in_receive_result;
    int leave_in_leave;
    int stop_in_receive_result;
    int stop_in_leave;
    int stop_status;
    kinlo_reply_fn kept_reply;
    void* kept_context;
} host;

static const uint8_t success_null[] = {0, 0};

static void call_host(const char* channel, const uint8_t* call, size_t length, kinlo_reply_fn reply,
                      void* reply_context, void* host_context) {
    host* h = host_context;
    (void)channel;
    (void)call;
    (void)length;
    ++h->receive_results;
    if (h->leave_in_receive_result) CHECK_EQ(kinlo_module_leave(), 0);
    if (h->stop_in_receive_result) h->stop_status = kinlo_module_stop();
    switch (h->answer) {
        case ANSWER_AT_ONCE:
            reply(success_null, sizeof success_null, reply_context);
            break;
        case ANSWER_LATER:
            h->kept_reply = reply;
            h->kept_context = reply_context;
            break;
        case ANSWER_NEVER:
            break;
    }
}

static void leave_module(void* host_context) {
    host* h = host_context;
    ++h->leaves;
    if (h->leave_in_leave) CHECK_EQ(kinlo_module_leave(), 0);
    if (h->stop_in_leave) h->stop_status = kinlo_module_stop();
}

static int start_headless(host* h) {
    const kinlo_host_callbacks callbacks = {call_host, leave_module, h};
    const kinlo_module_options options = {NULL, 1, NULL, 0};
    return kinlo_module_start(&callbacks, &options);
}

typedef struct reply_seen {
    int count;
    size_t length;
    uint8_t first;
    int stop_status;
    int stop_inside;
} reply_seen;

static void keep_reply(const uint8_t* bytes, size_t length, void* context) {
    reply_seen* seen = context;
    ++seen->count;
    seen->length = length;
    seen->first = length > 0 ? bytes[0] : 0xff;
    if (seen->stop_inside) seen->stop_status = kinlo_module_stop();
}

static int invoke(const char* method, const char* argument, reply_seen* seen) {
    uint8_t call[512];
    const size_t length = encode_call(call, method, argument);
    return kinlo_module_invoke(kinlo_module_channel_name(), call, length, keep_reply, seen);
}

/* Qt ends the process when no platform plugin can start; the module must see it coming and say so. */
static void no_display(void) {
    static const struct {
        const char* name;
        const char* platform; /* QT_QPA_PLATFORM; NULL: unset */
        const char* display;  /* DISPLAY; NULL: unset */
        const char* wayland;  /* WAYLAND_DISPLAY; NULL: unset */
        int status;
    } cases[] = {
        {"nothing names a display", NULL, NULL, NULL, KINLO_MODULE_NO_DISPLAY},
        {"xcb without an X server", "xcb", ":4731", NULL, KINLO_MODULE_NO_DISPLAY},
        {"a Wayland session without a compositor", NULL, NULL, "kinlo-no-compositor", KINLO_MODULE_NO_DISPLAY},
        {"a platform with no plugin", "kinlo-no-such-platform", NULL, NULL, KINLO_MODULE_NO_DISPLAY},
        {"the second of a list", "kinlo-no-such-platform;offscreen", NULL, NULL, 0},
        {"offscreen", "offscreen", NULL, NULL, 0},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        int channel[2];
        if (pipe(channel) != 0) abort();
        const pid_t child = fork();
        if (child == 0) {
            close(channel[0]);
            const char* variables[] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"};
            const char* values[] = {cases[i].platform, cases[i].display, cases[i].wayland};
            for (int v = 0; v < 3; ++v) {
                if (values[v] != NULL) setenv(variables[v], values[v], 1);
                else unsetenv(variables[v]);
            }
            unsetenv("XDG_SESSION_TYPE");
            char runtime[] = "/tmp/kinlo-c-api-XXXXXX";
            if (mkdtemp(runtime) == NULL) _exit(4);
            setenv("XDG_RUNTIME_DIR", runtime, 1);
            host h = {0};
            const int status = start_headless(&h);
            if (write(channel[1], &status, sizeof status) != sizeof status) _exit(3);
            kinlo_module_stop();
            rmdir(runtime);
            _exit(0);
        }
        close(channel[1]);
        int status = -100;
        const ssize_t got = read(channel[0], &status, sizeof status);
        close(channel[0]);
        int wait_status = 0;
        waitpid(child, &wait_status, 0);
        if (got != sizeof status || !WIFEXITED(wait_status) || WEXITSTATUS(wait_status) != 0) {
            fprintf(stderr, "%s: the host process ended (%s %d) instead of getting a status\n", cases[i].name,
                    WIFSIGNALED(wait_status) ? "signal" : "exit code",
                    WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : WEXITSTATUS(wait_status));
            ++failures;
        } else if (status != cases[i].status) {
            fprintf(stderr, "%s: status %d, expected %d\n", cases[i].name, status, cases[i].status);
            ++failures;
        }
    }
}

/* Run with a Qt that reports another release (other_qt_release.c preloaded): start refuses before it
 * creates anything, so a second try gets the same answer rather than "already started". */
static void other_qt_release(void) {
    host h = {0};
    CHECK_EQ(start_headless(&h), KINLO_MODULE_QT_MISMATCH);
    CHECK_EQ(start_headless(&h), KINLO_MODULE_QT_MISMATCH);
    CHECK(kinlo_module_window() == NULL);
    CHECK_EQ(kinlo_module_leave(), KINLO_MODULE_NOT_STARTED);
    CHECK_EQ(kinlo_module_stop(), 0);
}

typedef struct thread_results {
    int invoke;
    reply_seen invoke_reply;
    int leave;
    int run;
    int process_events;
    void* window;
    int stop;
    int start;
} thread_results;

static void* call_everything(void* context) {
    thread_results* r = context;
    r->invoke = invoke("getResult", "{}", &r->invoke_reply);
    r->leave = kinlo_module_leave();
    r->run = kinlo_module_run();
    r->process_events = kinlo_module_process_events(0);
    r->window = kinlo_module_window();
    r->stop = kinlo_module_stop();
    host h = {0};
    r->start = start_headless(&h);
    return NULL;
}

static void* start_here(void* context) {
    host h = {0};
    *(int*)context = start_headless(&h);
    return NULL;
}

static void run_on_thread(void* (*body)(void*), void* context) {
    pthread_t thread;
    if (pthread_create(&thread, NULL, body, context) != 0) abort();
    pthread_join(thread, NULL);
}

static void other_threads(void) {
    /* The module would create the Qt application off the main thread. */
    int status = -100;
    run_on_thread(start_here, &status);
    CHECK_EQ(status, KINLO_MODULE_WRONG_THREAD);

    host h = {0};
    CHECK_EQ(start_headless(&h), 0);
    thread_results r = {0};
    run_on_thread(call_everything, &r);
    CHECK_EQ(r.invoke, KINLO_MODULE_WRONG_THREAD);
    CHECK_EQ(r.invoke_reply.count, 0);
    CHECK_EQ(r.leave, KINLO_MODULE_WRONG_THREAD);
    CHECK_EQ(r.run, KINLO_MODULE_WRONG_THREAD);
    CHECK_EQ(r.process_events, KINLO_MODULE_WRONG_THREAD);
    CHECK(r.window == NULL);
    CHECK_EQ(r.stop, KINLO_MODULE_WRONG_THREAD);
    CHECK_EQ(r.start, KINLO_MODULE_WRONG_THREAD);
    /* Nothing of it happened: the module runs on, and no leave was asked for. */
    CHECK_EQ(h.receive_results, 0);
    CHECK_EQ(kinlo_module_process_events(0), 0);
    CHECK_EQ(kinlo_module_stop(), 0);
    CHECK_EQ(kinlo_module_process_events(0), KINLO_MODULE_NOT_STARTED);
}

static void unknown_method(void) {
    host h = {0};
    CHECK_EQ(start_headless(&h), 0);
    const char* misspelt[] = {"getresult", "GetResult", "receiveResult"};
    for (size_t i = 0; i < sizeof misspelt / sizeof misspelt[0]; ++i) {
        reply_seen seen = {0};
        CHECK_EQ(invoke(misspelt[i], "{}", &seen), 0);
        CHECK_EQ(seen.count, 1);
        CHECK_EQ(seen.length, 0); /* not implemented */
    }
    reply_seen seen = {0};
    CHECK_EQ(invoke("getResult", "{}", &seen), 0);
    CHECK_EQ(seen.count, 1);
    CHECK_EQ(seen.length, 2);
    CHECK_EQ(seen.first, 0);
    kinlo_module_stop();
}

/* Leaving from a callback of the leave is that leave, not another one each time. */
static void leave_inside_callbacks(void) {
    for (int from_leave = 0; from_leave < 2; ++from_leave) {
        host h = {0};
        h.leave_in_receive_result = !from_leave;
        h.leave_in_leave = from_leave;
        CHECK_EQ(start_headless(&h), 0);
        CHECK_EQ(kinlo_module_leave(), 0);
        CHECK_EQ(h.receive_results, 1);
        CHECK_EQ(h.leaves, 1);
        CHECK_EQ(kinlo_module_process_events(0), 1);
        /* The next leave is one of its own. */
        CHECK_EQ(kinlo_module_leave(), 0);
        CHECK_EQ(h.receive_results, 2);
        CHECK_EQ(h.leaves, 2);
        kinlo_module_stop();
    }
}

/* A reply never given is released at stop (the leak checker of the sanitized build sees it); a
 * second one, or one after stop, is ignored (its memory checker sees a use after free). */
static void late_and_second_replies(void) {
    for (int round = 0; round < 3; ++round) {
        host h = {0};
        h.answer = round == 0 ? ANSWER_NEVER : ANSWER_LATER;
        CHECK_EQ(start_headless(&h), 0);
        CHECK_EQ(kinlo_module_leave(), 0);
        CHECK_EQ(h.leaves, 1);
        if (round == 1) {
            h.kept_reply(success_null, sizeof success_null, h.kept_context);
            h.kept_reply(success_null, sizeof success_null, h.kept_context);
            CHECK_EQ(kinlo_module_process_events(0), 1);
        }
        CHECK_EQ(kinlo_module_stop(), 0);
        if (round == 2) h.kept_reply(success_null, sizeof success_null, h.kept_context);
    }
    /* The module starts again as new after all of that. */
    host h = {0};
    CHECK_EQ(start_headless(&h), 0);
    CHECK_EQ(kinlo_module_leave(), 0);
    CHECK_EQ(h.receive_results, 1);
    CHECK_EQ(kinlo_module_stop(), 0);
}

/* Stop from inside a callback waits until the module's call returns, then has stopped. */
static void stop_inside_callbacks(void) {
    static const char* const where[] = {"the leave callback", "the receiveResult handler", "an invoke's reply"};
    for (int i = 0; i < 3; ++i) {
        host h = {0};
        h.stop_in_leave = i == 0;
        h.stop_in_receive_result = i == 1;
        h.stop_status = -100;
        CHECK_EQ(start_headless(&h), 0);
        if (i < 2) {
            CHECK_EQ(kinlo_module_leave(), 0);
            CHECK_EQ(h.stop_status, KINLO_MODULE_STOP_DEFERRED);
            CHECK_EQ(h.leaves, 1);
        } else {
            reply_seen seen = {0};
            seen.stop_inside = 1;
            CHECK_EQ(invoke("getResult", "{}", &seen), 0);
            CHECK_EQ(seen.stop_status, KINLO_MODULE_STOP_DEFERRED);
        }
        if (kinlo_module_process_events(0) != KINLO_MODULE_NOT_STARTED) {
            fprintf(stderr, "stop from %s: the module still runs after the call returned\n", where[i]);
            ++failures;
            kinlo_module_stop();
        }
        CHECK_EQ(kinlo_module_stop(), 0);
    }
    host h = {0};
    CHECK_EQ(start_headless(&h), 0);
    CHECK_EQ(kinlo_module_stop(), 0);
}

/* What start sets in the host's environment is the host's again after stop. */
static void environment_restored(void) {
    static const struct {
        const char* backend; /* QSG_RHI_BACKEND before start; NULL: unset */
        const char* style;   /* QT_QUICK_CONTROLS_STYLE before start */
        const char* backend_while;
        const char* style_while;
    } cases[] = {
        {NULL, NULL, "opengl", "Basic"},
        {"", "Fusion", "opengl", "Fusion"},
        {"vulkan", NULL, "vulkan", "Basic"},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const char* names[] = {"QSG_RHI_BACKEND", "QT_QUICK_CONTROLS_STYLE"};
        const char* before[] = {cases[i].backend, cases[i].style};
        const char* during[] = {cases[i].backend_while, cases[i].style_while};
        for (int v = 0; v < 2; ++v) {
            if (before[v] != NULL) setenv(names[v], before[v], 1);
            else unsetenv(names[v]);
        }
        host h = {0};
        CHECK_EQ(start_headless(&h), 0);
        for (int v = 0; v < 2; ++v) {
            const char* now = getenv(names[v]);
            if (now == NULL || strcmp(now, during[v]) != 0) {
                fprintf(stderr, "case %zu: %s is %s while the module runs, expected %s\n", i, names[v],
                        now ? now : "unset", during[v]);
                ++failures;
            }
        }
        kinlo_module_stop();
        for (int v = 0; v < 2; ++v) {
            const char* now = getenv(names[v]);
            const int same = (now == NULL && before[v] == NULL) || (now && before[v] && strcmp(now, before[v]) == 0);
            if (!same) {
                fprintf(stderr, "case %zu: %s is %s after stop, expected %s\n", i, names[v], now ? now : "unset",
                        before[v] ? before[v] : "unset");
                ++failures;
            }
        }
    }
}

/* Resident memory of this process now, in MB (from /proc/self/statm). */
static double resident_mb(void) {
    FILE* statm = fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (statm == NULL || fscanf(statm, "%ld %ld", &pages, &resident) != 2) abort();
    fclose(statm);
    return (double)resident * (double)sysconf(_SC_PAGESIZE) / (1024.0 * 1024.0);
}

/* One windowed round as a host has it: start, a configuration for the dashboard of the backend
 * KINLO_BACKEND_URL names, the page drawn and loaded for 2.5 s, leave, stop. */
static int windowed_round(void) {
    host h = {0};
    const kinlo_host_callbacks callbacks = {call_host, leave_module, &h};
    const kinlo_module_options options = {NULL, 0, getenv("KINLO_FONT_DIR"), 0};
    if (kinlo_module_start(&callbacks, &options) != 0) return 0;
    char configuration[240];
    snprintf(configuration, sizeof configuration,
             "{\"startingPage\":\"movement-health-dashboard\",\"apiKey\":\"demo-key\",\"userId\":\"demo-user\","
             "\"apiBaseUrl\":\"%s\"}",
             getenv("KINLO_BACKEND_URL") ? getenv("KINLO_BACKEND_URL") : "");
    reply_seen seen = {0};
    invoke("getResult", configuration, &seen);
    for (int turn = 0; turn < 250; ++turn) kinlo_module_process_events(10);
    kinlo_module_leave();
    kinlo_module_stop();
    return seen.count == 1 && seen.first == 0 && h.leaves == 1;
}

/* A host that starts and stops the windowed module again and again gets its memory back each time:
 * past the first round (Qt's libraries, registries and font database, loaded once for the process)
 * its resident memory stays where it was. Run on a display, the dashboard against the demo backend. */
static void repeated_windowed_starts(void) {
    enum { rounds = 20 };
    /* MB the process may grow by from round 2 to the last: measured 1.1 to 1.8 MB; 4 to 19 MB (most
     * runs above 10) when each new thread of the module took a glibc arena of its own. */
    const double bound = 4;
    double after[rounds + 1];
    after[0] = resident_mb();
    for (int round = 1; round <= rounds; ++round) {
        if (!windowed_round()) {
            fprintf(stderr, "round %d: the module did not start, take its configuration and leave\n", round);
            ++failures;
            return;
        }
        after[round] = resident_mb();
    }
    const double growth = after[rounds] - after[2];
    printf("resident MB before the first start %.1f, after each stop:", after[0]);
    for (int round = 1; round <= rounds; ++round) printf(" %.1f", after[round]);
    printf("\ngrowth from round 2 to round %d: %.1f MB (bound %.0f MB)\n", rounds, growth, bound);
    if (growth > bound) {
        fprintf(stderr, "resident memory grew by %.1f MB from round 2 to round %d\n", growth, rounds);
        ++failures;
    }
}

int main(int argc, char** argv) {
    static const struct {
        const char* name;
        void (*run)(void);
    } cases[] = {
        {"no_display", no_display},
        {"other_threads", other_threads},
        {"unknown_method", unknown_method},
        {"leave_inside_callbacks", leave_inside_callbacks},
        {"late_and_second_replies", late_and_second_replies},
        {"stop_inside_callbacks", stop_inside_callbacks},
        {"environment_restored", environment_restored},
        {"other_qt_release", other_qt_release},
        {"repeated_windowed_starts", repeated_windowed_starts},
    };
    for (size_t i = 0; argc == 2 && i < sizeof cases / sizeof cases[0]; ++i) {
        if (strcmp(argv[1], cases[i].name) != 0) continue;
        cases[i].run();
        if (failures > 0) fprintf(stderr, "%s: %d failed\n", cases[i].name, failures);
        return failures > 0;
    }
    fprintf(stderr, "usage: c_api_test CASE\n");
    return 2;
}
