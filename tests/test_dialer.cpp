// The dialer window on the real main window with the scripted modem: loading and choosing a
// service, the entry buttons and their columns, menu navigation, dialing and the keypad.
#include "ui/shell/imagecontrol.h"
#include "ui/app/mainwindow.h"
#include "ui/shell/twips.h"
#include "ui/dialer/entrygrid.h"
#include "core/menunav.h"
#include "ui/dialer/phone.h"
#include "ui/dialer/searchpanel.h"
#include "ui/editor/service.h"
#include "core/profilefile.h"
#include "support/scripteddialogs.h"
#include "support/scriptedmodem.h"
#include "support/manualclock.h"
#include "support/testsupport.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

using testsupport::clickEntry;
using testsupport::entryPair;
using testsupport::Harness;
using testsupport::showEntryPart;

namespace {
using Entry = testsupport::PhoneEntry;
using testsupport::phoneFile;

// A (0), B (0), B1 (1), B2 (1), B2a (2), B2b (2), B3 (1), C (0); B3 may carry the back mark.
QList<Entry> abcOutline(int b3Backup = 0) {
    // The fields are level, description, command and back mark. A sub-menu is the run of deeper
    // entries that follows its parent: B at index 1 owns indexes 2 to 6, of which B1, B2 and B3
    // are its direct items. B and B2 both have the command "2".
    return {{0, "A", "1"},   {0, "B", "2"},   {1, "B1", "1"},           {1, "B2", "2"},
            {2, "B2a", "1"}, {2, "B2b", "2"}, {1, "B3", "3", b3Backup}, {0, "C", "3"}};
}

// All entries are at level 0, so they form one menu. The command is the last digit of the index:
// Item59 has the command "9".
QList<Entry> flatMenu(int count, const QString& stem = QStringLiteral("Item")) {
    QList<Entry> entries;
    for (int i = 0; i < count; ++i)
        entries.append({0, stem + QString::number(i), QString::number(i % 10)});
    return entries;
}

// The descriptions of the entry buttons on show, in pair order.
QStringList shown(const fmPhone* dialer) {
    QStringList texts;
    // The grid holds only the menu on show, so the list names the current menu and not the whole
    // file.
    for (int k = 0; k < dialer->controls().grid->count(); ++k)
        texts << dialer->controls().grid->fullText(k);
    return texts;
}

// A place in the entry grid as a place in the dialer's client area, where the design put it.
// The search bar opens the grid's column; the grid's places are those of the design, moved
// down by the bar's height.
QPoint inClient(const fmPhone* dialer, QPoint inGrid) {
    // The position is mapped to the content area first, then the height of the search bar is taken
    // off. The first picture, which sits below the bar, thus comes out at its design place of
    // 3206, 360 twips.
    return dialer->controls().grid->mapTo(dialer->controls().content, inGrid) -
           QPoint(0, dialer->controls().searchPanel->height());
}

// The picture a pair shows on the screen, cut from the painted grid.
QImage paintedPicture(fmPhone* dialer, int k) {
    // Grabbing the widget makes it paint itself, so the comparison covers what is really drawn,
    // including the pressed look, and not just the picture stored for the entry.
    EntryGrid* grid = dialer->controls().grid;
    return grid->grab(grid->pictureRect(k))
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Uses the same format as paintedPicture, since images of different formats never compare equal.
QImage asShown(const QPixmap& picture) {
    return picture.toImage().convertToFormat(QImage::Format_RGB32);
}

// A started main window whose dialer 0 shows the services of the working folder.
struct Fixture {
    Harness h;
    // The conversion table and the button strip are copied before the window starts, because the
    // services loaded at start-up refer to them. A missing table would bring up a message, and a
    // missing strip would shrink to one cell.
    explicit Fixture(int screenHeight = 768) : h(screenHeight) {
        h.copyFromSource(QStringLiteral("resources/data/standard.abc"));
        h.copyFromSource(QStringLiteral("resources/data/buttons.bmp"));
    }
    // Returns null when the window does not start or opens no dialer, so each test checks the
    // result first. Settings and service files must be written before this call, as the first
    // service is loaded during it.
    fmPhone* start(const QString& commandLine = QString()) {
        fmCalNst* main = h.start(commandLine);
        if (!main || main->dialerWindows().isEmpty()) return nullptr;
        // Start-up has written its own lines to the modem. They are dropped so that lines() begins
        // with what the test causes.
        h.modem().clearWritten();
        return main->dialerWindows()[0];
    }
    fmCalNst* main() const { return h.main(); }
    QStringList lines() { return h.modem().writtenLines(); }
    void settle() { testsupport::settle(main()); }
    // Picks the line up through the menu, which dials the service number, then drops those lines.
    // The same menu item hangs up when the line is off hook, so this is to be called only with the
    // line on hook.
    void pickUp(fmPhone* dialer) {
        dialer->controls().mnuReceiver->trigger();
        testsupport::settle(main());
        h.modem().clearWritten();
    }
};
} // namespace

// Each test builds its own Fixture, writes its service files and settings, and only then starts
// the window. The modem's answers, the dialogs and the clock are all scripted through the Harness,
// so a test can stop at an exact millisecond or cancel a dialog.
class TestDialer : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row, so events left by the
    // previous fixture are delivered before a new window is made.
    void init() { qApp->processEvents(); }

    void numberBoxAfterLoading_data();
    void numberBoxAfterLoading();
    void windowAndControls();
    void menusOfTheDialer();
    void columnsOf17();
    void pairsAreReused();
    void manyButtonsScrollIntoReach();
    void rowsFromOtherScreenHeights();
    void stripReturnsToTenByTen();
    void missingConversionFile();

    void outlineWalk();
    void backupMarkReturnsToTop();
    void subMenuAndBackupAtLevel2();
    void toolbarBackButton();
    void shortcutsActOnTheActiveDialer();
    void descriptionAndKeyboardActivate();
    void rightButtonNavigatesWithoutTone();
    void doubleClickActivatesOnce_data();
    void doubleClickActivatesOnce();
    void hangUpWhenNoDialerIsActive();

    void entryCommands_data();
    void entryCommands();
    void hangUpMark_data();
    void hangUpMark();
    void menuMovesAfterItsTones();
    void serviceChosenWhileTonesGo();
    void dialerClosedWhileTonesGo();
    void acceptNumber_data();
    void acceptNumber();
    void cancelRestoresNumber();
    void keypadClick();
    void keypadKeyPress();
    void pickUpByShortcut();
    void reset();
    void damagedFileDoesNotCrash();

    void pool();
    void lastDialerHidesToolbarPart();
    void saveAs();
    void editDialerOpensEditor();
    void alwaysOnTop();
    void noMatchOffersOpenOnce_data();
    void noMatchOffersOpenOnce();
    void braceCommandOnHook();
    void newDialerTakesSharedState();
};

// The prefix goes in front of the number exactly as it is set, comma included. An empty number
// stays empty, so that the prefix alone is never offered for dialing.
void TestDialer::numberBoxAfterLoading_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("expected");
    QTest::newRow("number with prefix") << "555-0100"
                                        << "9,"
                                        << "9,555-0100";
    QTest::newRow("no prefix") << "555-0100"
                               << ""
                               << "555-0100";
    QTest::newRow("empty number takes no prefix") << ""
                                                  << "9,"
                                                  << "";
}

// A header without entries: no entry button shows, the number box holds the number.
void TestDialer::numberBoxAfterLoading() {
    QFETCH(QString, number);
    QFETCH(QString, prefix);
    Fixture f;
    // Written before start(), since the number box is filled while the service is loaded.
    f.h.ini().writeString(QStringLiteral("Modem"), QStringLiteral("Prefix"), prefix);
    f.h.writeFile(QStringLiteral("empty.svm"), phoneFile(QStringLiteral("Empty"), number, {}));
    fmPhone* dialer = f.start();
    QVERIFY(dialer);
    QCOMPARE(dialer->windowTitle(), QStringLiteral("empty.svm"));
    QCOMPARE(dialer->controls().cbService->currentText(), QStringLiteral("Empty"));
    QTEST(dialer->controls().txNumber->text(), "expected");
    QCOMPARE(dialer->document().entryCount(), 0);
    QCOMPARE(shown(dialer), QStringList());
    QVERIFY(!dialer->controls().mnuBackup->isEnabled());
    QVERIFY(f.h.dialogs().messages().isEmpty());
}

