// The call as the user sees it, driven through the real windows over the scripted modem on the
// test clock: what a failed dial leaves, cancelling a dial, a tone asked for while a dial waits,
// and the status bar.
#include "ui/app/linestatus.h"
#include "ui/app/mainwindow.h"
#include "ui/dialer/phone.h"
#include "core/profilefile.h"
#include "ui/shell/imagecontrol.h"
#include "support/manualclock.h"
#include "support/scripteddialogs.h"
#include "support/scriptedmodem.h"
#include "support/testsupport.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

using testsupport::Harness;
using Answer = ScriptedModem::Answer;

class TestCallState : public QObject {
    Q_OBJECT
private slots:
    void failedDialGoesBackOnHook_data();
    void failedDialGoesBackOnHook();
    void hangUpCancelsAWaitingDial_data();
    void hangUpCancelsAWaitingDial();
    void toneAskedDuringAFailedDialIsNotWritten();
    void callLengthCountsOn();
    void statusBarCanBeHiddenAndStaysSo();
};

namespace {
struct Rig {
    Harness h;
    fmCalNst* main = nullptr;
    fmPhone* dialer = nullptr;

    bool start() {
        main = h.start();
        if (!main) return false;
        dialer = main->activeDialer();
        if (!dialer) return false;
        // The set-up at opening is answered; from here on only the test's lines count.
        testsupport::drainEvents();
        if (main->modemLine()->channel()->busy()) return false;
        h.modem().clearWritten();
        dialer->controls().txNumber->setText(QStringLiteral("5550100"));
        h.dialogs().clearRecords(); // the empty folder's message
        return true;
    }
    QString status() const { return main->lineStatus()->stateText(); }
};
} // namespace

void TestCallState::failedDialGoesBackOnHook_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("status");
    QTest::newRow("busy") << QByteArray("7\r") << "Ended: Busy";
    QTest::newRow("no dial tone") << QByteArray("6\r") << "Ended: No Dialtone";
    QTest::newRow("no carrier") << QByteArray("3\r") << "Ended: No Carrier";
    QTest::newRow("no answer") << QByteArray("8\r") << "Ended: No Answer";
    QTest::newRow("error") << QByteArray("4\r") << "Ended: Error";
    QTest::newRow("verbose busy") << QByteArray("\r\nBUSY\r\n") << "Ended: Busy";
}

// The captions say Pick Up again, H0 goes out where the modem may hold the line, and the status
// says why.
void TestCallState::failedDialGoesBackOnHook() {
    QFETCH(QByteArray, answer);
    QFETCH(QString, status);
    Rig r;
    QVERIFY(r.start());
    r.h.modem().setAnswer(QStringLiteral("ATDT5550100;"), Answer::text(answer));
    r.dialer->controls().mnuReceiver->trigger();
    testsupport::settle(r.main);
    QCOMPARE(r.status(), status);
    QCOMPARE(r.dialer->controls().mnuReceiver->text(), QStringLiteral("&Pick Up"));
    QVERIFY(!r.main->line().isOffHook());
    QTRY_COMPARE(r.h.modem().writtenLines(), (QStringList{"ATDT5550100;", "ATH0;"}));
    QVERIFY(r.h.dialogs().messages().isEmpty());
}

void TestCallState::hangUpCancelsAWaitingDial_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Hang Up in the menu") << "menu";
    QTest::newRow("a second Pick Up (Ctrl+P)") << "keys";
    QTest::newRow("the toolbar's hook button") << "toolbar";
}

// While a dial waits, the receiver command aborts it: a lone character stops a dialling Hayes
// modem, then H0. It never queues a second dial.
void TestCallState::hangUpCancelsAWaitingDial() {
    QFETCH(QString, how);
    Rig r;
    QVERIFY(r.start());
    // The modem answers the dial only once it is interrupted, as a dialling modem does.
    r.h.modem().setAnswer(QStringLiteral("ATDT5550100;"), Answer::silence());
    QTimer::singleShot(0, r.dialer, [&] {
        QCOMPARE(r.status(), QStringLiteral("Dialling 5550100"));
        QCOMPARE(r.dialer->controls().mnuReceiver->text(), QStringLiteral("&Hang Up"));
        if (how == u"menu")
            r.dialer->controls().mnuReceiver->trigger();
        else if (how == u"keys")
            QTest::keySequence(r.dialer, QKeySequence(Qt::CTRL | Qt::Key_P));
        else
            QTest::mouseClick(r.main->hookButton(), Qt::LeftButton);
        r.h.modem().inject("3\r"); // NO CARRIER: the dial gave up
    });
    r.dialer->controls().mnuReceiver->trigger();
    testsupport::settle(r.main);
    QCOMPARE(r.status(), QStringLiteral("Ended: Cancelled"));
    QCOMPARE(r.dialer->controls().mnuReceiver->text(), QStringLiteral("&Pick Up"));
    QTRY_COMPARE(r.h.modem().written(), QByteArray("ATDT5550100;\r\n\rATH0;\r\n"));
    QVERIFY(!r.main->line().isOffHook());
}

