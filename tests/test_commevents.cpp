// The main window's report of serial line events and errors in the hidden result box.
#include "ui/app/mainwindow.h"
#include "line/line.h"
#include "core/hayes.h"
#include "line/modem/modemline.h"
#include "support/scriptedmodem.h"
#include "support/manualclock.h"
#include "support/testsupport.h"

#include <QLineEdit>
#include <QTest>

// Each test function and data row builds its own Harness, so the text in the result box never
// carries over from one row to the next. Events are raised directly on the scripted modem, and the
// box is read straight afterwards, without waiting.
class TestCommEvents : public QObject {
    Q_OBJECT
private slots:
    void eventTexts_data();
    void eventTexts();
    void carrierDetectReadsTheAnswer_data();
    void carrierDetectReadsTheAnswer();
    void framingErrorReplacesTheLastAnswer();
    void eventsOnAClosedPortChangeNothing_data();
    void eventsOnAClosedPortChangeNothing();
};

// The texts are compared character for character. Most of them begin with a blank, while "A Break
// was received." and "CTS changed" do not, so the blanks belong to the expected result.
void TestCommEvents::eventTexts_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text"); // a null text: the box keeps what it held

    QTest::newRow("break") << 1001 << "A Break was received.";
    QTest::newRow("cd timeout") << 1007 << " CD (RLSD) Timeout.";
    QTest::newRow("cts timeout") << 1002 << " CTS Timeout.";
    QTest::newRow("dsr timeout") << 1003 << " DSR Timeout.";
    QTest::newRow("framing") << 1004 << " Framing Error";
    QTest::newRow("overrun") << 1006 << " Data Lost.";
    QTest::newRow("rx overflow") << 1008 << " Receive buffer overflow.";
    QTest::newRow("parity") << 1009 << " Parity Error.";
    QTest::newRow("tx full") << 1010 << " Transmit buffer full.";
    QTest::newRow("cts changed") << 3 << "CTS changed";
    QTest::newRow("dsr changed") << 4 << " Change in the DSR line.";
    QTest::newRow("ring changed") << 6 << " Change in the Ring Indicator.";
    QTest::newRow("receive threshold") << 2 << " Received RThreshold # of chars.";
    QTest::newRow("send threshold")
        << 1 << " There are SThreshold number of characters in the transmit buffer.";
    // QString() is null, which the test tells apart from an empty text: a null text means that the
    // box is not written at all, whereas "" would mean that it is cleared.
    QTest::newRow("7 is not an event") << 7 << QString();
    QTest::newRow("0") << 0 << QString();
    QTest::newRow("1005 lies between the errors") << 1005 << QString();
    QTest::newRow("-1") << -1 << QString();
}

void TestCommEvents::eventTexts() {
    QFETCH(int, code);
    QFETCH(QString, text);
    testsupport::Harness h;
    fmCalNst* main = h.start();
    QVERIFY(main);
    QVERIFY(h.modem().portOpen());
    // The box starts with a known text, so a row with a null text can show that nothing was
    // written. Code 7, for example, must leave "Busy".
    main->resultBox()->setText(QStringLiteral("Busy"));
    // Start-up has already written to the port. Dropping that here makes the last check speak of
    // the event alone.
    h.modem().clearWritten();

    // The cast takes the row's plain number, so values such as 1005 or -1 reach the same handler
    // as the real events.
    h.modem().raiseEvent(CommEventCode(code));

    QCOMPARE(main->resultBox()->text(), text.isNull() ? QStringLiteral("Busy") : text);
    QVERIFY(h.modem().written().isEmpty());
}

// The bytes stand for what the modem sent before the event. Leading blanks are passed over, so "
// \t\n3\r\n" is read as 3 and gives "No Carrier". Text without a leading number gives "ok", as an
// empty buffer does. 65537 is 65536 + 1, so a 16-bit wrap would wrongly give "Connect".
void TestCommEvents::carrierDetectReadsTheAnswer_data() {
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<QString>("text");

    QTest::newRow("nothing received") << QByteArray() << "ok";
    QTest::newRow("connect") << QByteArray("1\r") << "Connect";
    QTest::newRow("no carrier, blanks first") << QByteArray(" \t\n3\r\n") << "No Carrier";
    QTest::newRow("verbose text") << QByteArray("NO CARRIER\r\n") << "ok";
    QTest::newRow("unknown code") << QByteArray("12\r") << "Who Knows";
    // Past the 16-bit range: not a code the modem has, and no wrap-around onto one it has.
    QTest::newRow("out of range") << QByteArray("65537\r") << "Who Knows";
}

void TestCommEvents::carrierDetectReadsTheAnswer() {
    QFETCH(QByteArray, received);
    QFETCH(QString, text);
    testsupport::Harness h;
    fmCalNst* main = h.start();
    QVERIFY(main);
    // None of the rows expects "Text1", so even the rows ending in "ok" prove that the event wrote
    // to the box.
    main->resultBox()->setText(QStringLiteral("Text1"));
    // The bytes must be in the buffer before the event is raised, because the report is made from
    // what is there at that moment.
    if (!received.isEmpty()) h.modem().inject(received);

    h.modem().raiseEvent(CommEventCode::CdChanged);

    QCOMPARE(main->resultBox()->text(), text);
    // The received characters were taken; nothing is left for a later command's wait.
    QCOMPARE(h.modem().inBufferCount(), 0);
}

void TestCommEvents::framingErrorReplacesTheLastAnswer() {
    testsupport::Harness h;
    fmCalNst* main = h.start();
    QVERIFY(main);
    // The answer is keyed by the whole line as it goes out: the command "H0" is written as
    // "ATH0;". Code 7 shows as "Busy", which gives the event a real answer to replace.
    h.modem().setAnswer(QStringLiteral("ATH0;"), ScriptedModem::Answer::text("7\r"));
    QVERIFY(testsupport::succeeds(main->line().sendCommand(QStringLiteral("H0"))));
    QCOMPARE(main->resultBox()->text(), QStringLiteral("Busy"));

    h.modem().raiseEvent(CommEventCode::Frame);
    QCOMPARE(main->resultBox()->text(), QStringLiteral(" Framing Error"));
}

// One code from the errors and two from the line changes. Code 5 is the one that otherwise reads
// the input buffer, so it must also cope with a port that is closed.
void TestCommEvents::eventsOnAClosedPortChangeNothing_data() {
    QTest::addColumn<int>("code");
    QTest::newRow("framing") << 1004;
    QTest::newRow("carrier detect") << 5;
    QTest::newRow("ring") << 6;
}

// As during shut-down: the port has been let go and a late event arrives.
void TestCommEvents::eventsOnAClosedPortChangeNothing() {
    QFETCH(int, code);
    testsupport::Harness h;
    fmCalNst* main = h.start();
    QVERIFY(main);
    main->resultBox()->setText(QStringLiteral("No Answer"));
    // The result is checked because an event on a port still open would make the test say nothing
    // about a closed one.
    QCOMPARE(main->modemLine()->comm()->setPortOpen(false), CommError::None);

    h.modem().raiseEvent(CommEventCode(code));
    QCOMPARE(main->resultBox()->text(), QStringLiteral("No Answer"));
}

QTEST_MAIN(TestCommEvents)
#include "test_commevents.moc"
