#include "editor/outlinelist.h"

#include <QApplication>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {
// Draws an item's text in two parts split at its first tab, the second at the list's column.
class TabbedLineDelegate : public QStyledItemDelegate {
public:
    explicit TabbedLineDelegate(OutlineList* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear();
        QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

        const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
        const qsizetype tab = text.indexOf(u'\t');
        const QString lead = tab < 0 ? text : text.left(tab);
        const QString command = tab < 0 ? QString() : text.mid(tab + 1);
        const int column = m_list->commandColumn(opt.fontMetrics.horizontalAdvance(lead));

        painter->save();
        painter->setFont(opt.font);
        const bool selected = opt.state & QStyle::State_Selected;
        const QPalette::ColorGroup group =
            (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        painter->setPen(
            opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
        painter->drawText(area, flags, lead);
        if (tab >= 0) painter->drawText(area.adjusted(column, 0, 0, 0), flags, command);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QString text = index.data(Qt::DisplayRole).toString();
        const qsizetype tab = text.indexOf(u'\t');
        if (tab >= 0) {
            const QFontMetrics metrics(m_list->font());
            const int column = m_list->commandColumn(metrics.horizontalAdvance(text.left(tab)));
            size.setWidth(
                qMax(size.width(), column + metrics.horizontalAdvance(text.mid(tab + 1)) + 8));
        }
        return size;
    }

private:
    OutlineList* m_list;
};
} // namespace

OutlineList::OutlineList(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new TabbedLineDelegate(this));
}

void OutlineList::setTabStop(int dialogUnits) {
    m_tabStop = dialogUnits < 0 ? 0 : dialogUnits;
    doItemsLayout();
    viewport()->update();
}

int OutlineList::tabStopPixels() const {
    return m_tabStop * fontMetrics().averageCharWidth() / 4;
}

int OutlineList::commandColumn(int leadWidth) const {
    const int stop = tabStopPixels();
    if (stop <= 0) return leadWidth;
    return (leadWidth / stop + 1) * stop;
}
