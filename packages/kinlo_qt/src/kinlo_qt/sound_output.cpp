/*
 * Mixes the playing voices into 16-bit chunks and feeds them to a GStreamer pipeline. The UI
 * thread changes voices under the mixer's lock and posts building and teardown to the output
 * worker, which alone touches the current pipeline. GStreamer asks for data on its own thread,
 * where a chunk is mixed and pushed, and finished voices send their callbacks back through the
 * relay. Each start and stop raises the pipeline number, so callbacks from an older pipeline find
 * a mismatch and leave the voices alone.
 */
#include "kinlo_qt/sound_output.h"

#include <gst/app/gstappsrc.h>

#include <QCoreApplication>
#include <QTimer>
#include <QtGlobal>
#include <algorithm>
#include <array>
#include <vector>

#include "kinlo_qt/gst_runtime.h"
#include "kinlo_qt/sound_worker.h"
#include "kinlo_qt/ui_relay.h"

namespace kinlo {

namespace {

using Mixer = SoundOutput::Mixer;
// A sample is one channel's value, so at 48000 Hz in stereo a chunk would be 480 frames, 960
// samples and 1920 bytes.
constexpr int kChunkSamples = SoundOutput::kChunkFrames * pcm::kChannels;
constexpr gsize kChunkBytes = kChunkSamples * sizeof(std::int16_t);
// The sound server's buffer: small, so a sound starts soon after it is handed over.
constexpr gint64 kSinkBufferUs = 40000;
constexpr gint64 kSinkPeriodUs = 10000;

// What the streaming thread of one pipeline holds.
struct Feed {
    std::shared_ptr<Mixer> mixer;
    // Fixed when the pipeline is built and compared with the mixer's number under the lock.
    std::uint64_t pipeline = 0;
    // Advanced by the data callback alone; the bus handler has a Feed of its own and leaves this
    // at zero.
    std::uint64_t frames = 0;
};

// The output worker's own: the pipeline playing now.
GstElement* currentPipeline = nullptr;

// Sums the playing voices into one chunk; the voices that reached their end hand back their OnEnd.
void mix(Feed& feed, std::int16_t* out, std::vector<SoundOutput::OnEnd>& ended, std::shared_ptr<UiRelay>& relay) {
    // Summed in 32 bits, since two voices at 20000 make 40000, which 16 bits cannot hold; the
    // clamp at the end brings it to 32767.
    std::array<std::int32_t, kChunkSamples> sum{};
    Mixer& mixer = *feed.mixer;
    {
        const std::lock_guard lock(mixer.mutex);
        // A pipeline that was stopped or replaced gets silence and moves no voice on. The relay
        // stays null, so it reports no ends either.
        if (feed.pipeline != mixer.pipeline) {
            std::fill_n(out, kChunkSamples, 0);
            return;
        }
        relay = mixer.relay;
        mixer.framesTaken += SoundOutput::kChunkFrames;
        const auto now = SoundOutput::Clock::now();
        for (auto it = mixer.voices.begin(); it != mixer.voices.end();) {
            SoundOutput::Voice& voice = it->second;
            if (!voice.playing || !voice.sound) {
                ++it;
                continue;
            }
            const auto& samples = voice.sound->samples;
            // The last chunk of a sound is usually short: with 300 samples left only 300 are
            // added, and the rest of the sum stays as the other voices made it. The position never
            // passes the size, so the subtraction cannot wrap.
            const std::size_t n = std::min<std::size_t>(kChunkSamples, samples.size() - voice.position);
            if (voice.position == 0 && n > 0 && !voice.startedAt) {
                voice.startedAt = now;
                ++mixer.voicesStarted;
            }
            for (std::size_t i = 0; i < n; ++i) sum[i] += samples[voice.position + i];
            voice.position += n;
            if (voice.position < samples.size()) {
                ++it;
                continue;
            }
            // An empty sound gets here at once, without counting as started.
            voice.playing = false;
            // Only collected here: the callbacks are posted after the lock is released.
            if (voice.onEnd) ended.push_back(std::move(voice.onEnd));
            // A moved-from std::function has no specified content, so it is cleared to keep the
            // end from being reported twice.
            voice.onEnd = nullptr;
            it = voice.detached ? mixer.voices.erase(it) : std::next(it);
        }
    }
    for (int i = 0; i < kChunkSamples; ++i) out[i] = static_cast<std::int16_t>(std::clamp(sum[i], -32768, 32767));
}

// Runs on the streaming thread whenever appsrc wants more. It pushes a full chunk even when no
// voice plays, so the stream goes on without gaps.
void onNeedData(GstAppSrc* source, guint, gpointer data) {
    auto& feed = *static_cast<Feed*>(data);
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, kChunkBytes, nullptr);
    std::vector<SoundOutput::OnEnd> ended;
    std::shared_ptr<UiRelay> relay;
    GstMapInfo map;
    if (gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
        mix(feed, reinterpret_cast<std::int16_t*>(map.data), ended, relay);
        gst_buffer_unmap(buffer, &map);
    }
    // Stamped in samples played, so the sink plays each chunk at its time, with or without a device.
    GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(feed.frames, GST_SECOND, pcm::kRate);
    GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(SoundOutput::kChunkFrames, GST_SECOND, pcm::kRate);
    // Times are scaled from this running total, not added up from durations, so rounding errors do
    // not build up.
    feed.frames += SoundOutput::kChunkFrames;
    // The push takes over the buffer, so it is not unreferenced here.
    gst_app_src_push_buffer(source, buffer);
    if (!relay) return;
    // Posted after the push, so a voice's last samples are with appsrc before its end is reported.
    for (SoundOutput::OnEnd& onEnd : ended) relay->post(std::move(onEnd));
}

void releaseFeed(gpointer data) { delete static_cast<Feed*>(data); }

// Runs on whichever thread posted the error, so it only marks the failure and leaves the restart
// to the UI thread.
void restartSilentOnError(GstMessage* message, const Feed& feed) {
    GError* error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    qWarning("sound output failed: %s", error != nullptr ? error->message : "unknown error");
    g_clear_error(&error);
    Mixer& mixer = *feed.mixer;
    std::shared_ptr<UiRelay> relay;
    {
        const std::lock_guard lock(mixer.mutex);
        // One being torn down is no news; nor is the silent one failing too.
        if (mixer.sinkFailed || feed.pipeline != mixer.pipeline) return;
        // Checked and set under one lock, so several errors from one failure ask for a single
        // restart. start() reads it to choose the sink.
        mixer.sinkFailed = true;
        relay = mixer.relay;
    }
    // Without a running output no sound would ever end: the rest plays to nothing, in time.
    if (relay) relay->post([] { SoundOutput::instance().restartSilent(); });
}

GstBusSyncReply onBusMessage(GstBus*, GstMessage* message, gpointer data) {
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) restartSilentOnError(message, *static_cast<Feed*>(data));
    // Nobody pops this bus; dropped, the message is ours to unref.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

// Sinks differ in their properties, and g_object_set warns about an unknown one; fakesink has
// neither of the two set here. The value is passed as a variable argument, so the property must be
// 64 bits wide.
void setIfItHas(GstElement* element, const char* property, gint64 value) {
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), property) != nullptr) g_object_set(element, property, value, nullptr);
}

