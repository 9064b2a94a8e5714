// The cellular line through the real program windows against a mock ModemManager on a private
// system bus: Setup lists the voice modems and remembers the choice, Pick Up calls the
// service's number, an entry's tones go out as DTMF, Hang Up ends and deletes the call, and
// the status bar follows each state; then every way a call can fail, as the status bar and the
// hook show it.
#include "ui/app/linestatus.h"
#include "ui/app/mainwindow.h"
#include "core/calllog.h"
#include "ui/dialer/phone.h"
#include "line/cellular/cellularline.h"
#include "ui/modem/commdlg.h"
#include "core/profilefile.h"
#include "ui/shell/imagecontrol.h"
#include "support/manualclock.h"
#include "support/mockmodemmanager.h"
#include "support/scripteddialogs.h"
#include "support/scriptedmodem.h"
#include "support/testsupport.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QSignalSpy>
#include <QTest>

using testsupport::MockModemManager;

namespace {
// Each test drives the real main window and its cellular line against m_mm, the mock ModemManager
// that the class keeps for all its tests. The bus is started once, in initTestCase; a test starts
// the service and adds its modems, then lets startOnTheCellularModem write the settings and open
// the program, and cleanup stops the service again. Input goes in through menu actions and dialog
// boxes. Results are read from both ends: the calls the mock recorded and the texts the windows
// show. Answers travel over D-Bus in real time, so what depends on them is waited for with the
// QTRY macros.
const QString LineSection = QStringLiteral("Line");
const QString voiceIface = QStringLiteral("org.freedesktop.ModemManager1.Modem.Voice");

// ModemManager answers in real time; the program's own times (the tones' pacing, how long
// ModemManager may take) stay on the harness's clock, and only paceTones() moves it: jumping
// ahead while the mock is still answering would end a wait for it too soon.
fmCalNst* startOnTheCellularModem(testsupport::Harness& h) {
    h.clock().setAutoAdvance(false);
    h.copyFromSource(QStringLiteral("resources/data/standard.abc"));
    h.writeFile(QStringLiteral("bank.svm"), "\"Bank\",\"555-0123\",\"standard.abc\",\"\"\r\n"
                                            "0,\"Balance\",\"12#\",0,0,10,0\r\n");
    h.ini().writeString(LineSection, QStringLiteral("Kind"), QStringLiteral("ModemManager"));
    fmCalNst* main = h.start();
    if (main) h.dialogs().clearRecords();
    return main;
}

// Goes through the open list and the Return key because setting the index from code would not emit
// the box's signal for a user's choice. Gives false when the text is not listed or is not what the
// box shows afterwards.
bool pick(QComboBox* box, const QString& text) {
    const int row = box->findText(text);
    if (row < 0) return false;
    box->showPopup();
    box->view()->setCurrentIndex(box->model()->index(row, 0));
    QTest::keyClick(box->view(), Qt::Key_Return);
    return box->currentText() == text;
}

QStringList items(const QComboBox* box) {
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

// Moves the clock on by each tone's length and gap once ModemManager has taken the tone, and
// by each pause's length once it has begun: the tones go out in the least time their pacing
// allows, with no real time spent on it. The time of the tone holdAfter stands still.
void paceTones(testsupport::Harness& h, fmCalNst* main, QChar holdAfter = {}) {
    auto* line = qobject_cast<CellularLine*>(&main->line());
    QVERIFY(line);
    ManualClock* clock = &h.clock();
    // Queued: the client starts a pause's time after it has said so.
    const auto advance = [clock, line](std::chrono::milliseconds time) {
        QMetaObject::invokeMethod(
            line, [clock, time] { clock->advance(time); }, Qt::QueuedConnection);
    };
    QObject::connect(&line->client(), &MmClient::toneSent, line,
                     [advance, holdAfter](const DialStep& s) {
                         if (s.symbol != holdAfter) advance(s.length + s.gap);
                     });
    QObject::connect(&line->client(), &MmClient::pauseStarted, line,
                     [advance](const DialStep& s) { advance(s.length); });
}

// The status bar's state text each time the line's call state changed.
struct StatusRecord {
    // One entry for each change of state, not for each second: a call that lasts several seconds
    // still adds a single "In call 00:00".
    QStringList states;
    // The connection ends with main, not with this record, and the lambda holds the record's
    // address. So the record must stay in place while call states can still change.
    StatusRecord(fmCalNst* main) {
        QObject::connect(&main->line(), &Line::callStateChanged, main,
                         [this, main] { states << main->lineStatus()->stateText(); });
    }
};
} // namespace

class TestCellularLineE2e : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void callThroughTheWindows();
    void closingTheProgramEndsTheCall();
    void farEndHangsUpRightAfterTheLastTone();
    void failures_data();
    void failures();

private:
    MockModemManager m_mm;
};

