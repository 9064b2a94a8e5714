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
    editor->document()->undoStack()->setClean();
    editor->document()->setModified(false);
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
    editor->controls().lsPrimary->setFocus();
    QTest::keyClick(editor->controls().lsPrimary, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(!editor->controls().findBar->isHidden());
    QVERIFY(editor->controls().txFind->hasFocus());
    QTest::keyClicks(editor->controls().txFind, "cafe");
    QTest::keyClick(editor->controls().txFind, Qt::Key_Return);
    QCOMPARE(editor->controls().lsPrimary->currentRow(), 2); // in the command
    QCOMPARE(editor->controls().txCommand->text(), QStringLiteral("cafe#"));
    QTest::keyClick(editor->controls().txFind, Qt::Key_F3);
    QCOMPARE(editor->controls().lsPrimary->currentRow(), 5); // upper case, accent
    QTest::keyClick(editor->controls().txFind, Qt::Key_F3);
    QCOMPARE(editor->controls().lsPrimary->currentRow(), 0); // round the end
    QTest::keyClick(editor->controls().txFind, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(editor->controls().lsPrimary->currentRow(), 5);
    QTest::mouseClick(editor->controls().btFindPrevious, Qt::LeftButton);
    QCOMPARE(editor->controls().lsPrimary->currentRow(), 2);
    QCOMPARE(editor->controls().txDescription->text(), QStringLiteral("Drinks"));
    QVERIFY(editor->controls().lbFindStatus->text().isEmpty());

    // A letter with a stroke is found by its plain letter; the accents of the search text do
    // not matter either.
    editor->controls().txFind->setText(QStringLiteral("LODZ"));
    editor->controls().mnuFindNext->trigger();
    QCOMPARE(editor->controls().lsPrimary->currentRow(), 4);
    editor->controls().txFind->setText(QStringLiteral("h\u00F6\u00FCrs"));
    editor->controls().mnuFindNext->trigger();
    QCOMPARE(editor->controls().lsPrimary->currentRow(), 0);
    // Escape closes the bar and gives the outline the focus; F3 still finds.
    editor->controls().txFind->setFocus();
    QTest::keyClick(editor->controls().txFind, Qt::Key_Escape);
    QVERIFY(editor->controls().findBar->isHidden());
    QVERIFY(editor->controls().lsPrimary->hasFocus());
    editor->controls().txFind->setText(QStringLiteral("help"));
    QTest::keyClick(editor->controls().lsPrimary, Qt::Key_F3);
    QCOMPARE(editor->controls().lsPrimary->currentRow(), 3);
    QVERIFY(!editor->document()->isModified());
}

void TestEditorSearch::findWithoutMatchKeepsTheSelection() {
    EditorFixture f;
    fmService* editor = openCafes(f);
    editor->selectLine(3);
    editor->controls().mnuFind->trigger();
    QTest::keyClicks(editor->controls().txFind, "tea");
    QTest::keyClick(editor->controls().txFind, Qt::Key_Return);
    QCOMPARE(editor->controls().lsPrimary->currentRow(), 3);
    QCOMPARE(editor->controls().lbFindStatus->text(), QStringLiteral("Not found"));
    QVERIFY(f.messages().isEmpty());
    // Typing again clears the verdict.
    QTest::keyClick(editor->controls().txFind, Qt::Key_S);
    QVERIFY(editor->controls().lbFindStatus->text().isEmpty());
    // F3 with nothing to find opens the bar.
    editor->controls().txFind->clear();
    editor->HideFindBar();
    editor->controls().mnuFindNext->trigger();
    QVERIFY(!editor->controls().findBar->isHidden());
    QVERIFY(editor->controls().txFind->hasFocus());
}

void TestEditorSearch::findShowsAFoldedLine() {
    EditorFixture f;
    fmService* editor = openCafes(f);
    editor->controls().lsPrimary->setCollapsed(0, true);
    QVERIFY(editor->controls().lsPrimary->isRowHidden(2, QModelIndex()));
    editor->controls().txFind->setText(QStringLiteral("drinks"));
    editor->controls().mnuFindNext->trigger();
    QCOMPARE(editor->controls().lsPrimary->currentRow(), 2);
    QVERIFY(!editor->controls().lsPrimary->isRowHidden(2, QModelIndex()));
    QVERIFY(!editor->controls().lsPrimary->lineRect(2).isEmpty());
}

void TestEditorSearch::checkOutlineListsEveryOffender() {
    EditorFixture f;
    fmService* editor = f.openOutline({"  Rates|1", "Accounts|1", "    Balance|1", "  Savings|2",
                                       "Loans|2", "    Apply|3", "      Online|4"});
    editor->controls().lsPrimary->setFocus();
    QTest::keyClick(editor->controls().lsPrimary, Qt::Key_F7);
    OutlineCheckDialog* check = editor->checkDialog();
    QVERIFY(check && check->isVisible());
    QCOMPARE(check->rows(), (QVector<int>{0, 2, 5}));
    const QAbstractItemModel* listed = check->problemList()->model();
    QCOMPARE(listed->rowCount(), 3);
    QCOMPARE(listed->index(0, 0).data().toString(),
             QStringLiteral("Line 1: Rates - Command is indented too far"));
    QCOMPARE(listed->index(2, 0).data().toString(),
             QStringLiteral("Line 6: Apply - Command is indented too far"));
    QCOMPARE(check->summaryLabel()->text(),
             QStringLiteral("3 entries are indented too far; choose one to select it:"));

    // Choosing one selects its line in the editor.
    QTest::mouseClick(check->problemList()->viewport(), Qt::LeftButton, {},
                      check->problemList()->visualRect(listed->index(1, 0)).center());
    QCOMPARE(editor->controls().lsPrimary->currentRow(), 2);
    QCOMPARE(editor->controls().txDescription->text(), QStringLiteral("Balance"));

    // Mended there, the list follows.
    editor->controls().mnuPromote->trigger();
    QCOMPARE(check->rows(), (QVector<int>{0, 5}));
    // OK still stops at the first one with the message it always had.
    QTest::mouseClick(editor->controls().btUpdate, Qt::LeftButton);
    QCOMPARE(f.messages(), QStringList{"Rates - Command is indented too far"});
    QCOMPARE(editor->controls().lsPrimary->currentRow(), 0);
    // Undone, the list grows again; all mended, it says so.
    editor->controls().mnuUndo->trigger();
    QCOMPARE(check->rows(), (QVector<int>{0, 2, 5}));
    for (int row : {0, 2, 5, 6}) { // Online is too deep once Apply is mended
        editor->selectLine(row);
        editor->controls().mnuPromote->trigger();
    }
    QVERIFY(check->rows().isEmpty());
    QCOMPARE(check->summaryLabel()->text(), QStringLiteral("No command is indented too far."));
    QTest::mouseClick(check->closeButton(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!editor->checkDialog());
}

void TestEditorSearch::soundOutlineHasNothingToList() {
    EditorFixture f;
    fmService* editor = openCafes(f);
    editor->controls().mnuCheckOutline->trigger();
    QVERIFY(!editor->checkDialog());
    QCOMPARE(f.messages(), QStringList{"No command is indented too far"});
}

QTEST_MAIN(TestEditorSearch)
#include "test_editor_search.moc"
