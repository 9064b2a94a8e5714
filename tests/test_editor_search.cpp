// Finding entries in the editor (Ctrl+F, F3, Shift+F3) regardless of case and accents, and
// Check Outline, which lists every entry that is indented too far.
#include "test_editor_fixture.h"

#include "ui/editor/outlinecheck.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPushButton>

using namespace editortest;

namespace {
const QStringList Cafes = {"Caf\u00E9 hours|1", "  Menu|2",   "    Drinks|cafe#", "Help|0",
                           "  Office|3",        "CAF\u00C9|9"};

// The file's code page has no Ł or ź: that name is typed.
fmService* openCafes(EditorFixture& f) {
    fmService* editor = f.openOutline(Cafes);
    editor->selectLine(4);
    retype(editor, QStringLiteral("\u0141\u00F3d\u017A office"));
    editor->selectLine(0);
    editor->undoStack->setClean();
    editor->contentChanged = false;
    return editor;
}
} // namespace

class TestEditorSearch : public QObject {
    Q_OBJECT
private slots:
    void findGoesRoundBothWays();
    void findWithoutMatchKeepsTheSelection();
    void findShowsAFoldedLine();
    void checkOutlineListsEveryOffender();
    void soundOutlineHasNothingToList();
};

void TestEditorSearch::findGoesRoundBothWays() {
    EditorFixture f;
    fmService* editor = openCafes(f);
    editor->selectLine(1);
    editor->lsPrimary->setFocus();
    QTest::keyClick(editor->lsPrimary, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(!editor->findBar->isHidden());
    QVERIFY(editor->txFind->hasFocus());
    QTest::keyClicks(editor->txFind, "cafe");
    QTest::keyClick(editor->txFind, Qt::Key_Return);
    QCOMPARE(editor->lsPrimary->currentRow(), 2); // in the command
    QCOMPARE(editor->txCommand->text(), QStringLiteral("cafe#"));
    QTest::keyClick(editor->txFind, Qt::Key_F3);
    QCOMPARE(editor->lsPrimary->currentRow(), 5); // upper case, accent
    QTest::keyClick(editor->txFind, Qt::Key_F3);
    QCOMPARE(editor->lsPrimary->currentRow(), 0); // round the end
    QTest::keyClick(editor->txFind, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(editor->lsPrimary->currentRow(), 5);
    QTest::mouseClick(editor->btFindPrevious, Qt::LeftButton);
    QCOMPARE(editor->lsPrimary->currentRow(), 2);
    QCOMPARE(editor->txDescription->text(), QStringLiteral("Drinks"));
    QVERIFY(editor->lbFindStatus->text().isEmpty());

    // A letter with a stroke is found by its plain letter; the accents of the search text do
    // not matter either.
    editor->txFind->setText(QStringLiteral("LODZ"));
    editor->mnuFindNext->trigger();
    QCOMPARE(editor->lsPrimary->currentRow(), 4);
    editor->txFind->setText(QStringLiteral("h\u00F6\u00FCrs"));
    editor->mnuFindNext->trigger();
    QCOMPARE(editor->lsPrimary->currentRow(), 0);
    // Escape closes the bar and gives the outline the focus; F3 still finds.
    editor->txFind->setFocus();
    QTest::keyClick(editor->txFind, Qt::Key_Escape);
    QVERIFY(editor->findBar->isHidden());
    QVERIFY(editor->lsPrimary->hasFocus());
    editor->txFind->setText(QStringLiteral("help"));
    QTest::keyClick(editor->lsPrimary, Qt::Key_F3);
    QCOMPARE(editor->lsPrimary->currentRow(), 3);
    QVERIFY(!editor->contentChanged);
}

void TestEditorSearch::findWithoutMatchKeepsTheSelection() {
    EditorFixture f;
    fmService* editor = openCafes(f);
    editor->selectLine(3);
    editor->mnuFind->trigger();
    QTest::keyClicks(editor->txFind, "tea");
    QTest::keyClick(editor->txFind, Qt::Key_Return);
    QCOMPARE(editor->lsPrimary->currentRow(), 3);
    QCOMPARE(editor->lbFindStatus->text(), QStringLiteral("Not found"));
    QVERIFY(f.messages().isEmpty());
    // Typing again clears the verdict.
    QTest::keyClick(editor->txFind, Qt::Key_S);
    QVERIFY(editor->lbFindStatus->text().isEmpty());
    // F3 with nothing to find opens the bar.
    editor->txFind->clear();
    editor->HideFindBar();
    editor->mnuFindNext->trigger();
    QVERIFY(!editor->findBar->isHidden());
    QVERIFY(editor->txFind->hasFocus());
}

void TestEditorSearch::findShowsAFoldedLine() {
    EditorFixture f;
    fmService* editor = openCafes(f);
    editor->lsPrimary->setCollapsed(0, true);
    QVERIFY(editor->lsPrimary->isRowHidden(2, QModelIndex()));
    editor->txFind->setText(QStringLiteral("drinks"));
    editor->mnuFindNext->trigger();
    QCOMPARE(editor->lsPrimary->currentRow(), 2);
    QVERIFY(!editor->lsPrimary->isRowHidden(2, QModelIndex()));
    QVERIFY(!editor->lsPrimary->lineRect(2).isEmpty());
}

void TestEditorSearch::checkOutlineListsEveryOffender() {
    EditorFixture f;
    fmService* editor = f.openOutline({"  Rates|1", "Accounts|1", "    Balance|1", "  Savings|2",
                                       "Loans|2", "    Apply|3", "      Online|4"});
    editor->lsPrimary->setFocus();
    QTest::keyClick(editor->lsPrimary, Qt::Key_F7);
    OutlineCheckDialog* check = editor->checkDialog;
    QVERIFY(check && check->isVisible());
    QCOMPARE(check->rows(), (QVector<int>{0, 2, 5}));
    const QAbstractItemModel* listed = check->lsProblems->model();
    QCOMPARE(listed->rowCount(), 3);
    QCOMPARE(listed->index(0, 0).data().toString(),
             QStringLiteral("Line 1: Rates - Command is indented too far"));
    QCOMPARE(listed->index(2, 0).data().toString(),
             QStringLiteral("Line 6: Apply - Command is indented too far"));
    QCOMPARE(check->lbProblems->text(),
             QStringLiteral("3 entries are indented too far; choose one to select it:"));

    // Choosing one selects its line in the editor.
    QTest::mouseClick(check->lsProblems->viewport(), Qt::LeftButton, {},
                      check->lsProblems->visualRect(listed->index(1, 0)).center());
    QCOMPARE(editor->lsPrimary->currentRow(), 2);
    QCOMPARE(editor->txDescription->text(), QStringLiteral("Balance"));

    // Mended there, the list follows.
    editor->mnuPromote->trigger();
    QCOMPARE(check->rows(), (QVector<int>{0, 5}));
    // OK still stops at the first one with the message it always had.
    QTest::mouseClick(editor->btUpdate, Qt::LeftButton);
    QCOMPARE(f.messages(), QStringList{"Rates - Command is indented too far"});
    QCOMPARE(editor->lsPrimary->currentRow(), 0);
    // Undone, the list grows again; all mended, it says so.
    editor->mnuUndo->trigger();
    QCOMPARE(check->rows(), (QVector<int>{0, 2, 5}));
    for (int row : {0, 2, 5, 6}) { // Online is too deep once Apply is mended
        editor->selectLine(row);
        editor->mnuPromote->trigger();
    }
    QVERIFY(check->rows().isEmpty());
    QCOMPARE(check->lbProblems->text(), QStringLiteral("No command is indented too far."));
    QTest::mouseClick(check->btClose, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!editor->checkDialog);
}

void TestEditorSearch::soundOutlineHasNothingToList() {
    EditorFixture f;
    fmService* editor = openCafes(f);
    editor->mnuCheckOutline->trigger();
    QVERIFY(!editor->checkDialog);
    QCOMPARE(f.messages(), QStringList{"No command is indented too far"});
}

QTEST_MAIN(TestEditorSearch)
#include "test_editor_search.moc"
