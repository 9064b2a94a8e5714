// The modem command layer and the main window's start-up and lifecycle, through the real main
// window with the scripted modem, plus one run over the simulated modem on a pseudo-terminal.
#include "ui/shell/imagecontrol.h"
#include "ui/app/linestatus.h"
#include "ui/app/mainwindow.h"
#include "ui/shell/twips.h"
#include "ui/dialer/phone.h"
#include "line/line.h"
#include "core/answerreader.h"
#include "ui/modem/commdlg.h"
#include "core/hayes.h"
#include "line/modem/modemline.h"
#include "platform/localinstanceguard.h"
#include "core/profilefile.h"
#include "platform/qtserialcontrol.h"
#include "support/scripteddialogs.h"
#include "support/scriptedmodem.h"
#include "support/manualclock.h"
#include "support/testsupport.h"

#include <QAction>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <utility>

using testsupport::Harness;

// The message boxes that were about the serial port (the dialer may report missing files too).
static QList<MessageBoxRequest> portMessages(const ScriptedDialogs& dialogs) {
    // The match is case-sensitive and looks at the start of the text only, so "Com 3 is not
    // available..." is kept while "The line settings ... are not accepted by COM1" is left out.
    // The boxes stay in the order they were shown.
    QList<MessageBoxRequest> found;
    for (const MessageBoxRequest& box : dialogs.messages())
        if (box.text.startsWith(QLatin1String("Com"))) found << box;
    return found;
}

// Dialogs as a window manager shows them: once a box is closed, the window under it becomes
// the active one again, and gets an activation change.
class WindowManagerDialogs : public ScriptedDialogs {
public:
    // Notes the window under the box, then leaves the recording and the answer to the scripted
    // base class. A box without a parent has no window to activate afterwards and is not noted.
    MsgAnswer messageBox(QWidget* parent, const QString& text, const QString& title,
                         MsgButtons buttons, MsgIcon icon) override {
        // The parent may be a child widget; the activation change belongs to its top-level window,
        // so that is the one kept.
        if (parent) m_closed.append(parent->window());
        return ScriptedDialogs::messageBox(parent, text, title, buttons, icon);
    }
    // Activates the windows under the boxes closed so far, and under those their activation
    // showed, up to ten rounds: a box that comes back each time shows as a count, not a hang.
    void activateWindowsUnderClosedBoxes() {
        // Each round handles the windows noted in the round before. With a box that returns on
        // every activation, ten rounds add ten messages and the loop ends, so the caller's count
        // comparison fails instead of the test running forever.
        for (int round = 0; round < 10 && !m_closed.isEmpty(); ++round) {
            // The list is emptied before any event is sent. A handler that shows another box
            // appends to m_closed while the loop below runs, which would disturb the iteration if
            // both used the same list; instead the new entry waits for the next round.
            const QList<QPointer<QWidget>> windows = std::exchange(m_closed, {});
            for (const QPointer<QWidget>& window : windows) {
                QEvent activation(QEvent::ActivationChange);
                // Sent directly rather than posted, so a box shown by the handler is already noted
                // when this returns. The pointer is null if the window was destroyed after its box
                // closed.
                if (window) QCoreApplication::sendEvent(window, &activation);
            }
        }
    }

private:
    // Guarded pointers, not owned: a window may be deleted between its box and the activation.
    QList<QPointer<QWidget>> m_closed;
};

// Qt Test runs each private slot as a test, and a slot named with _data supplies the rows for the
// test of the same name. The tests that need a window build their own Harness, so neither settings
// nor modem state pass from one test to the next.
class TestModem : public QObject {
    Q_OBJECT
private slots:
    void resultCode_data();
    void resultCode();
    void resultText();
    void commandLine_data();
    void commandLine();
    void lineSettingsText();
    void timeoutGrowsWithDialString();

    void secondInstanceEndsBeforeTouchingAnything();
    void startupReadsSettingsAndPlacesWindow();
    void portOpensOnceTheWindowIsDrawn();
    void startupPlacementFromGeneral();
    void commandLineNamesTheFirstDialersFiles_data();
    void commandLineNamesTheFirstDialersFiles();
    void toolbarLayout();
    void rowsPerColumn_data();
    void rowsPerColumn();
    void refusedSettingsKeepPortClosed();
    void minimiseReleasesPortOnlyOnHook();
    void closeOffHookHangsUpFirst();
    void maximisedExitLeavesGeneralUntouched();
    void normalExitWritesSignedPosition();

    void hangUpOnHookIsSent();
    void dialOnHookIsRefused();
    void answers_data();
    void answers();
    void waitingCharactersAreNoAnswer();
    void silentModemTimesOut();
    void commandsAskedDuringWaitGoOutInOrder();
    void controlCharactersCannotSplitCommand();

    void pickUpWithEmptyNumberSendsH1();
    void hookStateTable_data();
    void hookStateTable();
    void speakerToggleAndM0();
    void busyPortOnActivation();
    void portMessageOnceUnderAWindowManager_data();
    void portMessageOnceUnderAWindowManager();
    void timerOnlyHangsUp();
    void vanishedDeviceIsReportedAndReopened();
    void dialerPool();

    void endToEndOverModemsim();
};

// ---- widget-free ----

void TestModem::resultCode_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("code");
    // False marks a number outside the accepted range; the code is then expected to be 0, so only
    // the flag tells it from a real "ok".
    QTest::addColumn<bool>("fits");
    QTest::newRow("ok") << QByteArray("0\r") << 0 << true;
    QTest::newRow("busy") << QByteArray("7\r") << 7 << true;
    QTest::newRow("leading blanks and line feeds") << QByteArray(" \t\n2\r") << 2 << true;
    // Blanks are skipped between digits too, so "1 2" reads as 12 and not as 1.
    QTest::newRow("blanks inside the number") << QByteArray("1 2\r") << 12 << true;
    // Text that does not begin with a number counts as 0, the same code as "ok". A modem that
    // answers in words, or echoes the command first as in the next row, is therefore not taken for
    // one that failed.
    QTest::newRow("verbose text") << QByteArray("\r\nOK\r\n") << 0 << true;
    QTest::newRow("echoed command") << QByteArray("ATH0;\r\n0\r") << 0 << true;
    QTest::newRow("empty") << QByteArray() << 0 << true;
    QTest::newRow("negative") << QByteArray("-3\r") << -3 << true;
    // The upper limit is that of a signed 16-bit number: 32767 fits, 32768 in the next row does
    // not. This row also lacks the closing carriage return, which the conversion does not need.
    QTest::newRow("largest") << QByteArray("32767") << 32767 << true;
    QTest::newRow("too large") << QByteArray("32768\r") << 0 << false;
    // Far more digits than any integer type holds: the conversion has to report the range instead
    // of overflowing on the way.
    QTest::newRow("endless digits") << QByteArray(5000, '9') << 0 << false;
}

