// The sound card line against a sound device in memory: a command returns once its tones are
// heard, a click during playback queues behind it, Hang Up stops at once, the number plays on
// Pick Up, brace commands are skipped (and said so once per call), pauses, volume and mute,
// and a machine without sound output.
#include "line/sound/soundline.h"
#include "memoryaudiooutput.h"
#include "support/linesupport.h"
#include "support/manualclock.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

namespace {
constexpr int rate = 8000;
const QString braceText = QStringLiteral("Brace commands are not sent on the sound line");

qsizetype planFrames(const QString& dial, const ToneTiming& timing = {}) {
    qsizetype n = 0;
    for (const DialStep& step : planDialString(dial, timing))
        n += stepFrames(step, rate);
    return n;
}

// A sound line on a fresh memory sink, with every step the player announces written down.
struct Rig {
    ManualClock clock;
    std::shared_ptr<MemorySink> sink = std::make_shared<MemorySink>();
    SoundLine line{clock, [s = sink] { return std::make_unique<MemoryAudioOutput>(s); }};
    QString steps;
    QStringList results; // every result text the line gave, empty ones left out

    explicit Rig(bool gated) {
        sink->gated = gated;
        line.player().setSampleRate(rate);
        QObject::connect(&line.player(), &TonePlayer::started, &line,
                         [this](const DialStep& step) { steps += step.symbol; });
        QObject::connect(&line.player(), &TonePlayer::pauseStarted, &line,
                         [this](const DialStep& step) { steps += step.symbol; });
        QObject::connect(&line, &Line::resultChanged, &line, [this](int, const QString& text) {
            if (!text.isEmpty()) results << text;
        });
    }
    // A gated sink takes each step as it is announced, and nothing before.
    void allowStepByStep() {
        QObject::connect(&line.player(), &TonePlayer::started, &line,
                         [this](const DialStep& step) { sink->allow(stepFrames(step, rate)); });
        QObject::connect(&line.player(), &TonePlayer::pauseStarted, &line,
                         [this](const DialStep& step) { sink->allow(stepFrames(step, rate)); });
    }
    int closes() {
        std::lock_guard lock(sink->mutex);
        return sink->closes;
    }
};
} // namespace

class TestSoundLine : public QObject {
    Q_OBJECT
private slots:
    void returnsOnceItsTonesAreHeard();
    void clickDuringPlaybackQueuesBehind();
    void pickUpPlaysTheNumber();
    void hangUpStopsAtOnce_data();
    void hangUpStopsAtOnce();
    void braceCommandsSkippedOncePerCall();
    void pausesAreHeardAndSaid();
    void volumeAndMute_data();
    void volumeAndMute();
    void noSoundOutput();
};

void TestSoundLine::returnsOnceItsTonesAreHeard() {
    Rig rig(true);
    rig.allowStepByStep();
    bool returned = false;
    bool returnedBeforeLastTone = true;
    connect(&rig.line.player(), &TonePlayer::started, this, [&](const DialStep& step) {
        if (step.symbol == QLatin1Char('2')) returnedBeforeLastTone = returned;
    });
    QVERIFY(testsupport::succeeds(rig.line.sendCommand(QStringLiteral("DT12"))));
    returned = true;
    QVERIFY(!returnedBeforeLastTone);
    QCOMPARE(rig.steps, QStringLiteral("12"));
    QCOMPARE(rig.sink->written(), planFrames("12"));
    // A tone played while on hook takes the line: the number was dialled on the telephone.
    QCOMPARE(rig.line.hookState(), HookState::OffHook);
    QCOMPARE(rig.line.callState(), CallState::InCall);
}

void TestSoundLine::clickDuringPlaybackQueuesBehind() {
    Rig rig(true);
    QStringList returns;
    bool clicked = false;
    connect(&rig.line.player(), &TonePlayer::started, this, [&](const DialStep&) {
        if (std::exchange(clicked, true)) return;
        // The click arrives as its own event while "12" plays; the device takes the rest
        // only once the click has queued its tones.
        rig.sink->allow(planFrames("1") / 2);
        QTimer::singleShot(0, this, [&] {
            QTimer::singleShot(0, this, [&] { rig.sink->allow(1 << 20); });
            QVERIFY(testsupport::succeeds(rig.line.sendCommand(QStringLiteral("DT3#"))));
            returns << "3#";
        });
    });
    QVERIFY(testsupport::succeeds(rig.line.sendCommand(QStringLiteral("DT12"))));
    returns << "12";
    QCOMPARE(returns, (QStringList{"3#", "12"}));
    QCOMPARE(rig.steps, QStringLiteral("123#"));
    // Behind it without a break, on the same opening of the device.
    QCOMPARE(rig.sink->take(),
             renderPlan(planDialString("123#"), rate, SoundLine::levelOf(rig.line.volume())));
    QCOMPARE(rig.sink->opens, 1);
}

