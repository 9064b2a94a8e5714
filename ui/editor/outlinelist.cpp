/*
 * Shows a flat outline as a two-column table whose rows are placed by arithmetic: a row's number
 * times one shared height, less the scroll bar's pixel value. Painting, hit tests, scrolling and
 * selection all go through that sum, so they must agree on it. Two row numbers are in use: outline
 * rows, which count folded lines too and are what the public methods and signals carry, and view
 * rows, which count shown lines; the model translates between them. Clicks and keys fold lines or
 * move the current one, while deleting, editing and moving a branch leave as signals for the
 * receiver to carry out.
 */
#include "ui/editor/outlinelist.h"

#include "core/outlinerules.h"
#include "ui/editor/outlinemodel.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <climits>

namespace {
// Hand-edited files may hold any level; deeper than this still shows, at this depth.
constexpr int DeepestShownLevel = 10;
// The cells the accessibility bridge may have gathered before it is told to let them go.
constexpr int AccessibleCellsKept = 16;
// Neither column is squeezed below this many pixels while the other has room.
constexpr int MinColumnWidth = 60;

// Used by both the painting and arrowRect, so that an arrow is clicked where it is drawn. A level
// of -3 gives 0, and 25 gives 10.
int shownDepth(int level) {
    return qBound(0, level, DeepestShownLevel);
}

// Draws a description cell: indentation for the level, the fold arrow of a line with
// sub-entries, then the description, elided to the room left.
class OutlineDelegate : public QStyledItemDelegate {
public:
    explicit OutlineDelegate(OutlineList* list) : QStyledItemDelegate(list), m_list(list) {}

    // The style draws the cell without its text, then the arrow and the indented text go on top.
    // Columns other than the description take the standard path.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (index.column() != OutlineModel::DescriptionColumn) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        // Emptied so that the style paints just the background and selection; otherwise the text
        // would appear a second time, without its indentation.
        opt.text.clear();
        QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

        const int step = m_list->indentation();
        const int indent = shownDepth(index.data(OutlineModel::LevelRole).toInt()) * step;
        const bool selected = opt.state & QStyle::State_Selected;
        if (index.data(OutlineModel::HasSubEntriesRole).toBool()) {
            QStyleOption arrow;
            arrow.initFrom(m_list);
            // The arrow is a square centred in one indentation step. With a step of 20 and a row
            // 18 high, side is 12, so at level 2 it starts 40 + 4 pixels from the cell's left edge
            // and 3 below its top.
            const int side = qMin(step, opt.rect.height()) * 2 / 3;
            arrow.rect = QRect(opt.rect.left() + indent + (step - side) / 2,
                               opt.rect.top() + (opt.rect.height() - side) / 2, side, side);
            arrow.palette = opt.palette;
            // On a selected line the arrow takes the colour of the selected text, to stand out
            // from the highlight as the text does.
            if (selected)
                arrow.palette.setColor(QPalette::ButtonText,
                                       opt.palette.color(QPalette::HighlightedText));
            const bool collapsed = index.data(OutlineModel::CollapsedRole).toBool();
            style->drawPrimitive(collapsed ? QStyle::PE_IndicatorArrowRight
                                           : QStyle::PE_IndicatorArrowDown,
                                 &arrow, painter, m_list);
        }
        // The step for the arrow is left free on lines without one too, so that lines of the same
        // level align. At level 2 with a step of 20 the text starts 62 pixels in.
        const QRect area = opt.rect.adjusted(indent + step + 2, 0, -2, 0);
        // A deep level in a narrow column can leave no room at all; the arrow is already drawn by
        // then and the text is left out.
        if (area.width() <= 0) return;
        // paintEvent uses one painter for all its cells, so the font and pen set here must not
        // carry over to the next one.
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
    // Also the delegate's parent, so it outlives the delegate. It supplies the indentation step
    // and the widget the arrow is styled for.
    OutlineList* m_list;
};
} // namespace