void TestModem::resultCode() {
    QFETCH(QByteArray, answer);
    QFETCH(int, code);
    QFETCH(bool, fits);
    // Starts as the opposite of the expected value, so a conversion that forgets to set the flag
    // fails the comparison below.
    bool inRange = !fits;
    QCOMPARE(ModemResultCode(answer, &inRange), code);
    QCOMPARE(inRange, fits);
}

void TestModem::resultText() {
    // The position in the list is the result code: 0 is "ok", 3 is "No Carrier", 7 is "Busy". The
    // order therefore matters.
    const QStringList texts{"ok",    "Connect",      "Ring",        "No Carrier", "Error",
                            "Connect 1200", "No Dialtone", "Busy", "No Answer"};
    for (int code = 0; code < texts.size(); ++code) QCOMPARE(ModemResultText(code), texts[code]);
    // 99 has a text of its own, the one the result box shows when a command gets no answer. Other
    // codes without a text, above the list or negative, share "Who Knows".
    QCOMPARE(ModemResultText(99), QStringLiteral("Modem is not responding"));
    QCOMPARE(ModemResultText(12), QStringLiteral("Who Knows"));
    QCOMPARE(ModemResultText(-1), QStringLiteral("Who Knows"));
}

void TestModem::commandLine_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("line");
    // The command is put between "AT" and a semicolon, and the line ends with carriage return and
    // line feed. An empty command still gives a complete line, as the next row shows.
    QTest::newRow("plain") << "DT123" << QByteArray("ATDT123;\r\n");
    QTest::newRow("empty") << "" << QByteArray("AT;\r\n");
    // Control characters are dropped, not replaced by a blank, so what follows them joins the same
    // line: "DT1", a carriage return and "ATH0" become the one command ATDT1ATH0.
    QTest::newRow("carriage return") << "DT1\rATH0" << QByteArray("ATDT1ATH0;\r\n");
    QTest::newRow("line feed and tab") << "H0\n\tZ" << QByteArray("ATH0Z;\r\n");
    QTest::newRow("delete") << QString("M1") + QChar(127) << QByteArray("ATM1;\r\n");
    // 0x8D is a carriage return to a modem that drops the eighth bit; 0xFF is a delete.
    QTest::newRow("eighth-bit CR") << QString("DT1") + QChar(0x8D) + "Z" << QByteArray("ATDT1Z;\r\n");
    QTest::newRow("eighth-bit delete") << QString("M1") + QChar(0xFF) << QByteArray("ATM1;\r\n");
    // Characters above 127 are not dropped as such: 0xE9 is still a printable character without
    // its eighth bit, and goes out as one Latin-1 byte.
    QTest::newRow("Latin-1 letter") << QString("DT") + QChar(0xE9) << QByteArray("ATDT\xE9;\r\n");
}

void TestModem::commandLine() {
    QFETCH(QString, command);
    QFETCH(QByteArray, line);
    QCOMPARE(ModemCommandLine(command), line);
}

void TestModem::lineSettingsText() {
    // Numbers keep a place for the sign in front: 2400 becomes " 2400" and 8 becomes " 8", while
    // -1 fills the place with its minus. The parity and stop bits are text and go in unchanged,
    // including the case of the letter.
    QCOMPARE(LineSettingsText(2400, "N", 8, "1"), QStringLiteral(" 2400,N, 8,1"));
    QCOMPARE(LineSettingsText(19200, "e", 7, "1.5"), QStringLiteral(" 19200,e, 7,1.5"));
    QCOMPARE(LineSettingsText(-1, "N", 8, "2"), QStringLiteral("-1,N, 8,2"));
}

void TestModem::timeoutGrowsWithDialString() {
    const auto ModemTimeoutMs = [](const char* command) {
        return ModemTimeout(QString::fromLatin1(command), 0).count(); // no configured seconds
    };
    // Only the relation is tested, not the exact times, so the base time may change without
    // breaking this: a longer number needs a longer wait.
    QVERIFY(ModemTimeoutMs("DT1234567890") > ModemTimeoutMs("DT1"));
    // Both commands dial the same eight digits; the first has two commas more. Each comma has to
    // add at least 2000 ms, or the wait could end while the modem is still pausing.
    QVERIFY(ModemTimeoutMs("DT9,,5551234") >= ModemTimeoutMs("DT95551234") + 4000);
    // Commands that do not dial get the same time, whatever they are.
    QCOMPARE(ModemTimeoutMs("H0"), ModemTimeoutMs("M1"));
}

// ---- start-up and lifecycle ----

void TestModem::secondInstanceEndsBeforeTouchingAnything() {
    Harness h;
    // Gives the settings file a known entry before the first copy starts; the file is compared
    // byte for byte further down.
    h.ini().writeString("General", "Top", "300");
    QVERIFY(h.start());
    QFile ini(h.ini().path());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    // Read after the first copy has started, so whatever that start-up wrote is part of the
    // reference and only the second copy can cause a difference.
    const QByteArray before = ini.readAll();
    ini.close();

    ScriptedModem secondModem;
    ScriptedDialogs secondDialogs;
    // The same instance name as the first copy is what makes the two collide.
    LocalInstanceGuard secondGuard(h.instanceName());
    // A copy of the first platform with its own modem, dialogs and guard. The rest, including the
    // settings file, stays shared, so a port opened, a box shown or a setting written by the
    // second copy can be told apart from the first one's.
    Platform second = h.platform();
    second.comm = &secondModem;
    second.dialogs = &secondDialogs;
    second.instance = &secondGuard;
    QSignalSpy raised(h.platform().instance, &InstanceGuard::raiseRequested);
    fmCalNst other(second);
    QVERIFY(!other.Form_Load());
    // No box: it would wait behind the running copy, which comes to the front.
    QCOMPARE(secondDialogs.messages().size(), 0);
    QCOMPARE(secondModem.openCount(), 0);
    QVERIFY(other.dialerWindows().isEmpty());
    // The wait counts only signals that arrive after it begins, and the request reaches the first
    // guard through the event loop. An event loop run between Form_Load and this line could take
    // the signal early and make the wait time out.
    QVERIFY(raised.wait(2000));
    // Closed before the file is read again, so that the comparison also covers what closing might
    // write.
    other.close();
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QCOMPARE(ini.readAll(), before);
}

