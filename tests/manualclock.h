#pragma once
// A clock that moves only when a test tells it to: advance() fires the timers that fall due,
// one after the other in deadline order, each seeing the time of its own deadline.
#include "platform/clock.h"

#include <QList>

#include <memory>
#include <optional>

class ManualClock : public Clock {
public:
    ManualClock();
    ~ManualClock() override;

    std::unique_ptr<ClockTimer> createTimer() override;
    qint64 nowMs() const override;

    // Moves the time on by ms, firing every timer whose deadline is reached on the way,
    // including timers started by a timeout handler within the same span. Timers due at the
    // same time fire in the order they were started.
    void advance(qint64 ms);
    void advance(std::chrono::milliseconds ms) { advance(qint64(ms.count())); }
    // The earliest deadline of a running timer, if any runs.
    std::optional<qint64> nextDeadline() const;
    int activeTimers() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};
