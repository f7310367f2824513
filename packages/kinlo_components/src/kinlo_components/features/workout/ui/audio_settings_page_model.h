#pragma once

#include <QtQml/qqmlregistration.h>

#include <QString>
#include <functional>

#include "kinlo_components/features/workout/domain/audio_settings.h"
#include "kinlo_components/navigation/ui/navigator.h"

namespace kinlo {

// Base of an audio settings dialog's model: its texts, the three flags of the holder that serves
// it and their toggles. The workout and the prescription dialogs each name their texts and holder.
class AudioSettingsPageModel : public kinlo::PageModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the base of the audio settings dialogs")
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
    // Follows the holder's settings for as long as the dialog lives.
    using Listen = std::function<Subscription(Container&, std::function<void(const AudioSettings&)>)>;
    using Holder = std::function<AudioSettingsHolder&(Container&)>;

    AudioSettingsPageModel(AudioSettingsTexts texts, Listen listen, Holder holder, QObject* parent);

    QString title() const { return text(_texts.title); }
    QString description() const { return text(_texts.description); }
    QString audioNameTitle() const { return text(_texts.audioName.title); }
    QString audioNameSubtitle() const { return text(_texts.audioName.subtitle); }
    QString timingCuesTitle() const { return text(_texts.timingCues.title); }
    QString timingCuesSubtitle() const { return text(_texts.timingCues.subtitle); }
    QString formTipsTitle() const { return text(_texts.formTips.title); }
    QString formTipsSubtitle() const { return text(_texts.formTips.subtitle); }
    QString confirmText() const { return text(_texts.confirm); }
    bool audioName() const { return _settings.audioName; }
    bool timingCues() const { return _settings.timingCues; }
    bool formTips() const { return _settings.formTips; }

    // Each negates its flag in the holder; the check box's own new value is not used.
    Q_INVOKABLE void setAudioName();
    Q_INVOKABLE void setTimingCues();
    Q_INVOKABLE void setFormTips();

signals:
    void settingsChanged();

protected:
    void start() override;

private:
    static QString text(const std::string& text) { return QString::fromStdString(text); }

    AudioSettingsTexts _texts;
    Listen _listen;
    Holder _holder;
    AudioSettings _settings;
    Subscription _unit;
};

}  // namespace kinlo
