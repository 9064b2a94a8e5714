// One session through the real windows and the real serial port against the simulated modem in
// every way real modems frame and mix their output: the set-up as the port opens, a call down
// the menus to an entry that hangs up, a busy number, Reset during a call and closing the last
// dialer during a call. Each mode must show the same status and put the same lines on the wire.
#include "ui/app/linestatus.h"
#include "ui/app/mainwindow.h"
#include "ui/dialer/phone.h"
#include "core/profilefile.h"
#include "platform/qtserialcontrol.h"
#include "support/scripteddialogs.h"
#include "support/testsupport.h"

#include <QComboBox>
#include <QTest>

using testsupport::clickEntry;
using testsupport::Harness;
using testsupport::ModemSim;

class TestModemModes : public QObject {
    Q_OBJECT
private slots:
    void session_data();
    void session();
};

void TestModemModes::session_data() {
    QTest::addColumn<QStringList>("mode");
    QTest::newRow("numeric, CR") << QStringList{};
    QTest::newRow("LF") << QStringList{"--frame", "lf"};
    QTest::newRow("CR LF") << QStringList{"--frame", "crlf"};
    QTest::newRow("CR LF code CR LF") << QStringList{"--frame", "crlf-code-crlf"};
    QTest::newRow("leading blank lines") << QStringList{"--leading-blank", "2"};
    QTest::newRow("answers in pieces") << QStringList{"--pieces", "3"};
    QTest::newRow("RING during commands") << QStringList{"--ring-during"};
    QTest::newRow("RING between commands") << QStringList{"--ring-between", "40"};
    QTest::newRow("echo and verbose") << QStringList{"--echo", "--verbose"};
    QTest::newRow("echo, verbose, CR LF code CR LF")
        << QStringList{"--echo", "--verbose", "--frame", "crlf-code-crlf"};
    // The modem refuses the set-up and stays in echo and verbose answers.
    QTest::newRow("set-up refused") << QStringList{"--init-error", "--echo", "--verbose"};
}

void TestModemModes::session() {
    QFETCH(QStringList, mode);
    ModemSim sim; // outlives the window
    QVERIFY2(sim.start(QStringList{"--speed", "1000", "--busy", "5550199"} + mode),
             "modemsim did not start");
    Harness h;
    h.copyFromSource(QStringLiteral("resources/data/standard.abc"));
    h.writeFile(QStringLiteral("a-bank.svm"), "\"Bank\",\"5550100\",\"standard.abc\",\"\"\r\n"
                                              "0,\"Accounts\",\"1\",0,0,0,0\r\n"
                                              "1,\"Balance\",\"2\",0,1,0,0\r\n");
    h.writeFile(QStringLiteral("b-busy.svm"), "\"Busy line\",\"5550199\",\"standard.abc\",\"\"\r\n"
                                              "0,\"Nothing\",\"9\",0,0,0,0\r\n");
    QtSerialControl& comm = h.connectTo(sim);
    fmCalNst* m = h.start();
    QVERIFY(m);
    QTRY_VERIFY(comm.portOpen());
    QTRY_VERIFY(!m->modemLine()->channel()->busy()); // the set-up is answered
    fmPhone* d = m->activeDialer();
    QVERIFY(d);
    const LineStatus* status = m->lineStatus();

    // A call down the menus to an entry that hangs up a second after its tones.
    d->controls().mnuReceiver->trigger();
    testsupport::settle(m);
    QCOMPARE(status->stateText(), QStringLiteral("In call 00:00"));
    QCOMPARE(d->controls().mnuReceiver->text(), QStringLiteral("&Hang Up"));
    QVERIFY(clickEntry(d, QStringLiteral("Accounts")));
    QVERIFY(clickEntry(d, QStringLiteral("Balance")));
    QTRY_COMPARE_WITH_TIMEOUT(status->stateText(), QStringLiteral("Ended: Hung up"), 5000);
    QCOMPARE(d->controls().mnuReceiver->text(), QStringLiteral("&Pick Up"));

    // A busy number: the line goes back on hook, and says why.
    d->controls().cbService->setCurrentIndex(1);
    d->controls().mnuReceiver->trigger();
    testsupport::settle(m);
    QCOMPARE(status->stateText(), QStringLiteral("Ended: Busy"));
    QCOMPARE(d->controls().mnuReceiver->text(), QStringLiteral("&Pick Up"));
    QVERIFY(!m->line().isOffHook());

    // Reset during a call hangs up first.
    d->controls().cbService->setCurrentIndex(0);
    d->controls().mnuReceiver->trigger();
    testsupport::settle(m);
    QCOMPARE(status->stateText(), QStringLiteral("In call 00:00"));
    d->controls().mnuReset->trigger();
    testsupport::settle(m);
    QVERIFY(!m->line().isOffHook());
    QCOMPARE(status->stateText(), QStringLiteral("Ended: Reset"));

    // Closing the last dialer during a call hangs the line up.
    d->controls().mnuReceiver->trigger();
    testsupport::settle(m);
    QVERIFY(m->line().isOffHook());
    d->close();
    testsupport::settle(m);
    QTRY_VERIFY(!m->line().isOffHook());
    QCOMPARE(status->resultText(), QStringLiteral("Hung up: the last dialer was closed"));

    QTRY_VERIFY(!m->modemLine()->channel()->busy());
    const QStringList expected{
        "ATX3EVM1S6=0;", "ATDT5550100;", "ATDT1;",       "ATDT2;", "ATH0;", "ATL2;",
        "ATDT5550199;",  "ATH0;",        "ATDT5550100;", "ATH0;",  "ATX3EVM1S6=0;",
        "ATDT5550100;",  "ATH0;"};
    QTRY_COMPARE_WITH_TIMEOUT(sim.logLines(), expected, 3000);
    QVERIFY(h.dialogs().messages().isEmpty());
}

QTEST_MAIN(TestModemModes)
#include "test_modem_modes.moc"
