import QtQuick
import Kinlo

// The exercise screen of a session: blank blocks while the cache answers about the move's video,
// the error screen when it cannot, then the move itself.
Item {
    id: root

    required property SessionExercisesPageModel model

    objectName: "workoutExerciseScreen"

    Loader {
        anchors.fill: parent
        sourceComponent: root.model.screen === SessionExercisesPageModel.Exercise ? content
                       : root.model.screen === SessionExercisesPageModel.ExerciseError ? failed : loading
    }
    Component {
        id: loading
        WorkoutSessionShowExerciseScreenLoading {}
    }
    Component {
        id: failed
        ErrorScreen {}
    }
    Component {
        id: content
        WorkoutSessionShowExerciseScreenContent { model: root.model }
    }
}
