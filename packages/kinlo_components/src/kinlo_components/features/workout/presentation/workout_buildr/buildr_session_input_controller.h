#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kinlo_api/form_encoding.h"
#include "kinlo_components/features/workout/domain/equipment.h"
#include "kinlo_components/features/workout/domain/template_attributes.h"
#include "kinlo_components/features/workout/domain/workout_question.h"
#include "kinlo_runtime/state/container.h"

namespace kinlo {

// A map from text to text that keeps its keys in insertion order (the order the request sends).
using OrderedTextMap = QueryParameters;

// The session builder's four questions, loaded from the backend's attributes and equipment, and
// the user's answers to them.
class BuildrSessionInputController final : public AsyncNotifier<std::vector<WorkoutQuestion>> {
public:
    static constexpr std::int64_t kTimeQuestion = 0;
    static constexpr std::int64_t kEquipmentQuestion = 1;
    static constexpr std::int64_t kBodyAreaQuestion = 2;
    static constexpr std::int64_t kFocusQuestion = 3;

    // Attributes first, then equipment (one after the other).
    Task<std::vector<WorkoutQuestion>> build(Ref ref) override;

    // A tap on `answer`'s button; `multipleChoice` is the flag of the question showing it. A single
    // choice moves to the tapped answer, or clears when the chosen one is tapped again. Does nothing
    // while no questions are loaded.
    void toggleAnswer(const QuestionAnswer& answer, bool multipleChoice);

    // The questions held now; empty while none are loaded.
    std::vector<WorkoutQuestion> questions() const;

    // "duration", "area_of_body", "modality" of the chosen single answers, in question order.
    OrderedTextMap selected() const;
    // "available_equipment[<id>]" = "<id>" for each chosen piece of equipment, in list order.
    // Throws std::logic_error when questions are loaded but none is the equipment question.
    OrderedTextMap selectedEquipment() const;

    // The four questions over what the backend offers.
    static std::vector<WorkoutQuestion> questionsFrom(const TemplateAttributes& attributes,
                                                      const std::vector<Equipment>& equipment);
};

extern const NotifierProvider<BuildrSessionInputController> buildrSessionInputControllerProvider;

// True when at least as many answers are selected as there are questions (every chosen piece of
// equipment counts).
bool validWorkoutBuildr(const std::vector<WorkoutQuestion>& questions);

// validWorkoutBuildr over the input controller's current questions.
extern const Provider<bool> validWorkoutBuildrProvider;

}  // namespace kinlo
