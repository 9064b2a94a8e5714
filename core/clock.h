#pragma once
// Time for everything that waits: the program passes the real clock, tests a manual one.
#include <QObject>
#include <chrono>
#include <memory>

class ClockTimer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Fires timeout() once, after the interval; starting again restarts it.
    virtual void start(std::chrono::milliseconds interval) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
signals:
    void timeout();
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::unique_ptr<ClockTimer> createTimer() = 0;
    // Milliseconds since an arbitrary start, monotonic.
    virtual qint64 nowMs() const = 0;
};

// The real clock: QTimer and QElapsedTimer.
Clock& SystemClock();
