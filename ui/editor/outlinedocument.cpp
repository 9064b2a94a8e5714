/*
 * Keeps the header, the entries, the order of the lines and the undo stack of one file in step
 * with each other. A row is turned into a store slot through m_outline, and the entry is then
 * reached in m_store, so moving lines leaves the entries where they are. Loading fills the store
 * before the outline is reset to name its slots, and clears the undo stack last, since its steps
 * name positions in the former outline. Changes of lines are enclosed in a pair of signals for the
 * view.
 */
#include "ui/editor/outlinedocument.h"

#include "core/outlinerules.h"
#include "ui/editor/outlinemodel.h"

#include <QUndoStack>

namespace {

// storeEntryValue() drops a change when this returns true, so a field left out here could not be
// changed on its own through it.
bool sameFields(const CommandEntry& a, const CommandEntry& b) {
    return a.Description == b.Description && a.Command == b.Command && a.Level == b.Level &&
           a.Backup == b.Backup && a.HangUp == b.HangUp && a.ButtonIndex == b.ButtonIndex &&
           a.UsePrefix == b.UsePrefix && a.Secret == b.Secret;
}

// The window's view must not take the model's changes for the user's selection.
class LinesChange {
public:
    // The destructor sends the closing signal, so the pair is complete however the scope is left.
    // Where more follows a change, the scope's braces decide what happens after linesChanged.
    explicit LinesChange(OutlineDocument* document) : m_document(document) {
        emit m_document->linesAboutToChange();
    }
    ~LinesChange() { emit m_document->linesChanged(); }
    LinesChange(const LinesChange&) = delete;
    LinesChange& operator=(const LinesChange&) = delete;

private:
    OutlineDocument* m_document;
};
} // namespace

OutlineDocument::OutlineDocument(QObject* parent)
    : QObject(parent), m_outline(new OutlineModel(this)), m_undoStack(new QUndoStack(this)) {
    m_outline->setStore(&m_store);
}

OutlineDocument::~OutlineDocument() = default;

const CommandEntry* OutlineDocument::entryOfLine(int row) const {
    return m_store.at(m_outline->slotAt(row));
}

int OutlineDocument::lineCount() const {
    return m_outline->count();
}

QString OutlineDocument::lineText(int row) const {
    return m_outline->lineText(row);
}

QVector<CommandEntry> OutlineDocument::entriesInOrder() const {
    QVector<CommandEntry> entries;
    entries.reserve(lineCount());
    // Entries not made yet are made in scratch and copied from there, so the list is built without
    // the store keeping a decoded entry for every line.
    CommandEntry scratch;
    m_outline->forEachSlot([&](int slot) {
        if (const CommandEntry* entry = m_store.read(slot, scratch)) entries.append(*entry);
    });
    return entries;
}

void OutlineDocument::markSaved() {
    m_modified = false;
    m_undoStack->setClean();
}

void OutlineDocument::startNew(const ServiceHeader& header) {
    m_header = header;
    // The store has one empty slot although the outline has no lines. m_entryCount counts lines,
    // hence 0, and the first insert asks for its slot with a count of 1.
    m_store.resetEmpty(1);
    m_entryCount = 0;
    {
        const LinesChange change(this);
        m_outline->resetLines({});
    }
    m_undoStack->clear();
}

void OutlineDocument::load(const ServiceHeader& header, const QVector<CommandEntry>& entries) {
    m_header = header;
    m_entryCount = int(entries.size());
    m_store.reset(entries);
    {
        const LinesChange change(this);
        m_outline->resetSlots(m_entryCount);
    }
    m_undoStack->clear();
}

void OutlineDocument::load(const ServiceHeader& header, RawCommandEntries entries) {
    m_header = header;
    // Counted before the entries are moved into the store, after which entries.lines can no longer
    // be relied on.
    m_entryCount = int(entries.lines.size());
    m_store.reset(std::move(entries));
    {
        const LinesChange change(this);
        m_outline->resetSlots(m_entryCount);
    }
    m_undoStack->clear();
}

// Lines that follow each other in the file and still do go out as one piece.
bool OutlineDocument::write(const QString& fileName, PhoneFileProblems* problems) {
    // The pieces hold views into the store's bytes and pointers to its entries, so the store must
    // not be reset before the write is done.
    std::vector<EntryLineToWrite> pieces;
    m_outline->forEachSlot([&](int slot) {
        const QByteArrayView line = m_store.lineAsRead(slot);
        if (line.isEmpty()) {
            if (const CommandEntry* entry = m_store.at(slot)) pieces.push_back({{}, entry});
            return;
        }
        // Joins the line to the last piece when that piece is raw bytes ending exactly where this
        // line begins. Lines at bytes 0 to 40 and 40 to 75 make one piece of 75; if they have
        // changed places, or a changed entry stands between them, they stay separate.
        if (!pieces.empty() && !pieces.back().entry &&
            pieces.back().lines.data() + pieces.back().lines.size() == line.data()) {
            EntryLineToWrite& last = pieces.back();
            last.lines = QByteArrayView(last.lines.data(), last.lines.size() + line.size());
        } else {
            pieces.push_back({line, nullptr});
        }
    });
    return WritePhoneFileLines(fileName, m_header, pieces, problems);
}

