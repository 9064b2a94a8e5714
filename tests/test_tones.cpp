// Touch tones made in software: the plan of a dial string and the samples of each step,
// checked with a Goertzel detector of our own.
#include "core/tones.h"

#include <QTest>

#include <cmath>
#include <numbers>

using namespace std::chrono_literals;

namespace {
constexpr int keypadHz[8] = {697, 770, 852, 941, 1209, 1336, 1477, 1633};
constexpr double componentPeak = 0.5 * 32767.0;

// Amplitude of one frequency in samples [from, to), Hann-windowed so that the neighbouring
// keypad tones (73 Hz apart at the closest) do not leak into each other.
double amplitudeAt(const QList<int16_t>& x, qsizetype from, qsizetype to, double hz, int rate) {
    const qsizetype n = to - from;
    const double w = 2 * std::numbers::pi * hz / rate;
    const double coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const double hann = 0.5 * (1 - std::cos(2 * std::numbers::pi * i / (n - 1)));
        const double s = x[from + i] * hann + coeff * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return 4 * std::sqrt(std::max(power, 0.0)) / n; // 0.5 is the Hann window's gain
}

bool silent(const QList<int16_t>& x, qsizetype from, qsizetype to) {
    for (qsizetype i = from; i < to; ++i)
        if (x[i] != 0) return false;
    return true;
}

qsizetype frames(std::chrono::milliseconds ms, int rate) {
    return ms.count() * rate / 1000;
}
} // namespace

class TestTones : public QObject {
    Q_OBJECT
private slots:
    void plan_data();
    void plan();
    void pairs_data();
    void pairs();
    void timing_data();
    void timing();
    void fadesAtBothEnds();
    void pausesAreSilent();
    void levelScales_data();
    void levelScales();
    void rendererKeepsStepsApartAndRampsLevel();
};

void TestTones::plan_data() {
    QTest::addColumn<QString>("dial");
    QTest::addColumn<QString>("symbols"); // the steps' symbols in order
    QTest::newRow("digits and keys") << "0123456789*#ABCD"
                                     << "0123456789*#ABCD";
    QTest::newRow("lower-case keys and wait") << "abcdw"
                                              << "ABCDW";
    QTest::newRow("punctuation and modem letters skipped") << "1-800 (555) T;P!x{}"
                                                           << "1800555";
    QTest::newRow("pauses kept in place") << ",1W2@3,"
                                          << ",1W2@3,";
    QTest::newRow("nothing to dial") << "--- ()"
                                     << "";
}

void TestTones::plan() {
    QFETCH(QString, dial);
    QFETCH(QString, symbols);
    ToneTiming timing;
    timing.tone = 70ms;
    timing.gap = 30ms;
    timing.comma = 1500ms;
    timing.waitForDialTone = 3000ms;
    timing.waitForQuiet = 4000ms;
    const QList<DialStep> steps = planDialString(dial, timing);
    QString got;
    for (const DialStep& step : steps) {
        got += step.symbol;
        switch (step.kind) {
        case DialStep::Kind::Tone:
            QCOMPARE(step.length, 70ms);
            QCOMPARE(step.gap, 30ms);
            break;
        case DialStep::Kind::Comma:
            QCOMPARE(step.symbol, QChar(u','));
            QCOMPARE(step.length, 1500ms);
            break;
        case DialStep::Kind::WaitForDialTone:
            QCOMPARE(step.symbol, QChar(u'W'));
            QCOMPARE(step.length, 3000ms);
            break;
        case DialStep::Kind::WaitForQuiet:
            QCOMPARE(step.symbol, QChar(u'@'));
            QCOMPARE(step.length, 4000ms);
            break;
        }
        if (step.isPause()) QCOMPARE(step.gap, 0ms);
    }
    QCOMPARE(got, symbols);
}

void TestTones::pairs_data() {
    QTest::addColumn<QChar>("symbol");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    const char* keys = "123A456B789C*0#D";
    for (int i = 0; i < 16; ++i)
        QTest::newRow(QByteArray(1, keys[i]).constData())
            << QChar(keys[i]) << keypadHz[i / 4] << keypadHz[4 + i % 4];
    QTest::newRow("lower-case d") << QChar(u'd') << 941 << 1633;
}

