// The editor's outline: how lines are built, the indentation rule, the store slots of new
// entries, branches and their moves, the clipboard text of entries, the search that ignores
// case and accents, the characters a phone file cannot hold; and Insert, Delete and the four
// arrows on the real window.
#include "core/fieldreader.h"
#include "core/outlinerules.h"
#include "support/manualclock.h"
#include "support/scripteddialogs.h"
#include "support/testsupport.h"
#include "ui/app/mainwindow.h"
#include "ui/editor/outlinelist.h"
#include "ui/editor/service.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <numeric>

#include "ui/shell/imagecontrol.h"

namespace {

// One entry line of a phone file.
QByteArray entryLine(int level, const QByteArray& description, const QByteArray& command = "") {
    // The description and command go between the quotes as they are, so a test must not pass text
    // that itself holds a quote. The four zeros leave both flags, the button index and the prefix
    // flag unset.
    return QByteArray::number(level) + ",\"" + description + "\",\"" + command + "\",0,0,0,0\r\n";
}

// The header line comes first, then one line for each pair in the order given. No command is
// passed on, so every entry gets an empty one, which is why the expected list texts below end in a
// bare tab.
QByteArray phoneFile(const QList<QPair<int, QByteArray>>& entries) {
    QByteArray bytes = "\"Bank\",\"5551234\",\"standard.abc\",\"buttons.bmp\"\r\n";
    for (const auto& [level, description] : entries)
        bytes += entryLine(level, description);
    return bytes;
}

// Reads the texts from the list control and not from the document, so a comparison shows what the
// user would see, indentation and any cut included. Each text is the indented description, a tab
// and the command.
QStringList lines(const fmService* editor) {
    QStringList texts;
    for (int row = 0; row < editor->controls().lsPrimary->count(); ++row)
        texts << editor->controls().lsPrimary->lineText(row);
    return texts;
}

// Goes from the row to the store slot kept in the item data, and from there to the entry. Row and
// slot differ once lines have been inserted, deleted or moved, so a row must not be passed to
// entryAt directly. The row must exist, as the result is dereferenced unchecked.
int levelOfLine(const fmService* editor, int row) {
    return editor->document()->entryAt(editor->controls().lsPrimary->itemData(row))->Level;
}

// A running main window with the editor open on one phone file (or a new one).
class EditorFixture {
public:
    // The window is started here, so the harness has to be complete first; it is, because it is
    // the first member declared.
    EditorFixture() { m_main = m_harness.start(); }
    // The file has to be on disk before the editor is told to open it. The name is fixed, so a
    // second call in the same test writes over the first file.
    fmService* open(const QList<QPair<int, QByteArray>>& entries) {
        m_harness.writeFile(QStringLiteral("bank.svm"), phoneFile(entries));
        return openFile(QStringLiteral("bank.svm"));
    }
    // The file name is handed to the main window first, as openServiceEditor takes no name itself.
    // Passing "New" instead of a file name gives an empty outline.
    fmService* openFile(const QString& name) {
        m_main->setFileToOpen(name);
        fmService* editor = m_main->openServiceEditor();
        // Drops whatever was recorded while opening, so that messages() holds just the boxes
        // raised by the steps of the test.
        m_harness.dialogs().clearRecords();
        return editor;
    }
    // Gives the box texts in the order they were recorded, so one comparison checks the wording,
    // the number and the order of the messages.
    QStringList messages() const {
        QStringList texts;
        for (const MessageBoxRequest& box : m_harness.dialogs().messages())
            texts << box.text;
        return texts;
    }
    testsupport::Harness& harness() { return m_harness; }

private:
    // Mutable so that the const messages() can still ask the harness for its dialogs.
    mutable testsupport::Harness m_harness;
    fmCalNst* m_main = nullptr;
};

} // namespace

// The slots down to promoteDemoteLimits call the outline rules on plain values and need no window;
// those after the gap drive a real editor through EditorFixture. A slot ending in _data supplies
// the rows for the slot of the same name, and the column names there must match the QFETCH names
// here.
class TestOutline : public QObject {
    Q_OBJECT
private slots:
    void lineText_data();
    void lineText();
    void indentationRule_data();
    void indentationRule();
    void branches_data();
    void branches();
    void branchMoves_data();
    void branchMoves();
    void levelShift_data();
    void levelShift();
    void entryTextRoundTrip();
    void searchPattern_data();
    void searchPattern();
    void unstorable_data();
    void unstorable();
    void shownText_data();
    void shownText();
    void insertSlot_data();
    void insertSlot();
    void promoteDemoteLimits_data();
    void promoteDemoteLimits();

