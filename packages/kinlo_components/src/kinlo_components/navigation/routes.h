#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "assessments_repository/models/assessment_info.h"
#include "kinlo_api/models/assessments/assessment.h"
#include "kinlo_api/models/prescriptions/prescribed_exercise.h"
#include "kinlo_components/navigation/route_value.h"

namespace kinlo {

using RouteArguments = std::map<std::string, RouteValue>;

// One page route: the route name pages pop back to, the page view to create, its values. Dialogs and
// bottom sheets are routes too, drawn over the page below.
struct Route {
    enum class Kind { page, dialog, sheet };

    std::string name;
    std::string page;
    RouteArguments arguments;
    Kind kind = Kind::page;

    bool isOverlay() const { return kind != Kind::page; }

    friend bool operator==(const Route&, const Route&) = default;
};

// The texts and colours of a leave-confirmation dialog; colours as "#RRGGBB" texts, empty for the
// theme's.
struct AlertDialogContent {
    std::string title;
    std::string content;
    std::string confirmText;
    std::string cancelText;
    std::string colorActions;
    std::string colorTexts;

    friend bool operator==(const AlertDialogContent&, const AlertDialogContent&) = default;
};

// Each page's `route`: its fixed route name and the values it is built with.
namespace routes {
Route directory();
Route healthDashboard();
Route emptyKeys();
Route healthScore();
Route assessments();
Route assessment(std::int64_t assessmentId);
Route assessmentSeries(std::int64_t serieId);
Route prescriptions();
// Without an index (the relief flow) the page has no neighbours in the list.
Route prescription(std::int64_t prescribedExerciseId, std::optional<std::int64_t> index);
Route relief(std::int64_t reliefId);
Route reliefFlow(std::int64_t reliefId);
Route sessionBuilder();
Route sessionLoading();
Route sessionDetails();
Route sessionExercises();
Route sessions();
// Dialogs: `show` completes with what they close with.
Route alertDialog(const AlertDialogContent& content);
// Full-screen dialogs after a submission, and the instructions sheet of an assessment.
Route assessmentCompleteDialog(const Assessment& assessment);
Route assessmentSeriesCompleteDialog(const assessments_repository::AssessmentInfo& series);
Route assessmentInfoDialog(const Assessment& assessment);
// The next prescription, shown full screen for a few seconds before it replaces the finished one.
Route prescriptionPreviewDialog(const PrescribedExercise& prescribedExercise, std::int64_t index);
// The prescription's audio settings; closes with true on confirm, false on its close button.
Route prescriptionAudioSettingsDialog();
}  // namespace routes

// The route of that name in the table above, with `arguments`; nullopt for an unknown name.
std::optional<Route> routeNamed(const std::string& name, RouteArguments arguments = {});

// The first page for a starting page, compared exactly and case-sensitively.
Route routeForStartingPage(const std::string& startingPage, std::optional<std::int64_t> assessmentId,
                           std::optional<std::int64_t> reliefId);

// The root view's identity key: a new one discards the whole page stack.
inline std::string navigationKey(const std::string& startingPage) { return "key-" + startingPage; }

}  // namespace kinlo
