#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kinlo_api/form_encoding.h"
#include "kinlo_components/features/workout/domain/equipment.h"
#include "kinlo_components/features/workout/domain/template_attributes.h"
#include "kinlo_components/features/workout/domain/workout.h"
#include "kinlo_components/features/workout/domain/workout_template.h"
#include "kinlo_components/services/plain_exception.h"
#include "kinlo_runtime/state/container.h"
#include "kinlo_runtime/task.h"

namespace kinlo {

// The workout feature's backend calls. Every failure is one PlainException whose message begins
// "Exception: " (the server's "error_message", or "Error " and the operation's name, or the text of
// a transport, status or decoding failure).
class IWorkoutRepository {
public:
    virtual ~IWorkoutRepository() = default;

    // The values offered for the session builder's questions.
    virtual Task<TemplateAttributes> fetchTemplateAttributes() const = 0;
    // Every piece of equipment, in backend order.
    virtual Task<std::vector<Equipment>> fetchEquipment() const = 0;
    // The pre-made workouts; with `tags`, only those the backend files under them ("recommended").
    virtual Task<std::vector<WorkoutTemplate>> getPregeneratedWorkouts(
        std::optional<std::string> tags = std::nullopt) const = 0;
    // A workout generated from the builder's answers; `attributes` is sent as the query, in order.
    virtual Task<Workout> getWorkoutFromAttributes(QueryParameters attributes) const = 0;
    // A workout generated from the pre-made template `templateId` for `userId`.
    virtual Task<Workout> getWorkout(std::string userId, std::int64_t templateId) const = 0;
};

// The calls over the second backend client, read from the container at the start of each call so
// that every call uses the configuration current then.
class WorkoutRepository final : public IWorkoutRepository {
public:
    explicit WorkoutRepository(Container& container) : _container(&container) {}

    Task<TemplateAttributes> fetchTemplateAttributes() const override;
    Task<std::vector<Equipment>> fetchEquipment() const override;
    Task<std::vector<WorkoutTemplate>> getPregeneratedWorkouts(
        std::optional<std::string> tags = std::nullopt) const override;
    Task<Workout> getWorkoutFromAttributes(QueryParameters attributes) const override;
    Task<Workout> getWorkout(std::string userId, std::int64_t templateId) const override;

private:
    Container* _container;
};

// Kept for the module's lifetime; it holds no client of its own.
extern const Provider<std::shared_ptr<const IWorkoutRepository>> workoutRepositoryProvider;

}  // namespace kinlo
