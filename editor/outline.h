#pragma once
// The rules behind the editor's outline list, free of widgets: how a line is built, where the
// indentation rule is broken, and which store slot a new entry takes. The window operations
// that use them (Insert, Delete, OrganizeEntry, ValidateOutline) are members of fmService.
#include "phonefile/phonefile.h"

#include <QString>
#include <QVector>

// The indentation of one level; a line holds it Level times before the description.
inline const QString OutlineIndentUnit = QStringLiteral(" . ");
constexpr int OutlineMaxLevel = 6;
// Only this much of indentation plus description goes into a line when it is added.
constexpr int OutlineLineCut = 60;

QString OutlineIndent(int level);

// The line of an entry as it is added: the last 60 characters of indentation + description,
// a tab, the command.
QString EntryLineText(const CommandEntry& entry);

// The line as rebuilt while the description or command is being edited: nothing is cut.
QString RebuiltLineText(int level, const QString& description, const QString& command);

// The first line (by position) that is indented more than one level deeper than the line
// before it (the first line counts as following level -1), or -1 when the outline is sound.
int FirstMisindentedLine(const QVector<int>& levels);

// Makes room in the entry store for one more entry and returns its slot. entryCount is the
// count after the new entry has been counted. Slots still referenced by lines are never
// reused: entryCount only reaches 1 when the outline was empty.
int TakeInsertSlot(QVector<CommandEntry>& entries, int entryCount);

// The limits of the outline shape operations on one line's text and level. Each returns
// false, changing nothing, when the line cannot move that way.
bool PromoteLine(QString& text, qint16& level);
bool DemoteLine(QString& text, qint16& level);
