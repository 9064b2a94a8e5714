// The editor's outline operations: the single-line ones (Insert, Delete, the four arrows, the
// indentation check), the branch operations, Find and Check Outline. Every change is an undo
// step (editor/editcommands.h); the rules they follow are in outlinerules.h.
#include "ui/shell/imagecontrol.h"
#include "ui/shell/mainframe.h"
#include "ui/editor/editcommands.h"
#include "ui/editor/outlinecheck.h"
#include "ui/editor/outlinelist.h"
#include "ui/editor/outlinemodel.h"
#include "core/outlinerules.h"
#include "ui/editor/service.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QUndoStack>

namespace {
const QString NewCommand = QStringLiteral("New Command");
const QString TooDeep =
    QStringLiteral("Entries can't be indented deeper than level %1").arg(OutlineMaxLevel);

QVector<OutlineRecord> recordsOf(const QVector<CommandEntry>& entries) {
    QVector<OutlineRecord> records;
    records.reserve(entries.size());
    for (const CommandEntry& entry : entries)
        records.append({entry, EntryLineText(entry)});
    return records;
}
} // namespace

// ---- the changes the undo steps make ----

void fmService::insertRecords(int row, const QVector<OutlineRecord>& records) {
    QVector<OutlineLine> lines;
    lines.reserve(records.size());
    entries.reserve(entries.size() + records.size());
    for (const OutlineRecord& record : records) {
        ++entryCount;
        const int slot = TakeInsertSlot(entries, entryCount);
        entries[slot] = record.entry;
        lines.append(OutlineLine{slot, record.text});
    }
    const QSignalBlocker blocker(lsPrimary);
    lsPrimary->outline()->insertLines(row, lines);
}

QVector<OutlineRecord> fmService::takeRecords(int row, int count, int selectAfter) {
    QVector<OutlineLine> lines;
    {
        const QSignalBlocker blocker(lsPrimary);
        // The line to be selected afterwards becomes current first: a current line taken out
        // would otherwise pass to a neighbour and then on to it, each change announced to a
        // screen reader.
        const int current = lsPrimary->currentRow();
        const int kept = selectAfter < row ? selectAfter : selectAfter + count;
        if (current >= row && current < row + count && kept >= 0 && kept < lsPrimary->count() &&
            !lsPrimary->isFoldedAway(kept))
            lsPrimary->setCurrentRow(kept);
        lines = lsPrimary->outline()->takeLines(row, count);
    }
    QVector<OutlineRecord> records;
    records.reserve(lines.size());
    for (const OutlineLine& line : lines) {
        const CommandEntry* entry = entryAt(line.slot);
        records.append({entry ? *entry : CommandEntry(), line.text});
    }
    entryCount -= int(lines.size());
    return records;
}

void fmService::moveLines(const LineMove& move) {
    const QSignalBlocker blocker(lsPrimary);
    lsPrimary->outline()->moveLines(move.first, move.count, move.destination);
}

void fmService::setLineLevels(int first, const QVector<qint16>& levels, const QStringList& texts) {
    for (int i = 0; i < levels.size(); ++i)
        if (CommandEntry* entry = entryAt(lineItemData(first + i))) entry->Level = levels[i];
    const QSignalBlocker blocker(lsPrimary);
    lsPrimary->outline()->setLineTexts(first, texts);
}

void fmService::afterOutlineChange(int row) {
    if (entryCount == 0) {
        SetEditState(false);
        selectLine(-1);
        return;
    }
    if (lbDescription->isHidden()) SetEditState(true);
    selectLine(qBound(0, row, lsPrimary->count() - 1));
}

QVector<CommandEntry> fmService::branchEntries(int row) {
    QVector<CommandEntry> branch;
    for (int r = row, end = BranchEnd(*lsPrimary->outline(), row); r < end; ++r)
        if (const CommandEntry* entry = entryAt(lineItemData(r))) branch.append(*entry);
    return branch;
}

// ---- the single-line operations ----

void fmService::Insert() {
    CommandEntry entry;
    entry.Description = NewCommand;
    int position = 0;
    const int selected = lsPrimary->currentRow();
    if (lsPrimary->count() > 0) {
        const CommandEntry* above = entryAt(lineItemData(selected < 0 ? 0 : selected));
        entry.Level = above ? above->Level : 0;
        position = (selected < 0 ? 0 : selected) + 1;
    }
    undoStack->push(new InsertLinesCommand(this, tr("Insert"), position,
                                           {OutlineRecord{entry, EntryLineText(entry)}}));
    txDescription->setFocus();
    txDescription->selectAll();
}

