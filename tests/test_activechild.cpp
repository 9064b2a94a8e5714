// The menu bar and the toolbar's dialer part follow the active child on every way a child
// comes to the front or goes away, and the File menu showing acts on the window in front.
#include "support/scripteddialogs.h"
#include "support/testsupport.h"
#include "ui/app/mainwindow.h"
#include "ui/dialer/phone.h"
#include "ui/editor/service.h"
#include "ui/shell/imagecontrol.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>

using testsupport::Harness;

namespace {

// Builds a phone file: a header line with the service name, then two entries, "One" and "Two",
// each line ended by CR LF. The header names standard.abc and buttons.bmp without a folder, so
// both have to lie where the program looks for them; start() copies them next to the file. The
// service name goes in unescaped, so it must not contain a double quote.
QByteArray phoneFile(const QString& service) {
    return QStringLiteral("\"%1\",\"5550100\",\"standard.abc\",\"buttons.bmp\"\r\n"
                          "0,\"One\",\"1\",0,0,0,0\r\n0,\"Two\",\"2\",0,0,1,0\r\n")
        .arg(service)
        .toLatin1();
}

// A started program on abc.svm with its first dialer in front; def.svm waits to be opened.
struct Fixture {
    // Owns the main window and everything it runs on; main below is borrowed from it and valid
    // until the harness stops.
    Harness h;
    fmCalNst* main = nullptr;
    // Turns null when the dialer is deleted, so the comparisons in other() and name() cannot match
    // a dead address.
    QPointer<fmPhone> first;

    // False when start-up refused, when no dialer came up or when the dialer is not the active
    // child, so a row never begins from another state. The four files must exist before h.start(),
    // which opens abc.svm relative to the current directory, the harness's working folder.
    bool start() {
        h.copyFromSource(QStringLiteral("resources/data/standard.abc"));
        h.copyFromSource(QStringLiteral("resources/data/buttons.bmp"));
        h.writeFile(QStringLiteral("abc.svm"), phoneFile(QStringLiteral("Abc")));
        h.writeFile(QStringLiteral("def.svm"), phoneFile(QStringLiteral("Def")));
        main = h.start(QStringLiteral("abc.svm"));
        if (!main || main->dialerWindows().isEmpty()) return false;
        first = main->dialerWindows()[0];
        return first && main->activeChild() == first;
    }
    fmService* editor() const { return main->serviceEditor(); }
    // In the order the windows were created, Qt's default, so two lists are equal when the same
    // windows are open.
    QList<QMdiSubWindow*> children() const { return main->documentArea()->subWindowList(); }
    // The dialer that is not the first, if one is open.
    fmPhone* other() const {
        // The cast skips the editor, which is a child window too.
        for (QMdiSubWindow* w : children())
            if (auto* d = qobject_cast<fmPhone*>(w); d && d != first) return d;
        return nullptr;
    }
    // The menus the bar shows, as the window owning them names itself.
    QString barOwner() const {
        // Takes the parent of the first menu as the owner and requires the same parent of every
        // other menu. Menus left over from a window that went to the back therefore show up as "a
        // mixture", which matches no expected name.
        const QList<QAction*> menus = main->menuBar()->actions();
        if (menus.isEmpty()) return QStringLiteral("nothing");
        QObject* owner = menus.first()->menu() ? menus.first()->menu()->parent() : nullptr;
        for (QAction* a : menus)
            if (!a->menu() || a->menu()->parent() != owner) return QStringLiteral("a mixture");
        return name(owner);
    }
    // Null is sorted out first, because first may be null by now and would otherwise compare equal
    // to a null window. The strings returned here are the values the front column may hold.
    QString name(const QObject* window) const {
        if (!window) return QStringLiteral("none");
        if (window == main) return QStringLiteral("main");
        if (window == first) return QStringLiteral("first");
        if (window == editor()) return QStringLiteral("editor");
        if (qobject_cast<const fmPhone*>(window)) return QStringLiteral("other dialer");
        return QStringLiteral("unknown");
    }
    // Searches the first menu of the bar, whichever window it belongs to, and so acts on the menu
    // the user sees rather than on the menu of a given window. Null when the item is missing,
    // which the Close check on the bare main window relies on.
    QAction* fileItem(const QString& caption) const {
        const QList<QAction*> menus = main->menuBar()->actions();
        if (menus.isEmpty() || !menus.first()->menu()) return nullptr;
        for (QAction* a : menus.first()->menu()->actions())
            if (a->text() == caption) return a;
        return nullptr;
    }
    // isHidden() reports the button's own hidden state and does not depend on whether the windows
    // around it are on screen. The one button stands for the whole dialer part.
    bool dialerToolbarShown() const { return !main->hookButton()->isHidden(); }
};

void editDialer(Fixture& f) {
    f.first->controls().mnuCurrent->trigger();
}

} // namespace

