/*
 * Joins exercises and body segments once at construction: the exercise ids a segment lists are
 * replaced by copies of the full exercises. The routes then answer from these prepared values and
 * only fill in the base address per request. An inconsistent fixture throws from the constructor,
 * before any route is mounted.
 */
#include "prescriptions.h"

#include <set>
#include <string>

#include "fixtures.h"

namespace kinlo::demo {

PrescriptionsEndpoints::PrescriptionsEndpoints(const Json& fixture, const ServerContext& context)
    : _context(context),
      _exercises(requireArray(fixture, "exercises", "prescriptions.json")),
      _bodySegments(Json::array()) {
    // Ids must be unique because findById returns the first match, which would leave a second
    // exercise with the same id unreachable.
    std::set<std::int64_t> ids;
    for (const auto& exercise : _exercises) {
        if (!ids.insert(requireInt(exercise, "id", "prescribed exercise")).second) {
            throw FixtureError("prescribed exercise " + exercise["id"].dump() + " is listed twice");
        }
    }
    for (const auto& segment : requireArray(fixture, "body_segments", "prescriptions.json")) {
        // Besides building the text for errors, requireInt proves that the id exists, which the
        // plain lookup by key further down relies on.
        const std::string where =
            "body segment " + std::to_string(requireInt(segment, "body_segment_id", "segment"));
        Json exercises = Json::array();
        for (const auto& id : requireArray(segment, "exercise_ids", where)) {
            // An id that is not an integer, such as "3" in quotes, becomes a null pointer and is
            // reported like an unknown one.
            const Json* exercise =
                id.is_number_integer() ? findById(_exercises, id.get<std::int64_t>()) : nullptr;
            if (exercise == nullptr)
                throw FixtureError(where + " refers to an unknown exercise " + id.dump());
            // The fixture's order is kept: ids [3, 5] give the full exercise 3 followed by the
            // full exercise 5.
            exercises.push_back(*exercise);
        }
        // The key's spelling is the wire format's own.
        _bodySegments.push_back(Json{{"body_segment_id", segment["body_segment_id"]},
                                     {"status", requireString(segment, "status", where)},
                                     {"label", requireString(segment, "label", where)},
                                     {"prescribed_execises", std::move(exercises)}});
    }
}

bool PrescriptionsEndpoints::hasExercise(std::int64_t id) const {
    return findById(_exercises, id) != nullptr;
}

void PrescriptionsEndpoints::mount(Routes& routes) {
    routes.get(R"(/api/v1/partner_exercises/(\d+))", [this](const httplib::Request& request,
                                                            httplib::Response& response) {
        // The pattern admits digits only, so parseId can fail here just for more than 18 of them,
        // and that is answered as not found.
        const auto id = parseId(request.matches[1].str());
        const Json* exercise = id ? findById(_exercises, *id) : nullptr;
        if (exercise == nullptr) {
            sendResultError(response, 404, "partner exercise " + request.matches[1].str() + " not found");
            return;
        }
        sendResult(response, withBaseUrl(*exercise, _context.baseUrlFor(request)));
    });
    routes.get("/api/v1/body_segments/body_segment_exercises",
               [this](const httplib::Request& request, httplib::Response& response) {
                   // The id is required but not used further; the segments sent are the same for
                   // each user.
                   if (!userIdOf(request)) {
                       sendResultError(response, 400, "user_id is required");
                       return;
                   }
                   sendResult(response, withBaseUrl(_bodySegments, _context.baseUrlFor(request)));
               });
}

}  // namespace kinlo::demo