void fmService::Delete() {
    if (lsPrimary->count() == 0) return;
    const int p = lsPrimary->currentRow() < 0 ? 0 : lsPrimary->currentRow();
    undoStack->push(new RemoveLinesCommand(this, tr("Delete"), p, 1));
}

void fmService::OrganizeEntry(OutlineMove move) {
    const int row = lsPrimary->currentRow();
    const CommandEntry* entry = row >= 0 ? entryAt(lineItemData(row)) : nullptr;
    if (row >= 0 && (move == OutlineMove::Up || move == OutlineMove::Down)) {
        const bool up = move == OutlineMove::Up;
        const int other = up ? row - 1 : row + 1;
        if (other >= 0 && other < lsPrimary->count())
            undoStack->push(new MoveLinesCommand(this, up ? tr("Move Up") : tr("Move Down"),
                                                 LineMove{row, 1, up ? row - 1 : row + 2}));
    } else if (entry && (move == OutlineMove::Promote || move == OutlineMove::Demote)) {
        const bool promote = move == OutlineMove::Promote;
        QString text = lsPrimary->lineText(row);
        qint16 level = entry->Level;
        const bool moved = promote ? PromoteLine(text, level) : DemoteLine(text, level);
        if (moved)
            undoStack->push(new LevelCommand(this, promote ? tr("Promote") : tr("Demote"), row,
                                             entry->Level, level, lsPrimary->lineText(row), text));
    }
    lsPrimary->setFocus();
    contentChanged = true;
}

bool fmService::ValidateOutline() {
    const int bad = FirstMisindentedLine(*lsPrimary->outline());
    if (bad < 0) return true;
    const CommandEntry* entry = entryAt(lineItemData(bad));
    main()->MsgBox(ShownText(entry ? entry->Description : QString()) +
                   QStringLiteral(" - Command is indented too far"));
    selectLine(bad);
    return false;
}

void fmService::selectLine(int row) {
    {
        const QSignalBlocker blocker(lsPrimary);
        lsPrimary->setCurrentRow(row);
    }
    if (row >= 0 && row < lsPrimary->count()) lsPrimary_Click();
}

// ---- the branch operations ----

void fmService::InsertSubEntry() {
    const int row = lsPrimary->currentRow();
    if (lsPrimary->count() == 0 || row < 0) {
        Insert();
        return;
    }
    CommandEntry entry;
    entry.Description = NewCommand;
    entry.Level = qint16(lsPrimary->outline()->levelAt(row) + 1);
    if (entry.Level > OutlineMaxLevel) {
        main()->MsgBox(TooDeep);
        return;
    }
    undoStack->push(new InsertLinesCommand(this, tr("Insert Sub-entry"), row + 1,
                                           {OutlineRecord{entry, EntryLineText(entry)}}));
    txDescription->setFocus();
    txDescription->selectAll();
}

void fmService::MoveBranch(bool up) {
    const OutlineModel& levels = *lsPrimary->outline();
    const int row = lsPrimary->currentRow();
    const std::optional<LineMove> move =
        up ? BranchMoveUp(levels, row) : BranchMoveDown(levels, row);
    if (!move) return;
    undoStack->push(
        new MoveLinesCommand(this, up ? tr("Move Branch Up") : tr("Move Branch Down"), *move));
}

void fmService::DuplicateBranch() {
    const int row = lsPrimary->currentRow();
    if (row < 0) return;
    const int end = BranchEnd(*lsPrimary->outline(), row);
    QVector<OutlineRecord> copy;
    for (int r = row; r < end; ++r) {
        const CommandEntry* entry = entryAt(lineItemData(r));
        copy.append({entry ? *entry : CommandEntry(), lsPrimary->lineText(r)});
    }
    undoStack->push(new InsertLinesCommand(this, tr("Duplicate"), end, std::move(copy)));
}

void fmService::CopyBranch() {
    const int row = lsPrimary->currentRow();
    if (row < 0) return;
    QGuiApplication::clipboard()->setText(EntriesToText(branchEntries(row)));
}

void fmService::CutBranch() {
    const int row = lsPrimary->currentRow();
    if (row < 0) return;
    CopyBranch();
    const int end = BranchEnd(*lsPrimary->outline(), row);
    undoStack->push(new RemoveLinesCommand(this, tr("Cut"), row, end - row));
}

