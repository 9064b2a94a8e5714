// The editor's branch operations on the real window: Insert Sub-entry, Move Branch Up and
// Down, Duplicate, Cut, Copy and Paste through the clipboard, and dragging a branch; and a
// whole menu built with them, undone and redone in part, and saved.
#include "core/profilefile.h"
#include "platform/qtserialcontrol.h"
#include "test_editor_fixture.h"
#include "ui/dialer/phone.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QSet>
#include <QUndoStack>

using namespace editortest;

namespace {
// Two blanks stand for one level, and the command follows the bar. Several tests also use this
// list as the expected result when nothing may change. "    Balance|1" stands in it twice, at rows
// 2 and 5, so that text alone does not name a single row.
const QStringList Bank = {"Accounts|1",  "  Savings|1",  "    Balance|1",
                          "    Rates|2", "  Checking|2", "    Balance|1",
                          "Loans|2",     "  Apply|1",    "Opening hours|0"};

// The level of a row in the outline() notation.
int levelOf(const QString& row) {
    // The bound on size keeps a row of nothing but blanks, or no characters, from reading past its
    // end. Four blanks, as in "    Rates|2", give level 2; an odd blank is dropped by the integer
    // division.
    int blanks = 0;
    while (blanks < row.size() && row[blanks] == u' ')
        ++blanks;
    return blanks / 2;
}

// The row an outline row is shown on, by its text in the outline() notation.
int rowOf(const fmService* editor, const QString& row, int from = 0) {
    // The whole row has to match, indentation included. The first match at or after from wins, so
    // "    Balance|1" in Bank gives row 2, and row 5 only with from above 2. A row that is not
    // there gives -1.
    return int(outline(editor).indexOf(row, from));
}
} // namespace

// Qt Test runs each private slot as a test and calls the slot with the same name plus _data first,
// to fill the table that QFETCH reads by column name. Column names and types must therefore agree
// in both. Tests build their own EditorFixture, so no outline or undo history passes from one to
// the next; the clipboard is shared, and tests that read it put their own text there first.
class TestEditorTree : public QObject {
    Q_OBJECT
private slots:
    void insertSubEntry_data();
    void insertSubEntry();
    void moveBranch_data();
    void moveBranch();
    void duplicateCopiesTheBranchAfterIt();
    void copyAndCutPutPhoneFileLinesOnTheClipboard();
    void paste_data();
    void paste();
    void badClipboardChangesNothing_data();
    void badClipboardChangesNothing();
    void dragMovesABranch_data();
    void dragMovesABranch();
    void cutCopyPasteKeysInTextBoxesStayTheBoxes();
    void menuBuiltWithTheNewOperations();
};

// Rows are counted from 0 and name the line selected before the command. A case where before and
// after are equal is one the editor must refuse; insertSubEntry() takes its other path for it.
void TestEditorTree::insertSubEntry_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("first sub-entry, before the others")
        << QStringList{"A|", "  A1|", "B|"} << 0
        << QStringList{"A|", "  New Command|", "  A1|", "B|"};
    QTest::newRow("below a line without sub-entries")
        << QStringList{"A|", "  A1|", "B|"} << 1
        << QStringList{"A|", "  A1|", "    New Command|", "B|"};
    QTest::newRow("down to level 6")
        << QStringList{"A|", "  B|", "    C|", "      D|", "        E|", "          F|"} << 5
        << QStringList{"A|",
                       "  B|",
                       "    C|",
                       "      D|",
                       "        E|",
                       "          F|",
                       "            New Command|"};
    // G has twelve blanks and so is at level 6 already; a sub-entry would be at level 7. The case
    // above stops one short of this: F is at level 5, and its new line just reaches level 6.
    QTest::newRow("none below level 6")
        << QStringList{"A|",         "  B|",         "    C|",        "      D|",
                       "        E|", "          F|", "            G|"}
        << 6 << QStringList{"A|",         "  B|",         "    C|",        "      D|",
                            "        E|", "          F|", "            G|"};
}

