// The line's contract: an operation starts its work and returns; its request reports the end
// later, never inside the call that asked for it, in the order the requests were made.
#include "line/linerequest.h"
#include "line/modem/modemline.h"
#include "support/linesupport.h"
#include "support/manualclock.h"
#include "support/scriptedmodem.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using Answer = ScriptedModem::Answer;

namespace {
// A modem line on the scripted modem, time moving only as the test moves it.
struct Rig {
    ManualClock clock;
    ScriptedModem modem;
    std::unique_ptr<ModemLine> line;
    Rig() {
        modem.setClock(&clock);
        line = std::make_unique<ModemLine>(&modem, clock);
        line->open();
        // The set-up of the opening is answered.
        testsupport::drainEvents();
        clock.advance(10);
        testsupport::drainEvents();
        modem.clearWritten();
    }
    // Moves time on and handles what came due.
    void advance(qint64 ms) {
        clock.advance(ms);
        testsupport::drainEvents();
    }
};
} // namespace

class TestLineRequest : public QObject {
    Q_OBJECT
private slots:
    void commandReturnsBeforeItsEnd_data();
    void commandReturnsBeforeItsEnd();
    void requestsEndInTheirOrder();
    void hangUpEndsOnceTheModemAnswered();
    void shutDownClosesThePortAfterTheAnswer();
    void lineGoneBeforeTheAnswer();
};

void TestLineRequest::commandReturnsBeforeItsEnd_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("origin");
    QTest::addColumn<int>("answerMs"); // -1: never answered at all
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("refusal");
    QTest::newRow("answered") << "M1" << int(CommandOrigin::User) << 500 << true
                              << int(GateVerdict::Kind::Pass);
    QTest::newRow("timed out") << "M1" << int(CommandOrigin::User) << -1 << false
                               << int(GateVerdict::Kind::Pass);
    QTest::newRow("refused at once") << "&W" << int(CommandOrigin::PhoneFile) << 0 << false
                                     << int(GateVerdict::Kind::NotAllowed);
}

// Even a refusal known at once is reported after the call: a caller connects to its request
// when the call has returned and hears every end.
void TestLineRequest::commandReturnsBeforeItsEnd() {
    QFETCH(QString, command);
    QFETCH(int, origin);
    QFETCH(int, answerMs);
    QFETCH(bool, ok);
    QFETCH(int, refusal);
    Rig r;
    r.line->setTimeoutSeconds(1);
    const QString written = QStringLiteral("AT") + command + QStringLiteral(";");
    r.modem.setAnswer(written, answerMs < 0 ? Answer::silence() : Answer::text("0\r", answerMs));
    LineRequest* request = r.line->sendCommand(command, CommandOrigin(origin));
    QSignalSpy finished(request, &LineRequest::finished);
    // The request deletes itself once it has said it finished: its refusal is read then.
    int refusalSeen = -1;
    connect(request, &LineRequest::finished, this,
            [&refusalSeen, request] { refusalSeen = int(request->refusal().kind); });
    QVERIFY(!request->isFinished() || refusal != int(GateVerdict::Kind::Pass));
    QCOMPARE(finished.count(), 0);
    const bool refused = refusal != int(GateVerdict::Kind::Pass);
    QCOMPARE(r.modem.writtenLines(), refused ? QStringList() : QStringList{written});
    testsupport::drainEvents();
    if (!refused) {
        QCOMPARE(finished.count(), 0);
        r.advance(answerMs < 0 ? 60000 : answerMs);
    }
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toBool(), ok);
    QCOMPARE(refusalSeen, refusal);
}

// Commands asked for at once go out one at a time, and their requests end in the order asked,
// each once its own answer is in.
void TestLineRequest::requestsEndInTheirOrder() {
    Rig r;
    r.line->toggleHook(QString());
    r.advance(10);
    r.modem.clearWritten();
    r.modem.setAnswer(QStringLiteral("ATDT1;"), Answer::text("0\r", 300));
    r.modem.setAnswer(QStringLiteral("ATDT2;"), Answer::text("7\r", 100));
    QStringList ends;
    QStringList results;
    connect(r.line.get(), &Line::resultChanged, this, [&](int, const QString& text) {
        if (!text.isEmpty()) results << text;
    });
    for (const char* digits : {"1", "2", "3"}) {
        LineRequest* request = r.line->sendCommand(QStringLiteral("DT") + QLatin1String(digits));
        connect(request, &LineRequest::finished, this, [&, digits](bool ok) {
            ends << QLatin1String(digits) + (ok ? QStringLiteral(" ok") : QStringLiteral(" not"));
        });
    }
    QCOMPARE(r.modem.writtenLines(), QStringList{"ATDT1;"});
    r.advance(299);
    QVERIFY(ends.isEmpty());
    r.advance(1);
    QCOMPARE(ends, QStringList{"1 ok"});
    QCOMPARE(r.modem.writtenLines(), (QStringList{"ATDT1;", "ATDT2;"}));
    r.advance(100);
    r.advance(0);
    QCOMPARE(ends, (QStringList{"1 ok", "2 ok", "3 ok"}));
    QCOMPARE(results, (QStringList{"ok", "Busy", "ok"}));
}

// The line is on hook once the modem has taken H0, not when Hang Up was asked for.
void TestLineRequest::hangUpEndsOnceTheModemAnswered() {
    Rig r;
    r.line->toggleHook(QString());
    r.advance(10);
    QVERIFY(r.line->isOffHook());
    r.modem.setAnswer(QStringLiteral("ATH0;"), Answer::text("0\r", 200));
    LineRequest* request = r.line->hangUp();
    QSignalSpy finished(request, &LineRequest::finished);
    r.advance(199);
    QVERIFY(r.line->isOffHook());
    QCOMPARE(finished.count(), 0);
    r.advance(1);
    QVERIFY(!r.line->isOffHook());
    QCOMPARE(r.line->callDetail(), QStringLiteral("Hung up"));
    QCOMPARE(finished.count(), 1);
    QVERIFY(finished.first().first().toBool());
}

// The program's end waits for the modem to answer the set-up and H0 before the port goes.
void TestLineRequest::shutDownClosesThePortAfterTheAnswer() {
    Rig r;
    r.line->toggleHook(QString());
    r.advance(10);
    r.modem.clearWritten();
    r.modem.setDefaultAnswer(Answer::text("0\r", 400));
    LineRequest* request = r.line->shutDown();
    QSignalSpy finished(request, &LineRequest::finished);
    QCOMPARE(r.modem.writtenLines(), QStringList{"ATX3EVM1S6=0H0;"});
    r.advance(399);
    QVERIFY(r.modem.portOpen());
    QCOMPARE(finished.count(), 0);
    r.advance(1);
    QVERIFY(!r.modem.portOpen());
    QVERIFY(!r.line->isOffHook());
    QCOMPARE(finished.count(), 1);
}

// A line deleted while its command waits takes its requests with it: nobody hears of them.
void TestLineRequest::lineGoneBeforeTheAnswer() {
    Rig r;
    r.modem.setAnswer(QStringLiteral("ATM1;"), Answer::text("0\r", 100));
    QPointer<LineRequest> request = r.line->sendCommand(QStringLiteral("M1"));
    bool heard = false;
    connect(request, &LineRequest::finished, this, [&] { heard = true; });
    r.line.reset();
    QVERIFY(request.isNull());
    r.advance(1000);
    QVERIFY(!heard);
}

QTEST_GUILESS_MAIN(TestLineRequest)
#include "test_linerequest.moc"
