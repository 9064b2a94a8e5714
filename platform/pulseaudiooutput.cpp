#include "platform/pulseaudiooutput.h"

#include <pulse/error.h>
#include <pulse/simple.h>

namespace {
// The server's buffer: short, so that a stop or a change of volume is heard within a tenth of
// a second, yet long enough not to run dry on a busy machine.
constexpr pa_usec_t bufferUsec = 80 * 1000;

QString reason(int code) {
    return QString::fromUtf8(pa_strerror(code));
}
} // namespace

PulseAudioOutput::~PulseAudioOutput() {
    close();
}

bool PulseAudioOutput::open(int sampleRate, QString& error) {
    close();
    pa_sample_spec format{};
    format.format = PA_SAMPLE_S16NE;
    format.rate = static_cast<uint32_t>(sampleRate);
    format.channels = 1;
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(bufferUsec, &format));
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(-1);
    int code = 0;
    m_stream = pa_simple_new(nullptr, "Callnest", PA_STREAM_PLAYBACK, nullptr, "Touch tones", &format,
                             nullptr, &attr, &code);
    if (!m_stream) error = reason(code);
    return m_stream != nullptr;
}

bool PulseAudioOutput::write(const int16_t* samples, qsizetype frames, QString& error) {
    int code = 0;
    if (!m_stream) return false;
    if (pa_simple_write(m_stream, samples, static_cast<size_t>(frames) * sizeof(int16_t), &code) <
        0) {
        error = reason(code);
        return false;
    }
    return true;
}

void PulseAudioOutput::discard() {
    int code = 0;
    if (m_stream) pa_simple_flush(m_stream, &code);
}

bool PulseAudioOutput::drain(QString& error) {
    int code = 0;
    if (m_stream && pa_simple_drain(m_stream, &code) < 0) {
        error = reason(code);
        return false;
    }
    return true;
}

void PulseAudioOutput::close() {
    if (m_stream) pa_simple_free(m_stream);
    m_stream = nullptr;
}
