/* A native host in plain C: starts the module against a backend, sends it a configuration, shows
 * it for a while, leaves it and prints the usage JSON the module sent back.
 *
 *   c_host --backend URL [--font-dir DIR] [--cache-dir DIR] [--seconds N]
 *
 * The channel's messages are built and read by the few lines below: a method call is two values,
 * the method name and its argument, and a text value is the tag 7, its length in bytes and its
 * UTF-8 bytes. Lengths under 254 take one byte; 254 and 255 announce two and four bytes. */
#define _POSIX_C_SOURCE 200809L

#include <kinlo_module.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum { TAG_STRING = 7, ENVELOPE_SUCCESS = 0 };

typedef struct buffer {
    uint8_t* bytes;
    size_t length;
} buffer;

static void append(buffer* out, const void* bytes, size_t length) {
    uint8_t* grown = realloc(out->bytes, out->length + length);
    if (grown == NULL) abort();
    memcpy(grown + out->length, bytes, length);
    out->bytes = grown;
    out->length += length;
}

static void append_text(buffer* out, const char* text) {
    const size_t length = strlen(text);
    uint8_t head[6] = {TAG_STRING};
    size_t head_length = 2;
    if (length < 254) {
        head[1] = (uint8_t)length;
    } else if (length <= 0xffff) {
        head[1] = 254;
        head[2] = (uint8_t)length;
        head[3] = (uint8_t)(length >> 8);
        head_length = 4;
    } else {
        head[1] = 255;
        for (int i = 0; i < 4; ++i) head[2 + i] = (uint8_t)(length >> (8 * i));
        head_length = 6;
    }
    append(out, head, head_length);
    append(out, text, length);
}

/* Reads one text value at *at; returns a copy (to free) or NULL when the bytes hold no text there. */
static char* read_text(const uint8_t* bytes, size_t length, size_t* at) {
    size_t pos = *at;
    if (pos + 2 > length || bytes[pos] != TAG_STRING) return NULL;
    size_t size = bytes[pos + 1];
    pos += 2;
    if (size >= 254) {
        const size_t width = size == 254 ? 2 : 4;
        if (pos + width > length) return NULL;
        size = 0;
        for (size_t i = 0; i < width; ++i) size |= (size_t)bytes[pos + i] << (8 * i);
        pos += width;
    }
    if (size > length - pos) return NULL;
    char* text = malloc(size + 1);
    if (text == NULL) abort();
    memcpy(text, bytes + pos, size);
    text[size] = '\0';
    *at = pos + size;
    return text;
}

typedef struct host_state {
    int configuration_replied;
    int configuration_accepted;
    char* usage;
} host_state;

/* The module calls "receiveResult" with the usage JSON on its way out. */
static void call_host(const char* channel, const uint8_t* call, size_t length, kinlo_reply_fn reply,
                      void* reply_context, void* host_context) {
    host_state* state = host_context;
    size_t at = 0;
    char* method = read_text(call, length, &at);
    char* argument = method != NULL ? read_text(call, length, &at) : NULL;
    if (strcmp(channel, kinlo_module_channel_name()) == 0 && method != NULL && argument != NULL &&
        strcmp(method, "receiveResult") == 0 && state->usage == NULL) {
        state->usage = argument;
        argument = NULL;
    }
    free(method);
    free(argument);
    /* A success envelope holding null. */
    const uint8_t success[] = {ENVELOPE_SUCCESS, 0};
    reply(success, sizeof success, reply_context);
}

static void leave_module(void* host_context) { (void)host_context; }

static void configuration_replied(const uint8_t* envelope, size_t length, void* context) {
    host_state* state = context;
    state->configuration_replied = 1;
    state->configuration_accepted = length > 0 && envelope[0] == ENVELOPE_SUCCESS;
}

static double now_seconds(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

/* Runs the module's loop until `done` is set or `seconds` pass; returns whether it was set. */
static int run_until(const int* done, double seconds) {
    const double end = now_seconds() + seconds;
    while (!*done && now_seconds() < end) {
        if (kinlo_module_process_events(16) < 0) return 0;
    }
    return *done;
}

int main(int argc, char** argv) {
    const char* backend = NULL;
    const char* font_dir = NULL;
    const char* cache_dir = NULL;
    double seconds = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (strcmp(argv[i], "--backend") == 0) backend = argv[i + 1];
        else if (strcmp(argv[i], "--font-dir") == 0) font_dir = argv[i + 1];
        else if (strcmp(argv[i], "--cache-dir") == 0) cache_dir = argv[i + 1];
        else if (strcmp(argv[i], "--seconds") == 0) seconds = atof(argv[i + 1]);
    }
    if (backend == NULL) {
        fprintf(stderr, "usage: c_host --backend URL [--font-dir DIR] [--cache-dir DIR] [--seconds N]\n");
        return 2;
    }
    const unsigned int version = kinlo_module_version();
    /* The same major version, and at least the minor one this host was built against. */
    if (version >> 16 != KINLO_MODULE_VERSION_MAJOR ||
        version < (unsigned int)KINLO_MODULE_MAKE_VERSION(KINLO_MODULE_VERSION_MAJOR, KINLO_MODULE_VERSION_MINOR, 0)) {
        fprintf(stderr, "c_host: built for module %d.%d, the library is %u.%u\n", KINLO_MODULE_VERSION_MAJOR,
                KINLO_MODULE_VERSION_MINOR, version >> 16, (version >> 8) & 0xff);
        return 1;
    }

    host_state state = {0};
    const kinlo_host_callbacks callbacks = {call_host, leave_module, &state};
    const kinlo_module_options options = {cache_dir, 0, font_dir, 0};
    const int status = kinlo_module_start(&callbacks, &options);
    if (status != 0) {
        fprintf(stderr, "c_host: the module did not start (status %d)\n", status);
        return 1;
    }
    if (kinlo_module_window() == NULL) {
        fprintf(stderr, "c_host: the module opened no window\n");
        kinlo_module_stop();
        return 1;
    }

    char configuration[1024];
    snprintf(configuration, sizeof configuration,
             "{\"apiKey\":\"demo-key\",\"userId\":\"demo-user\",\"startingPage\":\"movement-health-dashboard\","
             "\"apiBaseUrl\":\"%s\"}",
             backend);
    buffer call = {NULL, 0};
    append_text(&call, "getResult");
    append_text(&call, configuration);
    kinlo_module_invoke(kinlo_module_channel_name(), call.bytes, call.length, configuration_replied, &state);
    free(call.bytes);

    int code = 0;
    if (!run_until(&state.configuration_replied, 10) || !state.configuration_accepted) {
        fprintf(stderr, "c_host: the module refused the configuration\n");
        code = 1;
    } else {
        /* The dashboard loads meanwhile; then leave as the close button would. */
        const int never = 0;
        run_until(&never, seconds);
        kinlo_module_leave();
        int left = 0;
        const double end = now_seconds() + 10;
        while (!left && now_seconds() < end) left = kinlo_module_process_events(16) == 1;
        if (!left || state.usage == NULL) {
            fprintf(stderr, "c_host: the module did not leave with its usage\n");
            code = 1;
        }
    }
    kinlo_module_stop();
    if (state.usage != NULL) printf("receiveResult: %s\n", state.usage);
    /* Out now: whatever runs at exit (a leak checker that ends the process) cannot lose the line. */
    fflush(stdout);
    free(state.usage);
    return code;
}
