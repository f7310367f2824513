#include "kinlo_qt/gst_loop_joins.h"

#include <algorithm>
#include <cstring>

namespace kinlo::gst {

// One of a demuxer's streams: its segment as it went downstream, and how far it was moved.
struct LoopJoins::Pad {
    LoopJoins* joins = nullptr;
    GstSegment segment{};
    bool segmented = false;
    unsigned joined = 0;
    GstClockTime shift = 0;
};

void LoopJoins::attach(GstElement* pipeline) {
    g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(onElementAdded), this);
}

void LoopJoins::expectJoin() {
    const std::lock_guard lock(_mutex);
    ++_expected;
}

void LoopJoins::onElementAdded(GstBin*, GstBin*, GstElement* element, gpointer self) {
    GstElementFactory* factory = gst_element_get_factory(element);
    const gchar* klass =
        factory != nullptr ? gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS) : nullptr;
    if (klass != nullptr && std::strstr(klass, "Demux") != nullptr)
        g_signal_connect(element, "pad-added", G_CALLBACK(onPadAdded), self);
}

void LoopJoins::onPadAdded(GstElement*, GstPad* pad, gpointer self) {
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
    auto* state = new Pad{};
    state->joins = static_cast<LoopJoins*>(self);
    gst_segment_init(&state->segment, GST_FORMAT_TIME);
    gst_pad_add_probe(pad,
                      static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                                                   GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                      onPadData, state, [](gpointer data) { delete static_cast<Pad*>(data); });
}

GstPadProbeReturn LoopJoins::onPadData(GstPad*, GstPadProbeInfo* info, gpointer data) {
    Pad& pad = *static_cast<Pad*>(data);
    if ((GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) != 0) {
        pad.joins->carried(pad, GST_PAD_PROBE_INFO_BUFFER(info));
        return GST_PAD_PROBE_OK;
    }
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (event == nullptr) return GST_PAD_PROBE_OK;
    if (GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP) pad.joins->flushed(pad);
    if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) pad.joins->segment(pad, info);
    return GST_PAD_PROBE_OK;
}

// A flush starts the timeline again, and voids the joins asked for before it.
void LoopJoins::flushed(Pad& pad) {
    const std::lock_guard lock(_mutex);
    pad.segmented = false;
    pad.joined = 0;
    pad.shift = 0;
    _end = 0;
    _startsKnown = 0;
    _expectedAtFlush = _expected;
}

void LoopJoins::segment(Pad& pad, GstPadProbeInfo* info) {
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    const GstSegment* given = nullptr;
    gst_event_parse_segment(event, &given);
    if (given == nullptr || given->format != GST_FORMAT_TIME) return;
    GstSegment moved;
    gst_segment_copy_into(given, &moved);
    {
        const std::lock_guard lock(_mutex);
        if (!pad.segmented) {
            pad.segmented = true;
        } else if (pad.joined < _expected - _expectedAtFlush) {
            // A segment after a join: it starts where the data of every stream ended. Any other
            // segment that follows without a flush (an edit list's next part) keeps the shift.
            const unsigned join = pad.joined++;
            auto& start = _starts[join % _starts.size()];
            if (join >= _startsKnown) {
                start = {join, _end};
                _startsKnown = join + 1;
            }
            pad.shift = start.second > given->base ? start.second - given->base : 0;
        }
        moved.base += pad.shift;
        pad.segment = moved;
    }
    if (moved.base == given->base) return;
    GstEvent* replaced = gst_event_new_segment(&moved);
    gst_event_set_seqnum(replaced, gst_event_get_seqnum(event));
    gst_event_unref(event);
    GST_PAD_PROBE_INFO_DATA(info) = replaced;
}

// Where a buffer's data ends on the timeline, clipped to its segment: the end of the longest stream.
void LoopJoins::carried(Pad& pad, GstBuffer* buffer) {
    if (buffer == nullptr || !GST_BUFFER_PTS_IS_VALID(buffer)) return;
    GstClockTime end = GST_BUFFER_PTS(buffer);
    if (GST_BUFFER_DURATION_IS_VALID(buffer)) end += GST_BUFFER_DURATION(buffer);
    const std::lock_guard lock(_mutex);
    if (!pad.segmented) return;
    if (GST_CLOCK_TIME_IS_VALID(pad.segment.stop)) end = std::min<GstClockTime>(end, pad.segment.stop);
    const GstClockTime running = gst_segment_to_running_time(&pad.segment, GST_FORMAT_TIME, end);
    if (GST_CLOCK_TIME_IS_VALID(running)) _end = std::max(_end, running);
}

}  // namespace kinlo::gst
