#pragma once
// The file being edited: its header, its entries and the outline that orders them, with the
// undo stack every change goes through. The editor window shows a document and turns what the
// user does into undo steps; the steps change the document alone, and the window follows
// the document's signals (what to select, which box to refresh).
#include "core/phonefile.h"
#include "ui/editor/editcommands.h"
#include "ui/editor/entrystore.h"

#include <QObject>
#include <QVector>

class OutlineModel;
class QUndoStack;

class OutlineDocument : public QObject {
    Q_OBJECT
public:
    explicit OutlineDocument(QObject* parent = nullptr);
    ~OutlineDocument() override;

    OutlineModel* outline() const { return m_outline; }
    QUndoStack* undoStack() const { return m_undoStack; }

    // ---- what the file holds ----
    const ServiceHeader& header() const { return m_header; }
    // The number of lines, as the file would be written.
    int entryCount() const { return m_entryCount; }
    // By store slot (the outline's item data); nullptr for a slot the store does not have.
    const CommandEntry* entryAt(int slot) const { return m_store.at(slot); }
    const CommandEntry* entryOfLine(int row) const;
    int slotCount() const { return m_store.size(); }
    int lineCount() const;
    QString lineText(int row) const;
    // The entries in outline order: what a save writes and a print shows.
    QVector<CommandEntry> entriesInOrder() const;

    // Changed since it was read or saved: an undo step not undone, or an edit the window
    // counts (a key typed into a box, a button picker opened).
    bool isModified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }
    // As saved: unchanged, and the undo stack's clean point here.
    void markSaved();

    // ---- loading and saving ----
    // A new file: the header given, no entries, no undo steps.
    void startNew(const ServiceHeader& header);
    // A file just read: its header and entries in file order, no undo steps.
    void load(const ServiceHeader& header, const QVector<CommandEntry>& entries);
    void load(const ServiceHeader& header, RawCommandEntries entries);
    // Writes the header and the lines in outline order, the lines of unchanged entries as they
    // were read (WritePhoneFile's file otherwise).
    bool write(const QString& fileName, PhoneFileProblems* problems);
    // The store slots of the lines in outline order.
    QVector<int> entriesToWrite(int count) const;
    // The line's entry is as it was read from the file: it holds nothing a file cannot.
    bool isAsRead(int row) const;
    const EntryStore& store() const { return m_store; }

    // ---- edits the window stores as the user makes them (the step is recorded apart) ----
    void storeHeaderValue(HeaderField field, const QString& value);
    void storeEntryValue(int slot, EntryField field, const QVariant& value);

    // ---- the changes the undo steps make ----
    // Puts lines in at row; each entry takes a new store slot.
    void insertRecords(int row, const QVector<OutlineRecord>& records);
    // Takes count lines out at row; their entries stay in the store. selectAfter is the line
    // (counted after the change) that the step selects next.
    QVector<OutlineRecord> takeRecords(int row, int count, int selectAfter);
    void moveLines(const LineMove& move);
    // New levels and line texts for the lines from first on.
    void setLineLevels(int first, const QVector<qint16>& levels, const QStringList& texts);
    void setEntryField(int row, EntryField field, const QVariant& value, const QString& text);
    void setHeaderField(HeaderField field, const QString& value);
    // A step has reshaped the outline; row is the line it selects.
    void outlineStepDone(int row) { emit outlineChanged(row); }

signals:
    // Around every change of the lines: the view's own selection signals are not the user's.
    void linesAboutToChange();
    void linesChanged();
    // count lines at row are about to go; selectAfter is the line a step selects next.
    void aboutToTakeLines(int row, int count, int selectAfter);
    // A step is done; row is the line to select.
    void outlineChanged(int row);
    void entryFieldChanged(int row, EntryField field);
    void headerFieldChanged(HeaderField field, const QString& value);

private:
    EntryStore m_store;
    OutlineModel* m_outline;
    QUndoStack* m_undoStack;
    ServiceHeader m_header;
    int m_entryCount = 0;
    bool m_modified = false;
};
