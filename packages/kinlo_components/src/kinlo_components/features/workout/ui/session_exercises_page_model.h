#pragma once

#include <QtQml/qqmlregistration.h>

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVideoSink>
#include <memory>

#include "kinlo_components/features/workout/presentation/workout_exercise/workout_session_run.h"
#include "kinlo_components/navigation/ui/navigator.h"
#include "kinlo_qt/qt_video_surface.h"
#include "kinlo_runtime/platform/video_controller.h"

namespace kinlo {

// Provides the session page: the session run of this page (its controller and the logic of the
// screen shown), which screen shows, what it shows, and its controls. Each new screen gets a new
// `serial`, so the view makes it anew.
class SessionExercisesPageModel : public kinlo::PageModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kinlo::SessionExercisesPageModel::Screen screen READ screen NOTIFY screenChanged)
    Q_PROPERTY(int serial READ serial NOTIFY screenChanged)
    // Phase and coming-up screens.
    Q_PROPERTY(QString timeText READ timeText NOTIFY changed)
    Q_PROPERTY(qint64 remaining READ remaining NOTIFY changed)
    Q_PROPERTY(QString countdownLabel READ countdownLabel NOTIFY screenChanged)
    Q_PROPERTY(QString phaseLabel READ phaseLabel NOTIFY screenChanged)
    Q_PROPERTY(QString blockTitle READ blockTitle NOTIFY screenChanged)
    Q_PROPERTY(QString exerciseName READ exerciseName NOTIFY screenChanged)
    Q_PROPERTY(QString videoUrl READ videoUrl NOTIFY screenChanged)
    // The exercise screen.
    Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY screenChanged)
    Q_PROPERTY(QString moveLabel READ moveLabel NOTIFY screenChanged)
    Q_PROPERTY(QString modality READ modality NOTIFY screenChanged)
    Q_PROPERTY(QStringList cues READ cues NOTIFY screenChanged)
    Q_PROPERTY(qint64 seconds READ seconds NOTIFY changed)
    Q_PROPERTY(qint64 durationSeconds READ durationSeconds NOTIFY screenChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY changed)
    Q_PROPERTY(bool showCues READ showCues NOTIFY changed)
    Q_PROPERTY(kinlo::SessionExercisesPageModel::VideoState videoState READ videoState NOTIFY changed)
    Q_PROPERTY(qreal aspectRatio READ aspectRatio NOTIFY changed)
    Q_PROPERTY(bool hasPreviousExercise READ hasPreviousExercise NOTIFY screenChanged)
    Q_PROPERTY(QVideoSink* videoSink READ videoSink WRITE setVideoSink NOTIFY videoSinkChanged)
    // The complete screen: {iconPath, title, subtitle} per card.
    Q_PROPERTY(QString completeTitle READ completeTitle NOTIFY screenChanged)
    Q_PROPERTY(QVariantList cards READ cards NOTIFY screenChanged)

public:
    enum class Screen { NoExercises, Phase, ComingUp, ExerciseLoading, ExerciseError, Exercise, Complete };
    Q_ENUM(Screen)
    enum class VideoState { Initializing, Ready, Failed };
    Q_ENUM(VideoState)

    explicit SessionExercisesPageModel(QObject* parent = nullptr);
    ~SessionExercisesPageModel() override;

    Screen screen() const;
    int serial() const { return _serial; }
    QString timeText() const;
    qint64 remaining() const;
    QString countdownLabel() const;
    QString phaseLabel() const;
    QString blockTitle() const;
    QString exerciseName() const;
    QString videoUrl() const;
    QString headerTitle() const;
    QString moveLabel() const;
    QString modality() const;
    QStringList cues() const;
    qint64 seconds() const;
    qint64 durationSeconds() const;
    bool isPlaying() const;
    bool showCues() const;
    VideoState videoState() const;
    qreal aspectRatio() const;
    bool hasPreviousExercise() const;
    QVideoSink* videoSink() const { return _display.sink(); }
    void setVideoSink(QVideoSink* sink);
    QString completeTitle() const;
    QVariantList cards() const;

    // The arrows of the phase and coming-up screens.
    Q_INVOKABLE void forward();
    Q_INVOKABLE void back();
    // The exercise player's controls.
    Q_INVOKABLE void tapPrevious();
    Q_INVOKABLE void doubleTapPrevious();
    Q_INVOKABLE void tapPlayPause();
    Q_INVOKABLE void tapNext();
    Q_INVOKABLE void tapCues();
    Q_INVOKABLE void tapSound();
    // The exercise screen's back arrow: pauses and asks whether to leave.
    Q_INVOKABLE void tapBack();
    // The complete screen's close.
    Q_INVOKABLE void close();

signals:
    void screenChanged();
    void changed();
    void videoSinkChanged();

protected:
    void start() override;

private:
    void onRunChanged();
    Task<void> confirmLeave();
    // Runs a page change in a later turn: the run that asks for it must not be destroyed inside.
    void later(std::function<void(Navigator&)> step);

    std::unique_ptr<WorkoutSessionRun> _run;
    const void* _shown = nullptr;
    WorkoutSessionRun::Screen _shownScreen = WorkoutSessionRun::Screen::noExercises;
    int _serial = 0;
    // Shows the exercise screen's video.
    QtVideoDisplay _display;
    bool _leaving = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace kinlo