    void insertIntoEmptyOutline();
    void insertBelowLevelTwoLine();
    void insertNeverReusesReferencedSlots();
    void deleteSelectsNeighbour_data();
    void deleteSelectsNeighbour();
    void deleteOnlyLineEmptiesEditor();
    void deletedParentLeavesChildrenTooDeep();
    void outlineStartingAtLevelOne();
    void organizeAtTheLimitsStillMarksChanged_data();
    void organizeAtTheLimitsStillMarksChanged();
    void moveLeavesSubEntriesBehind();
    void longLineIsCutUntilEdited();
};

// The column "added" is the text a line has when it first enters the list. Each level adds three
// characters of indentation, so level 2 puts six in front of the description.
void TestOutline::lineText_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("added");
    // Sixty characters is the most that indentation and description may take together before the
    // front is cut; the tab and the command are not counted.
    const QString sixty(60, u'x');
    QTest::newRow("top level") << 0 << "Balance"
                               << "Balance\t12#";
    QTest::newRow("level 2") << 2 << "Balance"
                             << " .  . Balance\t12#";
    QTest::newRow("negative level has no indent") << -1 << "Balance"
                                                  << "Balance\t12#";
    QTest::newRow("exactly 60 kept") << 0 << sixty << sixty + "\t12#";
    // Indentation and description together lose their beginning, never the command.
    QTest::newRow("indent cut first") << 1 << sixty << sixty + "\t12#";
    // Level 3 gives 9 characters of indentation and the description has 65, 74 together. Keeping
    // the last 60 drops 14: the whole indentation and then "ABCDE", so the line starts at "FGHIJ".
    QTest::newRow("long description cut") << 3 << QString("ABCDEFGHIJ") + QString(55, u'y')
                                          << QString("FGHIJ") + QString(55, u'y') + "\t12#";
}

// Checks the two ways of building a line against each other: EntryLineText cuts to 60 characters,
// while RebuiltLineText keeps everything. The second comparison takes its indentation from
// OutlineIndent, so the width of a level is pinned down by the literal texts of the first one.
void TestOutline::lineText() {
    QFETCH(int, level);
    QFETCH(QString, description);
    QFETCH(QString, added);
    CommandEntry entry;
    entry.Level = qint16(level);
    entry.Description = description;
    entry.Command = QStringLiteral("12#");
    QCOMPARE(EntryLineText(entry), added);
    QCOMPARE(RebuiltLineText(level, description, entry.Command),
             OutlineIndent(level) + description + "\t12#");
}

// A line may be at most one level deeper than the line before it and may go back by any number of
// levels. The column "offending" lists the rows that break this, in order.
void TestOutline::indentationRule_data() {
    QTest::addColumn<QVector<int>>("levels");
    QTest::addColumn<QVector<int>>("offending");
    QTest::newRow("empty") << QVector<int>{} << QVector<int>{};
    QTest::newRow("one step at a time, back any amount")
        << QVector<int>{0, 1, 2, 3, 0, 1, 1} << QVector<int>{};
    // The first line has nothing above it and so must be at level 0. Level 1 in row 0 offends,
    // while level 2 in row 1 is just one step deeper than its predecessor and passes.
    QTest::newRow("first line at level 1") << QVector<int>{1, 2} << QVector<int>{0};
    // Row 3 goes from 0 to 2 and offends. Row 4 goes from 2 to 3 and does not, since it is
    // measured against the line above even when that line is itself wrong.
    QTest::newRow("jump of two") << QVector<int>{0, 1, 0, 2, 3} << QVector<int>{3};
    // Each line against the one before it: 4 follows 2, which is already too deep.
    QTest::newRow("every one listed") << QVector<int>{0, 2, 4, 0, 3} << QVector<int>{1, 2, 4};
}

// The short form must agree with the full list: its result is the first offending row, or -1 when
// there is none.
void TestOutline::indentationRule() {
    QFETCH(QVector<int>, levels);
    QFETCH(QVector<int>, offending);
    QCOMPARE(MisindentedLines(levels), offending);
    QCOMPARE(FirstMisindentedLine(levels), offending.isEmpty() ? -1 : offending.first());
}

// The end is one past the last row of the branch, that is, the next row whose level is not deeper
// than that of the starting row, or the number of rows when there is none.
void TestOutline::branches_data() {
    QTest::addColumn<QVector<int>>("levels");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("end");
    // With these levels row 0 runs until row 5, the next level 0, and row 1 runs until row 4, the
    // next level 1.
    const QVector<int> tree{0, 1, 2, 2, 1, 0, 1};
    QTest::newRow("a top line and all below it") << tree << 0 << 5;
    QTest::newRow("a sub-entry with its own") << tree << 1 << 4;
    QTest::newRow("a line without sub-entries") << tree << 2 << 3;
    QTest::newRow("the last line") << tree << 6 << 7;
    // A row past the end gives itself back, which makes an empty branch and not an error.
    QTest::newRow("outside") << tree << 7 << 7;
    QTest::newRow("a line too deep counts as below the one before")
        << QVector<int>{0, 3, 1, 0} << 0 << 3;
}

