#pragma once

#include <QtQml/qqmlregistration.h>

#include <QJSValue>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVideoSink>

#include <cstdint>
#include <memory>
#include <optional>

#include "kinlo_api/models/prescriptions/prescribed_exercise.h"
#include "kinlo_components/common_widgets/exercise_player/exercise_player_controller.h"
#include "kinlo_components/common_widgets/ui/async_page_model.h"
#include "kinlo_components/features/prescription/presentation/prescription_providers.h"
#include "kinlo_components/features/workout/domain/audio_settings.h"
#include "kinlo_components/features/workout/ui/audio_settings_page_model.h"
#include "kinlo_qt/qt_video_surface.h"
#include "kinlo_runtime/countdown_timer.h"

namespace kinlo {

// The index of a route or view property: an integer, or none (undefined, null).
std::optional<std::int64_t> optionalIndex(const QVariant& value);

// Provides the prescription page: loads the exercise of `prescribedExerciseId`.
class PrescriptionPageModel : public kinlo::AsyncPageModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 prescribedExerciseId MEMBER _prescribedExerciseId)
    Q_PROPERTY(QVariant prescribedExercise READ prescribedExercise NOTIFY contentChanged)

public:
    using AsyncPageModel::AsyncPageModel;

    QVariant prescribedExercise() const { return _exercise; }

signals:
    void contentChanged();

protected:
    void start() override;

private:
    qint64 _prescribedExerciseId = 0;
    QVariant _exercise;
};

// Provides the prescription screen: waits for the cache's answer about the exercise's video (the
// local copy, or none).
class PrescriptionScreenModel : public kinlo::AsyncPageModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant prescribedExercise MEMBER _exercise)
    Q_PROPERTY(QString cachedFile READ cachedFile NOTIFY contentChanged)

public:
    using AsyncPageModel::AsyncPageModel;
    ~PrescriptionScreenModel() override;

    // The local copy's path; empty when there is none yet.
    QString cachedFile() const { return _cachedFile; }

signals:
    void contentChanged();

protected:
    void start() override;

private:
    // Starts opening the video the player page will play, while that page is still being built;
    // the page's player takes it over. One not taken goes with the screen.
    void openVideoAhead(const PrescribedExercise& exercise);
    void dropVideoOpenedAhead();

    QVariant _exercise;
    QString _cachedFile;
    std::shared_ptr<VideoController> _videoAhead;
};

// Provides the exercise player screen of one prescription: the countdown, the looping video, the
// spoken cues and the controls. The player starts once the properties are set and is released with
// the view. At the end (or on skip forward) `customAction` runs when given; otherwise the next
// prescription's preview opens. While the exercise plays, the next prescription's video is fetched
// into the file cache, so the preview and the next page start from the local file.
class PrescriptionContentModel : public kinlo::PageModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant prescribedExercise MEMBER _exercise)
    Q_PROPERTY(QString cachedFile MEMBER _cachedFile)
    Q_PROPERTY(QVariant index MEMBER _index)
    Q_PROPERTY(QJSValue customAction READ customAction WRITE setCustomAction)
    Q_PROPERTY(QVideoSink* videoSink READ videoSink WRITE setVideoSink NOTIFY videoSinkChanged)
    Q_PROPERTY(QString name READ name NOTIFY playerChanged)
    Q_PROPERTY(QStringList cues READ cues NOTIFY playerChanged)
    Q_PROPERTY(qint64 durationSeconds READ durationSeconds NOTIFY playerChanged)
    Q_PROPERTY(qint64 seconds READ seconds NOTIFY playerChanged)
    Q_PROPERTY(QString timeText READ timeText NOTIFY playerChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY playerChanged)
    Q_PROPERTY(bool showCues READ showCues NOTIFY playerChanged)
    Q_PROPERTY(bool ended READ ended NOTIFY playerChanged)
    Q_PROPERTY(kinlo::PrescriptionContentModel::VideoState videoState READ videoState NOTIFY playerChanged)
    Q_PROPERTY(qreal aspectRatio READ aspectRatio NOTIFY playerChanged)
    Q_PROPERTY(bool hasPreviousExercise READ hasPreviousExercise NOTIFY playerChanged)
    Q_PROPERTY(QString nextVideoUrl READ nextVideoUrl NOTIFY nextChanged)
    Q_PROPERTY(bool soundPlaying READ soundPlaying NOTIFY playerChanged)

