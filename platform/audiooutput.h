#pragma once
// A sound device that takes 16-bit signed mono samples. Every call except interrupt() is made
// from one worker thread and may block: open() while the device is found, write() until the
// device has room, drain() until everything written has been heard. None of them may block
// without a limit, and interrupt() ends each of them early.
#include <QString>

#include <cstdint>

class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    // False with a reason (for the log) when there is no device to play on.
    virtual bool open(int sampleRate, QString& error) = 0;
    // Blocks while the device is full, for about one block at most. False with a reason when
    // the device stopped working.
    virtual bool write(const int16_t* samples, qsizetype frames, QString& error) = 0;
    // Throws away what is written but not yet heard, so that a stop is heard at once.
    virtual void discard() = 0;
    virtual bool drain(QString& error) = 0;
    virtual void close() = 0;
    // From any thread: an open, write or drain that waits returns soon (a write then drops
    // what did not fit and returns true; an open fails). An interrupt that finds nothing
    // waiting ends the next write or drain instead.
    virtual void interrupt() {}
    // Forgets an interrupt that found nothing waiting, so that it does not cut the start of
    // new work short (the worker calls it as it begins a string).
    virtual void clearInterrupt() {}
};