void TestOutline::branches() {
    QFETCH(QVector<int>, levels);
    QFETCH(int, row);
    QFETCH(int, end);
    QCOMPARE(BranchEnd(levels, row), end);
}

// A branch trades places with the whole branch of its neighbouring sibling and never leaves its
// parent. The expected order names the lines by their old rows, so it reads as a permutation.
void TestOutline::branchMoves_data() {
    QTest::addColumn<QVector<int>>("levels");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("up");
    // The lines (by their old rows) in their new order; empty when the branch cannot move.
    QTest::addColumn<QVector<int>>("order");
    // The branches in this tree are rows 0 to 5 with the sub-branches 1 to 2 and 3 to 5, and then
    // rows 6 to 7. Moving row 3 up and moving row 1 down therefore lead to the same order.
    const QVector<int> tree{0, 1, 2, 1, 2, 2, 0, 1};
    QTest::newRow("up past a sibling's branch")
        << tree << 3 << true << QVector<int>{0, 3, 4, 5, 1, 2, 6, 7};
    QTest::newRow("down past a sibling's branch")
        << tree << 1 << false << QVector<int>{0, 3, 4, 5, 1, 2, 6, 7};
    QTest::newRow("a top branch down")
        << tree << 0 << false << QVector<int>{6, 7, 0, 1, 2, 3, 4, 5};
    QTest::newRow("a top branch up") << tree << 6 << true << QVector<int>{6, 7, 0, 1, 2, 3, 4, 5};
    QTest::newRow("a line among lines")
        << tree << 5 << true << QVector<int>{0, 1, 2, 3, 5, 4, 6, 7};
    // The line above row 1 is its parent at level 0, so there is no sibling to pass and no move is
    // returned.
    QTest::newRow("first of its parent") << tree << 1 << true << QVector<int>{};
    // The line after row 5 is at level 0, which ends the parent's branch, so there is no sibling
    // below.
    QTest::newRow("last of its parent") << tree << 5 << false << QVector<int>{};
    QTest::newRow("first line") << tree << 0 << true << QVector<int>{};
    QTest::newRow("last branch") << tree << 6 << false << QVector<int>{};
    QTest::newRow("no line") << tree << -1 << false << QVector<int>{};
}

void TestOutline::branchMoves() {
    QFETCH(QVector<int>, levels);
    QFETCH(int, row);
    QFETCH(bool, up);
    QFETCH(QVector<int>, order);
    const std::optional<LineMove> move =
        up ? BranchMoveUp(levels, row) : BranchMoveDown(levels, row);
    QCOMPARE(move.has_value(), !order.isEmpty());
    // For a branch that cannot move, the missing value is the whole result, and dereferencing the
    // move below would be invalid.
    if (!move) return;
    // Made as the model makes it: take the block out, put it in before the destination.
    auto apply = [](QVector<int> lines, const LineMove& m) {
        const QVector<int> block = lines.mid(m.first, m.count);
        lines.remove(m.first, m.count);
        // The destination counts rows as they were before the block was taken out, so a move down
        // must subtract the block. For row 1 moving down, the block is 2 lines and the destination
        // 6, so it goes in at 4, giving 0, 3, 4, 5, 1, 2, 6, 7.
        const int at = m.destination > m.first ? m.destination - m.count : m.destination;
        for (int i = 0; i < block.size(); ++i)
            lines.insert(at + i, block[i]);
        return lines;
    };
    // Each element starts as its own row number, so after the move the vector itself shows where
    // every old line went.
    QVector<int> rows(levels.size());
    std::iota(rows.begin(), rows.end(), 0);
    const QVector<int> moved = apply(rows, *move);
    QCOMPARE(moved, order);
    // MovedFirst must give the row where the block starts after the move, already corrected for
    // the lines taken out.
    QCOMPARE(moved[MovedFirst(*move)], row);
    // The inverse is applied to the moved order and must bring back the start, which is what
    // undoing a move relies on.
    QCOMPARE(apply(moved, InverseMove(*move)), rows);
}

