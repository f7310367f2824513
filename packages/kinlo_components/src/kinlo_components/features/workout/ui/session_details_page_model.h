#pragma once

#include <QtQml/qqmlregistration.h>

#include <QString>
#include <QVariantList>

#include "kinlo_components/common_widgets/ui/async_page_model.h"
#include "kinlo_components/features/workout/domain/workout.h"

namespace kinlo {

// Provides the session overview: the loaded workout's summary, its blocks with their exercises
// (`blocks`: {blockName, exercises: [{name, imageUrl, videoUrl}]}), "Get Started" and the
// exercise dialog. While it lives, every move's video is fetched into the cache for the session.
class SessionDetailsPageModel : public kinlo::AsyncPageModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString areaOfBody READ areaOfBody NOTIFY contentChanged)
    Q_PROPERTY(QString name READ name NOTIFY contentChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY contentChanged)
    Q_PROPERTY(QString exercisesText READ exercisesText NOTIFY contentChanged)
    Q_PROPERTY(QString modality READ modality NOTIFY contentChanged)
    Q_PROPERTY(QString equipmentText READ equipmentText NOTIFY contentChanged)
    Q_PROPERTY(QString description READ description NOTIFY contentChanged)
    Q_PROPERTY(QVariantList blocks READ blocks NOTIFY contentChanged)

public:
    using AsyncPageModel::AsyncPageModel;

    // Upper case.
    QString areaOfBody() const;
    // Title case.
    QString name() const;
    QString durationText() const;
    QString exercisesText() const;
    QString modality() const;
    // One label a line, or "None".
    QString equipmentText() const;
    QString description() const;
    QVariantList blocks() const;

    // Counts a started workout and opens the session.
    Q_INVOKABLE void getStarted();
    // The exercise's dialog with its video looping.
    Q_INVOKABLE void openExercise(const QString& name, const QString& videoUrl);

signals:
    void contentChanged();

protected:
    void start() override;

private:
    Workout _workout;
    std::int64_t _count = 0;
    Subscription _countUnit;
    Subscription _prefetchUnit;
};

}  // namespace kinlo
