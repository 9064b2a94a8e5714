// The tone player through a real sound server: a private PulseAudio with a null sink whose
// monitor is recorded and decoded by an independent touch-tone decoder, and the first tone
// measured in it. Also the player's answers when there is no server, or one that never
// answers, and a player that goes at once while the server takes no samples (a suspended
// sink, a server stopped or killed), leaving no thread behind.
#include "line/sound/toneplayer.h"
#include "core/clock.h"
#include "support/manualclock.h"
#include "support/privatepulse.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <QDirIterator>

#include <algorithm>
#include <cmath>

#include <signal.h>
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

// The threads of this process.
int threadCount() {
    int n = 0;
    for (QDirIterator it("/proc/self/task", QDir::Dirs | QDir::NoDotAndDotDot); it.hasNext();
         it.next())
        ++n;
    return n;
}

// A stopped server is let go on again whatever the test's outcome, so that it can end.
struct ContinueOnExit {
    qint64 pid = 0;
    ~ContinueOnExit() {
        if (pid > 0) ::kill(pid_t(pid), SIGCONT);
    }
};
} // namespace

class TestTonesE2e : public QObject {
    Q_OBJECT
private slots:
    void decodedFromTheSpeaker();
    void firstToneWhole();
    void goesAtOnceWhileTheServerTakesNothing_data();
    void goesAtOnceWhileTheServerTakesNothing();
    void serverThatStopsTakingSamplesIsSaid();
    void noServer();
    void serverThatNeverAnswers();
};

void TestTonesE2e::decodedFromTheSpeaker() {
    const QString decoder = QStandardPaths::findExecutable("multimon-ng");
    if (decoder.isEmpty()) QSKIP("multimon-ng is not installed");
    testsupport::PrivatePulse pulse;
    if (const QString why = pulse.start(); !why.isEmpty()) QSKIP(qPrintable(why));
    if (const QString why = pulse.record(); !why.isEmpty()) QSKIP(qPrintable(why));
    pulse.useInThisProcess();

    TonePlayer player(SystemClock()); // the server answers in real time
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

    QCOMPARE(pulse.decodeRecording(decoder), QStringLiteral("12#"));
}

// The first tone of a stream is heard whole: it rises from silence over its fade and lasts its
// full length, as the later tones do.
void TestTonesE2e::firstToneWhole() {
    testsupport::PrivatePulse pulse;
    if (const QString why = pulse.start(); !why.isEmpty()) QSKIP(qPrintable(why));
    if (const QString why = pulse.record(); !why.isEmpty()) QSKIP(qPrintable(why));
    pulse.useInThisProcess();
    TonePlayer player(SystemClock());
    QSignalSpy finished(&player, &TonePlayer::finished);
    player.setVolume(0.5);
    player.play("55");
    QVERIFY(finished.wait(10000));
    const QList<qint16> x = pulse.finishRecording();
    QVERIFY(!x.isEmpty());
    // The bursts of sound, sample by sample at 22050 Hz: a burst runs from the first sample
    // above a quarter of the peak to the last one, and bursts are apart by more than 5 ms.
    constexpr int rate = 22050;
    int peak = 0;
    for (qint16 v : x)
        peak = std::max(peak, std::abs(int(v)));
    QVERIFY(peak > 1000);
    QList<std::pair<qsizetype, qsizetype>> bursts;
    for (qsizetype i = 0; i < x.size(); ++i) {
        if (std::abs(int(x[i])) <= peak / 4) continue;
        if (bursts.isEmpty() || i - bursts.last().second > rate / 200)
            bursts.append({i, i});
        else
            bursts.last().second = i;
    }
    QCOMPARE(bursts.size(), 2);
    const auto ms = [](qsizetype frames) { return double(frames) * 1000.0 / rate; };
    const double first = ms(bursts[0].second - bursts[0].first);
    const double second = ms(bursts[1].second - bursts[1].first);
    qInfo("first tone %.2f ms, second %.2f ms", first, second);
    QVERIFY2(std::abs(first - second) <= 1.0,
             qPrintable(QStringLiteral("%1 ms then %2 ms").arg(first).arg(second)));
    // Its first samples are quiet: the fade-in was heard, not cut off.
    const qsizetype onset = std::max<qsizetype>(0, bursts[0].first - rate / 1000);
    int early = 0;
    for (qsizetype i = onset; i < bursts[0].first; ++i)
        early = std::max(early, std::abs(int(x[i])));
    QVERIFY2(early < peak / 4, qPrintable(QStringLiteral("%1 of %2").arg(early).arg(peak)));
}

void TestTonesE2e::goesAtOnceWhileTheServerTakesNothing_data() {
    QTest::addColumn<QString>("server");
    QTest::newRow("sink suspended") << "suspended";
    QTest::newRow("server stopped (SIGSTOP)") << "stopped";
    QTest::newRow("server killed") << "killed";
}