void TestEditorTree::insertSubEntry() {
    QFETCH(QStringList, before);
    QFETCH(int, row);
    QFETCH(QStringList, after);
    EditorFixture f;
    fmService* editor = f.openOutline(before);
    editor->selectLine(row);
    editor->controls().mnuInsertSub->trigger();
    QCOMPARE(outline(editor), after);
    // A refusal must give exactly one message and leave no undo step behind; the checks further
    // down only make sense when a line was added.
    if (after == before) {
        QCOMPARE(f.messages(), QStringList{"Entries can't be indented deeper than level 6"});
        QCOMPARE(editor->document()->undoStack()->count(), 0);
        return;
    }
    // The new line comes directly below the selected one, ahead of any sub-entries already there,
    // and becomes the current line. Its placeholder name is selected in the text box, so typing
    // replaces it.
    QCOMPARE(editor->controls().lsPrimary->currentRow(), row + 1);
    QCOMPARE(editor->controls().txDescription->selectedText(), QStringLiteral("New Command"));
    QCOMPARE(editor->document()->entryCount(), int(after.size()));
    QVERIFY(editor->document()->isModified());
    // The new line has the indentation of its level, as every added line.
    QCOMPARE(editor->controls().lsPrimary->lineText(row + 1),
             OutlineIndent(levelOf(before[row]) + 1) + "New Command\t");
}

// The line to move is given by its text and looked up in Bank, so it has to be one that occurs
// there once. An after equal to Bank means the branch has to stay where it is.
void TestEditorTree::moveBranch_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("up past a sibling and its sub-entries")
        << "  Checking|2" << true << QStringList{"Accounts|1",  "  Checking|2",  "    Balance|1",
                                                 "  Savings|1", "    Balance|1", "    Rates|2",
                                                 "Loans|2",     "  Apply|1",     "Opening hours|0"};
    // Accounts takes its five sub-entries along and passes both Loans and Apply, so it ends at row
    // 2 and not between those two.
    QTest::newRow("down, a top line with its whole branch")
        << "Accounts|1" << false << QStringList{"Loans|2",      "  Apply|1",     "Accounts|1",
                                                "  Savings|1",  "    Balance|1", "    Rates|2",
                                                "  Checking|2", "    Balance|1", "Opening hours|0"};
    QTest::newRow("down past a line without sub-entries")
        << "Loans|2" << false << QStringList{"Accounts|1",      "  Savings|1",  "    Balance|1",
                                             "    Rates|2",     "  Checking|2", "    Balance|1",
                                             "Opening hours|0", "Loans|2",      "  Apply|1"};
    QTest::newRow("the first of its parent stays") << "  Savings|1" << true << Bank;
    // The line after Rates is Checking, which is one level up. A branch only changes places with
    // siblings under the same parent, so Rates does not slip into Checking's branch.
    QTest::newRow("the last of its parent stays") << "    Rates|2" << false << Bank;
    QTest::newRow("the first line stays") << "Accounts|1" << true << Bank;
    QTest::newRow("the last line stays") << "Opening hours|0" << false << Bank;
}

void TestEditorTree::moveBranch() {
    QFETCH(QString, line);
    QFETCH(bool, up);
    QFETCH(QStringList, after);
    EditorFixture f;
    fmService* editor = f.openOutline(Bank);
    editor->selectLine(rowOf(editor, line));
    (up ? editor->controls().mnuMoveBranchUp : editor->controls().mnuMoveBranchDown)->trigger();
    QCOMPARE(outline(editor), after);
    // Derived from the table, so the same checks serve both kinds of case: a move, however many
    // lines it takes along, is one undo step, and a refused one adds none and leaves the document
    // unmodified.
    const bool moved = after != Bank;
    // The moved line stays selected; a branch that cannot move changes nothing at all.
    QCOMPARE(outline(editor).value(editor->controls().lsPrimary->currentRow()), line);
    // The text box shows the bare description: "  Checking|2" is trimmed and cut at the bar to
    // "Checking". This shows that the fields follow the moved line and not the row number it had.
    QCOMPARE(editor->controls().txDescription->text(), line.trimmed().section(u'|', 0, 0));
    QCOMPARE(editor->document()->isModified(), moved);
    QCOMPARE(editor->document()->undoStack()->count(), moved ? 1 : 0);
}

