#pragma once
// The entries of the file being edited, by store slot. A line of the outline names its entry
// by slot; lines taken out leave their slot behind, so that an undo step that puts them back
// gives them new slots and never finds an old one taken.
#include "core/phonefile.h"

#include <QVector>

class EntryStore {
public:
    EntryStore() = default;
    explicit EntryStore(QVector<CommandEntry> entries) : m_entries(std::move(entries)) {}

    int size() const { return int(m_entries.size()); }
    // nullptr for a slot the store does not have.
    const CommandEntry* at(int slot) const {
        return slot >= 0 && slot < m_entries.size() ? &m_entries[slot] : nullptr;
    }
    CommandEntry* edit(int slot) {
        return slot >= 0 && slot < m_entries.size() ? &m_entries[slot] : nullptr;
    }
    int level(int slot) const {
        const CommandEntry* entry = at(slot);
        return entry ? entry->Level : 0;
    }
    void append(const CommandEntry& entry) { m_entries.append(entry); }
    void reserve(int more) { m_entries.reserve(m_entries.size() + more); }
    // The slot of one more entry (see TakeInsertSlot); entryCount counts it already.
    int takeInsertSlot(int entryCount);
    // All entries at once, for a file just read.
    void reset(QVector<CommandEntry> entries) { m_entries = std::move(entries); }
    const QVector<CommandEntry>& entries() const { return m_entries; }

private:
    QVector<CommandEntry> m_entries;
};