void TestModem::startupReadsSettingsAndPlacesWindow() {
    Harness h;
    fmCalNst* m = h.start();
    QVERIFY(m);
    QCOMPARE(m->modemLine()->settings().commPort, 1);
    // The test writes no settings before starting, so these are the values used when the user has
    // configured nothing.
    QCOMPARE(m->modemLine()->settings().initString, QStringLiteral("X3EVM1S6=0"));
    QCOMPARE(m->modemLine()->settings().baudRate, 2400);
    QCOMPARE(m->modemLine()->settings().parity, QStringLiteral("N"));
    QCOMPARE(m->modemLine()->settings().dataBits, 8);
    QCOMPARE(m->modemLine()->settings().stopBits, QStringLiteral("1"));
    QCOMPARE(m->modemLine()->settings().dialPrefix, QString());
    QVERIFY(m->line().speakerOn());
    // The same values as above, now as the modem received them: start-up has to pass the settings
    // on, not just read them.
    QCOMPARE(h.modem().settings(), QStringLiteral(" 2400,N, 8,1"));
    QCOMPARE(h.modem().handshaking(), Handshaking::RtsCts);
    QCOMPARE(h.modem().inputLen(), 0);
    QCOMPARE(m->pos(), QPoint(1, 1)); // 10 twips
    QCOMPARE(m->size(), QSize(465, 476));
    QCOMPARE(m->windowTitle(), QStringLiteral("Callnest"));
    QVERIFY(h.modem().portOpen());
    QVERIFY(m->line().isOpen());
}

// Opening a port can take its time (a Bluetooth or USB modem connects as it opens): the window
// is drawn first, and the port opens and the modem is set up right after.
void TestModem::portOpensOnceTheWindowIsDrawn() {
    // Watches the window's events and notes, at the very first paint, whether the port was open by
    // then. Later paints only raise the count. The base class result is returned so that the
    // window still handles the event itself.
    struct FirstPaint : QObject {
        ScriptedModem* modem = nullptr;
        int paints = 0;
        bool openThen = false;
        bool eventFilter(QObject* watched, QEvent* e) override {
            if (e->type() == QEvent::Paint && paints++ == 0) openThen = modem->portOpen();
            return QObject::eventFilter(watched, e);
        }
    };
    Harness h;
    // The window is built here and not by the harness, because the filter has to be in place
    // before Form_Load and show; otherwise the first paint could be missed.
    fmCalNst m(h.platform());
    FirstPaint watch;
    watch.modem = &h.modem();
    m.installEventFilter(&watch);
    QVERIFY(m.Form_Load());
    m.show();
    m.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&m));
    QTRY_VERIFY(watch.paints > 0);
    QVERIFY(!watch.openThen);
    QTRY_VERIFY(h.modem().portOpen());
    QCOMPARE(h.modem().openCount(), 1);
    // The init string goes out as a single command line, once the port is open.
    QTRY_COMPARE(h.modem().writtenLines(), QStringList{QStringLiteral("ATX3EVM1S6=0;")});
}

void TestModem::startupPlacementFromGeneral() {
    Harness h;
    h.ini().writeString("General", "Top", "1500");
    h.ini().writeString("General", "Left", "-300");
    h.ini().writeString("Modem", "CommPort", "2");
    h.ini().writeString("Modem", "Baud", "9600");
    h.ini().writeString("Modem", "Parity", "E");
    h.ini().writeString("Modem", "DataBits", "7");
    fmCalNst* m = h.start();
    QVERIFY(m);
    // At 15 twips to the pixel, Left -300 gives -20 and Top 1500 gives 100. A negative position is
    // kept, not moved back to the screen edge.
    QCOMPARE(m->pos(), QPoint(-20, 100));
    QCOMPARE(h.modem().commPort(), 2);
    // The stop bits were not written, so the default "1" completes the text.
    QCOMPARE(h.modem().settings(), QStringLiteral(" 9600,E, 7,1"));
}

void TestModem::commandLineNamesTheFirstDialersFiles_data() {
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QStringList>("services");
    QTest::newRow("no argument: every phone file") << QString() << QStringList{"Alpha", "Beta"};
    QTest::newRow("one file") << "b.svm" << QStringList{"Beta"};
    QTest::newRow("a pattern") << "a*" << QStringList{"Alpha"};
}

void TestModem::commandLineNamesTheFirstDialersFiles() {
    QFETCH(QString, commandLine);
    QFETCH(QStringList, services);
    Harness h;
    // The first field is the service name that the dialer lists, so the file name and the listed
    // name differ: a.svm shows up as "Alpha".
    h.writeFile("a.svm", "\"Alpha\",\"1\",\"standard.abc\",\"buttons.bmp\"\r\n");
    h.writeFile("b.svm", "\"Beta\",\"2\",\"standard.abc\",\"buttons.bmp\"\r\n");
    fmCalNst* m = h.start(commandLine);
    QVERIFY(m);
    // Gives null instead of failing when no dialer was opened, so the check below reports it.
    fmPhone* d = m->dialerWindows().value(0);
    QVERIFY(d);
    QStringList listed;
    for (int i = 0; i < d->controls().cbService->count(); ++i)
        listed << d->controls().cbService->itemText(i);
    QCOMPARE(listed, services);
}

