#pragma once

#include <QtQml/qqmlregistration.h>

#include <QAbstractItemModel>
#include <QString>
#include <QVariantList>

#include <vector>

#include "kinlo_components/common_widgets/ui/async_page_model.h"
#include "kinlo_components/common_widgets/ui/row_list_model.h"
#include "kinlo_components/features/prescriptions/presentation/prescriptions_provider.h"

namespace kinlo {

// One tile of the list: what it shows and the route it opens.
struct PrescriptionTile {
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString imageUrl MEMBER imageUrl)
    Q_PROPERTY(qint64 index MEMBER index)

public:
    qint64 id = 0;
    QString title;
    QString imageUrl;
    // The position in the flattened list, counted segment after segment.
    qint64 index = 0;

    friend bool operator==(const PrescriptionTile&, const PrescriptionTile&) = default;
};

// One body segment as the list shows it: its upper-cased heading and its tiles.
struct PrescriptionGroup {
    QString label;
    std::vector<PrescriptionTile> tiles;

    friend bool operator==(const PrescriptionGroup&, const PrescriptionGroup&) = default;
};

// The groups of the list, tiles numbered by a counter that runs on across segments; segments
// without exercises are listed with no tiles.
std::vector<PrescriptionGroup> prescriptionGroups(const Prescriptions& prescriptions);

// Provides the prescriptions list: its state, the groups (roles `label`, `tiles`), and the
// opening of one exercise.
class PrescriptionsPageModel : public kinlo::AsyncPageModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel* groups READ groups CONSTANT)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY contentChanged)

public:
    explicit PrescriptionsPageModel(QObject* parent = nullptr);

    QAbstractItemModel* groups() { return &_groups; }
    // No exercise in any segment.
    bool isEmpty() const { return _isEmpty; }

    // Pushes the prescription page of the tile at `index` in the flattened list.
    Q_INVOKABLE void open(qint64 index, qint64 prescribedExerciseId);

signals:
    void contentChanged();

protected:
    void start() override;

private:
    RowListModel<PrescriptionGroup> _groups;
    bool _isEmpty = true;
};

}  // namespace kinlo
