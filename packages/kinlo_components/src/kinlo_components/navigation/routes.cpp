#include "kinlo_components/navigation/routes.h"

#include <array>

namespace kinlo {

namespace routes {
Route directory() { return {"directory", "DirectoryPage", {}}; }
Route healthDashboard() { return {"movement-health-dashboard", "HealthDashboardPage", {}}; }
Route emptyKeys() { return {"empty-keys", "ErrorEmptyKeysPage", {}}; }
Route healthScore() { return {"health-score", "HealthScorePage", {}}; }
Route assessments() { return {"assessments", "AssessmentsPage", {}}; }
Route assessment(std::int64_t assessmentId) {
    return {"assessment", "AssessmentPage", {{"assessmentId", assessmentId}}};
}
Route assessmentSeries(std::int64_t serieId) {
    return {"assessment-series", "AssessmentSeriesPage", {{"serieId", serieId}}};
}
Route prescriptions() { return {"prescriptions", "PrescriptionsPage", {}}; }
Route prescription(std::int64_t prescribedExerciseId, std::optional<std::int64_t> index) {
    Route route{"prescription", "PrescriptionPage", {{"prescribedExerciseId", prescribedExerciseId}}};
    if (index) route.arguments.emplace("index", *index);
    return route;
}
Route relief(std::int64_t reliefId) { return {"relief", "ReliefPage", {{"reliefId", reliefId}}}; }
Route reliefFlow(std::int64_t reliefId) { return {"relief-flow", "ReliefFlowPage", {{"reliefId", reliefId}}}; }
Route sessionBuilder() { return {"workout", "SessionBuilderPage", {}}; }
Route sessionLoading() { return {"buildr-session-loading", "SessionLoadingPage", {}}; }
Route sessionDetails() { return {"buildr-session-overview", "SessionDetailsPage", {}}; }
Route sessionExercises() { return {"workout-session-screen", "SessionExercisesPage", {}}; }
Route sessions() { return {"minis", "SessionsPage", {}}; }
Route alertDialog(const AlertDialogContent& content) {
    return {"alert-dialog",
            "AlertDialogPage",
            {{"title", content.title},
             {"content", content.content},
             {"confirmText", content.confirmText},
             {"cancelText", content.cancelText},
             {"colorActions", content.colorActions},
             {"colorTexts", content.colorTexts}},
            Route::Kind::dialog};
}
Route assessmentCompleteDialog(const Assessment& assessment) {
    return {"assessment-complete", "AssessmentCompleteDialog", {{"assessment", assessment}}, Route::Kind::dialog};
}
Route assessmentSeriesCompleteDialog(const assessments_repository::AssessmentInfo& series) {
    return {"assessment-series-complete", "AssessmentSeriesCompleteDialog", {{"assessmentInfo", series}},
            Route::Kind::dialog};
}
Route assessmentInfoDialog(const Assessment& assessment) {
    return {"assessment-info", "AssessmenInfoDialog", {{"assessment", assessment}}, Route::Kind::sheet};
}
Route prescriptionPreviewDialog(const PrescribedExercise& prescribedExercise, std::int64_t index) {
    return {"prescription-preview",
            "PrescriptionPreviewDialog",
            {{"prescribedExercise", prescribedExercise}, {"index", index}},
            Route::Kind::dialog};
}
Route prescriptionAudioSettingsDialog() {
    return {"prescription-audio-settings", "PrescriptionAudioSettingsDialog", {}, Route::Kind::dialog};
}
}  // namespace routes

std::optional<Route> routeNamed(const std::string& name, RouteArguments arguments) {
    static const auto table = std::to_array<Route>({
        routes::directory(),     routes::healthDashboard(), routes::emptyKeys(),      routes::healthScore(),
        routes::assessments(),   routes::assessment(0),     routes::assessmentSeries(0), routes::prescriptions(),
        routes::prescription(0, 0), routes::relief(0),      routes::reliefFlow(0),    routes::sessionBuilder(),
        routes::sessionLoading(), routes::sessionDetails(), routes::sessionExercises(), routes::sessions(),
        routes::alertDialog({}), routes::assessmentCompleteDialog({}), routes::assessmentSeriesCompleteDialog({}),
        routes::assessmentInfoDialog({}), routes::prescriptionPreviewDialog({}, 0),
        routes::prescriptionAudioSettingsDialog(),
    });
    for (const Route& route : table) {
        if (route.name != name) continue;
        Route found = route;
        found.arguments = std::move(arguments);
        return found;
    }
    return std::nullopt;
}

Route routeForStartingPage(const std::string& startingPage, std::optional<std::int64_t> assessmentId,
                           std::optional<std::int64_t> reliefId) {
    if (startingPage == "assessments") return routes::assessments();
    if (startingPage == "assessment") return assessmentId ? routes::assessment(*assessmentId) : routes::emptyKeys();
    if (startingPage == "prescriptions") return routes::prescriptions();
    if (startingPage == "workout") return routes::sessionBuilder();
    if (startingPage == "minis") return routes::sessions();
    if (startingPage == "movement-health-dashboard") return routes::healthDashboard();
    if (startingPage == "relief") return reliefId ? routes::relief(*reliefId) : routes::emptyKeys();
    return routes::directory();
}

}  // namespace kinlo
