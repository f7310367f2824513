#include "kinlo_components/features/workout/ui/session_builder_page_model.h"

#include <QSize>

#include "kinlo_components/features/workout/presentation/workout_buildr/buildr_session_input_controller.h"
#include "kinlo_components/features/workout/presentation/workout_buildr/buildr_session_loading_controller.h"
#include "kinlo_components/navigation/routes.h"

namespace kinlo {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// The answer buttons' size by question type.
QSize buttonSize(const std::string& type) {
    if (type == "Equipment") return {140, 40};
    if (type == "Body Area") return {350, 53};
    if (type == "Focus") return {93, 166};
    return {75, 75};
}

QVariantList answersOf(const WorkoutQuestion& question) {
    QVariantList out;
    for (const QuestionAnswer& answer : question.answers) {
        out.push_back(QVariantMap{{"answerId", QVariant::fromValue(answer.id)},
                                  {"description", qs(answer.description)},
                                  {"selected", answer.selected}});
    }
    return out;
}

}  // namespace

SessionBuilderPageModel::SessionBuilderPageModel(QObject* parent)
    : AsyncPageModel(parent),
      _questions(
          {{"questionId", [](const Row& r) { return QVariant::fromValue(r.question.id); }},
           {"type", [](const Row& r) { return QVariant(qs(r.question.type)); }},
           {"question", [](const Row& r) { return QVariant(qs(r.question.question)); }},
           {"icon", [](const Row& r) { return QVariant(qs(r.question.icon)); }},
           {"answersSelected", [](const Row& r) { return QVariant(qs(r.question.answersSelected)); }},
           {"multipleChoice", [](const Row& r) { return QVariant(r.question.multipleChoice); }},
           {"canOpen", [](const Row& r) { return QVariant(r.canOpen); }},
           {"buttonWidth", [](const Row& r) { return QVariant(buttonSize(r.question.type).width()); }},
           {"buttonHeight", [](const Row& r) { return QVariant(buttonSize(r.question.type).height()); }},
           {"answers", [](const Row& r) { return QVariant(answersOf(r.question)); }}}) {}

bool SessionBuilderPageModel::canOpen(const std::vector<WorkoutQuestion>& questions, std::size_t index) {
    return index == 0 || (index < questions.size() && !questions[index - 1].answersSelected.empty());
}

void SessionBuilderPageModel::start() {
    follow<std::vector<WorkoutQuestion>>(
        buildrSessionInputControllerProvider.handle(),
        [this](const std::vector<WorkoutQuestion>& questions) { show(questions); });
    _validUnit = container().listen(
        validWorkoutBuildrProvider,
        [this](const bool& valid) {
            if (valid == _valid) return;
            _valid = valid;
            emit validChanged();
        },
        true);
}

void SessionBuilderPageModel::show(const std::vector<WorkoutQuestion>& questions) {
    std::vector<Row> rows;
    for (std::size_t i = 0; i < questions.size(); ++i) rows.push_back({questions[i], canOpen(questions, i)});
    _questions.setRows(std::move(rows));
}

void SessionBuilderPageModel::toggleAnswer(qint64 questionId, qint64 answerId) {
    if (navigator() == nullptr) return;
    for (const Row& row : _questions.rows()) {
        if (row.question.id != questionId) continue;
        for (const QuestionAnswer& answer : row.question.answers) {
            if (answer.id != answerId) continue;
            container()
                .read(buildrSessionInputControllerProvider.notifier())
                .toggleAnswer(answer, row.question.multipleChoice);
            return;
        }
    }
}

void SessionBuilderPageModel::buildSession() {
    if (navigator() == nullptr || !_valid) return;
    ++_currentKey;
    emit currentKeyChanged();
    startBuiltSession(container());
    navigator()->push(routes::sessionLoading());
}

}  // namespace kinlo
