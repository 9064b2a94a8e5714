// The tone player against a sound device in memory: order, queueing, stop, volume and device
// failures, with the test deciding how much the device takes.
#include "line/sound/toneplayer.h"
#include "memoryaudiooutput.h"
#include "platform/pulseaudiooutput.h"
#include "support/manualclock.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <numbers>

using namespace std::chrono_literals;

namespace {
constexpr int rate = 8000;

qsizetype planFrames(const QString& dial) {
    qsizetype n = 0;
    for (const DialStep& step : planDialString(dial))
        n += stepFrames(step, rate);
    return n;
}

double amplitudeAt(const QList<int16_t>& x, qsizetype from, qsizetype to, double hz) {
    const qsizetype n = to - from;
    const double coeff = 2 * std::cos(2 * std::numbers::pi * hz / rate);
    double s1 = 0, s2 = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const double hann = 0.5 * (1 - std::cos(2 * std::numbers::pi * i / (n - 1)));
        const double s = x[from + i] * hann + coeff * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return 4 * std::sqrt(std::max(s1 * s1 + s2 * s2 - coeff * s1 * s2, 0.0)) / n;
}

// A player on a fresh memory sink, with every step it announces written down in order
// (pauses as their symbol too).
struct Rig {
    ManualClock clock;
    std::shared_ptr<MemorySink> sink = std::make_shared<MemorySink>();
    std::unique_ptr<TonePlayer> player;
    QString steps;
    std::unique_ptr<QSignalSpy> finished, error;

    explicit Rig(bool gated) {
        sink->gated = gated;
        player = std::make_unique<TonePlayer>(
            clock, [s = sink] { return std::make_unique<MemoryAudioOutput>(s); });
        player->setSampleRate(rate);
        QObject::connect(player.get(), &TonePlayer::started, player.get(),
                         [this](const DialStep& step) { steps += step.symbol; });
        QObject::connect(player.get(), &TonePlayer::pauseStarted, player.get(),
                         [this](const DialStep& step) { steps += step.symbol; });
        finished = std::make_unique<QSignalSpy>(player.get(), &TonePlayer::finished);
        error = std::make_unique<QSignalSpy>(player.get(), &TonePlayer::error);
    }
    int closes() {
        std::lock_guard lock(sink->mutex);
        return sink->closes;
    }
};
} // namespace

class TestTonePlayer : public QObject {
    Q_OBJECT
private slots:
    void playsWithoutHoldingTheWindow();
    void queuesAfterWhatPlays();
    void stopSilencesAndForgets();
    void volumeChangesWhilePlaying();
    void deviceFailures_data();
    void deviceFailures();
    void deviceThatNeverOpens();
    void destroyedWhilePlaying();
    void missingSoundLibraryIsSaid();
};

void TestTonePlayer::playsWithoutHoldingTheWindow() {
    Rig rig(true);
    rig.player->play("1,2");
    QVERIFY(rig.player->isPlaying());
    // The device has taken nothing yet, and the window thread is free: the first step is
    // announced while the device still waits.
    QTRY_COMPARE(rig.steps, QStringLiteral("1"));
    QCOMPARE(rig.sink->written(), 0);
    QCOMPARE(rig.finished->count(), 0);

    ToneTiming timing;
    timing.comma = 300ms;
    rig.player->stop();
    rig.steps.clear();
    QTRY_COMPARE(rig.closes(), 1);
    rig.sink->take();
    rig.player->setTiming(timing);
    rig.player->play("1,2");
    rig.sink->allow(1 << 20);
    QVERIFY(rig.finished->wait(5000));
    QCOMPARE(rig.steps, QStringLiteral("1,2"));
    QCOMPARE(rig.sink->take(), renderPlan(planDialString("1,2", timing), rate, 0.5));
    QCOMPARE(rig.sink->rate, rate);
    QVERIFY(!rig.player->isPlaying());
    QCOMPARE(rig.error->count(), 0);
    QTRY_COMPARE(rig.closes(), 2);
}

void TestTonePlayer::queuesAfterWhatPlays() {
    Rig rig(true);
    rig.player->play("12");
    QTRY_COMPARE(rig.steps, QStringLiteral("1"));
    rig.sink->allow(planFrames("1") / 2);
    rig.player->play("3#");
    rig.sink->allow(1 << 20);
    QVERIFY(rig.finished->wait(5000));
    // One finish, after the last string; the queued string follows without a break and on the
    // same opening of the device.
    QCOMPARE(rig.finished->count(), 1);
    QCOMPARE(rig.steps, QStringLiteral("123#"));
    QCOMPARE(rig.sink->take(), renderPlan(planDialString("123#"), rate, 0.5));
    QCOMPARE(rig.sink->opens, 1);
}

void TestTonePlayer::stopSilencesAndForgets() {
    Rig rig(true);
    rig.player->play("123");
    rig.player->play("456");
    QTRY_COMPARE(rig.steps, QStringLiteral("1"));
    const qsizetype heard = planFrames("1") / 3;
    rig.sink->allow(heard);
    QTRY_COMPARE(rig.sink->written(), heard);
    rig.player->stop();
    QVERIFY(!rig.player->isPlaying());
    // The worker was waiting on a full device: it is let go, drops what is buffered and
    // closes the device.
    QTRY_COMPARE(rig.closes(), 1);
    QVERIFY(rig.sink->discards >= 1);

    // Nothing of the stopped strings comes afterwards: the next thing announced is the next
    // string, and the only finish is its own.
    rig.steps.clear();
    rig.player->play("9");
    rig.sink->allow(1 << 20);
    QVERIFY(rig.finished->wait(5000));
    QCOMPARE(rig.steps, QStringLiteral("9"));
    QCOMPARE(rig.finished->count(), 1);
    QCOMPARE(rig.sink->take().mid(heard), renderPlan(planDialString("9"), rate, 0.5));
    rig.player->stop(); // stopping when idle is harmless
    QCOMPARE(rig.error->count(), 0);
}