// The shift is the target level less the level of the first line, and it applies to the whole
// block. It is refused when a line would end up outside levels 0 to 6.
void TestOutline::levelShift_data() {
    QTest::addColumn<QVector<int>>("levels");
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("shift"); // -99: does not fit
    QTest::newRow("up") << QVector<int>{2, 3} << 0 << -2;
    // The shift of 4 takes the levels 0, 1, 2 to 4, 5, 6, which just fits; with target 5 the last
    // line would reach 7.
    QTest::newRow("down to the deepest") << QVector<int>{0, 1, 2} << 4 << 4;
    QTest::newRow("one too deep") << QVector<int>{0, 1, 2} << 5 << -99;
    // A target of 1 means a shift of -1, which would take the second line from 0 to -1.
    QTest::newRow("a line shallower than the first") << QVector<int>{2, 0} << 1 << -99;
    QTest::newRow("nothing") << QVector<int>{} << 3 << 0;
}

void TestOutline::levelShift() {
    QFETCH(QVector<int>, levels);
    QFETCH(int, target);
    QFETCH(int, shift);
    QVector<CommandEntry> lines;
    for (int level : levels) {
        CommandEntry e;
        e.Level = qint16(level);
        lines.append(e);
    }
    const std::optional<int> found = LevelShift(lines, target);
    // A missing value becomes -99, a number no shift between levels 0 and 6 can produce, so one
    // integer column covers both outcomes.
    QCOMPARE(found.value_or(-99), shift);
}

// Every field that is set differs from its default, so a field lost or swapped on the way out or
// back changes the text.
void TestOutline::entryTextRoundTrip() {
    CommandEntry a;
    a.Level = 1;
    a.Description = QStringLiteral("Rates, fees and \u260E");
    a.Command = QStringLiteral("12#,*");
    a.Backup = 1;
    a.ButtonIndex = -3;
    CommandEntry b;
    b.Level = 2;
    b.Description = QStringLiteral("Caf\u00E9");
    b.HangUp = 1;
    b.UsePrefix = 1;
    b.ButtonIndex = 99;
    const QString text = EntriesToText({a, b});
    // After the level and the two quoted texts come Backup, HangUp, ButtonIndex and UsePrefix, in
    // that order. The commas inside quotes stay part of the text, and the telephone sign survives
    // here although a phone file could not hold it.
    QCOMPARE(text, QStringLiteral("1,\"Rates, fees and \u260E\",\"12#,*\",1,0,-3,0\r\n"
                                  "2,\"Caf\u00E9\",\"\",0,1,99,1\r\n"));
    const EntryTextRead read = EntriesFromText(text);
    QVERIFY(read.problem.isEmpty());
    QCOMPARE(read.entries.size(), 2);
    // Writing the entries again compares all fields at once without needing a comparison for
    // CommandEntry.
    QCOMPARE(EntriesToText(read.entries), text);
    // What the file cannot hold is changed as the writer changes it.
    CommandEntry c;
    // Double quotes would end the field and a line break would end the entry, so they become
    // single quotes and a space; the trailing spaces are dropped.
    c.Description = QStringLiteral("say \"hi\"\nthen  ");
    QCOMPARE(EntriesToText({c}), QStringLiteral("0,\"say 'hi' then\",\"\",0,0,0,0\r\n"));
}

// Needle and text are reduced to the same plain form before they are compared, so an accent or
// capital on either side makes no difference.
void TestOutline::searchPattern_data() {
    QTest::addColumn<QString>("needle");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("found");
    QTest::newRow("accent in the text") << "cafe"
                                        << "Caf\u00E9 hours" << true;
    QTest::newRow("accent in the needle") << "caf\u00E9"
                                          << "CAFE" << true;
    QTest::newRow("both upper case") << "CAF\u00C9"
                                     << "le caf\u00E9" << true;
    // Here the accent is a separate character after the e. It has to vanish from the text, or the
    // decomposed spelling would not match like the composed one.
    QTest::newRow("combining accent") << "cafe"
                                      << "cafe\u0301" << true;
    // The Polish L with stroke has no Unicode decomposition into a letter and an accent, so
    // removing combining marks is not enough and it needs a replacement of its own. The same goes
    // for the sharp s and the ligature below, which each turn into two letters.
    QTest::newRow("stroke") << "lodz"
                            << "\u0141\u00F3d\u017A" << true;
    QTest::newRow("sharp s") << "strasse"
                             << "Stra\u00DFe" << true;
    QTest::newRow("ligature") << "oeuvre"
                              << "\u0152uvre" << true;
    QTest::newRow("ascii, any case") << "BaLaNcE"
                                     << "Your balance" << true;
    QTest::newRow("a different letter") << "cafe"
                                        << "caff" << false;
    QTest::newRow("non-ascii needle, ascii text") << "\u260E"
                                                  << "phone" << false;
    QTest::newRow("non-ascii both") << "\u260E"
                                    << "call \u260E now" << true;
    // An empty string is contained in every text, so without this rule an empty search would stop
    // at each line.
    QTest::newRow("empty needle finds nothing") << ""
                                                << "anything" << false;
}

