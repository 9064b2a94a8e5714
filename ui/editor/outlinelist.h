#pragma once
// The editor's outline list: a two-column view (Description, Command) with a header over the
// flat outline model, one row per shown line (folded lines are not rows of the view). The level of
// a line shows as indentation; a line with sub-entries has an arrow that folds them away and shows
// them again. The Command column always stays in view: the Description column takes a share of the
// width and long descriptions are elided (the tooltip shows them whole).
//
// Rows have one height and the view keeps no record per row: where a row is drawn is its
// number times the height, so putting lines in, taking them out and folding cost the same in
// an outline of a million lines as in one of ten. The view is a table view for what it shares
// with one (selection, keys, dragging, and the accessibility bridge's table of cells) and
// lays out and paints its rows itself; the table's row header, which keeps a record per row,
// is given no rows.
#include <QStandardItemModel>
#include <QTableView>

class OutlineModel;

class OutlineList : public QTableView {
    Q_OBJECT
public:
    // Shows model (one of its own when none is given), which it does not own.
    explicit OutlineList(OutlineModel* model = nullptr, QWidget* parent = nullptr);
    OutlineModel* outline() const { return m_model; }

    int count() const;
    // -1 when no line is current.
    int currentRow() const;
    // Makes row the current and only selected line (none for -1), unfolding the lines that
    // hide it, and scrolls to it. Emits currentRowChanged only when the current row changes.
    void setCurrentRow(int row);
    // The line's text in the list-line format ("indentation description<tab>command").
    QString lineText(int row) const;
    // The line's item data: the store index of its entry (-1 outside the outline).
    int itemData(int row) const;
    // The whole row in viewport coordinates (empty for a hidden row).
    QRect lineRect(int row) const;

    // ---- folding ----
    // Folded away: a line it belongs to is folded.
    bool isFoldedAway(int row) const;
    bool isCollapsed(int row) const;
    // Folds a line's sub-entries away or shows them; a current line that is folded away
    // passes the selection to the folding line.
    void setCollapsed(int row, bool collapsed);
    // Unfolds every line above row that hides it.
    void revealLine(int row);
    // In outline rows: the view's own rows are the shown lines only.
    bool isRowHidden(int row, const QModelIndex& parent) const;
    // Where the arrow of a line with sub-entries is drawn (viewport coordinates); empty for
    // a line without sub-entries or a hidden one.
    QRect arrowRect(int row) const;

    // The column header, as a tree view names it.
    QHeaderView* header() const { return horizontalHeader(); }
    // The indentation of one level, in pixels.
    int indentation() const { return m_indentation; }
    // The height of every row.
    int rowHeight() const;

    QRect visualRect(const QModelIndex& index) const override;
    QModelIndex indexAt(const QPoint& point) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

    // The share of the width the Description column takes (the Command column has the rest).
    double descriptionShare() const { return m_descriptionShare; }

signals:
    void currentRowChanged(int row);
    void lineDoubleClicked(int row);
    // Delete and F2 on the current line: take it out, edit it.
    void deletePressed();
    void editPressed(int row);
    // The branch dragged from sourceRow was dropped below the shown line lineAbove (-1: above
    // the first line).
    void branchDropped(int sourceRow, int lineAbove);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dropEvent(QDropEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;

private:
    void fitColumns();
    int lineAboveDrop(QPoint pos) const;
    int arrowRowAt(QPoint pos) const;

    int rowAtY(int y) const;

    OutlineModel* m_model;
    // The row header's model: it never has a row.
    QStandardItemModel m_noRows;
    int m_indentation = 20;
    mutable int m_rowHeight = 0;
    // The gap a dragged branch would go into (the shown row below it), -1 when none is shown.
    int m_dropGap = -1;
    // Lines made current since the accessibility bridge last let its cells go.
    int m_accessibleCells = 0;
    bool m_fitting = false;
    double m_descriptionShare = 0.62;
};