void TestTonePlayer::volumeChangesWhilePlaying() {
    Rig rig(true);
    ToneTiming timing;
    timing.tone = 400ms;
    rig.player->setTiming(timing);
    rig.player->setVolume(1.0);
    rig.player->play("5");
    const qsizetype ms = rate / 1000;
    rig.sink->allow(100 * ms);
    QTRY_COMPARE(rig.sink->written(), 100 * ms);
    rig.player->setVolume(0.25);
    QCOMPARE(rig.player->volume(), 0.25);
    rig.sink->allow(1 << 20);
    QVERIFY(rig.finished->wait(5000));
    const QList<int16_t> x = rig.sink->take();
    // The blocks already made when the volume changed keep the old level; 50 ms on, it is the
    // new one.
    const double before = amplitudeAt(x, 20 * ms, 100 * ms, 1336);
    const double after = amplitudeAt(x, 200 * ms, 380 * ms, 1336);
    QVERIFY2(std::abs(after / before - 0.25) < 0.02,
             qPrintable(QStringLiteral("%1 then %2").arg(before).arg(after)));
    rig.player->setVolume(3);
    QCOMPARE(rig.player->volume(), 1.0);
}

void TestTonePlayer::deviceFailures_data() {
    QTest::addColumn<bool>("failOpen");
    QTest::addColumn<qsizetype>("failAfter");
    QTest::addColumn<QString>("text");
    QTest::newRow("no device") << true << qsizetype(-1) << "No sound output available";
    QTest::newRow("device gone in a tone")
        << false << qsizetype(planFrames("1") + 100) << "Sound output failed";
}

void TestTonePlayer::deviceFailures() {
    QFETCH(bool, failOpen);
    QFETCH(qsizetype, failAfter);
    QFETCH(QString, text);
    Rig rig(false);
    rig.sink->failOpen = failOpen;
    rig.sink->failAfter = failAfter;
    rig.player->play("123");
    rig.player->play("456");
    QVERIFY(rig.error->wait(5000));
    QCOMPARE(rig.error->count(), 1);
    QCOMPARE(rig.error->at(0).at(0).toString(), text);
    QVERIFY(!rig.player->isPlaying());
    QCOMPARE(rig.finished->count(), 0);

    // The queue went with the failure; once the device is back the next string plays alone.
    {
        std::lock_guard lock(rig.sink->mutex);
        rig.sink->failOpen = false;
        rig.sink->failAfter = -1;
        rig.sink->samples.clear();
    }
    rig.steps.clear();
    rig.player->play("0");
    QVERIFY(rig.finished->wait(5000));
    QCOMPARE(rig.steps, QStringLiteral("0"));
    QCOMPARE(rig.sink->take(), renderPlan(planDialString("0"), rate, 0.5));
    QCOMPARE(rig.error->count(), 1);
}

// A device whose open never returns is given up when the open time-out has passed, on the
// player's clock; the player is free to try again.
void TestTonePlayer::deviceThatNeverOpens() {
    Rig rig(false);
    rig.sink->holdOpen = true;
    rig.player->setOpenTimeout(3s);
    rig.player->play("1");
    QTRY_COMPARE(rig.clock.activeTimers(), 1); // the open has begun
    rig.clock.advance(2999);
    QCOMPARE(rig.error->count(), 0);
    QVERIFY(rig.player->isPlaying());
    rig.clock.advance(1);
    QCOMPARE(rig.error->count(), 1);
    QCOMPARE(rig.error->at(0).at(0).toString(), QStringLiteral("No sound output available"));
    QVERIFY(!rig.player->isPlaying());
    QCOMPARE(rig.finished->count(), 0);
    QCOMPARE(rig.clock.activeTimers(), 0);

    {
        std::lock_guard lock(rig.sink->mutex);
        rig.sink->holdOpen = false;
    }
    rig.player->play("0");
    QVERIFY(rig.finished->wait(5000));
    QCOMPARE(rig.steps, QStringLiteral("0"));
    QCOMPARE(rig.error->count(), 1);
}

void TestTonePlayer::destroyedWhilePlaying() {
    Rig rig(true);
    rig.player->play("1234567890");
    QTRY_COMPARE(rig.steps, QStringLiteral("1"));
    // The worker waits on a device that takes nothing; destroying the player lets it go.
    rig.player.reset();
    QCOMPARE(rig.closes(), 1);
}

// The sound card's library is loaded when a stream opens; a machine without it hears why.
void TestTonePlayer::missingSoundLibraryIsSaid() {
    PulseAudioOutput output("libcallnest-no-such-sound.so.0");
    QString error;
    QVERIFY(!output.open(8000, error));
    QVERIFY2(error.startsWith(QStringLiteral(
                 "the sound library libcallnest-no-such-sound.so.0 cannot be loaded")),
             qPrintable(error));
    QVERIFY(
        error.endsWith(QStringLiteral("install libpulse0 to play tones through the sound card")));
    QVERIFY(!output.write(nullptr, 0, error)); // nothing open: nothing written, no crash
    output.close();
}

QTEST_GUILESS_MAIN(TestTonePlayer)
#include "test_toneplayer.moc"