void fmService::PasteBranch() {
    const EntryTextRead read = EntriesFromText(QGuiApplication::clipboard()->text());
    if (!read.problem.isEmpty()) {
        main()->MsgBox(QStringLiteral("Can't paste: ") + read.problem);
        return;
    }
    const PastePlace place = PastePlaceAfter(*lsPrimary->outline(), lsPrimary->currentRow());
    const std::optional<int> shift = LevelShift(read.entries, place.level);
    if (!shift) {
        main()->MsgBox(QStringLiteral("Can't paste: ") + TooDeep);
        return;
    }
    QVector<CommandEntry> pasted = read.entries;
    for (CommandEntry& entry : pasted)
        entry.Level = qint16(entry.Level + *shift);
    undoStack->push(new InsertLinesCommand(this, tr("Paste"), place.position, recordsOf(pasted)));
}

void fmService::DropBranch(int sourceRow, int lineAbove) {
    const OutlineModel& levels = *lsPrimary->outline();
    if (sourceRow < 0 || sourceRow >= levels.count()) return;
    const int end = BranchEnd(levels, sourceRow);
    // Into itself: the branch cannot go below one of its own lines.
    if (lineAbove >= sourceRow && lineAbove < end) return;
    const int position = lineAbove < 0                       ? 0
                         : lsPrimary->isCollapsed(lineAbove) ? BranchEnd(levels, lineAbove)
                                                             : lineAbove + 1;
    // Into the gap just above or below itself: the branch stays as it is.
    if (position == sourceRow || position == end) return;
    // The level of the gap: a sub-entry of the line above when the line below the gap is
    // one, else beside the line above.
    int level = 0;
    if (lineAbove >= 0) {
        level = levels.levelAt(lineAbove);
        if (position < levels.count() && levels.levelAt(position) > level) ++level;
    }
    const std::optional<int> shift = LevelShift(branchEntries(sourceRow), level);
    if (!shift) {
        main()->MsgBox(QStringLiteral("Can't move: ") + TooDeep);
        return;
    }
    auto* step = new QUndoCommand(tr("Move Branch"));
    const LineMove move{sourceRow, end - sourceRow, position};
    new MoveLinesCommand(this, QString(), move, step);
    if (*shift != 0) new ShiftLevelsCommand(this, MovedFirst(move), end - sourceRow, *shift, step);
    undoStack->push(step);
}

// ---- Find ----

void fmService::ShowFindBar() {
    findBar->show();
    updateLeastSize();
    txFind->setFocus();
    txFind->selectAll();
}

void fmService::HideFindBar() {
    findBar->hide();
    updateLeastSize();
    lsPrimary->setFocus();
}

bool fmService::FindEntry(bool forward) {
    const SearchPattern pattern(txFind->text());
    if (pattern.isEmpty()) {
        ShowFindBar();
        return false;
    }
    const int lines = lsPrimary->count();
    const int current = lsPrimary->currentRow();
    const int start = current >= 0 ? current : (forward ? -1 : lines);
    for (int step = 1; step <= lines; ++step) {
        const int row = ((forward ? start + step : start - step) % lines + lines) % lines;
        const CommandEntry* entry = entryAt(lineItemData(row));
        if (entry && (pattern.matches(entry->Description) || pattern.matches(entry->Command))) {
            selectLine(row);
            lbFindStatus->clear();
            return true;
        }
    }
    lbFindStatus->setText(tr("Not found"));
    return false;
}

// ---- Check Outline ----

void fmService::CheckOutline() {
    if (MisindentedLines(*lsPrimary->outline()).isEmpty()) {
        if (checkDialog) checkDialog->close();
        main()->MsgBox(QStringLiteral("No command is indented too far"));
        return;
    }
    if (!checkDialog) {
        checkDialog = new OutlineCheckDialog(this);
        connect(checkDialog, &OutlineCheckDialog::lineChosen, this,
                [this](int row) { selectLine(row); });
    }
    checkDialog->show();
    refreshCheckDialog();
    checkDialog->raise();
    checkDialog->activateWindow();
}

void fmService::refreshCheckDialog() {
    if (!checkDialog || checkDialog->isHidden()) return;
    const QVector<int> rows = MisindentedLines(*lsPrimary->outline());
    QStringList texts;
    texts.reserve(rows.size());
    for (int row : rows) {
        const CommandEntry* entry = entryAt(lineItemData(row));
        texts << QStringLiteral("Line %1: ").arg(row + 1) +
                     ShownText(entry ? entry->Description : QString()) +
                     QStringLiteral(" - Command is indented too far");
    }
    checkDialog->setProblems(rows, texts);
}
