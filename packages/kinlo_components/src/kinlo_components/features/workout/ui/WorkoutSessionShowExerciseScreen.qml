import QtQuick
import Kinlo

// The exercise screen of a session: waits for the cache's answer about the move's video, then
// plays the move.
Item {
    id: root

    required property var workoutExercise
    property int movesToGo: 0
    property int currentNumberExercise: 1
    property int totalNumberExercises: 1
    property string currentBlocName
    property string workoutModality

    objectName: "workoutExerciseScreen"

    WorkoutExerciseScreenModel {
        id: screen
        workoutExercise: root.workoutExercise
    }

    AsyncPageView {
        anchors.fill: parent
        model: screen
        loading: WorkoutSessionShowExerciseScreenLoading {}
        content: WorkoutSessionShowExerciseScreenContent {
            workoutExercise: root.workoutExercise
            cachedFile: screen.cachedFile
            movesToGo: root.movesToGo
            currentNumberExercise: root.currentNumberExercise
            totalNumberExercises: root.totalNumberExercises
            currentBlocName: root.currentBlocName
            workoutModality: root.workoutModality
        }
    }
}