// A model made here is the view's child and goes with it. A model passed in must outlive the view,
// which keeps a plain pointer to it.
OutlineList::OutlineList(OutlineModel* model, QWidget* parent)
    : QTableView(parent), m_model(model ? model : new OutlineModel(this)) {
    m_indentation = style()->pixelMetric(QStyle::PM_TreeViewIndentation, nullptr, this);
    // Before the columns are made: the stretched Command column never gets narrower than the
    // size its section had then.
    header()->setMinimumSectionSize(MinColumnWidth / 2);
    header()->setDefaultSectionSize(MinColumnWidth);
    header()->setHighlightSections(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Must come before the connections below: the selection model they use belongs to the model
    // set here.
    setModel(m_model);
    // The row header would keep a record per row and move them all on every change.
    verticalHeader()->setModel(&m_noRows);
    verticalHeader()->hide();
    setCornerButtonEnabled(false);
    // QTableView gives no access to its corner button, so it is looked up as a button directly
    // under the view.
    for (QWidget* corner : findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly))
        corner->hide();
    setShowGrid(false);
    setWordWrap(false);
    setItemDelegate(new OutlineDelegate(this));
    setEditTriggers(NoEditTriggers);
    // Tab leaves the outline for the next control, as in a list.
    setTabKeyNavigation(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setTextElideMode(Qt::ElideRight);
    // fitColumns makes the two columns share the viewport's width, so there is nothing to scroll
    // to sideways; horizontalOffset relies on this.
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
    // A width the user drags becomes a share, which later resizes keep. In a viewport of 400,
    // dragging to 300 stores 0.75. Dragging to 390 stores 0.975, but fitColumns brings the column
    // back to 340 so that Command keeps its 60 pixels. Changes made by fitColumns itself are
    // passed over through m_fitting, or they would overwrite the share.
    connect(head, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (m_fitting || section != OutlineModel::DescriptionColumn) return;
        const int room = viewport()->width();
        if (room > 0) m_descriptionShare = qBound(0.0, double(size) / room, 1.0);
        fitColumns();
    });

    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // Counted just while accessibility is in use, as no cells gather in the bridge
                // otherwise.
                if (QAccessible::isActive()) ++m_accessibleCells;
                emit currentRowChanged(m_model->outlineRow(current));
            });
    // The accessibility bridge keeps an interface for every cell it was told of (each line
    // that was current or selected) and renumbers all of them on every row put in or taken
    // out: over a session the cost of one Insert grows with the lines visited. Before a change
    // of rows, once enough have gathered, the bridge is told to let them go; a screen reader
    // asks again for the cells it shows.
    for (auto signal :
         {&QAbstractItemModel::rowsAboutToBeInserted, &QAbstractItemModel::rowsAboutToBeRemoved})
        connect(m_model, signal, this, [this] {
            if (m_accessibleCells < AccessibleCellsKept || !QAccessible::isActive()) return;
            // Counting starts over from here, so the reset comes once per sixteen or more visited
            // lines and not on each insertion.
            m_accessibleCells = 0;
            QAccessibleTableModelChangeEvent reset(this,
                                                   QAccessibleTableModelChangeEvent::ModelReset);
            QAccessible::updateAccessibility(&reset);
        });
    // The view keeps no record per row: the scroll range follows the row count.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_model, signal, this, [this] {
            updateGeometries();
            viewport()->update();
        });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // Cleared before updateGeometries, which asks for the row height and so measures it again
        // from the new contents.
        m_rowHeight = 0;
        updateGeometries();
        viewport()->update();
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

// A row outside the outline, -1 included, clears both the selection and the current index.
void OutlineList::setCurrentRow(int row) {
    if (row < 0 || row >= count()) {
        selectionModel()->clear();
        return;
    }
    // Must come first: a folded line is no row of the view, so it has no place to select or scroll
    // to until the lines above it are unfolded.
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
    // Folding a line without sub-entries does nothing; unfolding is let through for any line.
    if (collapsed && !m_model->hasSubEntries(row)) return;
    // Counted before the fold: the view moves a current line that goes out of it.
    const int current = currentRow();
    // BranchEnd is the row just past the branch. If row 4 has sub-entries 5 to 7, it gives 8, so a
    // current row of 6 is inside and the selection passes to 4.
    const bool inside = collapsed && current > row && current < BranchEnd(*m_model, row);
    m_model->setCollapsed(row, collapsed);
    if (inside) setCurrentRow(row);
}

