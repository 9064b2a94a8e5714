/*
 * Plays 16-bit mono samples through PulseAudio, calling the client library through a table of
 * pointers filled by dlopen and dlsym. open() starts a loop thread, connects a context, then a
 * stream on it, and ends by writing a little silence; close() takes these down in reverse. The
 * calling thread holds the loop's lock while it uses them, and waitFor() gives it up to sleep
 * until a callback, the timer or interrupt() signals the loop. The interrupted flag is shared by
 * open(), write(), drain() and interrupt(), and is cleared by whichever call acts on it.
 */
#include "platform/pulseaudiooutput.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/operation.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <QByteArray>
#include <QMutex>

#include <algorithm>
#include <map>
#include <vector>

#include <dlfcn.h>

// The functions the program calls, found in the loaded library.
struct PulseApi {
    // decltype takes each type from PulseAudio's headers without using the function, so the
    // program needs no link to the library, yet calls are still checked against the real
    // signatures.
    decltype(&pa_threaded_mainloop_new) loopNew = nullptr;
    decltype(&pa_threaded_mainloop_free) loopFree = nullptr;
    decltype(&pa_threaded_mainloop_start) loopStart = nullptr;
    decltype(&pa_threaded_mainloop_stop) loopStop = nullptr;
    decltype(&pa_threaded_mainloop_lock) loopLock = nullptr;
    decltype(&pa_threaded_mainloop_unlock) loopUnlock = nullptr;
    decltype(&pa_threaded_mainloop_wait) loopWait = nullptr;
    decltype(&pa_threaded_mainloop_signal) loopSignal = nullptr;
    decltype(&pa_threaded_mainloop_get_api) loopApi = nullptr;
    decltype(&pa_context_new) contextNew = nullptr;
    decltype(&pa_context_unref) contextUnref = nullptr;
    decltype(&pa_context_connect) contextConnect = nullptr;
    decltype(&pa_context_disconnect) contextDisconnect = nullptr;
    decltype(&pa_context_get_state) contextState = nullptr;
    decltype(&pa_context_set_state_callback) contextOnState = nullptr;
    decltype(&pa_context_errno) contextErrno = nullptr;
    // Takes a moment on PulseAudio's own clock, not a delay: add the delay to rtclockNow().
    decltype(&pa_context_rttime_new) contextTimer = nullptr;
    decltype(&pa_stream_new) streamNew = nullptr;
    decltype(&pa_stream_unref) streamUnref = nullptr;
    decltype(&pa_stream_connect_playback) streamConnect = nullptr;
    decltype(&pa_stream_disconnect) streamDisconnect = nullptr;
    decltype(&pa_stream_get_state) streamState = nullptr;
    decltype(&pa_stream_set_state_callback) streamOnState = nullptr;
    decltype(&pa_stream_set_write_callback) streamOnWritable = nullptr;
    decltype(&pa_stream_writable_size) streamWritable = nullptr;
    decltype(&pa_stream_write) streamWrite = nullptr;
    decltype(&pa_stream_flush) streamFlush = nullptr;
    decltype(&pa_stream_drain) streamDrain = nullptr;
    decltype(&pa_operation_get_state) operationState = nullptr;
    decltype(&pa_operation_cancel) operationCancel = nullptr;
    decltype(&pa_operation_unref) operationUnref = nullptr;
    decltype(&pa_strerror) strerror = nullptr;
    decltype(&pa_usec_to_bytes) usecToBytes = nullptr;
    decltype(&pa_rtclock_now) rtclockNow = nullptr;
    // While this is set some pointers may be null, so open() tests it before it calls through the
    // table.
    QString problem; // why the library cannot be used; empty when it can
};