// The player waits on nothing that cannot end: destroyed in the middle of a long string while
// the server takes no samples, it is gone within a second, and so are its threads.
void TestTonesE2e::goesAtOnceWhileTheServerTakesNothing() {
    QFETCH(QString, server);
    testsupport::PrivatePulse pulse;
    if (const QString why = pulse.start(); !why.isEmpty()) QSKIP(qPrintable(why));
    pulse.useInThisProcess();
    const int threadsBefore = threadCount();
    ContinueOnExit resume;
    auto player = std::make_unique<TonePlayer>(SystemClock());
    QSignalSpy started(player.get(), &TonePlayer::started);
    player->play("1234567890");
    QVERIFY(started.wait(5000));
    if (server == "suspended") {
        const QString why = pulse.pactl({"suspend-sink", "callnest_test", "1"});
        QVERIFY2(why.isEmpty(), qPrintable(why));
    } else {
        resume.pid = server == "stopped" ? pulse.serverPid() : 0;
        QCOMPARE(::kill(pid_t(pulse.serverPid()), server == "stopped" ? SIGSTOP : SIGKILL), 0);
    }
    // Long enough for the server's buffer to fill: the worker now waits for room.
    QTest::qWait(400);
    QElapsedTimer clock;
    clock.start();
    player.reset();
    const qint64 ms = clock.elapsed();
    qInfo("the player went %lld ms after it was told to", ms);
    QVERIFY2(ms < 1000, qPrintable(QString::number(ms)));
    QTRY_COMPARE(threadCount(), threadsBefore);
}

// A string played into a sink that is suspended under it does not wait for ever: the player
// says the output failed, and plays again once the sink is back.
void TestTonesE2e::serverThatStopsTakingSamplesIsSaid() {
    testsupport::PrivatePulse pulse;
    if (const QString why = pulse.start(); !why.isEmpty()) QSKIP(qPrintable(why));
    pulse.useInThisProcess();
    TonePlayer player(SystemClock());
    QSignalSpy started(&player, &TonePlayer::started);
    QSignalSpy error(&player, &TonePlayer::error);
    QSignalSpy finished(&player, &TonePlayer::finished);
    player.play("1234567890");
    QVERIFY(started.wait(5000));
    QString why = pulse.pactl({"suspend-sink", "callnest_test", "1"});
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(error.wait(5000));
    qInfo("told after %lld ms", clock.elapsed());
    QCOMPARE(error.at(0).at(0).toString(), QStringLiteral("Sound output failed"));
    QVERIFY(!player.isPlaying());
    QCOMPARE(finished.count(), 0);

    why = pulse.pactl({"suspend-sink", "callnest_test", "0"});
    QVERIFY2(why.isEmpty(), qPrintable(why));
    player.play("5");
    QVERIFY(finished.wait(5000));
    QCOMPARE(error.count(), 1);
}

void TestTonesE2e::noServer() {
    QTemporaryDir dir;
    qputenv("PULSE_SERVER", ("unix:" + dir.filePath("nothing")).toLocal8Bit());
    const int threadsBefore = threadCount();
    // Nothing times out here: the open fails at once, and time stands still to show it.
    ManualClock clock;
    TonePlayer player(clock);
    QSignalSpy error(&player, &TonePlayer::error);
    player.play("1");
    QVERIFY(error.wait(5000));
    QCOMPARE(error.at(0).at(0).toString(), QStringLiteral("No sound output available"));
    QVERIFY(!player.isPlaying());
    QCOMPARE(clock.activeTimers(), 0);
    // A failed open leaves no thread behind, however often it is tried.
    for (int i = 0; i < 4; ++i) {
        QTRY_COMPARE(threadCount(), threadsBefore);
        player.play("1");
        QVERIFY(error.wait(5000));
    }
    QTRY_COMPARE(threadCount(), threadsBefore);
}

void TestTonesE2e::serverThatNeverAnswers() {
    QTemporaryDir dir;
    const QString path = dir.filePath("hung");
    SilentSocket server(path);
    QVERIFY(server.ok());
    qputenv("PULSE_SERVER", ("unix:" + path).toLocal8Bit());
    const int threadsBefore = threadCount();
    // The socket is this process's own, so the player's time-out is the test's to move.
    ManualClock clock;
    auto player = std::make_unique<TonePlayer>(clock);
    player->setOpenTimeout(300ms);
    QSignalSpy error(player.get(), &TonePlayer::error);
    player->play("1");
    QTRY_COMPARE(clock.activeTimers(), 1); // the open has begun
    clock.advance(299);
    QCOMPARE(error.count(), 0);
    QVERIFY(player->isPlaying());
    clock.advance(1);
    QCOMPARE(error.count(), 1);
    QCOMPARE(error.at(0).at(0).toString(), QStringLiteral("No sound output available"));
    QVERIFY(!player->isPlaying());
    // The wait for the server was cut short with the open: no thread is left waiting on it.
    QTRY_COMPARE(threadCount(), threadsBefore);
    player.reset();
}

// Runs under a QCoreApplication: the event loop that the spies wait in is there, but no display is
// needed.
QTEST_GUILESS_MAIN(TestTonesE2e)
#include "test_tones_e2e.moc"
