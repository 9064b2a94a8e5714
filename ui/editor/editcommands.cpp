/*
 * Holds the undo steps for the outline, the entry fields and the header fields. A command changes
 * nothing when constructed: QUndoStack runs redo() on push, and redo() and undo() then act through
 * the OutlineDocument. Steps address lines by row number, so they are right only when run in stack
 * order, with the document as the step before left it. The commands that change lines or levels
 * end by giving outlineStepDone the row to go on from, while field commands skip that and may
 * merge with the next edit of the same field.
 */
#include "ui/editor/editcommands.h"

#include "ui/editor/outlinedocument.h"

// Text fields take the value as a string and the others as a 16-bit number, so a value beyond that
// range wraps: 40000 is stored as -25536.
void SetEntryField(CommandEntry& entry, EntryField field, const QVariant& value) {
    switch (field) {
    case EntryField::Description:
        entry.Description = value.toString();
        break;
    case EntryField::Command:
        entry.Command = value.toString();
        break;
    case EntryField::HangUp:
        entry.HangUp = qint16(value.toInt());
        break;
    case EntryField::Backup:
        entry.Backup = qint16(value.toInt());
        break;
    case EntryField::UsePrefix:
        entry.UsePrefix = qint16(value.toInt());
        break;
    case EntryField::ButtonIndex:
        entry.ButtonIndex = qint16(value.toInt());
        break;
    }
}

// The records stay in the command after redo(), so the same lines can be put in again after an
// undo.
InsertLinesCommand::InsertLinesCommand(OutlineDocument* document, const QString& text, int row,
                                       QVector<OutlineRecord> records, QUndoCommand* parent)
    : QUndoCommand(text, parent), m_document(document), m_row(row), m_records(std::move(records)) {}

void InsertLinesCommand::redo() {
    m_document->insertRecords(m_row, m_records);
    m_document->outlineStepDone(m_row);
}

void InsertLinesCommand::undo() {
    // The row passed on is the one above the removed lines, or 0 when they began at the top.
    m_document->takeRecords(m_row, int(m_records.size()), qMax(0, m_row - 1));
    m_document->outlineStepDone(qMax(0, m_row - 1));
}

RemoveLinesCommand::RemoveLinesCommand(OutlineDocument* document, const QString& text, int row,
                                       int count, QUndoCommand* parent)
    : QUndoCommand(text, parent), m_document(document), m_row(row), m_count(count) {}

void RemoveLinesCommand::redo() {
    const int left = m_document->lineCount() - m_count;
    // Goes on from the line that moves up into the gap, or from the new last line when the end was
    // cut off. Of 10 lines, removing 3 at row 4 gives row 4; removing 3 at row 7 leaves 7 lines,
    // so row 7 is gone and 6 is used. Removing every line gives -1.
    const int next = m_row != left ? m_row : left - 1;
    m_records = m_document->takeRecords(m_row, m_count, next);
    m_document->outlineStepDone(next);
}

// The command holds the records only while the lines are out of the document; the next redo()
// takes them afresh.
void RemoveLinesCommand::undo() {
    m_document->insertRecords(m_row, m_records);
    m_records.clear();
    m_document->outlineStepDone(m_row);
}

MoveLinesCommand::MoveLinesCommand(OutlineDocument* document, const QString& text,
                                   const LineMove& move, QUndoCommand* parent)
    : QUndoCommand(text, parent), m_document(document), m_move(move) {}

void MoveLinesCommand::redo() {
    m_document->moveLines(m_move);
    m_document->outlineStepDone(MovedFirst(m_move));
}

// Only the forward move is stored. The way back is derived from it, and the row reported is where
// the lines stand after moving back.
void MoveLinesCommand::undo() {
    const LineMove back = InverseMove(m_move);
    m_document->moveLines(back);
    m_document->outlineStepDone(MovedFirst(back));
}

LevelCommand::LevelCommand(OutlineDocument* document, const QString& text, int row, qint16 oldLevel,
                           qint16 newLevel, const QString& oldText, const QString& newText)
    : QUndoCommand(text), m_document(document), m_row(row), m_oldLevel(oldLevel),
      m_newLevel(newLevel), m_oldText(oldText), m_newText(newText) {}

// Level and line text are replaced together, so the line shown agrees with its entry in both
// directions.
void LevelCommand::redo() {
    m_document->setLineLevels(m_row, {m_newLevel}, {m_newText});
    m_document->outlineStepDone(m_row);
}

void LevelCommand::undo() {
    m_document->setLineLevels(m_row, {m_oldLevel}, {m_oldText});
    m_document->outlineStepDone(m_row);
}

ShiftLevelsCommand::ShiftLevelsCommand(OutlineDocument* document, int first, int count, int delta,
                                       QUndoCommand* parent)
    : QUndoCommand(parent), m_document(document), m_first(first), m_count(count), m_delta(delta) {}

