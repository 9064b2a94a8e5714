#pragma once
// The entries of the file being edited, by store slot. A line of the outline names its entry
// by slot; lines taken out leave their slot behind, so that an undo step that puts them back
// gives them new slots and never finds an old one taken.
//
// An entry read from a file stays the bytes of its line until it is shown or changed: a file
// of a million entries opens without a string made for each, and a save writes the lines of
// the entries nobody changed as they were read. Only the level of each line is read at once;
// the outline needs it for every line.
#include "core/phonefile.h"

#include <QVector>

#include <deque>
#include <vector>

class EntryStore {
public:
    EntryStore() = default;
    explicit EntryStore(const QVector<CommandEntry>& entries) { reset(entries); }

    int size() const { return int(m_slots.size()); }
    // nullptr for a slot the store does not have. Stays valid while the store is not reset.
    const CommandEntry* at(int slot) const;
    // The entry to change: from now on it is written from its fields.
    CommandEntry* edit(int slot);
    int level(int slot) const;
    // The entry for a look that keeps nothing (a search through every line): an entry not
    // made yet is made in scratch. nullptr for a slot the store does not have.
    const CommandEntry* read(int slot, CommandEntry& scratch) const;
    // The line the entry was read from, CR LF included, while it is unchanged; empty else.
    QByteArrayView lineAsRead(int slot) const;
    // How many entries have been made from their lines or changed.
    int decodedCount() const { return int(m_decoded.size()); }
    // The slots whose entries may hold what no file can (changed or put in since the store
    // was filled from a file's lines), each at least once.
    const std::vector<int>& changedSlots() const { return m_changed; }

    void append(const CommandEntry& entry);
    // The slot of one more entry (see TakeInsertSlot); entryCount counts it already.
    int takeInsertSlot(int entryCount);
    // All entries at once, for a file just read.
    void reset(const QVector<CommandEntry>& entries);
    void reset(RawCommandEntries raw);
    // count slots of empty entries.
    void resetEmpty(int count);

private:
    struct Slot {
        qint32 offset = -1; // of its line in m_data; -1 once it is changed (or has no line)
        qint32 size = 0;
        qint32 decoded = -1; // into m_decoded; -1 while it is only its line
        qint16 level = 0;
        bool changed = false;
    };
    const CommandEntry* decode(int slot) const;
    void markChanged(int slot);

    std::vector<Slot> m_slots;
    QByteArray m_data;
    std::vector<int> m_changed;
    // A deque: the entries handed out keep their place as more are made.
    mutable std::deque<CommandEntry> m_decoded;
};
