// Undo and Redo in the editor: every kind of change to the outline and the header is undone
// to exactly what was there and made again, from the outline and from the text boxes; typing
// merges into one step per line; a save marks the state in which the file is unchanged.
#include "test_editor_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>

#include "ui/shell/imagecontrol.h"
#include <QUndoStack>

using namespace editortest;

namespace {
// Drives an open editor through its menus, buttons, keys and text boxes and compares text
// snapshots taken around the changes. For the table-driven test, make performs one Step on the
// selected line, and state yields the before and after lists that undo and redo must reproduce.
// The other tests follow the undo stack through several changes, a save and a load. Each test
// opens its own EditorFixture, so no steps carry over between them. Rows count from 0 and two
// leading spaces stand for one level: row 2 is Balance, at level 2 below Savings.
const QStringList Outline = {"Accounts|1",   "  Savings|1", "    Balance|1",
                             "  Checking|2", "Loans|2",     "  Apply|1"};

// Everything a step may change: the header fields, the count, and per line the whole entry
// and the line's text.
QStringList state(const fmService* editor) {
    // The document's own count is recorded beside the outline's rows, so an entry left behind in
    // the document after its line has gone still makes two snapshots differ.
    QStringList rows{editor->document()->header().Service + u'|' +
                         editor->document()->header().Number,
                     QString::number(editor->document()->entryCount())};
    const OutlineModel* model = editor->controls().lsPrimary->outline();
    for (int row = 0; row < model->count(); ++row) {
        const CommandEntry* e = model->entryAt(row);
        // Each arg call fills the lowest markers still open, so the calls must stay in the order
        // of the numbers. The line's text comes last, next to the entry it is drawn from, to catch
        // a line that was not refreshed after an undo.
        rows << QStringLiteral("%1|%2|%3|%4%5%6|%7|%8")
                    .arg(e->Level)
                    .arg(e->Description, e->Command)
                    .arg(e->Backup)
                    .arg(e->HangUp)
                    .arg(e->UsePrefix)
                    .arg(e->ButtonIndex)
                    .arg(model->lineText(row));
    }
    return rows;
}

// A new value needs a case in make and a row in the data function; without the row it is never
// run.
enum class Step {
    Insert,
    Delete,
    MoveUp,
    MoveDown,
    Promote,
    Demote,
    InsertSub,
    MoveBranchUp,
    MoveBranchDown,
    Duplicate,
    Cut,
    Paste,
    Drag,
    TypeDescription,
    TypeCommand,
    CheckBox,
    ButtonCell,
    TypeService,
    TypeNumber,
};

// Acts on the current line, so the caller selects one first. Whatever a case does, however many
// keys it presses, must end up as a single step on the undo stack, because the test expects a
// count of 1.
void make(fmService* editor, Step step) {
    switch (step) {
    case Step::Insert:
        editor->controls().mnuInsert->trigger();
        break;
    case Step::Delete:
        QTest::mouseClick(editor->controls().btDelete, Qt::LeftButton);
        break;
    case Step::MoveUp:
        editor->controls().mnuMoveUp->trigger();
        break;
    case Step::MoveDown:
        editor->controls().mnuMoveDown->trigger();
        break;
    case Step::Promote:
        QTest::mouseClick(editor->controls().picOrg[0], Qt::LeftButton);
        break;
    case Step::Demote:
        QTest::mouseClick(editor->controls().picOrg[1], Qt::LeftButton);
        break;
    case Step::InsertSub:
        editor->controls().mnuInsertSub->trigger();
        break;
    case Step::MoveBranchUp:
        editor->controls().mnuMoveBranchUp->trigger();
        break;
    case Step::MoveBranchDown:
        editor->controls().mnuMoveBranchDown->trigger();
        break;
    case Step::Duplicate:
        editor->controls().mnuDuplicate->trigger();
        break;
    case Step::Cut:
        editor->controls().mnuCut->trigger();
        break;
    case Step::Paste:
        // Two lines with levels 0 and 1 make an entry with a sub-entry, and both must come and go
        // as one step. The first line has non-zero values after its texts, so redo has more than
        // texts to restore.
        QGuiApplication::clipboard()->setText(
            QStringLiteral("0,\"New\",\"9\",1,1,7,1\r\n1,\"Below\",\"8\",0,0,0,0\r\n"));
        editor->controls().mnuPaste->trigger();
        break;
    case Step::Drag: // below Loans, as the first sub-entry before Apply
        // From row 2 this moves Balance. At its old level 2 it would sit two levels below Loans,
        // which is at 0, so the level has to change along with the place, in the same step.
        editor->DropBranch(editor->controls().lsPrimary->currentRow(), 4);
        break;
    case Step::TypeDescription:
        editor->controls().txDescription->setFocus();
        // Clears any selection and puts the cursor at the end, so the keys append: Balance grows
        // to Balancexyz and the Backspace leaves Balancexy. Deleting a character must merge with
        // the typing before it.
        editor->controls().txDescription->end(false);
        QTest::keyClicks(editor->controls().txDescription, "xyz");
        QTest::keyClick(editor->controls().txDescription, Qt::Key_Backspace);
        break;
    case Step::TypeCommand:
        editor->controls().txCommand->setFocus();
        // With everything selected the first key replaces the old command: 1 becomes #, then #9.
        // Replacing and appending must still count as one step.
        editor->controls().txCommand->selectAll();
        QTest::keyClicks(editor->controls().txCommand, "#9");
        break;
    case Step::CheckBox:
        QTest::mouseClick(editor->controls().ckUsePrefix, Qt::LeftButton);
        break;
    case Step::ButtonCell:
        editor->chooseButtonCell(QStringLiteral(" 42"));
        break;
    case Step::TypeService:
        // The cursor is not placed first. The test compares whole snapshots, so it does not matter
        // where in the name the text lands.
        editor->controls().txService->setFocus();
        QTest::keyClicks(editor->controls().txService, " plus");
        break;
    case Step::TypeNumber:
        editor->controls().txNumber->setFocus();
        // The new number must differ from the one in the file, or the check that the step changed
        // something fails.
        editor->controls().txNumber->selectAll();
        QTest::keyClicks(editor->controls().txNumber, "555");
        break;
    }
}

// Moves the focus before pressing, since a typing step leaves it in a text box and the keys are
// meant to be tried from the given widget.
void pressIn(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    widget->setFocus();
    QTest::keyClick(widget, key, modifiers);
}
} // namespace

