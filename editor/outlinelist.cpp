/*
 * Shows the flat outline as a two-column tree view and does itself what the tree would otherwise
 * do: indentation, fold arrows, folding, and dragging of branches. Levels come from OutlineModel
 * as data, so the delegate draws the depth and the mouse code computes the same arrow position
 * again to hit it. Public methods and signals speak in outline rows, which outlineRow and
 * lineIndex translate from and to view indexes. Edits are not made here: Delete, F2, double clicks
 * and drops are passed on as signals, while folding is applied to the model directly.
 */
#include "editor/outlinelist.h"

#include "editor/outlinemodel.h"
#include "editor/outlinerules.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>

#include <climits>

namespace {
// Hand-edited files may hold any level; deeper than this still shows, at this depth.
constexpr int DeepestShownLevel = 10;
// Neither column is squeezed below this many pixels while the other has room.
constexpr int MinColumnWidth = 60;

// Used by both the painting and arrowRect, so that an arrow is clickable where it is drawn.
int shownDepth(int level) {
    return qBound(0, level, DeepestShownLevel);
}

// Draws a description cell: indentation for the level, the fold arrow of a line with
// sub-entries, then the description, elided to the room left.
class OutlineDelegate : public QStyledItemDelegate {
public:
    explicit OutlineDelegate(OutlineList* list) : QStyledItemDelegate(list), m_list(list) {}

    // The style first draws the cell without its text, which gives background and selection; arrow
    // and description are then painted on top at the line's depth.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (index.column() != OutlineModel::DescriptionColumn) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        // Left in place, the text would also be drawn by the style, unindented beneath the
        // description.
        opt.text.clear();
        QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

        const int step = m_list->indentation();
        const int indent = shownDepth(index.data(OutlineModel::LevelRole).toInt()) * step;
        const bool selected = opt.state & QStyle::State_Selected;
        if (index.data(OutlineModel::HasSubEntriesRole).toBool()) {
            QStyleOption arrow;
            arrow.initFrom(m_list);
            // With a step of 20 and a row height of 18, a level 2 line has an indent of 40 and an
            // arrow of 12 pixels, centred in its step: it starts at 44, and the description at 40
            // + 20 + 2 = 62.
            const int side = qMin(step, opt.rect.height()) * 2 / 3;
            arrow.rect = QRect(opt.rect.left() + indent + (step - side) / 2,
                               opt.rect.top() + (opt.rect.height() - side) / 2, side, side);
            arrow.palette = opt.palette;
            if (selected)
                arrow.palette.setColor(QPalette::ButtonText,
                                       opt.palette.color(QPalette::HighlightedText));
            const bool collapsed = index.data(OutlineModel::CollapsedRole).toBool();
            style->drawPrimitive(collapsed ? QStyle::PE_IndicatorArrowRight
                                           : QStyle::PE_IndicatorArrowDown,
                                 &arrow, painter, m_list);
        }
        // The arrow's step is left free on lines without an arrow too, so descriptions of one
        // level line up.
        const QRect area = opt.rect.adjusted(indent + step + 2, 0, -2, 0);
        // A deep line in a narrow column may have no room left for text.
        if (area.width() <= 0) return;
        painter->save();
        painter->setFont(opt.font);
        const QPalette::ColorGroup group =
            (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        painter->setPen(
            opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          opt.fontMetrics.elidedText(text, Qt::ElideRight, area.width()));
        painter->restore();
    }

private:
    OutlineList* m_list;
};
} // namespace

OutlineList::OutlineList(QWidget* parent) : QTreeView(parent), m_model(new OutlineModel(this)) {
    // Before the columns are made: the stretched Command column never gets narrower than the
    // size its section had then.
    header()->setMinimumSectionSize(MinColumnWidth / 2);
    header()->setDefaultSectionSize(MinColumnWidth);
    // The selection model connected to below is created by this call, so the order matters.
    setModel(m_model);
    setItemDelegate(new OutlineDelegate(this));
    setUniformRowHeights(true);
    // The model has no parent rows for the tree to expand; folding goes through setCollapsed.
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setTextElideMode(Qt::ElideRight);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);

    QHeaderView* head = header();
    head->setStretchLastSection(true);
    head->setSectionsMovable(false);
    head->setSectionResizeMode(OutlineModel::DescriptionColumn, QHeaderView::Interactive);
    connect(head, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        // Only a resize from outside fitColumns updates the share. A column dragged to 250 of 500
        // pixels stores 0.5 and becomes 400 when the viewport grows to 800.
        if (m_fitting || section != OutlineModel::DescriptionColumn) return;
        const int room = viewport()->width();
        if (room > 0) m_descriptionShare = qBound(0.0, double(size) / room, 1.0);
        fitColumns();
    });

    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                emit currentRowChanged(m_model->outlineRow(current));
            });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        const int row = m_model->outlineRow(index);
        if (row >= 0) emit lineDoubleClicked(row);
    });
}

