#pragma once

#include <QtQml/qqmlregistration.h>

#include <QString>

#include "kinlo_components/features/workout/domain/audio_settings.h"
#include "kinlo_components/navigation/ui/navigator.h"

namespace kinlo {

// Provides the workout's audio settings dialog: its texts, the three flags and their toggles.
class AudioSettingsModel : public PageModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString description READ description CONSTANT)
    Q_PROPERTY(QString audioNameTitle READ audioNameTitle CONSTANT)
    Q_PROPERTY(QString audioNameSubtitle READ audioNameSubtitle CONSTANT)
    Q_PROPERTY(QString timingCuesTitle READ timingCuesTitle CONSTANT)
    Q_PROPERTY(QString timingCuesSubtitle READ timingCuesSubtitle CONSTANT)
    Q_PROPERTY(QString formTipsTitle READ formTipsTitle CONSTANT)
    Q_PROPERTY(QString formTipsSubtitle READ formTipsSubtitle CONSTANT)
    Q_PROPERTY(QString confirmText READ confirmText CONSTANT)
    Q_PROPERTY(bool audioName READ audioName NOTIFY settingsChanged)
    Q_PROPERTY(bool timingCues READ timingCues NOTIFY settingsChanged)
    Q_PROPERTY(bool formTips READ formTips NOTIFY settingsChanged)

public:
    using PageModel::PageModel;

    QString title() const;
    QString description() const;
    QString audioNameTitle() const;
    QString audioNameSubtitle() const;
    QString timingCuesTitle() const;
    QString timingCuesSubtitle() const;
    QString formTipsTitle() const;
    QString formTipsSubtitle() const;
    QString confirmText() const;
    bool audioName() const { return _settings.audioName; }
    bool timingCues() const { return _settings.timingCues; }
    bool formTips() const { return _settings.formTips; }

    Q_INVOKABLE void setAudioName();
    Q_INVOKABLE void setTimingCues();
    Q_INVOKABLE void setFormTips();

signals:
    void settingsChanged();

protected:
    void start() override;

private:
    AudioSettings _settings;
    Subscription _unit;
};

}  // namespace kinlo