GstElement* makeSink(bool silent) {
    if (!silent) return gst::makeAudioSink();
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    // Without sync, fakesink would swallow chunks as fast as they are made, and sounds would end
    // far too early.
    if (sink != nullptr) g_object_set(sink, "sync", TRUE, nullptr);
    return sink;
}

// Output worker.
GstElement* buildOutput(const std::shared_ptr<Mixer>& mixer, std::uint64_t id, bool silent) {
    gst::ensureInitialised();
    GstElement* pipeline = gst_pipeline_new("kinlo-sound-output");
    if (pipeline == nullptr) return nullptr;
    // Turns the floating reference into one the caller owns and later hands to gst::retire().
    gst_object_ref_sink(pipeline);
    GstElement* source = gst_element_factory_make("appsrc", nullptr);
    GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement* resample = gst_element_factory_make("audioresample", nullptr);
    GstElement* sink = makeSink(silent);
    // Added before the check below, so that retiring the pipeline also releases the elements that
    // were made.
    for (GstElement* element : {source, convert, resample, sink}) {
        if (element != nullptr) gst_bin_add(GST_BIN(pipeline), element);
    }
    if (source == nullptr || convert == nullptr || resample == nullptr || sink == nullptr ||
        !gst_element_link_many(source, convert, resample, sink, nullptr)) {
        qWarning("no sound output: GStreamer lacks its audio elements");
        gst::retire(pipeline);
        return nullptr;
    }
    GstCaps* caps = gst_caps_from_string(pcm::kCaps);
    // Two chunks queued at most: what is mixed goes out soon after.
    g_object_set(source, "caps", caps, "format", GST_FORMAT_TIME, "is-live", FALSE, "block", FALSE, "max-bytes",
                 static_cast<guint64>(2 * kChunkBytes), nullptr);
    gst_caps_unref(caps);
    setIfItHas(sink, "buffer-time", kSinkBufferUs);
    setIfItHas(sink, "latency-time", kSinkPeriodUs);
    GstAppSrcCallbacks callbacks{};
    callbacks.need_data = onNeedData;
    // The data callback and the bus handler each get a separate Feed, freed by releaseFeed when
    // its registration goes.
    gst_app_src_set_callbacks(GST_APP_SRC(source), &callbacks, new Feed{mixer, id}, releaseFeed);
    GstBus* bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, onBusMessage, new Feed{mixer, id}, releaseFeed);
    gst_object_unref(bus);
    // Comes last: the caps, the data callback and the error handler must be in place before data
    // is asked for or the sink can fail.
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    return pipeline;
}

}  // namespace

