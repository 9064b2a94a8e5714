/*
 * Keeps the editor's outline list and its entry store in step. The free functions hold the rules
 * on plain values; the fmService operations apply them to lsPrimary. Each line carries the store
 * index of its entry in Qt::UserRole, so line order and store order are independent: moving or
 * deleting a line leaves the store slots where they are. Operations that move the current line do
 * it through selectLine, with the list's signals blocked around their own changes.
 */
#include "editor/outline.h"

#include "shell/imagecontrol.h"
#include "shell/mainframe.h"
#include "editor/outlinelist.h"
#include "editor/service.h"

#include <QLineEdit>
#include <QListWidgetItem>
#include <QSignalBlocker>

QString OutlineIndent(int level) {
    return level > 0 ? OutlineIndentUnit.repeated(level) : QString();
}

// right() keeps the tail, so a long line loses indentation first: level 2 gives 6 characters, and
// with a 58-character description the first 4 of 64 are dropped.
QString EntryLineText(const CommandEntry& entry) {
    return (OutlineIndent(entry.Level) + entry.Description).right(OutlineLineCut) + u'\t' +
           entry.Command;
}

QString RebuiltLineText(int level, const QString& description, const QString& command) {
    return OutlineIndent(level) + description + u'\t' + command;
}

// Starting at -1 forces the first line to level 0. A step back out may be of any size, a step in
// only of one: levels 0, 1, 3 give row 2, because 3 > 1 + 1.
int FirstMisindentedLine(const QVector<int>& levels) {
    int previous = -1;
    for (int row = 0; row < levels.size(); ++row) {
        if (levels[row] > previous + 1) return row;
        previous = levels[row];
    }
    return -1;
}

// Slot 0 is not handed out. Deleting lines leaves their slots behind, so the store can be longer
// than the count suggests: with 5 slots and a new count of 4, slot 4 may still belong to a line,
// and the entry goes to a fresh slot 5.
int TakeInsertSlot(QVector<CommandEntry>& entries, int entryCount) {
    if (entryCount == 1) {
        entries.resize(2);
        return 1;
    }
    if (entries.size() - 1 < entryCount) {
        entries.resize(entryCount + 1);
        return entryCount;
    }
    entries.resize(entries.size() + 1);
    return int(entries.size()) - 1;
}

bool PromoteLine(QString& text, qint16& level) {
    if (!text.contains(OutlineIndentUnit) || level <= 0) return false;
    text = text.mid(OutlineIndentUnit.size());
    --level;
    return true;
}

bool DemoteLine(QString& text, qint16& level) {
    if (level >= OutlineMaxLevel) return false;
    text = OutlineIndentUnit + text;
    ++level;
    return true;
}

// ---- the editor's outline operations ----

void fmService::AddEntryLine(const CommandEntry& entry, int itemData, int position) {
    auto* item = new QListWidgetItem(EntryLineText(entry));
    item->setData(Qt::UserRole, itemData);
    const QSignalBlocker blocker(lsPrimary);
    lsPrimary->insertItem(position, item);
}

void fmService::Insert() {
    if (txDescription->isHidden()) SetEditState(true);
    ++entryCount;
    // The count is raised first because TakeInsertSlot expects it to include the new entry. The
    // reference below is taken after the store has been resized, since resizing may move the
    // entries.
    const int slot = TakeInsertSlot(entries, entryCount);
    CommandEntry& entry = entries[slot];
    entry = CommandEntry();
    entry.Description = QStringLiteral("New Command");

    int position = 0;
    const int selected = lsPrimary->currentRow();
    if (lsPrimary->count() > 0) {
        // The new line goes directly below the selected one and takes over its level; without a
        // selection the first line counts as selected.
        const CommandEntry* above = entryAt(lineItemData(selected < 0 ? 0 : selected));
        entry.Level = above ? above->Level : 0;
        position = (selected < 0 ? 0 : selected) + 1;
    }
    AddEntryLine(entry, slot, position);
    selectLine(position);
    txDescription->setFocus();
    txDescription->selectAll();
    contentChanged = true;
}

void fmService::Delete() {
    if (lsPrimary->count() == 0) return;
    const int p = lsPrimary->currentRow() < 0 ? 0 : lsPrimary->currentRow();
    {
        const QSignalBlocker blocker(lsPrimary);
        delete lsPrimary->takeItem(p);
    }
    // The line that moved up into row p is selected, or the new last line when the last was
    // deleted. An emptied list gives -1, which selectLine turns into no selection.
    selectLine(p != lsPrimary->count() ? p : lsPrimary->count() - 1);
    --entryCount;
    if (entryCount == 0) SetEditState(false);
    contentChanged = true;
}

void fmService::OrganizeEntry(int i) {
    const int row = lsPrimary->currentRow();
    QListWidgetItem* line = row >= 0 ? lsPrimary->item(row) : nullptr;
    CommandEntry* entry = line ? entryAt(lineItemData(row)) : nullptr;
    const QString& tag = picOrg[i]->tag;
    if (line && (tag == QLatin1String("Up") || tag == QLatin1String("Down"))) {
        const int other = tag == QLatin1String("Up") ? row - 1 : row + 1;
        if (other >= 0 && other < lsPrimary->count()) {
            QListWidgetItem* neighbour = lsPrimary->item(other);
            // Text and store index are swapped between the two items, so each line still points at
            // its own entry.
            const QString text = line->text();
            const QVariant data = line->data(Qt::UserRole);
            {
                const QSignalBlocker blocker(lsPrimary);
                line->setText(neighbour->text());
                line->setData(Qt::UserRole, neighbour->data(Qt::UserRole));
                neighbour->setText(text);
                neighbour->setData(Qt::UserRole, data);
            }
            selectLine(other);
        }
    } else if (entry && (tag == QLatin1String("Left") || tag == QLatin1String("Right"))) {
        QString text = line->text();
        // The helpers change the level in the store directly through the reference; the line text
        // is a copy and has to be written back.
        const bool moved = tag == QLatin1String("Left") ? PromoteLine(text, entry->Level)
                                                        : DemoteLine(text, entry->Level);
        if (moved) {
            const QSignalBlocker blocker(lsPrimary);
            line->setText(text);
        }
    }
    lsPrimary->setFocus();
    contentChanged = true;
}

bool fmService::ValidateOutline() {
    // Levels are gathered in line order, because the store may hold the entries in another order.
    QVector<int> levels;
    for (int row = 0; row < lsPrimary->count(); ++row) {
        const CommandEntry* entry = entryAt(lineItemData(row));
        levels.append(entry ? entry->Level : 0);
    }
    const int bad = FirstMisindentedLine(levels);
    if (bad < 0) return true;
    const CommandEntry* entry = entryAt(lineItemData(bad));
    main()->MsgBox((entry ? entry->Description : QString()) +
                   QStringLiteral(" - Command is indented too far"));
    selectLine(bad);
    return false;
}

// The click handler is called by hand with the signal blocked, so it runs once even when row was
// already the current line, for which the list would report no change.
void fmService::selectLine(int row) {
    {
        const QSignalBlocker blocker(lsPrimary);
        lsPrimary->setCurrentRow(row);
    }
    if (row >= 0 && row < lsPrimary->count()) lsPrimary_Click();
}