void TestEditorTree::duplicateCopiesTheBranchAfterIt() {
    EditorFixture f;
    fmService* editor = f.openOutline(Bank);
    editor->selectLine(rowOf(editor, "  Savings|1"));
    editor->controls().mnuDuplicate->trigger();
    QCOMPARE(outline(editor),
             (QStringList{"Accounts|1", "  Savings|1", "    Balance|1", "    Rates|2",
                          "  Savings|1", "    Balance|1", "    Rates|2", "  Checking|2",
                          "    Balance|1", "Loans|2", "  Apply|1", "Opening hours|0"}));
    // Savings and its two sub-entries fill rows 1 to 3, so the copy begins at row 4, and it is the
    // copy that is selected. Three lines more than the nine of Bank make twelve.
    QCOMPARE(editor->controls().lsPrimary->currentRow(), 4);
    QCOMPARE(editor->document()->entryCount(), 12);
    // The copy has entries of its own: renaming it leaves the original as it was.
    retype(editor, "Deposits");
    QCOMPARE(outline(editor).mid(1, 4),
             (QStringList{"  Savings|1", "    Balance|1", "    Rates|2", "  Deposits|1"}));
    // Renaming only proves the top line of the copy to be separate. The set drops repeated values,
    // so twelve values from twelve rows show that the copied sub-entries do not share theirs with
    // the originals either.
    QSet<int> used;
    for (int row = 0; row < editor->controls().lsPrimary->count(); ++row)
        used.insert(editor->controls().lsPrimary->itemData(row));
    QCOMPARE(used.size(), 12);
}

void TestEditorTree::copyAndCutPutPhoneFileLinesOnTheClipboard() {
    EditorFixture f;
    fmService* editor =
        f.open({{0, "Accounts", "1"}, {1, "Savings", "1"}, {2, "Balance", "1"}, {0, "Loans", "2"}});
    // Marks and button go along; the texts as the file holds them, a double quote as an
    // apostrophe and trailing blanks cut; the code page is not applied.
    editor->selectLine(1);
    // The new texts hold one of each special case: double quotes, a trailing blank, and a
    // telephone sign in the command that has to reach the clipboard unchanged.
    retype(editor, "Savings \"plus\" ", "2\u260E");
    QTest::mouseClick(editor->controls().ckBackup, Qt::LeftButton);
    editor->chooseButtonCell(QStringLiteral(" 12"));
    // The shortcuts act on whatever has the focus. From the description box, Ctrl+C would copy
    // that box's text instead of the branch.
    editor->controls().lsPrimary->setFocus();
    QTest::keyClick(editor->controls().lsPrimary, Qt::Key_C, Qt::ControlModifier);
    // The fields are level, description, command and four numbers, of which the first is the
    // backup mark and the third the button. Levels are written as they are in the outline, so the
    // branch starts with 1 and not 0.
    const QString copied = QStringLiteral("1,\"Savings 'plus'\",\"2\u260E\",1,0,12,0\r\n"
                                          "2,\"Balance\",\"1\",0,0,0,0\r\n");
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
    QCOMPARE(editor->controls().lsPrimary->count(), 4);

    // Cleared so that the next comparison proves that Cut filled the clipboard itself; otherwise
    // the text left by Copy would satisfy it.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(editor->controls().lsPrimary, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
    QCOMPARE(outline(editor), (QStringList{"Accounts|1", "Loans|2"}));
    // Savings and Balance were rows 1 and 2. With both gone, Loans moves up to row 1 and is
    // selected, which makes it the line the paste below goes after.
    QCOMPARE(editor->controls().lsPrimary->currentRow(), 1);
    QCOMPARE(editor->document()->entryCount(), 2);

    // Pasted back below Loans, the branch reads as it was copied.
    QTest::keyClick(editor->controls().lsPrimary, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(outline(editor),
             (QStringList{"Accounts|1", "Loans|2", "Savings 'plus'|2\u260E", "  Balance|1"}));
    // The outline() notation shows only level, description and command, so the mark and the button
    // have to be read from the entry itself.
    const CommandEntry* pasted = editor->controls().lsPrimary->outline()->entryAt(2);
    QCOMPARE(pasted->Backup, qint16(1));
    QCOMPARE(pasted->ButtonIndex, qint16(12));
    QCOMPARE(editor->controls().lsPrimary->currentRow(), 2);
}

void TestEditorTree::paste_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QStringList>("after");
    // The levels here are 1 and 2, but only their difference counts: the first pasted line takes
    // the level of the selected line and the others shift by the same amount. After a top line
    // they become 0 and 1, after A1 they stay 1 and 2.
    const QString branch = "1,\"X\",\"7\",0,0,0,0\r\n2,\"X1\",\"8\",0,0,0,0\r\n";
    QTest::newRow("at the selected line's level")
        << QStringList{"A|", "B|"} << 0 << branch << QStringList{"A|", "X|7", "  X1|8", "B|"};
    QTest::newRow("deeper") << QStringList{"A|", "  A1|", "B|"} << 1 << branch
                            << QStringList{"A|", "  A1|", "  X|7", "    X1|8", "B|"};
    // After the selected line itself, not after its branch: the sub-entries it had follow
    // the pasted lines.
    QTest::newRow("between a line and its sub-entries")
        << QStringList{"A|", "  A1|", "B|"} << 0 << branch
        << QStringList{"A|", "X|7", "  X1|8", "  A1|", "B|"};
    // Row -1 stands for no selected line. The pasted branch then starts at the top level, and its
    // first line lands at row 0, which still fits the row + 1 that paste() expects.
    QTest::newRow("into an empty outline")
        << QStringList{} << -1 << branch << QStringList{"X|7", "  X1|8"};
    QTest::newRow("lines written by hand: LF, blanks, blank lines")
        << QStringList{"A|"} << 0 << "\n  0 , \"X\" , \"7\" ,0,0,0,0  \n\n 1,\"X1\",\"8\",0,0,0,0"
        << QStringList{"A|", "X|7", "  X1|8"};
    // Levels 2, 2 and 1 are pasted at level 1, so each goes down by one: X and Y become siblings
    // of A1, and Z comes out at the top level.
    QTest::newRow("siblings and a line shallower than the first")
        << QStringList{"A|", "  A1|"} << 1
        << "2,\"X\",\"\",0,0,0,0\r\n2,\"Y\",\"\",0,0,0,0\r\n1,\"Z\",\"\",0,0,0,0\r\n"
        << QStringList{"A|", "  A1|", "  X|", "  Y|", "Z|"};
}