namespace {
// The server's buffer: short, so that a stop or a change of volume is heard within a tenth of
// a second, yet long enough not to run dry on a busy machine.
constexpr pa_usec_t bufferUsec = 80 * 1000;

// Keeps the first missing name only; later look-ups still run but leave the message as it is.
template <typename F> void find(void* handle, const char* name, F& into, QString& problem) {
    into = reinterpret_cast<F>(dlsym(handle, name));
    if (!into && problem.isEmpty())
        problem = QStringLiteral("the sound library has no %1").arg(QLatin1String(name));
}

// Loaded once per library name and kept for the life of the program: the streams of the
// tone player's thread and of the main thread share it.
const PulseApi& loadApi(const char* library) {
    // Held through the whole load, so a second thread asking for the same name waits for a filled
    // table. After that the table is only read, and needs no lock.
    static QMutex mutex;
    static std::map<QByteArray, PulseApi> loaded; // its elements never move
    QMutexLocker lock(&mutex);
    const auto [place, added] = loaded.try_emplace(QByteArray(library));
    PulseApi* api = &place->second;
    // A failed load is remembered too: the same name gives the same problem until the program
    // ends, without another dlopen.
    if (!added) return *api;
    // RTLD_NOW makes a library with unresolvable functions fail here, where it can be reported,
    // and not at a later call. The handle is never closed, since the pointers must stay valid.
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        api->problem = QStringLiteral("the sound library %1 cannot be loaded (%2); install "
                                      "libpulse0 to play tones through the sound card")
                           .arg(QLatin1String(library),
                                why ? QString::fromLocal8Bit(why) : QStringLiteral("unknown"));
        return *api;
    }
    QString& p = api->problem;
    find(handle, "pa_threaded_mainloop_new", api->loopNew, p);
    find(handle, "pa_threaded_mainloop_free", api->loopFree, p);
    find(handle, "pa_threaded_mainloop_start", api->loopStart, p);
    find(handle, "pa_threaded_mainloop_stop", api->loopStop, p);
    find(handle, "pa_threaded_mainloop_lock", api->loopLock, p);
    find(handle, "pa_threaded_mainloop_unlock", api->loopUnlock, p);
    find(handle, "pa_threaded_mainloop_wait", api->loopWait, p);
    find(handle, "pa_threaded_mainloop_signal", api->loopSignal, p);
    find(handle, "pa_threaded_mainloop_get_api", api->loopApi, p);
    find(handle, "pa_context_new", api->contextNew, p);
    find(handle, "pa_context_unref", api->contextUnref, p);
    find(handle, "pa_context_connect", api->contextConnect, p);
    find(handle, "pa_context_disconnect", api->contextDisconnect, p);
    find(handle, "pa_context_get_state", api->contextState, p);
    find(handle, "pa_context_set_state_callback", api->contextOnState, p);
    find(handle, "pa_context_errno", api->contextErrno, p);
    find(handle, "pa_context_rttime_new", api->contextTimer, p);
    find(handle, "pa_stream_new", api->streamNew, p);
    find(handle, "pa_stream_unref", api->streamUnref, p);
    find(handle, "pa_stream_connect_playback", api->streamConnect, p);
    find(handle, "pa_stream_disconnect", api->streamDisconnect, p);
    find(handle, "pa_stream_get_state", api->streamState, p);
    find(handle, "pa_stream_set_state_callback", api->streamOnState, p);
    find(handle, "pa_stream_set_write_callback", api->streamOnWritable, p);
    find(handle, "pa_stream_writable_size", api->streamWritable, p);
    find(handle, "pa_stream_write", api->streamWrite, p);
    find(handle, "pa_stream_flush", api->streamFlush, p);
    find(handle, "pa_stream_drain", api->streamDrain, p);
    find(handle, "pa_operation_get_state", api->operationState, p);
    find(handle, "pa_operation_cancel", api->operationCancel, p);
    find(handle, "pa_operation_unref", api->operationUnref, p);
    find(handle, "pa_strerror", api->strerror, p);
    find(handle, "pa_usec_to_bytes", api->usecToBytes, p);
    find(handle, "pa_rtclock_now", api->rtclockNow, p);
    return *api;
}

// Everything PulseAudio tells the stream about wakes whoever waits on the loop.
void wakeContext(pa_context*, void* self) {
    PulseAudioOutput::wake(self);
}
void wakeStream(pa_stream*, void* self) {
    PulseAudioOutput::wake(self);
}
void wakeWritable(pa_stream*, size_t, void* self) {
    PulseAudioOutput::wake(self);
}
void wakeDone(pa_stream*, int, void* self) {
    PulseAudioOutput::wake(self);
}
} // namespace

