#pragma once
// The rules behind the editor's outline, free of widgets: how a line is built, where the
// indentation rule is broken, which store slot a new entry takes, how far a branch reaches and
// where it moves, the clipboard text of entries, the search that ignores case and accents, and
// the characters a phone file cannot hold. The window operations that use them are members of
// fmService.
//
// A level sequence is anything with size() and operator[] giving the levels of the lines in
// outline order (a QVector<int> in the tests, the outline model in the editor).
#include "core/phonefile.h"
#include "core/showntext.h"

#include <QString>
#include <QStringView>
#include <QVector>

#include <optional>

// The four arrows of the outline, by the index of their picture (picOrg).
enum class OutlineMove { Promote = 0, Demote = 1, Up = 2, Down = 3 };

// The indentation of one level; a line holds it Level times before the description.
inline const QString OutlineIndentUnit = QStringLiteral(" . ");
constexpr int OutlineMaxLevel = 6;
// Only this much of indentation plus description goes into a line when it is added.
constexpr int OutlineLineCut = 60;
// Texts longer than this are cut where they are shown (the outline, its tooltips, messages):
// laying out a text of many megabytes would stall or crash the window. The entry keeps it all.
constexpr int OutlineShownLimit = 1000;

QString OutlineIndent(int level);

// The line of an entry as it is added: the last 60 characters of indentation + description,
// a tab, the command.
QString EntryLineText(const CommandEntry& entry);

// The line as rebuilt while the description or command is being edited: nothing is cut.
QString RebuiltLineText(int level, const QString& description, const QString& command);

// The first line (by position) that is indented more than one level deeper than the line
// before it (the first line counts as following level -1), or -1 when the outline is sound.
template <typename Levels> int FirstMisindentedLine(const Levels& levels) {
    int previous = -1;
    for (int row = 0; row < int(levels.size()); ++row) {
        const int level = levels[row];
        if (level > previous + 1) return row;
        previous = level;
    }
    return -1;
}

// Every such line, in outline order. Each line is measured against the line just before it,
// so the first one listed is FirstMisindentedLine's.
template <typename Levels> QVector<int> MisindentedLines(const Levels& levels) {
    QVector<int> rows;
    int previous = -1;
    for (int row = 0; row < int(levels.size()); ++row) {
        const int level = levels[row];
        if (level > previous + 1) rows.append(row);
        previous = level;
    }
    return rows;
}

// Makes room in the entry store for one more entry and returns its slot. entryCount is the
// count after the new entry has been counted. Slots still referenced by lines are never
// reused: entryCount only reaches 1 when the outline was empty. Any store with size() and
// resize() will do (a vector of entries, the editor's slots).
template <typename Store> int TakeInsertSlot(Store& entries, int entryCount) {
    if (entryCount == 1) {
        entries.resize(2);
        return 1;
    }
    if (int(entries.size()) - 1 < entryCount) {
        entries.resize(entryCount + 1);
        return entryCount;
    }
    entries.resize(entries.size() + 1);
    return int(entries.size()) - 1;
}

// The limits of the outline shape operations on one line's text and level. Each returns
// false, changing nothing, when the line cannot move that way.
bool PromoteLine(QString& text, qint16& level);
bool DemoteLine(QString& text, qint16& level);

// ---- branches ----

// The branch of a line is the line and every line after it that is deeper than it; the
// branch ends at the first following line at its level or shallower. Returns the row after
// the branch (row itself for a row outside the outline).
template <typename Levels> int BranchEnd(const Levels& levels, int row) {
    const int count = int(levels.size());
    if (row < 0 || row >= count) return row;
    const int top = levels[row];
    int end = row + 1;
    while (end < count && levels[end] > top)
        ++end;
    return end;
}

// A block of lines taken out and put back before the line that was at destination, counted
// before the block is taken out (destination is never inside [first, first + count]).
struct LineMove {
    int first = 0;
    int count = 0;
    int destination = 0;
    bool operator==(const LineMove&) const = default;
};

// The move that puts the block back where it was.
LineMove InverseMove(const LineMove& move);
// Where the block's first line is once the move is made.
int MovedFirst(const LineMove& move);

// Moving a branch past its neighbouring branch: the nearest branch at the same level above
// (up) or below (down) within the same parent. A branch that is the first (last) of its parent
// has no neighbour that way and gives nothing.
template <typename Levels> std::optional<LineMove> BranchMoveUp(const Levels& levels, int row) {
    if (row <= 0 || row >= int(levels.size())) return std::nullopt;
    const int top = levels[row];
    int above = row - 1;
    while (above >= 0 && levels[above] > top)
        --above;
    if (above < 0 || levels[above] != top) return std::nullopt;
    return LineMove{row, BranchEnd(levels, row) - row, above};
}

template <typename Levels> std::optional<LineMove> BranchMoveDown(const Levels& levels, int row) {
    if (row < 0 || row >= int(levels.size())) return std::nullopt;
    const int end = BranchEnd(levels, row);
    if (end >= int(levels.size()) || levels[end] != levels[row]) return std::nullopt;
    return LineMove{row, end - row, BranchEnd(levels, end)};
}

// Where pasted lines go: directly after the selected line (between it and its sub-entries, if
// it has any), the first pasted line at the selected line's level; into an empty outline or
// with nothing selected, at the top at level 0.
struct PastePlace {
    int position = 0;
    int level = 0;
};
template <typename Levels> PastePlace PastePlaceAfter(const Levels& levels, int selected) {
    if (selected < 0 || selected >= int(levels.size())) return {};
    return {selected + 1, int(levels[selected])};
}

// The level change that puts the first of the lines at level, or nothing when a line would
// leave the levels 0 to OutlineMaxLevel.
std::optional<int> LevelShift(const QVector<CommandEntry>& lines, int level);

// ---- the clipboard text of entries ----

// The entries as phone-file entry lines (level, "description", "command", backup, hang-up,
// button, use-prefix; each line ends in CR LF), with the changes the phone-file writer makes
// (a line end in a text becomes a blank, a double quote an apostrophe, trailing blanks are
// cut). The text stays Unicode: the code page applies only when a file is written.
QString EntriesToText(const QVector<CommandEntry>& entries);

// Reads entry lines back. Strict, since the text may come from anywhere: every line that is
// not blank must be a complete entry line, the first entry is the top of what is pasted, and
// no entry may be more than one level deeper than the one before it. On failure problem says
// what is wrong and where ("line 3 is not an entry line") and entries is empty.
struct EntryTextRead {
    QVector<CommandEntry> entries;
    QString problem;
};
EntryTextRead EntriesFromText(QStringView text);

// ---- searching ----

// Matches texts regardless of case and accents: "cafe" finds "Café", "CAFÉ" and "café";
// letters with a stroke count as their base letter ("lodz" finds "Łódź").
class SearchPattern {
public:
    explicit SearchPattern(QStringView needle);
    bool isEmpty() const { return m_folded.isEmpty(); }
    bool matches(QStringView text) const;
    // The form both sides are compared in.
    static QString fold(QStringView text);

private:
    QString m_folded;
    bool m_ascii = true;
};

// ---- the code page of phone files ----

// Whether a character (a code point) can be stored in a phone file (Windows-1252).
bool IsStorableCharacter(char32_t c);
// Adds to found, in the order met, each character of text that cannot be stored and is not
// listed yet, while found holds fewer than limit. Returns whether text holds any.
bool CollectUnstorable(QStringView text, QVector<char32_t>& found, int limit = 32);
