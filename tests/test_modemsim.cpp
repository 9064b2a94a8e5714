// The simulated modem, driven over its pseudo-terminal with plain reads and writes, so that a
// fault in it cannot hide behind the serial control the other tests use.
#include "support/testsupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

double msSince(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e6;
}

// One modemsim process and one opening of its device.
class Sim {
public:
    ~Sim() {
        closeDevice();
        if (m_proc.state() != QProcess::NotRunning) {
            m_proc.terminate();
            if (!m_proc.waitForFinished(3000)) m_proc.kill();
        }
    }

    bool start(const QStringList& args) {
        m_proc.start(testsupport::modemsimPath(), args + QStringList{"--exit-on-eof"});
        if (!m_proc.waitForStarted(5000)) return false;
        while (!m_proc.canReadLine())
            if (!m_proc.waitForReadyRead(5000)) return false;
        m_path = QString::fromLocal8Bit(m_proc.readLine()).trimmed();
        return openDevice();
    }

    bool openDevice() {
        m_fd = ::open(m_path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        return m_fd >= 0;
    }

    void closeDevice() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

    void write(const QByteArray& bytes) {
        QCOMPARE_EQ(::write(m_fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    }

    // Reads until at least n bytes have come or timeoutMs passed; then returns what came.
    QByteArray read(qsizetype n, int timeoutMs = 3000) {
        QByteArray got;
        QElapsedTimer t;
        t.start();
        while (got.size() < n && t.elapsed() < timeoutMs) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, int(timeoutMs - t.elapsed())) <= 0) break;
            char buf[4096];
            const ssize_t r = ::read(m_fd, buf, sizeof buf);
            if (r <= 0) break;
            got.append(buf, r);
        }
        return got;
    }

    // The whole answer: what arrives until nothing more has come for quietMs.
    QByteArray answer(int quietMs = 150) {
        QByteArray got;
        for (;;) {
            QByteArray more = read(1, quietMs);
            if (more.isEmpty()) return got;
            got += more;
        }
    }

    QByteArray ask(const QByteArray& line) {
        write(line);
        return answer();
    }

    // Seconds of CPU the simulator has used (user + system), from /proc.
    double cpuSeconds() const {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(m_proc.processId()));
        if (!stat.open(QIODevice::ReadOnly)) return -1;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
        return (f.value(11).toDouble() + f.value(12).toDouble()) / sysconf(_SC_CLK_TCK);
    }

    QProcess& process() { return m_proc; }
    const QString& path() const { return m_path; }
    int fd() const { return m_fd; }

private:
    QProcess m_proc;
    QString m_path;
    int m_fd = -1;
};

} // namespace

class TestModemsim : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void answers_data();
    void answers();
    void echoStopsAfterE0();
    void dialTime_data();
    void dialTime();
    void characterAbortsDial();
    void silence_data();
    void silence();
    void garbageIsNoNumber();
    void longAnswer();
    void ringArrivesUnasked();
    void logHoldsEveryLine();
    void survivesReopeningIdle();
    void vanishRemovesDevice();
    void terminatesCleanly();
};

void TestModemsim::initTestCase() {
    QVERIFY2(QFile::exists(testsupport::modemsimPath()), "CALLNEST_MODEMSIM must name modemsim");
}