void TestCellularLineE2e::initTestCase() {
    // startBus() returns the reason it failed, or an empty text. A skip in initTestCase skips
    // every test of the class, so a machine without a usable bus reports no failures.
    if (const QString why = m_mm.startBus(); !why.isEmpty()) QSKIP(qPrintable(why));
}

// Runs after each test and each data row, even a failed one, so no modem or recorded call reaches
// the next. It is also reached with the service already stopped, after the "stopped" and "mmgone"
// rows.
void TestCellularLineE2e::cleanup() {
    m_mm.stop();
}

void TestCellularLineE2e::callThroughTheWindows() {
    QVERIFY(m_mm.start());
    m_mm.addModem(0);
    m_mm.addModem(1, {{"Model", "Cell One"}, {"OwnNumbers", QStringList{"+15559999"}}});
    m_mm.addModem(2, {}, false); // no voice: not listed
    testsupport::Harness h;
    fmCalNst* main = startOnTheCellularModem(h);
    QVERIFY(main);
    QVERIFY(qobject_cast<CellularLine*>(&main->line()));
    QVERIFY(!h.modem().portOpen());
    fmPhone* dialer = main->activeDialer();
    QVERIFY(dialer);
    QVERIFY(!main->speakerButton()->isEnabled());
    QVERIFY(!dialer->controls().mnuSpeaker->isEnabled());

    // Setup lists the voice modems; the second one is chosen and remembered.
    main->ShowSetupDialog(false);
    fmCommSettings* dlg = main->commSettings();
    QVERIFY(dlg);
    QCOMPARE(dlg->controls().cbLine->currentText(),
             QStringLiteral("Cellular modem (ModemManager)"));
    QVERIFY(dlg->controls().cbCellModem->isEnabled());
    QTRY_COMPARE(items(dlg->controls().cbCellModem),
                 (QStringList{"Acme Cell 0, +15550000", "Acme Cell One, +15559999"}));
    QVERIFY(pick(dlg->controls().cbCellModem, QStringLiteral("Acme Cell One, +15559999")));
    QCOMPARE(h.ini().readString(LineSection, QStringLiteral("Modem"), QString()),
             MockModemManager::equipmentId(1));
    dlg->close();

    StatusRecord status(main);
    dialer->controls().mnuReceiver->trigger();
    QCOMPARE(dialer->controls().mnuReceiver->text(), QStringLiteral("&Hang Up"));
    QTRY_VERIFY_WITH_TIMEOUT(main->lineStatus()->stateText().startsWith("In call "), 10000);
    QCOMPARE(m_mm.methods(), (QStringList{"CreateCall", "Start"}));
    const QList<MockModemManager::Event> events = m_mm.events();
    QCOMPARE(events[0].argument, QStringLiteral("5550123"));
    const QString call = events[1].argument;
    // The call was made on the modem chosen in Setup.
    const QDBusReply<QList<QDBusObjectPath>> calls =
        QDBusConnection::systemBus().call(QDBusMessage::createMethodCall(
            MockModemManager::service, MockModemManager::managerPath + "/Modem/1", voiceIface,
            "ListCalls"));
    QCOMPARE(calls.value(), QList<QDBusObjectPath>{QDBusObjectPath(call)});
    QCOMPARE(main->lineStatus()->resultText(), QStringLiteral("Connected: answered"));

    // The click's tones go out one at a time, each paced on the clock.
    paceTones(h, main);
    QVERIFY(testsupport::clickEntry(dialer, QStringLiteral("Balance")));
    QTRY_COMPARE_WITH_TIMEOUT(m_mm.methods().mid(2),
                              (QStringList{"SendDtmf 1", "SendDtmf 2", "SendDtmf #"}), 10000);

    dialer->controls().mnuReceiver->trigger();
    QCOMPARE(dialer->controls().mnuReceiver->text(), QStringLiteral("&Pick Up"));
    QCOMPARE(main->line().hookState(), HookState::OnHook);
    QTRY_COMPARE_WITH_TIMEOUT(m_mm.methods().mid(5), (QStringList{"Hangup", "DeleteCall"}), 10000);
    QCOMPARE(m_mm.events().last().argument, call);
    QTRY_COMPARE(m_mm.liveCalls(), QStringList());
    QCOMPARE(status.states, (QStringList{"Dialling 555-0123", "In call 00:00", "Ended: Hung up"}));
    QCOMPARE(h.dialogs().messages().size(), 0);
}

