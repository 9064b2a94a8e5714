#pragma once
// The editor's changes as undo steps on its document (outlinedocument.h). Each step names the
// lines it works on by their position in the outline, never by store slot: every change of
// the outline goes through the undo stack, so positions are the same when a step is undone or
// made again, while the slots of lines that come back are new ones. A step that puts lines in
// therefore carries the entries themselves.
#include "core/outlinerules.h"

#include <QUndoCommand>
#include <QVariant>

class OutlineDocument;

// An entry and the text of its line: what a step keeps of a line it takes out or puts in.
struct OutlineRecord {
    CommandEntry entry;
    QString text;
};

enum class EntryField { Description, Command, HangUp, Backup, UsePrefix, ButtonIndex };
// Sets one field of entry from the value a box or an undo step holds for it.
void SetEntryField(CommandEntry& entry, EntryField field, const QVariant& value);
enum class HeaderField { Service, Number };

// Puts lines in at row and selects the first; undone, takes them out and selects the line
// above them.
class InsertLinesCommand : public QUndoCommand {
public:
    InsertLinesCommand(OutlineDocument* document, const QString& text, int row,
                       QVector<OutlineRecord> records, QUndoCommand* parent = nullptr);
    void redo() override;
    void undo() override;

private:
    OutlineDocument* m_document;
    int m_row;
    QVector<OutlineRecord> m_records;
};

// Takes count lines out at row and selects as Delete does (the line that moved up, or the
// new last line); undone, puts them back and selects the first.
class RemoveLinesCommand : public QUndoCommand {
public:
    RemoveLinesCommand(OutlineDocument* document, const QString& text, int row, int count,
                       QUndoCommand* parent = nullptr);
    void redo() override;
    void undo() override;

private:
    OutlineDocument* m_document;
    int m_row;
    int m_count;
    QVector<OutlineRecord> m_records;
};

// Moves a block of lines and selects its first line where it lands.
class MoveLinesCommand : public QUndoCommand {
public:
    MoveLinesCommand(OutlineDocument* document, const QString& text, const LineMove& move,
                     QUndoCommand* parent = nullptr);
    void redo() override;
    void undo() override;

private:
    OutlineDocument* m_document;
    LineMove m_move;
};

// Gives one line a new level and line text (Promote, Demote).
class LevelCommand : public QUndoCommand {
public:
    LevelCommand(OutlineDocument* document, const QString& text, int row, qint16 oldLevel,
                 qint16 newLevel, const QString& oldText, const QString& newText);
    void redo() override;
    void undo() override;

private:
    OutlineDocument* m_document;
    int m_row;
    qint16 m_oldLevel, m_newLevel;
    QString m_oldText, m_newText;
};

// Shifts the levels of count lines from first by delta (a dropped branch taking its new
// place's level); the lines get the text a line is added with.
class ShiftLevelsCommand : public QUndoCommand {
public:
    ShiftLevelsCommand(OutlineDocument* document, int first, int count, int delta,
                       QUndoCommand* parent = nullptr);
    void redo() override;
    void undo() override;

private:
    OutlineDocument* m_document;
    int m_first;
    int m_count;
    int m_delta;
    QStringList m_oldTexts;
};

// One field of one entry, as the user changed it. The change has been made when the step is
// pushed; typing into the same box of the same line merges into one step until another line
// is selected.
class EntryFieldCommand : public QUndoCommand {
public:
    EntryFieldCommand(OutlineDocument* document, int row, EntryField field, QVariant oldValue,
                      QVariant newValue, QString oldText, QString newText, int generation);
    void redo() override;
    void undo() override;
    int id() const override { return 1; }
    bool mergeWith(const QUndoCommand* other) override;

private:
    OutlineDocument* m_document;
    int m_row;
    EntryField m_field;
    QVariant m_old, m_new;
    QString m_oldText, m_newText;
    int m_generation;
};

// The service name or number, as the user changed it; typing merges as above.
class HeaderFieldCommand : public QUndoCommand {
public:
    HeaderFieldCommand(OutlineDocument* document, HeaderField field, QString oldValue,
                       QString newValue, int generation);
    void redo() override;
    void undo() override;
    int id() const override { return 2; }
    bool mergeWith(const QUndoCommand* other) override;

private:
    OutlineDocument* m_document;
    HeaderField m_field;
    QString m_old, m_new;
    int m_generation;
};