void TestModemsim::answers_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("numeric by default") << QStringList{} << QByteArray("AT\r") << QByteArray("0\r");
    QTest::newRow("verbose") << QStringList{} << QByteArray("ATV1\r") << QByteArray("\r\nOK\r\n");
    QTest::newRow("back to numeric")
        << QStringList{"--verbose"} << QByteArray("ATV0\r") << QByteArray("0\r");
    QTest::newRow("verbose error")
        << QStringList{"--verbose"} << QByteArray("ATJ\r") << QByteArray("\r\nERROR\r\n");
    QTest::newRow("init string, CR LF")
        << QStringList{} << QByteArray("ATX3EVM1S6=0;\r\n") << QByteArray("0\r");
    QTest::newRow("init and hang up")
        << QStringList{} << QByteArray("ATX3EVM1S6=0H0;\r\n") << QByteArray("0\r");
    QTest::newRow("bare L") << QStringList{} << QByteArray("ATL;\r\n") << QByteArray("0\r");
    QTest::newRow("unknown command") << QStringList{} << QByteArray("ATJ\r") << QByteArray("4\r");
    QTest::newRow("value out of range")
        << QStringList{} << QByteArray("ATM7\r") << QByteArray("4\r");
    QTest::newRow("register query")
        << QStringList{} << QByteArray("ATS11?\r") << QByteArray("095\r\n0\r");
    QTest::newRow("register set then read")
        << QStringList{} << QByteArray("ATS11=50S11?\r") << QByteArray("050\r\n0\r");
    QTest::newRow("Z resets verbose")
        << QStringList{} << QByteArray("ATV1Z\r") << QByteArray("0\r");
    QTest::newRow("information") << QStringList{} << QByteArray("ATI3\r")
                                 << QByteArray("Callnest simulated voice modem 1.0\r\n0\r");
    QTest::newRow("quiet") << QStringList{} << QByteArray("ATQ1\r") << QByteArray();
    QTest::newRow("not a command line") << QStringList{} << QByteArray("HELLO\r") << QByteArray();
    QTest::newRow("echo") << QStringList{"--echo"} << QByteArray("AT\r") << QByteArray("AT\r0\r");
    QTest::newRow("touch tones stay in command mode")
        << QStringList{} << QByteArray("ATDT*#0AD;\r\n") << QByteArray("0\r");
    QTest::newRow("dial without semicolon")
        << QStringList{} << QByteArray("ATDT1\r") << QByteArray("3\r");
    QTest::newRow("dial connects")
        << QStringList{"--connect"} << QByteArray("ATDT1\r") << QByteArray("1\r");
    QTest::newRow("busy") << QStringList{"--busy", "5,77"} << QByteArray("ATDT77;\r\n")
                          << QByteArray("7\r");
    QTest::newRow("busy, lower case")
        << QStringList{"--busy", "5,77"} << QByteArray("atdt5;\r\n") << QByteArray("7\r");
    QTest::newRow("not a busy number")
        << QStringList{"--busy", "5"} << QByteArray("ATDT55;\r\n") << QByteArray("0\r");
    QTest::newRow("no dial tone") << QStringList{"--no-dialtone"} << QByteArray("ATDT1;\r\n")
                                  << QByteArray("6\r");
    QTest::newRow("no dial tone, verbose")
        << QStringList{"--no-dialtone", "--verbose"} << QByteArray("ATDT1;\r\n")
        << QByteArray("\r\nNO DIALTONE\r\n");
}

void TestModemsim::answers() {
    QFETCH(QStringList, args);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, expected);
    Sim sim;
    QVERIFY(sim.start(args + QStringList{"--speed", "1000"}));
    QCOMPARE(sim.ask(line), expected);
}

void TestModemsim::echoStopsAfterE0() {
    Sim sim;
    QVERIFY(sim.start({"--echo"}));
    // The line that turns echo off is still echoed: it arrived before the command ran.
    QCOMPARE(sim.ask("ATE0\r"), QByteArray("ATE0\r0\r"));
    QCOMPARE(sim.ask("AT\r"), QByteArray("0\r"));
}

void TestModemsim::dialTime_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<double>("expectedMs");

    // 95 ms a tone, 2 s a comma, all divided by the speed-up.
    QTest::newRow("three digits") << QStringList{"--speed", "10"} << QByteArray("ATDT123;\r\n")
                                  << 28.5;
    QTest::newRow("comma") << QStringList{"--speed", "100"} << QByteArray("ATDT1,2;\r\n") << 21.9;
    QTest::newRow("longer tones") << QStringList{"--speed", "10"}
                                  << QByteArray("ATS11=200DT12;\r\n") << 40.0;
    QTest::newRow("answer delay") << QStringList{"--speed", "10", "--delay", "300"}
                                  << QByteArray("AT\r") << 30.0;
    QTest::newRow("busy after dialing")
        << QStringList{"--speed", "10", "--busy", "5555"} << QByteArray("ATDT5555;\r\n") << 38.0;
}

void TestModemsim::dialTime() {
    QFETCH(QStringList, args);
    QFETCH(QByteArray, line);
    QFETCH(double, expectedMs);
    Sim sim;
    QVERIFY(sim.start(args));
    QElapsedTimer t;
    t.start();
    sim.write(line);
    const QByteArray got = sim.read(2);
    const double ms = msSince(t);
    QVERIFY2(got.size() == 2 && got.endsWith('\r'), got.constData());
    QVERIFY2(ms >= expectedMs - 1 && ms < expectedMs + 100, qPrintable(QString::number(ms)));
}

void TestModemsim::characterAbortsDial() {
    Sim sim;
    QVERIFY(sim.start({}));
    QElapsedTimer t;
    t.start();
    sim.write("ATDT1234567890;\r\n"); // 950 ms of tones
    QTest::qSleep(100);
    sim.write("A");
    QCOMPARE(sim.read(2), QByteArray("3\r"));
    QVERIFY(t.elapsed() < 700);
    // The aborting character is lost, so the rest of its line is no command.
    QCOMPARE(sim.ask("T\r"), QByteArray());
    QCOMPARE(sim.ask("AT\r"), QByteArray("0\r"));
}

