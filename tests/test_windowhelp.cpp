// F1 follows the window it is pressed in: the dialer, the editor, the button picker, the setup
// dialog, the About and Support boxes, the call log and the waits each open their own help page,
// modal or not, and a
// control with a topic of its own opens that one.
#include "support/recordinghelpviewer.h"
#include "support/scripteddialogs.h"
#include "support/testsupport.h"
#include "ui/app/mainwindow.h"
#include "ui/dialer/calllogwindow.h"
#include "ui/dialer/entrygrid.h"
#include "ui/dialer/phone.h"
#include "ui/dialer/timingdialog.h"
#include "ui/editor/buttons.h"
#include "ui/editor/service.h"
#include "ui/modem/commdlg.h"
#include "ui/shell/helpcontexts.h"

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using testsupport::Harness;

namespace {

// Presses F1 where the keyboard is: the focus widget of the active window, or the window.
void pressF1() {
    // A modal box blocks input to the other windows, so it is asked for first; the active window
    // counts only when no box is up.
    QWidget* window = QApplication::activeModalWidget();
    if (!window) window = QApplication::activeWindow();
    // focusWidget() is null when no child of the window has taken focus; the key then goes to the
    // window itself.
    QWidget* at = window && window->focusWidget() ? window->focusWidget() : window;
    // A failed check returns from this helper alone: the row is marked failed, but the caller
    // carries on after pressF1().
    QVERIFY(at);
    QTest::keyClick(at, Qt::Key_F1);
}

// Brings a top-level window to the front as a window manager would.
bool activate(QWidget* window) {
    window->activateWindow();
    // Two waits, because pressF1() relies on QApplication::activeWindow(): first the window must
    // become active, then the application must report this very window as the active one.
    if (!QTest::qWaitForWindowActive(window)) return false;
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

// Runs a command that shows a modal box, presses F1 in the box and closes it again; returns
// the class of the box that was up.
QString pressF1InModal(const std::function<void()>& command) {
    QString shown;
    // Queued before the command runs, because a modal box holds command() in its own event loop
    // until it closes; the timer fires inside that loop. The lambda refers to the local string, so
    // the command must run such a loop before it returns.
    QTimer::singleShot(0, qApp, [&] {
        QWidget* box = QApplication::activeModalWidget();
        // With no box up the string stays null, and the caller's comparison with a class name
        // fails.
        if (!box) return;
        shown = QString::fromLatin1(box->metaObject()->className());
        pressF1();
        // Closing the box ends its event loop, which lets command() return.
        box->close();
    });
    command();
    return shown;
}

} // namespace

// Qt Test runs init() and then the test slot once for each row of the slot's _data function.
class TestWindowHelp : public QObject {
    Q_OBJECT
private slots:
    void init() { qApp->processEvents(); }
    void f1FollowsTheWindow_data();
    void f1FollowsTheWindow();
};

// "where" picks the branch of the test that presses the key, and "context" is the number the help
// request must carry.
void TestWindowHelp::f1FollowsTheWindow_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("context");
    QTest::newRow("dialer, on the number box") << "dialer number" << HelpContext::DialerWindow;
    QTest::newRow("dialer, on the entry grid") << "dialer grid" << HelpContext::DialerWindow;
    QTest::newRow("dialer, Help > Contents") << "dialer contents" << 0;
    QTest::newRow("editor, on the service name") << "editor" << HelpContext::EditorWindow;
    QTest::newRow("editor, on Insert: its own topic") << "editor insert" << 421;
    QTest::newRow("button picker") << "picker" << HelpContext::ButtonPicker;
    QTest::newRow("setup dialog from the main menu") << "setup" << HelpContext::SetupDialog;
    QTest::newRow("modal setup dialog from the dialer")
        << "modal setup" << HelpContext::SetupDialog;
    QTest::newRow("About box") << "about" << HelpContext::About;
    // Support expects the same context as About, so only the class name compared in the test tells
    // the two boxes apart.
    QTest::newRow("Support box") << "support" << HelpContext::About;
    QTest::newRow("main window without children") << "main" << 0;
    QTest::newRow("call log") << "call log" << HelpContext::CallLog;
    QTest::newRow("call log, on its list") << "call log list" << HelpContext::CallLog;
    QTest::newRow("timing") << "timing" << HelpContext::Timing;
}

