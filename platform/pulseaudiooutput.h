#pragma once
// The sound device through PulseAudio's simple API (also served by PipeWire's PulseAudio
// server). The server is the user's default one, or the one PULSE_SERVER names.
//
// The client library is loaded the first time a stream opens, not with the program: it brings a
// dozen codec libraries along, and most users never play tones through the sound card.
#include "platform/audiooutput.h"

struct pa_simple;
struct PulseApi;

class PulseAudioOutput : public AudioOutput {
public:
    // The client library's file name; another name is for the tests of a missing library.
    static constexpr const char* DefaultLibrary = "libpulse-simple.so.0";

    explicit PulseAudioOutput(const char* library = DefaultLibrary) : m_library(library) {}
    ~PulseAudioOutput() override;
    PulseAudioOutput(const PulseAudioOutput&) = delete;
    PulseAudioOutput& operator=(const PulseAudioOutput&) = delete;

    bool open(int sampleRate, QString& error) override;
    bool write(const int16_t* samples, qsizetype frames, QString& error) override;
    void discard() override;
    bool drain(QString& error) override;
    void close() override;

private:
    const char* m_library;
    const PulseApi* m_api = nullptr;
    pa_simple* m_stream = nullptr;
};
