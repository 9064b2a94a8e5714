// How the editor shows its outline: two aligned columns with a header that follow the window,
// the Command column always in view, the level as indentation with a fold arrow, very long
// texts cut where they are shown (never in the file), the caption, and the window's size kept
// in the settings file.
#include "test_editor_fixture.h"

#include "core/profilefile.h"
#include "ui/shell/twips.h"

#include "ui/dialer/phone.h"
#include "ui/shell/imagecontrol.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

using namespace editortest;

namespace {
constexpr int Margin = 8; // 120 twips

// The outline fills the window below its top, less the margin, and the Command column is
// whole and in view on every line, at one place.
void checkColumns(fmService* editor) {
    QCoreApplication::processEvents();
    OutlineList* list = editor->controls().lsPrimary;
    const QWidget* form = list->parentWidget();
    QVERIFY(!list->header()->isHidden());
    QCOMPARE(list->geometry().right(), form->width() - Margin - 1);
    QCOMPARE(list->geometry().bottom(), form->height() - Margin - 1);
    QHeaderView* head = list->header();
    const int commandLeft = head->sectionViewportPosition(OutlineModel::CommandColumn);
    QVERIFY(commandLeft > 0);
    QVERIFY(head->sectionSize(OutlineModel::CommandColumn) >= 60);
    QVERIFY2(commandLeft + head->sectionSize(OutlineModel::CommandColumn) <=
                 list->viewport()->width(),
             qPrintable(QStringLiteral("%1 + %2 > %3")
                            .arg(commandLeft)
                            .arg(head->sectionSize(OutlineModel::CommandColumn))
                            .arg(list->viewport()->width())));
    for (int row = 0; row < list->count(); ++row) {
        const QRect cell =
            list->visualRect(list->outline()->index(row, OutlineModel::CommandColumn));
        QCOMPARE(cell.left(), commandLeft);
    }
}

QString settings(testsupport::Harness& harness, const QString& key) {
    return harness.ini().readString(QStringLiteral("Editor"), key, QStringLiteral("-"), 254);
}
} // namespace

class TestEditorView : public QObject {
    Q_OBJECT
private slots:
    void columnsFollowTheWindow();
    void longTextsAreCutWhereShown();
    void levelShowsAsIndentationWithAFoldArrow();
    void foldingByKeys();
    void keysWheelAndClicksReachEveryLine();
    void screenReadersSeeTheShownLines();
    void captionNamesTheFile();
    void windowSizeIsKept();
    void tiledWindowKeepsEveryControlInReach_data();
    void tiledWindowKeepsEveryControlInReach();
    void keptSizeFitsTheDocumentArea();
    void designSizeKeepsTheDesignPlaces();
};

void TestEditorView::columnsFollowTheWindow() {
    EditorFixture f;
    fmService* editor = f.open({{0, "Accounts", "1"},
                                {1, QByteArray(300, 'd'), "21#"},
                                {2, "Balance", "211"},
                                {0, "Help", "0"}});
    const OutlineModel* model = editor->controls().lsPrimary->outline();
    QCOMPARE(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
             QStringLiteral("Description"));
    QCOMPARE(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
             QStringLiteral("Command"));
    QCOMPARE(model->index(2, 1).data().toString(), QStringLiteral("211"));
    checkColumns(editor);

    const QRect before = editor->controls().lsPrimary->geometry();
    editor->resize(editor->size() + QSize(300, 200));
    checkColumns(editor);
    QCOMPARE(editor->controls().lsPrimary->height(), before.height() + 200);
    QCOMPARE(editor->controls().lsPrimary->width(), before.width() + 300);
    QCOMPARE(editor->controls().lsPrimary->y(), before.y());

    // A Description column dragged wider than the list leaves the Command column its room,
    // and so does a window made narrow again.
    editor->controls().lsPrimary->header()->resizeSection(OutlineModel::DescriptionColumn, 5000);
    checkColumns(editor);
    editor->resize(editor->size() - QSize(300, 0));
    checkColumns(editor);
    // The list never falls below its design size.
    editor->resize(100, 100);
    QVERIFY(editor->controls().lsPrimary->height() >= twips(1980) - 1);
    checkColumns(editor);
}

