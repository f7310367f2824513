/*
 * Tears pipelines down on one detached background thread, and picks audio sinks after a single
 * probe of the sound server. retire passes its reference through a locked queue that the thread
 * empties in order, while drain waits for the count of unfinished pipelines to reach zero.
 * Initialisation and probe sit in function-local statics, so their result, failure included, holds
 * for the rest of the process.
 */
#include "kinlo_qt/gst_runtime.h"

#include <QtGlobal>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace kinlo::gst {

namespace {

class Teardown {
public:
    Teardown() : _thread([this] { run(); }) { _thread.detach(); }

    void retire(GstElement* pipeline) {
        {
            const std::lock_guard lock(_mutex);
            _queue.push_back(pipeline);
            // Counts the queued pipelines and the one being torn down: an empty queue alone does
            // not mean that the work is finished.
            ++_pending;
        }
        _wake.notify_all();
    }

    void drain() {
        std::unique_lock lock(_mutex);
        _wake.wait(lock, [this] { return _pending == 0; });
    }

    int pending() {
        const std::lock_guard lock(_mutex);
        return _pending;
    }

private:
    void run() {
        std::unique_lock lock(_mutex);
        for (;;) {
            _wake.wait(lock, [this] { return !_queue.empty(); });
            GstElement* pipeline = _queue.front();
            _queue.pop_front();
            // Going to NULL can block while streaming threads end; without the lock held, retire
            // and pending need not wait for it.
            lock.unlock();
            gst_element_set_state(pipeline, GST_STATE_NULL);
            gst_object_unref(pipeline);
            lock.lock();
            --_pending;
            // The worker and the callers of drain wait on the same condition, so all are woken and
            // each tests its own.
            _wake.notify_all();
        }
    }

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<GstElement*> _queue;
    int _pending = 0;
    // Declared last: members are built in order, and the thread uses the others as soon as it
    // starts.
    std::thread _thread;
};

// Never destroyed: pipelines may still be retired while the process's statics go.
Teardown& teardown() {
    static auto* instance = new Teardown;
    return *instance;
}

}  // namespace

void ensureInitialised() {
    static const bool initialised = [] {
        GError* error = nullptr;
        const bool ok = gst_init_check(nullptr, nullptr, &error) != FALSE;
        if (!ok) {
            qWarning("GStreamer cannot start: %s", error != nullptr ? error->message : "unknown error");
            g_clear_error(&error);
        }
        return ok;
    }();
    (void)initialised;
}

void retire(GstElement* pipeline) {
    if (pipeline == nullptr) return;
    teardown().retire(pipeline);
}

void drainRetired() { teardown().drain(); }

int retiredPending() { return teardown().pending(); }

bool soundServerReachable() {
    static const bool reachable = [] {
        ensureInitialised();
        GstElement* sink = gst_element_factory_make("pulsesink", nullptr);
        if (sink == nullptr) {
            qInfo("no sound output: sounds are silent");
            return false;
        }
        // A new element's reference is floating; sinking it makes it ours, to be released by the
        // unref below.
        gst_object_ref_sink(sink);
        // Opening the device connects to the server; a sink without a bus reports to no one.
        const bool ok = gst_element_set_state(sink, GST_STATE_READY) == GST_STATE_CHANGE_SUCCESS;
        // An element must be back in NULL before its last reference goes, also when opening
        // failed.
        gst_element_set_state(sink, GST_STATE_NULL);
        gst_object_unref(sink);
        if (!ok) qInfo("no sound output: sounds are silent");
        return ok;
    }();
    return reachable;
}

GstElement* makeAudioSink() {
    if (soundServerReachable()) {
        if (GstElement* sink = gst_element_factory_make("pulsesink", nullptr)) return sink;
    }
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    // With sync on, the sink holds each buffer until its time on the clock; otherwise a silent
    // sound would be over at once.
    g_object_set(sink, "sync", TRUE, nullptr);
    return sink;
}

}  // namespace kinlo::gst