// The toolbar's height follows the buttons, which sit centred in it.
void TestModem::toolbarLayout() {
    Harness h;
    fmCalNst* m = h.start();
    QVERIFY(m);
    QCOMPARE(m->toolbar()->height(), twips(330 + 100));
    // 430 twips is the bar height, the 330 of a button plus 100: 215 minus 165 leaves 50 twips
    // above the button and the same below.
    const int top = twips(430 / 2 - 330 / 2);
    const QList<QPair<ImageControl*, int>> lefts{{m->newButton(), 120},
                                                 {m->openButton(), 480},
                                                 {m->hookButton(), 960},
                                                 {m->speakerButton(), 1320},
                                                 {m->backButton(), 1800}};
    for (const auto& [button, left] : lefts) {
        QCOMPARE(button->pos(), QPoint(twips(left), top));
        QCOMPARE(button->size(), twipsSize(360, 330));
    }
    QCOMPARE(m->volumeBar()->x(), twips(2280));
    QCOMPARE(m->volumeBar()->width(), twips(1455));
    QCOMPARE(m->volumeLabel()->x(), twips(3840));
    QCOMPARE(m->volumeLabel()->text(), QStringLiteral("Volume"));
    // There is nothing to go back to right after start-up.
    QVERIFY(!m->backButton()->isEnabled());
    QCOMPARE(m->helpFile(), QStringLiteral("CalNst.Hlp"));
}

void TestModem::rowsPerColumn_data() {
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("rows");
    QTest::newRow("480") << 480 << 17;
    QTest::newRow("600") << 600 << 22;
    QTest::newRow("768") << 768 << 25;
    QTest::newRow("1024") << 1024 << 42;
    // A height between two known ones gives 0 rows; it is not rounded to the nearest entry.
    QTest::newRow("720") << 720 << 0;
}

void TestModem::rowsPerColumn() {
    QFETCH(int, height);
    QFETCH(int, rows);
    Harness h(height);
    QVERIFY(h.start());
    QCOMPARE(testsupport::frameOf(h.main()).rowsPerColumn(), rows);
}

void TestModem::refusedSettingsKeepPortClosed() {
    Harness h;
    // "Q" is read from the file as it stands and only refused when the settings reach the port, so
    // the window still starts and the port stays closed.
    h.ini().writeString("Modem", "Parity", "Q");
    fmCalNst* m = h.start();
    QVERIFY(m);
    // The settings name themselves: the port is there, it is they that were refused.
    QVERIFY(portMessages(h.dialogs()).isEmpty());
    QCOMPARE(h.dialogs().messages().first().text,
             QStringLiteral("The line settings 2400,Q,8,1 are not accepted by COM1"));
    QCOMPARE(h.dialogs().messages().first().icon, MsgIcon::Stop);
    QVERIFY(!h.modem().portOpen());
    QVERIFY(!m->line().isOpen());
}

// Checks both halves of the rule: on hook, minimising gives the port up and restoring takes it
// back; off hook, the port stays open because closing it would cut the call.
void TestModem::minimiseReleasesPortOnlyOnHook() {
    Harness h;
    fmCalNst* m = h.start();
    QVERIFY(h.modem().portOpen());
    m->showMinimized();
    QTRY_VERIFY(!h.modem().portOpen());
    QVERIFY(!m->line().isOpen());
    m->showNormal();
    QTRY_VERIFY(h.modem().portOpen());
    QVERIFY(m->line().isOpen());

    m->line().toggleHook(QString()); // off hook
    // The pick-up is a command that waits for its answer; the line has to be off hook before the
    // window is minimised, or this would test the first case again.
    testsupport::settle(m);
    m->showMinimized();
    // No change is expected here, so there is no condition to wait for. Pending events are run
    // instead, to give an unwanted close the chance to happen before the checks.
    testsupport::drainEvents();
    QVERIFY(h.modem().portOpen());
    QVERIFY(m->line().isOpen());
}

void TestModem::closeOffHookHangsUpFirst() {
    Harness h;
    fmCalNst* m = h.start();
    m->line().toggleHook(QString()); // off hook
    testsupport::settle(m);
    // Drops the set-up and pick-up lines, so that only what closing sends is left to compare.
    h.modem().clearWritten();
    QVERIFY(m->close());
    testsupport::settle(m);
    // The init string and the hang-up share one line: "X3EVM1S6=0" followed by "H0". The port may
    // close only after that line is out.
    QCOMPARE(h.modem().writtenLines(), QStringList{"ATX3EVM1S6=0H0;"});
    QVERIFY(!h.modem().portOpen());
}

void TestModem::maximisedExitLeavesGeneralUntouched() {
    Harness h;
    fmCalNst* m = h.start();
    m->showMaximized();
    QTRY_VERIFY(m->isMaximized());
    QVERIFY(m->close());
    testsupport::settle(m);
    // "none" is the fallback for a missing key, so getting it back shows that nothing was written.
    // A maximised window's position would be useless as the next start position.
    QCOMPARE(h.ini().readString("General", "Top", "none"), QStringLiteral("none"));
    QCOMPARE(h.ini().readString("General", "Left", "none"), QStringLiteral("none"));
}

void TestModem::normalExitWritesSignedPosition() {
    Harness h;
    fmCalNst* m = h.start();
    m->move(-4, 20);
    QVERIFY(m->close());
    testsupport::settle(m);
    // Pixels are written back as twips: -4 times 15 is -60, and 20 times 15 is 300. The sign has
    // to survive, as the start-up placement accepts negative values.
    QCOMPARE(h.ini().readInt("General", "Left", 0), -60);
    QCOMPARE(h.ini().readInt("General", "Top", 0), 300);
}

// ---- commands and answers ----

void TestModem::hangUpOnHookIsSent() {
    Harness h;
    fmCalNst* m = h.start();
    h.modem().clearWritten();
    // A hang-up is not skipped because the line is already on hook: the modem may be in another
    // state than the program believes.
    QVERIFY(testsupport::succeeds(m->line().sendCommand("H0")));
    QCOMPARE(h.modem().writtenLines(), QStringList{"ATH0;"});
    QCOMPARE(m->resultBox()->text(), QStringLiteral("ok"));
}