void TestEditorView::longTextsAreCutWhereShown() {
    EditorFixture f;
    const QByteArray huge = QByteArray(3'000'000, 'x') + "END";
    fmService* editor = f.open({{0, "Top"}, {2, huge, "1"}});
    OutlineList* list = editor->controls().lsPrimary;
    const QString shown = list->outline()->index(1, 0).data().toString();
    QCOMPARE(shown.size(), 1000); // the cut text and its "…"
    QVERIFY(shown.endsWith(QChar(0x2026)));
    QCOMPARE(list->outline()->index(1, 0).data(Qt::ToolTipRole).toString(), shown);
    list->viewport()->grab(); // painted without trouble
    QCOMPARE(list->lineText(1).size(), 60 + 2);

    // The box shows what it can hold, read-only; selecting the line keeps the whole text.
    editor->selectLine(1);
    QVERIFY(editor->controls().txDescription->isReadOnly());
    QCOMPARE(editor->controls().txDescription->text().size(),
             editor->controls().txDescription->maxLength());
    QCOMPARE(editor->document()->entryAt(editor->currentEntry())->Description.size(), huge.size());
    editor->selectLine(0);
    QVERIFY(!editor->controls().txDescription->isReadOnly());

    // The indentation check names it, cut.
    QVERIFY(!editor->ValidateOutline());
    QCOMPARE(f.messages().size(), 1);
    QCOMPARE(f.messages()[0], shown + " - Command is indented too far");

    testsupport::menuItem(editor->fileMenu(), QStringLiteral("&Save"))->trigger();
    const QByteArray saved = readFile(f.harness().path(QStringLiteral("bank.svm")));
    QVERIFY(saved.contains("2,\"" + huge + "\",\"1\",0,0,0,0\r\n"));
}

void TestEditorView::levelShowsAsIndentationWithAFoldArrow() {
    EditorFixture f;
    fmService* editor = f.openOutline({"A|", "  B|", "    C|", "  D|", "E|"});
    OutlineList* list = editor->controls().lsPrimary;
    QCoreApplication::processEvents();
    QVERIFY(!list->arrowRect(0).isEmpty());
    QVERIFY(!list->arrowRect(1).isEmpty());
    for (int row : {2, 3, 4})
        QVERIFY2(list->arrowRect(row).isEmpty(), qPrintable(QString::number(row)));
    QCOMPARE(list->arrowRect(1).left() - list->arrowRect(0).left(), list->indentation());

    // A click on the arrow folds the sub-entries away; the selection inside goes to the
    // folded line.
    editor->selectLine(2);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->arrowRect(0).center());
    for (int row : {1, 2, 3})
        QVERIFY(list->isRowHidden(row, QModelIndex()));
    QVERIFY(!list->isRowHidden(4, QModelIndex()));
    QCOMPARE(list->currentRow(), 0);
    QCOMPARE(editor->controls().txDescription->text(), QStringLiteral("A"));
    QCOMPARE(list->lineRect(4).top(), list->lineRect(0).bottom() + 1);
    // Folding changes nothing in the file.
    QVERIFY(!editor->document()->isModified());
    QCOMPARE(editor->document()->undoStack()->count(), 0);

    // A fold stays with its line when the outline changes around it.
    editor->selectLine(4);
    editor->controls().mnuMoveBranchUp->trigger();
    QCOMPARE(outline(editor).first(), QStringLiteral("E|"));
    QVERIFY(list->isCollapsed(1));
    QVERIFY(list->isRowHidden(2, QModelIndex()) && list->isRowHidden(4, QModelIndex()));

    // Selecting a folded-away line (Find, Check Outline, undo) shows it.
    editor->selectLine(3);
    QVERIFY(!list->isRowHidden(3, QModelIndex()));
    QVERIFY(!list->isCollapsed(1));

    // The arrow goes when the last sub-entry does.
    editor->controls().mnuPromote->trigger();
    QVERIFY(list->arrowRect(2).isEmpty());
}

void TestEditorView::foldingByKeys() {
    EditorFixture f;
    fmService* editor = f.openOutline({"A|", "  B|", "    C|", "E|"});
    OutlineList* list = editor->controls().lsPrimary;
    editor->selectLine(1);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Left); // folds B
    QVERIFY(list->isCollapsed(1));
    QVERIFY(list->isRowHidden(2, QModelIndex()));
    QTest::keyClick(list, Qt::Key_Left); // on to A, the line it belongs to
    QCOMPARE(list->currentRow(), 0);
    QCOMPARE(editor->controls().txDescription->text(), QStringLiteral("A"));
    QTest::keyClick(list, Qt::Key_Right); // A is unfolded: on to B
    QCOMPARE(list->currentRow(), 1);
    QTest::keyClick(list, Qt::Key_Right); // unfolds B
    QVERIFY(!list->isCollapsed(1));
    QVERIFY(!list->isRowHidden(2, QModelIndex()));
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentRow(), 2);
}