// Walks upwards and unfolds each line with a lower level than the last one taken, which picks out
// the ancestors and skips siblings. For levels 0, 1, 2, 2 and row 3, row 2 is skipped, rows 1 and
// 0 are unfolded, and the walk ends at level 0. The line itself stays folded if it was. With
// nothing folded the walk is saved altogether.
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

// Covers the full step and the full row height, more than the arrow painted inside it, so that a
// click close by counts too.
QRect OutlineList::arrowRect(int row) const {
    if (!m_model->hasSubEntries(row) || isFoldedAway(row)) return {};
    const QRect cell = visualRect(m_model->lineIndex(row, OutlineModel::DescriptionColumn));
    const int step = indentation();
    return QRect(cell.left() + shownDepth(m_model->levelAt(row)) * step, cell.top(), step,
                 cell.height());
}

// Gives the outline row, or -1 when pos is off the rows, in the other column or beside the arrow.
// A line without sub-entries gives -1 as well, since its arrowRect is empty and contains no point.
int OutlineList::arrowRowAt(QPoint pos) const {
    const QModelIndex index = indexAt(pos);
    if (!index.isValid() || index.column() != OutlineModel::DescriptionColumn) return -1;
    const int row = m_model->outlineRow(index);
    return arrowRect(row).contains(pos) ? row : -1;
}

// ---- mouse and keys ----

void OutlineList::mousePressEvent(QMouseEvent* e) {
    const int row = e->button() == Qt::LeftButton ? arrowRowAt(e->position().toPoint()) : -1;
    // A press on an arrow is not passed on, so it neither selects the line nor starts a drag.
    if (row >= 0) {
        setCollapsed(row, !isCollapsed(row));
        e->accept();
        return;
    }
    QTableView::mousePressEvent(e);
}

// The second click of a double click on an arrow folds or unfolds again, as a press would.
void OutlineList::mouseDoubleClickEvent(QMouseEvent* e) {
    const int row = e->button() == Qt::LeftButton ? arrowRowAt(e->position().toPoint()) : -1;
    // Not passed on either, so that folding quickly does not also send lineDoubleClicked.
    if (row >= 0) {
        setCollapsed(row, !isCollapsed(row));
        e->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(e);
}

// Left folds an unfolded line, or goes to the line it belongs to; Right unfolds a folded line,
// or goes to its first sub-entry. Delete and F2 are the editor's to act on.
void OutlineList::keyPressEvent(QKeyEvent* e) {
    const int row = currentRow();
    // The keypad's Del key comes with KeypadModifier, which is masked out so that it works like
    // the main one. Without a current line these keys go to the table view.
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
                // The line it belongs to is the nearest one above with a lower level. For levels
                // 0, 1, 1 and row 2, row 1 is passed over and row 0 becomes current. A line at
                // level 0 finds none and stays current.
                const int level = m_model->levelAt(row);
                int above = row - 1;
                while (above >= 0 && m_model->levelAt(above) >= level)
                    --above;
                if (above >= 0) setCurrentRow(above);
            }
        } else if (hasSub) {
            if (isCollapsed(row))
                setCollapsed(row, false);
            else
                setCurrentRow(row + 1);
        }
        // Accepted even when there was nowhere to go, so the key ends here and does not reach the
        // table view.
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}

// ---- dragging a branch ----

