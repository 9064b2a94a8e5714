#pragma once
// A clock for tests: time stands still until the test moves it. Timers fire in deadline order
// as time passes, each at its own deadline, so a test can check what happens at 999 ms and at
// 1000 ms without waiting.
//
// With auto-advance on, time also jumps to the next deadline whenever the event loop would
// otherwise block: a wait for the modem then ends as soon as nothing else can happen, and a
// time-out takes no real time. Only for in-process tests: a real process on the other end needs
// real time.
#include "core/clock.h"

#include <QList>
#include <QObject>

#include <optional>

class ManualClock : public Clock {
public:
    ManualClock();
    ~ManualClock() override;

    std::unique_ptr<ClockTimer> createTimer() override;
    qint64 nowMs() const override { return m_now; }

    // Moves time on by ms, firing every timer that falls due on the way.
    void advance(qint64 ms);
    void advance(std::chrono::milliseconds time) { advance(qint64(time.count())); }
    // Jumps to the earliest deadline and fires what is due then; false when no timer runs.
    bool advanceToNext();
    void setAutoAdvance(bool on);
    bool autoAdvance() const { return m_autoAdvance; }
    // Timers running now.
    int activeTimers() const;
    // The earliest deadline of a running timer.
    std::optional<qint64> nextDeadline() const;

private:
    class Timer;
    friend class Timer;
    void onAboutToBlock();

    qint64 m_now = 0;
    quint64 m_sequence = 0;
    QList<Timer*> m_timers;
    bool m_autoAdvance = false;
    bool m_advancePosted = false;
    // Receives the dispatcher's signal and the posted jumps; gone with the clock, so nothing
    // reaches a destroyed clock.
    std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
};