// The outline lays its rows out itself: the keys that move through a list, the wheel and a
// click after scrolling reach the lines they should, folded lines left out.
void TestEditorView::keysWheelAndClicksReachEveryLine() {
    EditorFixture f;
    QList<FixtureLine> lines;
    for (int i = 0; i < 300; ++i)
        lines.append({i % 10 == 0 ? 0 : 1, "Line " + QByteArray::number(i)});
    fmService* editor = f.open(lines);
    OutlineList* list = editor->controls().lsPrimary;
    list->setCollapsed(10, true); // lines 11 to 19 go
    editor->selectLine(0);
    list->setFocus();
    QCoreApplication::processEvents();
    const QRect room = list->viewport()->rect();
    const int perPage = room.height() / list->rowHeight();
    QVERIFY(perPage > 2);

    QTest::keyClick(list, Qt::Key_End);
    QCOMPARE(list->currentRow(), 299);
    QVERIFY(room.contains(list->lineRect(299)));
    QCOMPARE(editor->controls().txDescription->text(), QStringLiteral("Line 299"));
    QTest::keyClick(list, Qt::Key_Home);
    QCOMPARE(list->currentRow(), 0);
    QVERIFY(room.contains(list->lineRect(0)));
    for (int i = 0; i < 11; ++i)
        QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentRow(), 20); // past the folded lines
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(list->currentRow(), 10);
    QTest::keyClick(list, Qt::Key_PageDown);
    QVERIFY(list->currentRow() > 20);
    QVERIFY(room.contains(list->lineRect(list->currentRow())));

    // The wheel scrolls; a click then takes the line under the pointer.
    editor->selectLine(0);
    const int before = list->verticalScrollBar()->value();
    for (int notch = 0; notch < 10; ++notch) {
        QWheelEvent wheel(QPointF(room.center()),
                          list->viewport()->mapToGlobal(QPointF(room.center())), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(list->viewport(), &wheel);
    }
    QVERIFY(list->verticalScrollBar()->value() > before);
    const QModelIndex under = list->indexAt(room.center());
    QVERIFY(under.isValid());
    const int row = list->outline()->outlineRow(under);
    QVERIFY2(row > 19, qPrintable(QString::number(row)));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->lineRect(row).center());
    QCOMPARE(list->currentRow(), row);
    QCOMPARE(editor->controls().txDescription->text(), QStringLiteral("Line %1").arg(row));
    QCOMPARE(list->lineRect(row).top(), list->visualRect(under).top());
}

// What a screen reader reads: a table of the shown lines, two columns, each cell with its
// text and its place on the screen; a fold takes its lines out of the table.
void TestEditorView::screenReadersSeeTheShownLines() {
    EditorFixture f;
    fmService* editor = f.openOutline({"Accounts|1", "  Savings|11", "  Checking|12", "Hours|0"});
    OutlineList* list = editor->controls().lsPrimary;
    QCoreApplication::processEvents();
    QAccessibleInterface* outline = QAccessible::queryAccessibleInterface(list);
    QVERIFY(outline);
    QAccessibleTableInterface* table = outline->tableInterface();
    QVERIFY(table);
    QCOMPARE(table->rowCount(), 4);
    QCOMPARE(table->columnCount(), 2);
    QAccessibleInterface* command = table->cellAt(2, OutlineModel::CommandColumn);
    QVERIFY(command);
    QCOMPARE(command->text(QAccessible::Name), QStringLiteral("12"));
    const QRect onScreen(list->viewport()->mapToGlobal(list->lineRect(2).topLeft()),
                         list->lineRect(2).size());
    QVERIFY(onScreen.contains(command->rect().center()));
    list->setCollapsed(0, true);
    QCOMPARE(table->rowCount(), 2);
    QAccessibleInterface* hours = table->cellAt(1, OutlineModel::DescriptionColumn);
    QVERIFY(hours);
    QCOMPARE(hours->text(QAccessible::Name), QStringLiteral("Hours"));
}