// The view's own drag would remove the dragged rows once the drop reports a move; the editor
// moves the branch itself, so the drag only carries it.
void OutlineList::startDrag(Qt::DropActions) {
    const int row = currentRow();
    if (row < 0) return;
    // Just the current line's index is handed over; dropEvent gets the source row back from the
    // data through draggedRow.
    QMimeData* data = m_model->mimeData({m_model->lineIndex(row, 0)});
    if (!data) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

// The upper half of a row means the gap above it, the lower half the gap below. Over view row 3
// that gives the line of view row 2 or of view row 3, translated to an outline row, which is
// higher when lines before it are folded. Below the last row the branch goes to the end.
int OutlineList::lineAboveDrop(QPoint pos) const {
    const QModelIndex index = indexAt(pos);
    if (!index.isValid()) return m_model->outlineRow(m_model->shownCount() - 1);
    if (pos.y() < visualRect(index).center().y()) return m_model->outlineRow(index.row() - 1);
    return m_model->outlineRow(index);
}

void OutlineList::dropEvent(QDropEvent* e) {
    // A negative row means the data holds no line this model can move, and the drop is refused.
    const int source = m_model->draggedRow(e->mimeData());
    if (source < 0) {
        e->ignore();
        return;
    }
    e->setDropAction(Qt::MoveAction);
    e->accept();
    // The base class's drop handling is not called, so what it would tidy up is done here:
    // auto-scrolling stops, the view leaves its dragging state and the gap line goes.
    m_dropGap = -1;
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
    // Sent last, when the drag state is already cleared, because the receiver may change the rows
    // at once.
    emit branchDropped(source, lineAboveDrop(e->position().toPoint()));
}

// ---- columns ----

void OutlineList::resizeEvent(QResizeEvent* e) {
    QTableView::resizeEvent(e);
    // After the base call, so that the columns are fitted to the viewport's new width.
    fitColumns();
}

// ---- rows of one height, laid out by their number ----

int OutlineList::rowHeight() const {
    // Measured on the first row when first needed, then kept until the model is reset. With no row
    // to measure, the font's height plus 2 stands in, which also keeps the divisions by this value
    // valid.
    if (m_rowHeight <= 0) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const QModelIndex first = m_model->index(0, 0);
        int height = 0;
        if (first.isValid()) height = itemDelegate()->sizeHint(option, first).height();
        if (height <= 0) height = fontMetrics().height() + 2;
        m_rowHeight = height;
    }
    return m_rowHeight;
}

// Takes a viewport coordinate and gives a view row, or -1 above the first or below the last. The
// sign is tested separately because integer division rounds towards zero: -5 / 20 is 0 and would
// pass for the first row.
int OutlineList::rowAtY(int y) const {
    const int row = (y + verticalOffset()) / rowHeight();
    return y + verticalOffset() < 0 || row >= m_model->shownCount() ? -1 : row;
}

// The column's place comes from the header and the row's from its number, so rows scrolled out of
// view get a rectangle too, outside the viewport.
QRect OutlineList::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != m_model) return {};
    return QRect(header()->sectionViewportPosition(index.column()),
                 index.row() * rowHeight() - verticalOffset(),
                 header()->sectionSize(index.column()), rowHeight());
}

QModelIndex OutlineList::indexAt(const QPoint& point) const {
    const int row = rowAtY(point.y());
    const int column = header()->logicalIndexAt(point.x());
    return row < 0 || column < 0 ? QModelIndex() : m_model->index(row, column);
}

void OutlineList::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid() || index.model() != m_model) return;
    const int height = rowHeight();
    const int top = index.row() * height;
    const int room = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    int value = bar->value();
    switch (hint) {
    case PositionAtTop:
        value = top;
        break;
    case PositionAtBottom:
        value = top + height - room;
        break;
    case PositionAtCenter:
        value = top - (room - height) / 2;
        break;
    // Scrolls as little as possible. With rows of 20, a viewport of 100 and the bar at 0, row 7
    // covers 140 to 160, so the bar goes to 60 and the row ends at the lower edge. A row already
    // in full view leaves the bar alone.
    case EnsureVisible:
        if (top < value)
            value = top;
        else if (top + height > value + room)
            value = top + height - room;
        break;
    }
    bar->setValue(qBound(bar->minimum(), value, bar->maximum()));
}