int OutlineList::count() const {
    return m_model->count();
}

int OutlineList::currentRow() const {
    return m_model->outlineRow(currentIndex());
}

// A row outside the outline clears both selection and current line. Folded branches around the
// line are opened before its index is taken, because unfolding changes which lines are shown.
void OutlineList::setCurrentRow(int row) {
    if (row < 0 || row >= count()) {
        selectionModel()->clear();
        return;
    }
    revealLine(row);
    const QModelIndex index = m_model->lineIndex(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
    scrollTo(index);
}

QString OutlineList::lineText(int row) const {
    return m_model->lineText(row);
}

int OutlineList::itemData(int row) const {
    return m_model->slotAt(row);
}

// Spans both columns, in viewport coordinates; empty for a line that is folded away or does not
// exist.
QRect OutlineList::lineRect(int row) const {
    if (row < 0 || row >= count() || isFoldedAway(row)) return {};
    const QRect first = visualRect(m_model->lineIndex(row, 0));
    const QRect last = visualRect(m_model->lineIndex(row, OutlineModel::ColumnCount - 1));
    return first.united(last);
}

// ---- folding ----

bool OutlineList::isFoldedAway(int row) const {
    return m_model->isFoldedAway(row);
}

bool OutlineList::isCollapsed(int row) const {
    return m_model->isCollapsed(row);
}

void OutlineList::setCollapsed(int row, bool collapsed) {
    // Folding needs sub-entries, but unfolding is let through regardless, so a fold mark can still
    // be removed from a line that has lost them.
    if (collapsed && !m_model->hasSubEntries(row)) return;
    // Counted before the fold: the view moves a current line that goes out of it.
    const int current = currentRow();
    const bool inside = collapsed && current > row && current < BranchEnd(*m_model, row);
    m_model->setCollapsed(row, collapsed);
    // A current line inside the folded branch hands over to the branch's head. setCurrentRow opens
    // only lines above its row, so the new fold stays closed.
    if (inside) setCurrentRow(row);
}

// Walks up and unfolds just the ancestors, lowering level at each one found. With levels 0, 1, 2,
// 1, 2 and row 4, rows 3 and 0 are unfolded while rows 2 and 1 are passed over. Level 0 ends the
// walk, as nothing can lie above it.
void OutlineList::revealLine(int row) {
    if (m_model->collapsedCount() == 0 || row <= 0 || row >= count()) return;
    int level = m_model->levelAt(row);
    for (int above = row - 1; above >= 0 && level > 0; --above) {
        const int l = m_model->levelAt(above);
        if (l >= level) continue;
        m_model->setCollapsed(above, false);
        level = l;
    }
}

bool OutlineList::isRowHidden(int row, const QModelIndex& parent) const {
    return !parent.isValid() && isFoldedAway(row);
}

// The area that reacts to clicks: one whole step wide and the full row high, so larger than the
// arrow drawn in it. Empty when the line has no arrow to show.
QRect OutlineList::arrowRect(int row) const {
    if (!m_model->hasSubEntries(row) || isFoldedAway(row)) return {};
    const QRect cell = visualRect(m_model->lineIndex(row, OutlineModel::DescriptionColumn));
    const int step = indentation();
    return QRect(cell.left() + shownDepth(m_model->levelAt(row)) * step, cell.top(), step,
                 cell.height());
}

int OutlineList::arrowRowAt(QPoint pos) const {
    const QModelIndex index = indexAt(pos);
    if (!index.isValid() || index.column() != OutlineModel::DescriptionColumn) return -1;
    const int row = m_model->outlineRow(index);
    return arrowRect(row).contains(pos) ? row : -1;
}

// ---- mouse and keys ----

void OutlineList::mousePressEvent(QMouseEvent* e) {
    // A press on an arrow is kept from the tree view, so it does not select the line or begin a
    // drag.
    const int row = e->button() == Qt::LeftButton ? arrowRowAt(e->position().toPoint()) : -1;
    if (row >= 0) {
        setCollapsed(row, !isCollapsed(row));
        e->accept();
        return;
    }
    QTreeView::mousePressEvent(e);
}

// The second click of a double click on an arrow folds or unfolds again, as a press would.
void OutlineList::mouseDoubleClickEvent(QMouseEvent* e) {
    const int row = e->button() == Qt::LeftButton ? arrowRowAt(e->position().toPoint()) : -1;
    if (row >= 0) {
        setCollapsed(row, !isCollapsed(row));
        e->accept();
        return;
    }
    QTreeView::mouseDoubleClickEvent(e);
}

// Left folds an unfolded line, or goes to the line it belongs to; Right unfolds a folded line,
// or goes to its first sub-entry. Delete and F2 are the editor's to act on.
void OutlineList::keyPressEvent(QKeyEvent* e) {
    const int row = currentRow();
    // The keypad modifier is masked out so that Del on the numeric keypad works as well.
    if (row >= 0 && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
        (e->key() == Qt::Key_Delete || e->key() == Qt::Key_F2)) {
        if (e->key() == Qt::Key_Delete)
            emit deletePressed();
        else
            emit editPressed(row);
        e->accept();
        return;
    }
    if (row >= 0 && e->modifiers() == Qt::NoModifier &&
        (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right)) {
        const bool hasSub = m_model->hasSubEntries(row);
        if (e->key() == Qt::Key_Left) {
            if (hasSub && !isCollapsed(row)) {
                setCollapsed(row, true);
            } else {
                const int level = m_model->levelAt(row);
                int above = row - 1;
                // The line it belongs to is the nearest one above with a smaller level. A
                // top-level line finds none and the current line stays.
                while (above >= 0 && m_model->levelAt(above) >= level)
                    --above;
                if (above >= 0) setCurrentRow(above);
            }
        } else if (hasSub) {
            // hasSubEntries means that the next line is deeper, so row + 1 is the first sub-entry.
            if (isCollapsed(row))
                setCollapsed(row, false);
            else
                setCurrentRow(row + 1);
        }
        e->accept();
        return;
    }
    QTreeView::keyPressEvent(e);
}

// ---- dragging a branch ----

// The view's own drag would remove the dragged rows once the drop reports a move; the editor
// moves the branch itself, so the drag only carries it.
void OutlineList::startDrag(Qt::DropActions) {
    const int row = currentRow();
    if (row < 0) return;
    // One index is enough: the model puts the whole branch of that row into the data.
    QMimeData* data = m_model->mimeData({m_model->lineIndex(row, 0)});
    if (!data) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // The result is not used, since the move is requested by dropEvent through branchDropped.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

// The upper half of a line means the gap above it, the lower half the gap below. For a line at 40
// with height 20 the centre is 49, so y = 45 gives the shown line before it and y = 52 the line
// itself. Below the last line, the last shown line is returned. Stepping back is done on shown
// rows, which skips lines folded away.
int OutlineList::lineAboveDrop(QPoint pos) const {
    const QModelIndex index = indexAt(pos);
    if (!index.isValid()) return m_model->outlineRow(m_model->shownCount() - 1);
    if (pos.y() < visualRect(index).center().y()) return m_model->outlineRow(index.row() - 1);
    return m_model->outlineRow(index);
}

void OutlineList::dropEvent(QDropEvent* e) {
    // Data that did not come from this model is refused.
    const int source = m_model->draggedRow(e->mimeData());
    if (source < 0) {
        e->ignore();
        return;
    }
    e->setDropAction(Qt::MoveAction);
    e->accept();
    // The base class is not called, so its closing steps are done here: scrolling stops, the
    // dragging state ends, and the repaint removes the drop indicator. The signal comes last, when
    // the view is idle again and its lines may change.
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
    emit branchDropped(source, lineAboveDrop(e->position().toPoint()));
}

// ---- columns ----

void OutlineList::resizeEvent(QResizeEvent* e) {
    QTreeView::resizeEvent(e);
    fitColumns();
}

// Applies the stored share within limits. At 200 pixels a share of 0.75 asks for 150 but gets 140,
// leaving Command its 60; at 80 pixels both limits meet at 40. The share itself is not altered, so
// the proportion returns when the list widens.
void OutlineList::fitColumns() {
    const int room = viewport()->width();
    if (room <= 0) return;
    const int low = qMin(MinColumnWidth, room / 2);
    const int width = qBound(low, int(room * m_descriptionShare), room - low);
    if (header()->sectionSize(OutlineModel::DescriptionColumn) == width) return;
    // resizeSection reports back through sectionResized; without the flag the limited width would
    // be stored as the user's chosen share.
    const QScopedValueRollback<bool> fitting(m_fitting, true);
    header()->resizeSection(OutlineModel::DescriptionColumn, width);
}
