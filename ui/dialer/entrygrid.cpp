#include "ui/dialer/entrygrid.h"

#include "ui/shell/twips.h"
#include "core/menunav.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QToolTip>

#include <algorithm>

static_assert(std::is_same_v<QAccessible::Id, unsigned>,
              "the grid keeps interface ids as unsigned");

namespace {
// The sizes of a pair's controls in the dialer's design, in twips.
constexpr int PictureTwips = 360;
constexpr int DescriptionWidthTwips = 2775;
constexpr int DescriptionHeightTwips = 315;

const int PicturePixels = twips(PictureTwips);
const int DescriptionHeightPixels = twips(DescriptionHeightTwips);
// Rows follow each other without a gap, one picture high.
const int RowPixels = twips(EntryPairPlace(1, 2).top) - twips(EntryPairPlace(0, 2).top);

constexpr QChar Ellipsis(0x2026);

// One line of plain text: line breaks, tabs and other control characters (U+009C among them,
// which the elider would take for a separator of alternative texts) become spaces.
bool breaksTheLine(QChar c) {
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

QString preparedText(const QString& description) {
    QString text = description;
    if (text.size() > EntryGrid::MaxDescriptionLength) {
        text.truncate(EntryGrid::MaxDescriptionLength);
        if (text.back().isHighSurrogate()) text.chop(1);
        text += Ellipsis;
    }
    if (std::any_of(text.cbegin(), text.cend(), breaksTheLine))
        std::replace_if(text.begin(), text.end(), breaksTheLine, QChar(u' '));
    return text;
}
} // namespace

// ---- accessibility ----

// One pair as a screen reader sees it: a button named by its whole description.
class EntryGridItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    EntryGridItemAccessible(EntryGrid* grid, int k) : m_grid(grid), m_k(k) {}
    bool isValid() const override { return m_grid && m_k < m_grid->count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_grid ? m_grid->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return m_grid ? QAccessible::queryAccessibleInterface(m_grid.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        return isValid() && t == QAccessible::Name ? m_grid->fullText(m_k) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return QRect();
        const QRect r = m_grid->itemRect(m_k);
        return QRect(m_grid->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.focusable = true;
        s.focused = m_grid->hasFocus() && m_grid->focusedItem() == m_k;
        s.pressed = m_grid->pressedItem() == m_k;
        s.disabled = !m_grid->isEnabled();
        s.invisible = !m_grid->isVisible();
        s.offscreen = !m_grid->visibleRegion().intersects(m_grid->itemRect(m_k));
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                 : nullptr;
    }
    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    void doAction(const QString& name) override {
        if (!isValid()) return;
        if (name == pressAction()) {
            m_grid->activate(m_k);
        } else if (name == setFocusAction()) {
            m_grid->setFocus(Qt::OtherFocusReason);
            m_grid->setFocusedItem(m_k);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    const EntryGrid* grid() const { return m_grid; }
    int index() const { return m_k; }

private:
    QPointer<EntryGrid> m_grid;
    int m_k;
};

// The grid as a group whose children are its pairs.
class EntryGridAccessible : public QAccessibleWidget {
public:
    explicit EntryGridAccessible(EntryGrid* grid)
        : QAccessibleWidget(grid, QAccessible::Grouping) {}
    int childCount() const override { return grid()->count(); }
    QAccessibleInterface* child(int index) const override { return grid()->accessibleItem(index); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* item = dynamic_cast<const EntryGridItemAccessible*>(child);
        return item && item->grid() == grid() && item->isValid() ? item->index() : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        return grid()->accessibleItem(grid()->itemAt(grid()->mapFromGlobal(QPoint(x, y))));
    }
    QAccessibleInterface* focusChild() const override {
        if (grid()->hasFocus() && grid()->focusedItem() >= 0)
            return grid()->accessibleItem(grid()->focusedItem());
        return QAccessibleWidget::focusChild();
    }

private:
    EntryGrid* grid() const { return static_cast<EntryGrid*>(widget()); }
};

static QAccessibleInterface* entryGridFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("EntryGrid"))
        if (auto* grid = qobject_cast<EntryGrid*>(object)) return new EntryGridAccessible(grid);
    return nullptr;
}

QAccessibleInterface* EntryGrid::accessibleItem(int k) const {
    if (k < 0 || k >= count()) return nullptr;
    if (m_accessibleIds.size() <= k) m_accessibleIds.resize(k + 1);
    unsigned& id = m_accessibleIds[k];
    if (id != 0)
        if (QAccessibleInterface* known = QAccessible::accessibleInterface(id)) return known;
    auto* item = new EntryGridItemAccessible(const_cast<EntryGrid*>(this), k);
    id = QAccessible::registerAccessibleInterface(item);
    return item;
}

void EntryGrid::dropAccessibleItems(int from) {
    for (int k = std::max(from, 0); k < m_accessibleIds.size(); ++k)
        if (m_accessibleIds[k] != 0) QAccessible::deleteAccessibleInterface(m_accessibleIds[k]);
    if (m_accessibleIds.size() > from) m_accessibleIds.resize(std::max(from, 0));
}

void EntryGrid::sendAccessibleEvent(QAccessibleEvent* e) {
    QAccessible::updateAccessibility(e);
}

void EntryGrid::reportFocus() {
    if (!hasFocus() || m_focus < 0) return;
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(m_focus);
    sendAccessibleEvent(&focus);
}

// ---- the grid ----

EntryGrid::EntryGrid(QWidget* parent) : QWidget(parent) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(entryGridFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setFocusPolicy(Qt::StrongFocus);
    // The descriptions' font in the dialer's design.
    QFont description(QStringLiteral("Arial"));
    description.setPointSizeF(8.25);
    setFont(description);
    m_ellipsisWidth = fontMetrics().horizontalAdvance(Ellipsis);
    followView();
}

EntryGrid::~EntryGrid() {
    dropAccessibleItems(0);
}

void EntryGrid::setRows(int rows) {
    rows = std::clamp(rows, 1, MaxRows);
    if (rows == m_rows) return;
    m_rows = rows;
    if (!layOutColumns()) return;
    // Columns differ in width, so every pair may elide differently now.
    forgetMeasures();
    updateGeometry();
    update();
}

// Columns beyond a widget's greatest width could neither be scrolled to nor placed in twips
// without overflow; such a menu gets longer columns instead.
bool EntryGrid::layOutColumns() {
    const int needed = static_cast<int>((qint64(count()) + MaxColumns - 1) / MaxColumns);
    const int rows = std::clamp(std::max(m_rows, needed), 1, MaxRows);
    if (rows == m_columnRows) return false;
    m_columnRows = rows;
    return true;
}

void EntryGrid::setItems(QVector<EntryGridItem> items) {
    ++m_generation;
    m_press = Press{};
    QVector<Cell> cells;
    cells.reserve(items.size());
    for (EntryGridItem& item : items) {
        Cell cell;
        cell.text = preparedText(item.description);
        cell.item = std::move(item);
        cells.append(std::move(cell));
    }
    m_items = std::move(cells);
    layOutColumns();
    dropAccessibleItems(count());
    m_sizeWidth = -1;
    m_focus = count() > 0 ? 0 : -1;
    updateGeometry();
    update();
    // A new menu starts at its first pair, however far the last one was scrolled.
    if (m_focus >= 0) ensureItemVisible(m_focus);
    QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
    sendAccessibleEvent(&reorder);
    reportFocus();
    emit focusedItemChanged(m_focus);
}

EntryGridItem EntryGrid::item(int k) const {
    return k >= 0 && k < count() ? m_items[k].item : EntryGridItem{};
}

int EntryGrid::entryOf(int k) const {
    return k >= 0 && k < count() ? m_items[k].item.entry : -1;
}

void EntryGrid::setPressedPicture(const QPixmap& picture) {
    m_pressedPicture = picture;
    if (m_press.item >= 0) update(pictureRect(m_press.item));
}

// ---- geometry ----

int EntryGrid::columnCount() const {
    return count() == 0 ? 0 : (count() - 1) / m_columnRows + 1;
}

// Column places come from the dialer's own placement, moved so that the first pair's picture
// is at the origin: the grid replaces the buttons where they always were.
int EntryGrid::columnLeft(int column) const {
    return twips(EntryPairPlace(column * m_columnRows, m_columnRows).pictureLeft) -
           twips(EntryPairPlace(0, m_columnRows).pictureLeft);
}

int EntryGrid::descriptionLeft(int column) const {
    return twips(EntryPairPlace(column * m_columnRows, m_columnRows).descriptionLeft) -
           twips(EntryPairPlace(0, m_columnRows).pictureLeft);
}

// A description ends where the next column's picture starts (the design lets the second
// column's label reach three pixels into the third column): every point of the grid belongs
// to at most one pair, and elided text never runs under a picture. In a viewport narrower
// than the pair it ends at the viewport's width from the pair's picture, an ellipsis at least.
int EntryGrid::descriptionWidth(int column) const {
    const int design =
        std::min(twips(DescriptionWidthTwips), columnLeft(column + 1) - descriptionLeft(column));
    if (m_viewWidth < 0) return design;
    const int beside = descriptionLeft(column) - columnLeft(column);
    return std::min(design, std::max(m_ellipsisWidth, m_viewWidth - beside));
}

QRect EntryGrid::pictureRect(int k) const {
    if (k < 0 || k >= count()) return QRect();
    return QRect(columnLeft(k / m_columnRows), (k % m_columnRows) * RowPixels, PicturePixels,
                 PicturePixels);
}

QRect EntryGrid::descriptionRect(int k) const {
    if (k < 0 || k >= count()) return QRect();
    const int column = k / m_columnRows;
    return QRect(descriptionLeft(column), (k % m_columnRows) * RowPixels, descriptionWidth(column),
                 DescriptionHeightPixels);
}

QRect EntryGrid::itemRect(int k) const {
    if (k < 0 || k >= count()) return QRect();
    const int column = k / m_columnRows;
    const int left = columnLeft(column);
    return QRect(left, (k % m_columnRows) * RowPixels, columnRight(column) - left,
                 std::max(PicturePixels, DescriptionHeightPixels));
}

// Columns grow to the right, so the one holding x is found by halving.
int EntryGrid::firstColumnEndingAfter(int x) const {
    int low = 0, high = columnCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (columnRight(middle) > x)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

int EntryGrid::itemAt(QPoint pos, Part* part) const {
    if (pos.x() < 0 || pos.y() < 0 || count() == 0) return -1;
    const int row = pos.y() / RowPixels;
    if (row >= std::min(m_columnRows, count())) return -1;
    const int column = firstColumnEndingAfter(pos.x());
    if (column >= columnCount()) return -1;
    const qint64 k = qint64(column) * m_columnRows + row;
    if (k >= count()) return -1;
    const int pair = static_cast<int>(k);
    if (pictureRect(pair).contains(pos)) {
        if (part) *part = Part::Picture;
        return pair;
    }
    if (descriptionRect(pair).contains(pos)) {
        if (part) *part = Part::Description;
        return pair;
    }
    return -1;
}

template <typename Visit> void EntryGrid::forEachItemIn(const QRect& r, Visit&& visit) const {
    if (count() == 0 || r.isEmpty()) return;
    const int firstRow = std::max(r.top(), 0) / RowPixels;
    const int lastRow = std::min(r.bottom() / RowPixels, std::min(m_columnRows, count()) - 1);
    if (r.bottom() < 0 || firstRow > lastRow) return;
    const int columns = columnCount();
    for (int column = firstColumnEndingAfter(r.left());
         column < columns && columnLeft(column) <= r.right(); ++column) {
        for (int row = firstRow; row <= lastRow; ++row) {
            const qint64 k = qint64(column) * m_columnRows + row;
            if (k >= count()) break;
            visit(static_cast<int>(k));
        }
    }
}

QSize EntryGrid::sizeHint() const {
    if (count() == 0) return QSize(0, 0);
    // Only the last column reaches the right edge, so only its texts are measured; the area
    // ends where its longest text does, not at the empty end of its cells.
    if (m_sizeWidth < 0) {
        const int last = columnCount() - 1;
        int right = columnLeft(last) + PicturePixels;
        const QFontMetrics metrics = fontMetrics();
        const int left = descriptionLeft(last);
        const int width = descriptionWidth(last);
        for (int k = last * m_columnRows; k < count(); ++k) {
            const int text = metrics.horizontalAdvance(m_items[k].text);
            right = std::max(right, left + std::min(text, width));
        }
        m_sizeWidth = std::min(right, QWIDGETSIZE_MAX);
    }
    const qint64 height = qint64(std::min(m_columnRows, count())) * RowPixels;
    return QSize(m_sizeWidth, static_cast<int>(std::min<qint64>(height, QWIDGETSIZE_MAX)));
}

// ---- text ----

QString EntryGrid::fullText(int k) const {
    return k >= 0 && k < count() ? m_items[k].text : QString();
}

const EntryGrid::Cell& EntryGrid::measured(int k) const {
    const Cell& cell = m_items[k];
    if (!cell.measured) {
        cell.shown =
            fontMetrics().elidedText(cell.text, Qt::ElideRight, descriptionWidth(k / m_columnRows));
        cell.elided = cell.shown != cell.text;
        cell.measured = true;
    }
    return cell;
}

QString EntryGrid::shownText(int k) const {
    return k >= 0 && k < count() ? measured(k).shown : QString();
}

bool EntryGrid::isElided(int k) const {
    return k >= 0 && k < count() && measured(k).elided;
}

void EntryGrid::forgetMeasures() {
    for (const Cell& cell : std::as_const(m_items))
        cell.measured = false;
    m_sizeWidth = -1;
}

// ---- painting ----

void EntryGrid::paintEvent(QPaintEvent* e) {
    m_painted.clear();
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QRegion& region = e->region();
    const bool severalRects = region.rectCount() > 1;
    forEachItemIn(e->rect(), [&](int k) {
        if (severalRects && !region.intersects(itemRect(k))) return;
        m_painted.append(k);
        const Cell& cell = measured(k);
        const QPixmap& picture =
            k == m_press.item && !m_pressedPicture.isNull() ? m_pressedPicture : cell.item.picture;
        if (!picture.isNull()) {
            // Drawn at its own size from the cell's corner and cut to the cell, as a picture
            // control shows it; never scaled.
            const QRect place = pictureRect(k);
            const QSizeF size = picture.deviceIndependentSize().boundedTo(QSizeF(place.size()));
            const qreal ratio = picture.devicePixelRatio();
            painter.drawPixmap(QRectF(place.topLeft(), size), picture,
                               QRectF(QPointF(0, 0), size * ratio));
        }
        painter.drawText(descriptionRect(k), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         cell.shown);
    });
    if (hasFocus() && m_focus >= 0 && region.intersects(itemRect(m_focus))) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = itemRect(m_focus);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

// ---- mouse ----

void EntryGrid::startPress(int k, Part part, Qt::MouseButton button, bool clicks, bool byKey) {
    if (m_press.item >= 0 && m_press.item != k) update(pictureRect(m_press.item));
    m_press = Press{k, part, button, clicks, byKey};
    update(pictureRect(k));
    emit entryPressed(k, part, button);
}

bool EntryGrid::endPress(Qt::MouseButton released, bool click) {
    const Press press = m_press;
    const quint64 generation = m_generation;
    m_press = Press{};
    update(pictureRect(press.item));
    QPointer<EntryGrid> self(this);
    emit entryReleased(press.item, press.part, released);
    if (!self) return false;
    // A receiver of the release may have shown another menu; the press was on the old one.
    if (click && press.clicks && generation == m_generation)
        emit entryClicked(press.item, press.part, press.button);
    return self;
}

void EntryGrid::mousePressEvent(QMouseEvent* e) {
    // A further button pressed while one is held belongs to the pair already pressed, as the
    // mouse stayed with the control that was pressed first.
    if (m_press.item >= 0 && !m_press.byKey && e->buttons() != Qt::MouseButtons(e->button())) {
        startPress(m_press.item, m_press.part, e->button(), true, false);
        return;
    }
    Part part = Part::Picture;
    const int k = itemAt(e->position().toPoint(), &part);
    if (k < 0) return;
    // The focus mark follows the pointer, but the view does not scroll under it: the release
    // must land where the press was.
    moveFocus(k, false);
    startPress(k, part, e->button(), true, false);
}

// Qt sends this in place of the second press of a double-click. The first click has done its
// work and the pair may by now show another entry, so this press clicks nothing.
void EntryGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    Part part = Part::Picture;
    const int k = itemAt(e->position().toPoint(), &part);
    if (k < 0) return;
    moveFocus(k, false);
    QPointer<EntryGrid> self(this);
    startPress(k, part, e->button(), false, false);
    if (self) emit entryDoubleClicked(k, part, e->button());
}

void EntryGrid::mouseReleaseEvent(QMouseEvent* e) {
    if (m_press.item < 0 || m_press.byKey) return;
    const QPoint pos = e->position().toPoint();
    const QRect pressedPart =
        m_press.part == Part::Picture ? pictureRect(m_press.item) : descriptionRect(m_press.item);
    endPress(e->button(), pressedPart.contains(pos)); // may delete the grid: nothing may follow
}

// ---- keyboard and focus ----

static bool isActivationKey(int key) {
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

void EntryGrid::keyPressEvent(QKeyEvent* e) {
    const bool plain = (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (isActivationKey(e->key()) && plain) {
        if (!e->isAutoRepeat() && m_focus >= 0 && m_press.item < 0)
            startPress(m_focus, Part::Picture, Qt::LeftButton, true, true);
        e->accept();
        return;
    }
    if (m_focus < 0 || !plain) {
        QWidget::keyPressEvent(e);
        return;
    }
    const int last = count() - 1;
    int target = m_focus;
    switch (e->key()) {
    case Qt::Key_Up:
        target = std::max(m_focus - 1, 0);
        break;
    case Qt::Key_Down:
        target = std::min(m_focus + 1, last);
        break;
    case Qt::Key_Left:
        if (m_focus >= m_columnRows) target = m_focus - m_columnRows;
        break;
    case Qt::Key_Right:
        // Into the next column, to its last pair when that column is shorter.
        if (m_focus / m_columnRows < last / m_columnRows)
            target = std::min(m_focus + m_columnRows, last);
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = last;
        break;
    default:
        QWidget::keyPressEvent(e);
        return;
    }
    moveFocus(target, true);
    e->accept();
}

void EntryGrid::keyReleaseEvent(QKeyEvent* e) {
    if (!isActivationKey(e->key()) || e->isAutoRepeat() || !m_press.byKey) {
        QWidget::keyReleaseEvent(e);
        return;
    }
    e->accept();
    endPress(Qt::LeftButton, true); // may delete the grid: nothing may follow
}

void EntryGrid::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    if (m_focus < 0 && count() > 0) m_focus = 0;
    if (m_focus < 0) return;
    update(itemRect(m_focus));
    if (e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason)
        ensureItemVisible(m_focus);
    reportFocus();
}

void EntryGrid::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    if (m_focus >= 0) update(itemRect(m_focus));
    // A key held down when the focus leaves ends without a click, as on a button.
    if (m_press.item >= 0 && m_press.byKey) endPress(Qt::LeftButton, false);
}

void EntryGrid::setFocusedItem(int k) {
    if (k >= 0 && k < count()) moveFocus(k, true);
}

void EntryGrid::moveFocus(int k, bool scroll) {
    if (scroll) ensureItemVisible(k);
    if (k == m_focus) return;
    if (m_focus >= 0) update(itemRect(m_focus));
    m_focus = k;
    update(itemRect(k));
    reportFocus();
    emit focusedItemChanged(k);
}

void EntryGrid::ensureItemVisible(int k) {
    QWidget* viewport = parentWidget();
    auto* area = viewport ? qobject_cast<QScrollArea*>(viewport->parentWidget()) : nullptr;
    if (!area || area->widget() != this) return;
    // Exact margins: a pair as wide as the viewport (its text cut to fit) shows whole.
    const QRect r = itemRect(k);
    area->ensureVisible(r.left() + r.width() / 2, r.top() + r.height() / 2, (r.width() + 1) / 2,
                        (r.height() + 1) / 2);
}

void EntryGrid::activate(int k) {
    if (k < 0 || k >= count()) return;
    startPress(k, Part::Picture, Qt::LeftButton, true, false);
    endPress(Qt::LeftButton, true); // may delete the grid: nothing may follow
}

// ---- other events ----

bool EntryGrid::event(QEvent* e) {
    if (e->type() == QEvent::ParentChange) followView();
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const int k = itemAt(help->pos());
        if (k >= 0 && isElided(k)) {
            QToolTip::showText(help->globalPos(), fullText(k), this, itemRect(k));
        } else {
            QToolTip::hideText();
            e->ignore();
        }
        return true;
    }
    return QWidget::event(e);
}

bool EntryGrid::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_view && e->type() == QEvent::Resize) setViewWidth(m_view->width());
    return QWidget::eventFilter(watched, e);
}

// A scroll area makes its widget a child of its viewport before it takes it as its widget.
void EntryGrid::followView() {
    QWidget* viewport = parentWidget();
    auto* area = viewport ? qobject_cast<QScrollArea*>(viewport->parentWidget()) : nullptr;
    if (!area || area->viewport() != viewport) viewport = nullptr;
    if (viewport == m_view) return;
    if (m_view) m_view->removeEventFilter(this);
    m_view = viewport;
    if (m_view) m_view->installEventFilter(this);
    setViewWidth(m_view ? m_view->width() : -1);
}

void EntryGrid::setViewWidth(int width) {
    if (width == m_viewWidth) return;
    m_viewWidth = width;
    forgetMeasures();
    updateGeometry();
    update();
}

void EntryGrid::changeEvent(QEvent* e) {
    if (e->type() == QEvent::FontChange) {
        m_ellipsisWidth = fontMetrics().horizontalAdvance(Ellipsis);
        forgetMeasures();
        updateGeometry();
        update();
    }
    QWidget::changeEvent(e);
}