void TestWindowHelp::f1FollowsTheWindow() {
    QFETCH(QString, where);
    QFETCH(int, context);
    // Built anew for each row, so the single request expected at the end comes from this row
    // alone.
    Harness h;
    h.copyFromSource(QStringLiteral("resources/samples/city-library.svm"));
    fmCalNst* m = h.start();
    QVERIFY(m && m->activeDialer());
    fmPhone* dialer = m->activeDialer();

    if (where == "dialer number") {
        dialer->controls().txNumber->setFocus();
        pressF1();
    } else if (where == "dialer grid") {
        dialer->controls().grid->setFocus();
        // The number box expects the same context, so without this check a grid that refused focus
        // could still pass by way of another control.
        QVERIFY(dialer->controls().grid->hasFocus());
        pressF1();
    } else if (where == "dialer contents") {
        dialer->controls().txNumber->setFocus();
        testsupport::menuItem(dialer->helpMenu(), QStringLiteral("&Contents"))->trigger();
        // No key is pressed here: the menu command itself asks for help, and the request may
        // arrive only after trigger() returns.
        QTRY_VERIFY(!h.help().requests().isEmpty());
    } else if (where.startsWith("editor") || where == "picker") {
        // The picker row shares this opening, as the picker is shown from the editor.
        dialer->controls().mnuCurrent->trigger();
        fmService* editor = m->serviceEditor();
        QVERIFY(editor && m->activeChild() == editor);
        if (where == "editor insert") {
            editor->controls().btInsert->setFocus();
        } else if (where == "picker") {
            editor->ShowButtonPicker();
            QVERIFY(editor->buttonPicker());
            // Unless the picker is the active window, pressF1() would send the key to another one.
            QVERIFY(activate(editor->buttonPicker()));
        } else {
            editor->controls().txService->setFocus();
        }
        pressF1();
    } else if (where == "setup") {
        testsupport::frameItem(m, QStringLiteral("&Modem"), QStringLiteral("&Setup"))->trigger();
        QVERIFY(m->commSettings());
        QVERIFY(activate(m->commSettings()));
        pressF1();
        m->commSettings()->close();
    } else if (where == "modal setup") {
        // The class name proves that the right box was up when the key was pressed.
        QCOMPARE(pressF1InModal([&] { dialer->controls().mnuSetup->trigger(); }),
                 QStringLiteral("fmCommSettings"));
    } else if (where == "about" || where == "support") {
        QCOMPARE(pressF1InModal([&] {
                     (where == "about"
                          ? testsupport::menuItem(dialer->helpMenu(), QStringLiteral("&About"))
                          : testsupport::menuItem(dialer->helpMenu(), QStringLiteral("&Support")))
                         ->trigger();
                 }),
                 where == "about" ? QStringLiteral("fmAbout") : QStringLiteral("fmSupport"));
    } else if (where.startsWith("call log")) {
        dialer->controls().mnuCallLog->trigger();
        fmCallLog* log = dialer->callLogWindow();
        QVERIFY(log);
        QVERIFY(activate(log));
        // The plain "call log" row leaves the focus where the window put it; both rows expect the
        // same context.
        if (where == "call log list") log->callList()->setFocus();
        pressF1();
    } else if (where == "timing") {
        dialer->controls().mnuTiming->trigger();
        fmTiming* timing = dialer->timingDialog();
        QVERIFY(timing);
        QVERIFY(activate(timing));
        // The key goes to a field inside the dialog, yet the dialog's context is expected.
        timing->betweenWaitBox()->setFocus();
        pressF1();
    } else if (where == "main") {
        dialer->close();
        // The key must wait until no child is active, or a dialer still open could answer with its
        // own context.
        QTRY_VERIFY(!m->activeChild());
        QVERIFY(activate(m));
        pressF1();
    }
    // The whole list is compared, so a missing request fails, and so does a second one. For
    // "editor insert" it must be exactly one entry, CalNst.Hlp with 421.
    QCOMPARE(h.help().requests(),
             (QList<RecordingHelpViewer::Request>{{QStringLiteral("CalNst.Hlp"), context}}));
}

QTEST_MAIN(TestWindowHelp)
#include "test_windowhelp.moc"
