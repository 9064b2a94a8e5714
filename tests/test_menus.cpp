// The main window's menus, its toolbar picture buttons and volume bar, and the help on F1.
#include "support/manualclock.h"
#include "support/recordinghelpviewer.h"
#include "support/scripteddialogs.h"
#include "support/scriptedmodem.h"
#include "support/testsupport.h"
#include "ui/app/mainwindow.h"
#include "ui/desktop/qtkeytyper.h"
#include "ui/editor/service.h"
#include "ui/info/about.h"
#include "ui/shell/childform.h"
#include "ui/shell/imagecontrol.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {
// The real key typer, with a record of what was asked of it.
class RecordingTyper : public KeyTyper {
public:
    // The request goes into the record before it is passed on, so anything that runs while the
    // real typer processes the keys already finds the entry there.
    void typeKeys(const QString& keys, bool wait) override {
        typed.append({keys, wait});
        m_real.typeKeys(keys, wait);
    }
    // Holds the key string together with the wait flag, in call order. Tests compare the whole
    // list, so an extra request, a changed order or a different flag fails them.
    QList<QPair<QString, bool>> typed;

private:
    // Keys go on to the real typer because the tests also check the effect: menu items have to
    // fire and raise the counters of TestChild.
    QtKeyTyper m_real;
};

// A child window with menus of its own, standing in for the editor or a dialer: File with
// New and Open, Options with Toolbar, and a Backup item on Ctrl+B.
class TestChild : public ChildForm {
public:
    // The menus take the child as parent and the actions belong to their menus, so they all go
    // away with the window. The lambdas use the child as context object, which ends the
    // connections at the same time.
    explicit TestChild(fmCalNst* main) : ChildForm(main) {
        setWidget(new QWidget);
        setWindowTitle(QStringLiteral("Test child"));
        mnuFile = new QMenu(QStringLiteral("&File"), this);
        // Differs from the contexts of the main window's menus (210, 230, 240), so a help request
        // shows which of the two File menus was open.
        mnuFile->setProperty("helpContext", 310);
        mnuNew = mnuFile->addAction(QStringLiteral("&New"));
        mnuOpen = mnuFile->addAction(QStringLiteral("&Open"));
        mnuOptions = new QMenu(QStringLiteral("&Options"), this);
        mnuToolbar = mnuOptions->addAction(QStringLiteral("&Toolbar"));
        mnuToolbar->setCheckable(true);
        // Starts checked to agree with the toolbar, which is visible at start. toolbarToggle()
        // relies on both beginning in the same state.
        mnuToolbar->setChecked(true);
        mnuGo = new QMenu(QStringLiteral("&Go"), this);
        mnuBackup = mnuGo->addAction(QStringLiteral("&Backup"));
        mnuBackup->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
        // Adding the action to the child itself lets Ctrl+B be matched through this window too,
        // and not just through the Go menu that holds it.
        addAction(mnuBackup);
        QObject::connect(mnuNew, &QAction::triggered, this, [this] { ++newCount; });
        QObject::connect(mnuOpen, &QAction::triggered, this, [this] { ++openCount; });
        QObject::connect(mnuBackup, &QAction::triggered, this, [this] { ++backupCount; });
    }
    // The order of this list is the order the tests expect on the menu bar: File, Options, Go.
    QList<QMenu*> formMenus() const override { return {mnuFile, mnuOptions, mnuGo}; }
    // The item whose check mark ToggleToolbar(child) changes along with the main window's own
    // mark.
    QAction* toolbarItem() const override { return mnuToolbar; }
    // The item behind the toolbar's menu button. menuButtonNeedsBackup() disables it to show that
    // the button then neither looks pressed nor types anything.
    QAction* backupItem() const override { return mnuBackup; }

    QMenu *mnuFile, *mnuOptions, *mnuGo;
    QAction *mnuNew, *mnuOpen, *mnuToolbar, *mnuBackup;
    // Raised by the triggered signals, so they count items that really ran. Keys that were typed
    // but not yet processed leave them unchanged.
    int newCount = 0, openCount = 0, backupCount = 0;
};

// A started program, by default with its child windows closed: the main window's menus show.
struct Fixture {
    testsupport::Harness h;
    RecordingTyper keys;
    // Stays null until start() has succeeded, so the other helpers may be used only after that.
    fmCalNst* main = nullptr;

