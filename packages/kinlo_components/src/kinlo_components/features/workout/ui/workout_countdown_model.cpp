#include "kinlo_components/features/workout/ui/workout_countdown_model.h"

#include <QGuiApplication>

#include "kinlo_components/services/platform_services.h"
#include "kinlo_components/utils/extensions.h"
#include "kinlo_runtime/platform/file_cache.h"

namespace kinlo {

WorkoutCountdownModel::WorkoutCountdownModel(QObject* parent) : PageModel(parent) {
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &WorkoutCountdownModel::onApplicationState);
}

WorkoutCountdownModel::~WorkoutCountdownModel() {
    *_alive = false;
    _countdown.reset();
    if (_audio) _audio->dispose();
}

int WorkoutCountdownModel::remaining() const { return _countdown ? _countdown->remainingSeconds() : _seconds; }

QString WorkoutCountdownModel::timeText() const {
    return QString::fromStdString(toMinutesFormat(std::max(0, remaining())));
}

void WorkoutCountdownModel::start() {
    const PlatformServices services = container().read(platformServicesProvider);
    const std::weak_ptr<bool> alive = _alive;

    if (!_prefetchUrl.isEmpty() && services.fileCache != nullptr) startFetch(*services.fileCache, _prefetchUrl.toStdString());

    if (!_sound.isEmpty() && services.audioPlayers != nullptr) {
        if (services.audioSession != nullptr) startDetached(services.audioSession->configureForSpeech());
        _audio = services.audioPlayers->create();
        // A sound that cannot be played is simply not heard.
        _audio->setOnEvent([this, alive](AudioPlayer::Event, const std::string&) {
            if (!alive.expired()) emit soundChanged();
        });
        _audio->load(AudioSource::asset(_sound.toStdString()));
        _audio->play();
        emit soundChanged();
    }

    if (_seconds <= 0) return;
    _countdown = std::make_unique<CountdownTimer>(
        container().scheduler(), _seconds,
        [this, alive](int) {
            if (!alive.expired()) emit remainingChanged();
        },
        [this, alive] {
            if (!alive.expired()) emit ended();
        });
    _countdown->start();
    emit remainingChanged();
}

void WorkoutCountdownModel::onApplicationState(Qt::ApplicationState state) {
    if (!_audio) return;
    if (state == Qt::ApplicationSuspended || state == Qt::ApplicationHidden) {
        _audio->pause();
        emit soundChanged();
    }
}

}  // namespace kinlo
