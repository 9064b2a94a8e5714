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
const QStringList Outline = {"Accounts|1",   "  Savings|1", "    Balance|1",
                             "  Checking|2", "Loans|2",     "  Apply|1"};

// Everything a step may change: the header fields, the count, and per line the whole entry
// and the line's text.
QStringList state(const fmService* editor) {
    QStringList rows{editor->headers[0].Service + u'|' + editor->headers[0].Number,
                     QString::number(editor->entryCount)};
    const OutlineModel* model = editor->lsPrimary->outline();
    for (int row = 0; row < model->count(); ++row) {
        const CommandEntry* e = model->entryAt(row);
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

void make(fmService* editor, Step step) {
    switch (step) {
    case Step::Insert:
        editor->mnuInsert->trigger();
        break;
    case Step::Delete:
        QTest::mouseClick(editor->btDelete, Qt::LeftButton);
        break;
    case Step::MoveUp:
        editor->mnuMoveUp->trigger();
        break;
    case Step::MoveDown:
        editor->mnuMoveDown->trigger();
        break;
    case Step::Promote:
        QTest::mouseClick(editor->picOrg[0], Qt::LeftButton);
        break;
    case Step::Demote:
        QTest::mouseClick(editor->picOrg[1], Qt::LeftButton);
        break;
    case Step::InsertSub:
        editor->mnuInsertSub->trigger();
        break;
    case Step::MoveBranchUp:
        editor->mnuMoveBranchUp->trigger();
        break;
    case Step::MoveBranchDown:
        editor->mnuMoveBranchDown->trigger();
        break;
    case Step::Duplicate:
        editor->mnuDuplicate->trigger();
        break;
    case Step::Cut:
        editor->mnuCut->trigger();
        break;
    case Step::Paste:
        QGuiApplication::clipboard()->setText(
            QStringLiteral("0,\"New\",\"9\",1,1,7,1\r\n1,\"Below\",\"8\",0,0,0,0\r\n"));
        editor->mnuPaste->trigger();
        break;
    case Step::Drag: // below Loans, as the first sub-entry before Apply
        editor->DropBranch(editor->lsPrimary->currentRow(), 4);
        break;
    case Step::TypeDescription:
        editor->txDescription->setFocus();
        editor->txDescription->end(false);
        QTest::keyClicks(editor->txDescription, "xyz");
        QTest::keyClick(editor->txDescription, Qt::Key_Backspace);
        break;
    case Step::TypeCommand:
        editor->txCommand->setFocus();
        editor->txCommand->selectAll();
        QTest::keyClicks(editor->txCommand, "#9");
        break;
    case Step::CheckBox:
        QTest::mouseClick(editor->ckUsePrefix, Qt::LeftButton);
        break;
    case Step::ButtonCell:
        editor->chooseButtonCell(QStringLiteral(" 42"));
        break;
    case Step::TypeService:
        editor->txService->setFocus();
        QTest::keyClicks(editor->txService, " plus");
        break;
    case Step::TypeNumber:
        editor->txNumber->setFocus();
        editor->txNumber->selectAll();
        QTest::keyClicks(editor->txNumber, "555");
        break;
    }
}

void pressIn(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    widget->setFocus();
    QTest::keyClick(widget, key, modifiers);
}
} // namespace

Q_DECLARE_METATYPE(Step)

class TestEditorUndo : public QObject {
    Q_OBJECT
private slots:
    void everyStepUndoesAndRedoes_data();
    void everyStepUndoesAndRedoes();
    void typingMergesUntilAnotherLineIsSelected();
    void undoKeysWorkInTheTextBoxes();
    void saveMarksTheUnchangedState();
    void loadingStartsWithoutSteps();
};

void TestEditorUndo::everyStepUndoesAndRedoes_data() {
    QTest::addColumn<Step>("step");
    QTest::addColumn<int>("row");
    QTest::newRow("insert") << Step::Insert << 3;
    QTest::newRow("delete") << Step::Delete << 1;
    QTest::newRow("delete the last line") << Step::Delete << 5;
    QTest::newRow("move up") << Step::MoveUp << 3;
    QTest::newRow("move down") << Step::MoveDown << 3;
    QTest::newRow("promote") << Step::Promote << 3;
    QTest::newRow("demote") << Step::Demote << 3;
    QTest::newRow("insert sub-entry") << Step::InsertSub << 3;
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
    editor->selectLine(row);
    const QStringList before = state(editor);
    make(editor, step);
    const QStringList after = state(editor);
    QVERIFY(after != before);
    QCOMPARE(editor->undoStack->count(), 1);
    QVERIFY(editor->contentChanged);
    QVERIFY(editor->mnuUndo->isEnabled() && !editor->mnuRedo->isEnabled());

    pressIn(editor->lsPrimary, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(state(editor), before);
    QVERIFY(!editor->contentChanged); // back where the file was loaded
    QVERIFY(!editor->mnuUndo->isEnabled() && editor->mnuRedo->isEnabled());
    pressIn(editor->lsPrimary, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(state(editor), after);
    QVERIFY(editor->contentChanged);
    editor->mnuUndo->trigger();
    QCOMPARE(state(editor), before);
    pressIn(editor->lsPrimary, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(state(editor), after);
    // The fields show the selected line's entry, whatever the step selected.
    const CommandEntry* shown =
        editor->lsPrimary->outline()->entryAt(editor->lsPrimary->currentRow());
    QVERIFY(shown);
    QCOMPARE(editor->txDescription->text(), shown->Description);
    QCOMPARE(editor->txCommand->text(), shown->Command);
    QCOMPARE(editor->currentEntry, editor->lsPrimary->itemData(editor->lsPrimary->currentRow()));
}

void TestEditorUndo::typingMergesUntilAnotherLineIsSelected() {
    EditorFixture f;
    fmService* editor = f.openOutline(Outline);
    editor->selectLine(0);
    editor->txDescription->setFocus();
    editor->txDescription->end(false);
    QTest::keyClicks(editor->txDescription, "ab");
    QCOMPARE(editor->undoStack->count(), 1);
    editor->selectLine(1);
    editor->txDescription->setFocus();
    QTest::keyClicks(editor->txDescription, "c");
    editor->selectLine(0);
    editor->txDescription->setFocus();
    editor->txDescription->end(false);
    QTest::keyClicks(editor->txDescription, "d");
    QCOMPARE(editor->undoStack->count(), 3);
    QCOMPARE(outline(editor).mid(0, 2), (QStringList{"Accountsabd|1", "  Savingsc|1"}));

    editor->mnuUndo->trigger();
    QCOMPARE(outline(editor).mid(0, 2), (QStringList{"Accountsab|1", "  Savingsc|1"}));
    QCOMPARE(editor->txDescription->text(), QStringLiteral("Accountsab"));
    editor->mnuUndo->trigger();
    // Undoing shows the line it changes.
    QCOMPARE(editor->lsPrimary->currentRow(), 1);
    QCOMPARE(editor->txDescription->text(), QStringLiteral("Savings"));
    editor->mnuUndo->trigger();
    QCOMPARE(outline(editor), Outline);
    QCOMPARE(editor->lsPrimary->lineText(0), QStringLiteral("Accounts\t1"));
    // Typed back to what it was, a line counts as unchanged.
    editor->selectLine(4);
    editor->txCommand->setFocus();
    editor->txCommand->end(false);
    QTest::keyClick(editor->txCommand, Qt::Key_X);
    QTest::keyClick(editor->txCommand, Qt::Key_Backspace);
    QVERIFY(!editor->contentChanged);
}

// In a text box the editor's undo keys undo the editor's steps, what was typed there included.
void TestEditorUndo::undoKeysWorkInTheTextBoxes() {
    EditorFixture f;
    fmService* editor = f.openOutline(Outline);
    editor->selectLine(1);
    editor->mnuDelete->trigger();
    editor->txService->setFocus();
    editor->txService->end(false);
    QTest::keyClicks(editor->txService, "X");
    QCOMPARE(editor->headers[0].Service, QStringLiteral("BankX"));
    QTest::keyClick(editor->txService, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(editor->txService->text(), QStringLiteral("Bank"));
    QCOMPARE(editor->headers[0].Service, QStringLiteral("Bank"));
    QTest::keyClick(editor->txService, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(outline(editor), Outline);
    QTest::keyClick(editor->txService, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(editor->lsPrimary->count(), int(Outline.size()) - 1);
    QTest::keyClick(editor->txService, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(editor->headers[0].Service, QStringLiteral("BankX"));
    QCOMPARE(editor->txService->text(), QStringLiteral("BankX"));
}

void TestEditorUndo::saveMarksTheUnchangedState() {
    EditorFixture f;
    fmService* editor = f.openOutline(Outline);
    const QString file = f.harness().path(QStringLiteral("bank.svm"));
    editor->selectLine(1);
    editor->mnuDelete->trigger();
    testsupport::menuItem(editor->fileMenu(), QStringLiteral("&Save"))->trigger();
    const QByteArray saved = readFile(file);
    QVERIFY(!editor->contentChanged);
    QVERIFY(editor->mnuUndo->isEnabled());
    editor->mnuUndo->trigger();
    QVERIFY(editor->contentChanged);
    QCOMPARE(readFile(file), saved); // undoing writes nothing
    editor->mnuRedo->trigger();
    QVERIFY(!editor->contentChanged);
    // Closing now asks nothing: the outline is the saved one.
    QPointer<fmService> guard(editor);
    editor->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guard.isNull());
    QVERIFY(f.dialogs().messages().isEmpty());
}

void TestEditorUndo::loadingStartsWithoutSteps() {
    EditorFixture f;
    fmService* editor = f.openOutline(Outline);
    editor->mnuDelete->trigger();
    f.harness().writeFile(QStringLiteral("other.svm"), phoneFile({{0, "Other"}}));
    f.dialogs().queueAnswer(MsgAnswer::No);
    f.dialogs().queueFile(f.harness().path(QStringLiteral("other.svm")));
    testsupport::menuItem(editor->fileMenu(), QStringLiteral("&Open"))->trigger();
    QCOMPARE(outline(editor), QStringList{"Other|"});
    QCOMPARE(editor->undoStack->count(), 0);
    QVERIFY(!editor->mnuUndo->isEnabled());
    editor->mnuUndo->trigger();
    QCOMPARE(outline(editor), QStringList{"Other|"});
}

QTEST_MAIN(TestEditorUndo)
#include "test_editor_undo.moc"
