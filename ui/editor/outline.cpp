// The editor's outline operations: the single-line ones (Insert, Delete, the four arrows, the
// indentation check), the branch operations, Find and Check Outline. Every change is an undo
// step (editor/editcommands.h); the rules they follow are in outlinerules.h.
#include "core/outlinerules.h"
#include "ui/editor/editcommands.h"
#include "ui/editor/outlinecheck.h"
#include "ui/editor/outlinedocument.h"
#include "ui/editor/outlinelist.h"
#include "ui/editor/outlinemodel.h"
#include "ui/editor/service.h"
#include "ui/shell/imagecontrol.h"
#include "ui/shell/mainframe.h"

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

// Copies the line at row and the lines below it up to BranchEnd(), with their levels as they
// stand. Changing the copies, as a paste or a level check may, leaves the outline alone.
QVector<CommandEntry> fmService::branchEntries(int row) const {
    QVector<CommandEntry> branch;
    for (int r = row, end = BranchEnd(*m_ui.lsPrimary->outline(), row); r < end; ++r)
        if (const CommandEntry* entry = entryAt(lineItemData(r))) branch.append(*entry);
    return branch;
}

// ---- the single-line operations ----

void fmService::Insert() {
    CommandEntry entry;
    entry.Description = NewCommand;
    int position = 0;
    const int selected = m_ui.lsPrimary->currentRow();
    if (m_ui.lsPrimary->count() > 0) {
        const CommandEntry* above = entryAt(lineItemData(selected < 0 ? 0 : selected));
        entry.Level = above ? above->Level : 0;
        position = (selected < 0 ? 0 : selected) + 1;
    }
    m_document->undoStack()->push(new InsertLinesCommand(
        m_document, tr("Insert"), position, {OutlineRecord{entry, EntryLineText(entry)}}));
    // push() runs the step at once, and the step selects the new line. The focus comes afterwards,
    // with the whole description marked, so that typing replaces "New Command".
    m_ui.txDescription->setFocus();
    m_ui.txDescription->selectAll();
}

void fmService::Delete() {
    if (m_ui.lsPrimary->count() == 0) return;
    // Without a selection (a negative row) the first line is the one deleted. Its sub-entries
    // stay, as the count is 1; CutBranch() is the one that takes a whole branch.
    const int p = m_ui.lsPrimary->currentRow() < 0 ? 0 : m_ui.lsPrimary->currentRow();
    m_document->undoStack()->push(new RemoveLinesCommand(m_document, tr("Delete"), p, 1));
}

// Works on the selected line alone, without its sub-entries; MoveBranch() moves those along.
void fmService::OrganizeEntry(OutlineMove move) {
    const int row = m_ui.lsPrimary->currentRow();
    const CommandEntry* entry = row >= 0 ? entryAt(lineItemData(row)) : nullptr;
    if (row >= 0 && (move == OutlineMove::Up || move == OutlineMove::Down)) {
        const bool up = move == OutlineMove::Up;
        // The neighbour must exist, or no step is pushed. The destination is a gap counted before
        // the line is taken out: row 3 moved up goes to 2, and moved down to 5, which is the gap
        // below row 4.
        const int other = up ? row - 1 : row + 1;
        if (other >= 0 && other < m_ui.lsPrimary->count())
            m_document->undoStack()->push(
                new MoveLinesCommand(m_document, up ? tr("Move Up") : tr("Move Down"),
                                     LineMove{row, 1, up ? row - 1 : row + 2}));
    } else if (entry && (move == OutlineMove::Promote || move == OutlineMove::Demote)) {
        const bool promote = move == OutlineMove::Promote;
        // PromoteLine() and DemoteLine() work on these copies of text and level. The entry and the
        // list still hold the old values when the step is built, so it gets both sides for undo; a
        // refusal leaves nothing pushed.
        QString text = m_ui.lsPrimary->lineText(row);
        qint16 level = entry->Level;
        const bool moved = promote ? PromoteLine(text, level) : DemoteLine(text, level);
        if (moved)
            m_document->undoStack()->push(
                new LevelCommand(m_document, promote ? tr("Promote") : tr("Demote"), row,
                                 entry->Level, level, m_ui.lsPrimary->lineText(row), text));
    }
    m_ui.lsPrimary->setFocus();
    m_document->setModified(true);
}

// Returns true when no line breaks the indentation rule. Otherwise it names the first such line,
// selects it and returns false, so a caller can stop there.
bool fmService::ValidateOutline() {
    const int bad = FirstMisindentedLine(*m_ui.lsPrimary->outline());
    if (bad < 0) return true;
    const CommandEntry* entry = entryAt(lineItemData(bad));
    main()->MsgBox(ShownText(entry ? entry->Description : QString()) +
                   QStringLiteral(" - Command is indented too far"));
    selectLine(bad);
    return false;
}

