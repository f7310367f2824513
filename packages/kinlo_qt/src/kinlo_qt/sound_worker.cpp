/*
 * Runs posted jobs one at a time, in order, on two separate threads, one for output and one for
 * decoding. Callers add to a queue under a lock, and drain() waits until the count of unfinished
 * jobs reaches zero.
 */
#include "kinlo_qt/sound_worker.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace kinlo {

class SoundWorker::Thread {
public:
    // Started in the body, when the mutex and queue already exist. The thread is detached and uses
    // this object forever, so the object must not be destroyed.
    Thread() { std::thread([this] { run(); }).detach(); }

    void post(std::function<void()> job) {
        {
            const std::lock_guard lock(_mutex);
            _queue.push_back(std::move(job));
            ++_pending;
        }
        // Wakes everyone, as the loop and drain() wait on the same condition.
        _wake.notify_all();
    }

    // Must not be called from a job: that job still counts as pending, so the wait would never
    // end.
    void drain() {
        std::unique_lock lock(_mutex);
        _wake.wait(lock, [this] { return _pending == 0; });
    }

private:
    void run() {
        std::unique_lock lock(_mutex);
        for (;;) {
            _wake.wait(lock, [this] { return !_queue.empty(); });
            std::function<void()> job = std::move(_queue.front());
            _queue.pop_front();
            lock.unlock();
            job();
            // Destroys what the job captured before it counts as done, and outside the lock, so a
            // destructor may post again.
            job = nullptr;
            lock.lock();
            --_pending;
            _wake.notify_all();
        }
    }

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _queue;
    int _pending = 0;
};

SoundWorker& SoundWorker::output() {
    static auto* worker = new SoundWorker(new Thread);
    return *worker;
}

SoundWorker& SoundWorker::decoding() {
    static auto* worker = new SoundWorker(new Thread);
    return *worker;
}

void SoundWorker::post(std::function<void()> job) { _thread->post(std::move(job)); }

void SoundWorker::drain() { _thread->drain(); }

}  // namespace kinlo
