#pragma once

#include <QtQml/qqmlregistration.h>

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVideoSink>

#include <memory>
#include <optional>

#include "kinlo_components/common_widgets/exercise_player/exercise_player_controller.h"
#include "kinlo_components/common_widgets/ui/async_page_model.h"
#include "kinlo_components/features/workout/domain/workout_exercise.h"

namespace kinlo {

// Provides the exercise screen of a session: waits for the cache's answer about the move's video
// (the local copy, or none).
class WorkoutExerciseScreenModel : public AsyncPageModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant workoutExercise MEMBER _exercise)
    Q_PROPERTY(QString cachedFile READ cachedFile NOTIFY contentChanged)

public:
    using AsyncPageModel::AsyncPageModel;

    // The local copy's path; empty when there is none.
    QString cachedFile() const { return _cachedFile; }

signals:
    void contentChanged();

protected:
    void start() override;

private:
    QVariant _exercise;
    QString _cachedFile;
};

// Provides the player of one move of a session: the countdown that starts at once, the looping
// video, the spoken name and tips, the controls, and the leave dialog. At the end (or on skip
// forward) the session goes on to the next move, or to the complete screen after the last one.
class WorkoutExerciseContentModel : public PageModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant workoutExercise MEMBER _exercise)
    Q_PROPERTY(QString cachedFile MEMBER _cachedFile)
    Q_PROPERTY(int movesToGo MEMBER _movesToGo)
    Q_PROPERTY(int currentNumberExercise MEMBER _currentNumberExercise)
    Q_PROPERTY(QVideoSink* videoSink READ videoSink WRITE setVideoSink NOTIFY videoSinkChanged)
    Q_PROPERTY(QString name READ name NOTIFY playerChanged)
    Q_PROPERTY(QStringList cues READ cues NOTIFY playerChanged)
    Q_PROPERTY(int durationSeconds READ durationSeconds NOTIFY playerChanged)
    Q_PROPERTY(int seconds READ seconds NOTIFY playerChanged)
    Q_PROPERTY(QString timeText READ timeText NOTIFY playerChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY playerChanged)
    Q_PROPERTY(bool showCues READ showCues NOTIFY playerChanged)
    Q_PROPERTY(kinlo::WorkoutExerciseContentModel::VideoState videoState READ videoState NOTIFY playerChanged)
    Q_PROPERTY(qreal aspectRatio READ aspectRatio NOTIFY playerChanged)
    Q_PROPERTY(bool hasPreviousExercise READ hasPreviousExercise NOTIFY playerChanged)

public:
    enum class VideoState { Initializing, Ready, Failed };
    Q_ENUM(VideoState)

    explicit WorkoutExerciseContentModel(QObject* parent = nullptr);
    ~WorkoutExerciseContentModel() override;

    QVideoSink* videoSink() const { return _sink; }
    void setVideoSink(QVideoSink* sink);
    QString name() const;
    QStringList cues() const;
    int durationSeconds() const;
    int seconds() const { return _player ? _player->currentSeconds() : durationSeconds(); }
    QString timeText() const;
    bool isPlaying() const { return _player && _player->isPlaying(); }
    bool showCues() const { return _player && _player->showCues(); }
    VideoState videoState() const;
    qreal aspectRatio() const;
    bool hasPreviousExercise() const { return _player && _player->hasPreviousExercise(); }

    Q_INVOKABLE void tapPrevious();
    Q_INVOKABLE void doubleTapPrevious();
    Q_INVOKABLE void tapPlayPause();
    Q_INVOKABLE void tapNext();
    Q_INVOKABLE void tapCues();
    Q_INVOKABLE void tapSound();
    // The back arrow: pauses and asks whether to leave the session.
    Q_INVOKABLE void tapBack();

signals:
    void videoSinkChanged();
    void playerChanged();

protected:
    void start() override;

private:
    Task<void> confirmLeave();
    void attachSink();
    void onApplicationState(Qt::ApplicationState state);
    // Runs a session step in a later turn: it replaces this screen, player and all.
    void later(std::function<void()> step);

    QVariant _exercise;
    std::optional<WorkoutExercise> _record;
    QString _cachedFile;
    int _movesToGo = 0;
    int _currentNumberExercise = 1;
    QPointer<QVideoSink> _sink;
    std::unique_ptr<ExercisePlayerController> _player;
    bool _leaving = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace kinlo
