#include "kinlo_components/features/workout/data/workout_repository.h"

#include <exception>
#include <utility>

#include "kinlo_components/services/api_client_providers.h"
#include "kinlo_components/services/result_envelope.h"
#include "kinlo_runtime/json/strict_json.h"

namespace kinlo {

namespace {

template <class T>
T readObject(json::Element result) {
    json::requireObject(result, "result");
    return T::fromJson(result);
}

template <class T>
std::vector<T> readList(json::Element result) {
    return json::decodeArray(json::requireArray(result, "result"), "result", T::fromJson);
}

// One GET through the client current in `container`, its envelope opened and its result decoded.
template <class T>
Task<T> fetch(Container& container, std::string path, std::optional<QueryParameters> query,
              std::string fixedFailureText, T (*read)(json::Element)) {
    const std::shared_ptr<const HttpClient> client = container.read(httpClientProvider);
    auto request = client->get(path, query);
    const std::string body = co_await std::move(request);
    const json::Document document = json::Document::parse(body);
    co_return read(unwrapEnvelope(document, fixedFailureText));
}

}  // namespace

Task<TemplateAttributes> WorkoutRepository::fetchTemplateAttributes() const {
    return asPlainFailure(fetch<TemplateAttributes>(*_container, "/api/v1/workout_templates/attributes",
                                                    std::nullopt, "Error fetchTemplateAttributes",
                                                    readObject<TemplateAttributes>));
}

Task<std::vector<Equipment>> WorkoutRepository::fetchEquipment() const {
    return asPlainFailure(fetch<std::vector<Equipment>>(*_container, "/api/v1/exercises/equipment",
                                                        std::nullopt, "Error fetchEquipment",
                                                        readList<Equipment>));
}

Task<std::vector<WorkoutTemplate>> WorkoutRepository::getPregeneratedWorkouts(
    std::optional<std::string> tags) const {
    // Without tags there is no query string at all.
    std::optional<QueryParameters> query;
    if (tags) query = QueryParameters{{"tags", std::move(*tags)}};
    return asPlainFailure(
        fetch<std::vector<WorkoutTemplate>>(*_container, "/api/v1/workout_templates/list", std::move(query),
                                            "Error getPregeneratedWorkouts", readList<WorkoutTemplate>));
}

Task<Workout> WorkoutRepository::getWorkoutFromAttributes(QueryParameters attributes) const {
    return asPlainFailure(
        fetch<Workout>(*_container, "/api/v1/workout_templates/generate_workout_from_attributes",
                       std::move(attributes), "Error getWorkoutFromAttributes", readObject<Workout>));
}

Task<Workout> WorkoutRepository::getWorkout(std::string userId, std::int64_t templateId) const {
    return asPlainFailure(fetch<Workout>(
        *_container, "/api/v1/workout_templates/" + std::to_string(templateId) + "/generate_workout",
        QueryParameters{{"user_id", std::move(userId)}}, "Error getWorkout", readObject<Workout>));
}

const Provider<std::shared_ptr<const IWorkoutRepository>> workoutRepositoryProvider(
    "workoutRepositoryProvider", Lifetime::keepAlive,
    [](const Ref& ref) -> std::shared_ptr<const IWorkoutRepository> {
        return std::make_shared<const WorkoutRepository>(ref.container());
    });

}  // namespace kinlo