void TestOutline::searchPattern() {
    QFETCH(QString, needle);
    QFETCH(QString, text);
    QFETCH(bool, found);
    QCOMPARE(SearchPattern(needle).matches(text), found);
}

// A phone file is stored in Windows-1252. The column "found" holds the characters without a byte
// there, each once and in the order they are met.
void TestOutline::unstorable_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("found");
    QTest::newRow("latin-1 and the code page's own") << "Caf\u00E9 \u20AC \u0160 \u201E"
                                                     << "";
    // Windows-1252 leaves a few byte values undefined, among them 0x81 and 0x8D. They map to the
    // control characters with the same numbers and so can be stored.
    QTest::newRow("undefined bytes stand for themselves") << "\u0081\u008D"
                                                          << "";
    QTest::newRow("phone, listed once") << "\u260E a \u260E"
                                        << "\u260E";
    // The accented o is in Latin-1 and can be stored, so of the four letters only the first and
    // the last are listed.
    QTest::newRow("in the order met") << "\u0141\u00F3d\u017A"
                                      << "\u0141\u017A";
    // The emoji takes two UTF-16 units, which is why the list holds 32-bit characters: listed by
    // unit, it would appear as two broken halves.
    QTest::newRow("emoji is one character") << "\U0001F600"
                                            << "\U0001F600";
    // Byte 0x80 is the euro sign in this code page, so the control character U+0080 has no byte
    // left to stand for it.
    QTest::newRow("C1 control without a byte") << "\u0080"
                                               << "\u0080";
}

void TestOutline::unstorable() {
    QFETCH(QString, text);
    QFETCH(QString, found);
    QVector<char32_t> listed;
    // The return value says whether this text had such characters, while the characters themselves
    // are added to the vector passed in.
    QCOMPARE(CollectUnstorable(text, listed), !found.isEmpty());
    QString joined;
    for (char32_t c : listed)
        joined += QString::fromUcs4(&c, 1);
    QCOMPARE(joined, found);
    // What is listed is exactly what the file would turn into "?".
    for (char32_t c : listed)
        QCOMPARE(toWindows1252(QString::fromUcs4(&c, 1)), QByteArray("?"));
}

void TestOutline::shownText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("size");
    QTest::newRow("short") << QString(10, u'a') << 10;
    QTest::newRow("at the limit") << QString(OutlineShownLimit, u'a') << OutlineShownLimit;
    // The ellipsis counts towards the limit: one character too many leaves the limit less one of
    // the text, plus the ellipsis.
    QTest::newRow("over it") << QString(OutlineShownLimit + 1, u'a') << OutlineShownLimit;
    // A pair across the limit goes whole.
    QTest::newRow("a pair across the limit")
        << QString(OutlineShownLimit - 1, u'a') + "\U0001F600" << OutlineShownLimit;
}

void TestOutline::shownText() {
    QFETCH(QString, text);
    QFETCH(int, size);
    const QString shown = ShownText(text);
    QCOMPARE(shown.size(), size);
    QCOMPARE(shown.endsWith(QChar(0x2026)), text.size() > OutlineShownLimit);
    // A high surrogate at the end would be half a character and could not be drawn.
    QVERIFY(!shown.isEmpty() && !shown[shown.size() - 1].isHighSurrogate());
}

// The entry count already includes the new entry. The slot is the larger of store size and count,
// and the store then ends right after it; with a count of 1 no other line refers to a slot, so the
// store starts over with slot 1.
void TestOutline::insertSlot_data() {
    QTest::addColumn<int>("storeSize");
    QTest::addColumn<int>("entryCount");
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("newSize");
    QTest::newRow("new file, first entry") << 1 << 1 << 1 << 2;
    QTest::newRow("new file, second entry") << 2 << 2 << 2 << 3;
    // Store size 3 and count 4 give slot 4 and size 5, so slot 3 stays empty in between.
    QTest::newRow("loaded three, one more") << 3 << 4 << 4 << 5;
    // Size 5 with a count of 3 means slots were left behind by deletions. Going by the count alone
    // could pick slot 3, which a remaining line may still use.
    QTest::newRow("after deletions the store grows") << 5 << 3 << 5 << 6;
    QTest::newRow("all lines deleted") << 5 << 1 << 1 << 2;
    QTest::newRow("empty store") << 0 << 1 << 1 << 2;
}

