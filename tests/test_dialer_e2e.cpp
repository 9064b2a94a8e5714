// The typical call over the simulated modem on a pseudo-terminal and the real serial port
// code: choose a service, pick up, walk down its menus with the mouse to an entry that ends the
// call, and read back every command line the modem received.
#include "ui/app/mainwindow.h"
#include "ui/dialer/phone.h"
#include "core/profilefile.h"
#include "platform/qtserialcontrol.h"
#include "support/manualclock.h"
#include "support/testsupport.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "ui/shell/imagecontrol.h"

using testsupport::clickEntry;
using testsupport::Harness;

class TestDialerEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void typicalCall();
};

void TestDialerEndToEnd::typicalCall() {
    testsupport::ModemSim sim;
    QVERIFY2(sim.start({QStringLiteral("--speed"), QStringLiteral("1000")}),
             "modemsim did not start");
    Harness h;
    h.copyFromSource(QStringLiteral("resources/data/standard.abc"));
    h.copyFromSource(QStringLiteral("resources/data/buttons.bmp"));
    h.writeFile(QStringLiteral("a-first.svm"),
                "\"First service\",\"555-0001\",\"standard.abc\",\"buttons.bmp\"\r\n"
                "0,\"Only\",\"1\",0,0,1,0\r\n");
    h.writeFile(QStringLiteral("b-bank.svm"),
                "\"Bank\",\"555-0123\",\"standard.abc\",\"buttons.bmp\"\r\n"
                "0,\"Accounts\",\"1\",0,0,10,0\r\n"
                "1,\"Balances\",\"2\",0,0,11,0\r\n"
                "2,\"Savings\",\"3#\",0,1,12,0\r\n"
                "2,\"Checking\",\"4#\",0,1,13,0\r\n"
                "1,\"Transfers\",\"5\",0,0,14,0\r\n"
                "0,\"Branches\",\"2\",0,0,15,0\r\n");
    h.ini().writeString(QStringLiteral("Modem"), QStringLiteral("Prefix"), QStringLiteral("9,"));
    QtSerialControl& comm = h.connectTo(sim);
    fmCalNst* main = h.start();
    QVERIFY(main);
    QTRY_VERIFY(comm.portOpen());
    fmPhone* dialer = main->activeDialer();
    QVERIFY(dialer);

    dialer->controls().cbService->setCurrentIndex(1);
    QCOMPARE(dialer->controls().txNumber->text(), QStringLiteral("9,555-0123"));
    dialer->controls().mnuReceiver->trigger();
    QCOMPARE(dialer->controls().mnuReceiver->text(), QStringLiteral("&Hang Up"));
    QVERIFY(clickEntry(dialer, QStringLiteral("Accounts")));
    QVERIFY(clickEntry(dialer, QStringLiteral("Balances")));
    QVERIFY(clickEntry(dialer, QStringLiteral("Savings")));
    QVERIFY(main->hangUpArmed());

    // The modem is set up as the port opens, then the call.
    const QStringList expected{"ATX3EVM1S6=0;", "ATDT9,555-0123;", "ATDT1;", "ATDT2;",
                               "ATDT3#;",       "ATH0;",           "ATL2;"};
    QTRY_COMPARE_WITH_TIMEOUT(sim.logLines(), expected, 5000);
    QCOMPARE(dialer->controls().mnuReceiver->text(), QStringLiteral("&Pick Up"));
    QCOMPARE(main->line().hookState(), HookState::OnHook);
    const auto timed = sim.timedLog();
    const double delay = timed[5].first - timed[4].first;
    QVERIFY2(delay >= 950 && delay < 2500,
             qPrintable(QStringLiteral("hang-up after %1 ms").arg(delay)));
}

QTEST_MAIN(TestDialerEndToEnd)
#include "test_dialer_e2e.moc"
