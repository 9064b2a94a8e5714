#pragma once
// The items of a service list: a name shown and the header index it stands for (Qt::UserRole).
// A standard item model keeps an object with its own table of roles for each item; a folder
// of a thousand phone files made the start-up build a thousand of them. This keeps two
// values an item and takes a folder's names in one insertion. It also takes what a combo box
// does with its model (insertion, removal, setting a text or the data).
#include <QAbstractListModel>
#include <QString>
#include <QVector>

class ServiceListModel : public QAbstractListModel {
    Q_OBJECT
public:
    struct Item {
        QString text;
        QVariant data;
    };
    using QAbstractListModel::QAbstractListModel;

    // Adds the items at the end, in one insertion.
    void append(QVector<Item> items);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

private:
    QVector<Item> m_items;
};
