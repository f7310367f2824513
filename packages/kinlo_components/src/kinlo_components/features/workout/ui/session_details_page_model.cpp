#include "kinlo_components/features/workout/ui/session_details_page_model.h"

#include "kinlo_components/features/workout/presentation/workout_buildr/buildr_session_loading_controller.h"
#include "kinlo_components/features/workout/presentation/workout_exercise/session_video_prefetch.h"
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
    // Held for the page's life: the prefetch runs while the overview is on the stack.
    _prefetchUnit = container().listen(
        sessionVideoPrefetchProvider, [](const std::shared_ptr<SessionVideoPrefetch>&) {}, true);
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
    const std::string url = videoUrl.toStdString();
    // The dialog's video goes before the prefetch's others while it plays.
    const std::shared_ptr<SessionVideoPrefetch> prefetch = container().read(sessionVideoPrefetchProvider);
    if (prefetch) prefetch->show(url);
    auto shown = navigator()->show(workoutRoutes::exerciseDialog(name.toStdString(), url));
    const std::weak_ptr<SessionVideoPrefetch> told = prefetch;
    startDetached(std::move(shown), [told](const Outcome<RouteResult>&) {
        if (const auto prefetch = told.lock()) prefetch->hide();
    });
}

}  // namespace kinlo
