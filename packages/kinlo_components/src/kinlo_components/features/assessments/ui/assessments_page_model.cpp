#include "kinlo_components/features/assessments/ui/assessments_page_model.h"

#include "kinlo_components/features/assessments/presentation/catalogue_entry.h"
#include "kinlo_components/utils/extensions.h"

namespace kinlo {

namespace {

QVariant text(const std::string& value) { return QString::fromStdString(value); }

}  // namespace

std::vector<CatalogueRow> catalogueRows(const Catalogue& catalogue) {
    std::vector<CatalogueRow> rows;
    for (const auto& category : catalogue) {
        if (!category.name.empty()) {
            CatalogueRow heading;
            heading.kind = CatalogueRow::Kind::heading;
            heading.title = toTitleCase(category.name);
            rows.push_back(std::move(heading));
        }
        for (const auto& info : category.assessmentInfos) {
            rows.push_back({.kind = CatalogueRow::Kind::entry,
                            .title = info.name,
                            .description = info.description,
                            .imageUrl = info.thumbnailUrl,
                            .isComplete = info.isComplete,
                            .entry = info});
        }
    }
    return rows;
}

AssessmentsPageModel::AssessmentsPageModel(QObject* parent)
    : AsyncPageModel(parent),
      _rows({{"kind",
              [](const CatalogueRow& r) {
                  return QVariant(r.kind == CatalogueRow::Kind::heading ? QStringLiteral("heading")
                                                                        : QStringLiteral("entry"));
              }},
             {"title", [](const CatalogueRow& r) { return text(r.title); }},
             {"description", [](const CatalogueRow& r) { return text(r.description); }},
             {"imageUrl", [](const CatalogueRow& r) { return text(r.imageUrl); }},
             {"isComplete", [](const CatalogueRow& r) { return QVariant(r.isComplete); }}}) {}

void AssessmentsPageModel::start() {
    follow<Catalogue>(assessmentsProvider.handle(), [this](const Catalogue& catalogue) {
        _rows.setRows(catalogueRows(catalogue));
    });
}

void AssessmentsPageModel::openEntry(int row) {
    if (navigator() == nullptr || row < 0 || row >= static_cast<int>(_rows.rows().size())) return;
    const CatalogueRow& picked = _rows.rows()[static_cast<std::size_t>(row)];
    if (picked.kind != CatalogueRow::Kind::entry) return;
    // Copied: opening a page may change the rows.
    const assessments_repository::AssessmentInfo entry = picked.entry;
    if (auto route = startCatalogueEntry(container(), entry)) navigator()->push(*route);
}

QString AssessmentCounterModel::textOf(const AssessmentsCounter& counter) {
    return QStringLiteral("%1/%2 complete").arg(counter.completed).arg(counter.total);
}

void AssessmentCounterModel::start() {
    _counter = container().listen<AssessmentsCounter>(
        assessmentsCounterProvider.handle(),
        [this](const AssessmentsCounter& counter) {
            const QString next = textOf(counter);
            if (next == _text) return;
            _text = next;
            emit textChanged();
        },
        true);
}

}  // namespace kinlo
