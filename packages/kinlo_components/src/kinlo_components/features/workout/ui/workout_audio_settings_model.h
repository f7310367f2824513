#pragma once

#include <QtQml/qqmlregistration.h>

#include "kinlo_components/features/workout/ui/audio_settings_page_model.h"

namespace kinlo {

// Provides the workout's audio settings dialog, on the workout's settings.
class AudioSettingsModel : public kinlo::AudioSettingsPageModel {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit AudioSettingsModel(QObject* parent = nullptr);
};

}  // namespace kinlo