void TestEditorView::captionNamesTheFile() {
    EditorFixture f;
    fmService* editor = f.openName(QStringLiteral("New"));
    QCOMPARE(editor->windowTitle(), QStringLiteral("Services"));
    f.harness().writeFile(QStringLiteral("weather.svm"), phoneFile({{0, "Today"}}));
    f.dialogs().queueFile(f.harness().path(QStringLiteral("weather.svm")));
    testsupport::menuItem(editor->fileMenu(), QStringLiteral("&Open"))->trigger();
    QCOMPARE(editor->windowTitle(), QStringLiteral("Services \u2014 weather.svm"));
    // The save prompt names the file alone, as the Window menu's list names the window.
    editor->controls().mnuDelete->trigger();
    f.dialogs().queueAnswer(MsgAnswer::Cancel);
    editor->close();
    QCOMPARE(f.dialogs().messages().last().title, QStringLiteral("weather.svm"));
}

void TestEditorView::windowSizeIsKept() {
    EditorFixture f;
    f.main()->resize(1200, 900); // room for the sizes tried
    QPointer<fmService> editor = f.openName(QStringLiteral("New"));
    const QSize design = editor->size();
    QCOMPARE(design, twipsSize(6165, 6030));
    editor->resize(design + QSize(240, 160));
    const QSize chosen = editor->size();
    // Open loads into the same window and keeps its size.
    f.harness().writeFile(QStringLiteral("weather.svm"), phoneFile({{0, "Today"}}));
    f.dialogs().queueFile(f.harness().path(QStringLiteral("weather.svm")));
    testsupport::menuItem(editor->fileMenu(), QStringLiteral("&Open"))->trigger();
    QCOMPARE(editor->size(), chosen);
    editor->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(editor.isNull());
    QCOMPARE(settings(f.harness(), "Width"), QString::number(toTwips(chosen.width())));
    QCOMPARE(settings(f.harness(), "Height"), QString::number(toTwips(chosen.height())));

    editor = f.openName(QStringLiteral("New"));
    QCOMPARE(editor->size(), chosen);
    editor->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A damaged or too small setting gives the design size, never less.
    for (const QString& width : {QStringLiteral("wide"), QStringLiteral("15")}) {
        f.harness().ini().writeString(QStringLiteral("Editor"), QStringLiteral("Width"), width);
        editor = f.openName(QStringLiteral("New"));
        QCOMPARE(editor->width(), design.width());
        editor->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A maximized window leaves the stored size alone.
    const QString stored = settings(f.harness(), "Width");
    editor = f.openName(QStringLiteral("New"));
    editor->showMaximized();
    QVERIFY(editor->width() != design.width());
    editor->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(settings(f.harness(), "Width"), stored);
}

void TestEditorView::tiledWindowKeepsEveryControlInReach_data() {
    QTest::addColumn<QSize>("mainSize");
    QTest::addColumn<int>("children");
    QTest::addColumn<bool>("find"); // the find bar open
    QTest::addColumn<bool>("fits"); // all of the form shows, without a scroll bar
    QTest::newRow("three in 900 x 700") << QSize(900, 700) << 3 << false << true;
    QTest::newRow("two in 900 x 700") << QSize(900, 700) << 2 << false << true;
    QTest::newRow("two in 900 x 700, finding") << QSize(900, 700) << 2 << true << true;
    QTest::newRow("three in 900 x 700, finding") << QSize(900, 700) << 3 << true << false;
    QTest::newRow("four in 640 x 480") << QSize(640, 480) << 4 << false << false;
}

// Window > Tile gives the editor its share of the document area and no more. Every control
// stays whole and apart from the others; where the share is smaller than the controls need,
// the window scrolls, and Tab brings each button it reaches into view.
void TestEditorView::tiledWindowKeepsEveryControlInReach() {
    QFETCH(QSize, mainSize);
    QFETCH(int, children);
    QFETCH(bool, find);
    QFETCH(bool, fits);
    EditorFixture f;
    fmCalNst* main = f.main();
    main->resize(mainSize);
    f.harness().writeFile(QStringLiteral("bank.svm"), phoneFile({{0, "Balance", "1"}}));
    while (main->documentArea()->subWindowList().size() < children - 1) {
        f.dialogs().queueFile(f.harness().path(QStringLiteral("bank.svm")));
        main->NewDialerWindow();
    }
    fmService* editor = f.open({{0, "Balance", "1"}, {1, "Savings", "2"}});
    QVERIFY(editor);
    QCOMPARE(main->documentArea()->subWindowList().size(), children);
    main->activateWindow();
    if (find) editor->ShowFindBar();
    testsupport::menuItem(editor->windowMenu(), QStringLiteral("&Tile"))->trigger();
    QCoreApplication::processEvents();

    QWidget* area = main->documentArea()->viewport();
    QCOMPARE(editor->width(), area->width() / children);
    QVERIFY(area->rect().contains(editor->geometry()));

    QWidget* form = editor->controls().lsPrimary->parentWidget();
    QList<QWidget*> controls = QList<QWidget*>{
        editor->controls().lbService,     editor->controls().txService,
        editor->controls().lbNumber,      editor->controls().txNumber,
        editor->controls().lbDescription, editor->controls().txDescription,
        editor->controls().lbCommand,     editor->controls().txCommand,
        editor->controls().lbButton,      editor->controls().imgButton,
        editor->controls().ckHangUp,      editor->controls().ckBackup,
        editor->controls().ckUsePrefix,   editor->controls().btInsert,
        editor->controls().btDelete,      editor->controls().lsPrimary,
        editor->controls().picCmdBar,     editor->controls().btCancel,
        editor->controls().btUpdate,
    };
    if (find)
        controls << editor->controls().txFind << editor->controls().btFindNext
                 << editor->controls().btFindPrevious << editor->controls().btFindClose;
    // What moves as the window narrows, and what it must keep apart from.
    const QList<QWidget*> moving =
        QList<QWidget*>{editor->controls().txService,     editor->controls().txNumber,
                        editor->controls().txDescription, editor->controls().txCommand,
                        editor->controls().ckUsePrefix,   editor->controls().btInsert,
                        editor->controls().btDelete,      editor->controls().btCancel,
                        editor->controls().btUpdate};
    const auto placeIn = [form](const QWidget* w) {
        return QRect(w->mapTo(form, QPoint()), w->size());
    };
    for (QWidget* control : controls) {
        QVERIFY2(form->rect().contains(placeIn(control)), qPrintable(control->objectName()));
        if (!moving.contains(control)) continue;
        for (QWidget* other : controls) {
            const bool onTheBar = other == editor->controls().picCmdBar &&
                                  (control == static_cast<QWidget*>(editor->controls().btInsert) ||
                                   control == static_cast<QWidget*>(editor->controls().btDelete));
            if (other == control || onTheBar) continue;
            const QRect both = placeIn(control).intersected(placeIn(other));
            QVERIFY2(
                both.width() <= 1 || both.height() <= 1,
                qPrintable(control->objectName() + QStringLiteral(" over ") + other->objectName()));
        }
    }

    // Whether a control is wholly in view: in the document area, and in the window's own
    // room (its scrolled port when it scrolls).
    auto* scroller = qobject_cast<QScrollArea*>(editor->widget());
    const auto onScreen = [](const QWidget* w) {
        return QRect(w->mapToGlobal(QPoint()), w->size());
    };
    const auto inView = [&](const QWidget* control) {
        const QWidget* room = scroller ? scroller->viewport() : editor->widget();
        return onScreen(area).intersected(onScreen(room)).contains(onScreen(control));
    };
    if (fits) {
        for (QWidget* control : controls)
            QVERIFY2(inView(control), qPrintable(control->objectName()));
    }
    QVERIFY(scroller);
    QCOMPARE(scroller->horizontalScrollBar()->isVisible(), !fits);
    QCOMPARE(scroller->horizontalScrollBar()->maximum(),
             qMax(0, form->width() - scroller->viewport()->width()));
    QCOMPARE(scroller->verticalScrollBar()->maximum(),
             qMax(0, form->height() - scroller->viewport()->height()));
    using Step = std::pair<QWidget*, QWidget*>;
    QList<Step> tabs = {{editor->controls().btInsert, editor->controls().btDelete},
                        {editor->controls().btCancel, editor->controls().btUpdate}};
    if (find)
        tabs << Step{editor->controls().lsPrimary, editor->controls().txFind}
             << Step{editor->controls().btFindClose, editor->controls().btCancel};
    else
        tabs << Step{editor->controls().lsPrimary, editor->controls().btCancel};
    for (const auto& [from, to] : tabs) {
        from->setFocus();
        QTest::keyClick(from, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), to);
        QVERIFY2(inView(to), qPrintable(to->objectName()));
    }
    // Focus that comes some other way (an access key) brings its control into view too.
    for (QWidget* control : {static_cast<QWidget*>(editor->controls().ckUsePrefix),
                             static_cast<QWidget*>(editor->controls().btUpdate)}) {
        editor->controls().lsPrimary->setFocus();
        scroller->horizontalScrollBar()->setValue(0);
        scroller->verticalScrollBar()->setValue(0);
        control->setFocus();
        QVERIFY2(inView(control), qPrintable(control->objectName()));
    }
}

