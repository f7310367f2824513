/*
 * Turns one encoded sound, given as bytes or a URI, into 16-bit samples in memory and hands them
 * to a callback on the UI thread. The decoding worker builds a GStreamer pipeline, whose streaming
 * threads link an audio pad and collect samples under a mutex. End of stream, an error or too much
 * sound all lead to finish(), where the first call alone decides the result. The relay takes that
 * result to the UI thread, and the pipeline goes back to the worker for teardown before the
 * callback runs. Cancelling uses the same teardown but drops the callback.
 */
#include "kinlo_qt/sound_decoder.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>

#include <algorithm>
#include <mutex>

#include "kinlo_qt/gst_runtime.h"
#include "kinlo_qt/sound_worker.h"
#include "kinlo_qt/ui_relay.h"

namespace kinlo {

namespace {
// An mp3 decoder hands out the encoder's delay as silence first: each cue would be late by it
// (50 ms for the bundled ones). Near-silence at the start goes, up to what no pause of speech is.
constexpr std::int16_t kSilence = 16;
// Counts single samples, not frames: a tenth of a second across all channels.
constexpr std::size_t kLongestLeadIn = pcm::kRate / 10 * pcm::kChannels;

// A sound that is quiet throughout and no longer than the limit keeps all its whole frames, so
// this never empties the vector.
void dropLeadingSilence(std::vector<std::int16_t>& samples) {
    std::size_t lead = 0;
    const std::size_t limit = std::min(samples.size(), kLongestLeadIn);
    while (lead < limit && samples[lead] >= -kSilence && samples[lead] <= kSilence) ++lead;
    // Cuts on a frame boundary, or the channels would swap places: with two channels, 5 quiet
    // samples give a lead of 4.
    lead -= lead % pcm::kChannels;
    if (lead < samples.size()) samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(lead));
}
}  // namespace

// Shared by the UI thread, the decoding worker and the pipeline's streaming threads; each
// GStreamer callback holds it until its element is gone.
class SoundDecoder::Job : public std::enable_shared_from_this<Job> {
public:
    Job(Input input, Done done) : _input(std::move(input)), _done(std::move(done)), _relay(UiRelay::create()) {}

    // Decoding worker.
    void build();
    void retire();
    // Streaming threads.
    void add(const std::int16_t* samples, std::size_t count);
    void finish(std::string error);
    void linkPad(GstPad* pad);
    void noMorePads();
    // UI thread.
    void deliver(std::shared_ptr<const PcmSound> sound, const std::string& error);
    void cancel();

private:
    bool buildElements();
    GstElement* make(const char* factory);

    Input _input;
    // Read and cleared on the UI thread only, so it needs no lock.
    Done _done;
    std::shared_ptr<UiRelay> _relay;
    // Decoding worker only.
    GstElement* _pipeline = nullptr;
    bool _retired = false;
    // Owned by the pipeline; linked to from the decoder's pads.
    GstElement* _convert = nullptr;
    // Guards the samples and the two flags below, which the worker and the streaming threads
    // share.
    std::mutex _mutex;
    std::vector<std::int16_t> _samples;
    bool _linked = false;
    bool _finished = false;
};

namespace {

using JobPtr = std::shared_ptr<SoundDecoder::Job>;

JobPtr& jobOf(gpointer data) { return *static_cast<JobPtr*>(data); }
// Each callback gets a shared_ptr of its own on the heap, freed by the matching release. The job
// owns the pipeline and the pipeline's callbacks own the job, so the two stay alive until retire()
// gives the pipeline up.
gpointer hold(const JobPtr& job) { return new JobPtr(job); }
void release(gpointer data) { delete static_cast<JobPtr*>(data); }
void releaseClosure(gpointer data, GClosure*) { release(data); }

GstFlowReturn onSample(GstAppSink* sink, gpointer data) {
    GstSample* sample = gst_app_sink_pull_sample(sink);
    // A null sample means the sink is at its end or has been stopped.
    if (sample == nullptr) return GST_FLOW_EOS;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (buffer != nullptr && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        jobOf(data)->add(reinterpret_cast<const std::int16_t*>(map.data), map.size / sizeof(std::int16_t));
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

// An empty error means success; finish() still turns it into a failure if no samples came.
void onEos(GstAppSink*, gpointer data) { jobOf(data)->finish({}); }

void onPadAdded(GstElement*, GstPad* pad, gpointer data) { jobOf(data)->linkPad(pad); }

void onNoMorePads(GstElement*, gpointer data) { jobOf(data)->noMorePads(); }

// Runs at once on whichever thread posts the message, so no main loop has to watch the bus.
GstBusSyncReply onBusMessage(GstBus*, GstMessage* message, gpointer data) {
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        jobOf(data)->finish(error != nullptr && error->message != nullptr ? error->message : "the sound cannot be decoded");
        g_clear_error(&error);
    }
    // Nobody pops this bus: what is not handled here would pile up on it. Dropped, it is ours.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

bool isAudio(GstPad* pad) {
    GstCaps* caps = gst_pad_get_current_caps(pad);
    // A pad that has not negotiated yet has no current caps; what it could produce is asked for
    // instead.
    if (caps == nullptr) caps = gst_pad_query_caps(pad, nullptr);
    bool audio = false;
    if (caps != nullptr && gst_caps_get_size(caps) > 0) {
        audio = g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), "audio/") != FALSE;
    }
    if (caps != nullptr) gst_caps_unref(caps);
    return audio;
}

}  // namespace