    // Starts the program and brings it to a known state: optionally no child windows, and empty
    // records of dialogs and modem commands. Returns false if the program did not start, or if a
    // child is still active although all were to be closed. Tests wrap it in QVERIFY because
    // everything after it uses main.
    bool start(bool closeChildren = true) {
        h.copyFromSource(QStringLiteral("resources/samples/city-library.svm"));
        // The recorder is put in place before the program starts, so the main window has it from
        // the beginning.
        h.platform().keys = &keys;
        main = h.start();
        if (!main) return false;
        if (closeChildren) main->documentArea()->closeAllSubWindows();
        // Closed windows may be waiting for deleteLater(). processEvents() alone does not deliver
        // those deletions outside a running event loop, so they are sent explicitly before the
        // remaining events are handled.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        // Start-up itself may ask things or write to the modem. Clearing both records lets a test
        // compare them with exactly what it caused.
        h.dialogs().clearRecords();
        h.modem().clearWritten();
        return !closeChildren || !main->activeChild();
    }
    // Call it after start(), as it needs main. The child is activated explicitly because the menu
    // bar follows the active child, and the callers look at the bar or click buttons straight
    // away.
    TestChild* addTestChild() {
        auto* child = new TestChild(main);
        main->addChild(child);
        main->documentArea()->setActiveSubWindow(child);
        return child;
    }
    // Reads the titles from left to right with their ampersands, so a changed access key fails a
    // comparison just as a changed name does.
    QStringList barTitles() const {
        QStringList titles;
        for (QAction* a : main->menuBar()->actions())
            titles << a->text();
        return titles;
    }
};

// Copies of a pixmap share one cache key, so equal keys mean the button holds that very picture. A
// picture painted again with the same pixels would have another key and would not match.
bool shows(const ImageControl* button, const QPixmap& picture) {
    return button->picture().cacheKey() == picture.cacheKey();
}

// A point in the button's own coordinates, used for presses and for the moves back onto the
// button. The tests take it to lie within every button they use.
QPoint inside() {
    return QPoint(5, 5);
}
} // namespace

// Each test builds its own Fixture and so its own program, which means that no window, menu state
// or modem record carries over to the next. Slots ending in _data supply the rows for the test of
// the same name.
class TestMenus : public QObject {
    Q_OBJECT
private slots:
    void menuTree();
    void menuBarFollowsTheActiveChild();
    void pictureFeedback_data();
    void pictureFeedback();
    void rightButtonDoesNotDrag();
    void clickCountsOnlyOverTheButton();
    void menuButtonNeedsBackup();
    void newAndOpenActOnTheShowingMenuBar_data();
    void newAndOpenActOnTheShowingMenuBar();
    void newWithNoChildOpensAnEmptyEditor();
    void newServiceFileWithAnEditorOpen();
    void volumeBar();
    void toolbarToggle();
    void alwaysOnTop();
    void helpContents();
    void helpOnAnOpenMenu_data();
    void helpOnAnOpenMenu();
    void aboutAndSupportAreModal_data();
    void aboutAndSupportAreModal();
    void exitClosesTheProgram();
};