void TestOutline::insertSlot() {
    QFETCH(int, storeSize);
    QFETCH(int, entryCount);
    QFETCH(int, slot);
    QFETCH(int, newSize);
    QVector<CommandEntry> store(storeSize);
    for (int i = 0; i < storeSize; ++i)
        store[i].Description = QString::number(i);
    QCOMPARE(TakeInsertSlot(store, entryCount), slot);
    QCOMPARE(int(store.size()), newSize);
    // Slots that survive must keep their contents and their numbers, because the list rows refer
    // to them by number.
    for (int i = 0; i < qMin(storeSize, newSize); ++i)
        if (i != slot) QCOMPARE(store[i].Description, QString::number(i));
}

void TestOutline::promoteDemoteLimits_data() {
    QTest::addColumn<bool>("promote");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QString>("newText");
    QTest::addColumn<int>("newLevel");
    QTest::newRow("promote level 2") << true << 2 << " .  . A\t1" << true << " . A\t1" << 1;
    QTest::newRow("promote at 0") << true << 0 << "A\t1" << false << "A\t1" << 0;
    // The level would allow a promotion, but the text has no indentation to take away, as happens
    // when a long line has lost its front. The step is refused so that text and level do not drift
    // apart.
    QTest::newRow("promote without indent in text") << true << 1 << "A\t1" << false << "A\t1" << 1;
    QTest::newRow("demote at 0") << false << 0 << "A\t1" << true << " . A\t1" << 1;
    QTest::newRow("demote at 6") << false << 6 << "x\t1" << false << "x\t1" << 6;
}

void TestOutline::promoteDemoteLimits() {
    QFETCH(bool, promote);
    QFETCH(int, level);
    QFETCH(QString, text);
    QFETCH(bool, moved);
    QFETCH(QString, newText);
    QFETCH(int, newLevel);
    qint16 l = qint16(level);
    // Both functions change the text and the level in place and return whether they did; on a
    // refusal the two comparisons below must find them untouched.
    QCOMPARE(promote ? PromoteLine(text, l) : DemoteLine(text, l), moved);
    QCOMPARE(text, newText);
    QCOMPARE(int(l), newLevel);
}

void TestOutline::insertIntoEmptyOutline() {
    EditorFixture f;
    fmService* editor = f.openFile(QStringLiteral("New"));
    // isHidden looks at the widget's own state, whereas isVisible would also depend on whether its
    // window is shown.
    QVERIFY(editor->controls().txDescription->isHidden());
    QVERIFY(!editor->controls().mnuDelete->isEnabled());
    QTest::mouseClick(editor->controls().btInsert, Qt::LeftButton);
    QCOMPARE(lines(editor), QStringList{"New Command\t"});
    QCOMPARE(editor->controls().lsPrimary->currentRow(), 0);
    QCOMPARE(levelOfLine(editor, 0), 0);
    QVERIFY(!editor->controls().txDescription->isHidden());
    QVERIFY(editor->controls().mnuDelete->isEnabled() && editor->controls().picOrg[0]->isEnabled());
    // The whole description is selected after an insert, so the user's first key replaces the
    // placeholder.
    QCOMPARE(editor->controls().txDescription->selectedText(), QStringLiteral("New Command"));
    QCOMPARE(editor->document()->entryCount(), 1);
    QVERIFY(editor->document()->isModified());
    // Typing over the selection renames the new entry and its line.
    QTest::keyClicks(editor->controls().txDescription, "Balance");
    QCOMPARE(lines(editor), QStringList{"Balance\t"});
}

void TestOutline::insertBelowLevelTwoLine() {
    EditorFixture f;
    fmService* editor = f.open({{0, "Accounts"}, {1, "Savings"}, {2, "Balance"}, {0, "Help"}});
    // The new line goes right below the selected one and takes its level, here 2, with the
    // indentation to match.
    editor->selectLine(2);
    editor->controls().mnuInsert->trigger();
    QCOMPARE(lines(editor), (QStringList{"Accounts\t", " . Savings\t", " .  . Balance\t",
                                         " .  . New Command\t", "Help\t"}));
    QCOMPARE(editor->controls().lsPrimary->currentRow(), 3);
    QCOMPARE(levelOfLine(editor, 3), 2);
    QCOMPARE(editor->document()->entryCount(), 5);
}

