// Going straight to an entry over the simulated modem on a pseudo-terminal and the real serial
// port code, from the search box and by a double-click on the result: the command lines the
// modem receives, in order and paced by the service's waits, and the call the log keeps.
#include "ui/app/mainwindow.h"
#include "core/calllog.h"
#include "ui/dialer/phone.h"
#include "ui/dialer/searchpanel.h"
#include "line/line.h"
#include "core/profilefile.h"
#include "platform/qtserialcontrol.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using testsupport::Harness;

class TestStraightEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void goStraightOverTheModem_data();
    void goStraightOverTheModem();
};

void TestStraightEndToEnd::goStraightOverTheModem_data() {
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("Ctrl+Enter in the box") << false;
    QTest::newRow("a double-click on the result") << true;
}

void TestStraightEndToEnd::goStraightOverTheModem() {
    QFETCH(bool, doubleClick);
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
                "0,\"Branches\",\"2\",0,0,15,0\r\n");
    h.ini().writeString(QStringLiteral("Modem"), QStringLiteral("Prefix"), QStringLiteral("9,"));
    // The shortest waits there are, so that the test takes two seconds of real time.
    h.ini().writeString(QStringLiteral("Timing"), QStringLiteral("b-bank.svm"),
                        QStringLiteral("1,0.5"));
    QtSerialControl& comm = h.connectTo(sim);
    fmCalNst* main = h.start();
    QVERIFY(main);
    QTRY_VERIFY(comm.portOpen());
    fmPhone* dialer = main->activeDialer();
    QVERIFY(dialer);

    dialer->controls().searchPanel->focusSearch();
    QSignalSpy ready(&dialer->controls().searchPanel->index(), &SearchIndex::ready);
    QTest::keyClicks(dialer->controls().searchPanel->box(), "savings");
    QVERIFY(dialer->controls().searchPanel->index().isReady() || ready.wait(20000));
    QCOMPARE(dialer->controls().searchPanel->hits().size(), 1);
    if (doubleClick) {
        // The events of a double-click as a desktop delivers them: the last, the release,
        // comes while the dial is on its way to the modem.
        QWidget* viewport = dialer->controls().searchPanel->results()->viewport();
        const QListWidget* list = dialer->controls().searchPanel->results();
        const QPoint at = list->visualItemRect(list->item(0)).center();
        bool released = false;
        QObject releaser;
        connect(&main->line(), &Line::callStateChanged, &releaser, [&] {
            if (released || main->line().callState() != CallState::Dialing) return;
            released = true;
            QTimer::singleShot(0, viewport, [viewport, at] {
                QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
            });
        });
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
        QTRY_VERIFY(released);
    } else {
        QTest::keyClick(dialer->controls().searchPanel->box(), Qt::Key_Return, Qt::ControlModifier);
    }

    // Set up as the port opens; the dial; the way down; the hang-up the last entry asks for.
    const QStringList expected{"ATX3EVM1S6=0;", "ATDT9,555-0123;", "ATDT1;", "ATDT2;",
                               "ATDT3#;",       "ATH0;",           "ATL2;"};
    QTRY_COMPARE_WITH_TIMEOUT(sim.logLines(), expected, 10000);
    QCOMPARE(main->line().hookState(), HookState::OnHook);
    const auto timed = sim.timedLog();
    const auto gap = [&timed](int from, int to) { return timed[to].first - timed[from].first; };
    // The first wait counts from the dial's answer, which comes after the dial line arrived.
    QVERIFY2(gap(1, 2) >= 1000, qPrintable(QString::number(gap(1, 2))));
    QVERIFY2(gap(2, 3) >= 500 && gap(2, 3) < 2000, qPrintable(QString::number(gap(2, 3))));
    QVERIFY2(gap(3, 4) >= 500 && gap(3, 4) < 2000, qPrintable(QString::number(gap(3, 4))));
    QVERIFY2(gap(4, 5) >= 950 && gap(4, 5) < 2500, qPrintable(QString::number(gap(4, 5))));

    const CallLogContents log = CallLog(DefaultCallLogPath()).read();
    QCOMPARE(log.calls.size(), 1);
    QCOMPARE(log.calls[0].service, QStringLiteral("Bank"));
    QCOMPARE(log.calls[0].number, QStringLiteral("9,555-0123"));
    QCOMPARE(log.calls[0].fileName, QStringLiteral("b-bank.svm"));
    QCOMPARE(log.calls[0].result, QStringLiteral("Hung up"));
    QCOMPARE(log.calls[0].entries,
             QVector<LoggedEntry>(
                 {{"Accounts", "1", false}, {"Balances", "2", false}, {"Savings", "3#", false}}));
}

QTEST_MAIN(TestStraightEndToEnd)
#include "test_straight_e2e.moc"
