#pragma once

#include "kinlo_components/features/workout/domain/audio_settings.h"
#include "kinlo_runtime/state/container.h"

namespace kinlo {

// The audio settings of every workout exercise, kept for the module's life.
class AudioSettingsController final : public AudioSettingsHolder {};

extern const NotifierProvider<AudioSettingsController> audioSettingsControllerProvider;

// The workout dialog's texts (its description has a typographic apostrophe).
const AudioSettingsTexts& workoutAudioSettingsTexts();

}  // namespace kinlo
