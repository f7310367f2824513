#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QVariant>

#include <functional>
#include <utility>
#include <vector>

namespace kinlo {

// The rows of a page as a list model for QML views: each role reads one field of a row. Rows of the
// same count are updated in place (only changed rows report a change), other changes reset.
template <class Row>
class RowListModel final : public QAbstractListModel {
public:
    struct Role {
        QByteArray name;
        std::function<QVariant(const Row&)> read;
    };

    explicit RowListModel(std::vector<Role> roles, QObject* parent = nullptr)
        : QAbstractListModel(parent), _roles(std::move(roles)) {}

    const std::vector<Row>& rows() const { return _rows; }

    void setRows(std::vector<Row> rows) {
        if (rows.size() != _rows.size()) {
            beginResetModel();
            _rows = std::move(rows);
            endResetModel();
            return;
        }
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i] == _rows[i]) continue;
            _rows[i] = std::move(rows[i]);
            const QModelIndex changed = index(static_cast<int>(i));
            emit dataChanged(changed, changed);
        }
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(_rows.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
        const int field = role - Qt::UserRole;
        if (field < 0 || field >= static_cast<int>(_roles.size())) return {};
        return _roles[static_cast<std::size_t>(field)].read(_rows[static_cast<std::size_t>(index.row())]);
    }

    QHash<int, QByteArray> roleNames() const override {
        QHash<int, QByteArray> names;
        for (std::size_t i = 0; i < _roles.size(); ++i) names.insert(Qt::UserRole + static_cast<int>(i), _roles[i].name);
        return names;
    }

private:
    std::vector<Role> _roles;
    std::vector<Row> _rows;
};

}  // namespace kinlo