// PulseAudio runs its callbacks with the loop's lock held, so this signals without taking it. The
// 0 means it does not wait for the sleeper to respond.
void PulseAudioOutput::wake(void* self) {
    auto* out = static_cast<PulseAudioOutput*>(self);
    out->m_api->loopSignal(out->m_loop, 0);
}

// The callbacks hold a bare pointer to this object, so the loop's thread must end before the
// members go.
PulseAudioOutput::~PulseAudioOutput() {
    close();
}

// Sleeps on the loop and tests done() again after each wake, because one signal serves every event
// and says nothing about which one came. loopWait() releases the lock while it sleeps; the
// callbacks could not run otherwise.
template <typename Done>
bool PulseAudioOutput::waitFor(Done done, std::chrono::milliseconds timeout) {
    const PulseApi& api = *m_api;
    if (done()) return true;
    // Reset under the lock and before the timer exists, so that a time-out of an earlier wait
    // cannot end this one.
    m_timedOut = false;
    const auto onTimer = [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
        auto* out = static_cast<PulseAudioOutput*>(self);
        out->m_timedOut = true;
        out->m_api->loopSignal(out->m_loop, 0);
    };
    pa_time_event* timer = api.contextTimer(
        m_context, api.rtclockNow() + pa_usec_t(std::chrono::microseconds(timeout).count()),
        onTimer, this);
    while (!done() && !m_timedOut && !m_interrupted.load())
        api.loopWait(m_loop);
    // A timer left behind would later set m_timedOut during some other wait.
    if (timer) api.loopApi(m_loop)->time_free(timer);
    // Asked once more, so that a condition met together with the time-out or an interrupt still
    // counts as met.
    return done();
}

template <typename State>
bool PulseAudioOutput::waitUntilSettled(State state, const QString& late, QString& why) {
    // The result is not needed: it is true for Failed as well as Ready, so the state is read again
    // below to tell them apart.
    waitFor([&] { return state() != Settled::Not; }, m_openTimeout);
    switch (state()) {
    case Settled::Ready:
        return true;
    case Settled::Not:
        why = late;
        break;
    case Settled::Failed:
        why = serverError();
        break;
    }
    return false;
}

// Returns false so that a caller can set the message and leave in one statement.
bool PulseAudioOutput::fail(QString& error, const QString& why) {
    error = why;
    return false;
}

// Needs a context. PulseAudio keeps the last error there for streams as well, so stream failures
// are read the same way.
QString PulseAudioOutput::serverError() const {
    return QString::fromUtf8(m_api->strerror(m_api->contextErrno(m_context)));
}