void TestMenus::menuTree() {
    Fixture f;
    QVERIFY(f.start());
    fmCalNst* m = f.main;
    QCOMPARE(f.barTitles(), QStringList({"&File", "&Options", "&Modem", "&Help"}));

    // One expected menu. The help context sits on the menu itself, while single items such as
    // Contents may have their own.
    struct Item {
        QMenu* menu;
        QStringList captions; // "-" for a separator
        int helpContext;
    };
    const QList<Item> items = {
        {testsupport::frameMenu(m, QStringLiteral("&File")), {"&New", "&Open", "-", "&Exit"}, 210},
        {testsupport::frameMenu(m, QStringLiteral("&Options")),
         {"&Toolbar", "&Always on Top", "&Status Bar"},
         230},
        {testsupport::frameMenu(m, QStringLiteral("&Modem")), {"&Setup"}, 240},
        {testsupport::frameMenu(m, QStringLiteral("&Help")),
         {"&Contents", "&Support", "&About"},
         0},
    };
    for (const Item& item : items) {
        QStringList captions;
        for (QAction* a : item.menu->actions()) {
            captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
            // Items of the main window must have no shortcut. Their access keys in the captions
            // are not shortcuts and do not count here.
            QVERIFY2(a->shortcut().isEmpty(), qPrintable(a->text()));
        }
        QCOMPARE(captions, item.captions);
        // A property that was not set reads as an invalid variant, and toInt() turns that into 0.
        // The 0 expected for Help therefore means no context of its own.
        QCOMPARE(item.menu->property("helpContext").toInt(), item.helpContext);
    }
    // Contents has context 1 although its menu has 0. This is why help on the open Help menu asks
    // for 1 while Contents is highlighted.
    QCOMPARE(testsupport::frameItem(m, QStringLiteral("&Help"), QStringLiteral("&Contents"))
                 ->property("helpContext")
                 .toInt(),
             1);
    QAction* toolbarItem =
        testsupport::frameItem(m, QStringLiteral("&Options"), QStringLiteral("&Toolbar"));
    QAction* alwaysOnTopItem =
        testsupport::frameItem(m, QStringLiteral("&Options"), QStringLiteral("&Always on Top"));
    // Both items are checkable, but they start in opposite states: the toolbar shows, and the
    // window is not on top.
    QVERIFY(toolbarItem->isCheckable() && toolbarItem->isChecked());
    QVERIFY(alwaysOnTopItem->isCheckable() && !alwaysOnTopItem->isChecked());
}

void TestMenus::menuBarFollowsTheActiveChild() {
    Fixture f;
    QVERIFY(f.start());
    TestChild* child = f.addTestChild();
    // The child's menus replace the main window's instead of joining them: Modem and Help are
    // gone.
    QCOMPARE(f.barTitles(), QStringList({"&File", "&Options", "&Go"}));
    // Both File menus have the same title, so the menu pointer is compared to show that the one on
    // the bar belongs to the child.
    QCOMPARE(f.main->menuBar()->actions().first()->menu(), child->mnuFile);
    child->close();
    // The bar may change back only after events have run, hence the retry instead of a single
    // comparison.
    QTRY_COMPARE(f.barTitles(), QStringList({"&File", "&Options", "&Modem", "&Help"}));
}

