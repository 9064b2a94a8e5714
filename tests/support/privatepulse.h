#pragma once
// A PulseAudio server of a test's own, on a socket in a temporary folder, so that neither the
// machine's server nor its configuration takes part: one null sink whose monitor can be
// recorded and decoded by an independent touch-tone decoder.
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class PrivatePulse {
public:
    PrivatePulse();
    ~PrivatePulse();
    PrivatePulse(const PrivatePulse&) = delete;
    PrivatePulse& operator=(const PrivatePulse&) = delete;

    QString socket() const { return m_dir.filePath("native"); }
    QString recording() const { return m_dir.filePath("tones.raw"); }
    // HOME, XDG_RUNTIME_DIR and PULSE_SERVER pointing at this server.
    const QProcessEnvironment& environment() const { return m_env; }
    // Points this process's PulseAudio clients at the server (before they connect).
    void useInThisProcess() const;

    // Empty when the server runs, else why not.
    QString start();
    // Records the sink's monitor in the decoder's format; empty when recording, else why not.
    QString record();
    void stopRecording();
    // Waits for a fifth of a second of recording past what has been recorded so far (the
    // monitor delivers the last samples a little after they were played), stops recording
    // and returns the touch tones that decoder (multimon-ng) hears in it.
    QString decodeRecording(const QString& decoder);
    // The same wait, then the recording's samples (mono, 22050 Hz).
    QList<qint16> finishRecording();

    // The server's process, for tests that stop or end it under the program's feet.
    qint64 serverPid() const { return m_server.processId(); }
    // Runs pactl against this server; empty when it succeeded, else what it said.
    QString pactl(const QStringList& arguments) const;

private:
    void waitForTheTail();

    QTemporaryDir m_dir;
    QProcessEnvironment m_env;
    QProcess m_server;
    QProcess m_recorder;
};

} // namespace testsupport
