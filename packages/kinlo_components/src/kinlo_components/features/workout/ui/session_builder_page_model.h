#pragma once

#include <QtQml/qqmlregistration.h>

#include <QAbstractItemModel>
#include <QVariantList>

#include "kinlo_components/common_widgets/ui/async_page_model.h"
#include "kinlo_components/common_widgets/ui/row_list_model.h"
#include "kinlo_components/features/workout/domain/workout_question.h"

namespace kinlo {

// Provides the session builder: its four questions (roles `questionId`, `type`, `question`, `icon`,
// `answersSelected`, `multipleChoice`, `canOpen`, `buttonWidth`, `buttonHeight` and `answers`, a
// list of {answerId, description, selected}), whether a session can be built, and the actions.
class SessionBuilderPageModel : public kinlo::AsyncPageModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel* questions READ questions CONSTANT)
    Q_PROPERTY(bool valid READ valid NOTIFY validChanged)
    // A new key closes every tile (the list is made anew).
    Q_PROPERTY(int currentKey READ currentKey NOTIFY currentKeyChanged)

public:
    explicit SessionBuilderPageModel(QObject* parent = nullptr);

    QAbstractItemModel* questions() { return &_questions; }
    bool valid() const { return _valid; }
    int currentKey() const { return _currentKey; }

    // A tap on an answer button.
    Q_INVOKABLE void toggleAnswer(qint64 questionId, qint64 answerId);
    // "BUILD SESSION": does nothing unless the answers allow building.
    Q_INVOKABLE void buildSession();

    // Whether the tile at `index` of `questions` can be opened: the first, or one whose previous
    // question has an answer.
    static bool canOpen(const std::vector<WorkoutQuestion>& questions, std::size_t index);

signals:
    void validChanged();
    void currentKeyChanged();

protected:
    void start() override;

private:
    struct Row {
        WorkoutQuestion question;
        bool canOpen = false;
        friend bool operator==(const Row&, const Row&) = default;
    };
    void show(const std::vector<WorkoutQuestion>& questions);

    RowListModel<Row> _questions;
    bool _valid = false;
    int _currentKey = 0;
    Subscription _validUnit;
};

}  // namespace kinlo
