#pragma once
// The sound device through PulseAudio's asynchronous API (also served by PipeWire's PulseAudio
// server). The server is the user's default one, or the one PULSE_SERVER names.
//
// A server can stop taking samples at any moment (a suspended sink, a server stopped or gone),
// so nothing here waits on the server without a limit: the stream runs on PulseAudio's own
// thread, and each wait here (for the connection, for room, for the drain) ends at its time-out
// or at interrupt(), whichever comes first. A failed open leaves no thread behind.
//
// The client library is loaded the first time a stream opens, not with the program: it brings a
// dozen codec libraries along, and most users never play tones through the sound card.
#include "platform/audiooutput.h"

#include <atomic>
#include <chrono>
#include <mutex>

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;
struct PulseApi;

class PulseAudioOutput : public AudioOutput {
public:
    // The client library's file name; another name is for the tests of a missing library.
    static constexpr const char* DefaultLibrary = "libpulse.so.0";
    // Silence at the start of each stream: the server's first few milliseconds of a stream are
    // often lost while the sink wakes up, and with them the first tone's fade-in.
    static constexpr std::chrono::milliseconds LeadIn{20};

    explicit PulseAudioOutput(const char* library = DefaultLibrary) : m_library(library) {}
    ~PulseAudioOutput() override;
    PulseAudioOutput(const PulseAudioOutput&) = delete;
    PulseAudioOutput& operator=(const PulseAudioOutput&) = delete;

    // Waits for the connection and the stream at most this long.
    void setOpenTimeout(std::chrono::milliseconds timeout) { m_openTimeout = timeout; }
    // A server that takes no sample for this long has stopped working (write() fails).
    void setStallTimeout(std::chrono::milliseconds timeout) { m_stallTimeout = timeout; }

    bool open(int sampleRate, QString& error) override;
    bool write(const int16_t* samples, qsizetype frames, QString& error) override;
    void discard() override;
    // Waits until what was written has been heard, at most the length of the server's buffer
    // and a half second more.
    bool drain(QString& error) override;
    void close() override;
    void interrupt() override;
    void clearInterrupt() override { m_interrupted = false; }

    // PulseAudio's callbacks: wake whoever waits on the loop (self is the output).
    static void wake(void* self);

private:
    // With the loop locked: waits until done() or the time-out or an interrupt; true when
    // done() holds.
    template <typename Done> bool waitFor(Done done, std::chrono::milliseconds timeout);
    // Where the connection or the stream is on its way to being ready.
    enum class Settled { Not, Ready, Failed };
    // With the loop locked: waits at most the open time-out for state() to settle; true when
    // it is Ready, else why says what went wrong (late when it never settled).
    template <typename State> bool waitUntilSettled(State state, const QString& late, QString& why);
    bool fail(QString& error, const QString& why);
    QString serverError() const;

    const char* m_library;
    const PulseApi* m_api = nullptr;
    std::chrono::milliseconds m_openTimeout{2000};
    std::chrono::milliseconds m_stallTimeout{2000};
    pa_threaded_mainloop* m_loop = nullptr;
    // The loop as interrupt() sees it from another thread while the stream is made or taken
    // down.
    std::mutex m_loopGuard;
    pa_threaded_mainloop* m_interruptLoop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    std::atomic<bool> m_interrupted{false};
    bool m_timedOut = false; // guarded by the loop's lock
};
