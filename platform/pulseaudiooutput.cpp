#include "platform/pulseaudiooutput.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <QMutex>

#include <map>

#include <dlfcn.h>

// The functions the program calls, found in the loaded library (pa_strerror and
// pa_usec_to_bytes come from libpulse, which the simple library loads with it).
struct PulseApi {
    decltype(&pa_simple_new) simpleNew = nullptr;
    decltype(&pa_simple_write) simpleWrite = nullptr;
    decltype(&pa_simple_flush) simpleFlush = nullptr;
    decltype(&pa_simple_drain) simpleDrain = nullptr;
    decltype(&pa_simple_free) simpleFree = nullptr;
    decltype(&pa_strerror) strerror = nullptr;
    decltype(&pa_usec_to_bytes) usecToBytes = nullptr;
    QString problem; // why the library cannot be used; empty when it can
};

namespace {
// The server's buffer: short, so that a stop or a change of volume is heard within a tenth of
// a second, yet long enough not to run dry on a busy machine.
constexpr pa_usec_t bufferUsec = 80 * 1000;

template <typename F>
bool find(void* handle, const char* name, F& into, QString& problem) {
    into = reinterpret_cast<F>(dlsym(handle, name));
    if (!into && problem.isEmpty())
        problem = QStringLiteral("the sound library has no %1").arg(QLatin1String(name));
    return into != nullptr;
}

// Loaded once per library name and kept for the life of the program: the streams of the
// tone player's thread and of the main thread share it.
const PulseApi& loadApi(const char* library) {
    static QMutex mutex;
    static std::map<QByteArray, PulseApi> loaded; // its elements never move
    QMutexLocker lock(&mutex);
    const auto [place, added] = loaded.try_emplace(QByteArray(library));
    PulseApi* api = &place->second;
    if (!added) return *api;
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
    find(handle, "pa_simple_new", api->simpleNew, p);
    find(handle, "pa_simple_write", api->simpleWrite, p);
    find(handle, "pa_simple_flush", api->simpleFlush, p);
    find(handle, "pa_simple_drain", api->simpleDrain, p);
    find(handle, "pa_simple_free", api->simpleFree, p);
    find(handle, "pa_strerror", api->strerror, p);
    find(handle, "pa_usec_to_bytes", api->usecToBytes, p);
    return *api;
}

// The sound server's words for an error code.
QString reason(const PulseApi& api, int code) {
    return QString::fromUtf8(api.strerror(code));
}
} // namespace

PulseAudioOutput::~PulseAudioOutput() {
    close();
}

bool PulseAudioOutput::open(int sampleRate, QString& error) {
    close();
    const PulseApi& api = loadApi(m_library);
    if (!api.problem.isEmpty()) {
        error = api.problem;
        return false;
    }
    m_api = &api;
    pa_sample_spec format{};
    format.format = PA_SAMPLE_S16NE;
    format.rate = static_cast<uint32_t>(sampleRate);
    format.channels = 1;
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(api.usecToBytes(bufferUsec, &format));
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(-1);
    int code = 0;
    m_stream = api.simpleNew(nullptr, "Callnest", PA_STREAM_PLAYBACK, nullptr, "Touch tones",
                             &format, nullptr, &attr, &code);
    if (!m_stream) error = reason(api, code);
    return m_stream != nullptr;
}

bool PulseAudioOutput::write(const int16_t* samples, qsizetype frames, QString& error) {
    int code = 0;
    if (!m_stream) return false;
    if (m_api->simpleWrite(m_stream, samples, static_cast<size_t>(frames) * sizeof(int16_t),
                           &code) < 0) {
        error = reason(*m_api, code);
        return false;
    }
    return true;
}

void PulseAudioOutput::discard() {
    int code = 0;
    if (m_stream) m_api->simpleFlush(m_stream, &code);
}

bool PulseAudioOutput::drain(QString& error) {
    int code = 0;
    if (m_stream && m_api->simpleDrain(m_stream, &code) < 0) {
        error = reason(*m_api, code);
        return false;
    }
    return true;
}

void PulseAudioOutput::close() {
    if (m_stream) m_api->simpleFree(m_stream);
    m_stream = nullptr;
}