// Lets QVariant carry a Step, which the test table stores and QFETCH reads back. The macro has to
// stand outside the namespace and before the first use.
Q_DECLARE_METATYPE(Step)

class TestEditorUndo : public QObject {
    Q_OBJECT
private slots:
    // Qt Test finds this table by its _data suffix and runs the slot of the same name without it
    // once per row.
    void everyStepUndoesAndRedoes_data();
    void everyStepUndoesAndRedoes();
    void typingMergesUntilAnotherLineIsSelected();
    void undoKeysWorkInTheTextBoxes();
    void saveMarksTheUnchangedState();
    void loadingStartsWithoutSteps();
};

// Each row number must be one where its step really changes something. Promote, for example, needs
// a line above level 0: Checking, row 3, is at level 1.
void TestEditorUndo::everyStepUndoesAndRedoes_data() {
    QTest::addColumn<Step>("step");
    QTest::addColumn<int>("row");
    QTest::newRow("insert") << Step::Insert << 3;
    QTest::newRow("delete") << Step::Delete << 1;
    // Row 5 no longer exists after this step, so the selection has to move to a remaining line;
    // otherwise the final check finds no entry at the current row.
    QTest::newRow("delete the last line") << Step::Delete << 5;
    QTest::newRow("move up") << Step::MoveUp << 3;
    QTest::newRow("move down") << Step::MoveDown << 3;
    QTest::newRow("promote") << Step::Promote << 3;
    QTest::newRow("demote") << Step::Demote << 3;
    QTest::newRow("insert sub-entry") << Step::InsertSub << 3;
    // Checking has Savings as the sibling above it, with Balance in between, so a branch move has
    // two lines to pass where a plain move has one.
    QTest::newRow("move branch up") << Step::MoveBranchUp << 3;
    QTest::newRow("move branch down") << Step::MoveBranchDown << 1;
    QTest::newRow("duplicate") << Step::Duplicate << 0;
    QTest::newRow("cut") << Step::Cut << 1;
    QTest::newRow("paste") << Step::Paste << 2;
    QTest::newRow("drag, with a new level") << Step::Drag << 2;
    QTest::newRow("typing a description") << Step::TypeDescription << 2;
    QTest::newRow("typing a command") << Step::TypeCommand << 2;
    QTest::newRow("a check box") << Step::CheckBox << 2;
    QTest::newRow("a button picture") << Step::ButtonCell << 2;
    QTest::newRow("typing the service name") << Step::TypeService << 2;
    QTest::newRow("typing the number") << Step::TypeNumber << 2;
}