void TestModem::dialOnHookIsRefused() {
    Harness h;
    fmCalNst* m = h.start();
    // Leftover text that the refused commands have to clear, so an old result is not taken for
    // theirs.
    m->resultBox()->setText("old");
    h.modem().clearWritten();
    QVERIFY(testsupport::fails(m->line().sendCommand("DT5")));
    // The dial command is found anywhere in the line, not only at its start: here it follows a
    // register setting.
    QVERIFY(testsupport::fails(m->line().sendCommand("S7=60DT5")));
    QVERIFY(testsupport::fails(
        m->line().sendCommand("D\tT5"))); // goes out as DT5 once the tab is removed
    QCOMPARE(m->resultBox()->text(), QString());
    QVERIFY(h.modem().written().isEmpty());
}

void TestModem::answers_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("text");
    QTest::newRow("busy") << QByteArray("7\r") << true << "Busy";
    // True means that the modem answered, not that the answer was good: "Busy" and an unknown code
    // both finish the request successfully. It fails only when there is no usable answer.
    QTest::newRow("unknown code") << QByteArray("12\r") << true << "Who Knows";
    QTest::newRow("verbose") << QByteArray("\r\nOK\r\n") << true << "ok";
    // "split" is a marker for the test below, not something the modem sends. It stands for "6" and
    // the carriage return arriving separately, which must be joined into code 6.
    QTest::newRow("split answer") << QByteArray("split") << true << "No Dialtone";
    // No modem has such a code: it is noise, and the command gets no answer.
    QTest::newRow("out of range") << QByteArray("99999\r") << false << "Modem is not responding";
}

void TestModem::answers() {
    QFETCH(QByteArray, answer);
    QFETCH(bool, result);
    QFETCH(QString, text);
    Harness h;
    fmCalNst* m = h.start();
    if (answer == "split")
        h.modem().setAnswer("ATM1;", ScriptedModem::Answer::split({{20, "6"}, {30, "\r"}}));
    else
        h.modem().setAnswer("ATM1;", ScriptedModem::Answer::text(answer, 10));
    // Compared as an optional, so a request that gave no outcome at all is not mistaken for one
    // that failed.
    QCOMPARE(testsupport::outcome(m->line().sendCommand("M1")), std::optional<bool>(result));
    QCOMPARE(m->resultBox()->text(), text);
}

// What the modem says while no command waits (a ring report) is taken at once, so it never
// becomes the next command's answer.
void TestModem::waitingCharactersAreNoAnswer() {
    Harness h;
    fmCalNst* m = h.start();
    QSignalSpy rings(&m->line(), &Line::ring);
    QTRY_VERIFY(!m->modemLine()->channel()->busy()); // the set-up at opening is answered
    // The modem stays silent for M1, so the injected ring report is the only text that could
    // wrongly be taken as its answer.
    h.modem().setAnswer("ATM1;", ScriptedModem::Answer::silence());
    h.modem().inject("2\r");
    QTRY_COMPARE(rings.count(), 1);
    QCOMPARE(h.modem().inBufferCount(), 0);
    QVERIFY(testsupport::fails(m->line().sendCommand("M1")));
    QCOMPARE(m->resultBox()->text(), QStringLiteral("Modem is not responding"));
}

void TestModem::silentModemTimesOut() {
    Harness h;
    fmCalNst* m = h.start();
    m->modemLine()->setTimeoutSeconds(1);
    // The set-up at opening was answered as usual; only commands from here on meet silence. The
    // timeout is cut to one second beforehand.
    h.modem().setDefaultAnswer(ScriptedModem::Answer::silence());
    QVERIFY(testsupport::fails(m->line().sendCommand("M1")));
    QCOMPARE(m->resultBox()->text(), QStringLiteral("Modem is not responding"));
    // The channel is free again: the next command goes out and gets its own answer.
    h.modem().setDefaultAnswer(ScriptedModem::Answer::text("0\r"));
    QVERIFY(testsupport::succeeds(m->line().sendCommand("M0")));
    QCOMPARE(m->resultBox()->text(), QStringLiteral("ok"));
}

void TestModem::commandsAskedDuringWaitGoOutInOrder() {
    Harness h;
    fmCalNst* m = h.start();
    m->line().toggleHook(QString()); // off hook
    testsupport::settle(m);
    // DT1 is answered after 150 ms, so the requests at 20 and 40 ms both arrive while it waits and
    // have to queue. The three answers differ, which shows whether each request got its own.
    h.modem().setAnswer("ATDT1;", ScriptedModem::Answer::text("0\r", 150));
    h.modem().setAnswer("ATDT2;", ScriptedModem::Answer::text("7\r", 50));
    h.modem().setAnswer("ATDT3;", ScriptedModem::Answer::text("12\r", 50));
    h.modem().clearWritten();
    bool second = false, third = false;
    QString secondText, thirdText;
    // Asked while the first waits for its answer, on the test clock.
    const std::unique_ptr<ClockTimer> at20 = h.clock().createTimer();
    const std::unique_ptr<ClockTimer> at40 = h.clock().createTimer();
    connect(at20.get(), &ClockTimer::timeout, m, [&] {
        // The result box is read inside the finished handler, because the next queued command
        // overwrites it.
        connect(m->line().sendCommand("DT2"), &LineRequest::finished, m, [&](bool ok) {
            second = ok;
            secondText = m->resultBox()->text();
        });
    });
    connect(at40.get(), &ClockTimer::timeout, m, [&] {
        connect(m->line().sendCommand("DT3"), &LineRequest::finished, m, [&](bool ok) {
            third = ok;
            thirdText = m->resultBox()->text();
        });
    });
    at20->start(std::chrono::milliseconds(20));
    at40->start(std::chrono::milliseconds(40));
    LineRequest* first = m->line().sendCommand("DT1");
    QString firstText;
    connect(first, &LineRequest::finished, m, [&] { firstText = m->resultBox()->text(); });
    QVERIFY(testsupport::succeeds(first));
    QCOMPARE(firstText, QStringLiteral("ok"));
    // Lets the two queued commands finish. Their handlers refer to local variables of this test,
    // so it must not end before they have run.
    testsupport::settle(m);
    QVERIFY(second && third);
    QCOMPARE(secondText, QStringLiteral("Busy"));
    QCOMPARE(thirdText, QStringLiteral("Who Knows"));
    QCOMPARE(h.modem().writtenLines(), (QStringList{"ATDT1;", "ATDT2;", "ATDT3;"}));
    // The modem saw no line arrive while it still owed an answer to the one before.
    QCOMPARE(h.modem().linesWhileBusy(), 0);
}

