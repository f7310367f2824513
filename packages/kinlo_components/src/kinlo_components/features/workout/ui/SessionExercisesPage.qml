import QtQuick
import Kinlo

// The session page: one screen per state of the session, each made anew when the state changes,
// so its countdown, sound and video start with it and go with it.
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
            case SessionExercisesPageModel.Exercise: sourceComponent = exercise; break
            case SessionExercisesPageModel.Complete: sourceComponent = complete; break
            case SessionExercisesPageModel.NoExercises: sourceComponent = noExercises; break
            case SessionExercisesPageModel.Failed: sourceComponent = failed; break
            }
        }
        Component.onCompleted: reload()
    }

    Component {
        id: phase
        WorkoutSessionShowPhaseScreen {
            seconds: session.seconds
            currentNumberBlock: session.currentNumberBlock
            totalBlocks: session.totalBlocks
            blockName: session.blockName
            nextVideoUrl: session.videoUrl
            onBack: session.back()
            onForward: session.forward()
        }
    }
    Component {
        id: comingUp
        WorkoutSessionComingUpScreen {
            seconds: session.seconds
            currentNumberExercise: session.currentNumberExercise
            exerciseName: session.exerciseName
            videoUrl: session.videoUrl
            onBack: session.back()
            onForward: session.forward()
        }
    }
    Component {
        id: exercise
        WorkoutSessionShowExerciseScreen {
            workoutExercise: session.workoutExercise
            movesToGo: session.movesToGo
            currentNumberExercise: session.currentNumberExercise
            totalNumberExercises: session.totalExercises
            currentBlocName: session.currentBlocName
            workoutModality: session.workoutModality
        }
    }
    Component {
        id: complete
        WorkoutSessionCompleteScreen {
            workoutName: session.workoutName
            workoutDuration: session.workoutDuration
            totalExercises: session.totalExercises
            workoutAreaOfBody: session.workoutAreaOfBody
            workoutModality: session.workoutModality
            onClose: session.close()
        }
    }
    Component {
        id: noExercises
        SessionNoExercisesScreen {}
    }
    Component {
        id: failed
        ErrorScreen {}
    }
}
