#include "kinlo_components/features/prescription/ui/prescription_page_models.h"

#include <QGuiApplication>

#include <algorithm>
#include <vector>

#include "kinlo_components/common_widgets/cached_video_player/cached_file_provider.h"
#include "kinlo_components/features/prescription/presentation/prescription_audio_settings_controller.h"
#include "kinlo_components/navigation/routes.h"
#include "kinlo_components/services/platform_services.h"
#include "kinlo_components/utils/extensions.h"

namespace kinlo {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// The options the exercise player opens its video with.
constexpr VideoPlayerOptions kPlayerVideoOptions{.mixWithOthers = true, .allowBackgroundPlayback = false};

// The source the exercise player plays: the local copy when there is one.
VideoSource playerVideoSource(const std::string& url, const QString& cachedFile) {
    if (!cachedFile.isEmpty()) return {VideoSource::Kind::file, cachedFile.toStdString()};
    return {VideoSource::Kind::network, url};
}

// Videos a prescription screen started opening for the player page it is building.
struct VideoOpenedAhead {
    VideoSource source;
    std::shared_ptr<VideoController> controller;
};

// Never destroyed: each screen takes its own out before it goes, and a controller must not outlive
// the application in a static's destructor.
std::vector<VideoOpenedAhead>& videosOpenedAhead() {
    static auto* videos = new std::vector<VideoOpenedAhead>;
    return *videos;
}

// Hands the player the video opened ahead for its source, or opens one.
class VideosOpenedAhead final : public VideoControllerFactory {
public:
    explicit VideosOpenedAhead(VideoControllerFactory& factory) : _factory(factory) {}

    std::shared_ptr<VideoController> create(VideoSource source, VideoPlayerOptions options) override {
        auto& ahead = videosOpenedAhead();
        const auto found = std::find_if(ahead.begin(), ahead.end(), [&](const VideoOpenedAhead& video) {
            return video.source == source && !video.controller->disposed();
        });
        if (found == ahead.end() || options != kPlayerVideoOptions) return _factory.create(std::move(source), options);
        std::shared_ptr<VideoController> controller = std::move(found->controller);
        ahead.erase(found);
        return controller;
    }

private:
    VideoControllerFactory& _factory;
};

// The settings dialog as the player waits for it: done when it closes, whatever it closed with.
Task<void> showAudioSettings(Navigator* navigator) {
    auto shown = navigator->show(routes::prescriptionAudioSettingsDialog());
    co_await std::move(shown);
}

}  // namespace

std::optional<std::int64_t> optionalIndex(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return std::nullopt;
    bool ok = false;
    const qint64 index = value.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return index;
}

void PrescriptionPageModel::start() {
    follow<PrescribedExercise>(getPrescribedExerciseProvider(_prescribedExerciseId),
                               [this](const PrescribedExercise& exercise) {
                                   if (recordArgument<PrescribedExercise>(_exercise) == exercise) return;
                                   _exercise = recordVariant(exercise);
                                   emit contentChanged();
                               });
}

void PrescriptionScreenModel::start() {
    const auto exercise = recordArgument<PrescribedExercise>(_exercise);
    if (!exercise) return setState(State::Error);
    follow<std::optional<CachedFile>>(cachedFileProvider(exercise->exerciseVideo),
                                      [this, exercise = *exercise](const std::optional<CachedFile>& file) {
                                          _cachedFile = file ? qs(file->path) : QString();
                                          openVideoAhead(exercise);
                                          emit contentChanged();
                                      });
}

PrescriptionScreenModel::~PrescriptionScreenModel() { dropVideoOpenedAhead(); }

void PrescriptionScreenModel::openVideoAhead(const PrescribedExercise& exercise) {
    dropVideoOpenedAhead();
    if (exercise.exerciseVideo.empty()) return;
    VideoControllerFactory* factory = container().read(platformServicesProvider).videoControllers;
    if (factory == nullptr) return;
    const VideoSource source = playerVideoSource(exercise.exerciseVideo, _cachedFile);
    _videoAhead = factory->create(source, kPlayerVideoOptions);
    videosOpenedAhead().push_back({source, _videoAhead});
    // Its outcome reaches the player, which waits for the same initialisation.
    startDetached(_videoAhead->initialize(), [](Outcome<void>) {});
}