// A size kept from a larger main window is cut to the document area: the OK and Close column
// and the outline's right edge stay in view.
void TestEditorView::keptSizeFitsTheDocumentArea() {
    EditorFixture f;
    fmCalNst* main = f.main();
    main->resize(900, 700);
    f.harness().ini().writeString(QStringLiteral("Editor"), QStringLiteral("Width"),
                                  QStringLiteral("30000"));
    f.harness().ini().writeString(QStringLiteral("Editor"), QStringLiteral("Height"),
                                  QStringLiteral("24000"));
    fmService* editor = f.open({{0, "Balance", "1"}});
    QVERIFY(editor);
    QCoreApplication::processEvents();
    QWidget* area = main->documentArea()->viewport();
    QVERIFY2(area->rect().contains(editor->geometry()),
             qPrintable(QStringLiteral("%1x%2 at %3,%4 in %5x%6")
                            .arg(editor->width())
                            .arg(editor->height())
                            .arg(editor->x())
                            .arg(editor->y())
                            .arg(area->width())
                            .arg(area->height())));
    const QRect ok(editor->controls().btUpdate->mapTo(area, QPoint()),
                   editor->controls().btUpdate->size());
    QVERIFY(area->rect().contains(ok));
    const QRect list(editor->controls().lsPrimary->mapTo(area, QPoint()),
                     editor->controls().lsPrimary->size());
    QVERIFY(area->rect().contains(list));
}

