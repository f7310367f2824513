/*
 * Serves assessment definitions, their series and categories, and users' answers from a JSON
 * fixture, keeping the answers in memory. The constructor checks the fixture and throws
 * FixtureError on duplicate ids or broken references, so later lookups can rely on ids that
 * resolve. Definitions and dimensions are built there and then read without a lock, while the
 * answer maps and the id counter change during serving and are guarded by _mutex. Seeded and
 * posted answers both go through store, which keeps one record per user and assessment, and reset
 * returns to the seeded state.
 */
#include "assessments.h"

#include <set>

#include "fixtures.h"

namespace kinlo::demo {

namespace {

// Counting starts here again on each reset, so the first stored record has id 5001, the next 5002,
// and a replayed sequence of posts gets the same ids.
constexpr std::int64_t kFirstValueId = 5001;
constexpr std::int64_t kFirstKinloUserId = 901;

// The match is exact, including case and hyphens. The string test comes first because
// get<std::string> throws on other JSON types, and short-circuiting turns such a type into a plain
// false.
bool isKnownType(const Json& type) {
    static const std::set<std::string> types = {"Drop-down", "Video-Slider", "Multiple Choice",
                                                "Discrete slider"};
    return type.is_string() && types.contains(type.get<std::string>());
}

}  // namespace

AssessmentsEndpoints::AssessmentsEndpoints(const Json& fixture, const ServerContext& context)
    : _context(context), _assessments(requireArray(fixture, "assessments", "assessments.json")) {
    const Json& series = requireArray(fixture, "assessment_series", "assessments.json");
    std::set<std::int64_t> seriesIds;
    for (const auto& serie : series) seriesIds.insert(requireInt(serie, "id", "assessment series"));

    // Besides catching duplicates, this set is used further down to vet the assessment ids of the
    // stored values.
    std::set<std::int64_t> ids;
    for (const auto& assessment : _assessments) {
        const auto id = requireInt(assessment, "id", "assessment");
        const std::string where = "assessment " + std::to_string(id);
        if (!ids.insert(id).second) throw FixtureError(where + " is listed twice");
        if (!isKnownType(requireMember(assessment, "assessment_type", where))) {
            throw FixtureError(where + " has an unknown assessment_type");
        }
        const auto serie = assessment.find("assessment_series_id");
        // An assessment may leave its series out or set it to null; anything else must be an
        // integer id listed in the fixture. The integer test guards the conversion after it.
        if (serie != assessment.end() && !serie->is_null() &&
            (!serie->is_number_integer() || !seriesIds.contains(serie->get<std::int64_t>()))) {
            throw FixtureError(where + " refers to an unknown series");
        }
    }

    Json categories = Json::array();
    for (const auto& category : requireArray(fixture, "assessment_categories", "assessments.json")) {
        const std::string where = "category " + std::to_string(requireInt(category, "id", "category"));
        Json categorySeries = Json::array();
        // Series ids are replaced by the full series objects, in the order the category lists
        // them, so a category with ids [2, 1] carries series 2 and then series 1.
        for (const auto& serieId : requireArray(category, "assessment_series_ids", where)) {
            const Json* serie =
                serieId.is_number_integer() ? findById(series, serieId.get<std::int64_t>()) : nullptr;
            if (serie == nullptr) throw FixtureError(where + " refers to an unknown series");
            categorySeries.push_back(*serie);
        }
        // A category without an order gets an explicit null, so the member is present in every
        // category served.
        categories.push_back(Json{{"id", category["id"]},
                                  {"name", requireString(category, "name", where)},
                                  {"order", category.value("order", Json())},
                                  {"assessment_series", std::move(categorySeries)}});
    }
    _dimensions = Json{{"assessment_series", series}, {"assessment_categories", std::move(categories)}};

    const Json& seeded = requireMember(fixture, "stored_values", "assessments.json");
    for (const auto& [userId, answers] : seeded.items()) {
        for (const auto& answer : answers) {
            const auto assessmentId = requireInt(answer, "assessment_id", "stored value of " + userId);
            if (!ids.contains(assessmentId))
                throw FixtureError("stored value of " + userId + " has an unknown id");
            // Members the fixture leaves out become null, which gives seeded answers the same
            // shape as posted ones: a one-sided answer has null sides, a two-sided one a null
            // value.
            _seeded[userId].push_back(Answer{assessmentId, answer.value("value", Json()),
                                             answer.value("left_value", Json()),
                                             answer.value("right_value", Json())});
        }
    }
    // Must come last: it replays _seeded through store, which looks the assessments up.
    reset();
}

// Clears and refills under one lock, so no request sees a half-restored state. The counter is set
// back before the replay, because store draws ids from it.
void AssessmentsEndpoints::reset() {
    std::lock_guard lock(_mutex);
    _values.clear();
    _kinloUserIds.clear();
    _nextValueId = kFirstValueId;
    for (const auto& [userId, answers] : _seeded) {
        for (const auto& answer : answers) store(userId, answer);
    }
}

bool AssessmentsEndpoints::hasAssessment(std::int64_t id) const {
    return findById(_assessments, id) != nullptr;
}

// The handlers capture this, so the object has to outlive the routes it is mounted on.
void AssessmentsEndpoints::mount(Routes& routes) {
    routes.get("/api/v1/assessments",
               [this](const auto& request, auto& response) { getAssessments(request, response); });
    routes.get(R"(/api/v1/assessments/(\d+))",
               [this](const auto& request, auto& response) { getAssessment(request, response); });
    routes.get("/api/v1/assessments_dimensions",
               [this](const auto& request, auto& response) { getDimensions(request, response); });
    routes.get("/api/v1/assessment_values",
               [this](const auto& request, auto& response) { getValues(request, response); });
    routes.post("/api/v1/assessment_values",
                [this](const auto& request, auto& response) { postValues(request, response); });
}

void AssessmentsEndpoints::getAssessments(const httplib::Request& request,
                                          httplib::Response& response) const {
    sendResult(response, withBaseUrl(_assessments, _context.baseUrlFor(request)));
}

void AssessmentsEndpoints::getAssessment(const httplib::Request& request, httplib::Response& response) const {
    // The route admits digits only, yet parseId can still give no id; that case is answered with
    // the same 404 as an id that is not in the fixture.
    const auto id = parseId(request.matches[1].str());
    const Json* assessment = id ? findById(_assessments, *id) : nullptr;
    if (assessment == nullptr) {
        sendResultError(response, 404, "assessment " + request.matches[1].str() + " not found");
        return;
    }
    sendResult(response, withBaseUrl(*assessment, _context.baseUrlFor(request)));
}

void AssessmentsEndpoints::getDimensions(const httplib::Request& request, httplib::Response& response) const {
    sendResult(response, withBaseUrl(_dimensions, _context.baseUrlFor(request)));
}

void AssessmentsEndpoints::getValues(const httplib::Request& request, httplib::Response& response) {
    const auto userId = userIdOf(request);
    if (!userId) {
        sendResultError(response, 400, "user_id is required");
        return;
    }
    std::lock_guard lock(_mutex);
    sendResult(response, valuesOf(*userId));
}

void AssessmentsEndpoints::postValues(const httplib::Request& request, httplib::Response& response) {
    const JsonBody body = readJsonBody(request);
    if (!body.ok()) {
        sendResultError(response, 400, body.error);
        return;
    }
    // The body is a one-element array around the submission, so a bare object or a batch of two is
    // refused.
    if (!body.value.is_array() || body.value.size() != 1 || !body.value[0].is_object()) {
        sendResultError(response, 400, "expected an array holding one object");
        return;
    }
    const Json& submission = body.value[0];
    const auto userId = submission.find("user_id");
    if (userId == submission.end() || !userId->is_string() || userId->get<std::string>().empty()) {
        sendResultError(response, 400, "user_id must be a non-empty string");
        return;
    }
    const auto values = submission.find("assessment_values");
    if (values == submission.end() || !values->is_object() || values->empty()) {
        sendResultError(response, 400, "assessment_values must be a non-empty object");
        return;
    }

    // Check everything first, so a bad member stores nothing.
    std::vector<Answer> answers;
    // Each key is an assessment id in text form. Checking it here is also what lets store use its
    // lookup result without a null test.
    for (const auto& [key, value] : values->items()) {
        const auto id = parseId(key);
        if (!id || !hasAssessment(*id)) {
            sendResultError(response, 400, "unknown assessment id \"" + key + "\"");
            return;
        }
        if (value.is_string()) {
            answers.push_back(Answer{*id, value, Json(), Json()});
            continue;
        }
        // Exactly the two sides, both strings: {"left_value": "3", "right_value": "5"} passes,
        // while a third member or a numeric side is refused. Presence is tested before indexing
        // because operator[] on a const object requires the key to exist.
        const bool twoSided = value.is_object() && value.size() == 2 && value.contains("left_value") &&
                              value.contains("right_value") && value["left_value"].is_string() &&
                              value["right_value"].is_string();
        if (!twoSided) {
            sendResultError(
                response, 400,
                "answer to " + key + " must be a string or an object of left_value and right_value");
            return;
        }
        answers.push_back(Answer{*id, Json(), value["left_value"], value["right_value"]});
    }

    // Locked only once the input is checked, then held through the reply, so the returned list
    // includes this submission with no other post in between. It holds all of the user's answers,
    // not just the new ones.
    std::lock_guard lock(_mutex);
    for (const auto& answer : answers) store(userId->get<std::string>(), answer);
    sendResult(response, valuesOf(userId->get<std::string>()));
}

// Takes no lock itself; callers must hold _mutex and pass an assessment id that exists in the
// fixture.
void AssessmentsEndpoints::store(const std::string& userId, const Answer& answer) {
    // The number is computed before the insertion, so the first user gets 901 and the second 902.
    // try_emplace leaves a known user's number as it is.
    const auto [known, added] =
        _kinloUserIds.try_emplace(userId, kFirstKinloUserId + std::ssize(_kinloUserIds));
    auto& values = _values[userId];
    // A repeated answer overwrites the record in place and keeps its id and position. All three
    // members are assigned, so switching from a single value to two sides leaves no stale value
    // behind.
    for (auto& stored : values) {
        if (stored["assessment_id"] == answer.assessmentId) {
            stored["value"] = answer.value;
            stored["left_value"] = answer.leftValue;
            stored["right_value"] = answer.rightValue;
            return;
        }
    }
    const Json* assessment = findById(_assessments, answer.assessmentId);
    values.push_back(Json{{"id", _nextValueId++},
                          {"user_id", userId},
                          {"kinlo_user_id", known->second},
                          {"partner_id", (*assessment)["partner_id"]},
                          {"assessment_id", answer.assessmentId},
                          {"value", answer.value},
                          {"left_value", answer.leftValue},
                          {"right_value", answer.rightValue}});
}

// Also relies on the caller holding _mutex. A user without answers gets an empty array rather than
// an error, and the lookup adds no entry for them.
Json AssessmentsEndpoints::valuesOf(const std::string& userId) const {
    const auto found = _values.find(userId);
    if (found == _values.end()) return Json::array();
    return Json(found->second);
}

}  // namespace kinlo::demo