void PrescriptionScreenModel::dropVideoOpenedAhead() {
    if (!_videoAhead) return;
    auto& ahead = videosOpenedAhead();
    const auto found = std::find_if(ahead.begin(), ahead.end(),
                                    [&](const VideoOpenedAhead& video) { return video.controller == _videoAhead; });
    // Taken by the player, it is the player's.
    if (found != ahead.end()) {
        ahead.erase(found);
        _videoAhead->dispose();
    }
    _videoAhead.reset();
}

PrescriptionContentModel::PrescriptionContentModel(QObject* parent) : PageModel(parent) {
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &PrescriptionContentModel::onApplicationState);
}

PrescriptionContentModel::~PrescriptionContentModel() {
    *_alive = false;
    _nextUnit = {};
    _display.show(nullptr);
    if (_player) _player->dispose();
}

QString PrescriptionContentModel::name() const { return _record ? qs(_record->name) : QString(); }

QStringList PrescriptionContentModel::cues() const {
    QStringList cues;
    if (_record)
        for (const auto& cue : _record->exerciseCues) cues.push_back(qs(cue.label));
    return cues;
}

qint64 PrescriptionContentModel::durationSeconds() const {
    return _record ? _record->recommendedDuration : 0;
}

QString PrescriptionContentModel::timeText() const { return qs(toMinutesFormat(seconds())); }

PrescriptionContentModel::VideoState PrescriptionContentModel::videoState() const {
    if (!_player) return VideoState::Initializing;
    switch (_player->videoPhase()) {
        case ExercisePlayerController::VideoPhase::ready:
            return VideoState::Ready;
        case ExercisePlayerController::VideoPhase::failed:
            return VideoState::Failed;
        case ExercisePlayerController::VideoPhase::initializing:
            break;
    }
    return VideoState::Initializing;
}

qreal PrescriptionContentModel::aspectRatio() const {
    if (!_player || !_player->videoController()) return 1.0;
    const double ratio = _player->videoController()->state().aspectRatio;
    return ratio > 0 ? ratio : 1.0;
}

void PrescriptionContentModel::setVideoSink(QVideoSink* sink) {
    if (sink == _display.sink()) return;
    _display.setSink(sink);
    emit videoSinkChanged();
}

void PrescriptionContentModel::start() {
    _record = recordArgument<PrescribedExercise>(_exercise);
    if (!_record) return;
    const PlatformServices services = container().read(platformServicesProvider);
    if (services.videoControllers == nullptr || services.audioPlayers == nullptr) return;

    const PrescriptionPosition position{_record->id, optionalIndex(_index)};
    const bool custom = _customAction.isCallable();

    PlayerExercise exercise{
        .durationSeconds = _record->recommendedDuration,
        .videoUrl = _record->exerciseVideo,
        .cachedVideoPath = _cachedFile.isEmpty() ? std::nullopt : std::optional(_cachedFile.toStdString()),
        .nameAudioUrl = _record->exerciseAudioName,
        .tipAudioUrl = _record->exerciseAudioCue,
        .cues = {}};
    for (const auto& cue : _record->exerciseCues) exercise.cues.push_back(cue.label);

    Container* box = &container();
    Navigator* nav = navigator();
    ExercisePlayerActions actions;
    actions.soundSettings = [box] {
        const AudioSettings now = box->read(prescriptionAudioSettingsControllerProvider);
        return ExerciseSoundSettings{now.audioName, now.timingCues, now.formTips};
    };
    const std::weak_ptr<bool> alive = _alive;
    actions.end = [this, alive] {
        if (!alive.expired()) endAction();
    };
    // Read once: the gesture is there only when the list has an exercise before this one.
    if (!custom) {
        const PreviousPrescription previous = container().read(previousPrescriptionProvider(position));
        if (previous.previousIndex && previous.previousPrescribedExercise) {
            const Route route = routes::prescription(previous.previousPrescribedExercise->id, *previous.previousIndex);
            actions.previousExercise = [nav, route] { nav->replace(route); };
        }
    }
    actions.showAudioSettings = [nav] { return showAudioSettings(nav); };

    if (!custom && position.index) {
        _nextUnit = container().listen(
            nextPrescriptionProvider(position),
            [this, services](const NextPrescription& next) {
                _next = next;
                const QString url = next.nextPrescribedExercise ? qs(next.nextPrescribedExercise->exerciseVideo) : QString();
                // Ahead of the preview: its video (and the next page's) then opens from the local file.
                if (!url.isEmpty() && services.fileCache != nullptr) startFetch(*services.fileCache, url.toStdString());
                if (url != _nextVideoUrl) {
                    _nextVideoUrl = url;
                    emit nextChanged();
                }
            },
            true);
    }

    _videos = std::make_unique<VideosOpenedAhead>(*services.videoControllers);
    _player = std::make_unique<ExercisePlayerController>(
        ExercisePlayerPlatform{container().scheduler(), *_videos, *services.audioPlayers, services.audioSession},
        std::move(exercise), ExercisePlayerVariant::prescription(), std::move(actions));
    _player->addListener([this, alive] {
        if (!alive.expired()) emit playerChanged();
    });
    _player->videoController()->addListener([this, alive] {
        if (!alive.expired()) emit playerChanged();
    });
    _display.show(_player->videoController());
    emit playerChanged();
}

