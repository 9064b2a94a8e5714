/*
 * Implements the clock interface on Qt: single-shot timers owned by whoever creates them, and a
 * millisecond count from one shared clock. Timeouts arrive through the Qt event loop of the
 * timer's thread.
 */
#include "platform/clock.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {

class SystemTimer : public ClockTimer {
public:
    SystemTimer() {
        m_timer.setSingleShot(true);
        // Waits between touch tones are seconds long; a coarse timer would be off by up to 5%.
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &ClockTimer::timeout);
    }
    // Starting an active timer restarts its wait with the new interval.
    void start(std::chrono::milliseconds interval) override { m_timer.start(interval); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

class RealClock : public Clock {
public:
    RealClock() { m_elapsed.start(); }
    std::unique_ptr<ClockTimer> createTimer() override { return std::make_unique<SystemTimer>(); }
    qint64 nowMs() const override { return m_elapsed.elapsed(); }

private:
    QElapsedTimer m_elapsed;
};

} // namespace

Clock& SystemClock() {
    // Built on the first call, so nowMs() counts from then.
    static RealClock clock;
    return clock;
}
