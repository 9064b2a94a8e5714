/*
 * Backs the clock interfaces with Qt's own timers, reached through one shared instance that hands
 * out single-shot timers and a running millisecond count.
 */
#include "core/clock.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {
class QtClockTimer : public ClockTimer {
public:
    QtClockTimer() {
        m_timer.setSingleShot(true);
        // A precise timer: the hang-up delay and the modem's time-out are user-visible times.
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &ClockTimer::timeout);
    }
    void start(std::chrono::milliseconds interval) override { m_timer.start(interval); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

class QtClock : public Clock {
public:
    // An elapsed timer has no usable reading until it is started, so nowMs() counts from
    // construction, which is the first call of SystemClock().
    QtClock() { m_started.start(); }
    std::unique_ptr<ClockTimer> createTimer() override { return std::make_unique<QtClockTimer>(); }
    qint64 nowMs() const override { return m_started.elapsed(); }

private:
    QElapsedTimer m_started;
};
} // namespace

Clock& SystemClock() {
    static QtClock clock;
    return clock;
}