void TestOutline::insertNeverReusesReferencedSlots() {
    EditorFixture f;
    fmService* editor = f.open({{0, "A"}, {0, "B"}, {0, "C"}});
    editor->selectLine(0);
    // Deleting A leaves B in slot 1 and C in slot 2 with a count of 2. The two inserts then take
    // slots 3 and 4; a slot equal to the old count would have overwritten C.
    editor->Delete();
    editor->Insert();
    editor->Insert();
    QSet<int> used;
    for (int row = 0; row < editor->controls().lsPrimary->count(); ++row)
        used.insert(editor->controls().lsPrimary->itemData(row));
    // A set drops duplicates, so equal sizes prove that no two rows share a slot.
    QCOMPARE(used.size(), editor->controls().lsPrimary->count());
    QCOMPARE(editor->document()->entryCount(), 4);
    QCOMPARE(lines(editor), (QStringList{"B\t", "New Command\t", "New Command\t", "C\t"}));
}

// The line that moves up into the deleted row is selected. After the last row is deleted there is
// none, so the selection goes to the new last line.
void TestOutline::deleteSelectsNeighbour_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("shown");
    QTest::newRow("first") << 0 << QStringList{"B\t", "C\t"} << 0 << "B";
    QTest::newRow("middle") << 1 << QStringList{"A\t", "C\t"} << 1 << "C";
    QTest::newRow("last") << 2 << QStringList{"A\t", "B\t"} << 1 << "B";
}

void TestOutline::deleteSelectsNeighbour() {
    QFETCH(int, row);
    QFETCH(QStringList, left);
    QFETCH(int, selected);
    QFETCH(QString, shown);
    EditorFixture f;
    fmService* editor = f.open({{0, "A"}, {0, "B"}, {0, "C"}});
    editor->selectLine(row);
    QTest::mouseClick(editor->controls().btDelete, Qt::LeftButton);
    QCOMPARE(lines(editor), left);
    QCOMPARE(editor->controls().lsPrimary->currentRow(), selected);
    QCOMPARE(editor->controls().txDescription->text(), shown);
    // Checks that list, edit field and current entry agree; if the current entry still pointed at
    // the deleted slot, typing would change an entry that is no longer listed.
    QCOMPARE(editor->document()->entryAt(editor->currentEntry())->Description, shown);
    QCOMPARE(editor->document()->entryCount(), 2);
    // The deleted entry keeps its slot in the store.
    QCOMPARE(editor->document()->slotCount(), 3);
    QVERIFY(editor->document()->isModified());
}

void TestOutline::deleteOnlyLineEmptiesEditor() {
    EditorFixture f;
    fmService* editor = f.open({{0, "Only"}});
    editor->Delete();
    QCOMPARE(editor->controls().lsPrimary->count(), 0);
    QCOMPARE(editor->document()->entryCount(), 0);
    QVERIFY(editor->controls().txDescription->isHidden() &&
            editor->controls().ckHangUp->isHidden());
    QVERIFY(!editor->controls().mnuMoveUp->isEnabled() &&
            !editor->controls().picOrg[3]->isEnabled());
    // The Delete button stays enabled on an empty outline, so Delete has to cope with having no
    // line, which the next steps check.
    QVERIFY(editor->controls().btDelete->isEnabled() && editor->controls().mnuInsert->isEnabled());
    // Delete on an empty outline does nothing, not even mark a change.
    editor->document()->setModified(false);
    editor->Delete();
    QVERIFY(!editor->document()->isModified());
    QCOMPARE(editor->document()->entryCount(), 0);
}

void TestOutline::deletedParentLeavesChildrenTooDeep() {
    EditorFixture f;
    fmService* editor = f.open({{0, "Accounts"}, {1, "Savings"}, {2, "Balance"}, {2, "Rates"}});
    editor->selectLine(1);
    editor->Delete();
    QCOMPARE(lines(editor), (QStringList{"Accounts\t", " .  . Balance\t", " .  . Rates\t"}));
    // The selection is put on the correct first line so that finding row 1 selected afterwards
    // shows that ValidateOutline moved it there.
    editor->selectLine(0);
    QVERIFY(!editor->ValidateOutline());
    // Balance is at level 2 right below level 0 and is reported. Rates follows at the same level
    // and passes, and there is just one message in any case, since the check stops at the first
    // offending line.
    QCOMPARE(f.messages(), QStringList{"Balance - Command is indented too far"});
    QCOMPARE(editor->controls().lsPrimary->currentRow(), 1);
    QCOMPARE(editor->controls().txDescription->text(), QStringLiteral("Balance"));
}

void TestOutline::outlineStartingAtLevelOne() {
    EditorFixture f;
    // The description is reported exactly as stored, commas and spaces included.
    fmService* editor = f.open({{1, "Rates, fees "}, {2, "Loans"}});
    QVERIFY(!editor->ValidateOutline());
    // The two spaces before the dash are the description's own trailing space and the one that
    // belongs to the message.
    QCOMPARE(f.messages(), QStringList{"Rates, fees  - Command is indented too far"});
    QCOMPARE(f.harness().dialogs().messages().first().title, AppTitle);
    QCOMPARE(editor->controls().lsPrimary->currentRow(), 0);
}