int OutlineList::horizontalOffset() const {
    return 0;
}

// The scroll bar counts pixels, not rows, so its value can be subtracted from row positions
// directly.
int OutlineList::verticalOffset() const {
    return verticalScrollBar()->value();
}

// Folded lines are not rows of the view, so any index it has is a shown one.
bool OutlineList::isIndexHidden(const QModelIndex&) const {
    return false;
}

// Repaints the whole viewport, as rows are placed from the scroll value each time they are drawn.
// A sideways move changes nothing.
void OutlineList::scrollContentsBy(int, int dy) {
    if (dy != 0) viewport()->update();
}

void OutlineList::updateGeometries() {
    QHeaderView* head = header();
    const int headHeight =
        head->isHidden() ? 0 : qMax(head->minimumHeight(), head->sizeHint().height());
    // Makes room for the column header above the rows. The viewport's geometry is read after this,
    // because the margin moves and shrinks it.
    setViewportMargins(0, headHeight, 0, 0);
    const QRect area = viewport()->geometry();
    head->setGeometry(area.left(), area.top() - headHeight, area.width(), headHeight);
    QScrollBar* bar = verticalScrollBar();
    const int room = viewport()->height();
    bar->setSingleStep(rowHeight());
    bar->setPageStep(qMax(1, room));
    // Worked out in 64 bits: 150 million rows of 20 pixels make 3 billion, more than an int holds.
    // The range is then cut to what the scroll bar can take, and is 0 when all rows fit.
    const qint64 length = qint64(m_model->shownCount()) * rowHeight();
    bar->setRange(0, int(qBound<qint64>(0, length - room, qint64(INT_MAX))));
    // Passes over QTableView's own version, which would lay out by the row header, and that has no
    // rows here.
    QAbstractItemView::updateGeometries();
}

QModelIndex OutlineList::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers) {
    const int rows = m_model->shownCount();
    if (rows == 0) return {};
    const QModelIndex current = currentIndex();
    // With no current row the count starts from -1, so moving down lands on row 0.
    const int row = current.isValid() ? current.row() : -1;
    const int column = current.isValid() ? current.column() : 0;
    // One row less than fits, so that a row of the old page stays in view: 200 pixels with rows of
    // 20 move by 9.
    const int page = qMax(1, viewport()->height() / rowHeight() - 1);
    int next = row;
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        next = row < 0 ? 0 : row - 1;
        break;
    case MoveDown:
    case MoveNext:
        next = row + 1;
        break;
    case MovePageUp:
        next = row - page;
        break;
    case MovePageDown:
        next = row < 0 ? page : row + page;
        break;
    case MoveHome:
        next = 0;
        break;
    case MoveEnd:
        next = rows - 1;
        break;
    case MoveLeft:
    // The whole row is selected, so moving between columns has no meaning here; keyPressEvent
    // handles plain Left and Right before they get this far.
    case MoveRight:
        return current;
    }
    // Steps past either end stop at the first or last shown row.
    return m_model->index(qBound(0, next, rows - 1), column);
}

void OutlineList::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    const QRect r = rect.normalized();
    int top = rowAtY(r.top()), bottom = rowAtY(r.bottom());
    if (top < 0 && bottom < 0) return;
    // The rectangle is normalized, so a top without a row lies above the first one and a bottom
    // without a row lies below the last; the selection is cut to the rows there are.
    if (top < 0) top = 0;
    if (bottom < 0) bottom = m_model->shownCount() - 1;
    const QItemSelection selection(m_model->index(top, 0),
                                   m_model->index(bottom, OutlineModel::ColumnCount - 1));
    selectionModel()->select(selection, command);
}

QRegion OutlineList::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    const QRect room = viewport()->rect();
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid()) continue;
        const QRect top = visualRect(m_model->index(range.top(), 0));
        // Both edges are held to one pixel outside the viewport, so a long selection gives a small
        // rectangle. A range wholly out of view ends up with its bottom above y and adds nothing.
        const int y = qMax(room.top() - 1, top.top());
        const int bottom =
            qMin(room.bottom() + 1, (range.bottom() + 1) * rowHeight() - verticalOffset());
        if (bottom >= y) region += QRect(0, y, room.width(), bottom - y);
    }
    return region;
}

