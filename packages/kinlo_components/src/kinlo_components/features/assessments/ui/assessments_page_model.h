#pragma once

#include <QtQml/qqmlregistration.h>

#include <QAbstractItemModel>
#include <QString>

#include <string>
#include <vector>

#include "assessments_repository/models/assessment_info.h"
#include "kinlo_components/common_widgets/ui/async_page_model.h"
#include "kinlo_components/common_widgets/ui/row_list_model.h"
#include "kinlo_components/features/assessments/presentation/assessments_provider.h"

namespace kinlo {

// One row of the catalogue list: a category heading or an entry.
struct CatalogueRow {
    enum class Kind { heading, entry };

    Kind kind = Kind::entry;
    // The heading in title case, or the entry's name.
    std::string title;
    std::string description;
    std::string imageUrl;
    bool isComplete = false;
    assessments_repository::AssessmentInfo entry;

    friend bool operator==(const CatalogueRow&, const CatalogueRow&) = default;
};

// The catalogue flattened into rows, in order: a heading for each named category, then its entries.
std::vector<CatalogueRow> catalogueRows(const Catalogue& catalogue);

// Provides the catalogue page: which view shows, and the rows (roles `kind` "heading" / "entry",
// `title`, `description`, `imageUrl`, `isComplete`).
class AssessmentsPageModel : public kinlo::AsyncPageModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel* rows READ rows CONSTANT)

public:
    explicit AssessmentsPageModel(QObject* parent = nullptr);

    QAbstractItemModel* rows() { return &_rows; }

    // A tap on row `row`: counts the start, then opens the entry's assessment or series page.
    Q_INVOKABLE void openEntry(int row);

protected:
    void start() override;

private:
    RowListModel<CatalogueRow> _rows;
};

// The "n/m complete" line under the catalogue title; 0/0 while the catalogue loads.
class AssessmentCounterModel : public kinlo::PageModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)

public:
    using PageModel::PageModel;

    QString text() const { return _text; }
    static QString textOf(const AssessmentsCounter& counter);

signals:
    void textChanged();

protected:
    void start() override;

private:
    QString _text = textOf({});
    Subscription _counter;
};

}  // namespace kinlo