// A keypad tone clicked while the dial waits goes out only if the dial succeeds: checked when it
// would be written, after the failed dial has put the line on hook.
void TestCallState::toneAskedDuringAFailedDialIsNotWritten() {
    Rig r;
    QVERIFY(r.start());
    r.h.modem().setAnswer(QStringLiteral("ATDT5550100;"), Answer::silence());
    // The click comes a moment after the dial went out, on the test clock.
    bool clicked = false;
    std::unique_ptr<ClockTimer> later = r.h.clock().createTimer();
    connect(later.get(), &ClockTimer::timeout, r.dialer, [&] {
        QTest::mouseClick(r.dialer->controls().pbKeyPad[5], Qt::LeftButton);
        clicked = true;
    });
    later->start(std::chrono::milliseconds(100));
    // The silent modem's time-out passes on the test clock.
    r.dialer->controls().mnuReceiver->trigger();
    testsupport::settle(r.main);
    QVERIFY(clicked);
    QCOMPARE(r.status(), QStringLiteral("Ended: Modem is not responding"));
    testsupport::drainEvents();
    r.h.clock().advance(10000); // the abort character's and H0's own waits
    const QStringList lines = r.h.modem().writtenLines();
    QVERIFY2(!lines.contains(QStringLiteral("ATDT5;")), qPrintable(lines.join(u' ')));
    QCOMPARE(lines.first(), QStringLiteral("ATDT5550100;"));
    QVERIFY(lines.contains(QStringLiteral("ATH0;")));
}

// "In call mm:ss" counts on by the second while the call lasts.
void TestCallState::callLengthCountsOn() {
    Rig r;
    QVERIFY(r.start());
    // Time moves here only as the test moves it.
    r.h.clock().setAutoAdvance(false);
    r.dialer->controls().mnuReceiver->trigger();
    testsupport::settle(r.main);
    QCOMPARE(r.status(), QStringLiteral("In call 00:00"));
    r.h.clock().advance(999);
    QCOMPARE(r.status(), QStringLiteral("In call 00:00"));
    r.h.clock().advance(64001);
    QCOMPARE(r.status(), QStringLiteral("In call 01:05"));
    QCOMPARE(r.main->findChild<QLabel*>(QStringLiteral("lblLineState"))->text(),
             QStringLiteral("In call 01:05"));
    r.dialer->controls().mnuReceiver->trigger();
    testsupport::settle(r.main);
    QCOMPARE(r.status(), QStringLiteral("Ended: Hung up"));
    QCOMPARE(r.main->lineStatus()->resultText(), QStringLiteral("ok"));
}

void TestCallState::statusBarCanBeHiddenAndStaysSo() {
    {
        Rig r;
        QVERIFY(r.start());
        QVERIFY(r.main->statusBar()->isVisible());
        r.dialer->controls().mnuStatusBar->trigger();
        QVERIFY(!r.main->statusBar()->isVisible());
        QVERIFY(!testsupport::frameOf(r.main).statusBarShown());
        QCOMPARE(r.h.ini().readString(QStringLiteral("General"), QStringLiteral("StatusBar"),
                                      QString(), 254),
                 QStringLiteral("0"));
        r.h.stop();
        // The next start reads it back.
        fmCalNst* again = r.h.start();
        QVERIFY(again);
        QVERIFY(!again->statusBar()->isVisible());
        QVERIFY(!testsupport::frameItem(again, QStringLiteral("&Options"),
                                        QStringLiteral("&Status Bar"))
                     ->isChecked());
        testsupport::frameItem(again, QStringLiteral("&Options"), QStringLiteral("&Status Bar"))
            ->trigger();
        QVERIFY(again->statusBar()->isVisible());
    }
}

QTEST_MAIN(TestCallState)
#include "test_callstate.moc"