void TestDialer::windowAndControls() {
    Fixture f;
    f.h.writeFile(QStringLiteral("abc.svm"), phoneFile(QStringLiteral("Abc"), "1", abcOutline()));
    fmPhone* dialer = f.start();
    QVERIFY(dialer);
    // A twip is 1/1440 inch. At 96 dots per inch 15 twips make a pixel, so this size would be 411
    // x 388 pixels.
    QCOMPARE(dialer->size(), twipsSize(6165, 5820));
    QCOMPARE(dialer->controls().pbKeyPad.size(), 12);
    // The index in this list is also the index in pbKeyPad: 0 to 9 are the digits, 10 is "*" and
    // 11 is "#". Other tests press keys by these numbers.
    const QStringList captions{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "*", "#"};
    for (int x = 0; x < 12; ++x) {
        QCOMPARE(dialer->controls().pbKeyPad[x]->text(), captions[x]);
        QCOMPARE(dialer->controls().pbKeyPad[x]->accessibleName(), captions[x]);
    }
    // Keys lie 480 twips apart in both directions. "0" is at x 1200 in the bottom row, "*" one
    // step to its left at 720, and "9" one step right and one step up at 1680, 1680.
    QCOMPARE(dialer->controls().pbKeyPad[0]->geometry(), twipsRect(1200, 2160, 375, 375));
    QCOMPARE(dialer->controls().pbKeyPad[10]->pos(), twipsPoint(720, 2160));
    QCOMPARE(dialer->controls().pbKeyPad[9]->pos(), twipsPoint(1680, 1680));
    QCOMPARE(dialer->controls().txNumber->geometry(), twipsRect(120, 2640, 2535, 375));
    QCOMPARE(dialer->controls().txNumber->accessibleName(), QStringLiteral("Number"));
    QCOMPARE(dialer->controls().picAccept->accessibleName(), QStringLiteral("Accept"));
    QCOMPARE(dialer->controls().picDelete->accessibleName(), QStringLiteral("Cancel"));
    QVERIFY(dialer->controls().picAccept->isHidden() && dialer->controls().picDelete->isHidden());
    QCOMPARE(dialer->controls().Label1->buddy(), dialer->controls().cbService);
    // The entries are painted by one widget and are not widgets themselves, so the grid has to
    // offer them to assistive tools as children. There are three here, for A, B and C, and not
    // eight for the whole file.
    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(dialer->controls().grid);
    QVERIFY(menu && menu->childCount() == 3);
    QCOMPARE(menu->child(0)->text(QAccessible::Name), QStringLiteral("A"));
    QCOMPARE(menu->child(0)->role(), QAccessible::Button);
    QCOMPARE(dialer->controls().grid->font().family(), QStringLiteral("Arial"));
    QCOMPARE(dialer->controls().grid->font().pointSizeF(), 8.25);
    // The grid starts where the first entry button always was, below the search bar.
    QCOMPARE(dialer->controls().searchPanel->mapTo(dialer->controls().content, QPoint(0, 0)),
             twipsPoint(3206, 360));
    QCOMPARE(inClient(dialer, QPoint(0, 0)), twipsPoint(3206, 360));
    QCOMPARE(inClient(dialer, dialer->controls().grid->pictureRect(0).topLeft()),
             twipsPoint(3206, 360));

    // Tab order: services, number, accept, cancel, keys 1 to 9, 0, *, #, the search bar (its
    // box, its button, its results), then the entries.
    QStringList order;
    // The focus chain is a ring, so the walk starts at the service list and ends on coming back to
    // it. The limit of 20, the length of the expected list, stops the walk should the chain never
    // return.
    QWidget* w = dialer->controls().cbService;
    do {
        // Visibility is not asked for, which is why the accept and cancel pictures are in the list
        // although they are hidden at this point.
        if ((w->focusPolicy() & Qt::TabFocus) && dialer->controls().content->isAncestorOf(w))
            order << w->objectName();
        w = w->nextInFocusChain();
    } while (w != dialer->controls().cbService && order.size() < 20);
    const QStringList expected{"cbService", "txNumber",     "picAccept",       "picDelete",
                               "pbKeyPad1", "pbKeyPad2",    "pbKeyPad3",       "pbKeyPad4",
                               "pbKeyPad5", "pbKeyPad6",    "pbKeyPad7",       "pbKeyPad8",
                               "pbKeyPad9", "pbKeyPad0",    "pbKeyPad10",      "pbKeyPad11",
                               "txSearch",  "btGoStraight", "lsSearchResults", "grid"};
    QCOMPARE(order, expected);
}

