#pragma once
// The editor's outline: every line in outline order (the order the file is written in), each
// with the store index of its entry, its line text in the list-line format and whether its
// sub-entries are folded away. The entries stay in the document's store, which the model reads.
//
// The lines are kept in a tree of chunks (a shallow B-tree), each chunk counting its lines and
// its shown lines, so that reaching a line, putting lines in or taking them out, folding and
// moving cost what the chunk and the branch cost, not what the file does.
//
// As an item model it has one row per shown line (a line no folded line hides) and two
// columns, Description and Command: folding a branch takes its rows out of the model rather
// than hiding rows of the view, so the view and the accessibility bridge only ever hear about
// the rows that changed. The member functions below count in outline rows (all lines) unless
// they say shown rows; QModelIndex rows are shown rows.
//
// The level of a line is data (LevelRole), not a parent, so a line can be promoted or moved
// anywhere without the rows below it changing parents, and an outline that breaks the
// indentation rule is still shown as it is.
#include "core/phonefile.h"
#include "ui/editor/entrystore.h"

#include <QAbstractTableModel>
#include <QString>
#include <QVector>

#include <vector>

class QMimeData;

// A line without a text of its own (a null text) shows the text it is added with
// (EntryLineText of its entry), made when it is asked for: a file just read has no text made
// for any line.
struct OutlineLine {
    int slot = -1;
    QString text;
    bool collapsed = false;
};

class OutlineModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { DescriptionColumn = 0, CommandColumn = 1, ColumnCount = 2 };
    enum Role {
        LineTextRole = Qt::UserRole + 1,
        LevelRole,
        HasSubEntriesRole,
        CollapsedRole,
    };
    // A dragged branch: which outline and which row it comes from.
    static const QString BranchMimeType;

    explicit OutlineModel(QObject* parent = nullptr);
    void setStore(const EntryStore* entries) { m_store = entries; }

    int count() const { return m_count; }
    // The number of shown lines: the model's rows.
    int shownCount() const { return m_shownCount; }
    // The shown row of a line, -1 for a line that is folded away (or outside the outline).
    int shownRow(int row) const;
    // The line of a shown row, -1 outside.
    int outlineRow(int shownRow) const;
    // The line of a model index, -1 for an invalid one.
    int outlineRow(const QModelIndex& index) const;
    // The model index of a line's cell; invalid for a line that is folded away.
    QModelIndex lineIndex(int row, int column = 0) const;
    // A line it belongs to is folded.
    bool isFoldedAway(int row) const;
    // The store index of a line's entry; -1 outside the outline.
    int slotAt(int row) const;
    const CommandEntry* entryAt(int row) const;
    // 0 for a row without an entry.
    int levelAt(int row) const;
    QString lineText(int row) const;
    bool isCollapsed(int row) const;
    // The next line is deeper.
    bool hasSubEntries(int row) const;
    // The number of lines marked as folded.
    int collapsedCount() const { return m_collapsed; }

    // The level sequence of the outline rules (editor/outlinerules.h).
    int size() const { return count(); }
    int operator[](int row) const { return levelAt(row); }

    void resetLines(QVector<OutlineLine> lines);
    // The lines of a file just read: count lines, slots 0 to count - 1 in order, none folded.
    void resetSlots(int count);
    void insertLines(int row, const QVector<OutlineLine>& lines);
    QVector<OutlineLine> takeLines(int row, int count);
    // Moves count lines from first to before the line at destination (counted before the move).
    void moveLines(int first, int count, int destination);
    void setLineText(int row, const QString& text);
    // New texts for the lines from first on, whose entries (their levels among others) have
    // changed: one change for the whole range and the line above it.
    void setLineTexts(int first, const QStringList& texts);
    void setCollapsed(int row, bool collapsed);
    // The entry of a line has changed; its level may have, and with it the arrow of the line
    // above.
    void entryChanged(int row);

    // Calls f with the store slot of every line, in outline order: a save walks a million
    // lines without finding each.
    template <typename F> void forEachSlot(F&& f) const {
        for (const Chunk& chunk : m_chunks)
            for (const Line& line : chunk.lines)
                f(line.line.slot);
    }

    // The source row of dragged data made by this model, or -1 for anything else.
    int draggedRow(const QMimeData* data) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    // The branch of the first index's row, as phone-file lines for other programs and as a
    // reference to the row for a drop on this outline.
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }

private:
    struct Line {
        OutlineLine line;
        bool hidden = false;
    };
    // A chunk holds between one and MaxChunk lines.
    struct Chunk {
        std::vector<Line> lines;
        int shown = 0;
    };
    // Where a line is: its chunk, its place in the chunk.
    struct Place {
        int chunk = 0;
        int offset = 0;
    };
    static constexpr int MaxChunk = 1024;

    Place place(int row) const;
    int seekChunk(int target, bool byShown) const;
    const Line& lineOf(int row) const;
    Line& lineOf(int row);
    int levelOfLine(const Line& line) const;
    // Puts lines in at row, folded away: the model's rows do not change.
    void insertHidden(int row, const QVector<OutlineLine>& lines);
    // Shows or hides one line, keeping the counts; the caller tells the views.
    void setHidden(int row, bool hidden);
    // Brings the shown state of the lines from first on in line with the folds, after the
    // lines from first to end have changed; goes on past end while lines stay folded away,
    // and tells the views in runs of rows.
    void refreshShown(int first, int end);
    void forgetPlace() const;
    void splitChunk(int chunk);
    // The number of shown lines above a line (all of them for count()).
    int shownBefore(int row) const;

    const EntryStore* m_store = nullptr;
    std::vector<Chunk> m_chunks;
    int m_count = 0;
    int m_shownCount = 0;
    int m_collapsed = 0;
    // The chunk last reached and the outline and shown rows it starts at: lines are mostly
    // reached one after another (painting, walking a branch), which then costs nothing.
    mutable int m_cacheChunk = 0;
    mutable int m_cacheStart = 0;
    mutable int m_cacheShownStart = 0;
    // The shown row asked for last, and its line (-1: none).
    mutable int m_lastShown = -1;
    mutable int m_lastRow = -1;
};