void TestMenus::pictureFeedback_data() {
    QTest::addColumn<QString>("button");
    // The name serves as row name and also as the key with which the test looks up the button and
    // its pictures.
    for (const char* name : {"imgFileNew", "imgFileOpen", "imgHook", "imgSpeaker", "imgMenu"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Press, drag off (left, right, below, above), back on, off again, release outside: the looks
// follow the pointer and nothing is done, except that the menu button acts on every release.
void TestMenus::pictureFeedback() {
    QFETCH(QString, button);
    Fixture f;
    QVERIFY(f.start());
    fmCalNst* m = f.main;
    // Present so that a stray New, Open or Backup would be counted. The first two must stay at
    // zero for every row.
    TestChild* child = f.addTestChild();
    testsupport::frameOf(m).setBackupAvailable(false); // as the dialer's first menu does
    // The tuples hold the button, its pressed look and its released look, in that order. The hook
    // button goes the other way round from the others: pressed it shows imgHookUp, released
    // imgHookDn.
    const QHash<QString, std::tuple<ImageControl*, QPixmap, QPixmap>> buttons = {
        {"imgFileNew", {m->newButton(), m->pictures().imgFileNewDn, m->pictures().imgFileNewUp}},
        {"imgFileOpen",
         {m->openButton(), m->pictures().imgFileOpenDn, m->pictures().imgFileOpenUp}},
        {"imgHook", {m->hookButton(), m->pictures().imgHookUp, m->pictures().imgHookDn}},
        {"imgSpeaker",
         {m->speakerButton(), m->pictures().imgSpeakerDn, m->pictures().imgSpeakerUp}},
        {"imgMenu", {m->backButton(), m->pictures().imgMenuDn, m->pictures().imgMenuUp}},
    };
    // The lookup returns copies of the pixmaps. They keep their cache keys, so shows() still
    // recognises them.
    const auto [img, pressed, released] = buttons.value(button);
    const int w = img->width(), h = img->height();

    QTest::mousePress(img, Qt::LeftButton, {}, inside());
    QVERIFY(shows(img, pressed));
    // The last pixel that still belongs to the button. In a button 40 wide and 30 high this would
    // be (39, 29), and the pressed look must hold there.
    QTest::mouseMove(img, QPoint(w - 1, h - 1));
    QVERIFY(shows(img, pressed));
    // Each point crosses one edge while the other coordinate stays at 5, so every edge is tested
    // by itself. Going back inside after each one means the released look has to be reached anew
    // for the next.
    for (QPoint off : {QPoint(-2, 5), QPoint(w + 2, 5), QPoint(5, h + 2), QPoint(5, -2)}) {
        QTest::mouseMove(img, off);
        QVERIFY2(shows(img, released),
                 qPrintable(QStringLiteral("at %1,%2").arg(off.x()).arg(off.y())));
        QTest::mouseMove(img, inside());
        QVERIFY(shows(img, pressed));
    }
    QTest::mouseMove(img, QPoint(w + 10, h + 10));
    QTest::mouseRelease(img, Qt::LeftButton, {}, QPoint(w + 10, h + 10));
    QVERIFY(shows(img, released));
    // Keys can be typed without waiting and are then processed later. Without draining the events
    // first, the zero counts below could just mean that nothing had run yet.
    testsupport::drainEvents();

    QCOMPARE(child->newCount + child->openCount, 0);
    QVERIFY(f.h.modem().writtenLines().isEmpty());
    // Keys are expected for the menu button alone, so the list is empty exactly when the row is
    // another button.
    QCOMPARE(f.keys.typed.isEmpty(), button != "imgMenu");
    QCOMPARE(child->backupCount, button == "imgMenu" ? 1 : 0);
}

void TestMenus::rightButtonDoesNotDrag() {
    Fixture f;
    QVERIFY(f.start());
    fmCalNst* m = f.main;
    ImageControl* img = m->newButton();
    QTest::mousePress(img, Qt::RightButton, {}, inside());
    QVERIFY(shows(img, m->pictures().imgFileNewDn)); // any button shows the pressed look
    // Leaving the button with the right button held keeps the pressed look, whereas a left drag
    // would have shown the released one here.
    QTest::mouseMove(img, QPoint(-10, -10));
    QVERIFY(shows(img, m->pictures().imgFileNewDn));
    // The release comes back over the button on purpose. A left release at this point would count
    // as a click.
    QTest::mouseRelease(img, Qt::RightButton, {}, inside());
    QVERIFY(shows(img, m->pictures().imgFileNewUp));
    testsupport::drainEvents();
    // Only the left button clicks: the right one over the button does nothing.
    QVERIFY(f.keys.typed.isEmpty());
    // With no child window, a real click on New opens the editor, as
    // newWithNoChildOpensAnEmptyEditor() shows. Its absence proves that no click was taken.
    QVERIFY(!m->serviceEditor());
}

// The hook button on a dialer: a release outside is no click; a release over it picks up.
void TestMenus::clickCountsOnlyOverTheButton() {
    Fixture f;
    // Keeps the windows opened at start, because picking up needs an active dialer.
    QVERIFY(f.start(false));
    fmCalNst* m = f.main;
    QVERIFY(m->activeDialer());

    QTest::mousePress(m->hookButton(), Qt::LeftButton, {}, inside());
    QTest::mouseMove(m->hookButton(), QPoint(-5, -5));
    QTest::mouseRelease(m->hookButton(), Qt::LeftButton, {}, QPoint(-5, -5));
    testsupport::drainEvents();
    // The line state and the modem record are both checked: a release outside must neither change
    // the state nor send a command.
    QCOMPARE(m->line().hookState(), HookState::OnHook);
    QVERIFY(f.h.modem().writtenLines().isEmpty());

    QTest::mouseClick(m->hookButton(), Qt::LeftButton, {}, inside());
    testsupport::settle(m);
    // Going off hook depends on the modem's answers, so the state is polled after settle().
    QTRY_COMPARE(m->line().hookState(), HookState::OffHook);
    QVERIFY(!f.h.modem().writtenLines().isEmpty());
    // Picking up may end in a dial command or in a plain off-hook command, depending on what the
    // dialer does. Either is accepted.
    QVERIFY(f.h.modem().writtenLines().last().startsWith(QLatin1String("ATDT")) ||
            f.h.modem().writtenLines().last() == QLatin1String("ATH1;"));
    // The line state's look replaces the released one at once.
    QVERIFY(shows(m->hookButton(), m->pictures().imgHookUp));
}

void TestMenus::menuButtonNeedsBackup() {
    Fixture f;
    QVERIFY(f.start());
    fmCalNst* m = f.main;
    TestChild* child = f.addTestChild();
    testsupport::frameOf(m).setBackupAvailable(true); // a menu with one above it
    child->mnuBackup->setEnabled(false);

    QTest::mousePress(m->backButton(), Qt::LeftButton, {}, inside());
    // With the item disabled, the press itself is ignored, so the picture does not change even for
    // a moment.
    QVERIFY(shows(m->backButton(), m->pictures().imgMenuUp));
    QTest::mouseRelease(m->backButton(), Qt::LeftButton, {}, inside());
    QVERIFY(f.keys.typed.isEmpty());

    // The same button works again as soon as the item is enabled, which shows that its state is
    // looked up at the click and not remembered.
    child->mnuBackup->setEnabled(true);
    QTest::mouseClick(m->backButton(), Qt::LeftButton, {}, inside());
    // Ctrl+B is typed and processed before the handler returns.
    QCOMPARE(f.keys.typed, (QList<QPair<QString, bool>>{{"^B", true}}));
    QCOMPARE(child->backupCount, 1);
}

void TestMenus::newAndOpenActOnTheShowingMenuBar_data() {
    QTest::addColumn<bool>("open");
    QTest::newRow("New") << false;
    QTest::newRow("Open") << true;
}

void TestMenus::newAndOpenActOnTheShowingMenuBar() {
    QFETCH(bool, open);
    Fixture f;
    QVERIFY(f.start());
    fmCalNst* m = f.main;
    TestChild* child = f.addTestChild();
    QTest::mouseClick(open ? m->openButton() : m->newButton(), Qt::LeftButton, {}, inside());
    // The buttons type the access keys for File and then New or Open, so whichever menu bar is
    // showing answers them. The false flag means that they are not waited for, unlike the menu
    // button's Ctrl+B.
    QCOMPARE(f.keys.typed, (QList<QPair<QString, bool>>{{open ? "%FO" : "%FN", false}}));
    QCOMPARE(child->newCount + child->openCount, 0); // typed, not yet processed
    QTRY_COMPARE(open ? child->openCount : child->newCount, 1);
    // The other item's counter must stay at zero, so a wrong letter in the typed keys would be
    // noticed.
    QCOMPARE(open ? child->newCount : child->openCount, 0);
    // The main window's own New would have opened an editor, so this shows that the child took the
    // keys.
    QVERIFY(!m->serviceEditor());
    QCOMPARE(m->dialerWindows().size(), 1); // the main window's Open did not run
}

void TestMenus::newWithNoChildOpensAnEmptyEditor() {
    Fixture f;
    QVERIFY(f.start());
    fmCalNst* m = f.main;
    QTest::mouseClick(m->newButton(), Qt::LeftButton, {}, inside());
    // The editor appears only after the typed keys have been processed, so the test waits for it.
    QTRY_VERIFY(m->serviceEditor());
    // The cast gives both sides the same pointer type, which QCOMPARE needs.
    QCOMPARE(m->activeChild(), static_cast<ChildForm*>(m->serviceEditor()));
    QVERIFY(f.h.dialogs().fileRequests().isEmpty()); // an empty file: nothing is asked
}

// An unchanged editor gives way to a fresh empty one; one whose save question is cancelled
// stays, content and all, and only comes to the front.
void TestMenus::newServiceFileWithAnEditorOpen() {
    Fixture f;
    QVERIFY(f.start());
    fmCalNst* m = f.main;
    testsupport::frameOf(m).NewServiceFile();
    // A QPointer turns null when its object is deleted. That lets the test see the first editor go
    // without touching a dangling pointer.
    QPointer<fmService> first = m->serviceEditor();
    QVERIFY(first);

    testsupport::frameOf(m).NewServiceFile();
    // The old editor may be deleted after the call has returned, so its end is awaited before the
    // new one is examined.
    QTRY_VERIFY(!first);
    QPointer<fmService> second = m->serviceEditor();
    QVERIFY(second && second->isVisible());
    QCOMPARE(m->activeChild(), static_cast<ChildForm*>(second.data()));
    QVERIFY(f.h.dialogs().messages().isEmpty());

    second->controls().txService->setText(QStringLiteral("Edited"));
    // The modified mark is what brings up the save question. The text set above it serves to
    // recognise the content afterwards.
    second->document()->setModified(true);
    // Another child is moved to the front first. Otherwise the later check that the editor is
    // active would pass even if nothing had raised it.
    TestChild* other = f.addTestChild();
    QCOMPARE(m->activeChild(), other);
    // The answer has to be queued before the call, because the question is asked and answered
    // inside NewServiceFile().
    f.h.dialogs().queueAnswer(MsgAnswer::Cancel);
    testsupport::frameOf(m).NewServiceFile();
    QCOMPARE(f.h.dialogs().messages().size(), 1); // the save question
    testsupport::drainEvents();
    // After Cancel the same editor object is still there with its text, and it has become the
    // active child again.
    QCOMPARE(m->serviceEditor(), second);
    QCOMPARE(second->controls().txService->text(), QStringLiteral("Edited"));
    QCOMPARE(m->activeChild(), static_cast<ChildForm*>(second.data()));
    QCOMPARE(m->fileToOpen(), QStringLiteral("New"));
}

void TestMenus::volumeBar() {
    Fixture f;
    QVERIFY(f.start());
    fmCalNst* m = f.main;
    QScrollBar* bar = m->volumeBar();
    // The bar starts at 1, so the first step to the right has to give ATL2 and the second ATL3.
    QCOMPARE(bar->value(), 1);
    // Clicking the right arrow twice: one step each.
    const QPoint rightArrow(bar->width() - 3, bar->height() / 2);
    // The point lies three pixels from the right edge at half height, which falls on the arrow and
    // not on the track, where a click could move by a page.
    QTest::mouseClick(bar, Qt::LeftButton, {}, rightArrow);
    testsupport::settle(m);
    QTRY_COMPARE(f.h.modem().writtenLines(), QStringList({"ATL2;"}));
    QTest::mouseClick(bar, Qt::LeftButton, {}, rightArrow);
    testsupport::settle(m);
    QTRY_COMPARE(f.h.modem().writtenLines(), QStringList({"ATL2;", "ATL3;"}));
    QCOMPARE(bar->value(), 3);
    QTest::mouseClick(bar, Qt::LeftButton, {}, rightArrow); // at the end: no change, no command
    testsupport::settle(m);
    testsupport::drainEvents();
    // Counted only after the modem has settled and events are drained, so a late third command
    // would still be caught.
    QCOMPARE(f.h.modem().writtenLines().size(), 2);

    f.h.modem().clearWritten();
    // Position 0 is sent without a digit, as ATL, while position 1 is sent as ATL1. The two steps
    // check both forms.
    bar->setValue(0);
    testsupport::settle(m);
    QCOMPARE(f.h.modem().writtenLines(), QStringList({"ATL;"}));
    bar->setValue(1);
    testsupport::settle(m);
    QCOMPARE(f.h.modem().writtenLines(), QStringList({"ATL;", "ATL1;"}));

    // A closed port: the command fails quietly and the bar keeps its position.
    m->modemLine()->comm()->setPortOpen(false);
    bar->setValue(2);
    testsupport::settle(m);
    // The new position stays even though no command could be sent, and no message box may appear.
    QCOMPARE(bar->value(), 2);
    QVERIFY(f.h.dialogs().messages().isEmpty());
}

void TestMenus::toolbarToggle() {
    Fixture f;
    QVERIFY(f.start());
    fmCalNst* m = f.main;
    TestChild* child = f.addTestChild();
    QVERIFY(m->toolbar()->isVisible());
    QAction* toolbarItem =
        testsupport::frameItem(m, QStringLiteral("&Options"), QStringLiteral("&Toolbar"));

    toolbarItem->trigger();
    QVERIFY(!toolbarItem->isChecked());
    QVERIFY(!m->toolbar()->isVisible());
    QVERIFY(child->mnuToolbar->isChecked()); // the main window's toggle changes only its mark

    toolbarItem->trigger();
    QVERIFY(toolbarItem->isChecked());
    QVERIFY(m->toolbar()->isVisible());

    // Called with a child, the toggle changes three things together: the child's mark, the main
    // window's mark and the toolbar. Both marks are checked here because they started equal.
    testsupport::frameOf(m).ToggleToolbar(child); // a child's Toolbar item
    QVERIFY(!child->mnuToolbar->isChecked());
    QVERIFY(!toolbarItem->isChecked());
    QVERIFY(!m->toolbar()->isVisible());
    testsupport::frameOf(m).ToggleToolbar(child);
    QVERIFY(child->mnuToolbar->isChecked());
    QVERIFY(toolbarItem->isChecked());
    QVERIFY(m->toolbar()->isVisible());
}

void TestMenus::alwaysOnTop() {
    Fixture f;
    QVERIFY(f.start());
    fmCalNst* m = f.main;
    QAction* alwaysOnTopItem =
        testsupport::frameItem(m, QStringLiteral("&Options"), QStringLiteral("&Always on Top"));
    alwaysOnTopItem->trigger();
    QVERIFY(alwaysOnTopItem->isChecked());
    QVERIFY(testsupport::frameOf(m).alwaysOnTop());
    // The flag is checked on the widget and on its native window, since a change to one alone
    // would leave the two out of step.
    QVERIFY(m->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(m->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    // Qt hides a widget whose flags are changed with setWindowFlags(). This check makes sure the
    // main window is still showing afterwards.
    QVERIFY(m->isVisible());

    alwaysOnTopItem->trigger();
    QVERIFY(!alwaysOnTopItem->isChecked());
    QVERIFY(!testsupport::frameOf(m).alwaysOnTop());
    QVERIFY(!m->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!m->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(m->isVisible());

    // From a child window the whole frame stays on top.
    TestChild* child = f.addTestChild();
    // The call gets the child, but the flag is read from the main window, because a child inside
    // the frame has no top-level window to raise.
    QVERIFY(testsupport::frameOf(m).SetTopmost(child, true));
    QVERIFY(m->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    // A modal dialog put on top stays open: its window is not re-created hidden, which would
    // end its loop. Only the later reject may end it.
    QDialog box(m);
    bool rejectedHere = false;
    // exec() blocks, so the work is queued beforehand and runs inside the dialog's own loop.
    QTimer::singleShot(0, &box, [&] {
        QVERIFY(testsupport::frameOf(m).SetTopmost(&box, true));
        // The pause of 50 ms gives a hidden dialog time to end its loop. The visibility is noted
        // before reject(), which would hide the box in any case.
        QTimer::singleShot(50, &box, [&] {
            rejectedHere = box.isVisible();
            box.reject();
        });
    });
    box.exec();
    // If the dialog had closed early, exec() would have returned before the second timer ran and
    // the flag would still be false.
    QVERIFY(rejectedHere);
}

void TestMenus::helpContents() {
    Fixture f;
    QVERIFY(f.start());
    testsupport::frameItem(f.main, QStringLiteral("&Help"), QStringLiteral("&Contents"))->trigger();
    // Contents does not call the viewer directly. It types F1 and does not wait, so the request is
    // polled for afterwards.
    QCOMPARE(f.keys.typed, (QList<QPair<QString, bool>>{{"{F1}", false}}));
    QTRY_COMPARE(f.h.help().requests().size(), 1);
    // No menu is open when the key arrives, so the request carries 0 and not the 1 that belongs to
    // the Contents item.
    QCOMPARE(f.h.help().requests().first(),
             (RecordingHelpViewer::Request{QStringLiteral("CalNst.Hlp"), 0}));
}

void TestMenus::helpOnAnOpenMenu_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("highlighted"); // the item under the highlight, if any
    QTest::addColumn<int>("context");

    auto row = [](const char* name, const char* menu, const char* highlighted, int context) {
        QTest::newRow(name) << QString::fromLatin1(menu) << QString::fromLatin1(highlighted)
                            << context;
    };
    row("File", "File", "", 210);
    // New has no context of its own, so the File menu's 210 applies.
    row("File, on New", "File", "&New", 210);
    row("Options", "Options", "", 230);
    row("Modem", "Modem", "", 240);
    // Opened by the keyboard, a menu highlights its first item.
    row("Help, on Contents", "Help", "", 1);
    // About has no context either and the Help menu's is 0, so the result is 0, unlike the 1 for
    // Contents.
    row("Help, on About: the contents", "Help", "&About", 0);
    row("a child's File", "child File", "", 310);
}

void TestMenus::helpOnAnOpenMenu() {
    QFETCH(QString, menu);
    QFETCH(QString, highlighted);
    QFETCH(int, context);
    Fixture f;
    QVERIFY(f.start());
    fmCalNst* m = f.main;
    // The child is created only for the last row. In the others no child is active, so the main
    // window's own menus are on the bar.
    QMenu* popup = menu == "File"      ? testsupport::frameMenu(m, QStringLiteral("&File"))
                   : menu == "Options" ? testsupport::frameMenu(m, QStringLiteral("&Options"))
                   : menu == "Modem"   ? testsupport::frameMenu(m, QStringLiteral("&Modem"))
                   : menu == "Help"    ? testsupport::frameMenu(m, QStringLiteral("&Help"))
                                       : f.addTestChild()->mnuFile;
    // Opened from the menu bar with the keyboard, as the user would.
    const QChar letter = popup->title().at(popup->title().indexOf('&') + 1);
    // The letter after the ampersand is the access key: "&Modem" gives M, so the test presses
    // Alt+M.
    QTest::keyClick(m, letter.toLatin1(), Qt::AltModifier);
    QTRY_COMPARE(QApplication::activePopupWidget(), static_cast<QWidget*>(popup));
    for (QAction* a : popup->actions())
        if (a->text() == highlighted) popup->setActiveAction(a);

    // The key goes to the popup because an open menu receives the keyboard input. The request is
    // compared right after it, so it has to be made while the key is being handled.
    QTest::keyClick(popup, Qt::Key_F1);
    QCOMPARE(f.h.help().requests(),
             (QList<RecordingHelpViewer::Request>{{QStringLiteral("CalNst.Hlp"), context}}));
    QTRY_VERIFY(!QApplication::activePopupWidget());
    // Checked once more after the menu has closed, since closing it must not cause a second
    // request.
    QCOMPARE(f.h.help().requests().size(), 1);
}

void TestMenus::aboutAndSupportAreModal_data() {
    QTest::addColumn<bool>("about");
    QTest::newRow("About") << true;
    QTest::newRow("Support") << false;
}

void TestMenus::aboutAndSupportAreModal() {
    QFETCH(bool, about);
    Fixture f;
    QVERIFY(f.start());
    QString shown;
    // Set up before trigger(), which does not return while the box is open. The lambda then runs
    // inside the box's own loop.
    QTimer::singleShot(0, f.main, [&] {
        QWidget* box = QApplication::activeModalWidget();
        // The class name is copied into a string because the box may be gone by the time the test
        // compares it.
        if (box) shown = QString::fromLatin1(box->metaObject()->className());
        // Without this the modal loop would not end and the test would hang in trigger().
        if (box) box->close();
    });
    (about ? testsupport::frameItem(f.main, QStringLiteral("&Help"), QStringLiteral("&About"))
           : testsupport::frameItem(f.main, QStringLiteral("&Help"), QStringLiteral("&Support")))
        ->trigger();
    // trigger() returns only once the box is closed: it was modal.
    QCOMPARE(shown, about ? QStringLiteral("fmAbout") : QStringLiteral("fmSupport"));
    QTRY_VERIFY(!QApplication::activeModalWidget());
}

void TestMenus::exitClosesTheProgram() {
    Fixture f;
    QVERIFY(f.start());
    // The spy has to exist before Exit is triggered, or an early signal would be missed.
    QSignalSpy ended(f.main, &fmCalNst::ended);
    testsupport::frameItem(f.main, QStringLiteral("&File"), QStringLiteral("&Exit"))->trigger();
    // Once the modem has answered the hang-up that leaves it set up.
    testsupport::settle(f.main);
    // Exactly one signal is expected, so ending twice would fail as well.
    QCOMPARE(ended.size(), 1);
    QVERIFY(!f.main->isVisible());
    QVERIFY(!f.h.modem().portOpen());
}

QTEST_MAIN(TestMenus)
#include "test_menus.moc"
