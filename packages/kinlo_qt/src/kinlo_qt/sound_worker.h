#pragma once

#include <functional>

namespace kinlo {

// A plain thread that runs GStreamer state changes in the order they were asked for, so the UI
// thread never waits for a pipeline to open a device or a connection. Never destroyed, like the
// teardown thread: pipelines may still be retired while the process's statics go.
class SoundWorker {
public:
    // Starting the output never waits behind a network source that is slow to open.
    static SoundWorker& output();
    static SoundWorker& decoding();

    // Any thread.
    void post(std::function<void()> job);
    // Returns once every job posted before the call has run.
    void drain();

private:
    class Thread;
    explicit SoundWorker(Thread* thread) : _thread(thread) {}
    Thread* _thread;
};

}  // namespace kinlo
