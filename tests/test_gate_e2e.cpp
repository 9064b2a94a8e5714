// The gate as a user meets it, over the simulated modem on a pseudo-terminal and the real
// serial port: commands that reprogrammed the modem from a phone file, clicked and then
// accepted in the number box with Enter while in a call, reach the modem neither way, and an
// allowed one arrives as written. The modem's own log is the judge.
#include "ui/app/mainwindow.h"
#include "ui/dialer/phone.h"
#include "platform/qtserialcontrol.h"
#include "support/scripteddialogs.h"
#include "support/testsupport.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>

using testsupport::clickEntry;
using testsupport::Harness;

class TestGateEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void clickAndEnter_data();
    void clickAndEnter();
};

void TestGateEndToEnd::clickAndEnter_data() {
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QStringList>("sent"); // by the click and again by Enter
    QTest::newRow("factory reset and store") << QByteArray("{&F&W}") << QStringList();
    QTest::newRow("reset with blanks") << QByteArray("{ Z }") << QStringList();
    QTest::newRow("escape and hang-up") << QByteArray("{+++ATH}") << QStringList();
    QTest::newRow("byte above ASCII") << QByteArray("{\xA6W}") << QStringList();
    QTest::newRow("byte read as a line end") << QByteArray("{X\x8D"
                                                           "ATZ}")
                                             << QStringList();
    QTest::newRow("quiet") << QByteArray("{Q1}") << QStringList();
    QTest::newRow("auto-answer") << QByteArray("{S0=1}") << QStringList();
    QTest::newRow("dial timing") << QByteArray("{S7=60}") << QStringList{"ATS7=60;", "ATS7=60;"};
}

void TestGateEndToEnd::clickAndEnter() {
    QFETCH(QByteArray, command);
    QFETCH(QStringList, sent);
    testsupport::ModemSim sim;
    QVERIFY2(sim.start({QStringLiteral("--speed"), QStringLiteral("1000")}),
             "modemsim did not start");
    Harness h;
    h.copyFromSource(QStringLiteral("resources/data/standard.abc"));
    h.writeFile(QStringLiteral("bank.svm"), "\"Bank\",\"5550123\",\"standard.abc\",\"none.bmp\"\r\n"
                                            "0,\"Try\",\"" +
                                                command + "\",0,0,0,0\r\n");
    QtSerialControl& comm = h.connectTo(sim);
    fmCalNst* main = h.start();
    QVERIFY(main);
    QTRY_VERIFY(comm.portOpen());
    fmPhone* dialer = main->activeDialer();
    QVERIFY(dialer);
    dialer->controls().mnuReceiver->trigger();
    testsupport::settle(main);
    QCOMPARE(main->line().callState(), CallState::InCall);
    QVERIFY(clickEntry(dialer, QStringLiteral("Try")));
    dialer->controls().txNumber->setFocus();
    QTest::keyClick(dialer->controls().txNumber, Qt::Key_Return);
    testsupport::settle(main);
    dialer->controls().mnuReceiver->trigger();
    testsupport::settle(main);
    const QStringList expected =
        QStringList{"ATX3EVM1S6=0;", "ATDT5550123;"} + sent + QStringList{"ATH0;", "ATL2;"};
    QTRY_COMPARE_WITH_TIMEOUT(sim.logLines().join(u'|'), expected.join(u'|'), 5000);
    // One message for the click and one for Enter, or none for an allowed command.
    QCOMPARE(h.dialogs().messages().size(), sent.isEmpty() ? 2 : 0);
}

QTEST_MAIN(TestGateEndToEnd)
#include "test_gate_e2e.moc"