// Each step runs only if those before it succeeded, and why holds the reason of the one that
// failed. All failures after the loop is made go through close(), which copes with a half-built
// state.
bool PulseAudioOutput::open(int sampleRate, QString& error) {
    close();
    const PulseApi& api = loadApi(m_library);
    if (!api.problem.isEmpty()) return fail(error, api.problem);
    // Set before m_loop and m_interruptLoop: close() and interrupt() use the table as soon as they
    // see a loop.
    m_api = &api;
    m_interrupted = false;
    pa_threaded_mainloop* loop = api.loopNew();
    if (!loop) return fail(error, QStringLiteral("the sound server's loop cannot be made"));
    m_loop = loop;
    {
        std::lock_guard guard(m_loopGuard);
        m_interruptLoop = loop;
    }

    // Taken before the thread starts and kept through both connects, so callbacks run only while
    // waitUntilSettled() sleeps.
    api.loopLock(loop);
    m_context = api.contextNew(api.loopApi(loop), "Callnest");
    bool ok = m_context != nullptr;
    QString why = QStringLiteral("the sound server cannot be reached");
    if (ok) {
        api.contextOnState(m_context, wakeContext, this);
        // NOAUTOSPAWN: with no server running the connect fails; the library does not start one.
        ok = api.contextConnect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0;
        if (!ok) why = serverError();
    }
    if (ok) ok = api.loopStart(loop) >= 0;
    if (ok)
        ok = waitUntilSettled(
            [&] {
                const pa_context_state_t s = api.contextState(m_context);
                // READY has to be tested first, since IS_GOOD is true for it too as well as for
                // the steps on the way. An unconnected context is not good and would count as
                // Failed, so the connect must come before this wait.
                return s == PA_CONTEXT_READY   ? Settled::Ready
                       : PA_CONTEXT_IS_GOOD(s) ? Settled::Not
                                               : Settled::Failed;
            },
            QStringLiteral("the sound server did not answer in time"), why);
    pa_sample_spec format{};
    format.format = PA_SAMPLE_S16NE;
    format.rate = static_cast<uint32_t>(sampleRate);
    format.channels = 1;
    if (ok) {
        m_stream = api.streamNew(m_context, "Touch tones", &format, nullptr);
        ok = m_stream != nullptr;
        if (!ok) why = serverError();
    }
    if (ok) {
        // The value -1 leaves a field to the server; only the target length is chosen here. At
        // 8000 samples a second, 80 ms of 2-byte samples is 1280 bytes.
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.tlength = static_cast<uint32_t>(api.usecToBytes(bufferUsec, &format));
        attr.prebuf = static_cast<uint32_t>(-1);
        attr.minreq = static_cast<uint32_t>(-1);
        attr.fragsize = static_cast<uint32_t>(-1);
        api.streamOnState(m_stream, wakeStream, this);
        api.streamOnWritable(m_stream, wakeWritable, this);
        // ADJUST_LATENCY asks the server to fit the device's own latency to the target length,
        // rather than add its buffer on top.
        ok = api.streamConnect(m_stream, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr,
                               nullptr) >= 0;
        if (!ok) why = serverError();
    }
    if (ok)
        ok = waitUntilSettled(
            [&] {
                // As with the context, READY goes before IS_GOOD, which also covers a stream still
                // being created.
                const pa_stream_state_t s = api.streamState(m_stream);
                return s == PA_STREAM_READY   ? Settled::Ready
                       : PA_STREAM_IS_GOOD(s) ? Settled::Not
                                              : Settled::Failed;
            },
            QStringLiteral("the sound server did not open the stream in time"), why);
    // Released before any close(): PulseAudio wants its loop stopped by a thread that does not
    // hold the lock.
    api.loopUnlock(loop);
    // An interrupt leaves the state unsettled, which reads as a late server; this puts the true
    // reason in its place. It matters only when ok is false.
    if (m_interrupted.load()) why = QStringLiteral("interrupted");
    if (!ok) {
        close();
        return fail(error, why);
    }
    // One zero sample per frame: at 8000 a second, 8000 * 20 / 1000 = 160 samples.
    const std::vector<int16_t> silence(size_t(sampleRate) * LeadIn.count() / 1000, 0);
    if (!write(silence.data(), qsizetype(silence.size()), error)) {
        // The stream is no use: its loop's thread goes with it, as with any failed open.
        close();
        return false;
    }
    return true;
}