void TestTones::pairs() {
    QFETCH(QChar, symbol);
    QFETCH(int, row);
    QFETCH(int, column);
    const int rate = 48000;
    const QList<int16_t> x = renderPlan(planDialString(QString(symbol)), rate, 1.0);
    // The steady part of the tone, past both fades.
    const qsizetype from = frames(10ms, rate), to = frames(90ms, rate);
    for (int hz : keypadHz) {
        const double a = amplitudeAt(x, from, to, hz, rate);
        if (hz == row || hz == column)
            QVERIFY2(std::abs(a - componentPeak) < 0.03 * componentPeak,
                     qPrintable(QStringLiteral("%1 Hz at %2").arg(hz).arg(a)));
        else
            QVERIFY2(a < 0.01 * componentPeak,
                     qPrintable(QStringLiteral("%1 Hz leaks %2").arg(hz).arg(a)));
    }
}

void TestTones::timing_data() {
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("toneMs");
    QTest::addColumn<int>("gapMs");
    QTest::newRow("defaults at 48 kHz") << 48000 << 100 << 100;
    QTest::newRow("short tones at 8 kHz") << 8000 << 40 << 60;
    QTest::newRow("22.05 kHz, odd lengths") << 22050 << 73 << 27;
}

void TestTones::timing() {
    QFETCH(int, rate);
    QFETCH(int, toneMs);
    QFETCH(int, gapMs);
    ToneTiming timing;
    timing.tone = std::chrono::milliseconds(toneMs);
    timing.gap = std::chrono::milliseconds(gapMs);
    const QList<int16_t> x = renderPlan(planDialString("159", timing), rate, 1.0);
    const qsizetype tone = frames(timing.tone, rate), step = frames(timing.tone + timing.gap, rate);
    QVERIFY(std::abs(x.size() - 3 * step) <= 3);
    for (int k = 0; k < 3; ++k) {
        // Sound from the first samples of the step to its last tone samples, then silence
        // until the next step. The fades round a few samples at each end to zero: a tenth of
        // a millisecond is allowed.
        const qsizetype slack = 2 + rate / 10000;
        const qsizetype at = k * step;
        qsizetype first = at, last = at + step - 1;
        while (first < x.size() && x[first] == 0)
            ++first;
        while (last > at && x[last] == 0)
            --last;
        QVERIFY2(first - at <= slack, qPrintable(QString::number(first - at)));
        QVERIFY2(std::abs(last - at - (tone - 1)) <= slack, qPrintable(QString::number(last - at)));
        QVERIFY(silent(x, at + tone + 1, at + step));
    }
}

void TestTones::fadesAtBothEnds() {
    const int rate = 48000;
    const QList<int16_t> x = renderPlan(planDialString("8"), rate, 1.0);
    // The same tone held for a second has no fade where the short one ends, so the ratio of
    // the two is the short tone's envelope.
    ToneTiming held;
    held.tone = 1000ms;
    const QList<int16_t> ref = renderPlan(planDialString("8", held), rate, 1.0);
    const qsizetype ms = frames(1ms, rate), tone = frames(100ms, rate);
    double previous = 0;
    bool rising = true;
    for (qsizetype i = 0; i < tone; ++i) {
        if (std::abs(ref[i]) < 4000) continue; // near a zero crossing the ratio says little
        const double r = double(x[i]) / ref[i];
        if (i < 5 * ms || i >= tone - 5 * ms) {
            QVERIFY2(r > -0.01 && r < 1.01, qPrintable(QString::number(r)));
            if (i < ms || i >= tone - ms) QVERIFY2(r < 0.2, qPrintable(QString::number(i)));
            if (rising && i >= tone - 5 * ms) {
                rising = false;
                previous = 1;
            }
            QVERIFY2(rising ? r >= previous - 0.02 : r <= previous + 0.02,
                     qPrintable(QStringLiteral("%1 at %2").arg(r).arg(i)));
            previous = r;
        } else {
            QVERIFY2(std::abs(r - 1) < 0.01, qPrintable(QStringLiteral("%1 at %2").arg(r).arg(i)));
        }
    }
    // No step at either end: no sample-to-sample jump anywhere is larger than the steady
    // tone's own.
    int steadyJump = 0, worstJump = 0;
    for (qsizetype i = 1; i < x.size(); ++i) {
        const int jump = std::abs(x[i] - x[i - 1]);
        worstJump = std::max(worstJump, jump);
        if (i > 20 * ms && i < 80 * ms) steadyJump = std::max(steadyJump, jump);
    }
    QVERIFY2(worstJump <= steadyJump,
             qPrintable(QStringLiteral("%1 > %2").arg(worstJump).arg(steadyJump)));
}