bool OutlineDocument::isAsRead(int row) const {
    return !m_store.lineAsRead(m_outline->slotAt(row)).isEmpty();
}

QVector<int> OutlineDocument::entriesToWrite(int) const {
    QVector<int> order;
    const int lines = lineCount();
    order.reserve(lines);
    for (int row = 0; row < lines; ++row)
        order.append(m_outline->slotAt(row));
    return order;
}

void OutlineDocument::storeHeaderValue(HeaderField field, const QString& value) {
    (field == HeaderField::Service ? m_header.Service : m_header.Number) = value;
}

// The boxes store what they are shown, too: a line stays as read while its fields do.
void OutlineDocument::storeEntryValue(int slot, EntryField field, const QVariant& value) {
    const CommandEntry* current = m_store.at(slot);
    if (!current) return;
    // The value is tried on a copy because edit() alone would already end the line's state as
    // read, even if no field changed.
    CommandEntry changed = *current;
    SetEntryField(changed, field, value);
    if (sameFields(changed, *current)) return;
    *m_store.edit(slot) = std::move(changed);
}

void OutlineDocument::insertRecords(int row, const QVector<OutlineRecord>& records) {
    QVector<OutlineLine> lines;
    lines.reserve(records.size());
    for (const OutlineRecord& record : records) {
        // The count is raised first, as takeInsertSlot() expects it to include the new entry. The
        // slot is filled before the outline learns of the line, so a view that looks finds the
        // entry there.
        ++m_entryCount;
        const int slot = m_store.takeInsertSlot(m_entryCount);
        *m_store.edit(slot) = record.entry;
        lines.append(OutlineLine{slot, record.text});
    }
    const LinesChange change(this);
    m_outline->insertLines(row, lines);
}

QVector<OutlineRecord> OutlineDocument::takeRecords(int row, int count, int selectAfter) {
    QVector<OutlineLine> lines;
    {
        const LinesChange change(this);
        // Sent while the lines are still in place, so a listener can still look at them and learn
        // which row to select afterwards.
        emit aboutToTakeLines(row, count, selectAfter);
        lines = m_outline->takeLines(row, count);
    }
    QVector<OutlineRecord> records;
    records.reserve(lines.size());
    for (const OutlineLine& line : lines) {
        // Taking a line out of the outline leaves its slot in the store, so the entry can still be
        // copied here. The record owns that copy and does not depend on the slot later.
        const CommandEntry* entry = m_store.at(line.slot);
        records.append({entry ? *entry : CommandEntry(), line.text});
    }
    m_entryCount -= int(lines.size());
    return records;
}

void OutlineDocument::moveLines(const LineMove& move) {
    const LinesChange change(this);
    m_outline->moveLines(move.first, move.count, move.destination);
}

void OutlineDocument::setLineLevels(int first, const QVector<qint16>& levels,
                                    const QStringList& texts) {
    // levels and texts describe the same lines, counted from first. The levels are stored before
    // the texts are set, so the entries are already right when linesChanged is sent.
    for (int i = 0; i < levels.size(); ++i)
        if (CommandEntry* entry = m_store.edit(m_outline->slotAt(first + i)))
            entry->Level = levels[i];
    const LinesChange change(this);
    m_outline->setLineTexts(first, texts);
}

void OutlineDocument::setEntryField(int row, EntryField field, const QVariant& value,
                                    const QString& text) {
    // Unlike storeEntryValue(), this does not compare first: the entry counts as changed even if
    // the value is the same, as after an undo. It also signals the change and sets the line's
    // text.
    CommandEntry* entry = m_store.edit(m_outline->slotAt(row));
    if (!entry) return;
    SetEntryField(*entry, field, value);
    emit entryFieldChanged(row, field);
    m_outline->setLineText(row, text);
}

void OutlineDocument::setHeaderField(HeaderField field, const QString& value) {
    // storeHeaderValue() alone stores silently; the signal here tells listeners of a value that
    // did not come from them.
    storeHeaderValue(field, value);
    emit headerFieldChanged(field, value);
}