void TestModemsim::silence_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::newRow("silent") << QStringList{"--silent"} << QByteArray() << QByteArray();
    QTest::newRow("silent after one")
        << QStringList{"--silent-after", "1"} << QByteArray("0\r") << QByteArray();
}

void TestModemsim::silence() {
    QFETCH(QStringList, args);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    Sim sim;
    QVERIFY(sim.start(args));
    QCOMPARE(sim.ask("AT\r"), first);
    QCOMPARE(sim.ask("AT\r"), second);
}

void TestModemsim::garbageIsNoNumber() {
    Sim sim;
    QVERIFY(sim.start({"--garbage"}));
    for (int k = 0; k < 5; ++k) {
        const QByteArray got = sim.ask("ATDT5;\r\n");
        QVERIFY2(got.size() >= 2, got.constData());
        QVERIFY(!QRegularExpression("[0-9 \\t\\n+-]").match(QString::fromLatin1(got)).hasMatch());
    }
}

void TestModemsim::longAnswer() {
    Sim sim;
    QVERIFY(sim.start({"--long-answer", "20000"}));
    sim.write("AT\r");
    // More than the terminal's buffer holds: the simulator must wait for the reader.
    QTest::qSleep(200);
    QCOMPARE(sim.answer().size(), 20000);
}

void TestModemsim::ringArrivesUnasked() {
    Sim sim;
    QVERIFY(sim.start({"--ring", "100"}));
    QCOMPARE(sim.read(2), QByteArray("2\r"));
}

void TestModemsim::logHoldsEveryLine() {
    QTemporaryDir dir;
    const QString log = dir.filePath("modem.log");
    Sim sim;
    QVERIFY(sim.start({"--log", log, "--speed", "1000"}));
    sim.ask("ATX3EVM1S6=0;\r\n");
    sim.ask("ATDT5;\r\n");
    sim.ask("noise\r");
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    const QStringList expected = {"ATX3EVM1S6=0;", "ATDT5;", "noise"};
    QCOMPARE(lines.size(), expected.size());
    double previous = -1;
    for (int k = 0; k < lines.size(); ++k) {
        const auto m = QRegularExpression("^(\\d+\\.\\d{3}) (.*)$").match(lines[k]);
        QVERIFY2(m.hasMatch(), qPrintable(lines[k]));
        QCOMPARE(m.captured(2), expected[k]);
        QVERIFY(m.captured(1).toDouble() >= previous);
        previous = m.captured(1).toDouble();
    }
}

void TestModemsim::survivesReopeningIdle() {
    Sim sim;
    QVERIFY(sim.start({}));
    QCOMPARE(sim.ask("AT\r"), QByteArray("0\r"));
    sim.closeDevice();
    // With nobody on the device the simulator must sleep, not spin.
    const double before = sim.cpuSeconds();
    QTest::qSleep(600);
    QVERIFY(sim.cpuSeconds() - before < 0.06);
    QVERIFY(sim.openDevice());
    QCOMPARE(sim.ask("ATDT5;\r\n"), QByteArray("0\r"));
}

void TestModemsim::vanishRemovesDevice() {
    QTemporaryDir dir;
    const QString link = dir.filePath("ttyModem");
    Sim sim;
    QVERIFY(sim.start({"--vanish-after", "2", "--link", link}));
    QCOMPARE(QFileInfo(link).canonicalFilePath(), sim.path());
    QCOMPARE(sim.ask("AT\r"), QByteArray("0\r"));
    sim.write("ATDT5;\r\n");
    QVERIFY(sim.process().waitForFinished(3000));
    QCOMPARE(sim.process().exitCode(), 0);
    QVERIFY(!QFileInfo::exists(link));
    pollfd p{sim.fd(), POLLIN, 0};
    QCOMPARE(::poll(&p, 1, 1000), 1);
    QVERIFY(p.revents & (POLLHUP | POLLERR));
    char c;
    QVERIFY(::read(sim.fd(), &c, 1) <= 0);
}

void TestModemsim::terminatesCleanly() {
    QTemporaryDir dir;
    const QString link = dir.filePath("ttyModem");
    Sim sim;
    QVERIFY(sim.start({"--link", link}));
    sim.process().terminate();
    QVERIFY(sim.process().waitForFinished(3000));
    QCOMPARE(sim.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.process().exitCode(), 0);
    QVERIFY(!QFileInfo::exists(link));
}

QTEST_GUILESS_MAIN(TestModemsim)
#include "test_modemsim.moc"