void TestModem::controlCharactersCannotSplitCommand() {
    Harness h;
    fmCalNst* m = h.start();
    h.modem().clearWritten();
    QVERIFY(testsupport::succeeds(m->line().sendCommand("M1\r\nATZ")));
    QCOMPARE(h.modem().writtenLines(), QStringList{"ATM1ATZ;"});
}

// ---- hook and speaker ----

void TestModem::pickUpWithEmptyNumberSendsH1() {
    Harness h;
    fmCalNst* m = h.start();
    fmPhone* d = m->activeDialer();
    QVERIFY(d);
    // Without a number there is nothing to dial, so picking up sends H1 instead of a DT command.
    d->controls().txNumber->clear();
    h.modem().clearWritten();
    m->activeDialer()->ToggleHook();
    testsupport::settle(m);
    QCOMPARE(h.modem().writtenLines(), QStringList{"ATH1;"});
    QCOMPARE(m->line().hookState(), HookState::OffHook);
    QCOMPARE(d->controls().mnuReceiver->text(), QStringLiteral("&Hang Up"));
}

void TestModem::hookStateTable_data() {
    QTest::addColumn<bool>("startOffHook");
    QTest::addColumn<bool>("answers");
    QTest::addColumn<int>("hook");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("speakerEnabled");
    QTest::newRow("pick up answered") << false << true << int(HookState::OffHook) << "&Hang Up" << true;
    // A failed dial leaves nothing half done: the speaker can be switched again.
    QTest::newRow("pick up failed") << false << false << int(HookState::OnHook) << "&Pick Up" << true;
    QTest::newRow("hang up answered") << true << true << int(HookState::OnHook) << "&Pick Up" << true;
    QTest::newRow("hang up failed") << true << false << int(HookState::OffHook) << "&Hang Up" << true;
}

void TestModem::hookStateTable() {
    QFETCH(bool, startOffHook);
    QFETCH(bool, answers);
    QFETCH(int, hook);
    QFETCH(QString, caption);
    QFETCH(bool, speakerEnabled);
    Harness h;
    fmCalNst* m = h.start();
    // Keeps the rows with a silent modem short.
    m->modemLine()->setTimeoutSeconds(1);
    fmPhone* d = m->activeDialer();
    QVERIFY(d);
    d->controls().txNumber->setText("5551234");
    if (startOffHook) {
        // The off-hook rows start through the line itself and not through the dialer, so the menu
        // caption is set by hand to match.
        m->line().toggleHook(QString()); // off hook
        testsupport::settle(m);
        d->controls().mnuReceiver->setText("&Hang Up");
    }
    // Set only after the line is off hook: the pick-up that prepares the row needs an answer.
    if (!answers) h.modem().setDefaultAnswer(ScriptedModem::Answer::silence());
    h.modem().clearWritten();
    QSignalSpy volume(m->volumeBar(), &QScrollBar::valueChanged);
    m->activeDialer()->ToggleHook();
    testsupport::settle(m);
    QCOMPARE(int(m->line().hookState()), hook);
    QCOMPARE(d->controls().mnuReceiver->text(), caption);
    QCOMPARE(d->controls().mnuSpeaker->isEnabled(), speakerEnabled);
    QCOMPARE(m->speakerButton()->isEnabled(), speakerEnabled);
    const QString first = h.modem().writtenLines().value(0);
    QCOMPARE(first, startOffHook ? QStringLiteral("ATH0;") : QStringLiteral("ATDT5551234;"));
    if (startOffHook && answers) {
        // A completed hang-up puts the volume back to 2, in a single change, and that change sends
        // ATL2 after the ATH0.
        QCOMPARE(volume.count(), 1);
        QCOMPARE(m->volumeBar()->value(), 2);
        QCOMPARE(h.modem().writtenLines().value(1), QStringLiteral("ATL2;"));
        // Equal cache keys mean that both are the same picture, which is cheaper and stricter than
        // comparing pixels.
        QCOMPARE(m->hookButton()->picture().cacheKey(), m->pictures().imgHookDn.cacheKey());
    }
    if (!startOffHook && answers)
        QCOMPARE(m->hookButton()->picture().cacheKey(), m->pictures().imgHookUp.cacheKey());
    // A dial that got no answer shows the line on hook again, not a button held down.
    if (!startOffHook && !answers)
        QCOMPARE(m->hookButton()->picture().cacheKey(), m->pictures().imgHookDn.cacheKey());
}

void TestModem::speakerToggleAndM0() {
    Harness h;
    fmCalNst* m = h.start();
    fmPhone* d = m->activeDialer();
    QVERIFY(d && d->controls().mnuSpeaker->isChecked());
    h.modem().clearWritten();
    m->line().toggleSpeaker();
    testsupport::settle(m);
    QVERIFY(!d->controls().mnuSpeaker->isChecked());
    QVERIFY(!m->line().speakerOn());
    QCOMPARE(m->speakerButton()->picture().cacheKey(), m->pictures().imgSpeakerDn.cacheKey());
    m->line().toggleSpeaker();
    testsupport::settle(m);
    QVERIFY(m->line().speakerOn());
    QCOMPARE(h.modem().writtenLines(), (QStringList{"ATM0;", "ATM1;"}));
    // Any command containing M0 turns the speaker off, whatever its answer.
    h.modem().setDefaultAnswer(ScriptedModem::Answer::text("4\r"));
    QVERIFY(testsupport::succeeds(m->line().sendCommand("X3M0")));
    QVERIFY(!m->line().speakerOn());
    m->line().toggleSpeaker() ; // on again
    testsupport::settle(m);
    // The test for M0 has to look at the command as it is sent: the carriage return between M and
    // 0 is removed first.
    QVERIFY(testsupport::succeeds(m->line().sendCommand("M\r0"))); // goes out as M0
    QCOMPARE(h.modem().writtenLines().last(), QStringLiteral("ATM0;"));
    QVERIFY(!m->line().speakerOn());
}