void TestEditorTree::paste() {
    QFETCH(QStringList, before);
    QFETCH(int, row);
    QFETCH(QString, clipboard);
    QFETCH(QStringList, after);
    EditorFixture f;
    fmService* editor =
        before.isEmpty() ? f.openName(QStringLiteral("New")) : f.openOutline(before);
    editor->selectLine(row);
    QGuiApplication::clipboard()->setText(clipboard);
    editor->controls().mnuPaste->trigger();
    // Printing the collected messages makes a refused paste name its reason in the test log.
    QVERIFY2(f.messages().isEmpty(), qPrintable(f.messages().join(u'\n')));
    QCOMPARE(outline(editor), after);
    QCOMPARE(editor->controls().lsPrimary->currentRow(), row + 1);
    QCOMPARE(editor->document()->entryCount(), int(after.size()));
    QVERIFY(!editor->controls().txDescription->isHidden());
}

// A paste is all or nothing: one bad line refuses the whole text, even when the lines before it
// are good. Line numbers in the messages start at 1.
void TestEditorTree::badClipboardChangesNothing_data() {
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << "" << 0 << "Can't paste: there are no entry lines";
    QTest::newRow("blank lines") << "\r\n  \r\n" << 0 << "Can't paste: there are no entry lines";
    QTest::newRow("prose") << "Call the bank, then press 1" << 0
                           << "Can't paste: line 1 is not an entry line";
    QTest::newRow("a field missing") << "0,\"A\",\"1\",0,0,0,0\r\n0,\"B\",\"1\",0,0,0\r\n"
                                     << 0 << "Can't paste: line 2 is not an entry line";
    QTest::newRow("a field too many")
        << "0,\"A\",\"1\",0,0,0,0,0" << 0 << "Can't paste: line 1 is not an entry line";
    QTest::newRow("quote not closed")
        << "0,\"A,\"1\",0,0,0,0" << 0 << "Can't paste: line 1 is not an entry line";
    // The button number is kept in a qint16, which ends at 32767, so 99999 cannot be held.
    QTest::newRow("a number out of range")
        << "0,\"A\",\"1\",0,0,99999,0" << 0 << "Can't paste: line 1 is not an entry line";
    QTest::newRow("a jump of two levels") << "0,\"A\",\"\",0,0,0,0\n\n2,\"B\",\"\",0,0,0,0" << 0
                                          << "Can't paste: line 3 is indented too far";
    // These lines are well formed on their own. Pasted at E, which is at level 4, the levels 0 to
    // 3 become 4 to 7, and D is one too deep.
    QTest::newRow("deeper than level 6")
        << "0,\"A\",\"\",0,0,0,0\r\n1,\"B\",\"\",0,0,0,0\r\n2,\"C\",\"\",0,0,0,0\r\n"
           "3,\"D\",\"\",0,0,0,0\r\n"
        << 4 << "Can't paste: Entries can't be indented deeper than level 6";
}

