#pragma once

#include <cctype>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kinlo_api/form_encoding.h"
#include "kinlo_components/persistence/module_keys_manager.h"
#include "kinlo_components/services/platform_services.h"
#include "kinlo_runtime/manual_scheduler.h"
#include "kinlo_testing/fake_audio_player.h"
#include "kinlo_testing/fake_file_cache.h"
#include "kinlo_testing/fake_http_transport.h"
#include "kinlo_testing/fake_video_controller.h"

namespace kinlo::workout_testing {

using namespace std::chrono_literals;

inline const std::string kBase = "http://backend.test";

inline std::string envelope(const std::string& result) {
    return R"({"success": true, "result": )" + result + "}";
}

inline const std::string kAttributes = envelope(
    R"({"Modality": ["Strength", "Mobility"], "Duration": [15, 30], "Area_of_body": ["Upper Body", "Lower Body"]})");
inline const std::string kEquipment = envelope(
    R"([{"id": 3, "label": "Dumbbell"}, {"id": 7, "label": "Kettlebell"}, {"id": 9, "label": "Mat"}])");

inline std::string exerciseJson(const std::string& name, int seconds) {
    return R"({"reps": 0, "rest": 10, "sets": 1, "duration": )" + std::to_string(seconds) +
           R"(, "is_amrap": false, "is_timed": true, "exercise_id": "5", "exercise_type": "timed", "exercise_data": {"name": ")" +
           name + R"(", "exercise_video_url": "http://backend.test/media/)" + name + R"(.mp4"}})";
}

// A workout of blocks X (A, B; 2 repetitions) and Y (C).
inline std::string workoutJson(int id = 77) {
    return R"({"id": )" + std::to_string(id) + R"(, "partner_id": 1, "created_at": "2024-03-01T08:30:00Z",
        "updated_at": "2024-03-01T08:30:00Z", "workout_template_body": {"workout_name": "lower body",
        "workout_duration": 10, "workout_modality": "Strength", "workout_description": "d",
        "workout_area_of_body": "Lower Body", "workout_blocks": [
          {"block_name": "X", "number_of_repetitions": 2, "exercises": [)" +
           exerciseJson("A", 8) + ", " + exerciseJson("B", 8) + R"(]},
          {"block_name": "Y", "number_of_repetitions": 1, "exercises": [)" +
           exerciseJson("C", 8) + "]}]}}";
}

inline std::string percentDecoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The path of a request URL under the base URL.
inline std::string pathOf(const std::string& url) {
    const std::string rest = url.substr(kBase.size());
    return rest.substr(0, rest.find('?'));
}

// The query of a request URL, decoded, in order; `hasQuery` tells whether it had a "?".
inline QueryParameters queryOf(const std::string& url, bool* hasQuery = nullptr) {
    QueryParameters out;
    const auto mark = url.find('?');
    if (hasQuery) *hasQuery = mark != std::string::npos;
    if (mark == std::string::npos) return out;
    std::string rest = url.substr(mark + 1);
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        const std::string pair = rest.substr(0, amp);
        const auto eq = pair.find('=');
        out.emplace_back(percentDecoded(pair.substr(0, eq)),
                         eq == std::string::npos ? "" : percentDecoded(pair.substr(eq + 1)));
        rest = amp == std::string::npos ? "" : rest.substr(amp + 1);
    }
    return out;
}

// An audio player that notes each sound it is asked to open; sounds play until the test ends.
// `playing` holds the file names of the players playing now.
class RecordingAudioPlayer final : public AudioPlayer {
public:
    using Playing = std::multiset<std::string>;
    RecordingAudioPlayer(std::function<void(std::string)> note, std::shared_ptr<Playing> playing)
        : _note(std::move(note)), _nowPlaying(std::move(playing)) {}
    ~RecordingAudioPlayer() override { setPlaying(false); }
    void load(AudioSource source) override {
        if (_disposed) return;
        const auto slash = source.location.rfind('/');
        const bool was = _playing;
        setPlaying(false);
        _file = source.location.substr(slash + 1);
        setPlaying(was);
        _note("sound " + _file);
    }
    void play() override { setPlaying(!_disposed); }
    void pause() override { setPlaying(false); }
    void seekToStart() override {}
    bool playing() const override { return _playing; }
    void setOnEvent(OnEvent) override {}
    void dispose() override {
        _disposed = true;
        setPlaying(false);
    }
    bool disposed() const override { return _disposed; }

private:
    void setPlaying(bool playing) {
        if (playing == _playing) return;
        _playing = playing;
        if (playing)
            _nowPlaying->insert(_file);
        else
            _nowPlaying->erase(_nowPlaying->find(_file));
    }

    std::function<void(std::string)> _note;
    std::shared_ptr<Playing> _nowPlaying;
    std::string _file;
    bool _playing = false;
    bool _disposed = false;
};

class RecordingAudioFactory final : public AudioPlayerFactory {
public:
    explicit RecordingAudioFactory(std::function<void(std::string)> note) : _note(std::move(note)) {}
    std::unique_ptr<AudioPlayer> create() override { return std::make_unique<RecordingAudioPlayer>(_note, _playing); }
    // The sounds playing now, by file name.
    const RecordingAudioPlayer::Playing& playing() const { return *_playing; }

private:
    std::function<void(std::string)> _note;
    std::shared_ptr<RecordingAudioPlayer::Playing> _playing = std::make_shared<RecordingAudioPlayer::Playing>();
};

// A container over a scripted backend that answers 10 ms after each request, configured for one user,
// with fake media: 10 ms for a cache lookup, 50 ms for a video to initialise, sounds noted in `onSound`.
class BackendFixture {
public:
    // With `cache`, the media go through it instead of `files`.
    explicit BackendFixture(FileCache* cache = nullptr) {
        container.overrideWithValue(
            platformServicesProvider,
            PlatformServices{&http, nullptr, nullptr, cache ? cache : &files, &videos, &audio, &session});
        configure("user-a");
    }
    void configure(std::string userId, SharedJson categories = nullptr) {
        container.read(moduleKeysManagerProvider.notifier())
            .updateModuleKeys({.apiBaseUrl = kBase,
                               .apiKey = "key",
                               .userId = std::move(userId),
                               .workoutCategories = std::move(categories)});
    }
    // Requests still in flight are answered, so no suspended build outlives the scheduler.
    ~BackendFixture() { scheduler.advance(1000ms); }
    BackendFixture(const BackendFixture&) = delete;
    BackendFixture& operator=(const BackendFixture&) = delete;

    void answer() { scheduler.advance(10ms); }

    ManualScheduler scheduler;
    Container container{scheduler};
    FakeHttpTransport http{scheduler, 10ms};
    FakeFileCache files{scheduler, 10ms};
    FakeVideoControllerFactory videos{scheduler, 50ms};
    std::function<void(const std::string&)> onSound;
    RecordingAudioFactory audio{[this](std::string s) {
        if (onSound) onSound(s);
    }};
    FakeAudioSession session;
};

}  // namespace kinlo::workout_testing