void TestTones::pausesAreSilent() {
    const int rate = 16000;
    ToneTiming timing;
    timing.comma = 300ms;
    timing.waitForDialTone = 200ms;
    timing.waitForQuiet = 100ms;
    const QList<DialStep> plan = planDialString("1,W@2", timing);
    const QList<int16_t> x = renderPlan(plan, rate, 1.0);
    const qsizetype step = frames(200ms, rate);
    const qsizetype pauses = frames(600ms, rate);
    QCOMPARE(x.size(), 2 * step + pauses);
    QVERIFY(!silent(x, 0, step));
    QVERIFY(silent(x, frames(101ms, rate), step + pauses));
    QVERIFY(!silent(x, step + pauses, 2 * step + pauses));
    // A pause of no length is no pause, and does not end the plan early.
    timing.comma = 0ms;
    QCOMPARE(renderPlan(planDialString("1,2", timing), rate, 1.0).size(), 2 * step);
}

void TestTones::levelScales_data() {
    QTest::addColumn<double>("level");
    QTest::addColumn<double>("expected");
    QTest::newRow("full") << 1.0 << 1.0;
    QTest::newRow("half") << 0.5 << 0.5;
    QTest::newRow("a tenth") << 0.1 << 0.1;
    QTest::newRow("off") << 0.0 << 0.0;
    QTest::newRow("above full is full") << 1.7 << 1.0;
    QTest::newRow("negative is off") << -0.5 << 0.0;
    QTest::newRow("not a number is off") << std::nan("") << 0.0;
}

void TestTones::levelScales() {
    QFETCH(double, level);
    QFETCH(double, expected);
    const int rate = 48000;
    const QList<int16_t> x = renderPlan(planDialString("#"), rate, level);
    const double a = amplitudeAt(x, frames(10ms, rate), frames(90ms, rate), 1477, rate);
    QVERIFY2(std::abs(a - expected * componentPeak) < 0.03 * componentPeak + 1,
             qPrintable(QString::number(a)));
}

void TestTones::rendererKeepsStepsApartAndRampsLevel() {
    const int rate = 48000;
    ToneRenderer renderer(planDialString("4,5"), rate);
    QList<int16_t> block(100000);
    // Each call stops at the end of its step, whatever room it is given.
    QCOMPARE(renderer.render(block.data(), block.size(), 1.0), frames(200ms, rate));
    QCOMPARE(renderer.stepIndex(), 1);
    QVERIFY(renderer.atStepStart());
    QCOMPARE(renderer.render(block.data(), block.size(), 1.0), frames(2000ms, rate));
    // A change of level in the middle of a tone: no jump larger than the tone's own, and the
    // new level once the ramp is over.
    QList<int16_t> x;
    for (double level : {1.0, 0.25}) {
        const qsizetype n = renderer.render(block.data(), frames(50ms, rate), level);
        x.append(QList<int16_t>(block.begin(), block.begin() + n));
    }
    const qsizetype half = frames(50ms, rate);
    int before = 0, across = 0;
    for (qsizetype i = 1; i < x.size(); ++i) {
        const int jump = std::abs(x[i] - x[i - 1]);
        if (i > frames(10ms, rate) && i < half) before = std::max(before, jump);
        if (i >= half - 2 && i < half + frames(10ms, rate)) across = std::max(across, jump);
    }
    QVERIFY(across <= before);
    const double a =
        amplitudeAt(x, half + frames(10ms, rate), x.size() - frames(6ms, rate), 1336, rate);
    QVERIFY2(std::abs(a - 0.25 * componentPeak) < 0.05 * componentPeak,
             qPrintable(QString::number(a)));
    QVERIFY(renderer.render(block.data(), block.size(), 1.0) > 0);
    QVERIFY(renderer.atEnd());
    QCOMPARE(renderer.render(block.data(), block.size(), 1.0), 0);
}

QTEST_APPLESS_MAIN(TestTones)
#include "test_tones.moc"