void TestEditorTree::badClipboardChangesNothing() {
    QFETCH(QString, clipboard);
    QFETCH(int, row);
    QFETCH(QString, message);
    EditorFixture f;
    const QStringList before = {"A|", "  B|", "    C|", "      D|", "        E|"};
    fmService* editor = f.openOutline(before);
    editor->selectLine(row);
    QGuiApplication::clipboard()->setText(clipboard);
    editor->controls().mnuPaste->trigger();
    QCOMPARE(f.messages(), QStringList{message});
    QCOMPARE(outline(editor), before);
    QCOMPARE(editor->document()->undoStack()->count(), 0);
    QVERIFY(!editor->document()->isModified());
}

void TestEditorTree::dragMovesABranch_data() {
    QTest::addColumn<QString>("dragged");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("upperHalf");
    QTest::addColumn<bool>("foldTarget");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("below a line: beside it")
        << "  Checking|2"
        << "  Apply|1" << false << false
        << QStringList{"Accounts|1", "  Savings|1",  "    Balance|1", "    Rates|2",    "Loans|2",
                       "  Apply|1",  "  Checking|2", "    Balance|1", "Opening hours|0"};
    // The gap below Loans lies between it and its sub-entry Apply, so the dropped line takes
    // Apply's level and goes in before it.
    QTest::newRow("between a line and its sub-entry: the first sub-entry")
        << "Opening hours|0"
        << "Loans|2" << false << false
        << QStringList{"Accounts|1",  "  Savings|1",       "    Balance|1",
                       "    Rates|2", "  Checking|2",      "    Balance|1",
                       "Loans|2",     "  Opening hours|0", "  Apply|1"};
    QTest::newRow("above the first line: at the top")
        << "  Checking|2"
        << "Accounts|1" << true << false
        << QStringList{"Checking|2",  "  Balance|1",   "Accounts|1",
                       "  Savings|1", "    Balance|1", "    Rates|2",
                       "Loans|2",     "  Apply|1",     "Opening hours|0"};
    // The fold hides rows 1 to 5, so the gap just below Accounts on the screen is the one after
    // its whole branch. The dropped line stays at the top level instead of becoming a sub-entry.
    QTest::newRow("below a folded line: after its sub-entries")
        << "Opening hours|0"
        << "Accounts|1" << false << true
        << QStringList{"Accounts|1",      "  Savings|1",  "    Balance|1",
                       "    Rates|2",     "  Checking|2", "    Balance|1",
                       "Opening hours|0", "Loans|2",      "  Apply|1"};
    QTest::newRow("into its own branch: nothing") << "Accounts|1"
                                                  << "  Savings|1" << false << false << Bank;
    QTest::newRow("onto its own place: nothing") << "Loans|2"
                                                 << "Loans|2" << true << false << Bank;
}