GstElement* SoundDecoder::Job::make(const char* factory) {
    GstElement* element = gst_element_factory_make(factory, nullptr);
    if (element == nullptr) finish(std::string("GStreamer has no ") + factory);
    return element;
}

void SoundDecoder::Job::build() {
    if (_retired) return;
    if (!_input.error.empty()) {
        finish(_input.error);
        return;
    }
    gst::ensureInitialised();
    _pipeline = gst_pipeline_new("kinlo-sound-decoder");
    if (_pipeline == nullptr) {
        finish("GStreamer cannot make a pipeline");
        return;
    }
    // Takes over the floating reference, so the job holds one of its own until retire() hands it
    // on.
    gst_object_ref_sink(_pipeline);
    // Each failure in there has already gone to finish(); reporting again would change nothing.
    if (!buildElements()) return;
    if (gst_element_set_state(_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) finish("the sound cannot be opened");
}

// Bytes go through appsrc and decodebin; for a URI, uridecodebin is both source and decoder, so
// the two variables name one element and the list below holds it only once.
bool SoundDecoder::Job::buildElements() {
    const bool fromBytes = !_input.bytes.isEmpty();
    GstElement* source = make(fromBytes ? "appsrc" : "uridecodebin");
    GstElement* decoder = fromBytes ? make("decodebin") : source;
    _convert = make("audioconvert");
    GstElement* resample = make("audioresample");
    GstElement* sink = make("appsink");
    GstElement* all[] = {source, fromBytes ? decoder : nullptr, _convert, resample, sink};
    for (GstElement* element : all) {
        if (element != nullptr) gst_bin_add(GST_BIN(_pipeline), element);
    }
    // A missing plugin has failed the job already; what was made goes with the pipeline.
    if (source == nullptr || decoder == nullptr || _convert == nullptr || resample == nullptr || sink == nullptr) return false;

    GstCaps* caps = gst_caps_from_string(pcm::kCaps);
    // Without sync the sink does not wait for the clock, so samples arrive as fast as they are
    // decoded instead of at playing speed.
    g_object_set(sink, "caps", caps, "sync", FALSE, nullptr);
    gst_caps_unref(caps);
    if (!gst_element_link_many(_convert, resample, sink, nullptr)) {
        finish("the sound cannot be converted");
        return false;
    }
    GstAppSinkCallbacks callbacks{};
    callbacks.eos = onEos;
    callbacks.new_sample = onSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, hold(shared_from_this()), release);
    // The decoder's pads appear only once it knows the media, so its link to the converter is made
    // later, in linkPad().
    g_signal_connect_data(decoder, "pad-added", G_CALLBACK(onPadAdded), hold(shared_from_this()), releaseClosure, GConnectFlags(0));
    g_signal_connect_data(decoder, "no-more-pads", G_CALLBACK(onNoMorePads), hold(shared_from_this()), releaseClosure,
                          GConnectFlags(0));
    GstBus* bus = gst_element_get_bus(_pipeline);
    // Set before the pipeline starts, so that errors raised while it starts are caught too.
    gst_bus_set_sync_handler(bus, onBusMessage, hold(shared_from_this()), release);
    gst_object_unref(bus);

    if (!fromBytes) {
        g_object_set(source, "uri", _input.uri.c_str(), nullptr);
        return true;
    }
    if (!gst_element_link(source, decoder)) {
        finish("the sound cannot be read");
        return false;
    }
    const auto size = static_cast<gsize>(_input.bytes.size());
    g_object_set(source, "format", GST_FORMAT_BYTES, "size", static_cast<gint64>(size), nullptr);
    // The buffer holds a copy, which is why the input bytes can be cleared below.
    gst_app_src_push_buffer(GST_APP_SRC(source), gst_buffer_new_memdup(_input.bytes.constData(), size));
    gst_app_src_end_of_stream(GST_APP_SRC(source));
    _input.bytes.clear();
    return true;
}