class TestActiveChild : public QObject {
    Q_OBJECT
private slots:
    // Runs before each row and handles events the previous row left in the queue.
    void init() { qApp->processEvents(); }
    void menusFollowTheActiveChild_data();
    void menusFollowTheActiveChild();
};

void TestActiveChild::menusFollowTheActiveChild_data() {
    // Picks the branch in the test. A path that no branch knows does nothing, as "start" does on
    // purpose, so a new row needs its branch as well.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("front");  // the window in front afterwards
    QTest::addColumn<bool>("toolbar");   // the dialer part of the toolbar shows
    QTest::addColumn<QString>("action"); // checked afterwards: "", "Close" or "Open"

    const QList<std::tuple<const char*, const char*, bool>> paths = {
        {"start", "first", true},
        {"File > New", "editor", false},
        {"File > Open", "other dialer", true},
        {"Edit > Dialer", "editor", false},
        {"Edit > Dialer, then the editor's Save As", "other dialer", true},
        {"toolbar New", "editor", false},
        {"toolbar Open", "other dialer", true},
        {"Edit > Dialer, then the Window menu", "first", true},
        {"Edit > Dialer, then a click into the dialer", "first", true},
        {"Edit > Dialer, then closing the editor", "first", true},
        {"Edit > Dialer, then closing the dialer behind it", "editor", false},
        {"File > Open, then closing the dialer in front", "first", true},
        {"closing the last child", "main", false},
    };
    // Thirteen paths with three actions each make 39 rows, every one with a fresh program. "File >
    // New" with "Close" is named "File > New: File > Close"; with the empty action it is just
    // "File > New".
    for (const auto& [path, front, toolbar] : paths)
        for (const char* action : {"", "Close", "Open"})
            QTest::addRow("%s%s%s", path, *action ? ": File > " : "", action)
                << QString::fromLatin1(path) << QString::fromLatin1(front) << toolbar
                << QString::fromLatin1(action);
}