void fmService::selectLine(int row) {
    {
        // The list's own signal is held back and the click handler called directly below. It
        // therefore runs once, and also when row was already the current one. The blocker's scope
        // ends before that call, so the handler runs with the list's signals working again.
        const QSignalBlocker blocker(m_ui.lsPrimary);
        m_ui.lsPrimary->setCurrentRow(row);
    }
    if (row >= 0 && row < m_ui.lsPrimary->count()) lsPrimary_Click();
}

// ---- the branch operations ----

void fmService::InsertSubEntry() {
    const int row = m_ui.lsPrimary->currentRow();
    if (m_ui.lsPrimary->count() == 0 || row < 0) {
        Insert();
        return;
    }
    CommandEntry entry;
    entry.Description = NewCommand;
    // The new line goes directly under its parent, ahead of sub-entries already there. The level
    // is checked before anything is pushed, so a refusal leaves outline and undo stack as they
    // were.
    entry.Level = qint16(m_ui.lsPrimary->outline()->levelAt(row) + 1);
    if (entry.Level > OutlineMaxLevel) {
        main()->MsgBox(TooDeep);
        return;
    }
    m_document->undoStack()->push(new InsertLinesCommand(
        m_document, tr("Insert Sub-entry"), row + 1, {OutlineRecord{entry, EntryLineText(entry)}}));
    m_ui.txDescription->setFocus();
    m_ui.txDescription->selectAll();
}

void fmService::MoveBranch(bool up) {
    const OutlineModel& levels = *m_ui.lsPrimary->outline();
    const int row = m_ui.lsPrimary->currentRow();
    const std::optional<LineMove> move =
        up ? BranchMoveUp(levels, row) : BranchMoveDown(levels, row);
    // No move means the branch has nowhere to go in that direction. Leaving here keeps an empty
    // step off the undo stack.
    if (!move) return;
    m_document->undoStack()->push(new MoveLinesCommand(
        m_document, up ? tr("Move Branch Up") : tr("Move Branch Down"), *move));
}

void fmService::DuplicateBranch() {
    const int row = m_ui.lsPrimary->currentRow();
    if (row < 0) return;
    // The copy goes in at the end of the branch, not below its first line, where it would split
    // the branch. A branch in rows 2 to 4 has end 5, and its copy takes rows 5 to 7.
    const int end = BranchEnd(*m_ui.lsPrimary->outline(), row);
    QVector<OutlineRecord> copy;
    for (int r = row; r < end; ++r) {
        const CommandEntry* entry = entryAt(lineItemData(r));
        // A line without an entry gets an empty one, so the copy has as many lines as the branch.
        copy.append({entry ? *entry : CommandEntry(), m_ui.lsPrimary->lineText(r)});
    }
    m_document->undoStack()->push(
        new InsertLinesCommand(m_document, tr("Duplicate"), end, std::move(copy)));
}

void fmService::CopyBranch() {
    const int row = m_ui.lsPrimary->currentRow();
    if (row < 0) return;
    QGuiApplication::clipboard()->setText(EntriesToText(branchEntries(row)));
}

void fmService::CutBranch() {
    const int row = m_ui.lsPrimary->currentRow();
    if (row < 0) return;
    // Copied first, because the push takes the lines out at once. Undo brings the lines back but
    // leaves the clipboard as it is.
    CopyBranch();
    const int end = BranchEnd(*m_ui.lsPrimary->outline(), row);
    m_document->undoStack()->push(new RemoveLinesCommand(m_document, tr("Cut"), row, end - row));
}

void fmService::PasteBranch() {
    // The clipboard can hold text from any program, so a problem found while reading it is shown
    // and nothing is inserted.
    const EntryTextRead read = EntriesFromText(QGuiApplication::clipboard()->text());
    if (!read.problem.isEmpty()) {
        main()->MsgBox(QStringLiteral("Can't paste: ") + read.problem);
        return;
    }
    const PastePlace place =
        PastePlaceAfter(*m_ui.lsPrimary->outline(), m_ui.lsPrimary->currentRow());
    // One shift is worked out for the whole branch and added to each entry, which keeps the
    // differences between their levels. With a shift of 2, levels 1, 2, 2 become 3, 4, 4. No shift
    // means the branch does not fit at the place's level.
    const std::optional<int> shift = LevelShift(read.entries, place.level);
    if (!shift) {
        main()->MsgBox(QStringLiteral("Can't paste: ") + TooDeep);
        return;
    }
    QVector<CommandEntry> pasted = read.entries;
    for (CommandEntry& entry : pasted)
        entry.Level = qint16(entry.Level + *shift);
    m_document->undoStack()->push(
        new InsertLinesCommand(m_document, tr("Paste"), place.position, recordsOf(pasted)));
}

