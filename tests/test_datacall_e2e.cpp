// Calls that end by themselves or need more than H0 to end, over the simulated modem on a
// pseudo-terminal and the real serial port code: a dial the far end answers with CONNECT (a
// data call, left with the escape between its guard times before H0), and NO CARRIER, as the
// answer to an entry's tones or sent unasked when the far end hangs up.
#include "ui/app/linestatus.h"
#include "ui/app/mainwindow.h"
#include "ui/dialer/phone.h"
#include "line/modem/modemline.h"
#include "core/profilefile.h"
#include "platform/qtserialcontrol.h"
#include "support/testsupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using testsupport::clickEntry;
using testsupport::Harness;

namespace {

// S12=10: a guard time of 200 ms, which the simulated modem measures on its own clock.
const QString kInit = QStringLiteral("X3EVM1S6=0S12=10");
constexpr double kGuardMs = 200;

struct Call {
    testsupport::ModemSim sim;
    Harness h;
    fmCalNst* main = nullptr;
    fmPhone* dialer = nullptr;

    bool start(const QStringList& simArguments) {
        if (!sim.start(QStringList{QStringLiteral("--speed"), QStringLiteral("1000")} +
                       simArguments))
            return false;
        h.copyFromSource(QStringLiteral("resources/data/standard.abc"));
        h.writeFile(QStringLiteral("bank.svm"),
                    "\"Bank\",\"5550123\",\"standard.abc\",\"none.bmp\"\r\n"
                    "0,\"Accounts\",\"1\",0,0,0,0\r\n"
                    "1,\"Balances\",\"2\",0,0,0,0\r\n"
                    "0,\"Branches\",\"3\",0,0,0,0\r\n");
        h.ini().writeString(QStringLiteral("Modem"), QStringLiteral("InitStr"), kInit);
        QtSerialControl& comm = h.connectTo(sim);
        main = h.start();
        if (!main) return false;
        if (!QTest::qWaitFor([&] { return comm.portOpen(); }, 5000)) return false;
        dialer = main->activeDialer();
        return dialer && QTest::qWaitFor([&] { return sim.logLines().size() == 1; }, 5000);
    }
    QString status() const { return main->lineStatus()->stateText(); }
};

} // namespace

class TestDataCallEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void connectThenHangUp();
    void farEndHangsUp_data();
    void farEndHangsUp();
    void noCarrierAnsweringTones();
};

// While connected, nothing of the dialer reaches the far end as data; Hang Up leaves data
// mode the way the modem recognises (it logs "+++" only after both guard times held), then H0,
// and sets the modem up again.
void TestDataCallEndToEnd::connectThenHangUp() {
    Call c;
    QVERIFY2(c.start({QStringLiteral("--data-line")}), "the call could not be set up");
    c.dialer->controls().mnuReceiver->trigger();
    testsupport::settle(c.main);
    QCOMPARE(c.main->line().callState(), CallState::InCall);
    QVERIFY(c.main->line().isDataCall());
    QCOMPARE(c.status(), QStringLiteral("Connected (data)"));
    QVERIFY(clickEntry(c.dialer, QStringLiteral("Accounts")));
    QTest::mouseClick(c.dialer->controls().pbKeyPad[5], Qt::LeftButton);
    testsupport::settle(c.main);

    c.dialer->controls().mnuReceiver->trigger();
    testsupport::settle(c.main);
    QCOMPARE(c.status(), QStringLiteral("Ended: Hung up"));
    QCOMPARE(c.main->line().hookState(), HookState::OnHook);
    // The volume goes back to its middle as after every hang-up.
    const QStringList expected{"AT" + kInit + ";", "ATDT5550123;", "+++", "ATH0;", "ATL2;",
                               "AT" + kInit + ";"};
    QTRY_COMPARE_WITH_TIMEOUT(c.sim.logLines().join(u'|'), expected.join(u'|'), 5000);
    const auto timed = c.sim.timedLog();
    const double escape = timed[2].first - timed[1].first;
    QVERIFY2(escape >= 2 * kGuardMs, qPrintable(QStringLiteral("+++ after %1 ms").arg(escape)));
}

void TestDataCallEndToEnd::farEndHangsUp_data() {
    QTest::addColumn<bool>("data");
    QTest::newRow("voice call") << false;
    // The modem is back in its command state by itself: no escape is needed.
    QTest::newRow("data call") << true;
}

void TestDataCallEndToEnd::farEndHangsUp() {
    QFETCH(bool, data);
    Call c;
    QStringList arguments{QStringLiteral("--hangup-after"), QStringLiteral("400000")};
    if (data) arguments << QStringLiteral("--data-line");
    QVERIFY2(c.start(arguments), "the call could not be set up");
    c.dialer->controls().mnuReceiver->trigger();
    testsupport::settle(c.main);
    QCOMPARE(c.main->line().callState(), CallState::InCall);
    QCOMPARE(c.main->line().isDataCall(), data);
    QTRY_COMPARE_WITH_TIMEOUT(c.status(), QStringLiteral("Ended: No Carrier"), 5000);
    QCOMPARE(c.main->line().hookState(), HookState::OnHook);
    QCOMPARE(c.dialer->controls().mnuReceiver->text(), QStringLiteral("&Pick Up"));
    // The next entry is not sent: the line is on hook (or still leaving the data call).
    QVERIFY(clickEntry(c.dialer, QStringLiteral("Accounts")));
    // In a data call the words could have been the far end's: the escape goes out first, and
    // finding the modem in its command state already, the program drops DTR and sets it up
    // again. The modem drops the "+++" it got in its command state, as it drops whatever comes
    // before "AT".
    const QStringList expected =
        data ? QStringList{"AT" + kInit + ";", "ATDT5550123;", "+++AT" + kInit + ";"}
             : QStringList{"AT" + kInit + ";", "ATDT5550123;", "ATH0;"};
    QTRY_COMPARE_WITH_TIMEOUT(c.sim.logLines(), expected, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!c.main->modemLine()->channel()->busy(), 5000);
    QCOMPARE(c.sim.logLines(), expected);
    QVERIFY(!c.main->line().isDataCall());
}

void TestDataCallEndToEnd::noCarrierAnsweringTones() {
    Call c;
    QVERIFY2(c.start({QStringLiteral("--no-carrier"), QStringLiteral("1")}),
             "the call could not be set up");
    c.dialer->controls().mnuReceiver->trigger();
    testsupport::settle(c.main);
    QCOMPARE(c.main->line().callState(), CallState::InCall);
    QVERIFY(clickEntry(c.dialer, QStringLiteral("Accounts")));
    QCOMPARE(c.status(), QStringLiteral("Ended: No Carrier"));
    QCOMPARE(c.main->line().hookState(), HookState::OnHook);
    QVERIFY(clickEntry(c.dialer, QStringLiteral("Balances")));
    QTRY_VERIFY_WITH_TIMEOUT(!c.main->modemLine()->channel()->busy(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(c.sim.logLines(),
                              (QStringList{"AT" + kInit + ";", "ATDT5550123;", "ATDT1;", "ATH0;"}),
                              5000);
}

QTEST_MAIN(TestDataCallEndToEnd)
#include "test_datacall_e2e.moc"
