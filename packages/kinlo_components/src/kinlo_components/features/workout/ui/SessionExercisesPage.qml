import QtQuick
import Kinlo

// The session page: one screen per state of the session, each made anew when the state changes
// (its countdown, sound and video live in the session's run and go with it).
Item {
    id: root

    objectName: "sessionExercisesPage"

    SessionExercisesPageModel {
        id: session
        onSerialChanged: screenLoader.reload()
    }

    Loader {
        id: screenLoader
        anchors.fill: parent

        function reload() {
            sourceComponent = undefined
            switch (session.screen) {
            case SessionExercisesPageModel.Phase: sourceComponent = phase; break
            case SessionExercisesPageModel.ComingUp: sourceComponent = comingUp; break
            case SessionExercisesPageModel.ExerciseLoading:
            case SessionExercisesPageModel.ExerciseError:
            case SessionExercisesPageModel.Exercise: sourceComponent = exercise; break
            case SessionExercisesPageModel.Complete: sourceComponent = complete; break
            default: sourceComponent = noExercises
            }
        }
        Component.onCompleted: reload()
    }

    Component {
        id: phase
        WorkoutSessionShowPhaseScreen {
            label: session.countdownLabel
            timeText: session.timeText
            remaining: session.remaining
            phaseLabel: session.phaseLabel
            blockName: session.blockTitle
            onBack: session.back()
            onForward: session.forward()
        }
    }
    Component {
        id: comingUp
        WorkoutSessionComingUpScreen {
            label: session.countdownLabel
            timeText: session.timeText
            remaining: session.remaining
            exerciseName: session.exerciseName
            videoUrl: session.videoUrl
            onBack: session.back()
            onForward: session.forward()
        }
    }
    Component {
        id: exercise
        WorkoutSessionShowExerciseScreen { model: session }
    }
    Component {
        id: complete
        WorkoutSessionCompleteScreen {
            title: session.completeTitle
            cards: session.cards
            onClose: session.close()
        }
    }
    Component {
        id: noExercises
        SessionNoExercisesScreen {}
    }
}
