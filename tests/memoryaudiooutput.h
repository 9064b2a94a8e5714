#pragma once
// A sound device in memory for the tone player's tests: it keeps every sample written, and it
// either takes samples as fast as they come or only as many as the test lets through, so a
// test decides when a tone "has been heard" instead of waiting for it.
#include "platform/audiooutput.h"

#include <QList>

#include <condition_variable>
#include <memory>
#include <mutex>

struct MemorySink {
    std::mutex mutex;
    std::condition_variable changed;
    QList<int16_t> samples;
    int rate = 0;
    int opens = 0;
    int closes = 0;
    int discards = 0;
    bool gated = false;      // writes wait for allow()
    qsizetype allowance = 0; // frames a gated sink still takes
    bool interrupted = false;
    bool failOpen = false;
    bool holdOpen = false;    // open() waits until the player interrupts it, as a hung server
    qsizetype failAfter = -1; // a write past this many frames fails; -1 never

    // Lets a gated sink take this many more frames.
    void allow(qsizetype frames) {
        std::lock_guard lock(mutex);
        allowance += frames;
        changed.notify_all();
    }
    qsizetype written() {
        std::lock_guard lock(mutex);
        return samples.size();
    }
    QList<int16_t> take() {
        std::lock_guard lock(mutex);
        return std::exchange(samples, {});
    }
};

class MemoryAudioOutput : public AudioOutput {
public:
    explicit MemoryAudioOutput(std::shared_ptr<MemorySink> sink) : m_sink(std::move(sink)) {}

    bool open(int sampleRate, QString& error) override {
        std::unique_lock lock(m_sink->mutex);
        m_sink->interrupted = false;
        if (m_sink->holdOpen) {
            m_sink->changed.wait(lock, [this] { return m_sink->interrupted; });
            m_sink->interrupted = false;
            error = QStringLiteral("interrupted");
            return false;
        }
        if (m_sink->failOpen) {
            error = QStringLiteral("no device");
            return false;
        }
        m_sink->rate = sampleRate;
        ++m_sink->opens;
        return true;
    }
    bool write(const int16_t* samples, qsizetype frames, QString& error) override {
        std::unique_lock lock(m_sink->mutex);
        MemorySink& s = *m_sink;
        if (s.failAfter >= 0 && s.samples.size() + frames > s.failAfter) {
            error = QStringLiteral("device gone");
            return false;
        }
        for (qsizetype done = 0; done < frames;) {
            if (s.gated) {
                s.changed.wait(lock, [&] { return s.allowance > 0 || s.interrupted; });
                if (s.interrupted) {
                    s.interrupted = false;
                    return true; // what did not fit is dropped, as a flushed device would
                }
            }
            const qsizetype n = s.gated ? std::min(frames - done, s.allowance) : frames - done;
            s.samples.append(QList<int16_t>(samples + done, samples + done + n));
            if (s.gated) s.allowance -= n;
            done += n;
        }
        return true;
    }
    void discard() override {
        std::lock_guard lock(m_sink->mutex);
        m_sink->interrupted = false;
        ++m_sink->discards;
    }
    bool drain(QString&) override { return true; }
    void close() override {
        std::lock_guard lock(m_sink->mutex);
        ++m_sink->closes;
    }
    void interrupt() override {
        std::lock_guard lock(m_sink->mutex);
        m_sink->interrupted = true;
        m_sink->changed.notify_all();
    }
    void clearInterrupt() override {
        std::lock_guard lock(m_sink->mutex);
        m_sink->interrupted = false;
    }

private:
    std::shared_ptr<MemorySink> m_sink;
};
