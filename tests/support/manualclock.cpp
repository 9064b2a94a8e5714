#include "support/manualclock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <limits>

class ManualClock::Timer : public ClockTimer {
public:
    explicit Timer(ManualClock* clock) : m_clock(clock) { m_clock->m_timers.append(this); }
    ~Timer() override {
        if (m_clock) m_clock->m_timers.removeOne(this);
    }
    void start(std::chrono::milliseconds interval) override {
        m_deadline = m_clock->m_now + std::max<qint64>(0, interval.count());
        m_order = ++m_clock->m_sequence; // timers due together fire in the order started
        m_active = true;
        // Due now: it fires on the next pass of the event loop, as a real timer would, without
        // waiting for time to move.
        if (interval.count() <= 0) {
            ManualClock* clock = m_clock;
            QTimer::singleShot(0, clock->m_context.get(), [clock] { clock->advance(0); });
        }
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    void fire() {
        m_active = false;
        emit timeout();
    }

    ManualClock* m_clock;
    qint64 m_deadline = 0;
    quint64 m_order = 0;
    bool m_active = false;
};

ManualClock::ManualClock() = default;

ManualClock::~ManualClock() {
    m_context.reset();
    for (Timer* t : std::as_const(m_timers))
        t->m_clock = nullptr;
}

std::unique_ptr<ClockTimer> ManualClock::createTimer() {
    return std::make_unique<Timer>(this);
}

int ManualClock::activeTimers() const {
    return int(std::count_if(m_timers.begin(), m_timers.end(),
                             [](const Timer* t) { return t->m_active; }));
}

void ManualClock::advance(qint64 ms) {
    const qint64 until = m_now + std::max<qint64>(0, ms);
    for (;;) {
        Timer* next = nullptr;
        for (Timer* t : std::as_const(m_timers))
            if (t->m_active && t->m_deadline <= until &&
                (!next || t->m_deadline < next->m_deadline ||
                 (t->m_deadline == next->m_deadline && t->m_order < next->m_order)))
                next = t;
        if (!next) break;
        m_now = std::max(m_now, next->m_deadline);
        next->fire(); // may start, stop or delete timers
    }
    m_now = until;
}

std::optional<qint64> ManualClock::nextDeadline() const {
    std::optional<qint64> earliest;
    for (const Timer* t : std::as_const(m_timers))
        if (t->m_active && (!earliest || t->m_deadline < *earliest)) earliest = t->m_deadline;
    return earliest;
}

bool ManualClock::advanceToNext() {
    qint64 earliest = std::numeric_limits<qint64>::max();
    for (const Timer* t : std::as_const(m_timers))
        if (t->m_active) earliest = std::min(earliest, t->m_deadline);
    if (earliest == std::numeric_limits<qint64>::max()) return false;
    advance(earliest - m_now);
    return true;
}

void ManualClock::setAutoAdvance(bool on) {
    if (on == m_autoAdvance) return;
    m_autoAdvance = on;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
    if (!dispatcher) return;
    if (on)
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, m_context.get(),
                         [this] { onAboutToBlock(); });
    else
        QObject::disconnect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, m_context.get(),
                            nullptr);
}

// The event loop is about to sleep: nothing else is left to happen before the next deadline,
// so time may jump there. The jump runs as an event of its own, never inside the dispatcher's
// bookkeeping.
void ManualClock::onAboutToBlock() {
    if (!m_autoAdvance || m_advancePosted || activeTimers() == 0) return;
    m_advancePosted = true;
    QMetaObject::invokeMethod(
        m_context.get(),
        [this] {
            m_advancePosted = false;
            if (m_autoAdvance) advanceToNext();
        },
        Qt::QueuedConnection);
}
