/*
 * Keeps simulated time as a plain number and runs timers against it. The clock and its timers
 * share one state, which holds the current time, a start counter and the list of existing timers.
 * Starting a timer only records a deadline; timeouts are emitted from within advance(), on the
 * caller's stack.
 */
#include "manualclock.h"

#include <algorithm>
#include <limits>

class ManualTimer;

struct ManualClock::State {
    qint64 now = 0;
    quint64 nextSequence = 0;
    QList<ManualTimer*> timers;
};

class ManualTimer : public ClockTimer {
public:
    explicit ManualTimer(std::shared_ptr<ManualClock::State> state) : m_state(std::move(state)) {
        m_state->timers.append(this);
    }
    // The list holds bare pointers, so a timer must leave it before its memory goes.
    ~ManualTimer() override { m_state->timers.removeOne(this); }

    void start(std::chrono::milliseconds interval) override {
        // A zero or negative interval is due at once, yet waits for the next advance(), for which
        // 0 ms is enough.
        m_deadline = m_state->now + std::max<qint64>(0, interval.count());
        m_sequence = m_state->nextSequence++;
        m_active = true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

    qint64 deadline() const { return m_deadline; }
    quint64 sequence() const { return m_sequence; }
    void fire() {
        // Cleared before the signal, so that a handler can start this timer again without the
        // restart being undone.
        m_active = false;
        emit timeout();
    }

private:
    std::shared_ptr<ManualClock::State> m_state;
    qint64 m_deadline = 0;
    quint64 m_sequence = 0;
    bool m_active = false;
};

namespace {
ManualTimer* firstDue(const ManualClock::State& state, qint64 until) {
    ManualTimer* best = nullptr;
    for (ManualTimer* t : state.timers) {
        if (!t->isActive() || t->deadline() > until) continue;
        if (!best || t->deadline() < best->deadline() ||
            (t->deadline() == best->deadline() && t->sequence() < best->sequence()))
            best = t;
    }
    return best;
}
} // namespace

ManualClock::ManualClock() : m_state(std::make_shared<State>()) {}
ManualClock::~ManualClock() = default;

std::unique_ptr<ClockTimer> ManualClock::createTimer() {
    return std::make_unique<ManualTimer>(m_state);
}

qint64 ManualClock::nowMs() const {
    return m_state->now;
}

void ManualClock::advance(qint64 ms) {
    const qint64 until = m_state->now + std::max<qint64>(0, ms);
    // The state is held here too: a handler may destroy the clock's last other user.
    const std::shared_ptr<State> state = m_state;
    // Searched afresh each round, since a handler may start, stop or destroy timers. From 100,
    // advance(50) fires a timer due at 130; restarted there for 20, it fires again at 150.
    while (ManualTimer* t = firstDue(*state, until)) {
        state->now = t->deadline();
        t->fire();
    }
    state->now = until;
}

std::optional<qint64> ManualClock::nextDeadline() const {
    ManualTimer* t = firstDue(*m_state, std::numeric_limits<qint64>::max());
    if (!t) return std::nullopt;
    return t->deadline();
}

int ManualClock::activeTimers() const {
    return int(std::count_if(m_state->timers.cbegin(), m_state->timers.cend(),
                             [](const ManualTimer* t) { return t->isActive(); }));
}
