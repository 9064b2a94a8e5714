#pragma once
// Touch tones made in software, for lines that have no modem to make them: a dial string
// becomes a plan of steps (a tone or a pause), and a plan becomes 16-bit signed mono PCM.
// The frequency pairs are the keypad's (four rows by four columns); both tones of a pair are
// sent at the same level, and each tone fades in and out so that it starts and stops without
// a click.
#include <QList>
#include <QString>

#include <chrono>
#include <cstdint>

struct ToneTiming {
    std::chrono::milliseconds tone{100};
    std::chrono::milliseconds gap{100}; // silence after every tone
    std::chrono::milliseconds fade{5};  // raised-cosine ramp at each end of a tone
    std::chrono::milliseconds comma{2000};
    // A sound card cannot hear a second dial tone or a quiet answer, so "W" and "@" wait a
    // fixed time instead.
    std::chrono::milliseconds waitForDialTone{2000};
    std::chrono::milliseconds waitForQuiet{5000};
};

struct DialStep {
    enum class Kind {
        Tone,            // symbol is one of 0-9 * # A-D; lasts tone + gap
        Comma,           // ","
        WaitForDialTone, // "W"
        WaitForQuiet,    // "@"
    };
    Kind kind = Kind::Tone;
    QChar symbol;                       // the dial character the step came from
    std::chrono::milliseconds length{}; // tone part (Tone) or the whole pause
    std::chrono::milliseconds gap{};    // silence after a tone; zero for pauses

    bool isPause() const { return kind != Kind::Tone; }
    bool operator==(const DialStep&) const = default;
};

// The two frequencies (Hz) of a keypad symbol (0-9 * # A-D, a-d too); false for anything else.
bool dtmfFrequencies(QChar symbol, int& rowHz, int& columnHz);

// The steps of a dial string, in order. Lower-case a-d and w are taken as upper case; every
// other character that is not a dial character (spaces, hyphens, "T", "P", ";", braces) is
// skipped. The string holds dial characters only: a modem command's leading "DT" must be
// removed first, since "D" is a tone.
QList<DialStep> planDialString(const QString& dial, const ToneTiming& timing = {});

// Frames (samples) a step lasts at a sample rate.
qsizetype stepFrames(const DialStep& step, int sampleRate);

// Renders a plan piece by piece, so that a player can hand a sound device short blocks, note
// where each step starts and change the level while it plays.
class ToneRenderer {
public:
    // sampleRate is clamped to at least 8000 Hz (the lowest rate that carries the top column
    // tone); fade is the ramp at each end of a tone, at most half the tone.
    ToneRenderer(QList<DialStep> plan, int sampleRate,
                 std::chrono::milliseconds fade = ToneTiming{}.fade);

    // Writes up to maxFrames samples of the current step into out and returns how many; a
    // call never runs past the end of a step, so the next call starts the next one. 0 at the
    // end. level is the volume 0..1 (clamped; NaN is silence); a change of level from one call
    // to the next is ramped over a few milliseconds rather than stepped.
    qsizetype render(int16_t* out, qsizetype maxFrames, double level);

    // The step the next rendered sample belongs to, and whether that sample is its first.
    qsizetype stepIndex() const { return m_step; }
    bool atStepStart() const { return m_offset == 0; }
    bool atEnd() const { return m_step >= m_plan.size(); }
    const QList<DialStep>& plan() const { return m_plan; }
    int sampleRate() const { return m_rate; }

private:
    QList<DialStep> m_plan;
    int m_rate;
    qsizetype m_fadeFrames;
    qsizetype m_step = 0;
    qsizetype m_offset = 0; // frames of the current step already rendered
    double m_level = -1;    // level of the last sample; negative before the first
};

// The whole of a plan as one buffer.
QList<int16_t> renderPlan(const QList<DialStep>& plan, int sampleRate, double level,
                          std::chrono::milliseconds fade = ToneTiming{}.fade);