// Feeds the server as much as it has room for, then waits for more room. The stall time-out starts
// anew with each wait, so a long write may take far longer than it as long as samples keep being
// taken.
bool PulseAudioOutput::write(const int16_t* samples, qsizetype frames, QString& error) {
    if (!m_stream) return false;
    const PulseApi& api = *m_api;
    const char* data = reinterpret_cast<const char*>(samples);
    size_t left = size_t(frames) * sizeof(int16_t);
    api.loopLock(m_loop);
    bool ok = true;
    while (left > 0) {
        size_t room = 0;
        const auto hasRoom = [&] {
            // A dead stream ends the wait at once instead of running into the time-out; the check
            // after the wait turns it into an error.
            if (!PA_STREAM_IS_GOOD(api.streamState(m_stream))) return true;
            // Sets room as a side effect. waitFor() calls this last before it returns, so the
            // value used below is fresh.
            room = api.streamWritable(m_stream);
            return room != size_t(-1) && room >= sizeof(int16_t);
        };
        if (!waitFor(hasRoom, m_stallTimeout) || m_interrupted.load()) {
            // An interrupted write drops what did not fit, as a flushed device would.
            ok = m_interrupted.exchange(false);
            if (!ok) error = QStringLiteral("the sound server takes no samples");
            break;
        }
        if (!PA_STREAM_IS_GOOD(api.streamState(m_stream)) || room == size_t(-1)) {
            error = serverError();
            ok = false;
            break;
        }
        // Clears the lowest bit to keep samples whole: room for 1001 bytes takes 1000.
        const size_t n = std::min(left, room) & ~size_t(1);
        if (n == 0) break;
        // No free function is given, so the library copies the bytes and the caller may reuse its
        // buffer. Offset 0 with SEEK_RELATIVE appends to what was written before.
        if (api.streamWrite(m_stream, data, n, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
            error = serverError();
            ok = false;
            break;
        }
        data += n;
        left -= n;
    }
    api.loopUnlock(m_loop);
    return ok;
}

void PulseAudioOutput::discard() {
    // What was interrupted is thrown away now.
    m_interrupted = false;
    if (!m_stream) return;
    m_api->loopLock(m_loop);
    // Not waited for: the server throws the samples away when it gets round to it.
    if (pa_operation* op = m_api->streamFlush(m_stream, nullptr, nullptr))
        m_api->operationUnref(op);
    m_api->loopUnlock(m_loop);
}

bool PulseAudioOutput::drain(QString& error) {
    if (!m_stream) return true;
    const PulseApi& api = *m_api;
    api.loopLock(m_loop);
    bool ok = true;
    // wakeDone is what ends the sleep below; without it a finished drain would go unnoticed until
    // another event or the time-out.
    pa_operation* op = api.streamDrain(m_stream, wakeDone, this);
    if (!op) {
        error = serverError();
        ok = false;
    } else {
        // A cancelled operation counts as over too, so the wait does not go on for one that will
        // never finish.
        const auto done = [&] { return api.operationState(op) != PA_OPERATION_RUNNING; };
        // 80 ms of buffer plus 500 ms of grace: 580 ms.
        const std::chrono::milliseconds limit =
            std::chrono::milliseconds(bufferUsec / 1000) + std::chrono::milliseconds(500);
        if (!waitFor(done, limit)) {
            // Stops the callback from being called for a drain nobody waits for any more.
            api.operationCancel(op);
            // An interrupted drain counts as success and uses up the interrupt; only a real
            // time-out is an error.
            if (!m_interrupted.exchange(false)) {
                error = QStringLiteral("the sound server did not play out in time");
                ok = false;
            }
        }
        api.operationUnref(op);
    }
    api.loopUnlock(m_loop);
    return ok;
}

// Does nothing without a loop, so it may be called repeatedly. The caller must not hold the loop's
// lock.
void PulseAudioOutput::close() {
    if (!m_loop) return;
    const PulseApi& api = *m_api;
    pa_threaded_mainloop* loop = m_loop;
    {
        // Waits for an interrupt() under way to finish with the loop; later ones find null.
        // Without this, interrupt() could lock a loop already freed below.
        std::lock_guard guard(m_loopGuard);
        m_interruptLoop = nullptr;
    }
    // The loop's thread ends first, so that no callback runs while the objects go.
    api.loopStop(loop);
    if (m_stream) {
        // Callbacks are taken off first, since disconnecting may change the state and would call
        // back into this object.
        api.streamOnState(m_stream, nullptr, nullptr);
        api.streamOnWritable(m_stream, nullptr, nullptr);
        api.streamDisconnect(m_stream);
        api.streamUnref(m_stream);
        m_stream = nullptr;
    }
    // Goes after the stream, which was made on it, and before the loop whose API it was given.
    if (m_context) {
        api.contextOnState(m_context, nullptr, nullptr);
        api.contextDisconnect(m_context);
        api.contextUnref(m_context);
        m_context = nullptr;
    }
    api.loopFree(loop);
    m_loop = nullptr;
}

// May be called from another thread. The flag is set before the loop is looked for, so a wait that
// has not started yet sees it as well.
void PulseAudioOutput::interrupt() {
    m_interrupted = true;
    std::lock_guard guard(m_loopGuard);
    if (!m_interruptLoop) return;
    // The waiter tests the flag with this lock held, so the signal cannot fall between its test
    // and its sleep and be lost. The order is m_loopGuard, then the loop's lock; taking them the
    // other way round elsewhere could deadlock.
    m_api->loopLock(m_interruptLoop);
    m_api->loopSignal(m_interruptLoop, 0);
    m_api->loopUnlock(m_interruptLoop);
}
