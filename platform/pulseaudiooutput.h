#pragma once
// The sound device through PulseAudio's simple API (also served by PipeWire's PulseAudio
// server). The server is the user's default one, or the one PULSE_SERVER names.
#include "platform/audiooutput.h"

struct pa_simple;

class PulseAudioOutput : public AudioOutput {
public:
    PulseAudioOutput() = default;
    ~PulseAudioOutput() override;
    PulseAudioOutput(const PulseAudioOutput&) = delete;
    PulseAudioOutput& operator=(const PulseAudioOutput&) = delete;

    bool open(int sampleRate, QString& error) override;
    bool write(const int16_t* samples, qsizetype frames, QString& error) override;
    void discard() override;
    bool drain(QString& error) override;
    void close() override;

private:
    pa_simple* m_stream = nullptr;
};
