/*
 * An entry is held in one of two forms: the bytes of its line inside m_data, or a CommandEntry in
 * m_decoded, and its Slot says which. at() makes the second from the first on demand and keeps it;
 * read() makes one in the caller's scratch instead. edit() cuts the slot's tie to its bytes, so
 * lineAsRead() then gives an empty view and the fields are what counts. The resets empty
 * m_decoded, and pointers handed out before them end there.
 */
#include "ui/editor/entrystore.h"

#include "core/outlinerules.h"

const CommandEntry* EntryStore::at(int slot) const {
    if (slot < 0 || slot >= size()) return nullptr;
    const Slot& s = m_slots[size_t(slot)];
    return s.decoded >= 0 ? &m_decoded[size_t(s.decoded)] : decode(slot);
}

// A line that reads back as no entry (it cannot: the store keeps only lines that read) would
// give an empty entry rather than none.
const CommandEntry* EntryStore::decode(int slot) const {
    const Slot& s = m_slots[size_t(slot)];
    CommandEntry entry;
    if (s.offset >= 0)
        DecodeEntryLine(QByteArrayView(m_data.constData() + s.offset, s.size), entry);
    m_decoded.push_back(std::move(entry));
    // Remembering the index makes the next at() return this same object. The cast is needed
    // because decoding happens inside const look-ups.
    const_cast<Slot&>(s).decoded = qint32(m_decoded.size() - 1);
    return &m_decoded.back();
}

CommandEntry* EntryStore::edit(int slot) {
    // The entry is fetched before the offset is dropped: with offset already -1, decode() would
    // find no line and make an empty entry.
    const CommandEntry* entry = at(slot);
    if (!entry) return nullptr;
    m_slots[size_t(slot)].offset = -1;
    markChanged(slot);
    return const_cast<CommandEntry*>(entry);
}

void EntryStore::markChanged(int slot) {
    Slot& s = m_slots[size_t(slot)];
    if (s.changed) return;
    s.changed = true;
    m_changed.push_back(slot);
}

int EntryStore::level(int slot) const {
    if (slot < 0 || slot >= size()) return 0;
    const Slot& s = m_slots[size_t(slot)];
    // Once decoded, the entry holds the level that changes are made to; s.level stays what the
    // file said.
    return s.decoded >= 0 ? m_decoded[size_t(s.decoded)].Level : s.level;
}

QByteArrayView EntryStore::lineAsRead(int slot) const {
    if (slot < 0 || slot >= size()) return {};
    const Slot& s = m_slots[size_t(slot)];
    return s.offset >= 0 ? QByteArrayView(m_data.constData() + s.offset, s.size) : QByteArrayView();
}

void EntryStore::append(const CommandEntry& entry) {
    m_decoded.push_back(entry);
    Slot s;
    s.decoded = qint32(m_decoded.size() - 1);
    m_slots.push_back(s);
    markChanged(size() - 1);
}

int EntryStore::takeInsertSlot(int entryCount) {
    return TakeInsertSlot(m_slots, entryCount);
}

const CommandEntry* EntryStore::read(int slot, CommandEntry& scratch) const {
    if (slot < 0 || slot >= size()) return nullptr;
    const Slot& s = m_slots[size_t(slot)];
    if (s.decoded >= 0 || s.offset < 0) return at(slot);
    // Cleared first, so that nothing from the line read before stays in it. The result lasts until
    // scratch is used again.
    scratch = CommandEntry();
    DecodeEntryLine(QByteArrayView(m_data.constData() + s.offset, s.size), scratch);
    return &scratch;
}

void EntryStore::reset(const QVector<CommandEntry>& entries) {
    resetEmpty(0);
    for (const CommandEntry& entry : entries)
        append(entry);
}

void EntryStore::reset(RawCommandEntries raw) {
    m_decoded.clear();
    m_changed.clear();
    m_data = std::move(raw.data);
    m_slots.resize(raw.lines.size());
    for (size_t i = 0; i < raw.lines.size(); ++i) {
        const RawEntryLine& line = raw.lines[i];
        m_slots[i] = Slot{line.offset, line.size, -1, line.level, false};
    }
}

void EntryStore::resetEmpty(int count) {
    m_decoded.clear();
    m_changed.clear();
    m_data.clear();
    m_slots.assign(size_t(count), Slot());
}
