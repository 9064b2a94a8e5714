#pragma once
// The controls ReadServiceHeaders can fill: a combo box and a list box carry the header index
// as item data (Qt::UserRole); a text box holds no items, so adding and selecting do nothing.
//
// Adding never raises a selection event (a combo box would otherwise select its first item
// while the list is still being read); selecting always raises exactly one, even when the
// item was already current, because the window loads the chosen service in that event.
// A list shows at most the first thousand characters of a name (ShownText).
#include "core/phonefile.h"
#include "core/showntext.h"
#include "ui/shell/servicelistmodel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>

class ComboBoxTarget : public ServiceListTarget {
public:
    explicit ComboBoxTarget(QComboBox* box) : m_box(box) {}
    void addServiceItem(const QString& text, int itemData) override {
        const QSignalBlocker blocker(m_box);
        m_box->addItem(ShownText(text), itemData);
    }
    // A box with the service list's own model takes them in one insertion (the dialer's
    // does): adding a thousand items one by one has the box react to each. Any other box gets
    // them one by one.
    void addServiceItems(const QVector<Item>& items) override {
        auto* list = qobject_cast<ServiceListModel*>(m_box->model());
        if (!list) {
            ServiceListTarget::addServiceItems(items);
            return;
        }
        QVector<ServiceListModel::Item> rows;
        rows.reserve(items.size());
        for (const Item& item : items)
            rows.append({ShownText(item.text), item.itemData});
        const QSignalBlocker blocker(m_box);
        list->append(std::move(rows));
    }
    void selectServiceItem(int index) override {
        if (index < 0 || index >= m_box->count()) return;
        {
            const QSignalBlocker blocker(m_box);
            m_box->setCurrentIndex(-1);
        }
        m_box->setCurrentIndex(index);
    }

private:
    QComboBox* m_box;
};

class ListWidgetTarget : public ServiceListTarget {
public:
    explicit ListWidgetTarget(QListWidget* list) : m_list(list) {}
    void addServiceItem(const QString& text, int itemData) override {
        const QSignalBlocker blocker(m_list);
        auto* item = new QListWidgetItem(ShownText(text));
        item->setData(Qt::UserRole, itemData);
        m_list->addItem(item);
    }
    void selectServiceItem(int index) override {
        if (index < 0 || index >= m_list->count()) return;
        {
            const QSignalBlocker blocker(m_list);
            m_list->setCurrentRow(-1);
        }
        m_list->setCurrentRow(index);
    }

private:
    QListWidget* m_list;
};

class LineEditTarget : public ServiceListTarget {
public:
    explicit LineEditTarget(QLineEdit*) {}
    void addServiceItem(const QString&, int) override {}
    void selectServiceItem(int) override {}
};
