// The tone player through a real sound server: a private PulseAudio with a null sink whose
// monitor is recorded and decoded by an independent touch-tone decoder. Also the player's
// answers when there is no server, or one that never answers.
#include "line/toneplayer.h"
#include "support/privatepulse.h"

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
// A socket that takes connections and never says a word, as a hung server would.
class SilentSocket {
public:
    // No accept() is needed: once listen() succeeds, the kernel completes up to a backlog of
    // connections by itself, so a client's connect() succeeds and it then waits for a reply that
    // nobody writes.
    explicit SilentSocket(const QString& path) {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        qstrncpy(addr.sun_path, QFile::encodeName(path).constData(), sizeof addr.sun_path);
        m_ok = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
               ::listen(m_fd, 8) == 0;
    }
    // Closes only the descriptor; the socket's file stays in the directory the caller chose and
    // goes when that directory is removed.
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
    testsupport::PrivatePulse pulse;
    // A sound server that can't be started or recorded skips the test with its reason, so only a
    // fault in playing or decoding fails it.
    if (const QString why = pulse.start(); !why.isEmpty()) QSKIP(qPrintable(why));
    if (const QString why = pulse.record(); !why.isEmpty()) QSKIP(qPrintable(why));
    pulse.useInThisProcess();

    TonePlayer player;
    QString announced;
    qint64 firstToneMs = -1;
    QElapsedTimer clock;
    // The -1 marks that no step has started yet, so only the first signal sets the time, while
    // each step adds its symbol in the order announced.
    connect(&player, &TonePlayer::started, this, [&](const DialStep& step) {
        if (firstToneMs < 0) firstToneMs = clock.elapsed();
        announced += step.symbol;
    });
    QSignalSpy finished(&player, &TonePlayer::finished);
    QSignalSpy error(&player, &TonePlayer::error);
    player.setVolume(0.5);
    clock.start();
    player.play("12#");
    // wait() counts only signals that arrive while it runs the event loop, so finished has to come
    // after play() has returned.
    QVERIFY(finished.wait(10000));
    const qint64 allMs = clock.elapsed();
    QCOMPARE(error.count(), 0);
    QCOMPARE(announced, QStringLiteral("12#"));
    qInfo("first tone announced %lld ms after play(); all heard after %lld ms", firstToneMs, allMs);

    // The announced symbols show only what the player reported; this compares what reached the
    // sink.
    QCOMPARE(pulse.decodeRecording(decoder), QStringLiteral("12#"));
}

void TestTonesE2e::noServer() {
    QTemporaryDir dir;
    // Nothing listens at this path in the fresh directory, so connecting fails outright. The
    // variable holds for the whole process, so it is set before the player is made.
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
    // Held by pointer so that the player can be destroyed at the end while the silent socket, a
    // local declared earlier, is still open.
    auto player = std::make_unique<TonePlayer>();
    player->setOpenTimeout(300ms);
    QSignalSpy error(player.get(), &TonePlayer::error);
    QElapsedTimer clock;
    clock.start();
    player->play("1");
    QVERIFY(error.wait(5000));
    const qint64 ms = clock.elapsed();
    QCOMPARE(error.at(0).at(0).toString(), QStringLiteral("No sound output available"));
    // With a 300 ms timeout, an error at 20 ms would mean that the connection was refused rather
    // than left waiting, and one at 3000 ms or later that the timeout was not obeyed.
    QVERIFY2(ms >= 250 && ms < 3000, qPrintable(QString::number(ms)));
    QVERIFY(!player->isPlaying());
    // The player can go while its worker still waits on the server.
    player.reset();
}

// Runs under a QCoreApplication: the event loop that the spies wait in is there, but no display is
// needed.
QTEST_GUILESS_MAIN(TestTonesE2e)
#include "test_tones_e2e.moc"
