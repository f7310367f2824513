#include "kinlo_components/features/prescription/presentation/prescription_audio_settings_controller.h"

namespace kinlo {

const NotifierProvider<PrescriptionAudioSettingsController> prescriptionAudioSettingsControllerProvider(
    "prescriptionAudioSettingsControllerProvider", Lifetime::keepAlive);

const AudioSettingsTexts& prescriptionAudioSettingsTexts() {
    static const AudioSettingsTexts texts =
        audioSettingsTexts("Select the types of audio you'd like to hear during each exercise.", "CONFIRM");
    return texts;
}

}  // namespace kinlo
