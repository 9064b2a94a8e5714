#pragma once
// EntryGrid: the entry buttons of the menu a dialer shows, drawn by one widget. Each pair is a
// picture cell with its description to the right, in columns of `rows` pairs, at the places the
// dialer has always used for its buttons (menunav's EntryPairPlace), measured from the first
// pair's picture. One widget with no child per entry keeps a menu of thousands of entries as
// cheap to show as the part of it that is on the screen: a paint draws only the pairs it
// exposes, and hit tests, the tool tip and the keyboard work out the pair by arithmetic.
//
// Mouse behaviour is that of the former picture and label controls of a pair: a press shows the
// pressed picture on the pair until the release; a release over the part (picture or
// description) that was pressed clicks; the second press of a double-click shows the pressed
// look but clicks nothing. Space or Enter on the focused pair is a left click. Each pair is an
// accessible button of its own.
//
// In a scroll area, no description is wider than the area's viewport leaves beside its picture:
// a column scrolled into view shows each text whole or ending in "…", never cut off by the
// viewport's edge, and a menu of one column has nothing to scroll to sideways.
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

class QAccessibleEvent;
class QAccessibleInterface;

struct EntryGridItem {
    QPixmap picture;
    QString description;
    int entry = -1; // the caller's own number for the entry, e.g. its index in the outline
};

class EntryGrid : public QWidget {
    Q_OBJECT
public:
    enum class Part { Picture, Description };
    Q_ENUM(Part)

    // Descriptions longer than this are cut, with an ellipsis, before anything measures them:
    // text layout of a huge string overflows, and a screen reader has no use for more.
    static constexpr int MaxDescriptionLength = 1000;

    explicit EntryGrid(QWidget* parent = nullptr);
    ~EntryGrid() override;

    // Pairs per column, from 1 to MaxRows. A menu of more than MaxColumns columns (wider than
    // a widget can be) gets as many more pairs per column as it needs.
    static constexpr int MaxRows = 100000;
    static constexpr int MaxColumns = 50000;
    void setRows(int rows);
    int rows() const { return m_rows; }
    // Replaces the shown pairs. Any press in progress is dropped without a click; the focus mark
    // goes to the first pair.
    void setItems(QVector<EntryGridItem> items);
    int count() const { return static_cast<int>(m_items.size()); }
    // The item of pair k as it was given; an empty item for k outside 0..count()-1.
    EntryGridItem item(int k) const;
    // The entry number of pair k, or -1.
    int entryOf(int k) const;
    // The picture a pressed pair shows in its picture cell.
    void setPressedPicture(const QPixmap& picture);

    // Places in widget coordinates; empty rectangles for k outside the grid.
    QRect itemRect(int k) const;
    QRect pictureRect(int k) const;
    QRect descriptionRect(int k) const;
    // The pair under pos (and which part of it), or -1.
    int itemAt(QPoint pos, Part* part = nullptr) const;

    // The description as it is spoken and shown as a tool tip: whole, except that line breaks
    // and other control characters become spaces and more than MaxDescriptionLength characters
    // are cut with an ellipsis.
    QString fullText(int k) const;
    // The description as drawn: fullText, elided to the width of its cell.
    QString shownText(int k) const;
    bool isElided(int k) const;

    // The pair with the focus mark, or -1 (no pairs).
    int focusedItem() const { return m_focus; }
    void setFocusedItem(int k);
    // The pair showing the pressed look, or -1.
    int pressedItem() const { return m_press.item; }
    // Activates pair k as a left click does: pressed, released, clicked (keyboard and screen
    // reader use this). Nothing for k outside the grid.
    void activate(int k);

    // The pairs the last paint event drew, in drawing order (for tests and the benchmark).
    const QVector<int>& paintedItems() const { return m_painted; }

    // The size the pairs take from the first pair's picture to the last column's text; the grid
    // does not shrink below it, so a scroll area around it scrolls to every pair.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // Mouse button pressed on part of pair k (also the second press of a double-click, and
    // Space or Enter on the focused pair, as Qt::LeftButton on the picture).
    void entryPressed(int k, EntryGrid::Part part, Qt::MouseButton button);
    // The press on pair k ended, wherever the pointer is; button is the one released.
    void entryReleased(int k, EntryGrid::Part part, Qt::MouseButton button);
    // Released over the part of pair k that was pressed; button is the one that pressed. The
    // receiver may replace the items or delete the grid: nothing in the grid follows it.
    void entryClicked(int k, EntryGrid::Part part, Qt::MouseButton button);
    // The second press of a double-click on part of pair k; no click follows it.
    void entryDoubleClicked(int k, EntryGrid::Part part, Qt::MouseButton button);
    // The focus mark moved to pair k (-1: no pairs).
    void focusedItemChanged(int k);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;
    // Every accessibility event of the grid goes out here; the default hands it to
    // QAccessible::updateAccessibility. A test may override it to see the events, which a
    // platform without an accessibility bridge drops.
    virtual void sendAccessibleEvent(QAccessibleEvent* e);

private:
    friend class EntryGridAccessible;
    friend class EntryGridItemAccessible;

    struct Cell {
        EntryGridItem item;
        QString text; // fullText
        // The elided text, measured when the pair is first drawn or asked for.
        mutable QString shown;
        mutable bool measured = false;
        mutable bool elided = false;
    };
    struct Press {
        int item = -1;
        Part part = Part::Picture;
        Qt::MouseButton button = Qt::NoButton;
        bool clicks = false; // false for the second press of a double-click
        bool byKey = false;
    };

    int columnCount() const;
    int columnLeft(int column) const;
    int descriptionLeft(int column) const;
    int descriptionWidth(int column) const;
    int columnRight(int column) const { return descriptionLeft(column) + descriptionWidth(column); }
    int firstColumnEndingAfter(int x) const;
    // The pairs whose places meet r, column by column.
    template <typename Visit> void forEachItemIn(const QRect& r, Visit&& visit) const;
    const Cell& measured(int k) const;
    void forgetMeasures();
    // Follows the width of the scroll area's viewport the grid is in, if it is in one.
    void followView();
    void setViewWidth(int width);
    void startPress(int k, Part part, Qt::MouseButton button, bool clicks, bool byKey);
    // Ends the press; emits released and, if the press clicks, clicked. Returns false when the
    // grid was deleted by a receiver.
    bool endPress(Qt::MouseButton released, bool click);
    // Moves the focus mark; scroll brings the pair into view in a scroll area around the grid.
    void moveFocus(int k, bool scroll);
    // Works out the pairs per column; true when that changed.
    bool layOutColumns();
    void ensureItemVisible(int k);
    void reportFocus();
    QAccessibleInterface* accessibleItem(int k) const;
    void dropAccessibleItems(int from);

    QVector<Cell> m_items;
    int m_rows = 1;       // as set
    int m_columnRows = 1; // as laid out
    QPixmap m_pressedPicture;
    Press m_press;
    int m_focus = -1;
    // Bumped by setItems, so that a press made on the old items never clicks a new one.
    quint64 m_generation = 0;
    mutable int m_sizeWidth = -1; // the width of sizeHint, -1 until measured
    QPointer<QWidget> m_view;     // the viewport followed
    int m_viewWidth = -1;         // its width; -1: no scroll area, the design widths hold
    int m_ellipsisWidth = 0;      // the least a description gets
    QVector<int> m_painted;
    mutable QVector<unsigned> m_accessibleIds; // QAccessible::Id of pair k's interface, or 0
};
