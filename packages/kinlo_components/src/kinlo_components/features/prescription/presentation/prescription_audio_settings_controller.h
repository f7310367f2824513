#pragma once

#include "kinlo_components/features/workout/domain/audio_settings.h"
#include "kinlo_runtime/state/container.h"

namespace kinlo {

// The audio settings of every prescription, apart from the workout's; kept for the module's life.
class PrescriptionAudioSettingsController final : public AudioSettingsHolder {};

extern const NotifierProvider<PrescriptionAudioSettingsController> prescriptionAudioSettingsControllerProvider;

// The prescription dialog's texts (a plain apostrophe, an upper-case button).
const AudioSettingsTexts& prescriptionAudioSettingsTexts();

}  // namespace kinlo
