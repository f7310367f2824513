#pragma once

#include <gst/gst.h>

namespace kinlo::gst {

// GStreamer for the module's own pipelines, initialised once per process (Qt's media backend may
// have done it too; it is never undone, so a module started again finds it ready).
void ensureInitialised();

// Takes the reference to `pipeline` and tears it down on the process's teardown thread: to NULL,
// then unreffed. The UI thread never waits for a pipeline's streaming threads to be joined. The
// thread is a plain one, not tied to any Qt application, so a module stopped and started again
// (with a new application) still has it.
void retire(GstElement* pipeline);
// Returns once every pipeline retired before the call is gone: a module that stops, and tests.
void drainRetired();
// How many retired pipelines are not yet torn down (tests).
int retiredPending();

// Whether a sound server takes the module's sound, probed once. With none, this is said once on
// the log ("no sound output: sounds are silent") and sinks keep time without a device.
bool soundServerReachable();
// A sink for sound: the sound server's, or one that plays to nothing in real time. Floating.
GstElement* makeAudioSink();

}  // namespace kinlo::gst
