#include "kinlo_components/features/prescriptions/ui/prescriptions_page_model.h"

#include "kinlo_components/navigation/routes.h"

namespace kinlo {

std::vector<PrescriptionGroup> prescriptionGroups(const Prescriptions& prescriptions) {
    std::vector<PrescriptionGroup> groups;
    qint64 counter = 0;
    for (const BodySegmentExercise& segment : prescriptions) {
        PrescriptionGroup group{QString::fromStdString(segment.label).toUpper(), {}};
        for (const PrescribedExercise& exercise : segment.prescribedExercises) {
            group.tiles.push_back({exercise.id, QString::fromStdString(exercise.name),
                                   QString::fromStdString(exercise.exerciseImage), counter++});
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

PrescriptionsPageModel::PrescriptionsPageModel(QObject* parent)
    : AsyncPageModel(parent),
      _groups({{"label", [](const PrescriptionGroup& g) { return QVariant(g.label); }},
               {"tiles", [](const PrescriptionGroup& g) {
                    QVariantList tiles;
                    for (const PrescriptionTile& tile : g.tiles) tiles.push_back(QVariant::fromValue(tile));
                    return QVariant(tiles);
                }}}) {}

void PrescriptionsPageModel::open(qint64 index, qint64 prescribedExerciseId) {
    if (navigator() == nullptr) return;
    navigator()->push(routes::prescription(prescribedExerciseId, index));
}

void PrescriptionsPageModel::start() {
    follow<Prescriptions>(prescriptionsProvider.handle(), [this](const Prescriptions& prescriptions) {
        std::vector<PrescriptionGroup> groups = prescriptionGroups(prescriptions);
        bool empty = true;
        for (const auto& group : groups) empty = empty && group.tiles.empty();
        _groups.setRows(empty ? std::vector<PrescriptionGroup>{} : std::move(groups));
        _isEmpty = empty;
        emit contentChanged();
    });
}

}  // namespace kinlo