void TestEditorTree::dragMovesABranch() {
    QFETCH(QString, dragged);
    QFETCH(QString, target);
    QFETCH(bool, upperHalf);
    QFETCH(bool, foldTarget);
    QFETCH(QStringList, after);
    EditorFixture f;
    fmService* editor = f.openOutline(Bank);
    // The taller window and the scrolling below bring the target line into view, for the drop
    // point is taken from its rectangle on the screen.
    editor->resize(editor->width(), 800);
    OutlineList* list = editor->controls().lsPrimary;
    const int source = rowOf(editor, dragged);
    const int onto = rowOf(editor, target);
    if (foldTarget) list->setCollapsed(onto, true);
    editor->selectLine(source);
    list->scrollTo(list->outline()->lineIndex(onto, 0));
    // Lets pending layout work finish after folding and scrolling, so that lineRect() gives the
    // final position.
    QCoreApplication::processEvents();

    QMimeData* data = list->outline()->mimeData({list->outline()->lineIndex(source, 0)});
    QVERIFY(data);
    // What other programs get is the branch as phone-file lines.
    QVERIFY(data->text().startsWith(QString::number(levelOf(dragged)) + ",\""));
    const QRect line = list->lineRect(onto);
    QVERIFY(!line.isEmpty());
    // Two pixels inside the upper or lower edge puts the point clearly in one half of the line;
    // the half decides between a drop above and one below.
    const QPoint at(line.center().x(), upperHalf ? line.top() + 2 : line.bottom() - 2);
    // The events of a drag that ends on the outline, as the window system delivers them.
    QDragEnterEvent enter(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &enter);
    QDragMoveEvent move(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &move);
    QDropEvent drop(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &drop);
    // The events only point to the data and do not own it, so it has to live until the drop has
    // been handled and is freed here.
    delete data;
    QCOMPARE(outline(editor), after);
    if (after == Bank) {
        QCOMPARE(editor->document()->undoStack()->count(), 0);
        return;
    }
    // Compared without indentation because a drop can change the level: "  Checking|2" dropped
    // above the first line becomes "Checking|2".
    QCOMPARE(outline(editor).value(list->currentRow()).trimmed(), dragged.trimmed());
    // One step, undone at once.
    QCOMPARE(editor->document()->undoStack()->count(), 1);
    editor->controls().mnuUndo->trigger();
    QCOMPARE(outline(editor), Bank);
}

