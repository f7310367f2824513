#include "workouts.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "fixtures.h"

namespace kinlo::demo {

namespace {

constexpr std::int64_t kFirstWorkoutId = 7001;
constexpr std::int64_t kPartnerId = 7;
constexpr std::string_view kEquipmentPrefix = "available_equipment[";

std::string nowIso8601() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[sizeof "2024-01-01T00:00:00Z"];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// The exercise id of a slot, written either as a JSON number or as decimal text.
std::optional<std::int64_t> slotExerciseId(const Json& slot) {
    const auto id = slot.find("exercise_id");
    if (id == slot.end()) return std::nullopt;
    if (id->is_number_integer()) return id->get<std::int64_t>();
    if (id->is_string()) return parseId(id->get<std::string>());
    return std::nullopt;
}

bool hasTag(const Json& summary, const std::set<std::string>& wanted) {
    for (const auto& tag : summary["tags"]) {
        if (wanted.contains(tag.get<std::string>())) return true;
    }
    return false;
}

}  // namespace

WorkoutsEndpoints::WorkoutsEndpoints(const Json& fixture, const ServerContext& context)
    : _context(context),
      _attributes(requireMember(fixture, "attributes", "workouts.json")),
      _equipment(requireArray(fixture, "equipment", "workouts.json")),
      _nextWorkoutId(kFirstWorkoutId) {
    for (const auto& item : _equipment)
        requireString(item, "label", "equipment " + requireMember(item, "id", "equipment").dump());

    for (const auto& exercise : requireArray(fixture, "exercises", "workouts.json")) {
        const auto id = requireInt(exercise, "id", "workout exercise");
        const std::string where = "workout exercise " + std::to_string(id);
        Json data = exercise;
        data.erase("equipment_ids");
        Json equipment = Json::array();
        for (const auto& equipmentId : requireArray(exercise, "equipment_ids", where)) {
            const Json* item = equipmentId.is_number_integer()
                                   ? findById(_equipment, equipmentId.get<std::int64_t>())
                                   : nullptr;
            if (item == nullptr) throw FixtureError(where + " needs unknown equipment " + equipmentId.dump());
            equipment.push_back(*item);
        }
        data["exercise_equipment"] = std::move(equipment);
        if (!_exercises.emplace(id, std::move(data)).second) throw FixtureError(where + " is listed twice");
    }

    for (const auto& source : requireArray(fixture, "templates", "workouts.json")) {
        Template parsed;
        parsed.id = requireInt(source, "id", "template");
        const std::string where = "template " + std::to_string(parsed.id);
        Json blocks = Json::array();
        std::int64_t slots = 0;
        Json labels = Json::array();
        for (const auto& block : requireArray(source, "blocks", where)) {
            Json expanded = block;
            expanded["exercises"] = Json::array();
            for (const auto& slot : requireArray(block, "exercises", where)) {
                const auto exerciseId = slotExerciseId(slot);
                const auto exercise = exerciseId ? _exercises.find(*exerciseId) : _exercises.end();
                if (exercise == _exercises.end()) throw FixtureError(where + " plays an unknown exercise");
                Json played = slot;
                played["exercise_data"] = exercise->second;
                expanded["exercises"].push_back(std::move(played));
                ++slots;
                for (const auto& item : exercise->second["exercise_equipment"]) {
                    if (parsed.equipment.insert(item["id"].get<std::int64_t>()).second)
                        labels.push_back(item["label"]);
                }
            }
            blocks.push_back(std::move(expanded));
        }
        for (const auto& tag : requireArray(source, "tags", where)) {
            if (!tag.is_string()) throw FixtureError(where + " has a tag that is not a string");
        }
        parsed.summary = Json{{"id", parsed.id},
                              {"name", requireString(source, "name", where)},
                              {"num_exercises", slots},
                              {"link_to_image", source.value("link_to_image", Json())},
                              {"modality", requireString(source, "modality", where)},
                              {"duration", requireInt(source, "duration", where)},
                              {"area_of_body", requireString(source, "area_of_body", where)},
                              {"equipment_needed", Json(parsed.equipment)},
                              {"tags", requireArray(source, "tags", where)},
                              {"description", requireString(source, "description", where)}};
        parsed.body = Json{{"workout_name", parsed.summary["name"]},
                           {"workout_blocks", std::move(blocks)},
                           {"workout_duration", parsed.summary["duration"]},
                           {"workout_modality", parsed.summary["modality"]},
                           {"workout_description", parsed.summary["description"]},
                           {"workout_area_of_body", parsed.summary["area_of_body"]},
                           {"required_equipment_labels", std::move(labels)}};
        _templates.push_back(std::move(parsed));
    }
    if (_templates.empty()) throw FixtureError("workouts.json has no templates");
}

void WorkoutsEndpoints::reset() {
    _nextWorkoutId = kFirstWorkoutId;
}

void WorkoutsEndpoints::mount(Routes& routes) {
    routes.get(
        "/api/v1/workout_templates/attributes",
        [this](const httplib::Request&, httplib::Response& response) { sendSuccess(response, _attributes); });
    routes.get("/api/v1/exercises/equipment", [this](const httplib::Request&, httplib::Response& response) {
        sendSuccess(response, _equipment);
    });
    routes.get("/api/v1/workout_templates/list",
               [this](const httplib::Request& request, httplib::Response& response) {
                   std::set<std::string> wanted;
                   for (const auto& [key, value] : parseQuery(request.target)) {
                       if (key != "tags") continue;
                       for (std::size_t start = 0; start <= value.size();) {
                           const auto comma = std::min(value.find(',', start), value.size());
                           if (comma > start) wanted.insert(value.substr(start, comma - start));
                           start = comma + 1;
                       }
                   }
                   Json list = Json::array();
                   for (const auto& candidate : _templates) {
                       if (wanted.empty() || hasTag(candidate.summary, wanted))
                           list.push_back(candidate.summary);
                   }
                   sendSuccess(response, withBaseUrl(std::move(list), _context.baseUrlFor(request)));
               });
    routes.get("/api/v1/workout_templates/generate_workout_from_attributes",
               [this](const auto& request, auto& response) { generateFromAttributes(request, response); });
    routes.get(R"(/api/v1/workout_templates/(\d+)/generate_workout)",
               [this](const auto& request, auto& response) { generateFromTemplate(request, response); });
}

void WorkoutsEndpoints::generateFromAttributes(const httplib::Request& request, httplib::Response& response) {
    if (!userIdOf(request)) {
        sendFailure(response, 400, "user_id is required");
        return;
    }
    std::optional<std::int64_t> duration;
    std::string area;
    std::string modality;
    std::set<std::int64_t> available;
    for (const auto& [key, value] : parseQuery(request.target)) {
        if (key == "duration") {
            duration = parseId(value);
            if (!duration) {
                sendFailure(response, 400, "duration must be a whole number of minutes");
                return;
            }
        } else if (key == "area_of_body") {
            area = value;
        } else if (key == "modality") {
            modality = value;
        } else if (key.starts_with(kEquipmentPrefix)) {
            const auto id = key.ends_with(']')
                                ? parseId(std::string_view(key).substr(
                                      kEquipmentPrefix.size(), key.size() - kEquipmentPrefix.size() - 1))
                                : std::nullopt;
            if (!id || value != std::to_string(*id) || findById(_equipment, *id) == nullptr) {
                sendFailure(response, 400, "bad equipment parameter " + key + "=" + value);
                return;
            }
            available.insert(*id);
        }
    }

    // The best match among the templates whose equipment the user has; the first one wins a tie.
    const Template* chosen = nullptr;
    int bestScore = -1;
    for (const auto& candidate : _templates) {
        if (!std::includes(available.begin(), available.end(), candidate.equipment.begin(),
                           candidate.equipment.end())) {
            continue;
        }
        const int score = (candidate.summary["area_of_body"] == area ? 4 : 0) +
                          (candidate.summary["modality"] == modality ? 2 : 0) +
                          (duration && candidate.summary["duration"] == *duration ? 1 : 0);
        if (score > bestScore) {
            bestScore = score;
            chosen = &candidate;
        }
    }
    if (chosen == nullptr) {
        sendFailure(response, 404, "no workout can be made with the chosen equipment");
        return;
    }
    sendSuccess(response, withBaseUrl(workoutOf(*chosen, duration), _context.baseUrlFor(request)));
}

void WorkoutsEndpoints::generateFromTemplate(const httplib::Request& request, httplib::Response& response) {
    if (!userIdOf(request)) {
        sendFailure(response, 400, "user_id is required");
        return;
    }
    const auto id = parseId(request.matches[1].str());
    for (const auto& candidate : _templates) {
        if (id && candidate.id == *id) {
            sendSuccess(response,
                        withBaseUrl(workoutOf(candidate, std::nullopt), _context.baseUrlFor(request)));
            return;
        }
    }
    sendFailure(response, 404, "workout template " + request.matches[1].str() + " not found");
}

Json WorkoutsEndpoints::workoutOf(const Template& chosen, std::optional<std::int64_t> duration) {
    Json body = chosen.body;
    if (duration) body["workout_duration"] = *duration;
    const std::string now = nowIso8601();
    return Json{{"id", _nextWorkoutId++},
                {"workout_template_body", std::move(body)},
                {"partner_id", kPartnerId},
                {"created_at", now},
                {"updated_at", now}};
}

}  // namespace kinlo::demo
