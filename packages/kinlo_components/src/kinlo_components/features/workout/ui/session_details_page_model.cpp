#include "kinlo_components/features/workout/ui/session_details_page_model.h"

#include "kinlo_components/features/workout/presentation/workout_buildr/buildr_session_loading_controller.h"
#include "kinlo_components/features/workout/ui/workout_routes.h"
#include "kinlo_components/navigation/routes.h"
#include "kinlo_components/persistence/usage_data_manager.h"
#include "kinlo_components/utils/extensions.h"
#include "kinlo_components/utils/helpers.h"

namespace kinlo {

namespace {
QString qs(const std::string& text) {
    return QString::fromStdString(text);
}
}  // namespace

void SessionDetailsPageModel::start() {
    follow<Workout>(buildrSessionLoadingControllerProvider.handle(), [this](const Workout& workout) {
        _workout = workout;
        emit contentChanged();
    });
    _countUnit = container().listen(
        totalWorkoutExercisesCountProvider,
        [this](const std::int64_t& count) {
            _count = count;
            emit contentChanged();
        },
        true);
}

QString SessionDetailsPageModel::areaOfBody() const {
    return qs(_workout.workoutTemplateBody.workoutAreaOfBody).toUpper();
}

QString SessionDetailsPageModel::name() const {
    try {
        return qs(toTitleCase(_workout.workoutTemplateBody.workoutName));
    } catch (const FormatError&) {
        return qs(_workout.workoutTemplateBody.workoutName);
    }
}

QString SessionDetailsPageModel::durationText() const {
    return QString::number(_workout.workoutTemplateBody.workoutDuration) + " minutes";
}

QString SessionDetailsPageModel::exercisesText() const {
    return QString::number(_count) + " exercises";
}

QString SessionDetailsPageModel::modality() const {
    return qs(_workout.workoutTemplateBody.workoutModality);
}

QString SessionDetailsPageModel::equipmentText() const {
    return qs(addBreakLinesToList(_workout.workoutTemplateBody.requiredEquipmentLabels.toVector()));
}

QString SessionDetailsPageModel::description() const {
    return qs(_workout.workoutTemplateBody.workoutDescription);
}

QVariantList SessionDetailsPageModel::blocks() const {
    QVariantList out;
    for (const WorkoutBlock& block : _workout.workoutTemplateBody.workoutBlocks) {
        QVariantList exercises;
        // Each exercise once, whatever the block's repetitions.
        for (const WorkoutExercise& exercise : block.workoutExercises) {
            exercises.push_back(QVariantMap{{"name", qs(exercise.exerciseData.name)},
                                            {"imageUrl", qs(exercise.exerciseData.exerciseImageUrl)},
                                            {"videoUrl", qs(exercise.exerciseData.exerciseVideoUrl)}});
        }
        out.push_back(QVariantMap{{"blockName", qs(block.blockName)}, {"exercises", exercises}});
    }
    return out;
}

void SessionDetailsPageModel::getStarted() {
    if (navigator() == nullptr || state() != State::Content) return;
    container().read(usageDataManagerProvider.notifier()).incrementWorkoutsStarted();
    navigator()->push(routes::sessionExercises());
}

void SessionDetailsPageModel::openExercise(const QString& name, const QString& videoUrl) {
    if (navigator() == nullptr) return;
    auto shown = navigator()->show(workoutRoutes::exerciseDialog(name.toStdString(), videoUrl.toStdString()));
    startDetached(std::move(shown), [](Outcome<RouteResult>) {});
}

}  // namespace kinlo
