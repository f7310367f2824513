/*
 * Checks the score and the flags once at construction, then answers both GET routes from those
 * stored values, so the handlers need no content checks. A user_id must be given, yet the answer
 * does not depend on it.
 */
#include "health_score.h"

#include "fixtures.h"

namespace kinlo::demo {

HealthScoreEndpoints::HealthScoreEndpoints(const Json& fixture)
    : _score(requireInt(fixture, "movement_health_score", "health_score.json")),
      _flags(requireArray(fixture, "user_body_flags", "health_score.json")) {
    // The returned values are dropped; these calls are made only so that a malformed flag throws
    // here.
    for (const auto& flag : _flags) {
        requireInt(flag, "body_segment_id", "body flag");
        requireString(flag, "status", "body flag");
        requireString(flag, "label", "body flag");
    }
}

void HealthScoreEndpoints::mount(Routes& routes) {
    // The handlers capture `this`, so the group must outlive the server's use of its routes.
    routes.get("/api/v1/movement_health/score",
               [this](const httplib::Request& request, httplib::Response& response) {
                   if (!userIdOf(request)) {
                       sendFailure(response, 400, "user_id is required");
                       return;
                   }
                   sendSuccess(response, Json{{"movement_health_score", _score}});
               });
    routes.get("/api/v1/body_segments/user_body_flags",
               [this](const httplib::Request& request, httplib::Response& response) {
                   if (!userIdOf(request)) {
                       sendFailure(response, 400, "user_id is required");
                       return;
                   }
                   sendSuccess(response, _flags);
               });
}

}  // namespace kinlo::demo