void TestSoundLine::pickUpPlaysTheNumber() {
    Rig rig(true);
    rig.allowStepByStep();
    QList<CallState> stateAtStep;
    connect(&rig.line.player(), &TonePlayer::started, this, [&](const DialStep& step) {
        stateAtStep << rig.line.callState();
        if (step.symbol == QLatin1Char('1'))
            QTimer::singleShot(0, this, [&] { rig.line.sendCommand(QStringLiteral("DT3")); });
        if (step.symbol == QLatin1Char('2')) rig.clock.advance(1000);
    });
    QSignalSpy hook(&rig.line, &Line::hookStateChanged);
    rig.line.toggleHook(QStringLiteral("12"));
    QCOMPARE(rig.line.hookState(), HookState::OffHook);
    QCOMPARE(rig.line.callState(), CallState::Dialing);
    QCOMPARE(rig.line.callDetail(), QStringLiteral("12"));
    QTRY_COMPARE(rig.steps, QStringLiteral("123"));
    QTRY_VERIFY(!rig.line.player().isPlaying());
    // The number is dialled when the entry's tone begins, not when the entry ends.
    QCOMPARE(stateAtStep,
             (QList<CallState>{CallState::Dialing, CallState::Dialing, CallState::InCall}));
    QCOMPARE(rig.line.callStateSince(), 1000);
    QCOMPARE(hook.count(), 1);
    QCOMPARE(rig.sink->take(), renderPlan(planDialString("123"), rate, 0.5));
}

void TestSoundLine::hangUpStopsAtOnce_data() {
    QTest::addColumn<bool>("dialling");
    QTest::addColumn<QString>("reason");
    QTest::newRow("during an entry's tones") << false << "Hung up";
    QTest::newRow("while the number plays") << true << "Cancelled";
}

void TestSoundLine::hangUpStopsAtOnce() {
    QFETCH(bool, dialling);
    QFETCH(QString, reason);
    Rig rig(true);
    connect(&rig.line.player(), &TonePlayer::started, this, [&](const DialStep& step) {
        if (step.symbol == QLatin1Char('1')) rig.sink->allow(planFrames("1") + 100);
        // Hang Up, clicked in the middle of the second tone.
        if (step.symbol == QLatin1Char('2'))
            QTimer::singleShot(0, this, [&] { rig.line.toggleHook(QString()); });
    });
    if (dialling) {
        rig.line.toggleHook(QStringLiteral("123"));
        QTRY_COMPARE(rig.line.callState(), CallState::Ended);
    } else {
        rig.line.toggleHook(QString());
        QVERIFY(testsupport::fails(rig.line.sendCommand(QStringLiteral("DT123"))));
    }
    QCOMPARE(rig.line.hookState(), HookState::OnHook);
    QCOMPARE(rig.line.callState(), CallState::Ended);
    QCOMPARE(rig.line.callDetail(), reason);
    QVERIFY(!rig.line.player().isPlaying());
    // The worker, waiting on a full device, is let go and closes it.
    QTRY_COMPARE(rig.closes(), 1);
    const qsizetype heard = rig.sink->written();
    QVERIFY(heard < planFrames("12"));

    // Nothing of the stopped tones follows: the next command is heard alone and whole.
    rig.steps.clear();
    rig.sink->allow(1 << 20);
    QVERIFY(testsupport::succeeds(rig.line.sendCommand(QStringLiteral("DT9"))));
    QCOMPARE(rig.steps, QStringLiteral("9"));
    QCOMPARE(rig.sink->take().mid(heard), renderPlan(planDialString("9"), rate, 0.5));
}

