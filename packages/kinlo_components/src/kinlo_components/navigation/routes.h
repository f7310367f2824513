#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace kinlo {

// One page route: the route name pages pop back to, the page view to create, its values.
struct Route {
    std::string name;
    std::string page;
    std::map<std::string, std::int64_t> arguments;
    bool isDialog = false;

    friend bool operator==(const Route&, const Route&) = default;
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
Route prescription(std::int64_t prescribedExerciseId, std::int64_t index);
Route relief(std::int64_t reliefId);
Route reliefFlow(std::int64_t reliefId);
Route sessionBuilder();
Route sessionLoading();
Route sessionDetails();
Route sessionExercises();
Route sessions();
}  // namespace routes

// The first page for a starting page, compared exactly and case-sensitively.
Route routeForStartingPage(const std::string& startingPage, std::optional<std::int64_t> assessmentId,
                           std::optional<std::int64_t> reliefId);

// The root view's identity key: a new one discards the whole page stack.
inline std::string navigationKey(const std::string& startingPage) { return "key-" + startingPage; }

}  // namespace kinlo