void PrescriptionContentModel::endAction() {
    if (_customAction.isCallable()) {
        QJSValue action = _customAction;
        action.call();
        return;
    }
    if (!_next.nextIndex || !_next.nextPrescribedExercise || navigator() == nullptr) return;
    navigator()->push(routes::prescriptionPreviewDialog(*_next.nextPrescribedExercise, *_next.nextIndex));
}

void PrescriptionContentModel::onApplicationState(Qt::ApplicationState state) {
    if (!_player) return;
    // Only the sound: the video does not play in the background anyway, and the countdown is the user's.
    if (state == Qt::ApplicationSuspended || state == Qt::ApplicationHidden) {
        _player->applicationPaused();
        emit playerChanged();
    }
}

void PrescriptionContentModel::tapPrevious() {
    if (_player) _player->tapPrevious();
}
void PrescriptionContentModel::doubleTapPrevious() {
    if (_player) _player->doubleTapPrevious();
}
void PrescriptionContentModel::tapPlayPause() {
    if (_player) _player->tapPlayPause();
}
void PrescriptionContentModel::tapNext() {
    if (_player) _player->tapNext();
}
void PrescriptionContentModel::tapCues() {
    if (_player) _player->tapCues();
}
void PrescriptionContentModel::tapSound() {
    if (_player) _player->tapSound();
}

QStringList PrescriptionContentModel::soundPlaylist() const {
    QStringList locations;
    if (!_player) return locations;
    for (const AudioSource& item : _player->playlist().items()) locations.push_back(qs(item.location));
    return locations;
}

PrescriptionPreviewModel::~PrescriptionPreviewModel() { _countdown.reset(); }

std::optional<PrescribedExercise> PrescriptionPreviewModel::record() const {
    return recordArgument<PrescribedExercise>(_exercise);
}

QString PrescriptionPreviewModel::name() const {
    const auto exercise = record();
    return exercise ? qs(exercise->name) : QString();
}

QString PrescriptionPreviewModel::videoUrl() const {
    const auto exercise = record();
    return exercise ? qs(exercise->exerciseVideo) : QString();
}

QString PrescriptionPreviewModel::timeText() const {
    return qs(toMinutesFormat(_countdown ? _countdown->remainingSeconds() : kCountdownSeconds));
}

void PrescriptionPreviewModel::start() {
    _countdown = std::make_unique<CountdownTimer>(
        container().scheduler(), kCountdownSeconds, [this](std::int64_t) { emit secondsChanged(); },
        [this] { goToNextPrescription(); });
    _countdown->start();
}

void PrescriptionPreviewModel::goToNextPrescription() {
    const auto exercise = record();
    if (_left || navigator() == nullptr || !exercise) return;
    _left = true;
    if (_countdown) _countdown->stop();
    Navigator* nav = navigator();
    nav->stack().pop();
    nav->replace(routes::prescription(exercise->id, _index));
}

void PrescriptionPreviewModel::back() {
    if (_left || navigator() == nullptr) return;
    _left = true;
    if (_countdown) _countdown->stop();
    navigator()->stack().pop();
}

PrescriptionAudioSettingsModel::PrescriptionAudioSettingsModel(QObject* parent)
    : AudioSettingsPageModel(
          prescriptionAudioSettingsTexts(),
          [](Container& container, std::function<void(const AudioSettings&)> onChange) {
              return container.listen(prescriptionAudioSettingsControllerProvider, std::move(onChange), true);
          },
          [](Container& container) -> AudioSettingsHolder& {
              return container.read(prescriptionAudioSettingsControllerProvider.notifier());
          },
          parent) {}

}  // namespace kinlo
