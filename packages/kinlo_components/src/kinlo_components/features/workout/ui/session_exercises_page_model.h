#pragma once

#include <QtQml/qqmlregistration.h>

#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

#include "kinlo_components/features/workout/presentation/workout_exercise/workout_session_state.h"
#include "kinlo_components/navigation/ui/navigator.h"

namespace kinlo {

// Provides the session page: which screen shows for the session's state and what it shows, and
// the calls its arrows, countdowns and player make. The session lives as long as this page.
class SessionExercisesPageModel : public PageModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kinlo::SessionExercisesPageModel::Screen screen READ screen NOTIFY screenChanged)
    // Changes with every state, so that each state gets a screen of its own.
    Q_PROPERTY(int serial READ serial NOTIFY screenChanged)
    Q_PROPERTY(int seconds READ seconds NOTIFY screenChanged)
    Q_PROPERTY(int currentNumberBlock READ currentNumberBlock NOTIFY screenChanged)
    Q_PROPERTY(int totalBlocks READ totalBlocks NOTIFY screenChanged)
    Q_PROPERTY(QString blockName READ blockName NOTIFY screenChanged)
    Q_PROPERTY(QString exerciseName READ exerciseName NOTIFY screenChanged)
    Q_PROPERTY(QString videoUrl READ videoUrl NOTIFY screenChanged)
    Q_PROPERTY(int currentNumberExercise READ currentNumberExercise NOTIFY screenChanged)
    Q_PROPERTY(int totalExercises READ totalExercises NOTIFY screenChanged)
    Q_PROPERTY(int movesToGo READ movesToGo NOTIFY screenChanged)
    Q_PROPERTY(QString currentBlocName READ currentBlocName NOTIFY screenChanged)
    Q_PROPERTY(QVariant workoutExercise READ workoutExercise NOTIFY screenChanged)
    Q_PROPERTY(QString workoutName READ workoutName NOTIFY screenChanged)
    Q_PROPERTY(int workoutDuration READ workoutDuration NOTIFY screenChanged)
    Q_PROPERTY(QString workoutAreaOfBody READ workoutAreaOfBody NOTIFY screenChanged)
    Q_PROPERTY(QString workoutModality READ workoutModality NOTIFY screenChanged)

public:
    enum class Screen { None, Phase, ComingUp, Exercise, Complete, NoExercises, Failed };
    Q_ENUM(Screen)

    using PageModel::PageModel;
    ~SessionExercisesPageModel() override;

    Screen screen() const { return _screen; }
    int serial() const { return _serial; }
    int seconds() const;
    int currentNumberBlock() const;
    int totalBlocks() const;
    // In title case.
    QString blockName() const;
    QString exerciseName() const;
    // The current move's video: shown on the coming-up screen, fetched ahead on the phase screen.
    QString videoUrl() const;
    int currentNumberExercise() const;
    int totalExercises() const;
    int movesToGo() const;
    // In upper case.
    QString currentBlocName() const;
    QVariant workoutExercise() const;
    QString workoutName() const;
    int workoutDuration() const;
    QString workoutAreaOfBody() const;
    QString workoutModality() const;

    // The forward arrow or the end of a countdown on the phase and coming-up screens.
    Q_INVOKABLE void forward();
    // The back arrow of the phase and coming-up screens.
    Q_INVOKABLE void back();
    // Closes the session page (the session ends).
    Q_INVOKABLE void leave();
    // The complete screen's close: the session page and the overview go.
    Q_INVOKABLE void close();

signals:
    void screenChanged();

protected:
    void start() override;

private:
    void show(const WorkoutSessionState& state);
    const Workout* workout() const;

    Screen _screen = Screen::None;
    int _serial = 0;
    std::optional<WorkoutSessionState> _state;
    // The move the phase screen leads to (the state of a phase does not carry it).
    std::optional<WorkoutExercise> _currentMove;
    Subscription _session;
    bool _left = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace kinlo
