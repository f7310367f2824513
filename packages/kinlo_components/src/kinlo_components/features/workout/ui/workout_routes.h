#pragma once

#include "kinlo_components/navigation/routes.h"

namespace kinlo::workoutRoutes {

// The workout exercise's audio settings; closes with true on confirm, false on its close button.
inline Route audioSettingsDialog() {
    return {"workout-audio-settings", "AudioSettingsDialog", {}, Route::Kind::dialog};
}

// An exercise of the session overview with its video looping.
inline Route exerciseDialog(const std::string& name, const std::string& videoUrl) {
    return {"workout-exercise-dialog",
            "SessionExerciseDialog",
            {{"name", name}, {"videoUrl", videoUrl}},
            Route::Kind::dialog};
}

}  // namespace kinlo::workoutRoutes