// Moves the branch starting at sourceRow into the gap below lineAbove, where a negative lineAbove
// means the gap above the first line. All checks come before the push, so a refused drop changes
// nothing.
void fmService::DropBranch(int sourceRow, int lineAbove) {
    const OutlineModel& levels = *m_ui.lsPrimary->outline();
    if (sourceRow < 0 || sourceRow >= levels.count()) return;
    const int end = BranchEnd(levels, sourceRow);
    // Into itself: the branch cannot go below one of its own lines.
    if (lineAbove >= sourceRow && lineAbove < end) return;
    // Below a collapsed line the gap lies after its hidden lines. If row 4 is collapsed and its
    // branch ends before row 9, the position is 9; open, it would be 5.
    const int position = lineAbove < 0                            ? 0
                         : m_ui.lsPrimary->isCollapsed(lineAbove) ? BranchEnd(levels, lineAbove)
                                                                  : lineAbove + 1;
    // Into the gap just above or below itself: the branch stays as it is.
    if (position == sourceRow || position == end) return;
    // The level of the gap: a sub-entry of the line above when the line below the gap is
    // one, else beside the line above.
    int level = 0;
    // With level 1 above the gap and level 2 below it, the branch goes to level 2. With level 1 or
    // 0 below, or no line below, it goes to level 1. At the very top it goes to 0.
    if (lineAbove >= 0) {
        level = levels.levelAt(lineAbove);
        if (position < levels.count() && levels.levelAt(position) > level) ++level;
    }
    const std::optional<int> shift = LevelShift(branchEntries(sourceRow), level);
    if (!shift) {
        main()->MsgBox(QStringLiteral("Can't move: ") + TooDeep);
        return;
    }
    // The move and the shift are children of one step, so a single undo takes both back. Children
    // are made in the order they were added and undone in reverse. The shift therefore works on
    // the rows where the branch has landed, which is why it starts at MovedFirst(move) and not at
    // sourceRow.
    auto* step = new QUndoCommand(tr("Move Branch"));
    const LineMove move{sourceRow, end - sourceRow, position};
    new MoveLinesCommand(m_document, QString(), move, step);
    if (*shift != 0)
        new ShiftLevelsCommand(m_document, MovedFirst(move), end - sourceRow, *shift, step);
    // Pushed last, since push() runs the step and the children must already be in it.
    m_document->undoStack()->push(step);
}

// ---- Find ----

void fmService::ShowFindBar() {
    m_ui.findBar->show();
    updateLeastSize();
    m_ui.txFind->setFocus();
    m_ui.txFind->selectAll();
}

void fmService::HideFindBar() {
    m_ui.findBar->hide();
    updateLeastSize();
    m_ui.lsPrimary->setFocus();
}

bool fmService::FindEntry(bool forward) {
    const SearchPattern pattern(m_ui.txFind->text());
    if (pattern.isEmpty()) {
        // With nothing to look for, the search opens the bar for the user to type in and reports
        // no match.
        ShowFindBar();
        return false;
    }
    const int lines = m_ui.lsPrimary->count();
    const int current = m_ui.lsPrimary->currentRow();
    // Without a selection the search starts just outside the outline, so its first step lands on
    // the first line going forward or the last going back.
    const int start = current >= 0 ? current : (forward ? -1 : lines);
    // Every line may be looked at; those not shown yet stay as read.
    CommandEntry scratch;
    // Running up to and including lines brings the search round to the starting row last, so a
    // match there is found too. An empty outline never enters the loop, which keeps the remainder
    // below from dividing by zero.
    for (int step = 1; step <= lines; ++step) {
        // In C++ the remainder of a negative number is not positive, so lines is added before the
        // second one. Going back from row 0 of 5 gives -1, then 4, the last row.
        const int row = ((forward ? start + step : start - step) % lines + lines) % lines;
        const CommandEntry* entry = m_document->store().read(lineItemData(row), scratch);
        if (entry && (pattern.matches(entry->Description) || pattern.matches(entry->Command))) {
            selectLine(row);
            m_ui.lbFindStatus->clear();
            return true;
        }
    }
    m_ui.lbFindStatus->setText(tr("Not found"));
    return false;
}

// ---- Check Outline ----

void fmService::CheckOutline() {
    if (MisindentedLines(*m_ui.lsPrimary->outline()).isEmpty()) {
        if (m_checkDialog) m_checkDialog->close();
        main()->MsgBox(QStringLiteral("No command is indented too far"));
        return;
    }
    if (!m_checkDialog) {
        m_checkDialog = new OutlineCheckDialog(this);
        connect(m_checkDialog, &OutlineCheckDialog::lineChosen, this,
                [this](int row) { selectLine(row); });
    }
    // Shown before it is filled: refreshCheckDialog() returns without doing anything while the
    // window is hidden.
    m_checkDialog->show();
    refreshCheckDialog();
    m_checkDialog->raise();
    m_checkDialog->activateWindow();
}

void fmService::refreshCheckDialog() {
    if (!m_checkDialog || m_checkDialog->isHidden()) return;
    const QVector<int> rows = MisindentedLines(*m_ui.lsPrimary->outline());
    QStringList texts;
    texts.reserve(rows.size());
    for (int row : rows) {
        const CommandEntry* entry = entryAt(lineItemData(row));
        texts << QStringLiteral("Line %1: ").arg(row + 1) +
                     ShownText(entry ? entry->Description : QString()) +
                     QStringLiteral(" - Command is indented too far");
    }
    m_checkDialog->setProblems(rows, texts);
}
