#include "kinlo_components/features/workout/presentation/workout_buildr/buildr_session_input_controller.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "kinlo_components/features/workout/data/workout_repository.h"

namespace kinlo {
namespace {

void putFirst(OrderedTextMap& map, std::string key, std::string value) {
    const bool present =
        std::any_of(map.begin(), map.end(), [&key](const auto& entry) { return entry.first == key; });
    if (!present) map.emplace_back(std::move(key), std::move(value));
}

std::string joinedDescriptions(const std::vector<QuestionAnswer>& answers) {
    std::string joined;
    for (const QuestionAnswer& answer : answers) {
        if (!answer.selected) continue;
        if (!joined.empty()) joined += '\n';
        joined += answer.description;
    }
    return joined;
}

}  // namespace

std::vector<WorkoutQuestion> BuildrSessionInputController::questionsFrom(
    const TemplateAttributes& attributes, const std::vector<Equipment>& equipment) {
    std::vector<QuestionAnswer> times;
    times.reserve(attributes.duration.size());
    std::int64_t position = 0;
    for (const std::int64_t minutes : attributes.duration) {
        times.push_back({.id = position++,
                         .questionId = kTimeQuestion,
                         .description = std::to_string(minutes) + " min",
                         .value = std::to_string(minutes),
                         .selected = false});
    }
    std::vector<QuestionAnswer> pieces;
    pieces.reserve(equipment.size());
    for (const Equipment& piece : equipment) {
        pieces.push_back({.id = piece.id,
                          .questionId = kEquipmentQuestion,
                          .description = piece.label,
                          .value = piece.label,
                          .selected = false});
    }
    const auto textAnswers = [](const auto& texts, std::int64_t questionId) {
        std::vector<QuestionAnswer> answers;
        std::int64_t at = 0;
        for (const std::string& text : texts)
            answers.push_back({.id = at++,
                               .questionId = questionId,
                               .description = text,
                               .value = text,
                               .selected = false});
        return answers;
    };
    const auto question = [](std::int64_t id, std::string type, std::string text, std::string icon,
                             bool multiple, std::vector<QuestionAnswer> answers) {
        return WorkoutQuestion{.id = id,
                               .question = std::move(text),
                               .answers = std::move(answers),
                               .expanded = false,
                               .multipleChoice = multiple,
                               .type = std::move(type),
                               .icon = std::move(icon),
                               .answersSelected = ""};
    };
    return {
        question(kTimeQuestion, "Time", "Select the length of your session:", "assets/clock_icon.svg", false,
                 std::move(times)),
        question(kEquipmentQuestion, "Equipment", "Select the equipment available to you.",
                 "assets/weight_icon.svg", true, std::move(pieces)),
        question(kBodyAreaQuestion, "Body Area", "Choose what area to work on this session:",
                 "assets/icon_body.svg", false, textAnswers(attributes.areaOfBody, kBodyAreaQuestion)),
        question(kFocusQuestion, "Focus", "Choose what area to work on this session:", "assets/type_icon.svg",
                 false, textAnswers(attributes.modality, kFocusQuestion)),
    };
}

Task<std::vector<WorkoutQuestion>> BuildrSessionInputController::build(Ref ref) {
    const std::shared_ptr<const IWorkoutRepository> repository = ref.watch(workoutRepositoryProvider);
    auto attributesRequest = repository->fetchTemplateAttributes();
    const TemplateAttributes attributes = co_await std::move(attributesRequest);
    auto equipmentRequest = repository->fetchEquipment();
    const std::vector<Equipment> equipment = co_await std::move(equipmentRequest);
    co_return questionsFrom(attributes, equipment);
}

std::vector<WorkoutQuestion> BuildrSessionInputController::questions() const {
    if (!mounted()) return {};
    const auto* held = state().valueOrNull();
    return held ? *held : std::vector<WorkoutQuestion>{};
}

void BuildrSessionInputController::toggleAnswer(const QuestionAnswer& answer, bool multipleChoice) {
    std::vector<WorkoutQuestion> next;
    for (const WorkoutQuestion& question : questions()) {
        if (question.id != answer.questionId) {
            next.push_back(question);
            continue;
        }
        std::vector<QuestionAnswer> answers;
        for (const QuestionAnswer& current : question.answers) {
            QuestionAnswer copy = current;
            if (current.id == answer.id)
                copy.selected = !current.selected;
            else if (!multipleChoice)
                copy.selected = false;
            answers.push_back(std::move(copy));
        }
        std::string answersSelected = joinedDescriptions(answers);
        next.push_back(WorkoutQuestion{.id = question.id,
                                       .question = question.question,
                                       .answers = std::move(answers),
                                       .expanded = false,
                                       .multipleChoice = question.multipleChoice,
                                       .type = question.type,
                                       .icon = question.icon,
                                       .answersSelected = std::move(answersSelected)});
    }
    if (!mounted() || state().kind() != AsyncValue<std::vector<WorkoutQuestion>>::Kind::data) return;
    setState(AsyncValue<std::vector<WorkoutQuestion>>::data(std::move(next)));
}

OrderedTextMap BuildrSessionInputController::selected() const {
    OrderedTextMap map;
    for (const WorkoutQuestion& question : questions()) {
        for (const QuestionAnswer& answer : question.answers) {
            if (!answer.selected) continue;
            if (answer.questionId == kTimeQuestion)
                putFirst(map, "duration", answer.value);
            else if (answer.questionId == kBodyAreaQuestion)
                putFirst(map, "area_of_body", answer.value);
            else if (answer.questionId == kFocusQuestion)
                putFirst(map, "modality", answer.value);
        }
    }
    return map;
}

OrderedTextMap BuildrSessionInputController::selectedEquipment() const {
    const std::vector<WorkoutQuestion> all = questions();
    OrderedTextMap map;
    if (all.empty()) return map;
    const auto equipment = std::find_if(all.begin(), all.end(),
                                        [](const WorkoutQuestion& q) { return q.id == kEquipmentQuestion; });
    if (equipment == all.end())
        throw std::logic_error(
            "BuildrSessionInputController::selectedEquipment: the questions lack the equipment one");
    for (const QuestionAnswer& answer : equipment->answers) {
        if (!answer.selected) continue;
        const std::string id = std::to_string(answer.id);
        putFirst(map, "available_equipment[" + id + "]", id);
    }
    return map;
}

const NotifierProvider<BuildrSessionInputController> buildrSessionInputControllerProvider(
    "buildrSessionInputControllerProvider", Lifetime::autoDispose);

bool validWorkoutBuildr(const std::vector<WorkoutQuestion>& questions) {
    std::size_t chosen = 0;
    for (const WorkoutQuestion& question : questions)
        chosen += static_cast<std::size_t>(std::count_if(question.answers.begin(), question.answers.end(),
                                                         [](const QuestionAnswer& a) { return a.selected; }));
    return chosen >= questions.size();
}

const Provider<bool> validWorkoutBuildrProvider(
    "validWorkoutBuildrProvider", Lifetime::autoDispose, [](const Ref& ref) {
        const auto state = ref.watch(buildrSessionInputControllerProvider);
        const auto* held = state.valueOrNull();
        return validWorkoutBuildr(held ? *held : std::vector<WorkoutQuestion>{});
    });

}  // namespace kinlo