void TestSoundLine::braceCommandsSkippedOncePerCall() {
    Rig rig(false);
    rig.line.toggleHook(QString());
    QVERIFY(testsupport::fails(rig.line.sendCommand(QStringLiteral("S7=60"))));
    QVERIFY(!rig.line.player().isPlaying());
    QCOMPARE(rig.line.lastResultText(), braceText);
    QVERIFY(testsupport::fails(rig.line.sendCommand(QStringLiteral("X3"))));
    QVERIFY(testsupport::succeeds(rig.line.sendCommand(QStringLiteral("DT1"))));
    QVERIFY(testsupport::fails(rig.line.sendCommand(QStringLiteral("M0"))));
    QCOMPARE(rig.results, QStringList{braceText});
    QCOMPARE(rig.steps, QStringLiteral("1"));
    QCOMPARE(rig.sink->written(), planFrames("1"));
    QVERIFY(rig.line.speakerOn()); // M0 was not taken as a command to the speaker
    // A new call says it again.
    rig.line.toggleHook(QString());
    rig.line.toggleHook(QString());
    QVERIFY(testsupport::fails(rig.line.sendCommand(QStringLiteral("S7=60"))));
    QCOMPARE(rig.results, (QStringList{braceText, braceText}));
}

void TestSoundLine::pausesAreHeardAndSaid() {
    Rig rig(false);
    ToneTiming timing;
    timing.tone = 40ms;
    timing.gap = 50ms;
    timing.comma = 300ms;
    timing.waitForDialTone = 500ms;
    timing.waitForQuiet = 700ms;
    rig.line.setTiming(timing);
    QVERIFY(testsupport::succeeds(rig.line.sendCommand(QStringLiteral("DT1,2W3@4"))));
    QCOMPARE(rig.steps, QStringLiteral("1,2W3@4"));
    // Each pause lasts the time set for it, in silence.
    QCOMPARE(rig.sink->take(), renderPlan(planDialString("1,2W3@4", timing), rate, 0.5));
    QCOMPARE(rig.results, (QStringList{"Waiting 0.5 s for the dial tone (W)",
                                       "Waiting 0.7 s for the line to go quiet (@)"}));
}

void TestSoundLine::volumeAndMute_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("speaker");
    QTest::addColumn<double>("level");
    QTest::newRow("lowest") << 0 << true << 0.25;
    QTest::newRow("start-up position") << 1 << true << 0.5;
    QTest::newRow("third") << 2 << true << 0.75;
    QTest::newRow("loudest") << 3 << true << 1.0;
    QTest::newRow("speaker off") << 3 << false << 0.0;
}

void TestSoundLine::volumeAndMute() {
    QFETCH(int, position);
    QFETCH(bool, speaker);
    QFETCH(double, level);
    Rig rig(false);
    QSignalSpy volume(&rig.line, &Line::volumeChanged);
    QSignalSpy speakerChanged(&rig.line, &Line::speakerChanged);
    rig.line.setVolume(position);
    if (!speaker) rig.line.toggleSpeaker();
    QCOMPARE(rig.line.volume(), position);
    QCOMPARE(rig.line.speakerOn(), speaker);
    QCOMPARE(speakerChanged.count(), speaker ? 0 : 1);
    QVERIFY(testsupport::succeeds(rig.line.sendCommand(QStringLiteral("DT5"))));
    QCOMPARE(rig.sink->take(), renderPlan(planDialString("5"), rate, level));
    // Speaker back on: the bar's level again.
    if (!speaker) {
        rig.line.toggleSpeaker();
        QVERIFY(testsupport::succeeds(rig.line.sendCommand(QStringLiteral("DT5"))));
        QCOMPARE(rig.sink->take(), renderPlan(planDialString("5"), rate, 1.0));
    }
    rig.line.setVolume(4); // past the bar's end: ignored
    QCOMPARE(rig.line.volume(), position);
}

void TestSoundLine::noSoundOutput() {
    Rig rig(false);
    rig.sink->failOpen = true;
    const QString text = QStringLiteral("No sound output available");
    QSignalSpy ended(&rig.line, &Line::callStateChanged);
    rig.line.toggleHook(QStringLiteral("5550100"));
    QTRY_COMPARE(rig.line.callState(), CallState::Ended);
    QCOMPARE(rig.line.callDetail(), text);
    QCOMPARE(rig.line.hookState(), HookState::OnHook);
    QCOMPARE(rig.line.lastResultText(), text);
    // An entry clicked then does not hang: it returns, not played, and says so again.
    QVERIFY(testsupport::fails(rig.line.sendCommand(QStringLiteral("DT1"))));
    QCOMPARE(rig.line.hookState(), HookState::OnHook);
    QCOMPARE(rig.line.callDetail(), text);
    QCOMPARE(rig.results, (QStringList{text, text}));
    QCOMPARE(rig.sink->written(), 0);
}

QTEST_GUILESS_MAIN(TestSoundLine)
#include "test_soundline.moc"