void ShiftLevelsCommand::redo() {
    // redo() can run again after an undo; without clearing, the texts would pile up and no longer
    // match the rows.
    m_oldTexts.clear();
    QVector<qint16> levels;
    QStringList texts;
    for (int row = m_first; row < m_first + m_count; ++row) {
        const CommandEntry* entry = m_document->entryOfLine(row);
        // Works on a copy: the entry in the document stays as it is until setLineLevels gets all
        // the rows at once. A line without an entry is treated as a default one.
        CommandEntry shifted = entry ? *entry : CommandEntry();
        shifted.Level = qint16(shifted.Level + m_delta);
        m_oldTexts.append(m_document->lineText(row));
        levels.append(shifted.Level);
        texts.append(EntryLineText(shifted));
    }
    m_document->setLineLevels(m_first, levels, texts);
    m_document->outlineStepDone(m_first);
}

// The old levels are not stored but found by taking the delta off again: levels 1 and 2 shifted by
// 1 became 2 and 3, and go back to 1 and 2. The texts come from those saved by the last redo().
void ShiftLevelsCommand::undo() {
    QVector<qint16> levels;
    for (int row = m_first; row < m_first + m_count; ++row) {
        const CommandEntry* entry = m_document->entryOfLine(row);
        levels.append(qint16((entry ? entry->Level : 0) - m_delta));
    }
    m_document->setLineLevels(m_first, levels, m_oldTexts);
    m_document->outlineStepDone(m_first);
}

namespace {
// The name becomes the command's undo text.
QString fieldName(EntryField field) {
    switch (field) {
    case EntryField::Description:
        return QObject::tr("Description");
    case EntryField::Command:
        return QObject::tr("Command");
    case EntryField::HangUp:
        return QObject::tr("Hang Up");
    case EntryField::Backup:
        return QObject::tr("Go to previous menu");
    case EntryField::UsePrefix:
        return QObject::tr("Use Prefix");
    case EntryField::ButtonIndex:
        return QObject::tr("Button");
    }
    return {};
}

bool isText(EntryField field) {
    return field == EntryField::Description || field == EntryField::Command;
}
} // namespace

// The caller supplies the line text for both states; the command stores it and does not work it
// out from the value. The generation number sets the limit for merging: edits with different
// numbers stay separate steps.
EntryFieldCommand::EntryFieldCommand(OutlineDocument* document, int row, EntryField field,
                                     QVariant oldValue, QVariant newValue, QString oldText,
                                     QString newText, int generation)
    : QUndoCommand(fieldName(field)), m_document(document), m_row(row), m_field(field),
      m_old(std::move(oldValue)), m_new(std::move(newValue)), m_oldText(std::move(oldText)),
      m_newText(std::move(newText)), m_generation(generation) {}

void EntryFieldCommand::redo() {
    m_document->setEntryField(m_row, m_field, m_new, m_newText);
}

void EntryFieldCommand::undo() {
    m_document->setEntryField(m_row, m_field, m_old, m_oldText);
}

bool EntryFieldCommand::mergeWith(const QUndoCommand* other) {
    // The cast relies on QUndoStack offering only commands with the same id() for merging.
    const auto* next = static_cast<const EntryFieldCommand*>(other);
    if (!isText(m_field) || next->m_field != m_field || next->m_row != m_row ||
        next->m_generation != m_generation)
        return false;
    // The old value is kept and only the new one moves on. Typing "a", "ab", "abc" into an empty
    // field thus ends as one step from empty to "abc", and one undo empties the field.
    m_new = next->m_new;
    m_newText = next->m_newText;
    // When typing has come back to the starting value there is nothing to undo, and the stack
    // drops an obsolete command.
    setObsolete(m_new == m_old);
    return true;
}

HeaderFieldCommand::HeaderFieldCommand(OutlineDocument* document, HeaderField field,
                                       QString oldValue, QString newValue, int generation)
    : QUndoCommand(field == HeaderField::Service ? QObject::tr("Service") : QObject::tr("Number")),
      m_document(document), m_field(field), m_old(std::move(oldValue)), m_new(std::move(newValue)),
      m_generation(generation) {}

void HeaderFieldCommand::redo() {
    m_document->setHeaderField(m_field, m_new);
}

void HeaderFieldCommand::undo() {
    m_document->setHeaderField(m_field, m_old);
}

// Merges as entry fields do, keeping the first old value, but with no test for a text field: the
// same header field and generation are enough.
bool HeaderFieldCommand::mergeWith(const QUndoCommand* other) {
    const auto* next = static_cast<const HeaderFieldCommand*>(other);
    if (next->m_field != m_field || next->m_generation != m_generation) return false;
    m_new = next->m_new;
    setObsolete(m_new == m_old);
    return true;
}