// At the design size each control is where the design puts it; the right-hand ones keep their
// distance from the right edge of the room the window really has.
void TestEditorView::designSizeKeepsTheDesignPlaces() {
    EditorFixture f;
    f.main()->resize(1000, 800);
    fmService* editor = f.open({{0, "Balance", "1"}});
    QVERIFY(editor);
    QCOMPARE(editor->size(), twipsSize(6165, 6030));
    QCoreApplication::processEvents();
    const int shift = editor->controls().lsPrimary->parentWidget()->width() - twips(6015);
    QVERIFY(qAbs(shift) <= 4); // the frame's borders, as the platform draws them
    const QList<std::pair<QWidget*, QRect>> left = {
        {editor->controls().lbService, twipsRect(120, 240, 1335, 255)},
        {editor->controls().lbDescription, twipsRect(120, 1320, 1335, 255)},
        {editor->controls().lbButton, twipsRect(480, 2280, 975, 255)},
        {editor->controls().imgButton, twipsRect(1560, 2160, 360, 360)},
        {editor->controls().ckHangUp, twipsRect(2040, 2160, 1095, 255)},
        {editor->controls().ckBackup, twipsRect(2040, 2400, 2175, 255)},
        {editor->controls().ckUsePrefix, twipsRect(3240, 2160, 1215, 255)}};
    for (const auto& [control, at] : left)
        QCOMPARE(control->geometry(), at);
    const QRect box = twipsRect(1560, 600, 2895, 375);
    QCOMPARE(editor->controls().txNumber->geometry(), box.adjusted(0, 0, shift, 0));
    const QList<std::pair<QWidget*, QRect>> right = {
        {editor->controls().btInsert, twipsRect(3480, 3000, 1095, 375)},
        {editor->controls().btDelete, twipsRect(4680, 3000, 1095, 375)},
        {editor->controls().btCancel, twipsRect(4560, 600, 1335, 375)},
        {editor->controls().btUpdate, twipsRect(4560, 120, 1335, 375)}};
    for (const auto& [control, at] : right)
        QCOMPARE(control->geometry(), at.translated(shift, 0));
}

QTEST_MAIN(TestEditorView)
#include "test_editor_view.moc"
