#pragma once
// The editor's outline as an item model: one row per line, in outline order (the order the
// file is written in), and two columns, Description and Command. A row carries the store
// index of its entry as Qt::UserRole, as the lines of the outline list always have; its line
// text in the list-line format; and whether its sub-entries are folded away. The entries stay
// in the editor's store, which the model reads.
//
// The model is flat: the level of a line is data (LevelRole), not a parent, so a line can be
// promoted or moved anywhere without the rows below it changing parents, and an outline that
// breaks the indentation rule is still shown as it is.
#include "phonefile/phonefile.h"

#include <QAbstractTableModel>
#include <QString>
#include <QVector>

class QMimeData;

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
    void setStore(const QVector<CommandEntry>* entries) { m_store = entries; }

    int count() const { return int(m_lines.size()); }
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
    const QVector<CommandEntry>* m_store = nullptr;
    QVector<OutlineLine> m_lines;
    int m_collapsed = 0;
};
