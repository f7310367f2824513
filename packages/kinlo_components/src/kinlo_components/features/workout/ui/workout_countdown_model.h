#pragma once

#include <QtQml/qqmlregistration.h>

#include <QString>

#include <memory>

#include "kinlo_components/navigation/ui/navigator.h"
#include "kinlo_runtime/countdown_timer.h"
#include "kinlo_runtime/platform/audio_player.h"

namespace kinlo {

// Provides a session screen that waits: its countdown of `seconds` (from the moment it is shown),
// the sound it plays once when shown, and the video it fetches into the file cache ahead of the
// next exercise screen. All of them are released with the screen.
class WorkoutCountdownModel : public PageModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int seconds MEMBER _seconds)
    Q_PROPERTY(QString sound MEMBER _sound)
    Q_PROPERTY(QString prefetchUrl MEMBER _prefetchUrl)
    Q_PROPERTY(int remaining READ remaining NOTIFY remainingChanged)
    Q_PROPERTY(QString timeText READ timeText NOTIFY remainingChanged)
    Q_PROPERTY(bool soundPlaying READ soundPlaying NOTIFY soundChanged)

public:
    explicit WorkoutCountdownModel(QObject* parent = nullptr);
    ~WorkoutCountdownModel() override;

    int remaining() const;
    QString timeText() const;
    bool soundPlaying() const { return _audio && _audio->playing(); }

signals:
    void remainingChanged();
    void soundChanged();
    // The countdown reached zero (once).
    void ended();

protected:
    void start() override;

private:
    void onApplicationState(Qt::ApplicationState state);

    int _seconds = 0;
    QString _sound;
    QString _prefetchUrl;
    std::unique_ptr<CountdownTimer> _countdown;
    std::unique_ptr<AudioPlayer> _audio;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace kinlo