// The arrow numbers are indexes into picOrg: 0 promotes, 1 demotes, 2 moves up and 3 moves down.
void TestOutline::organizeAtTheLimitsStillMarksChanged_data() {
    QTest::addColumn<int>("arrow");
    QTest::addColumn<int>("row");
    QTest::newRow("move up first line") << 2 << 0;
    QTest::newRow("move down last line") << 3 << 2;
    QTest::newRow("promote at level 0") << 0 << 0;
    QTest::newRow("demote at level 6") << 1 << 2;
}

void TestOutline::organizeAtTheLimitsStillMarksChanged() {
    QFETCH(int, arrow);
    QFETCH(int, row);
    EditorFixture f;
    // Deep jumps from level 1 to 6, which breaks the indentation rule, but loading keeps the level
    // as it is; the rule is applied by ValidateOutline.
    fmService* editor = f.open({{0, "A"}, {1, "B"}, {6, "Deep"}});
    const QStringList before = lines(editor);
    editor->selectLine(row);
    QVERIFY(!editor->document()->isModified());
    QTest::mouseClick(editor->controls().picOrg[arrow], Qt::LeftButton);
    QCOMPARE(lines(editor), before);
    QCOMPARE(levelOfLine(editor, row), row == 0 ? 0 : 6);
    QCOMPARE(editor->controls().lsPrimary->currentRow(), row);
    QVERIFY(editor->document()->isModified());
    // The click must hand the focus back to the list so that the keyboard goes on working on the
    // lines.
    QVERIFY(editor->controls().lsPrimary->hasFocus());
}

void TestOutline::moveLeavesSubEntriesBehind() {
    EditorFixture f;
    fmService* editor = f.open({{0, "A"}, {0, "B"}, {1, "B1"}});
    editor->selectLine(1);
    // The arrows move a single line and not its branch: B trades places with A, and B1 stays where
    // it was and now comes under A.
    editor->controls().mnuMoveUp->trigger();
    QCOMPARE(lines(editor), (QStringList{"B\t", "A\t", " . B1\t"}));
    QCOMPARE(editor->controls().lsPrimary->currentRow(), 0);
    QCOMPARE(editor->controls().txDescription->text(), QStringLiteral("B"));
    // Demoting the first line is allowed although it breaks the indentation rule.
    editor->controls().mnuDemote->trigger();
    QCOMPARE(lines(editor).first(), QStringLiteral(" . B\t"));
    QCOMPARE(levelOfLine(editor, 0), 1);
    editor->controls().mnuPromote->trigger();
    QCOMPARE(lines(editor).first(), QStringLiteral("B\t"));
    editor->controls().mnuMoveDown->trigger();
    editor->controls().mnuMoveDown->trigger();
    // B passed A and then B1. The slots still have their loading order A 0, B 1, B1 2, so the rows
    // now refer to 0, 2, 1.
    QCOMPARE(lines(editor), (QStringList{"A\t", " . B1\t", "B\t"}));
    // The file is written in line order.
    QCOMPARE(editor->document()->entriesToWrite(editor->document()->entryCount()),
             (QVector<int>{0, 2, 1}));
}

void TestOutline::longLineIsCutUntilEdited() {
    EditorFixture f;
    const QByteArray description = "Opening hours of every branch office in the whole region";
    fmService* editor = f.open({{0, "Top"}, {1, "Info"}, {2, description}});
    const QString full = QStringLiteral(" .  . ") + QString::fromLatin1(description);
    // Six characters of indentation and 56 of description make 62, so the first two are cut from
    // the line while the document keeps the full text.
    QCOMPARE(lines(editor)[2], full.right(60) + "\t");
    QCOMPARE(editor->document()->entryAt(2)->Description, QString::fromLatin1(description));
    editor->selectLine(2);
    editor->controls().txDescription->setFocus();
    // Puts the cursor at the end without selecting anything, so the typed character is added and
    // does not replace the description.
    editor->controls().txDescription->end(false);
    QTest::keyClicks(editor->controls().txDescription, "!");
    // An edit rebuilds the line without the cut, so it now shows all 63 characters before the tab.
    QCOMPARE(lines(editor)[2], full + "!\t");
}

// Supplies main() with the application object that the widgets need. The class is declared in a
// source file, so its moc output has to be included after it.
QTEST_MAIN(TestOutline)
#include "test_outline.moc"
