/*
 * Turns dial characters into timed steps and synthesises the steps as samples. planDialString
 * looks each character up in the keypad table, and ToneRenderer then works through the plan,
 * keeping the step, the offset inside it and the last level between calls. That state lets a
 * caller use blocks of whatever size it likes without breaking a tone's waveform. renderPlan
 * drives the same renderer until it returns 0.
 */
#include "core/tones.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr int rowHz[4] = {697, 770, 852, 941};
constexpr int columnHz[4] = {1209, 1336, 1477, 1633};
// The keypad, row by row.
constexpr char keypad[4][5] = {"123A", "456B", "789C", "*0#D"};

// Each of the two tones peaks at half of full scale, so their sum never clips at level 1.
constexpr double componentPeak = 0.5 * 32767.0;

// Rounds to the nearest frame: 5 ms at 11025 Hz is 55.125, giving 55. The product is taken in long
// long so that long pauses do not overflow int.
qsizetype framesOf(std::chrono::milliseconds length, int rate) {
    if (length.count() <= 0) return 0;
    return static_cast<qsizetype>((static_cast<long long>(length.count()) * rate + 500) / 1000);
}

double clampLevel(double level) {
    if (!(level > 0)) return 0; // NaN too
    return std::min(level, 1.0);
}
} // namespace

bool dtmfFrequencies(QChar symbol, int& row, int& column) {
    const char c = static_cast<char>(symbol.toUpper().unicode());
    // Tests the full code unit, because the cast above keeps only the low byte: U+0130 would
    // otherwise pass as "0".
    if (symbol.unicode() > 127) return false;
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            if (keypad[r][k] == c) {
                row = rowHz[r];
                column = columnHz[k];
                return true;
            }
    return false;
}

QList<DialStep> planDialString(const QString& dial, const ToneTiming& timing) {
    QList<DialStep> steps;
    for (QChar ch : dial) {
        const QChar c = ch.toUpper();
        int row = 0, column = 0;
        if (dtmfFrequencies(c, row, column))
            steps.append({DialStep::Kind::Tone, c, timing.tone, timing.gap});
        else if (c == u',')
            steps.append({DialStep::Kind::Comma, c, timing.comma, {}});
        else if (c == u'W')
            steps.append({DialStep::Kind::WaitForDialTone, c, timing.waitForDialTone, {}});
        else if (c == u'@')
            steps.append({DialStep::Kind::WaitForQuiet, c, timing.waitForQuiet, {}});
    }
    return steps;
}

qsizetype stepFrames(const DialStep& step, int sampleRate) {
    return framesOf(step.length, sampleRate) + framesOf(step.gap, sampleRate);
}

// m_fadeFrames is computed from m_rate, so m_rate must stay declared before it in the class.
ToneRenderer::ToneRenderer(QList<DialStep> plan, int sampleRate, std::chrono::milliseconds fade)
    : m_plan(std::move(plan)), m_rate(std::max(sampleRate, 8000)),
      m_fadeFrames(framesOf(fade, m_rate)) {}

qsizetype ToneRenderer::render(int16_t* out, qsizetype maxFrames, double level) {
    // Empty steps (a zero-length pause) would stop a caller that takes 0 as the end.
    while (!atEnd() && stepFrames(m_plan[m_step], m_rate) == 0)
        ++m_step;
    if (atEnd() || maxFrames <= 0) return 0;

    const DialStep& step = m_plan[m_step];
    const qsizetype total = stepFrames(step, m_rate);
    const qsizetype toneFrames = step.isPause() ? 0 : framesOf(step.length, m_rate);
    const qsizetype n = std::min(maxFrames, total - m_offset);

    const double target = clampLevel(level);
    const double from = m_level < 0 ? target : m_level;
    // About 5 ms (220 frames at 44100 Hz), but no longer than this block, so the target is reached
    // before m_level records it.
    const qsizetype ramp = std::min<qsizetype>(n, std::max<qsizetype>(1, m_rate / 200));

    int row = 0, column = 0;
    dtmfFrequencies(step.symbol, row, column);
    // Half the tone at most, so the two ramps cannot overlap. A fade of 0 never enters the
    // division below.
    const qsizetype fade = std::min(m_fadeFrames, toneFrames / 2);
    const double w1 = 2 * std::numbers::pi * row / m_rate;
    const double w2 = 2 * std::numbers::pi * column / m_rate;

    for (qsizetype k = 0; k < n; ++k) {
        // Phase and envelope follow the position in the step, not in the block, so consecutive
        // blocks join seamlessly.
        const qsizetype i = m_offset + k;
        if (i >= toneFrames) {
            out[k] = 0;
            continue;
        }
        double envelope = 1;
        const qsizetype fromEdge = std::min(i, toneFrames - 1 - i);
        if (fromEdge < fade) envelope = 0.5 * (1 - std::cos(std::numbers::pi * fromEdge / fade));
        const double gain = k < ramp ? from + (target - from) * (k + 1) / ramp : target;
        const double v =
            componentPeak * gain * envelope *
            (std::sin(w1 * static_cast<double>(i)) + std::sin(w2 * static_cast<double>(i)));
        out[k] = static_cast<int16_t>(std::lround(std::clamp(v, -32767.0, 32767.0)));
    }
    m_level = target;
    m_offset += n;
    if (m_offset >= total) {
        ++m_step;
        m_offset = 0;
    }
    return n;
}

QList<int16_t> renderPlan(const QList<DialStep>& plan, int sampleRate, double level,
                          std::chrono::milliseconds fade) {
    ToneRenderer renderer(plan, sampleRate, fade);
    qsizetype total = 0;
    // Sized at the renderer's own rate, which may be higher than the argument: 4000 becomes 8000.
    for (const DialStep& step : plan)
        total += stepFrames(step, renderer.sampleRate());
    QList<int16_t> samples(total);
    qsizetype at = 0;
    while (qsizetype n = renderer.render(samples.data() + at, total - at, level))
        at += n;
    samples.resize(at);
    return samples;
}
