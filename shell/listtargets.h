#pragma once
// The controls ReadServiceHeaders can fill: a combo box and a list box carry the header index
// as item data (Qt::UserRole); a text box holds no items, so adding and selecting do nothing.
//
// A service name comes from a phone file and may be of any length; a list shows at most
// MaxShownNameLength characters of it, the last of them "…" when it was cut (text layout of a
// huge string overflows, and nobody reads past a screen's width). The header keeps the whole name.
//
// Adding never raises a selection event (a combo box would otherwise select its first item
// while the list is still being read); selecting always raises exactly one, even when the
// item was already current, because the window loads the chosen service in that event.
#include "phonefile/phonefile.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>

constexpr int MaxShownNameLength = 1000;

// The text itself when it is short enough, else its first MaxShownNameLength - 1 characters
// and "…"; a surrogate pair is never cut in half.
inline QString ShownName(const QString& text) {
    if (text.size() <= MaxShownNameLength) return text;
    qsizetype keep = MaxShownNameLength - 1;
    if (text.at(keep - 1).isHighSurrogate()) --keep;
    return text.left(keep) + QChar(0x2026);
}

class ComboBoxTarget : public ServiceListTarget {
public:
    explicit ComboBoxTarget(QComboBox* box) : m_box(box) {}
    void addServiceItem(const QString& text, int itemData) override {
        const QSignalBlocker blocker(m_box);
        m_box->addItem(ShownName(text), itemData);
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
        auto* item = new QListWidgetItem(ShownName(text));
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