SoundOutput& SoundOutput::instance() {
    // Never destroyed: the streaming thread may still mix while the process's statics go.
    static auto* output = new SoundOutput;
    return *output;
}

SoundOutput::SoundOutput() : _mixer(std::make_shared<Mixer>()) {}

SoundOutput::VoiceId SoundOutput::addVoice() {
    const VoiceId voice = _nextVoice++;
    // Makes a pending linger timer stale, so it will not stop the output under the new voice.
    ++_idleSpells;
    {
        const std::lock_guard lock(_mixer->mutex);
        // Creates a voice that is paused and has no sound.
        _mixer->voices[voice];
    }
    start();
    return voice;
}

void SoundOutput::removeVoice(VoiceId voice) {
    bool none = false;
    {
        const std::lock_guard lock(_mixer->mutex);
        _mixer->voices.erase(voice);
        none = _mixer->voices.empty();
    }
    if (none) stopWhenIdle();
}

void SoundOutput::stopWhenIdle() {
    // If the last voice goes as spell 7 and another is added within the five seconds, the count
    // becomes 8 and the timer for 7 does nothing.
    const std::uint64_t spell = ++_idleSpells;
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application there is no event loop to run the timer, so the output stops now.
    if (app == nullptr) return stop();
    QTimer::singleShot(kLinger, app, [this, spell] {
        if (spell == _idleSpells) stop();
    });
}

void SoundOutput::setSound(VoiceId voice, std::shared_ptr<const PcmSound> sound, OnEnd onEnd) {
    const std::lock_guard lock(_mixer->mutex);
    const auto found = _mixer->voices.find(voice);
    if (found == _mixer->voices.end()) return;
    // Replaces the whole voice: the old callback is dropped without being run, and playback needs
    // a new setPlaying(). An end already posted to the relay still arrives.
    found->second = Voice{std::move(sound), 0, false, std::move(onEnd), std::nullopt};
}

