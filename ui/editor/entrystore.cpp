#include "ui/editor/entrystore.h"

#include "core/outlinerules.h"

int EntryStore::takeInsertSlot(int entryCount) {
    return TakeInsertSlot(m_entries, entryCount);
}