void TestActiveChild::menusFollowTheActiveChild() {
    QFETCH(QString, path);
    QFETCH(QString, front);
    QFETCH(bool, toolbar);
    QFETCH(QString, action);
    Fixture f;
    QVERIFY(f.start());
    const QString def = f.h.path(QStringLiteral("def.svm"));

    if (path == "File > New") {
        testsupport::menuItem(f.first->fileMenu(), QStringLiteral("&New"))->trigger();
    } else if (path == "File > Open") {
        // Queued before the trigger, because Open asks for the file while the trigger is still
        // running.
        f.h.dialogs().queueFile(def);
        testsupport::menuItem(f.first->fileMenu(), QStringLiteral("&Open"))->trigger();
    } else if (path.startsWith("Edit > Dialer")) {
        // All paths beginning with "Edit > Dialer" first put the editor in front; the end of the
        // path then selects the next step. The bare path matches no ending and leaves the editor
        // there.
        editDialer(f);
        QVERIFY(f.editor());
        if (path.endsWith("Save As")) {
            // Saving under a new name brings up a dialer that is not the first one, hence "other
            // dialer" in the table.
            f.h.dialogs().queueFile(f.h.path(QStringLiteral("copy.svm")));
            testsupport::menuItem(f.editor()->fileMenu(), QStringLiteral("Save &As"))->trigger();
        } else if (path.endsWith("Window menu")) {
            // The Window menu used below has to be the one in the bar, or the user could not reach
            // it.
            QVERIFY(f.main->menuBar()->actions().contains(f.editor()->windowMenu()->menuAction()));
            // Emitted by hand since the menu is never popped up here; its entries are read after
            // that.
            emit f.editor()->windowMenu()->aboutToShow();
            // The editor shows the same file; the list is in the order the windows opened.
            QAction* item = nullptr;
            for (QAction* a : f.editor()->windowMenu()->actions())
                if (!item && a->text() == QLatin1String("&1 abc.svm")) item = a;
            QVERIFY(item);
            item->trigger();
        } else if (path.endsWith("click into the dialer")) {
            QTest::mouseClick(f.first->controls().txNumber, Qt::LeftButton);
        } else if (path.endsWith("closing the editor")) {
            QVERIFY(f.editor()->close());
        } else if (path.endsWith("behind it")) {
            QVERIFY(f.first->close());
        }
    } else if (path == "toolbar New") {
        QTest::mouseClick(f.main->newButton(), Qt::LeftButton, {}, QPoint(5, 5));
        // Waits for the popup to be gone as well, so that the checks below do not run while a menu
        // is still open.
        QTRY_VERIFY(f.editor() && !QApplication::activePopupWidget());
    } else if (path == "toolbar Open") {
        f.h.dialogs().queueFile(def);
        QTest::mouseClick(f.main->openButton(), Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(f.other() && !QApplication::activePopupWidget());
    } else if (path == "File > Open, then closing the dialer in front") {
        f.h.dialogs().queueFile(def);
        testsupport::menuItem(f.first->fileMenu(), QStringLiteral("&Open"))->trigger();
        QVERIFY(f.other());
        QVERIFY(f.other()->close());
    } else if (path == "closing the last child") {
        QVERIFY(f.first->close());
    }
    // Activation may arrive through the event loop. With no child left there is nothing to wait
    // for.
    QTRY_VERIFY(f.children().size() == 0 || f.main->activeChild());
    // Offscreen, a closed menu stays the application's active window; a window manager gives
    // the activation back to the main window, as this does.
    if (QApplication::activeWindow() != f.main) {
        f.main->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(f.main));
    }
    // Windows closed with a deferred delete would otherwise still exist here, since the test has
    // not returned to the event loop that deletes them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QCOMPARE(f.name(f.main->activeChild() ? static_cast<QObject*>(f.main->activeChild())
                                          : static_cast<QObject*>(f.main)),
             front);
    QCOMPARE(f.barOwner(), front);
    QCOMPARE(f.dialerToolbarShown(), toolbar);
    // The keyboard has to follow too: the focus must lie inside the active child. Without any
    // focus widget isAncestorOf() gets null and the check fails.
    if (ChildForm* child = f.main->activeChild()) {
        QVERIFY(child->isVisible());
        QVERIFY(child->isAncestorOf(QApplication::focusWidget()));
    }

    if (action == "Close") {
        QAction* close = f.fileItem(QStringLiteral("&Close"));
        if (front == "main") {
            QVERIFY(!close); // the main window's File menu has no Close
            return;
        }
        QVERIFY(close);
        // Taken before closing and held weakly, so that the check below proves the window was
        // deleted and not merely hidden.
        QPointer<QObject> inFront = f.main->activeChild();
        const int before = int(f.children().size());
        close->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!inFront);
        QCOMPARE(int(f.children().size()), before - 1);
        // Whatever comes to the front now owns the bar.
        QCOMPARE(f.barOwner(),
                 f.name(f.main->activeChild() ? static_cast<QObject*>(f.main->activeChild())
                                              : static_cast<QObject*>(f.main)));
    } else if (action == "Open") {
        QAction* open = f.fileItem(QStringLiteral("&Open"));
        QVERIFY(open);
        // Later used for comparing addresses, to tell a new window from one that was already open.
        const QList<QMdiSubWindow*> before = f.children();
        f.h.dialogs().queueFile(def);
        open->trigger();
        if (front == "editor") {
            // The editor opens the file itself.
            QCOMPARE(f.children(), before);
            QCOMPARE(f.editor()->controls().txService->text(), QStringLiteral("Def"));
            QCOMPARE(f.barOwner(), QStringLiteral("editor"));
        } else {
            // A dialer (or the main window) opens a further dialer, which comes to the front.
            QCOMPARE(int(f.children().size()), int(before.size()) + 1);
            // After "File > Open" def.svm is already open, and opening it again must still add a
            // window: two children become three. Null when the window in front is not a dialer.
            auto* opened = qobject_cast<fmPhone*>(f.main->activeChild());
            QVERIFY(opened && !before.contains(opened));
            QCOMPARE(opened->controls().cbService->currentText(), QStringLiteral("Def"));
            // Compares the menu itself, because name() calls every dialer but the first "other
            // dialer" and could not tell two of them apart.
            QCOMPARE(f.main->menuBar()->actions().first()->menu(), opened->fileMenu());
            QVERIFY(f.dialerToolbarShown());
        }
    }
}

// Creates a QApplication, which the widgets need.
QTEST_MAIN(TestActiveChild)
#include "test_activechild.moc"
