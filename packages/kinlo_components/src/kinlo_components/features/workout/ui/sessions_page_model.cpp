#include "kinlo_components/features/workout/ui/sessions_page_model.h"

#include "kinlo_components/features/workout/presentation/workout_buildr/buildr_session_loading_controller.h"
#include "kinlo_components/features/workout/presentation/workout_pregenerated/workout_pregenerated_controller.h"
#include "kinlo_components/navigation/routes.h"

namespace kinlo {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

QVariantList itemsOf(const ReadOnlyList<WorkoutTemplate>& templates) {
    QVariantList out;
    for (const WorkoutTemplate& t : templates) {
        out.push_back(QVariantMap{{"templateId", QVariant::fromValue<qint64>(t.id)},
                                  {"name", qs(t.name)},
                                  {"imageUrl", qs(t.linkToImage)},
                                  {"durationText", QString::number(t.duration) + " min"},
                                  {"description", qs(t.description)}});
    }
    return out;
}

}  // namespace

void SessionsPageModel::start() {
    follow<WorkoutPregeneratedState>(workoutPregeneratedControllerProvider.handle(),
                                     [this](const WorkoutPregeneratedState& content) {
                                         _content = content;
                                         emit contentChanged();
                                     });
}

SessionsPageModel::Body SessionsPageModel::body() const {
    if (_content.recommendedWorkouts.empty() && _content.categoriesWithWorkouts.empty() &&
        _content.workouts.empty())
        return Body::Empty;
    if (!_content.workouts.empty()) return Body::Grid;
    return Body::Categories;
}

QVariantList SessionsPageModel::recommended() const {
    return itemsOf(_content.recommendedWorkouts);
}

QVariantList SessionsPageModel::categories() const {
    QVariantList out;
    for (const WorkoutCategory& category : _content.categoriesWithWorkouts)
        out.push_back(
            QVariantMap{{"name", qs(category.name)}, {"workouts", itemsOf(category.workoutTemplates)}});
    return out;
}

QVariantList SessionsPageModel::workouts() const {
    return itemsOf(_content.workouts);
}

void SessionsPageModel::choose(qint64 templateId) {
    if (navigator() == nullptr) return;
    chooseMiniWorkout(container(), templateId);
    navigator()->push(routes::sessionLoading());
}

}  // namespace kinlo
