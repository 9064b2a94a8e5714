// The tone player through a real sound server: a private PulseAudio with a null sink whose
// monitor is recorded and decoded by an independent touch-tone decoder. Also the player's
// answers when there is no server, or one that never answers.
#include "line/toneplayer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {
// A PulseAudio server of this test's own, on a socket in a temporary folder, so that neither
// the machine's server nor its configuration takes part.
class PrivatePulse {
public:
    PrivatePulse() {
        for (const char* sub : {"home", "run"})
            QDir(m_dir.path()).mkdir(sub);
        QFile::setPermissions(m_dir.filePath("run"), QFileDevice::ReadOwner |
                                                         QFileDevice::WriteOwner |
                                                         QFileDevice::ExeOwner);
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert("HOME", m_dir.filePath("home"));
        m_env.insert("XDG_RUNTIME_DIR", m_dir.filePath("run"));
        m_env.insert("PULSE_SERVER", "unix:" + socket());
        m_env.remove("DBUS_SESSION_BUS_ADDRESS");
    }
    ~PrivatePulse() {
        for (QProcess* p : {&m_recorder, &m_server}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->terminate();
            if (!p->waitForFinished(3000)) p->kill();
            p->waitForFinished(1000);
        }
    }
    QString socket() const { return m_dir.filePath("native"); }
    QString recording() const { return m_dir.filePath("tones.raw"); }
    const QProcessEnvironment& environment() const { return m_env; }

    // Empty when the server runs, else why not.
    QString start() {
        const QString program = QStandardPaths::findExecutable("pulseaudio");
        if (program.isEmpty()) return "pulseaudio is not installed";
        m_server.setProcessEnvironment(m_env);
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        // norewinds: a null sink otherwise renders two seconds ahead and rewrites them when a
        // stream joins, and its monitor then loses the start of what is played.
        m_server.start(program,
                       {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                        "--disable-shm=yes", "--log-target=stderr", "-L",
                        "module-null-sink sink_name=callnest_test norewinds=1", "-L",
                        "module-native-protocol-unix auth-anonymous=1 socket=" + socket()});
        if (!m_server.waitForStarted(5000)) return "pulseaudio did not start";
        QElapsedTimer clock;
        clock.start();
        while (!QFileInfo::exists(socket())) {
            if (m_server.state() == QProcess::NotRunning || clock.elapsed() > 10000)
                return "pulseaudio did not come up: " +
                       QString::fromLocal8Bit(m_server.readAll()).trimmed();
            m_server.waitForReadyRead(50);
        }
        return {};
    }

    // Records the sink's monitor in the decoder's format; empty when recording, else why not.
    QString record() {
        const QString program = QStandardPaths::findExecutable("parecord");
        if (program.isEmpty()) return "parecord is not installed";
        m_recorder.setProcessEnvironment(m_env);
        m_recorder.start(program, {"--device=callnest_test.monitor", "--rate=22050", "--channels=1",
                                   "--format=s16le", "--raw", "--latency-msec=20", recording()});
        if (!m_recorder.waitForStarted(5000)) return "parecord did not start";
        // The monitor carries silence while nothing plays: once some has arrived, recording
        // has begun.
        QElapsedTimer clock;
        clock.start();
        while (QFileInfo(recording()).size() == 0) {
            if (m_recorder.state() == QProcess::NotRunning || clock.elapsed() > 10000)
                return "parecord recorded nothing: " +
                       QString::fromLocal8Bit(m_recorder.readAllStandardError()).trimmed();
            QTest::qWait(20);
        }
        return {};
    }
    void stopRecording() {
        m_recorder.terminate();
        m_recorder.waitForFinished(5000);
    }

private:
    QTemporaryDir m_dir;
    QProcessEnvironment m_env;
    QProcess m_server;
    QProcess m_recorder;
};

// A socket that takes connections and never says a word, as a hung server would.
class SilentSocket {
public:
    explicit SilentSocket(const QString& path) {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        qstrncpy(addr.sun_path, QFile::encodeName(path).constData(), sizeof addr.sun_path);
        m_ok = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
               ::listen(m_fd, 8) == 0;
    }
    ~SilentSocket() {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool ok() const { return m_ok; }

private:
    int m_fd = -1;
    bool m_ok = false;
};
} // namespace