// While a text box has the focus, its own cut, copy and paste work on its text.
void TestEditorTree::cutCopyPasteKeysInTextBoxesStayTheBoxes() {
    EditorFixture f;
    fmService* editor = f.openOutline(Bank);
    editor->selectLine(1);
    editor->controls().txDescription->setFocus();
    editor->controls().txDescription->selectAll();
    QTest::keyClick(editor->controls().txDescription, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Savings"));
    // Moves the cursor to the end and drops the selection. With the text still selected, the paste
    // would replace it and leave "Savings", and nothing would show that it had happened.
    editor->controls().txDescription->end(false);
    QTest::keyClick(editor->controls().txDescription, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(editor->controls().txDescription->text(), QStringLiteral("SavingsSavings"));
    QCOMPARE(editor->controls().lsPrimary->count(), int(Bank.size()));
}

// A three-level menu of 40 entries made with Insert Sub-entry, Duplicate and Move Branch only
// (and typing the names), five steps undone and made again, then saved.
void TestEditorTree::menuBuiltWithTheNewOperations() {
    EditorFixture f;
    fmService* editor = f.openName(QStringLiteral("New"));
    auto select = [&](const QString& row, int from = 0) {
        // A text that is not in the outline gives -1, and the check below stops the lambda before
        // that is used as a line.
        const int at = rowOf(editor, row, from);
        QVERIFY2(at >= 0, qPrintable(row));
        editor->selectLine(at);
    };
    editor->controls().mnuInsertSub->trigger(); // an empty outline: the first line, at the top
    retype(editor, "Accounts", "1");
    // Each inserted line becomes the selected one, so repeating the command goes one level deeper
    // each time: Accounts at 0, Balance at 1, Today at 2.
    editor->controls().mnuInsertSub->trigger();
    retype(editor, "Balance", "1");
    editor->controls().mnuInsertSub->trigger();
    retype(editor, "Today", "1");
    editor->controls().mnuDuplicate->trigger();
    retype(editor, "Week", "2");
    // Week is selected at this point. Going back to Balance makes the next duplicate take it
    // together with Today and Week, three lines at once.
    select("  Balance|1");
    editor->controls().mnuDuplicate->trigger();
    retype(editor, "Savings", "2");
    editor->controls().mnuDuplicate->trigger();
    retype(editor, "Loans", "3");
    editor->controls().mnuMoveBranchUp->trigger(); // Loans before Savings
    QCOMPARE(outline(editor), (QStringList{"Accounts|1", "  Balance|1", "    Today|1", "    Week|2",
                                           "  Loans|3", "    Today|1", "    Week|2", "  Savings|2",
                                           "    Today|1", "    Week|2"}));
    select("Accounts|1");
    // The Accounts branch has ten lines by now. Copied twice, with the copy renamed each time, it
    // makes the thirty lines kept in beforeLastFive.
    editor->controls().mnuDuplicate->trigger();
    retype(editor, "Cards", "2");
    editor->controls().mnuDuplicate->trigger();
    retype(editor, "Help", "9");
    const QStringList beforeLastFive = outline(editor);
    const int stepsBefore = editor->document()->undoStack()->index();
    editor->controls().mnuDuplicate->trigger();
    retype(editor, "Branches", "8");
    editor->controls().mnuMoveBranchUp->trigger(); // Branches before Help
    select("Accounts|1");
    editor->controls().mnuMoveBranchDown->trigger(); // Accounts after Cards
    // The five steps are the duplicate, the new name, the new command and the two moves; selecting
    // a line adds none. The undo and redo loops below rely on this number.
    QCOMPARE(editor->document()->undoStack()->index(), stepsBefore + 5);

    QStringList expected;
    // The first pair is written out so that the compiler can deduce the type of the list; the bare
    // braces after it are converted to that type.
    for (const auto& [top, key] :
         {std::pair{"Cards", "2"}, {"Accounts", "1"}, {"Branches", "8"}, {"Help", "9"}}) {
        expected << QString("%1|%2").arg(top, key);
        for (const auto& [sub, subKey] :
             {std::pair{"Balance", "1"}, {"Loans", "3"}, {"Savings", "2"}})
            expected << QString("  %1|%2").arg(sub, subKey) << "    Today|1"
                     << "    Week|2";
    }
    // Four top lines, each with three sub-entries of three lines: 4 * (1 + 3 * 3) = 40.
    QCOMPARE(expected.size(), 40);
    QCOMPARE(outline(editor), expected);

    for (int i = 0; i < 5; ++i)
        editor->controls().mnuUndo->trigger();
    QCOMPARE(outline(editor), beforeLastFive);
    // Undoing the duplicate takes its ten entries out of the count again, and redoing it below
    // brings them back.
    QCOMPARE(editor->document()->entryCount(), 30);
    for (int i = 0; i < 5; ++i)
        editor->controls().mnuRedo->trigger();
    QCOMPARE(outline(editor), expected);
    QCOMPARE(editor->document()->entryCount(), 40);

    const QString file = f.harness().path(QStringLiteral("menu.svm"));
    // The answer has to be queued before Save is triggered, because the file dialog asks for it
    // during that call.
    f.dialogs().queueFile(file);
    testsupport::menuItem(editor->fileMenu(), QStringLiteral("&Save"))
        ->trigger(); // a new file: Save As
    QVERIFY2(f.messages().isEmpty(), qPrintable(f.messages().join(u'\n')));
    QList<QByteArray> written;
    // The expected rows are turned into entry lines of the file format and trimmed, so that line
    // ends play no part in the comparison with the saved file.
    for (const FixtureLine& line : linesOf(expected))
        written << entryLine(line.level, line.description, line.command).trimmed();
    QCOMPARE(savedEntryLines(file), written);
    QVERIFY(!editor->document()->isModified());

    // Dialled against the simulated modem, a path down the tree sends the tree's own keys.
    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    testsupport::ModemSim sim;
    QVERIFY2(sim.start({QStringLiteral("--speed"), QStringLiteral("1000")}),
             "modemsim did not start");
    testsupport::Harness h;
    h.copyFromSource(QStringLiteral("resources/data/standard.abc"));
    // The dialer runs in a harness of its own, so the saved menu is carried over as raw bytes and
    // read just as the editor wrote it.
    h.writeFile(QStringLiteral("menu.svm"), bytes);
    QtSerialControl& comm = h.connectTo(sim);
    fmCalNst* m = h.start();
    QVERIFY(m);
    // The port may open only after start() has returned, so this waits for it before anything is
    // dialled.
    QTRY_VERIFY(comm.portOpen());
    fmPhone* dialer = m->activeDialer();
    QVERIFY(dialer);
    dialer->controls().mnuReceiver->trigger();
    // The keys on this path are 1, 3 and 2, all different, so a wrong branch or a wrong order
    // would show in the log.
    for (const char* entry : {"Accounts", "Loans", "Week"})
        QVERIFY2(testsupport::clickEntry(dialer, QString::fromLatin1(entry)), entry);
    // The commands reach the simulated modem over the serial connection with some delay, hence the
    // repeated comparison. The semicolon after each digit keeps a modem in command mode, so the
    // next key can follow in the same call.
    QTRY_COMPARE(sim.logLines(),
                 (QStringList{"ATX3EVM1S6=0;", "ATH1;", "ATDT1;", "ATDT3;", "ATDT2;"}));
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestEditorTree)
#include "test_editor_tree.moc"
