/*
 * Holds a flat list of text and data pairs in one vector and serves it to Qt's views. Insertions
 * and removals are bracketed by the begin and end calls, and a changed value is announced by
 * dataChanged, so views stay in step with the vector.
 */
#include "ui/shell/servicelistmodel.h"

void ServiceListModel::append(QVector<Item> items) {
    if (items.isEmpty()) return;
    const int first = int(m_items.size());
    // Qt wants the last row inclusive: three items added to five are rows 5 to 7. An empty batch
    // would put the last row before the first, hence the return above.
    beginInsertRows(QModelIndex(), first, first + int(items.size()) - 1);
    if (m_items.isEmpty())
        m_items = std::move(items);
    else
        m_items.append(items);
    endInsertRows();
}

int ServiceListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant ServiceListModel::data(const QModelIndex& index, int role) const {
    // Refuses an invalid index, another model's index or a row past the end, so the lookup below
    // stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const Item& item = m_items[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return item.text;
    case Qt::UserRole:
        return item.data;
    default:
        return QVariant();
    }
}

bool ServiceListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    Item& item = m_items[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        item.text = value.toString();
        // Both roles share the one text, so both are reported.
        emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
        return true;
    case Qt::UserRole:
        item.data = value;
        emit dataChanged(index, index, {Qt::UserRole});
        return true;
    default:
        return false;
    }
}

Qt::ItemFlags ServiceListModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

bool ServiceListModel::insertRows(int row, int count, const QModelIndex& parent) {
    // A row equal to the size is accepted and inserts at the end.
    if (parent.isValid() || row < 0 || row > m_items.size() || count < 1) return false;
    beginInsertRows(parent, row, row + count - 1);
    m_items.insert(row, count, Item());
    endInsertRows();
    return true;
}

bool ServiceListModel::removeRows(int row, int count, const QModelIndex& parent) {
    // With five items, row 3 and count 2 pass; count 3 is refused.
    if (parent.isValid() || row < 0 || count < 1 || row + count > m_items.size()) return false;
    beginRemoveRows(parent, row, row + count - 1);
    m_items.remove(row, count);
    endRemoveRows();
    return true;
}