// May run twice for one job, after delivery and again when the decoder is destroyed; the cleared
// pointer makes the second run do nothing. The flag keeps a build that comes later from making a
// pipeline.
void SoundDecoder::Job::retire() {
    _retired = true;
    if (_pipeline == nullptr) return;
    gst::retire(_pipeline);
    _pipeline = nullptr;
}

void SoundDecoder::Job::add(const std::int16_t* samples, std::size_t count) {
    bool tooLong = false;
    {
        const std::lock_guard lock(_mutex);
        if (_finished) return;
        _samples.insert(_samples.end(), samples, samples + count);
        // Compares frames, not samples: with two channels, 10 samples count as 5. The limit is 300
        // seconds of sound.
        tooLong = _samples.size() / pcm::kChannels > kMaxFrames;
    }
    // Called after the lock is released, because finish() takes the same mutex, which is not
    // recursive.
    if (tooLong) finish("the sound is longer than the module plays");
}

void SoundDecoder::Job::linkPad(GstPad* pad) {
    if (!isAudio(pad)) return;
    {
        const std::lock_guard lock(_mutex);
        // One stream is played: a second audio stream stays unlinked.
        if (_linked || _convert == nullptr) return;
        // Claimed before the link is made, so another audio pad arriving meanwhile is turned away.
        // If the link then fails, the job fails and no other pad is tried.
        _linked = true;
    }
    GstPad* sinkPad = gst_element_get_static_pad(_convert, "sink");
    const bool linked = gst_pad_link(pad, sinkPad) == GST_PAD_LINK_OK;
    gst_object_unref(sinkPad);
    if (!linked) finish("the sound cannot be converted");
}

void SoundDecoder::Job::noMorePads() {
    bool linked = false;
    {
        const std::lock_guard lock(_mutex);
        linked = _linked;
    }
    if (!linked) finish("there is no sound in it");
}

// Callable from the worker and the streaming threads. Later calls return early, so an error after
// the end of the stream, or a second missing element, does not replace the first result.
void SoundDecoder::Job::finish(std::string error) {
    std::shared_ptr<const PcmSound> sound;
    {
        const std::lock_guard lock(_mutex);
        if (_finished) return;
        _finished = true;
        if (error.empty() && _samples.empty()) error = "there is no sound in it";
        if (error.empty()) {
            auto decoded = std::make_shared<PcmSound>();
            dropLeadingSilence(_samples);
            decoded->samples = std::move(_samples);
            sound = std::move(decoded);
        }
        _samples = {};
    }
    // The captured pointer keeps the job alive until the UI thread has dealt with the result.
    _relay->post([self = shared_from_this(), sound = std::move(sound), error = std::move(error)] { self->deliver(sound, error); });
}

// The callback is moved out first because cancel() clears it, and called last because it may drop
// the decoder. After an earlier cancel it is empty and nothing is called.
void SoundDecoder::Job::deliver(std::shared_ptr<const PcmSound> sound, const std::string& error) {
    Done done = std::move(_done);
    _done = nullptr;
    cancel();
    if (done) done(std::move(sound), error);
}

void SoundDecoder::Job::cancel() {
    _done = nullptr;
    _relay->close();
    // Teardown is left to the worker, the only thread that touches the pipeline pointer; the
    // captured reference keeps the job until then.
    SoundWorker::decoding().post([self = shared_from_this()] { self->retire(); });
}

// The caller must keep the returned decoder until the callback has run: destroying it cancels the
// job.
std::shared_ptr<SoundDecoder> SoundDecoder::start(Input input, Done done) {
    auto job = std::make_shared<Job>(std::move(input), std::move(done));
    SoundWorker::decoding().post([job] { job->build(); });
    return std::shared_ptr<SoundDecoder>(new SoundDecoder(std::move(job)));
}

SoundDecoder::~SoundDecoder() { cancel(); }

void SoundDecoder::cancel() {
    if (_job) _job->cancel();
    // Letting go of the job makes a second cancel, such as the destructor's, do nothing.
    _job.reset();
}

}  // namespace kinlo