// The rows in view, cell by cell through the delegate, as a table view paints them.
void OutlineList::paintEvent(QPaintEvent* e) {
    QPainter painter(viewport());
    const int rows = m_model->shownCount();
    const int height = rowHeight();
    const QRect area = e->rect();
    // Limits the work to rows touching the area to repaint. With rows of 20, a scroll value of 50
    // and an area from 0 to 99, rows 2 to 7 are drawn; the outer two may be cut by the edges.
    const int first = qMax(0, (area.top() + verticalOffset()) / height);
    const int last = qMin(rows - 1, (area.bottom() + verticalOffset()) / height);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex current = currentIndex();
    const bool focused = hasFocus();
    QItemSelectionModel* selection = selectionModel();
    for (int row = first; row <= last; ++row) {
        const bool selected = selection->isRowSelected(row, QModelIndex());
        for (int column = 0; column < OutlineModel::ColumnCount; ++column) {
            const QModelIndex index = m_model->index(row, column);
            QStyleOptionViewItem cell = option;
            cell.rect = visualRect(index);
            if (!cell.rect.intersects(area)) continue;
            if (selected) cell.state |= QStyle::State_Selected;
            // The focus state goes to both cells of the current row, since the row is handled as
            // one line.
            if (focused && current.isValid() && current.row() == row)
                cell.state |= QStyle::State_HasFocus;
            if (index.flags() & Qt::ItemIsEnabled) {
                cell.state |= QStyle::State_Enabled;
            } else {
                cell.state &= ~QStyle::State_Enabled;
            }
            cell.palette.setCurrentColorGroup(isActiveWindow() ? QPalette::Active
                                                               : QPalette::Inactive);
            itemDelegate()->paint(&painter, cell, index);
        }
    }
    // Drawn after the rows so that it lies over them. Gap 4 is the upper edge of view row 4, and a
    // gap equal to the row count is the lower end of the list.
    if (m_dropGap >= 0) {
        const int y = m_dropGap * height - verticalOffset();
        painter.setPen(QPen(palette().color(QPalette::Text), 2));
        painter.drawLine(0, y, viewport()->width(), y);
    }
}

void OutlineList::dragMoveEvent(QDragMoveEvent* e) {
    // The base class still handles auto-scrolling and whether the drag is accepted; the gap line
    // replaces its drop indicator.
    QTableView::dragMoveEvent(e);
    const int gap = lineAboveDrop(e->position().toPoint());
    // Back to view rows for drawing: a line shown as row 3 gives gap 4, and -1, above the first
    // line, gives gap 0. Repainting waits until the gap changes, as move events come far more
    // often.
    const int shown = gap < 0 ? 0 : m_model->shownRow(gap) + 1;
    if (shown != m_dropGap) {
        m_dropGap = shown;
        viewport()->update();
    }
}

void OutlineList::dragLeaveEvent(QDragLeaveEvent* e) {
    QTableView::dragLeaveEvent(e);
    m_dropGap = -1;
    viewport()->update();
}

void OutlineList::fitColumns() {
    const int room = viewport()->width();
    if (room <= 0) return;
    // In a narrow viewport the minimum gives way to half the width, which keeps the lower bound
    // below the upper one. A width of 400 allows 60 to 340 and the share of 0.62 gives 248; a
    // width of 100 gives both columns 50.
    const int low = qMin(MinColumnWidth, room / 2);
    const int width = qBound(low, int(room * m_descriptionShare), room - low);
    if (header()->sectionSize(OutlineModel::DescriptionColumn) == width) return;
    // Tells the sectionResized handler that this change is not the user's; the flag is restored on
    // leaving the function.
    const QScopedValueRollback<bool> fitting(m_fitting, true);
    header()->resizeSection(OutlineModel::DescriptionColumn, width);
}
