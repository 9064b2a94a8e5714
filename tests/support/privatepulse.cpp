/*
 * Runs a PulseAudio server with a single null sink, records the sink's monitor to a raw file and
 * hands the result back as samples or as decoded touch tones. The constructor prepares the folders
 * and the environment that the server, parecord and pactl share. A test calls start(), then
 * record(), plays its sound, and ends with finishRecording() or decodeRecording(), which both wait
 * for the tail and stop the recorder. Readiness is judged by files: the socket for the server, a
 * growing recording for parecord.
 */
#include "support/privatepulse.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

#include <cstring>

namespace testsupport {

PrivatePulse::PrivatePulse() {
    for (const char* sub : {"home", "run"})
        QDir(m_dir.path()).mkdir(sub);
    QFile::setPermissions(m_dir.filePath("run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert("HOME", m_dir.filePath("home"));
    m_env.insert("XDG_RUNTIME_DIR", m_dir.filePath("run"));
    m_env.insert("PULSE_SERVER", "unix:" + socket());
    // Without this address the child processes are not pointed at the session bus of whoever runs
    // the tests.
    m_env.remove("DBUS_SESSION_BUS_ADDRESS");
}

PrivatePulse::~PrivatePulse() {
    // The recorder is a client of the server, so it is ended first.
    for (QProcess* p : {&m_recorder, &m_server}) {
        if (p->state() == QProcess::NotRunning) continue;
        p->terminate();
        if (!p->waitForFinished(3000)) p->kill();
        p->waitForFinished(1000);
    }
}

// Copies three variables from m_env into this process. The removal of the session bus address is
// not carried over.
void PrivatePulse::useInThisProcess() const {
    for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "PULSE_SERVER"})
        qputenv(name, m_env.value(name).toLocal8Bit());
}

QString PrivatePulse::start() {
    const QString program = QStandardPaths::findExecutable("pulseaudio");
    if (program.isEmpty()) return "pulseaudio is not installed";
    m_server.setProcessEnvironment(m_env);
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    // norewinds: a null sink otherwise renders two seconds ahead and rewrites them when a
    // stream joins, and its monitor then loses the start of what is played.
    m_server.start(program, {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                             "--disable-shm=yes", "--log-target=stderr", "-L",
                             "module-null-sink sink_name=callnest_test norewinds=1", "-L",
                             "module-native-protocol-unix auth-anonymous=1 socket=" + socket()});
    if (!m_server.waitForStarted(5000)) return "pulseaudio did not start";
    QElapsedTimer clock;
    clock.start();
    // The protocol module creates the socket, so its file shows that clients can connect. A server
    // that exits early ends the loop at once, with its own output as the reason.
    while (!QFileInfo::exists(socket())) {
        if (m_server.state() == QProcess::NotRunning || clock.elapsed() > 10000)
            return "pulseaudio did not come up: " +
                   QString::fromLocal8Bit(m_server.readAll()).trimmed();
        // Serves as the pause between two looks and also lets QProcess notice that the server has
        // ended.
        m_server.waitForReadyRead(50);
    }
    return {};
}

QString PrivatePulse::record() {
    const QString program = QStandardPaths::findExecutable("parecord");
    if (program.isEmpty()) return "parecord is not installed";
    m_recorder.setProcessEnvironment(m_env);
    m_recorder.start(program, {"--device=callnest_test.monitor", "--rate=22050", "--channels=1",
                               "--format=s16le", "--raw", "--latency-msec=20", recording()});
    if (!m_recorder.waitForStarted(5000)) return "parecord did not start";
    // The monitor carries silence while nothing plays: once some has arrived, recording has
    // begun. parecord is a process of its own writing a file, so this waits in real time.
    QElapsedTimer clock;
    clock.start();
    // A new QFileInfo is made in each round because one object may keep the size it read first.
    while (QFileInfo(recording()).size() == 0) {
        if (m_recorder.state() == QProcess::NotRunning || clock.elapsed() > 10000)
            return "parecord recorded nothing: " +
                   QString::fromLocal8Bit(m_recorder.readAllStandardError()).trimmed();
        QTest::qWait(20);
    }
    return {};
}

void PrivatePulse::stopRecording() {
    m_recorder.terminate();
    m_recorder.waitForFinished(5000);
}

QString PrivatePulse::pactl(const QStringList& arguments) const {
    const QString program = QStandardPaths::findExecutable("pactl");
    if (program.isEmpty()) return "pactl is not installed";
    QProcess p;
    p.setProcessEnvironment(m_env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    // Also false when pactl could not be started at all.
    if (!p.waitForFinished(5000)) return "pactl did not finish";
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return {};
    const QString said = QString::fromLocal8Bit(p.readAll()).trimmed();
    // An empty string means success here, so a failure without any output needs a text of its own.
    return said.isEmpty() ? QStringLiteral("pactl failed") : said;
}

void PrivatePulse::waitForTheTail() {
    // The wait is counted in bytes from the present size. 22050 * 2 / 5 is 8820 bytes, which at
    // two bytes a sample is 4410 samples, or 0.2 s of sound. After 10 s the wait gives up, so a
    // recorder that has stalled cannot hang the test.
    const qint64 size = QFileInfo(recording()).size();
    QElapsedTimer clock;
    clock.start();
    // The sound plays in real time: the recording must run on for 0.4 s of silence after it.
    while (QFileInfo(recording()).size() <= size + 22050 * 2 / 5 && clock.elapsed() < 10000)
        QTest::qWait(20);
    stopRecording();
}

QList<qint16> PrivatePulse::finishRecording() {
    waitForTheTail();
    QFile file(recording());
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    // Two bytes make one sample, and an odd last byte is dropped: 1001 bytes give 500 samples. The
    // copy keeps the byte order of the file, which is little-endian.
    QList<qint16> samples(bytes.size() / 2);
    memcpy(samples.data(), bytes.constData(), size_t(samples.size()) * 2);
    return samples;
}

QString PrivatePulse::decodeRecording(const QString& decoder) {
    waitForTheTail();
    QProcess decode;
    decode.start(decoder, {"-q", "-a", "DTMF", "-t", "raw", recording()});
    if (!decode.waitForFinished(30000)) return QStringLiteral("<the decoder did not finish>");
    QString digits;
    // The decoder prints one line for each tone, such as "DTMF: 5"; the prefix is six characters
    // long, so mid(6) leaves the 5. Other lines are ignored.
    for (const QString& line : QString::fromLatin1(decode.readAllStandardOutput()).split('\n'))
        if (line.startsWith("DTMF: ")) digits += line.mid(6).trimmed();
    return digits;
}

} // namespace testsupport