void SoundOutput::rewind(VoiceId voice, OnEnd onEnd) {
    const std::lock_guard lock(_mixer->mutex);
    const auto found = _mixer->voices.find(voice);
    if (found == _mixer->voices.end()) return;
    // A voice that reached its end was paused by the mixer, so replaying it takes setPlaying(true)
    // as well.
    found->second.position = 0;
    found->second.startedAt.reset();
    found->second.onEnd = std::move(onEnd);
}

void SoundOutput::setPlaying(VoiceId voice, bool playing) {
    const std::lock_guard lock(_mixer->mutex);
    const auto found = _mixer->voices.find(voice);
    if (found == _mixer->voices.end()) return;
    // Pausing keeps the position, so playing again goes on from the same sample.
    found->second.playing = playing;
}

void SoundOutput::detachVoice(VoiceId voice) {
    const std::lock_guard lock(_mixer->mutex);
    const auto found = _mixer->voices.find(voice);
    if (found == _mixer->voices.end()) return;
    // The mixer skips such a voice, so it would never reach the end that removes a detached one.
    if (!found->second.playing || !found->second.sound) {
        _mixer->voices.erase(found);
        return;
    }
    found->second.detached = true;
    found->second.onEnd = nullptr;
}

std::uint64_t SoundOutput::voicesStarted() const {
    const std::lock_guard lock(_mixer->mutex);
    return _mixer->voicesStarted;
}

std::uint64_t SoundOutput::framesTaken() const {
    const std::lock_guard lock(_mixer->mutex);
    return _mixer->framesTaken;
}

std::optional<SoundOutput::Clock::time_point> SoundOutput::startedAt(VoiceId voice) const {
    const std::lock_guard lock(_mixer->mutex);
    const auto found = _mixer->voices.find(voice);
    // Empty both for an unknown voice and for one whose sound has not begun.
    return found == _mixer->voices.end() ? std::nullopt : found->second.startedAt;
}

void SoundOutput::start() {
    if (_running) return;
    _running = true;
    bool silent = false;
    std::uint64_t id = 0;
    {
        const std::lock_guard lock(_mixer->mutex);
        if (!_mixer->relay) _mixer->relay = UiRelay::create();
        silent = _mixer->sinkFailed;
        // The new number goes with the job into the pipeline's Feeds, which makes this the one
        // pipeline allowed to mix.
        id = ++_mixer->pipeline;
        _mixer->framesTaken = 0;
    }
    SoundWorker::output().post([mixer = _mixer, id, silent] { currentPipeline = buildOutput(mixer, id, silent); });
}

void SoundOutput::stop() {
    if (!_running) return;
    _running = false;
    {
        const std::lock_guard lock(_mixer->mutex);
        // Raised before the teardown is even queued, so the old pipeline turns silent at its next
        // chunk and its late errors are ignored. After pipeline 1, a stop makes the number 2 and
        // the next start 3.
        ++_mixer->pipeline;
    }
    SoundWorker::output().post([] {
        gst::retire(currentPipeline);
        currentPipeline = nullptr;
    });
}

void SoundOutput::restartSilent() {
    if (!_running) return;
    // The voices stay in the mixer with their positions, so the new pipeline picks up where the
    // old one stopped. The worker runs jobs in order, so the old one is retired before the new one
    // is built.
    stop();
    start();
}

void SoundOutput::drain() {
    std::shared_ptr<UiRelay> relay;
    {
        const std::lock_guard lock(_mixer->mutex);
        // Moving the relay out leaves null, so a later start() makes a new one and a second
        // drain() returns early.
        if (_mixer->voices.empty()) relay = std::move(_mixer->relay);
    }
    if (!relay) return;
    // Keeps a linger timer that is still pending from stopping an output started after this.
    ++_idleSpells;
    stop();
    relay->close();
    // First the worker has to run the queued teardown, which hands the pipeline to gst::retire();
    // only then can waiting for retired pipelines cover it.
    SoundWorker::output().drain();
    gst::drainRetired();
}

}  // namespace kinlo