void TestDialer::menusOfTheDialer() {
    Fixture f;
    f.h.writeFile(QStringLiteral("abc.svm"), phoneFile(QStringLiteral("Abc"), "1", abcOutline()));
    fmPhone* dialer = f.start();
    QVERIFY(dialer);
    QCOMPARE(f.main()->activeDialer(), dialer);
    QStringList titles;
    QList<int> contexts;
    // The titles are read from the main window's menu bar, but the help contexts come from the
    // dialer. The last two menus, Window and Help, give 0.
    for (QAction* menu : f.main()->menuBar()->actions()) {
        titles << menu->text();
        contexts << dialer->helpContextOf(menu->menu());
    }
    QCOMPARE(titles, QStringList({"&File", "&Edit", "&Options", "&Modem", "&Window", "&Help"}));
    QCOMPARE(contexts, QList<int>({210, 220, 230, 240, 0, 0}));
    QStringList file;
    // Separators are written as "-", so the comparison also fixes the grouping of the items.
    for (QAction* item : dialer->fileMenu()->actions())
        file << (item->isSeparator() ? "-" : item->text());
    QCOMPARE(file,
             QStringList({"&New", "&Open", "&Save", "Save &As", "-", "&Print…", "&Export as PDF…",
                          "-", "&Close", "-", "E&xit"}));
    QVERIFY(!testsupport::menuItem(dialer->fileMenu(), QStringLiteral("&Save"))->isEnabled());
    QCOMPARE(dialer->controls().mnuCurrent->text(), QStringLiteral("&Dialer"));
    QCOMPARE(dialer->controls().mnuBackup->shortcut(), QKeySequence(QStringLiteral("Ctrl+B")));
    QCOMPARE(dialer->controls().mnuReceiver->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
    QVERIFY(dialer->controls().mnuToolbar->isChecked());
    QVERIFY(dialer->controls().mnuSpeaker->isChecked());
    QVERIFY(!dialer->controls().mnuAlwaysTop->isChecked()); // follows alwaysOnTop, false at start
    QCOMPARE(testsupport::menuItem(dialer->helpMenu(), QStringLiteral("&Contents"))
                 ->property("helpContext")
                 .toInt(),
             1);
    QCOMPARE(dialer->backupItem(), dialer->controls().mnuBackup);
    QCOMPARE(dialer->toolbarItem(), dialer->controls().mnuToolbar);
}

// rowsPerColumn 17 (a 480-pixel screen): 20 items fill column 1 and put 3 into column 2.
void TestDialer::columnsOf17() {
    // The screen height passed here decides the number of rows, so it has to be given before the
    // window starts.
    Fixture f(480);
    f.h.writeFile(QStringLiteral("twenty.svm"),
                  phoneFile(QStringLiteral("Twenty"), "1", flatMenu(20)));
    fmPhone* dialer = f.start();
    QVERIFY(dialer);
    // With 17 rows, items 0 to 16 stand in the first column and items 17 to 19 in the second.
    QCOMPARE(testsupport::frameOf(f.main()).rowsPerColumn(), 17);
    QCOMPARE(shown(dialer).size(), 20);
    const EntryGrid* grid = dialer->controls().grid;
    QCOMPARE(grid->rows(), 17);
    // The first column is laid out a little differently from the others: its description starts
    // 514 twips right of its picture (3720 - 3206), while in later columns the distance is 475.
    QCOMPARE(inClient(dialer, grid->pictureRect(0).topLeft()), twipsPoint(3206, 360));
    QCOMPARE(inClient(dialer, grid->descriptionRect(0).topLeft()), twipsPoint(3720, 360));
    // The first size's viewport, narrowed by the vertical scroll bar, has less room than the
    // design's cell; a wider window gives the whole cell.
    QCOMPARE(grid->descriptionRect(0).right(),
             dialer->controls().entryArea->viewport()->width() - 1);
    // The extra 100 pixels remove the cut at the viewport's edge, so the description can reach its
    // full design width of 2775 twips.
    dialer->resize(dialer->width() + 100, dialer->height());
    QCOMPARE(grid->descriptionRect(0).size(), twipsSize(2775, 315));
    // Rows are 360 twips apart. Item 16, the last of the first column, is at 360 + 16 * 360 =
    // 6120, and item 17 starts again at the top of the next column.
    QCOMPARE(inClient(dialer, grid->pictureRect(16).topLeft()), twipsPoint(3206, 360 + 16 * 360));
    QCOMPARE(inClient(dialer, grid->pictureRect(17).topLeft()), twipsPoint(6532, 360));
    QCOMPARE(inClient(dialer, grid->descriptionRect(17).topLeft()), twipsPoint(6532 + 475, 360));
    QCOMPARE(inClient(dialer, grid->pictureRect(19).topLeft()), twipsPoint(6532, 360 + 2 * 360));
    // A pair's place in the grid and its entry's place in the file are the same here only because
    // the menu is flat and starts at entry 0.
    QCOMPARE(grid->entryOf(19), 19);
    QCOMPARE(dialer->document().lastShownEntry(), 19);
}

// 20 items, then a sub-menu of 5, then the 20 again: the one grid shows each menu whole, and no
// menu leaves a control per entry behind.
void TestDialer::pairsAreReused() {
    Fixture f;
    // The parent is entry 0, its five sub-items are entries 1 to 5, and the 19 flat items follow.
    // The top menu therefore has 1 + 19 = 20 pairs, although the file has 25 entries.
    QList<Entry> entries{{0, "Parent", "1"}};
    for (int i = 0; i < 5; ++i)
        entries.append({1, QStringLiteral("Sub%1").arg(i), "2"});
    entries += flatMenu(19);
    f.h.writeFile(QStringLiteral("reuse.svm"), phoneFile(QStringLiteral("Reuse"), "1", entries));
    fmPhone* dialer = f.start();
    QVERIFY(dialer);
    QCOMPARE(shown(dialer).size(), 20);
    EntryGrid* grid = dialer->controls().grid;
    // Counted before any menu change, to be compared after going down and back up. A widget made
    // for an entry and left behind would raise the number.
    const int controls = int(dialer->findChildren<QWidget*>().size());

    QVERIFY(clickEntry(dialer, QStringLiteral("Parent")));
    QCOMPARE(shown(dialer), QStringList({"Sub0", "Sub1", "Sub2", "Sub3", "Sub4"}));
    // Pair 0 now shows Sub0, which is entry 1 of the file. Clicks must go through this mapping and
    // not use the pair number as the entry number.
    QCOMPARE(grid->entryOf(0), 1);
    // The sub-menu has pairs 0 to 4. Asking for pair 5, which existed in the longer menu, must
    // give a null rectangle and not a stale place.
    QVERIFY(grid->pictureRect(5).isNull());

    dialer->Backup();
    QCOMPARE(shown(dialer).size(), 20);
    QCOMPARE(shown(dialer).first(), QStringLiteral("Parent"));
    QCOMPARE(dialer->controls().grid, grid);
    QVERIFY(grid->findChildren<QWidget*>().isEmpty());
    QCOMPARE(int(dialer->findChildren<QWidget*>().size()), controls);
}

// More buttons than the window holds: further columns, and the grid's area scrolls to them while
// the list, the keypad and the number box stay where they are.
void TestDialer::manyButtonsScrollIntoReach() {
    Fixture f(480);
    f.h.writeFile(QStringLiteral("many.svm"), phoneFile(QStringLiteral("Many"), "1", flatMenu(60)));
    fmPhone* dialer = f.start();
    QVERIFY(dialer);
    QCOMPARE(shown(dialer).size(), 60);
    const EntryGrid* grid = dialer->controls().grid;
    // With 17 rows, item 51 = 3 * 17 opens the fourth column. Its x of 13064 is four times 3266,
    // as the second column's 6532 is twice that. Item 59 stands 8 rows further down.
    QCOMPARE(inClient(dialer, grid->pictureRect(51).topLeft()), twipsPoint(13064, 360));
    QCOMPARE(inClient(dialer, grid->descriptionRect(59).topLeft()),
             twipsPoint(13064 + 475, 360 + 8 * 360));
    QScrollArea* area = dialer->controls().entryArea;
    QVERIFY(area->horizontalScrollBar()->maximum() > 0);
    const QList<QWidget*> fixed{dialer->controls().cbService, dialer->controls().txNumber,
                                dialer->controls().pbKeyPad[11]};
    // The places are noted before the scrolling, so that the loop at the end can show that these
    // controls did not move with the grid.
    QList<QPoint> places;
    for (QWidget* w : fixed)
        places << w->mapTo(dialer->controls().content, QPoint(0, 0));

    // Item59 lies outside the first view, so the click has to bring it into sight first. The
    // scroll bar's value and the rectangle below confirm that it did.
    QVERIFY(clickEntry(dialer, QStringLiteral("Item59")));
    QVERIFY(area->horizontalScrollBar()->value() > 0);
    const QRect inView(grid->mapTo(area->viewport(), grid->pictureRect(59).topLeft()),
                       grid->pictureRect(59).size());
    QVERIFY(area->viewport()->rect().contains(inView));
    // The command of Item59 is 59 % 10, so "9" in the number box proves that the right entry was
    // clicked in the scrolled grid.
    QCOMPARE(dialer->controls().txNumber->text(), QStringLiteral("9"));
    for (int i = 0; i < fixed.size(); ++i)
        QCOMPARE(fixed[i]->mapTo(dialer->controls().content, QPoint(0, 0)), places[i]);
}

// A screen height the program has no value for: the rows come from the height.
void TestDialer::rowsFromOtherScreenHeights() {
    Fixture f(720);
    f.h.writeFile(QStringLiteral("forty.svm"),
                  phoneFile(QStringLiteral("Forty"), "1", flatMenu(40)));
    fmPhone* dialer = f.start();
    QVERIFY(dialer);
    // A value of 0 means that there is no fixed row count for this height. The number of rows then
    // shows only in the layout: item 26 is still in the first column and item 27 opens the second,
    // which makes 27 rows.
    QCOMPARE(testsupport::frameOf(f.main()).rowsPerColumn(), 0);
    QCOMPARE(inClient(dialer, dialer->controls().grid->pictureRect(26).topLeft()),
             twipsPoint(3206, 360 + 26 * 360));
    QCOMPARE(inClient(dialer, dialer->controls().grid->pictureRect(27).topLeft()),
             twipsPoint(6532, 360));
}

// A service whose strip is missing gets a single cell; the next good strip has 10 x 10 again.
void TestDialer::stripReturnsToTenByTen() {
    Fixture f;
    // The entry asks for picture 5, which exists in a strip of 10 x 10 cells but not in the single
    // cell used when the strip cannot be loaded.
    f.h.writeFile(QStringLiteral("a.svm"),
                  phoneFile(QStringLiteral("Broken"), "1", {{0, "One", "1", 0, 0, 5}},
                            QStringLiteral("standard.abc"), QStringLiteral("nosuch.bmp")));
    f.h.writeFile(QStringLiteral("b.svm"),
                  phoneFile(QStringLiteral("Good"), "2", {{0, "Two", "2", 0, 0, 5}}));
    fmPhone* dialer = f.start();
    QVERIFY(dialer);
    QCOMPARE(dialer->controls().cbService->currentText(), QStringLiteral("Broken"));
    QCOMPARE(dialer->controls().clipButtons.rows(), 1);
    QCOMPARE(dialer->controls().clipButtons.cols(), 1);
    // The strip has no cell 5 now: the entry shows the blank button rather than nothing.
    QCOMPARE(paintedPicture(dialer, 0), asShown(f.main()->pictures().imgButtonBlank));
    // A missing strip is passed over in silence, unlike a missing conversion table, which brings
    // up a message.
    QVERIFY(f.h.dialogs().messages().isEmpty());

    // Choosing another service in the list loads it at once. The strip must be divided anew here,
    // or the single cell of the broken service would remain.
    dialer->controls().cbService->setCurrentIndex(1);
    QCOMPARE(dialer->windowTitle(), QStringLiteral("b.svm"));
    QCOMPARE(dialer->controls().clipButtons.rows(), 10);
    QCOMPARE(dialer->controls().clipButtons.cols(), 10);
    // Cell 5 exists again, so the entry shows its own picture and no longer the blank button.
    QCOMPARE(paintedPicture(dialer, 0), asShown(dialer->controls().clipButtons.graphicCell(5)));
}

void TestDialer::missingConversionFile() {
    Fixture f;
    // The two commands differ only in the brace part, which shows what still works without a
    // table.
    f.h.writeFile(QStringLiteral("a.svm"),
                  phoneFile(QStringLiteral("A"), "1",
                            {{0, "Star", "*12{L2}", 0, 0, 0}, {0, "Tones", "*12", 0, 0, 0}},
                            QStringLiteral("nosuch.abc")));
    fmPhone* dialer = f.start();
    QVERIFY(dialer);
    QCOMPARE(f.h.dialogs().messages().size(), 1);
    QCOMPARE(f.h.dialogs().messages()[0].text, QStringLiteral("Can't open file: nosuch.abc"));
    f.pickUp(dialer);
    QVERIFY(clickEntry(dialer, QStringLiteral("Star")));
    QVERIFY(clickEntry(dialer, QStringLiteral("Tones")));
    // The failed load leaves a table that yields no text for these characters. "*12" becomes a
    // bare "DT" and goes out as "ATDT;", while in "*12{L2}" the brace discards what came before,
    // so "L2" goes out whole.
    QCOMPARE(f.lines(), QStringList({"ATL2;", "ATDT;"}));
}

// The outline A, B, B1, B2, B2a, B2b, B3, C walked down with clicks and up with Ctrl+B.
void TestDialer::outlineWalk() {
    Fixture f;
    f.h.writeFile(QStringLiteral("abc.svm"), phoneFile(QStringLiteral("Abc"), "1", abcOutline()));
    fmPhone* dialer = f.start();
    QVERIFY(dialer);
    fmCalNst* main = f.main();
    const QStringList top{"A", "B", "C"};
    QCOMPARE(shown(dialer), top);
    QVERIFY(!dialer->controls().mnuBackup->isEnabled());
    QVERIFY(main->backButton()->isEnabled());
    // Copies of a pixmap share one cache key, so equal keys mean that the button holds the very
    // picture from the main window's set. No pixels need comparing.
    QCOMPARE(main->backButton()->picture().cacheKey(), main->pictures().imgMenuDs.cacheKey());

    // A has no deeper entry after it, so activating it leaves the menu as it is.
    QVERIFY(clickEntry(dialer, QStringLiteral("A")));
    QCOMPARE(shown(dialer), top);

    QVERIFY(clickEntry(dialer, QStringLiteral("B")));
    QCOMPARE(shown(dialer), QStringList({"B1", "B2", "B3"}));
    QVERIFY(dialer->controls().mnuBackup->isEnabled());
    QCOMPARE(main->backButton()->picture().cacheKey(), main->pictures().imgMenuUp.cacheKey());

    QVERIFY(clickEntry(dialer, QStringLiteral("B2")));
    QCOMPARE(shown(dialer), QStringList({"B2a", "B2b"}));

    // The key is sent to whatever has the focus, so this check makes sure that the focus stayed
    // inside the dialer when the grid's content changed. Otherwise the shortcut would be tested on
    // another window.
    QVERIFY(dialer->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(shown(dialer), QStringList({"B1", "B2", "B3"}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(shown(dialer), top);
    QVERIFY(!dialer->controls().mnuBackup->isEnabled());
    QCOMPARE(main->backButton()->picture().cacheKey(), main->pictures().imgMenuDs.cacheKey());
    // Backup at the top menu does nothing.
    dialer->Backup();
    QCOMPARE(shown(dialer), top);
}

// B3 carries the back mark: its tones go out, then the top menu is shown.
void TestDialer::backupMarkReturnsToTop() {
    Fixture f;
    // The argument sets the back mark on B3, the last item of B's sub-menu.
    f.h.writeFile(QStringLiteral("abc.svm"), phoneFile(QStringLiteral("Abc"), "1", abcOutline(1)));
    fmPhone* dialer = f.start();
    QVERIFY(dialer);
    f.pickUp(dialer);
    QVERIFY(clickEntry(dialer, QStringLiteral("B")));
    QVERIFY(clickEntry(dialer, QStringLiteral("B3")));
    // Both tones are there, in the order of the clicks: the back mark changes the menu but does
    // not hold back the entry's own command.
    QCOMPARE(f.lines(), QStringList({"ATDT2;", "ATDT3;"}));
    QCOMPARE(shown(dialer), QStringList({"A", "B", "C"}));
    QVERIFY(!dialer->controls().mnuBackup->isEnabled());
}

// An entry at level 2 with a sub-menu and the back mark: the sub-menu gives way at once to
// the menu of level 1.
void TestDialer::subMenuAndBackupAtLevel2() {
    Fixture f;
    // The entry Deep, at level 2, has both a deeper entry after it and the back mark. The line is
    // on hook here, so only the menus are at stake.
    f.h.writeFile(QStringLiteral("deep.svm"), phoneFile(QStringLiteral("Deep"), "1",
                                                        {{0, "Top", "1"},
                                                         {1, "Mid1", "1"},
                                                         {1, "Mid2", "2"},
                                                         {2, "Deep", "3", 1},
                                                         {3, "Deeper", "4"},
                                                         {2, "Deep2", "5"}}));
    fmPhone* dialer = f.start();
    QVERIFY(dialer);
    QVERIFY(clickEntry(dialer, QStringLiteral("Top")));
    QVERIFY(clickEntry(dialer, QStringLiteral("Mid2")));
    QCOMPARE(shown(dialer), QStringList({"Deep", "Deep2"}));
    // Opening the sub-menu would show Deeper, but the back mark then leads up from level 2, so the
    // menu with Mid1 and Mid2 is shown. This is one level up and not the top, and therefore Backup
    // stays enabled.
    QVERIFY(clickEntry(dialer, QStringLiteral("Deep")));
    QCOMPARE(shown(dialer), QStringList({"Mid1", "Mid2"}));
    QVERIFY(dialer->controls().mnuBackup->isEnabled());
}

// The toolbar's back button types Ctrl+B into the active dialer while Backup is available.
void TestDialer::toolbarBackButton() {
    Fixture f;
    f.h.writeFile(QStringLiteral("abc.svm"), phoneFile(QStringLiteral("Abc"), "1", abcOutline()));
    fmPhone* dialer = f.start();
    QVERIFY(dialer);
    QVERIFY(clickEntry(dialer, QStringLiteral("B")));
    QTest::mouseClick(f.main()->backButton(), Qt::LeftButton);
    // The menu is waited for, because the button works by sending a key, which need not have been
    // handled when mouseClick returns.
    QTRY_COMPARE(shown(dialer), QStringList({"A", "B", "C"}));
    QVERIFY(!dialer->controls().mnuBackup->isEnabled());
}

// With two dialers open, Ctrl+B goes to the active one only.
void TestDialer::shortcutsActOnTheActiveDialer() {
    Fixture f;
    f.h.writeFile(QStringLiteral("abc.svm"), phoneFile(QStringLiteral("Abc"), "1", abcOutline()));
    fmPhone* first = f.start();
    QVERIFY(first);
    QVERIFY(clickEntry(first, QStringLiteral("B")));
    // The next file dialog answers with this path. Both dialers show the same file, so their menus
    // can differ only by how each was walked.
    f.h.dialogs().queueFile(f.h.path(QStringLiteral("abc.svm")));
    testsupport::menuItem(first->fileMenu(), QStringLiteral("&Open"))->trigger();
    fmPhone* second = f.main()->activeDialer();
    QVERIFY(second && second != first);
    // Both dialers now stand in B's sub-menu. If the shortcut reached both or the wrong one, the
    // first would also have moved.
    QVERIFY(clickEntry(second, QStringLiteral("B")));
    QVERIFY(second->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(shown(second), QStringList({"A", "B", "C"}));
    QCOMPARE(shown(first), QStringList({"B1", "B2", "B3"}));
}

// The description forwards a click to its picture; Space on a focused picture is a left click.
void TestDialer::descriptionAndKeyboardActivate() {
    Fixture f;
    f.h.writeFile(QStringLiteral("abc.svm"), phoneFile(QStringLiteral("Abc"), "1", abcOutline()));
    fmPhone* dialer = f.start();
    QVERIFY(dialer);
    f.pickUp(dialer);
    EntryGrid* grid = dialer->controls().grid;
    // This is the picture that a held button shows. The checks below look for it in the painted
    // grid.
    const QImage pressed = asShown(f.main()->pictures().imgButtonDn);
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->descriptionRect(1).center());
    f.settle();
    QCOMPARE(shown(dialer), QStringList({"B1", "B2", "B3"}));
    // Pair 1 now belongs to B2. The pressed look of the click on B must not stay behind on the
    // entry that took its place.
    QVERIFY(paintedPicture(dialer, 1) != pressed);
    // A press on the description shows the pressed look on the picture.
    QTest::mousePress(grid, Qt::LeftButton, {}, grid->descriptionRect(2).center());
    QCOMPARE(paintedPicture(dialer, 2), pressed);
    // The button is let go in the bottom right corner of the grid, away from the pair that was
    // pressed. That cancels the click but must still take back the pressed look.
    QTest::mouseRelease(grid, Qt::LeftButton, {}, QPoint(grid->width() - 1, grid->height() - 1));
    QCOMPARE(shown(dialer), QStringList({"B1", "B2", "B3"})); // released off it: no click
    QVERIFY(paintedPicture(dialer, 2) != pressed);

    // The latest press was the right button's; the key still sends, as a left click does.
    QTest::mousePress(grid, Qt::RightButton, {}, grid->descriptionRect(2).center());
    QTest::mouseRelease(grid, Qt::RightButton, {}, QPoint(grid->width() - 1, grid->height() - 1));
    QCOMPARE(shown(dialer), QStringList({"B1", "B2", "B3"}));
    grid->setFocus();
    // Item 1 of the menu on show is B2, so Space opens its sub-menu.
    grid->setFocusedItem(1);
    QTest::keyClick(grid, Qt::Key_Space);
    f.settle();
    QCOMPARE(shown(dialer), QStringList({"B2a", "B2b"}));
    // One line comes from the click on B and one from Space on B2, as both have the command "2".
    // The cancelled presses sent nothing.
    QCOMPARE(f.lines(), QStringList({"ATDT2;", "ATDT2;"}));
}

// A right-button click walks the menus but sends no tone.
void TestDialer::rightButtonNavigatesWithoutTone() {
    Fixture f;
    f.h.writeFile(QStringLiteral("abc.svm"), phoneFile(QStringLiteral("Abc"), "1", abcOutline()));
    fmPhone* dialer = f.start();
    QVERIFY(dialer);
    // The line is off hook, so a tone could go out. That none does is due to the right button
    // alone.
    f.pickUp(dialer);
    QVERIFY(clickEntry(dialer, QStringLiteral("B"), Qt::RightButton));
    QCOMPARE(shown(dialer), QStringList({"B1", "B2", "B3"}));
    // The number box still takes the entry's command, as with a left click.
    QCOMPARE(dialer->controls().txNumber->text(), QStringLiteral("2"));
    QVERIFY(f.lines().isEmpty());
}

// The number box shows the command as written, with the prefix if asked for, while the modem gets
// the text converted by the table.
void TestDialer::entryCommands_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("usePrefix");
    QTest::addColumn<bool>("tableWithComma");
    QTest::addColumn<QString>("numberBox");
    QTest::addColumn<QStringList>("sent");
    QTest::newRow("letters and hyphens")
        << "1-800-ABC" << 0 << true << "1-800-ABC" << QStringList{"ATDT1800222;"};
    QTest::newRow("lower case") << "1-800-abc" << 0 << true << "1-800-abc"
                                << QStringList{"ATDT1800222;"};
    QTest::newRow("braces") << "5{S7=60}9" << 0 << true << "5{S7=60}9" << QStringList{"ATS7=60;"};
    QTest::newRow("unclosed brace") << "{L2" << 0 << true << "{L2" << QStringList{"ATL2;"};
    // Nothing is sent here, even though converting an empty command by itself gives "DT". The
    // prefix alone does not count as something to dial either.
    QTest::newRow("empty command sends nothing") << "" << 0 << true << "" << QStringList{};
    QTest::newRow("empty command with prefix") << "" << 1 << true << "9," << QStringList{};
    // The prefix goes through the table with the command. For "9,123" a table without a comma
    // drops the comma, giving "ATDT9123;", and the next row's table keeps it.
    QTest::newRow("prefix, table without comma")
        << "123" << 1 << false << "9,123" << QStringList{"ATDT9123;"};
    QTest::newRow("prefix, table with comma")
        << "123" << 1 << true << "9,123" << QStringList{"ATDT9,123;"};
}

void TestDialer::entryCommands() {
    QFETCH(QString, command);
    QFETCH(int, usePrefix);
    QFETCH(bool, tableWithComma);
    Fixture f;
    f.h.ini().writeString(QStringLiteral("Modem"), QStringLiteral("Prefix"), QStringLiteral("9,"));
    // The table is built here and not taken from the shipped file, so that the comma can be left
    // out.
    QByteArray table = "\"A\",\"2\"\r\n\"B\",\"2\"\r\n\"C\",\"2\"\r\n";
    for (char d = '0'; d <= '9'; ++d)
        table += QByteArray("\"") + d + "\",\"" + d + "\"\r\n";
    if (tableWithComma) table += "\",\",\",\"\r\n";
    f.h.writeFile(QStringLiteral("table.abc"), table);
    // The last field of the entry decides whether the prefix is used. The modem setting alone does
    // not add it.
    f.h.writeFile(QStringLiteral("cmd.svm"), phoneFile(QStringLiteral("Cmd"), "555",
                                                       {{0, "Entry", command, 0, 0, 0, usePrefix}},
                                                       QStringLiteral("table.abc")));
    fmPhone* dialer = f.start();
    QVERIFY(dialer);
    // Picking up dials the service number 555, and those lines are dropped, so the lines compared
    // below come from the entry.
    f.pickUp(dialer);
    QVERIFY(clickEntry(dialer, QStringLiteral("Entry")));
    QTEST(dialer->controls().txNumber->text(), "numberBox");
    QTEST(f.lines(), "sent");
}

void TestDialer::doubleClickActivatesOnce_data() {
    QTest::addColumn<bool>("onDescription");
    QTest::newRow("picture") << false;
    QTest::newRow("description") << true;
}

// The second press of a double-click is no second click: B opens its sub-menu once, and the
// entry that took B's place there (B2) is not activated.
void TestDialer::doubleClickActivatesOnce() {
    QFETCH(bool, onDescription);
    Fixture f;
    f.h.writeFile(QStringLiteral("abc.svm"), phoneFile(QStringLiteral("Abc"), "1", abcOutline()));
    fmPhone* dialer = f.start();
    QVERIFY(dialer);
    f.pickUp(dialer);
    EntryGrid* target = dialer->controls().grid;
    // The point is fixed before the first press. After the menu has changed, the same point lies
    // on pair 1 of the sub-menu, which is B2.
    const QPoint at =
        onDescription ? target->descriptionRect(1).center() : target->pictureRect(1).center();
    // This is the order in which Qt delivers a double-click: press, release, double-click,
    // release. The first release already counts as the click.
    QTest::mousePress(target, Qt::LeftButton, {}, at);
    QTest::mouseRelease(target, Qt::LeftButton, {}, at);
    QTest::mouseDClick(target, Qt::LeftButton, {}, at);
    QTest::mouseRelease(target, Qt::LeftButton, {}, at);
    f.settle();
    QCOMPARE(shown(dialer), (QStringList{"B1", "B2", "B3"}));
    // B2 has the command "2" as well, so a second activation would show as a second "ATDT2;" and
    // would open the menu with B2a and B2b.
    QCOMPARE(f.lines(), QStringList{"ATDT2;"});
}

// The editor opened within the hang-up second: the call ends all the same, and the dialer
// shows the line on hook.
void TestDialer::hangUpWhenNoDialerIsActive() {
    Fixture f;
    // The last two fields are the back mark, which is off, and the hang-up mark, which is on.
    f.h.writeFile(QStringLiteral("bye.svm"),
                  phoneFile(QStringLiteral("Bye"), "1", {{0, "Goodbye", "9#", 0, 1}}));
    fmPhone* dialer = f.start();
    QVERIFY(dialer);
    f.pickUp(dialer);
    QVERIFY(clickEntry(dialer, QStringLiteral("Goodbye")));
    QVERIFY(f.main()->hangUpArmed());
    // This opens the service editor, which becomes the active window, so the timer fires while no
    // dialer is active.
    dialer->controls().mnuCurrent->trigger();
    QVERIFY(f.main()->activeChild() != dialer);
    f.h.clock().advance(1000);
    QCOMPARE(f.main()->line().hookState(), HookState::OnHook);
    // After "ATH0;" the volume goes back to its middle with "ATL2;", as after each hang-up of this
    // kind.
    QCOMPARE(f.lines(), (QStringList{"ATDT9#;", "ATH0;", "ATL2;"}));
    // The dialer is not active but must still show that the line is on hook, so the caption has to
    // be updated for dialers in the background too.
    QCOMPARE(dialer->controls().mnuReceiver->text(), QStringLiteral("&Pick Up"));
}

void TestDialer::hangUpMark_data() {
    QTest::addColumn<bool>("offHook");
    QTest::newRow("off hook: hangs up a second later") << true;
    QTest::newRow("on hook: no timer") << false;
}

// An entry at level 0 with the hang-up mark: the number box returns to the service number,
// and off hook the line is hung up about a second after the tones.
void TestDialer::hangUpMark() {
    QFETCH(bool, offHook);
    Fixture f;
    // The prefix is a plain "9" without a comma, so the number box can be compared as one run of
    // digits.
    f.h.ini().writeString(QStringLiteral("Modem"), QStringLiteral("Prefix"), QStringLiteral("9"));
    f.h.writeFile(QStringLiteral("bye.svm"),
                  phoneFile(QStringLiteral("Bye"), "5550100", {{0, "Goodbye", "9#", 0, 1}}));
    fmPhone* dialer = f.start();
    QVERIFY(dialer);
    if (offHook) f.pickUp(dialer);
    QVERIFY(clickEntry(dialer, QStringLiteral("Goodbye")));
    // The box returns to the service number with its prefix, "9" + "5550100", whether the line is
    // on or off hook. The entry's own "9#" does not stay in it.
    QCOMPARE(dialer->controls().txNumber->text(), QStringLiteral("95550100"));
    QCOMPARE(f.main()->hangUpArmed(), offHook);
    // On hook there is no call to end, so neither the tones nor the hang-up may reach the modem.
    if (!offHook) {
        QVERIFY(f.lines().isEmpty());
        return;
    }
    QCOMPARE(f.lines(), QStringList({"ATDT9#;"}));
    // These two steps pin the delay: after 999 ms nothing more has been sent, and the 1000th
    // millisecond brings the hang-up.
    f.h.clock().advance(999);
    QCOMPARE(f.lines(), QStringList({"ATDT9#;"}));
    f.h.clock().advance(1);
    QCOMPARE(f.lines(), QStringList({"ATDT9#;", "ATH0;", "ATL2;"}));
    QCOMPARE(dialer->controls().mnuReceiver->text(), QStringLiteral("&Pick Up"));
    QCOMPARE(f.main()->line().hookState(), HookState::OnHook);
}

// The click returns at once; the menu moves once the modem has taken the entry's tones, and a
// second click meanwhile goes out after the first.
void TestDialer::menuMovesAfterItsTones() {
    Fixture f;
    f.h.writeFile(QStringLiteral("abc.svm"), phoneFile(QStringLiteral("Abc"), "1", abcOutline()));
    fmPhone* dialer = f.start();
    QVERIFY(dialer);
    f.pickUp(dialer);
    // The clock now moves only when the test advances it, so the modem's answer can be held back.
    f.h.clock().setAutoAdvance(false);
    // The answer to B's tones is due after 500 ms. Until then the command counts as still running.
    f.h.modem().setAnswer(QStringLiteral("ATDT2;"), ScriptedModem::Answer::text("0\r", 500));
    // Both places are worked out before either click, while the top menu is certain to be on show.
    const QPoint atB = showEntryPart(dialer, entryPair(dialer, QStringLiteral("B")));
    const QPoint atC = showEntryPart(dialer, entryPair(dialer, QStringLiteral("C")));
    QTest::mouseClick(dialer->controls().grid, Qt::LeftButton, {}, atB);
    QTest::mouseClick(dialer->controls().grid, Qt::LeftButton, {}, atC);
    testsupport::drainEvents();
    // Only the first command has been written. The tones for C wait for the answer to the first.
    QCOMPARE(f.lines(), QStringList{"ATDT2;"});
    QCOMPARE(shown(dialer), QStringList({"A", "B", "C"}));
    // The number box follows the clicks at once and already shows C's command, although its tones
    // have not gone out and the menu has not moved.
    QCOMPARE(dialer->controls().txNumber->text(), QStringLiteral("3"));
    // One millisecond short of the answer the menu must not have moved. The next step delivers the
    // answer, which both opens B's menu and lets C's tones go.
    f.h.clock().advance(499);
    testsupport::drainEvents();
    QCOMPARE(shown(dialer), QStringList({"A", "B", "C"}));
    f.h.clock().advance(1);
    testsupport::drainEvents();
    QCOMPARE(f.lines(), QStringList({"ATDT2;", "ATDT3;"}));
    // B's sub-menu came with B's answer; C, on the top menu, leads nowhere.
    QCOMPARE(shown(dialer), QStringList({"B1", "B2", "B3"}));
}

// Another service chosen before the modem has taken an entry's tones: the old service's entry
// does not move the new service's menu.
void TestDialer::serviceChosenWhileTonesGo() {
    Fixture f;
    f.h.writeFile(QStringLiteral("a.svm"), phoneFile(QStringLiteral("Abc"), "1", abcOutline()));
    // Y stands at index 1 and has a sub-entry, exactly like B in the other file. If the late
    // answer were applied by index alone, Y's menu would open, so this layout makes such a mix-up
    // visible.
    f.h.writeFile(
        QStringLiteral("b.svm"),
        phoneFile(QStringLiteral("Other"), "2", {{0, "X", "4"}, {0, "Y", "5"}, {1, "Y1", "6"}}));
    fmPhone* dialer = f.start();
    QVERIFY(dialer);
    QCOMPARE(dialer->controls().cbService->currentText(), QStringLiteral("Abc"));
    f.pickUp(dialer);
    f.h.clock().setAutoAdvance(false);
    // The answer is held back for 500 ms, which leaves time to change the service while the tones
    // of B are still going.
    f.h.modem().setAnswer(QStringLiteral("ATDT2;"), ScriptedModem::Answer::text("0\r", 500));
    QTest::mouseClick(dialer->controls().grid, Qt::LeftButton, {},
                      showEntryPart(dialer, entryPair(dialer, QStringLiteral("B"))));
    testsupport::drainEvents();
    // The service changes while the answer to B's tones is outstanding. The new menu appears at
    // once and does not wait for the modem.
    dialer->controls().cbService->setCurrentIndex(1);
    QCOMPARE(shown(dialer), QStringList({"X", "Y"}));
    f.h.clock().advance(500);
    testsupport::drainEvents();
    QCOMPARE(f.lines(), QStringList{"ATDT2;"});
    // B's place in the old file is Y's in the new one, which has a menu below it.
    QCOMPARE(shown(dialer), QStringList({"X", "Y"}));
    // The answer was still taken by the line and its result recorded. Only the menu step of the
    // old service is dropped.
    QCOMPARE(f.main()->line().lastResultText(), QStringLiteral("ok"));
}

// The dialer closed while its entry's tones go: the call still ends as the entry asks, a
// second after the tones.
void TestDialer::dialerClosedWhileTonesGo() {
    Fixture f;
    f.h.writeFile(QStringLiteral("bye.svm"),
                  phoneFile(QStringLiteral("Bye"), "5550100", {{0, "Goodbye", "9#", 0, 1}}));
    fmPhone* dialer = f.start();
    QVERIFY(dialer);
    // The line stays up while a dialer is left.
    f.h.dialogs().queueFile(f.h.path(QStringLiteral("bye.svm")));
    // A second dialer is opened so that closing the first does not close the last one.
    f.main()->NewDialerWindow();
    QCOMPARE(f.main()->dialerWindows().size(), 2);
    f.pickUp(dialer);
    f.h.clock().setAutoAdvance(false);
    // The tones take 300 ms, and the dialer is closed within that time.
    f.h.modem().setAnswer(QStringLiteral("ATDT9#;"), ScriptedModem::Answer::text("0\r", 300));
    QTest::mouseClick(dialer->controls().grid, Qt::LeftButton, {},
                      showEntryPart(dialer, entryPair(dialer, QStringLiteral("Goodbye"))));
    testsupport::drainEvents();
    // Closing may delete the dialer, so it is watched through a QPointer, which turns null then.
    // The plain pointer must not be used after close().
    QPointer<fmPhone> gone(dialer);
    dialer->close();
    testsupport::drainEvents();
    QVERIFY(gone.isNull() || gone->isHidden());
    // The second before the hang-up counts from the modem's answer and not from the click, so the
    // timer is not running yet.
    QVERIFY(!f.main()->hangUpArmed());
    f.h.clock().advance(300);
    testsupport::drainEvents();
    // The answer arms the timer although the dialer that asked for it is closed. The hang-up must
    // therefore not depend on that window.
    QVERIFY(f.main()->hangUpArmed());
    f.h.clock().advance(1000);
    testsupport::drainEvents();
    QCOMPARE(f.lines(), QStringList({"ATDT9#;", "ATH0;", "ATL2;"}));
    QCOMPARE(f.main()->line().hookState(), HookState::OnHook);
}

void TestDialer::acceptNumber_data() {
    QTest::addColumn<bool>("byEnter");
    QTest::newRow("accept picture") << false;
    QTest::newRow("Enter in the number box") << true;
}

void TestDialer::acceptNumber() {
    QFETCH(bool, byEnter);
    Fixture f;
    f.h.writeFile(QStringLiteral("abc.svm"), phoneFile(QStringLiteral("Abc"), "1", abcOutline()));
    fmPhone* dialer = f.start();
    QVERIFY(dialer);
    f.pickUp(dialer);
    // Giving the number box the focus is what brings up the accept and cancel pictures. They are
    // hidden until then.
    dialer->controls().txNumber->setFocus();
    QVERIFY(dialer->controls().txNumber->hasFocus());
    QVERIFY(!dialer->controls().picAccept->isHidden() && !dialer->controls().picDelete->isHidden());
    // Accept stands directly to the right of Cancel, with no gap and at the same height.
    QCOMPARE(dialer->controls().picAccept->pos(),
             QPoint(dialer->controls().picDelete->x() + dialer->controls().picDelete->width(),
                    dialer->controls().picDelete->y()));
    dialer->controls().txNumber->setText(QStringLiteral("1-800-ABC"));
    if (byEnter)
        QTest::keyClick(dialer->controls().txNumber, Qt::Key_Return);
    else
        QTest::mouseClick(dialer->controls().picAccept, Qt::LeftButton);
    f.settle();
    // The typed number goes through the conversion table like an entry's command: the hyphens are
    // dropped and ABC becomes 222.
    QCOMPARE(f.lines(), QStringList({"ATDT1800222;"}));
    QVERIFY(dialer->controls().picAccept->isHidden() && dialer->controls().picDelete->isHidden());
    // The number stays in the box as typed, fully selected, so the next key typed there would
    // replace it.
    QCOMPARE(dialer->controls().txNumber->selectedText(), QStringLiteral("1-800-ABC"));
    // The picture must be back to its normal look, so that it does not appear pressed the next
    // time it is shown.
    QCOMPARE(dialer->controls().picAccept->picture().cacheKey(),
             f.main()->pictures().imgAccept.cacheKey());
}

void TestDialer::cancelRestoresNumber() {
    Fixture f;
    f.h.writeFile(QStringLiteral("abc.svm"),
                  phoneFile(QStringLiteral("Abc"), "5550100", abcOutline()));
    fmPhone* dialer = f.start();
    QVERIFY(dialer);
    dialer->controls().txNumber->setFocus();
    // The keys are added after the service number already in the box, giving "5550100" + "99".
    QTest::keyClicks(dialer->controls().txNumber, "99");
    QCOMPARE(dialer->controls().txNumber->text(), QStringLiteral("555010099"));
    // Press and release are sent separately so that the pressed look can be seen between them. The
    // number is restored only by the full click.
    QTest::mousePress(dialer->controls().picDelete, Qt::LeftButton);
    QCOMPARE(dialer->controls().picDelete->picture().cacheKey(),
             f.main()->pictures().imgButtonDn.cacheKey());
    QTest::mouseRelease(dialer->controls().picDelete, Qt::LeftButton);
    QCOMPARE(dialer->controls().txNumber->text(), QStringLiteral("5550100"));
    QVERIFY(dialer->controls().picAccept->isHidden() && dialer->controls().picDelete->isHidden());
    QCOMPARE(dialer->controls().picDelete->picture().cacheKey(),
             f.main()->pictures().imgCancel.cacheKey());
    QVERIFY(f.lines().isEmpty());
}

// A keypad click sends its tone (refused on hook), appends the key and leaves the focus on the
// service list.
void TestDialer::keypadClick() {
    Fixture f;
    // The service has no number, so the number box starts empty and then holds just the keys
    // pressed.
    f.h.writeFile(QStringLiteral("abc.svm"), phoneFile(QStringLiteral("Abc"), "", abcOutline()));
    fmPhone* dialer = f.start();
    QVERIFY(dialer);
    QTest::mouseClick(dialer->controls().pbKeyPad[5], Qt::LeftButton);
    QCOMPARE(dialer->controls().txNumber->text(), QStringLiteral("5"));
    // On hook the key still goes into the number box, but nothing is written to the modem and no
    // result text appears.
    QVERIFY(f.lines().isEmpty());
    QVERIFY(f.main()->resultBox()->text().isEmpty());
    f.pickUp(dialer);
    QCOMPARE(dialer->controls().txNumber->text(), QStringLiteral("5"));
    // The indexes 10, 11 and 0 are "*", "#" and "0". Each key sends a command of its own, in the
    // order of the clicks.
    for (int x : {10, 11, 0})
        QTest::mouseClick(dialer->controls().pbKeyPad[x], Qt::LeftButton);
    f.settle();
    QCOMPARE(f.lines(), QStringList({"ATDT*;", "ATDT#;", "ATDT0;"}));
    QCOMPARE(dialer->controls().txNumber->text(), QStringLiteral("5*#0"));
    QVERIFY(dialer->controls().cbService->hasFocus());
    dialer->controls().pbKeyPad[3]->setFocus();
    // Space on a focused key works like a click and sends the tone, while typing a digit on it
    // does not, as keypadKeyPress shows.
    QTest::keyClick(dialer->controls().pbKeyPad[3], Qt::Key_Space);
    f.settle();
    QCOMPARE(f.lines().last(), QStringLiteral("ATDT3;"));
}

// Typing on a focused key only writes into the number box and moves the focus to the key typed.
void TestDialer::keypadKeyPress() {
    Fixture f;
    f.h.writeFile(QStringLiteral("abc.svm"), phoneFile(QStringLiteral("Abc"), "", abcOutline()));
    fmPhone* dialer = f.start();
    QVERIFY(dialer);
    f.pickUp(dialer);
    dialer->controls().pbKeyPad[1]->setFocus();
    // The typed character counts, not the key that has the focus: 7 typed on key 1 writes "7" and
    // moves the focus to key 7.
    QTest::keyClick(dialer->controls().pbKeyPad[1], Qt::Key_7, Qt::NoModifier);
    QCOMPARE(dialer->controls().txNumber->text(), QStringLiteral("7"));
    QVERIFY(dialer->controls().pbKeyPad[7]->hasFocus());
    // "#" moves the focus to key 11 and "*" to key 10. "x" is written into the box although no key
    // carries it, so the focus stays on key 10.
    QTest::keyClicks(dialer->controls().pbKeyPad[7], "#*x");
    QCOMPARE(dialer->controls().txNumber->text(), QStringLiteral("7#*x"));
    QVERIFY(dialer->controls().pbKeyPad[10]->hasFocus()); // "x" moves nothing
    // The line is off hook, so tones could have been sent. Typing on the keypad leaves the modem
    // alone.
    QVERIFY(f.lines().isEmpty());
}

void TestDialer::pickUpByShortcut() {
    Fixture f;
    f.h.writeFile(QStringLiteral("abc.svm"),
                  phoneFile(QStringLiteral("Abc"), "5550100", abcOutline()));
    fmPhone* dialer = f.start();
    QVERIFY(dialer);
    QVERIFY(dialer->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
    f.settle();
    // Picking up with a number in the box dials it in the same step, so a single line goes out.
    QCOMPARE(f.lines(), QStringList({"ATDT5550100;"}));
    QCOMPARE(dialer->controls().mnuReceiver->text(), QStringLiteral("&Hang Up"));
    QCOMPARE(f.main()->line().hookState(), HookState::OffHook);
}

// Reset hangs up a call in progress first, then starts the modem over; the windows show the
// line on hook.
void TestDialer::reset() {
    Fixture f;
    f.h.writeFile(QStringLiteral("abc.svm"),
                  phoneFile(QStringLiteral("Abc"), "5550100", abcOutline()));
    fmPhone* dialer = f.start();
    QVERIFY(dialer);
    f.pickUp(dialer);
    dialer->controls().mnuReset->trigger();
    f.settle();
    // The hang-up comes first, and only then the set-up line. Unlike the hang-up by an entry's
    // mark, no separate volume command goes out between them.
    QCOMPARE(f.lines(), QStringList({"ATH0;", "ATX3EVM1S6=0;"}));
    QCOMPARE(dialer->controls().mnuReceiver->text(), QStringLiteral("&Pick Up"));
    QCOMPARE(f.main()->hookButton()->picture().cacheKey(),
             f.main()->pictures().imgHookDn.cacheKey());
    QCOMPARE(f.main()->line().hookState(), HookState::OnHook);
    // Activating the window reads the line's state again. It must agree with the caption set by
    // the reset and not bring back "&Hang Up".
    dialer->Form_Activate();
    QCOMPARE(dialer->controls().mnuReceiver->text(), QStringLiteral("&Pick Up"));
}

// Hand-edited files: levels, cells and tags out of range are passed over, never fatal.
void TestDialer::damagedFileDoesNotCrash() {
    Fixture f;
    // The fields are level, description, command, back mark, hang-up mark, picture cell and
    // prefix. The rows start too deep, jump to level 99999, use a negative level, and name cells
    // such as 500, -3 and "abc".
    f.h.writeFile(QStringLiteral("bad.svm"), "\"Bad\",\"1\",\"standard.abc\",\"buttons.bmp\"\r\n"
                                             "3,\"Deep first\",\"1\",1,0,500,0\r\n"
                                             "99999,\"Huge\",\"2\",1,1,-3,1\r\n"
                                             "0,\"Zero\",\"3\",0,0,abc,0\r\n"
                                             "-4,\"Negative\",\"4\",1,0,99,0\r\n"
                                             "1,\"Child\",\"5\",1,0,0,0\r\n");
    fmPhone* dialer = f.start();
    QVERIFY(dialer);
    // All five rows are kept as entries. The bad values are dealt with when they are used, not by
    // dropping rows.
    QCOMPARE(dialer->document().entryCount(), 5);
    f.pickUp(dialer);
    for (int round = 0; round < 4; ++round) {
        // The list of texts is taken before the clicks, and a click may change the menu under it.
        // A text that has gone is no failure here, so the result of clickEntry is left unchecked.
        for (const QString& text : shown(dialer))
            clickEntry(dialer, text);
        dialer->Backup();
    }
    // A pair naming no entry of the file is passed over.
    dialer->controls().grid->setItems({{QPixmap(), QStringLiteral("Stray"), 5000}});
    // Here the calls name entries directly: one that exists, one below the range and one far above
    // it. Neither these nor ShowMenu with entry 99 may change what the grid shows, so "Stray" must
    // still be there.
    dialer->ActivateEntry(0);
    dialer->ActivateEntry(-1);
    dialer->ActivateEntry(5000);
    dialer->ShowMenu(99, NextLevel);
    QCOMPARE(shown(dialer), QStringList{"Stray"});
    QVERIFY(f.main()->isVisible());
}

// Three dialers; closing the first frees pool entry 0, which File > Open uses next. A
// cancelled Open leaves no window behind.
void TestDialer::pool() {
    Fixture f;
    f.h.writeFile(QStringLiteral("abc.svm"), phoneFile(QStringLiteral("Abc"), "1", abcOutline()));
    fmPhone* first = f.start();
    QVERIFY(first);
    fmCalNst* main = f.main();
    // Each round opens a further dialer from the File menu of the window that is current at the
    // time, so the second round starts from the dialer that the first one opened.
    for (int i = 0; i < 2; ++i) {
        f.h.dialogs().queueFile(f.h.path(QStringLiteral("abc.svm")));
        main->documentArea()->currentSubWindow()->setFocus();
        testsupport::menuItem(
            qobject_cast<fmPhone*>(main->documentArea()->currentSubWindow())->fileMenu(),
            QStringLiteral("&Open"))
            ->trigger();
    }
    QCOMPARE(main->documentArea()->subWindowList().size(), 3);
    QCOMPARE(main->dialerWindows().size(), 3);
    // A dialer's tag is its index in both dialerWindows() and dialerStates(), which is how its
    // pool entry is found again.
    QCOMPARE(main->dialerWindows()[2]->tag(), 2);
    QCOMPARE(main->dialerWindows()[2]->controls().cbService->currentText(), QStringLiteral("Abc"));

    testsupport::menuItem(first->fileMenu(), QStringLiteral("&Close"))->trigger();
    // Waited for, because the window may be deleted only after close has returned. The list keeps
    // its place for it, now null, and the state beside it is marked free.
    QTRY_VERIFY(main->dialerWindows()[0].isNull());
    QVERIFY(main->dialerStates()[0].Free);

    // No file is queued, so the dialog counts as cancelled. The dialer prepared for it must go
    // again and leave pool entry 0 free.
    testsupport::menuItem(main->activeDialer()->fileMenu(), QStringLiteral("&Open"))
        ->trigger(); // the dialog is cancelled
    QTRY_COMPARE(main->documentArea()->subWindowList().size(), 2);
    QVERIFY(main->dialerStates()[0].Free);

    f.h.dialogs().queueFile(f.h.path(QStringLiteral("abc.svm")));
    testsupport::menuItem(main->activeDialer()->fileMenu(), QStringLiteral("&Open"))->trigger();
    // The pool has not grown: the new dialer took the freed entry 0, with tag 0, and was not added
    // at the end.
    QCOMPARE(main->dialerStates().size(), 3);
    QVERIFY(main->dialerWindows()[0]);
    QCOMPARE(main->dialerWindows()[0]->tag(), 0);
    QVERIFY(!main->dialerStates()[0].Free);
    QCOMPARE(main->documentArea()->subWindowList().size(), 3);
}

void TestDialer::lastDialerHidesToolbarPart() {
    Fixture f;
    f.h.writeFile(QStringLiteral("abc.svm"), phoneFile(QStringLiteral("Abc"), "1", abcOutline()));
    fmPhone* dialer = f.start();
    QVERIFY(dialer);
    fmCalNst* main = f.main();
    // These controls make sense only with a dialer open. They are hidden together with the last
    // one and come back with the next.
    const QList<QWidget*> part{main->hookButton(), main->speakerButton(), main->backButton(),
                               main->volumeBar(), main->volumeLabel()};
    for (QWidget* w : part)
        QVERIFY(!w->isHidden());
    dialer->close();
    QTRY_VERIFY(main->documentArea()->subWindowList().isEmpty());
    for (QWidget* w : part)
        QVERIFY(w->isHidden());
    // The New button is not part of that group and must stay, as it is needed with no window open.
    QVERIFY(!main->newButton()->isHidden());

    f.h.dialogs().queueFile(f.h.path(QStringLiteral("abc.svm")));
    main->NewDialerWindow();
    for (QWidget* w : part)
        QVERIFY(!w->isHidden());
}

void TestDialer::saveAs() {
    Fixture f;
    const QByteArray original = phoneFile(QStringLiteral("Abc"), "1", abcOutline());
    f.h.writeFile(QStringLiteral("abc.svm"), original);
    fmPhone* dialer = f.start();
    QVERIFY(dialer);
    // With no file queued the dialog is cancelled, and the title must stay as it was. The request
    // still records that the dialog was offered the current file name.
    testsupport::menuItem(dialer->fileMenu(), QStringLiteral("Save &As"))->trigger(); // cancelled
    QCOMPARE(dialer->windowTitle(), QStringLiteral("abc.svm"));
    QCOMPARE(f.h.dialogs().fileRequests().last().fileName, QStringLiteral("abc.svm"));
    QVERIFY(f.main()->fileToOpen().isEmpty());

    f.h.dialogs().queueFile(f.h.path(QStringLiteral("copy.svm")));
    testsupport::menuItem(dialer->fileMenu(), QStringLiteral("Save &As"))->trigger();
    // Named as loading names a file: without its folder.
    QCOMPARE(dialer->windowTitle(), QStringLiteral("copy.svm"));
    QFile copy(f.h.path(QStringLiteral("copy.svm")));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    // The copy matches the original byte for byte, so saving neither reorders entries nor changes
    // quotes or line ends.
    QCOMPARE(copy.readAll(), original);
}

void TestDialer::editDialerOpensEditor() {
    Fixture f;
    f.h.writeFile(QStringLiteral("abc.svm"), phoneFile(QStringLiteral("Abc"), "1", abcOutline()));
    f.h.writeFile(QStringLiteral("def.svm"), phoneFile(QStringLiteral("Def"), "2", abcOutline()));
    fmPhone* dialer = f.start();
    QVERIFY(dialer);
    // The second service is chosen first, to show that the editor gets the file of the service on
    // show and not the first one found.
    dialer->controls().cbService->setCurrentIndex(1);
    dialer->controls().mnuCurrent->trigger();
    // The file name is handed to the editor through the main window's fileToOpen, without its
    // folder.
    QCOMPARE(f.main()->fileToOpen(), QStringLiteral("def.svm"));
    QVERIFY(f.main()->serviceEditor());
}

void TestDialer::alwaysOnTop() {
    Fixture f;
    f.h.writeFile(QStringLiteral("abc.svm"), phoneFile(QStringLiteral("Abc"), "1", abcOutline()));
    fmPhone* dialer = f.start();
    QVERIFY(dialer);
    dialer->controls().mnuAlwaysTop->trigger();
    // One state shows in four places that must agree: the frame's flag, the dialer's menu, the
    // main window's own Options menu and the window flag. Triggering the item again has to take
    // back all of them.
    QVERIFY(testsupport::frameOf(f.main()).alwaysOnTop());
    QVERIFY(dialer->controls().mnuAlwaysTop->isChecked());
    QVERIFY(testsupport::frameItem(f.main(), QStringLiteral("&Options"),
                                   QStringLiteral("&Always on Top"))
                ->isChecked());
    QVERIFY(f.main()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    dialer->controls().mnuAlwaysTop->trigger();
    QVERIFY(!testsupport::frameOf(f.main()).alwaysOnTop());
    QVERIFY(!dialer->controls().mnuAlwaysTop->isChecked());
    QVERIFY(!testsupport::frameItem(f.main(), QStringLiteral("&Options"),
                                    QStringLiteral("&Always on Top"))
                 ->isChecked());
}

void TestDialer::noMatchOffersOpenOnce_data() {
    QTest::addColumn<bool>("chooses");
    QTest::newRow("a file is chosen") << true;
    QTest::newRow("the dialog is cancelled") << false;
}

// Nothing matches at start-up: the message, then the Open dialog once; Edit > Dialer follows
// whether it gave a file.
void TestDialer::noMatchOffersOpenOnce() {
    QFETCH(bool, chooses);
    Fixture f;
    // The file lies in a subfolder, so the search of the working folder at start-up finds no
    // service, but the dialog can still supply one.
    QVERIFY(QDir(f.h.dir()).mkdir(QStringLiteral("elsewhere")));
    const QString file = f.h.path(QStringLiteral("elsewhere/abc.svm"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(phoneFile(QStringLiteral("Abc"), "1", abcOutline()));
    out.close();
    // A null name stands for a cancelled dialog. It is queued before start(), as the dialog comes
    // up during start-up.
    f.h.dialogs().queueFile(chooses ? file : QString());
    fmPhone* dialer = f.start();
    QVERIFY(dialer);
    QCOMPARE(f.h.dialogs().messages().first().text,
             QStringLiteral("No Callnest files exist in the current directory"));
    QCOMPARE(f.h.dialogs().fileRequests().size(), 1);
    // Without a service there is nothing to edit, so the Dialer item is enabled only when the
    // dialog gave a file.
    QCOMPARE(dialer->controls().mnuCurrent->isEnabled(), chooses);
    QCOMPARE(dialer->controls().cbService->count(), chooses ? 1 : 0);
    QCOMPARE(shown(dialer), chooses ? (QStringList{"A", "B", "C"}) : QStringList());
    QCOMPARE(dialer->windowTitle(), chooses ? QStringLiteral("abc.svm") : QStringLiteral("Dialer"));
}

// On hook a brace command goes out unless it dials.
void TestDialer::braceCommandOnHook() {
    Fixture f;
    f.h.writeFile(
        QStringLiteral("brace.svm"),
        phoneFile(QStringLiteral("Brace"), "1", {{0, "Quiet", "{L1}"}, {0, "Dial", "{DT5}"}}));
    fmPhone* dialer = f.start();
    QVERIFY(dialer);
    QVERIFY(clickEntry(dialer, QStringLiteral("Quiet")));
    QVERIFY(clickEntry(dialer, QStringLiteral("Dial")));
    // "{L1}" goes out as "ATL1;" because it only sets the modem. "{DT5}" is held back, since it
    // would dial with the line on hook.
    QCOMPARE(f.lines(), QStringList{"ATL1;"});
}

// A dialer that opens while the line is off hook, the speaker off and the window on top shows
// all three.
void TestDialer::newDialerTakesSharedState() {
    Fixture f;
    f.h.writeFile(QStringLiteral("abc.svm"), phoneFile(QStringLiteral("Abc"), "1", abcOutline()));
    fmPhone* first = f.start();
    QVERIFY(first);
    // The three states are changed through the first dialer before the second exists, so the
    // second cannot learn of them from a change and must read them when it opens.
    f.pickUp(first);
    first->controls().mnuSpeaker->trigger();
    first->controls().mnuAlwaysTop->trigger();
    f.h.dialogs().queueFile(f.h.path(QStringLiteral("abc.svm")));
    f.main()->NewDialerWindow();
    fmPhone* second = f.main()->activeDialer();
    QVERIFY(second && second != first);
    // The second dialer did not pick up itself but must offer to hang up, because the line is
    // shared by the dialers.
    QCOMPARE(second->controls().mnuReceiver->text(), QStringLiteral("&Hang Up"));
    QVERIFY(!second->controls().mnuSpeaker->isChecked());
    QVERIFY(second->controls().mnuAlwaysTop->isChecked());
}

// This main creates a full QApplication, which the widgets in these tests need.
QTEST_MAIN(TestDialer)
#include "test_dialer.moc"
