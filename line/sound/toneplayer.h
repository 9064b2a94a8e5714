#pragma once
// Plays dial strings as touch tones on a sound device. The device is fed from a worker
// thread, so a long entry plays while the window stays responsive, and the timing of every
// tone and pause comes from the device's own clock.
#include "core/tones.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

class AudioOutput;
class Clock;
class ClockTimer;

class TonePlayer : public QObject {
    Q_OBJECT
public:
    using OutputFactory = std::function<std::unique_ptr<AudioOutput>()>;

    // Without a factory the player plays through PulseAudio. The clock times the device's
    // opening; the tones keep the device's own time.
    explicit TonePlayer(Clock& clock, OutputFactory factory = {}, QObject* parent = nullptr);
    ~TonePlayer() override;

    // Taken by the next play(); what is queued keeps the timing it was queued with.
    void setTiming(const ToneTiming& timing) { m_timing = timing; }
    ToneTiming timing() const { return m_timing; }
    void setSampleRate(int rate) { m_sampleRate = rate; }
    int sampleRate() const { return m_sampleRate; }
    // How long the device may take to open before the player gives up on it.
    void setOpenTimeout(std::chrono::milliseconds timeout) { m_openTimeout = timeout; }

    // Plays the dial string after whatever is playing or queued (see planDialString for what
    // it may hold). A string without a dial character queues nothing.
    void play(const QString& dial);
    // Silences the device at once and forgets the queue. No signal of what was stopped
    // arrives afterwards, finished() included.
    void stop();
    // 0..1 (0.5 at first), heard within a tenth of a second, also in the middle of a tone.
    void setVolume(double volume);
    double volume() const;

    // True from play() until finished(), stop() or error().
    bool isPlaying() const { return m_finishPending; }

signals:
    void started(const DialStep& tone);
    void pauseStarted(const DialStep& pause);
    // Everything queued has been heard.
    void finished();
    // The queue is dropped. "No sound output available" when the device cannot be opened (or
    // does not open within the time-out); "Sound output failed" when it stops working.
    void error(const QString& text);

private:
    struct Shared;
    void ensureWorker();
    void abandonWorker();
    void onStepStarted(quint64 job, const DialStep& step);
    void onOpening(quint64 token);
    void onOpened(quint64 token);
    void onIdle(quint64 lastJob);
    void onFailed(quint64 job, const QString& text);
    // worker: the generation of the worker whose open failed.
    void onOpenFailed(quint64 worker, quint64 job, const QString& text);
    void fail(const QString& text);

    OutputFactory m_factory;
    std::shared_ptr<Shared> m_shared;
    quint64 m_workerGeneration = 0; // of the last worker made
    ToneTiming m_timing;
    int m_sampleRate = 48000;
    std::chrono::milliseconds m_openTimeout{3000};
    std::unique_ptr<ClockTimer> m_openTimer;
    quint64 m_openToken = 0;
    double m_volume = 0.5;
    quint64 m_lastJob = 0;     // id of the last job queued
    quint64 m_cancelBelow = 1; // events of jobs with a smaller id are dropped
    bool m_finishPending = false;
};