void TestModem::busyPortOnActivation() {
    Harness h;
    h.ini().writeString("Modem", "CommPort", "3");
    h.modem().makeUnavailable(3);
    fmCalNst* m = h.start();
    QVERIFY(m);
    QCOMPARE(portMessages(h.dialogs()).size(), 1);
    const auto box = portMessages(h.dialogs()).first();
    QCOMPARE(box.text, QStringLiteral("Com 3 is not available. Please select another port using Modem Setup"));
    QCOMPARE(box.title, QStringLiteral("Call Nest"));
    QCOMPARE(box.icon, MsgIcon::Stop);
    QVERIFY(!m->line().isOpen());
    // With the port closed there is no modem to ask, so even the commands that are allowed on hook
    // fail.
    QVERIFY(testsupport::fails(m->line().sendCommand("H0")));
    QVERIFY(testsupport::fails(m->line().sendCommand("M1")));

    h.modem().makeUnavailable(3, false);
    // Restoring the window is what makes it try the port again; making the port available does
    // nothing by itself.
    m->showMinimized();
    m->showNormal();
    QTRY_VERIFY(m->line().isOpen());
    QVERIFY(testsupport::succeeds(m->line().sendCommand("H0")));
}

void TestModem::portMessageOnceUnderAWindowManager_data() {
    QTest::addColumn<bool>("inCall"); // the port goes in a call; else it is missing at start
    QTest::addColumn<bool>("pickUp"); // the user picks up to find it again; else it is activation
    QTest::newRow("missing at start, back at an activation") << false << false;
    QTest::newRow("missing at start, back at Pick Up") << false << true;
    QTest::newRow("gone in a call, back at an activation") << true << false;
    QTest::newRow("gone in a call, back at Pick Up") << true << true;
}

// The message tells the user to open Modem Setup: it shows once, and the setup can be reached.
// A port that comes back is taken at the next activation, or when the user picks up.
void TestModem::portMessageOnceUnderAWindowManager() {
    QFETCH(bool, inCall);
    QFETCH(bool, pickUp);
    // The setup dialog says in its own words that the port it shows is missing.
    const auto told = [](const ScriptedDialogs& dialogs) {
        return int(std::count_if(dialogs.messages().begin(), dialogs.messages().end(),
                             [](const MessageBoxRequest& box) {
                                 return box.text.startsWith(QStringLiteral(
                                     "Com 1 is not available. Please select another port using "
                                     "Modem Setup"));
                             }));
    };
    // Declared before the harness so that it is destroyed after it: the main window keeps using
    // these dialogs until it is gone.
    WindowManagerDialogs dialogs;
    Harness h;
    // Has to come before start, where the main window is built from the platform.
    h.platform().dialogs = &dialogs;
    if (!inCall) h.modem().makeUnavailable(1);
    fmCalNst* m = h.start();
    QVERIFY(m);
    if (inCall) {
        QVERIFY(m->line().isOpen());
        m->line().toggleHook(QString());
        testsupport::settle(m);
        h.modem().setDefaultAnswer(ScriptedModem::Answer::vanishing());
        // The vanishing answer loses the device during the command; this keeps the port from being
        // opened again right after.
        h.modem().makeUnavailable(1);
        QVERIFY(testsupport::fails(m->line().sendCommand("DT1")));
        QTRY_COMPARE(told(dialogs), 1);
        // The modem must answer normally again by the time the port comes back, as the later
        // commands are expected to succeed.
        h.modem().setDefaultAnswer(ScriptedModem::Answer::text("0\r"));
    }
    dialogs.activateWindowsUnderClosedBoxes();
    QCOMPARE(told(dialogs), 1);
    QVERIFY(!m->line().isOpen());
    // Still missing at a later activation: the status bar says so, no box does.
    QEvent activation(QEvent::ActivationChange);
    QCoreApplication::sendEvent(m, &activation);
    QCOMPARE(told(dialogs), 1);
    QVERIFY2(m->lineStatus()->resultText().startsWith(
                 QStringLiteral("Com 1 is not available. Please select another port")),
             qPrintable(m->lineStatus()->resultText()));

    fmPhone* d = m->activeDialer();
    QVERIFY(d);
    bool setupShown = false;
    // Queued before the menu entry is triggered, because the trigger returns only when the dialog
    // closes. The timer fires inside that wait, notes whether the dialog is up and closes it;
    // without it the test would hang.
    QTimer::singleShot(0, m, [m, &setupShown] { // inside the dialog's own event loop
        setupShown = m->commSettings() && m->commSettings()->isVisible();
        if (m->commSettings()) m->commSettings()->close();
    });
    d->controls().mnuSetup->trigger();
    QVERIFY(setupShown);
    m->activateWindow(); // back from the dialog
    QTRY_VERIFY(m->isActiveWindow());
    dialogs.activateWindowsUnderClosedBoxes();
    QCOMPARE(told(dialogs), 1);

    // Counts the boxes shown so far. The activation rows go from 1 to 2 at the final failure; the
    // Pick Up rows go from 1 to 2 at the failed pick-up and to 3 at the end.
    int expected = 1;
    if (pickUp) { // asked for by the user, it is told again
        d->controls().mnuReceiver->trigger();
        testsupport::settle(m);
        QCOMPARE(told(dialogs), ++expected);
        QCOMPARE(m->line().hookState(), HookState::OnHook);
        dialogs.activateWindowsUnderClosedBoxes();
        QCOMPARE(told(dialogs), expected);
    }

    h.modem().makeUnavailable(1, false);
    if (pickUp) {
        // One pick-up does both steps: it opens the returned port and takes the line off hook. The
        // number is empty, so H1 is sent.
        d->controls().mnuReceiver->trigger();
        testsupport::settle(m);
        QVERIFY(m->line().isOpen());
        QCOMPARE(m->line().hookState(), HookState::OffHook);
        QCOMPARE(h.modem().writtenLines().constLast(), QStringLiteral("ATH1;"));
        // Hangs up again, so that both kinds of row reach the last part on hook with the port
        // open.
        d->controls().mnuReceiver->trigger();
        testsupport::settle(m);
        QCOMPARE(m->line().hookState(), HookState::OnHook);
    } else {
        QCoreApplication::sendEvent(m, &activation);
        QVERIFY(m->line().isOpen());
    }
    QVERIFY(testsupport::succeeds(m->line().sendCommand("H0")));
    // Told again when it fails anew after having opened.
    h.modem().setDefaultAnswer(ScriptedModem::Answer::vanishing());
    // The port has worked since the last message, so this loss is news and gets a box of its own,
    // though again just one.
    h.modem().makeUnavailable(1);
    QVERIFY(testsupport::fails(m->line().sendCommand("M1")));
    ++expected;
    QTRY_COMPARE(told(dialogs), expected);
    dialogs.activateWindowsUnderClosedBoxes();
    QCOMPARE(told(dialogs), expected);
}

