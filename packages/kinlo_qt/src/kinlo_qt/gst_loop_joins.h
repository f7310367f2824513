#pragma once

#include <gst/gst.h>

#include <array>
#include <mutex>
#include <utility>

namespace kinlo::gst {

// Keeps a looping segment on one timeline. A demuxer that starts the next loop without a flush
// counts the loop that ended up to its last sample's start, not its end (qtdemux does): the last
// frame of each loop and the next loop's first were due at the same instant, so the last one was
// never seen and the sound overlapped. The demuxer's segments are moved so that each loop starts
// where the longest of its streams ended, the same for every stream, so sound and picture stay
// together; what runs downstream (decoders, their QoS, the sinks) sees one timeline.
class LoopJoins {
public:
    LoopJoins() = default;
    LoopJoins(const LoopJoins&) = delete;
    LoopJoins& operator=(const LoopJoins&) = delete;

    // Watches the demuxers `pipeline` makes; this must outlive the pipeline's streaming threads.
    void attach(GstElement* pipeline);
    // Before each seek that carries the playback on without a flush.
    void expectJoin();

    struct Pad;

private:
    static void onElementAdded(GstBin*, GstBin*, GstElement* element, gpointer self);
    static void onPadAdded(GstElement*, GstPad* pad, gpointer self);
    static GstPadProbeReturn onPadData(GstPad*, GstPadProbeInfo* info, gpointer pad);
    void flushed(Pad& pad);
    void segment(Pad& pad, GstPadProbeInfo* info);
    void carried(Pad& pad, GstBuffer* buffer);

    std::mutex _mutex;
    unsigned _expected = 0;
    unsigned _expectedAtFlush = 0;
    // Where the data carried since the last flush or join ends, in running time, over every stream.
    GstClockTime _end = 0;
    // Where each join since the last flush starts, by its number: set by the first stream that
    // reaches it, read by the others, which are never more than a few joins behind.
    std::array<std::pair<unsigned, GstClockTime>, 4> _starts{};
    unsigned _startsKnown = 0;
};

}  // namespace kinlo::gst