void TestCellularLineE2e::closingTheProgramEndsTheCall() {
    QVERIFY(m_mm.start());
    m_mm.addModem(0);
    testsupport::Harness h;
    fmCalNst* main = startOnTheCellularModem(h);
    QVERIFY(main);
    main->activeDialer()->controls().mnuReceiver->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(main->lineStatus()->stateText().startsWith("In call "), 10000);
    QSignalSpy ended(main, &fmCalNst::ended);
    QVERIFY(main->close());
    QVERIFY(ended.wait(10000));
    // Taken down before the program has gone, not left up on the modem.
    QCOMPARE(m_mm.methods(), (QStringList{"CreateCall", "Start", "Hangup", "DeleteCall"}));
    QCOMPARE(m_mm.liveCalls(), QStringList());
}

// An answering service that hangs up as soon as it has the last tone, while the tone's own
// length and gap still run (they stand still here): the entry was sent, and the call log has
// it.
void TestCellularLineE2e::farEndHangsUpRightAfterTheLastTone() {
    QVERIFY(m_mm.start());
    m_mm.addModem(0);
    m_mm.control("HangUpAfterTone", {"#", 20u});
    testsupport::Harness h;
    fmCalNst* main = startOnTheCellularModem(h);
    QVERIFY(main);
    fmPhone* dialer = main->activeDialer();
    dialer->controls().mnuReceiver->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(main->lineStatus()->stateText().startsWith("In call "), 10000);
    paceTones(h, main, u'#');
    QVERIFY(testsupport::clickEntry(dialer, QStringLiteral("Balance")));
    QTRY_COMPARE_WITH_TIMEOUT(main->line().callState(), CallState::Ended, 10000);
    QCOMPARE(m_mm.methods().mid(2, 3), (QStringList{"SendDtmf 1", "SendDtmf 2", "SendDtmf #"}));
    const CallLogContents log = CallLog().read();
    QCOMPARE(log.calls.size(), 1);
    QCOMPARE(log.calls[0].service, QStringLiteral("Bank"));
    QCOMPARE(log.calls[0].entries, (QVector<LoggedEntry>{{"Balance", "12#"}}));
}