class TestTonesE2e : public QObject {
    Q_OBJECT
private slots:
    void decodedFromTheSpeaker();
    void noServer();
    void serverThatNeverAnswers();
};

void TestTonesE2e::decodedFromTheSpeaker() {
    const QString decoder = QStandardPaths::findExecutable("multimon-ng");
    if (decoder.isEmpty()) QSKIP("multimon-ng is not installed");
    PrivatePulse pulse;
    if (const QString why = pulse.start(); !why.isEmpty()) QSKIP(qPrintable(why));
    if (const QString why = pulse.record(); !why.isEmpty()) QSKIP(qPrintable(why));
    for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "PULSE_SERVER"})
        qputenv(name, pulse.environment().value(name).toLocal8Bit());

    TonePlayer player;
    QString announced;
    qint64 firstToneMs = -1;
    QElapsedTimer clock;
    connect(&player, &TonePlayer::started, this, [&](const DialStep& step) {
        if (firstToneMs < 0) firstToneMs = clock.elapsed();
        announced += step.symbol;
    });
    QSignalSpy finished(&player, &TonePlayer::finished);
    QSignalSpy error(&player, &TonePlayer::error);
    player.setVolume(0.5);
    clock.start();
    player.play("12#");
    QVERIFY(finished.wait(10000));
    const qint64 allMs = clock.elapsed();
    QCOMPARE(error.count(), 0);
    QCOMPARE(announced, QStringLiteral("12#"));
    qInfo("first tone announced %lld ms after play(); all heard after %lld ms", firstToneMs, allMs);

    // finished() comes once the server has played the last sample; the monitor delivers it
    // a little later, so the recording runs on for a fifth of a second of silence.
    const qint64 size = QFileInfo(pulse.recording()).size();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(pulse.recording()).size() > size + 22050 * 2 / 5, 10000);
    pulse.stopRecording();

    QProcess decode;
    decode.start(decoder, {"-q", "-a", "DTMF", "-t", "raw", pulse.recording()});
    QVERIFY(decode.waitForFinished(30000));
    QString digits;
    for (const QString& line : QString::fromLatin1(decode.readAllStandardOutput()).split('\n'))
        if (line.startsWith("DTMF: ")) digits += line.mid(6).trimmed();
    QCOMPARE(digits, QStringLiteral("12#"));
}

void TestTonesE2e::noServer() {
    QTemporaryDir dir;
    qputenv("PULSE_SERVER", ("unix:" + dir.filePath("nothing")).toLocal8Bit());
    TonePlayer player;
    QSignalSpy error(&player, &TonePlayer::error);
    QElapsedTimer clock;
    clock.start();
    player.play("1");
    QVERIFY(error.wait(5000));
    QCOMPARE(error.at(0).at(0).toString(), QStringLiteral("No sound output available"));
    QVERIFY(!player.isPlaying());
    qInfo("no server: told after %lld ms", clock.elapsed());
}

void TestTonesE2e::serverThatNeverAnswers() {
    QTemporaryDir dir;
    const QString path = dir.filePath("hung");
    SilentSocket server(path);
    QVERIFY(server.ok());
    qputenv("PULSE_SERVER", ("unix:" + path).toLocal8Bit());
    auto player = std::make_unique<TonePlayer>();
    player->setOpenTimeout(300ms);
    QSignalSpy error(player.get(), &TonePlayer::error);
    QElapsedTimer clock;
    clock.start();
    player->play("1");
    QVERIFY(error.wait(5000));
    const qint64 ms = clock.elapsed();
    QCOMPARE(error.at(0).at(0).toString(), QStringLiteral("No sound output available"));
    QVERIFY2(ms >= 250 && ms < 3000, qPrintable(QString::number(ms)));
    QVERIFY(!player->isPlaying());
    // The player can go while its worker still waits on the server.
    player.reset();
}

QTEST_GUILESS_MAIN(TestTonesE2e)
#include "test_tones_e2e.moc"
