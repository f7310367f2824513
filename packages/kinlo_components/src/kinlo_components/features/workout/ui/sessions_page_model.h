#pragma once

#include <QtQml/qqmlregistration.h>

#include <QVariantList>

#include "kinlo_components/common_widgets/ui/async_page_model.h"
#include "kinlo_components/features/workout/presentation/workout_pregenerated/workout_pregenerated_state.h"

namespace kinlo {

// Provides "Your Sessions": which of the three bodies shows, its templates (each as {templateId,
// name, imageUrl, durationText, description}; categories as {name, workouts}), and the choice of one.
class SessionsPageModel : public kinlo::AsyncPageModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kinlo::SessionsPageModel::Body body READ body NOTIFY contentChanged)
    Q_PROPERTY(QVariantList recommended READ recommended NOTIFY contentChanged)
    Q_PROPERTY(QVariantList categories READ categories NOTIFY contentChanged)
    Q_PROPERTY(QVariantList workouts READ workouts NOTIFY contentChanged)

public:
    // Nothing to list; every template in a grid; recommended then one row per category.
    enum class Body { Empty, Grid, Categories };
    Q_ENUM(Body)

    using AsyncPageModel::AsyncPageModel;

    Body body() const;
    QVariantList recommended() const;
    QVariantList categories() const;
    QVariantList workouts() const;

    // A tap on a template: its workout is fetched and then shown.
    Q_INVOKABLE void choose(qint64 templateId);

signals:
    void contentChanged();

protected:
    void start() override;

private:
    WorkoutPregeneratedState _content;
};

}  // namespace kinlo