void TestEditorUndo::everyStepUndoesAndRedoes() {
    QFETCH(Step, step);
    QFETCH(int, row);
    EditorFixture f;
    fmService* editor = f.openOutline(Outline);
    // The snapshot does not include the selection, so selecting a line cannot by itself make
    // before and after differ.
    editor->selectLine(row);
    const QStringList before = state(editor);
    make(editor, step);
    const QStringList after = state(editor);
    // Without this a step that did nothing would pass the comparisons below, as undo and redo
    // would have nothing to get wrong.
    QVERIFY(after != before);
    QCOMPARE(editor->document()->undoStack()->count(), 1);
    QVERIFY(editor->document()->isModified());
    QVERIFY(editor->controls().mnuUndo->isEnabled() && !editor->controls().mnuRedo->isEnabled());

    // The single step is undone, redone, undone and redone again, each time by another route:
    // Ctrl+Z, Ctrl+Y, the menu and Ctrl+Shift+Z. The second round shows that a step can be
    // replayed more than once.
    pressIn(editor->controls().lsPrimary, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(state(editor), before);
    QVERIFY(!editor->document()->isModified()); // back where the file was loaded
    QVERIFY(!editor->controls().mnuUndo->isEnabled() && editor->controls().mnuRedo->isEnabled());
    pressIn(editor->controls().lsPrimary, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(state(editor), after);
    QVERIFY(editor->document()->isModified());
    editor->controls().mnuUndo->trigger();
    QCOMPARE(state(editor), before);
    pressIn(editor->controls().lsPrimary, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(state(editor), after);
    // The fields show the selected line's entry, whatever the step selected.
    const CommandEntry* shown = editor->controls().lsPrimary->outline()->entryAt(
        editor->controls().lsPrimary->currentRow());
    QVERIFY(shown);
    QCOMPARE(editor->controls().txDescription->text(), shown->Description);
    QCOMPARE(editor->controls().txCommand->text(), shown->Command);
    // Equal texts are not enough: after Duplicate two lines can read alike. The editor's current
    // entry must be the very one the list holds for that row.
    QCOMPARE(editor->currentEntry(),
             editor->controls().lsPrimary->itemData(editor->controls().lsPrimary->currentRow()));
}

void TestEditorUndo::typingMergesUntilAnotherLineIsSelected() {
    EditorFixture f;
    fmService* editor = f.openOutline(Outline);
    editor->selectLine(0);
    editor->controls().txDescription->setFocus();
    editor->controls().txDescription->end(false);
    QTest::keyClicks(editor->controls().txDescription, "ab");
    QCOMPARE(editor->document()->undoStack()->count(), 1);
    editor->selectLine(1);
    editor->controls().txDescription->setFocus();
    // The expected Savingsc relies on the cursor being at the end of the box once the line is
    // selected.
    QTest::keyClicks(editor->controls().txDescription, "c");
    editor->selectLine(0);
    editor->controls().txDescription->setFocus();
    editor->controls().txDescription->end(false);
    QTest::keyClicks(editor->controls().txDescription, "d");
    // Typing d changes the same line as ab did, but the step for c lies between them, so it starts
    // a third step instead of joining the first.
    QCOMPARE(editor->document()->undoStack()->count(), 3);
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    QCOMPARE(outline(editor).mid(0, 2), (QStringList{"Accountsabd|1", "  Savingsc|1"}));

    editor->controls().mnuUndo->trigger();
    QCOMPARE(outline(editor).mid(0, 2), (QStringList{"Accountsab|1", "  Savingsc|1"}));
    QCOMPARE(editor->controls().txDescription->text(), QStringLiteral("Accountsab"));
    editor->controls().mnuUndo->trigger();
    // Undoing shows the line it changes.
    QCOMPARE(editor->controls().lsPrimary->currentRow(), 1);
    QCOMPARE(editor->controls().txDescription->text(), QStringLiteral("Savings"));
    // Takes off a and b together, as they were merged, and brings the document back to its loaded
    // state. The last check of this test starts from there.
    editor->controls().mnuUndo->trigger();
    QCOMPARE(outline(editor), Outline);
    QCOMPARE(editor->controls().lsPrimary->lineText(0), QStringLiteral("Accounts\t1"));
    // Typed back to what it was, a line counts as unchanged.
    editor->selectLine(4);
    editor->controls().txCommand->setFocus();
    editor->controls().txCommand->end(false);
    // The command of Loans goes from 2 to 2x and back to 2. Typing after an undo also drops the
    // steps that could have been redone, so the unchanged state must be found again without them.
    QTest::keyClick(editor->controls().txCommand, Qt::Key_X);
    QTest::keyClick(editor->controls().txCommand, Qt::Key_Backspace);
    QVERIFY(!editor->document()->isModified());
}

// In a text box the editor's undo keys undo the editor's steps, what was typed there included.
void TestEditorUndo::undoKeysWorkInTheTextBoxes() {
    EditorFixture f;
    fmService* editor = f.openOutline(Outline);
    editor->selectLine(1);
    // Puts a step on the stack that has nothing to do with the text box, below the typing that
    // follows.
    editor->controls().mnuDelete->trigger();
    editor->controls().txService->setFocus();
    editor->controls().txService->end(false);
    QTest::keyClicks(editor->controls().txService, "X");
    QCOMPARE(editor->document()->header().Service, QStringLiteral("BankX"));
    // QLineEdit has an undo of its own for this key. The header is checked as well as the box,
    // because the document's step must be the one undone.
    QTest::keyClick(editor->controls().txService, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(editor->controls().txService->text(), QStringLiteral("Bank"));
    QCOMPARE(editor->document()->header().Service, QStringLiteral("Bank"));
    // The second press goes past the typing and restores the deleted line, which the box's own
    // history could not do.
    QTest::keyClick(editor->controls().txService, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(outline(editor), Outline);
    QTest::keyClick(editor->controls().txService, Qt::Key_Z,
                    Qt::ControlModifier | Qt::ShiftModifier);
    // Six lines less one: Savings goes and its sub-entry Balance stays.
    QCOMPARE(editor->controls().lsPrimary->count(), int(Outline.size()) - 1);
    QTest::keyClick(editor->controls().txService, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(editor->document()->header().Service, QStringLiteral("BankX"));
    QCOMPARE(editor->controls().txService->text(), QStringLiteral("BankX"));
}

void TestEditorUndo::saveMarksTheUnchangedState() {
    EditorFixture f;
    fmService* editor = f.openOutline(Outline);
    const QString file = f.harness().path(QStringLiteral("bank.svm"));
    editor->selectLine(1);
    editor->controls().mnuDelete->trigger();
    testsupport::menuItem(editor->fileMenu(), QStringLiteral("&Save"))->trigger();
    const QByteArray saved = readFile(file);
    QVERIFY(!editor->document()->isModified());
    // Saving moves the unchanged mark but keeps the steps, so work from before the save can still
    // be undone.
    QVERIFY(editor->controls().mnuUndo->isEnabled());
    editor->controls().mnuUndo->trigger();
    // The outline is now as it was first loaded, yet it counts as modified, since the comparison
    // is with the last save.
    QVERIFY(editor->document()->isModified());
    QCOMPARE(readFile(file), saved); // undoing writes nothing
    editor->controls().mnuRedo->trigger();
    QVERIFY(!editor->document()->isModified());
    // Closing now asks nothing: the outline is the saved one.
    QPointer<fmService> guard(editor);
    editor->close();
    // A deferred deletion waits for the event loop, which does not run here, so it is sent by hand
    // before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guard.isNull());
    QVERIFY(f.dialogs().messages().isEmpty());
}

void TestEditorUndo::loadingStartsWithoutSteps() {
    EditorFixture f;
    fmService* editor = f.openOutline(Outline);
    // Leaves both a step to be forgotten and an unsaved change, which makes Open ask about saving.
    editor->controls().mnuDelete->trigger();
    f.harness().writeFile(QStringLiteral("other.svm"), phoneFile({{0, "Other"}}));
    // The answer and the file name are queued before Open is triggered, as it asks for both while
    // it runs.
    f.dialogs().queueAnswer(MsgAnswer::No);
    f.dialogs().queueFile(f.harness().path(QStringLiteral("other.svm")));
    testsupport::menuItem(editor->fileMenu(), QStringLiteral("&Open"))->trigger();
    QCOMPARE(outline(editor), QStringList{"Other|"});
    QCOMPARE(editor->document()->undoStack()->count(), 0);
    QVERIFY(!editor->controls().mnuUndo->isEnabled());
    // Triggering a disabled action does nothing in Qt, so the newly loaded outline must stay as it
    // is.
    editor->controls().mnuUndo->trigger();
    QCOMPARE(outline(editor), QStringList{"Other|"});
}

QTEST_MAIN(TestEditorUndo)
#include "test_editor_undo.moc"