void TestCellularLineE2e::failures_data() {
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("reason");
    // True only where ModemManager is already missing when the dial starts. When it goes away
    // during a call, the status bar alone tells the user.
    QTest::addColumn<bool>("box");
    // What Setup's modem list says afterwards; empty: not looked at.
    QTest::addColumn<QString>("listing");
    QTest::newRow("ModemManager not running")
        << "stopped"
        << "ModemManager is not running" << true << "ModemManager is not running";
    QTest::newRow("no modem") << "none"
                              << "No modem found" << false << "No modem found";
    QTest::newRow("no modem with voice")
        << "novoice"
        << "No modem can make voice calls" << false << "No modem can make voice calls";
    QTest::newRow("SIM locked") << "locked"
                                << "The SIM card is locked (SIM PIN needed)" << false << "";
    QTest::newRow("not registered") << "searching"
                                    << "The modem is not registered on a network" << false << "";
    QTest::newRow("refused") << "busy"
                             << "The number is busy or the call was refused" << false << "";
    QTest::newRow("ended by the network") << "remoteend"
                                          << "The call was ended by the network" << false << "";
    // The reason and the later listing differ because Setup looks afresh: the call ended by a
    // disconnection, but afterwards there is simply no modem to list.
    QTest::newRow("modem vanished mid-call")
        << "unplugged"
        << "The modem was disconnected during the call" << false << "No modem found";
    QTest::newRow("ModemManager gone mid-call")
        << "mmgone"
        << "ModemManager stopped during the call" << false << "ModemManager is not running";
}

void TestCellularLineE2e::failures() {
    QFETCH(QString, scenario);
    QFETCH(QString, reason);
    QFETCH(bool, box);
    QFETCH(QString, listing);
    if (scenario != "stopped") QVERIFY(m_mm.start());
    if (scenario == "novoice") m_mm.addModem(0, {}, false);
    if (scenario == "locked") m_mm.addModem(0, {{"State", 2}, {"UnlockRequired", 2u}});
    if (scenario == "searching") m_mm.addModem(0, {{"State", 7}, {"RegistrationState", 2u}});
    if (scenario == "busy" || scenario == "remoteend" || scenario == "unplugged" ||
        scenario == "mmgone")
        m_mm.addModem(0);
    if (scenario == "busy") m_mm.control("SetBehaviour", {"busy", 30});

    testsupport::Harness h;
    fmCalNst* main = startOnTheCellularModem(h);
    QVERIFY(main);
    fmPhone* dialer = main->activeDialer();
    dialer->controls().mnuReceiver->trigger();
    const bool midCall = scenario == "remoteend" || scenario == "unplugged" || scenario == "mmgone";
    if (midCall) {
        QTRY_VERIFY_WITH_TIMEOUT(main->lineStatus()->stateText().startsWith("In call "), 10000);
        const QString call = m_mm.events().value(1).argument;
        if (scenario == "remoteend")
            m_mm.control("RemoteHangup", {QVariant::fromValue(QDBusObjectPath(call)), 4u});
        if (scenario == "unplugged") m_mm.control("RemoveModem", {0u});
        if (scenario == "mmgone") m_mm.stop();
    }
    QTRY_COMPARE_WITH_TIMEOUT(main->line().callState(), CallState::Ended, 10000);
    QCOMPARE(main->lineStatus()->stateText(), QStringLiteral("Ended: ") + reason);
    QCOMPARE(main->lineStatus()->resultText(), reason);
    QCOMPARE(main->line().hookState(), HookState::OnHook);
    QCOMPARE(dialer->controls().mnuReceiver->text(), QStringLiteral("&Pick Up"));
    QStringList boxes;
    for (const MessageBoxRequest& m : h.dialogs().messages())
        boxes << m.text;
    QCOMPARE(boxes, box ? QStringList{reason + ". Start ModemManager or choose another line using "
                                               "Modem Setup"}
                        : QStringList());
    // An entry clicked now sends nothing and does not hang.
    QVERIFY(testsupport::clickEntry(dialer, QStringLiteral("Balance")));
    QCOMPARE(main->lineStatus()->resultText(),
             QStringLiteral("There is no call to send tones in: Pick Up first"));
    if (m_mm.running()) {
        QVERIFY(!m_mm.methods().contains("SendDtmf 1"));
        QTRY_COMPARE(m_mm.liveCalls(), QStringList());
    }
    if (listing.isEmpty()) return;
    main->ShowSetupDialog(false);
    QComboBox* modems = main->commSettings()->controls().cbCellModem;
    QTRY_COMPARE_WITH_TIMEOUT(modems->placeholderText(), listing, 10000);
    QCOMPARE(modems->count(), 0);
}

QTEST_MAIN(TestCellularLineE2e)
#include "test_cellularline_e2e.moc"