public:
    enum class VideoState { Initializing, Ready, Failed };
    Q_ENUM(VideoState)

    explicit PrescriptionContentModel(QObject* parent = nullptr);
    ~PrescriptionContentModel() override;

    QJSValue customAction() const { return _customAction; }
    void setCustomAction(const QJSValue& action) { _customAction = action; }
    QVideoSink* videoSink() const { return _display.sink(); }
    void setVideoSink(QVideoSink* sink);
    QString name() const;
    QStringList cues() const;
    qint64 durationSeconds() const;
    qint64 seconds() const { return _player ? _player->currentSeconds() : durationSeconds(); }
    QString timeText() const;
    bool isPlaying() const { return _player && _player->isPlaying(); }
    bool showCues() const { return _player && _player->showCues(); }
    bool ended() const { return _player && _player->ended(); }
    VideoState videoState() const;
    qreal aspectRatio() const;
    bool hasPreviousExercise() const { return _player && _player->hasPreviousExercise(); }
    // Whether the sound playlist is asked to play (for diagnostics; nothing shows it).
    bool soundPlaying() const { return _player && _player->audioPlayer().playing(); }
    // The sound playlist's locations, in order (for diagnostics; nothing shows it).
    QStringList soundPlaylist() const;
    // The video being fetched ahead for the next prescription; empty when there is none.
    QString nextVideoUrl() const { return _nextVideoUrl; }

    Q_INVOKABLE void tapPrevious();
    Q_INVOKABLE void doubleTapPrevious();
    Q_INVOKABLE void tapPlayPause();
    Q_INVOKABLE void tapNext();
    Q_INVOKABLE void tapCues();
    Q_INVOKABLE void tapSound();

signals:
    void videoSinkChanged();
    void playerChanged();
    void nextChanged();

protected:
    void start() override;

private:
    void endAction();
    void onApplicationState(Qt::ApplicationState state);

    QVariant _exercise;
    std::optional<PrescribedExercise> _record;
    QString _cachedFile;
    QVariant _index;
    QJSValue _customAction;
    QtVideoDisplay _display;
    // Before the player, which was made with it.
    std::unique_ptr<VideoControllerFactory> _videos;
    std::unique_ptr<ExercisePlayerController> _player;
    NextPrescription _next;
    QString _nextVideoUrl;
    Subscription _nextUnit;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// Provides the next prescription's preview: its name and video, the 5-second countdown that starts
// with the dialog and dies with it, and the two ways out.
class PrescriptionPreviewModel : public kinlo::PageModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant prescribedExercise MEMBER _exercise NOTIFY exerciseChanged)
    Q_PROPERTY(qint64 index MEMBER _index)
    Q_PROPERTY(QString name READ name NOTIFY exerciseChanged)
    Q_PROPERTY(QString videoUrl READ videoUrl NOTIFY exerciseChanged)
    Q_PROPERTY(QString timeText READ timeText NOTIFY secondsChanged)

public:
    static constexpr int kCountdownSeconds = 5;

    using PageModel::PageModel;
    ~PrescriptionPreviewModel() override;

    QString name() const;
    QString videoUrl() const;
    QString timeText() const;

    // Closes the preview and replaces the finished prescription's page with the next one's.
    Q_INVOKABLE void goToNextPrescription();
    // Closes the preview only.
    Q_INVOKABLE void back();

signals:
    void secondsChanged();
    void exerciseChanged();

protected:
    void start() override;

private:
    std::optional<PrescribedExercise> record() const;

    QVariant _exercise;
    qint64 _index = 0;
    std::unique_ptr<CountdownTimer> _countdown;
    bool _left = false;
};

// Provides the prescription's audio settings dialog, on the prescriptions' own settings.
class PrescriptionAudioSettingsModel : public kinlo::AudioSettingsPageModel {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit PrescriptionAudioSettingsModel(QObject* parent = nullptr);
};

}  // namespace kinlo