void TestModem::timerOnlyHangsUp() {
    Harness h;
    fmCalNst* m = h.start();
    h.modem().clearWritten();
    testsupport::frameOf(m).armHangUp();
    // Moves the test clock, so the timer runs out without real waiting. On hook it only disarms
    // itself: it must neither send a command nor pick up.
    h.clock().advance(1000);
    QVERIFY(!m->hangUpArmed());
    QVERIFY(h.modem().writtenLines().isEmpty());
    QCOMPARE(m->line().hookState(), HookState::OnHook);

    fmPhone* d = m->activeDialer();
    d->controls().txNumber->setText("1");
    m->activeDialer()->ToggleHook();
    testsupport::settle(m);
    QCOMPARE(m->line().hookState(), HookState::OffHook);
    testsupport::frameOf(m).armHangUp();
    h.clock().advance(1000);
    QCOMPARE(m->line().hookState(), HookState::OnHook);
    // The dial command is in the list too, so only the presence of the hang-up is checked.
    QVERIFY(h.modem().writtenLines().contains("ATH0;"));
}

void TestModem::vanishedDeviceIsReportedAndReopened() {
    Harness h;
    fmCalNst* m = h.start();
    m->line().toggleHook(QString()); // off hook
    testsupport::settle(m);
    // The device disappears while the command waits, so the request fails and the port closes
    // without anyone asking for it.
    h.modem().setDefaultAnswer(ScriptedModem::Answer::vanishing());
    QVERIFY(testsupport::fails(m->line().sendCommand("DT1")));
    QTRY_COMPARE(portMessages(h.dialogs()).size(), 1);
    QVERIFY(!m->line().isOpen());
    QVERIFY(!h.modem().portOpen());
    // The call went with the device: the line is on hook and says why.
    QCOMPARE(m->line().hookState(), HookState::OnHook);
    QCOMPARE(m->line().callState(), CallState::Ended);
    QCOMPARE(m->lineStatus()->stateText(), QStringLiteral("Ended: Port not available"));
    h.modem().setDefaultAnswer(ScriptedModem::Answer::text("0\r"));
    m->showMinimized();
    m->showNormal();
    QTRY_VERIFY(m->line().isOpen());
    // Reopening does not bring the call back: the line is on hook, and DT2 would be refused
    // without picking up first.
    m->line().toggleHook(QString());
    testsupport::settle(m);
    QVERIFY(testsupport::succeeds(m->line().sendCommand("DT2")));
}

void TestModem::dialerPool() {
    Harness h;
    fmCalNst* m = h.start();
    QCOMPARE(m->dialerStates().size(), 1);
    QVERIFY(m->AnyDialersLeft());
    // Slot 0 belongs to the dialer opened at start-up. Asking for a slot also takes it, so the
    // second call gives 2 and not 1 again; the list grows when no slot is free.
    QCOMPARE(m->FindFreeDialerSlot(), 1);
    QCOMPARE(m->FindFreeDialerSlot(), 2);
    QCOMPARE(m->dialerWindows().size(), m->dialerStates().size());
    testsupport::frameOf(m).dialerClosed(1);
    testsupport::frameOf(m).dialerClosed(2);
    // With 1 and 2 both free, the lowest is reused and marked as taken.
    QCOMPARE(m->FindFreeDialerSlot(), 1);
    QVERIFY(!m->dialerStates()[1].Free);
    for (int k = 0; k < m->dialerStates().size(); ++k)
        testsupport::frameOf(m).dialerClosed(k);
    QVERIFY(!m->AnyDialersLeft());
    // Closed dialers only free their slots; the list keeps its three entries, so the numbers of
    // other dialers do not shift.
    QCOMPARE(m->dialerStates().size(), 3);
}

// ---- over the simulated modem ----

void TestModem::endToEndOverModemsim() {
    testsupport::ModemSim sim;
    QVERIFY(sim.start({"--speed", "100"}));
    Harness h;
    // Maps Com1, the default port, to the pseudo-terminal, so the real serial code opens the
    // simulated modem.
    h.ini().writeString("Ports", "Com1", sim.devicePath());
    QtSerialControl comm(&h.ini());
    h.platform().comm = &comm;
    fmCalNst* m = h.start();
    QVERIFY(m);
    QTRY_VERIFY(comm.portOpen());
    // From here on real time passes rather than scripted answers, but the path is the user's:
    // number, pick-up, further digits, hang-up.
    fmPhone* d = m->activeDialer();
    d->controls().txNumber->setText("5551234");
    m->activeDialer()->ToggleHook();
    testsupport::settle(m);
    QCOMPARE(m->line().hookState(), HookState::OffHook);
    QCOMPARE(m->resultBox()->text(), QStringLiteral("ok"));
    QVERIFY(testsupport::succeeds(m->line().sendCommand("DT1")));
    QVERIFY(testsupport::succeeds(m->line().sendCommand("DT#")));
    m->activeDialer()->ToggleHook();
    testsupport::settle(m);
    QCOMPARE(m->line().hookState(), HookState::OnHook);
    QTRY_VERIFY(sim.logLines().size() >= 5);
    // The whole conversation in order: set-up at opening, dialling, two more dial commands in the
    // same call, the hang-up, and the volume reset that follows it.
    QCOMPARE(sim.logLines(),
             (QStringList{"ATX3EVM1S6=0;", "ATDT5551234;", "ATDT1;", "ATDT#;", "ATH0;", "ATL2;"}));
}

// Supplies main with the application object that the widgets need. The generated moc file is
// included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TestModem)
#include "test_modem.moc"
