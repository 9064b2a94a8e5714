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
#include <termios.h>
#include <unistd.h>

namespace {

// Keeps fractions of a millisecond, which elapsed() would drop; dialTime compares against values
// such as 28.5 ms.
double msSince(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e6;
}

// One modemsim process and one opening of its device.
class Sim {
public:
    // Closes the device first, then asks the process to end, and kills it only if it is still
    // running after 3 s.
    ~Sim() {
        closeDevice();
        if (m_proc.state() != QProcess::NotRunning) {
            m_proc.terminate();
            if (!m_proc.waitForFinished(3000)) m_proc.kill();
        }
    }

    // The first line the process prints is the path of its device. False means that the process
    // did not start, printed no whole line in time, or its device could not be opened and made
    // raw.
    bool start(const QStringList& args) {
        m_proc.start(testsupport::modemsimPath(), args + QStringList{"--exit-on-eof"});
        if (!m_proc.waitForStarted(5000)) return false;
        // Output may come in parts, so the wait goes on until a whole line is there; half a path
        // would open nothing.
        while (!m_proc.canReadLine())
            if (!m_proc.waitForReadyRead(5000)) return false;
        m_path = QString::fromLocal8Bit(m_proc.readLine()).trimmed();
        return openDevice();
    }

    bool openDevice() {
        // O_NOCTTY keeps the device from becoming the test's controlling terminal. O_NONBLOCK
        // keeps a read or write from hanging; waiting is left to poll() in read().
        m_fd = ::open(m_path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_fd < 0) return false;
        // Raw, whatever the device was left in: every byte as the simulator sent it.
        termios t{};
        if (::tcgetattr(m_fd, &t) != 0) return false;
        ::cfmakeraw(&t);
        // In the usual cooked mode the terminal could turn CR into LF and hold input back until a
        // line end, and the byte-exact comparisons would fail.
        return ::tcsetattr(m_fd, TCSANOW, &t) == 0;
    }

    // The -1 makes a second call harmless: the destructor closes again after a test that closed
    // the device itself.
    void closeDevice() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

    // A short write counts as a failure too. The failed check leaves only this helper, so the
    // calling test runs on, already marked as failed.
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
            // Each wait gets the time that is left, so all pieces share one timeout. Both a
            // timeout (0) and an error (negative) end the loop with what has come so far.
            if (::poll(&p, 1, int(timeoutMs - t.elapsed())) <= 0) break;
            char buf[4096];
            // Takes whatever is there, up to the buffer's size, so the result can be longer than
            // n. A test that compares read(2) with two bytes therefore also notices surplus bytes
            // that came along.
            const ssize_t r = ::read(m_fd, buf, sizeof buf);
            if (r <= 0) break;
            got.append(buf, r);
        }
        return got;
    }

    // The whole answer: what arrives until nothing more has come for quietMs.
    QByteArray answer(int quietMs = 150) {
        // The quiet time starts anew after each piece: pieces 40 ms apart join into one answer,
        // while a gap longer than quietMs ends it. An empty result means that the modem said
        // nothing.
        QByteArray got;
        for (;;) {
            QByteArray more = read(1, quietMs);
            if (more.isEmpty()) return got;
            got += more;
        }
    }

    // Nothing is discarded before writing, so output left unread by an earlier step would stand at
    // the front of this answer.
    QByteArray ask(const QByteArray& line) {
        write(line);
        return answer();
    }

    // Seconds of CPU the simulator has used (user + system), from /proc.
    double cpuSeconds() const {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(m_proc.processId()));
        if (!stat.open(QIODevice::ReadOnly)) return -1;
        const QByteArray text = stat.readAll();
        // The process name stands in parentheses and may itself hold spaces or parentheses, so the
        // split begins after the last one. Counted from there, items 11 and 12 are user and system
        // time in clock ticks; at 100 ticks a second, 3 ticks are 0.03 s.
        const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
        return (f.value(11).toDouble() + f.value(12).toDouble()) / sysconf(_SC_CLK_TCK);
    }

    QProcess& process() { return m_proc; }
    const QString& path() const { return m_path; }
    int fd() const { return m_fd; }

private:
    QProcess m_proc;
    // Kept after the start so that openDevice() can open the same device again once it was closed.
    QString m_path;
    int m_fd = -1;
};

} // namespace

// Each test, and each data row, starts a simulator of its own with the options it needs, so no
// modem setting carries over from one to the next.
class TestModemsim : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void answers_data();
    void answers();
    void echoStopsAfterE0();
    void framings_data();
    void framings();
    void piecesComeApart();
    void ringsWhileIdleOnly();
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

// A failure here makes Qt Test skip the other tests, so a missing program gives one clear message
// instead of a failed start in each of them.
void TestModemsim::initTestCase() {
    QVERIFY2(QFile::exists(testsupport::modemsimPath()), "CALLNEST_MODEMSIM must name modemsim");
}

// Each row holds the extra options, one line to send and the exact bytes of the whole answer; an
// empty answer means silence.
void TestModemsim::answers_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("numeric by default") << QStringList{} << QByteArray("AT\r") << QByteArray("0\r");
    // V1 already governs the answer to its own line, which comes in words and not as 0.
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
    // The commands of a line run from left to right, so the query sees the 50 set just before it.
    // Values come as three digits.
    QTest::newRow("register set then read")
        << QStringList{} << QByteArray("ATS11=50S11?\r") << QByteArray("050\r\n0\r");
    // Z undoes the V1 before the result is sent, so the answer is a digit again.
    QTest::newRow("Z resets verbose")
        << QStringList{} << QByteArray("ATV1Z\r") << QByteArray("0\r");
    QTest::newRow("information") << QStringList{} << QByteArray("ATI3\r")
                                 << QByteArray("Callnest simulated voice modem 1.0\r\n0\r");
    // Q1 silences its own result as well.
    QTest::newRow("quiet") << QStringList{} << QByteArray("ATQ1\r") << QByteArray();
    QTest::newRow("not a command line") << QStringList{} << QByteArray("HELLO\r") << QByteArray();
    QTest::newRow("echo") << QStringList{"--echo"} << QByteArray("AT\r") << QByteArray("AT\r0\r");
    QTest::newRow("touch tones stay in command mode")
        << QStringList{} << QByteArray("ATDT*#0AD;\r\n") << QByteArray("0\r");
    // Without the semicolon the modem does not return to command mode after the tones but tries
    // for a connection: 3 is no carrier, and the next row's --connect turns it into 1.
    QTest::newRow("dial without semicolon")
        << QStringList{} << QByteArray("ATDT1\r") << QByteArray("3\r");
    QTest::newRow("dial connects")
        << QStringList{"--connect"} << QByteArray("ATDT1\r") << QByteArray("1\r");
    QTest::newRow("busy") << QStringList{"--busy", "5,77"} << QByteArray("ATDT77;\r\n")
                          << QByteArray("7\r");
    QTest::newRow("busy, lower case")
        << QStringList{"--busy", "5,77"} << QByteArray("atdt5;\r\n") << QByteArray("7\r");
    // The whole number has to match: 55 is not busy just because it begins with 5.
    QTest::newRow("not a busy number")
        << QStringList{"--busy", "5"} << QByteArray("ATDT55;\r\n") << QByteArray("0\r");
    QTest::newRow("no dial tone") << QStringList{"--no-dialtone"} << QByteArray("ATDT1;\r\n")
                                  << QByteArray("6\r");
    QTest::newRow("no dial tone, verbose")
        << QStringList{"--no-dialtone", "--verbose"} << QByteArray("ATDT1;\r\n")
        << QByteArray("\r\nNO DIALTONE\r\n");
}

// The speed-up matters: five tones at full time take 475 ms, longer than the 150 ms of quiet after
// which ask() gives up.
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
    // A second line shows that the setting outlasts the line that made it.
    QCOMPARE(sim.ask("AT\r"), QByteArray("0\r"));
}

// The lines of a row go to one simulator in turn, so an ATV1 or ATE0 changes the answers after it.
// Both lists need the same length.
void TestModemsim::framings_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QList<QByteArray>>("answers"); // the exact bytes after each line
    // A braced list cannot stand to the right of <<; as arguments of this function the lists
    // become the column types.
    auto row = [](const char* name, const QStringList& args, const QList<QByteArray>& lines,
                  const QList<QByteArray>& answers) {
        QTest::newRow(name) << args << lines << answers;
    };
    const QByteArray h0 = "ATH0;\r\n", v1 = "ATV1;\r\n", busy = "ATDT5;\r\n";
    const QByteArray init = "ATX3EVM1S6=0;\r\n";
    const QStringList b5 = {"--busy", "5"};
    // Without --frame a digit is followed by CR alone, while a word has CR LF on both sides. The
    // --frame rows below use one framing for both.
    row("as a modem frames them", b5, {h0, busy, v1, busy},
        {"0\r", "7\r", "\r\nOK\r\n", "\r\nBUSY\r\n"});
    row("cr", b5 + QStringList{"--frame", "cr"}, {h0, busy, v1, busy},
        {"0\r", "7\r", "OK\r", "BUSY\r"});
    row("lf", b5 + QStringList{"--frame", "lf"}, {h0, busy, v1, busy},
        {"0\n", "7\n", "OK\n", "BUSY\n"});
    row("crlf", b5 + QStringList{"--frame", "crlf"}, {h0, busy, v1, busy},
        {"0\r\n", "7\r\n", "OK\r\n", "BUSY\r\n"});
    row("crlf code crlf", b5 + QStringList{"--frame", "crlf-code-crlf"}, {h0, busy, v1, busy},
        {"\r\n0\r\n", "\r\n7\r\n", "\r\nOK\r\n", "\r\nBUSY\r\n"});
    // The blank lines come before the usual framing: a digit follows two CR LF pairs, and a word
    // follows three, the third being its own.
    row("blank lines first", {"--leading-blank", "2"}, {h0, v1},
        {"\r\n\r\n0\r", "\r\n\r\n\r\nOK\r\n"});
    // The LF after the CR comes in while the answer goes out: a modem echoes it after.
    row("echo", {"--echo"}, {h0, "ATE0;\r\n", h0}, {"ATH0;\r0\r\n", "ATE0;\r0\r", "0\r"});
    row("echo, verbose", {"--echo", "--verbose"}, {h0}, {"ATH0;\r\r\nOK\r\n\n"});
    row("echo, crlf", {"--echo", "--frame", "crlf"}, {h0}, {"ATH0;\r0\r\n\n"});
    // The RING, code 2, goes out with framing of its own ahead of the command's result.
    row("ring during the wait", b5 + QStringList{"--ring-during"}, {h0, busy},
        {"2\r0\r", "2\r7\r"});
    row("ring during, verbose", {"--ring-during", "--verbose"}, {h0}, {"\r\nRING\r\n\r\nOK\r\n"});
    // Only lines that carry the set-up commands are refused here, with H0 added or not. H0, E0 and
    // V0 on their own still work, and V0 switches the last answer to a digit.
    row("init string refused", {"--init-error", "--verbose"},
        {init, h0, "ATX3EVM1S6=0H0;\r\n", "ATE0;\r\n", "ATV0;\r\n"},
        {"\r\nERROR\r\n", "\r\nOK\r\n", "\r\nERROR\r\n", "\r\nOK\r\n", "0\r"});
    row("init string refused, numeric", {"--init-error", "--echo"}, {init, h0},
        {"ATX3EVM1S6=0;\r4\r\n", "ATH0;\r0\r\n"});
    // The gaps between pieces are far shorter than the quiet time of ask(), so the answer is put
    // together whole.
    row("in pieces", {"--pieces", "5", "--frame", "crlf-code-crlf"}, {h0, v1},
        {"\r\n0\r\n", "\r\nOK\r\n"});
    // Echo goes out at once; the answer follows in its pieces.
    row("all at once",
        {"--echo", "--verbose", "--frame", "crlf", "--leading-blank", "1", "--ring-during",
         "--pieces", "5"},
        {h0}, {"ATH0;\r\n\r\nRING\r\n\r\nOK\r\n"});
}

void TestModemsim::framings() {
    QFETCH(QStringList, args);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QList<QByteArray>, answers);
    Sim sim;
    QVERIFY(sim.start(args + QStringList{"--speed", "1000"}));
    for (qsizetype k = 0; k < lines.size(); ++k)
        QCOMPARE(sim.ask(lines[k]), answers[k]);
}

void TestModemsim::piecesComeApart() {
    Sim sim;
    QVERIFY(sim.start({"--pieces", "40", "--frame", "crlf-code-crlf", "--speed", "1000"}));
    sim.write("ATH0;\r\n");
    QElapsedTimer t;
    t.start();
    QList<double> at;
    QByteArray got;
    // Ends when all five bytes are in, or at the first read that times out, so a lost byte cannot
    // keep it looping.
    while (got.size() < 5) {
        const QByteArray piece = sim.read(1);
        if (piece.isEmpty()) break;
        got += piece;
        at << msSince(t);
    }
    QCOMPARE(got, QByteArray("\r\n0\r\n"));
    // Five arrivals for five bytes mean that each byte came alone.
    QCOMPARE(at.size(), 5);
    // The pieces are 40 ms apart; accepting anything over 30 leaves room for a late reading of the
    // piece before.
    for (qsizetype k = 1; k < at.size(); ++k)
        QVERIFY2(at[k] - at[k - 1] > 30, qPrintable(QString::number(at[k] - at[k - 1])));
}

void TestModemsim::ringsWhileIdleOnly() {
    // 950 ms of tones at full time: the rings due meanwhile are left out.
    Sim sim;
    // No --speed here, so ten tones of 95 ms take the full 950 ms. Rings would fall due at about
    // 250, 500 and 750 ms, and one sent then would arrive ahead of the 0.
    QVERIFY(sim.start({"--ring-between", "250"}));
    QElapsedTimer t;
    t.start();
    sim.write("ATDT1234567890;\r\n");
    QCOMPARE(sim.read(2), QByteArray("0\r"));
    QVERIFY2(t.elapsed() >= 900, qPrintable(QString::number(t.elapsed())));
    // Idle again: they come back, every 250 ms.
    QCOMPARE(sim.read(4, 1000), QByteArray("2\r2\r"));
}

void TestModemsim::dialTime_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<double>("expectedMs");

    // 95 ms a tone, 2 s a comma, all divided by the speed-up.
    QTest::newRow("three digits") << QStringList{"--speed", "10"} << QByteArray("ATDT123;\r\n")
                                  << 28.5;
    // Two tones and a comma are 2 x 95 + 2000 = 2190 ms, divided by 100.
    QTest::newRow("comma") << QStringList{"--speed", "100"} << QByteArray("ATDT1,2;\r\n") << 21.9;
    // S11 sets the length of a tone: 2 x 200 = 400 ms, divided by 10.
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
    // The lower bound shows that the answer was not early; the 100 ms above it allow for a busy
    // machine.
    QVERIFY2(ms >= expectedMs - 1 && ms < expectedMs + 100, qPrintable(QString::number(ms)));
}

// The LF sent with the dial line does not count as an aborting character: the rows of dialTime end
// in CR LF too and still take their full time.
void TestModemsim::characterAbortsDial() {
    Sim sim;
    QVERIFY(sim.start({}));
    QElapsedTimer t;
    t.start();
    sim.write("ATDT1234567890;\r\n"); // 950 ms of tones
    QTest::qSleep(100);
    sim.write("A");
    QCOMPARE(sim.read(2), QByteArray("3\r"));
    // Well short of the 950 ms of tones, so the 3 came from the abort and not from the end of
    // dialing.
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
        // These are characters that could pass for part of a number: digits, blanks and signs.
        // Latin-1 gives one character for each byte, so no byte escapes the check.
        QVERIFY(!QRegularExpression("[0-9 \\t\\n+-]").match(QString::fromLatin1(got)).hasMatch());
    }
}

void TestModemsim::longAnswer() {
    Sim sim;
    QVERIFY(sim.start({"--long-answer", "20000"}));
    sim.write("AT\r");
    // More than the terminal's buffer holds: the simulator must wait for the reader.
    QTest::qSleep(200);
    // The exact count shows that nothing was dropped while the buffer was full.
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
    // Not a command and not answered, but logged like the others.
    sim.ask("noise\r");
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    const QStringList expected = {"ATX3EVM1S6=0;", "ATDT5;", "noise"};
    QCOMPARE(lines.size(), expected.size());
    // Below zero, so that a first stamp of 0.000 passes.
    double previous = -1;
    for (int k = 0; k < lines.size(); ++k) {
        const auto m = QRegularExpression("^(\\d+\\.\\d{3}) (.*)$").match(lines[k]);
        QVERIFY2(m.hasMatch(), qPrintable(lines[k]));
        QCOMPARE(m.captured(2), expected[k]);
        // Equal stamps are allowed, since two lines may fall within the same millisecond.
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
    // A loop that spins would use about 0.6 s of CPU in the 600 ms of sleep; the limit is a tenth
    // of that.
    QVERIFY(sim.cpuSeconds() - before < 0.06);
    QVERIFY(sim.openDevice());
    QCOMPARE(sim.ask("ATDT5;\r\n"), QByteArray("0\r"));
}

void TestModemsim::vanishRemovesDevice() {
    QTemporaryDir dir;
    const QString link = dir.filePath("ttyModem");
    Sim sim;
    QVERIFY(sim.start({"--vanish-after", "2", "--link", link}));
    // The link leads to the very device whose path the simulator printed.
    QCOMPARE(QFileInfo(link).canonicalFilePath(), sim.path());
    QCOMPARE(sim.ask("AT\r"), QByteArray("0\r"));
    // Written without waiting for an answer: this second command is the one after which the
    // process ends.
    sim.write("ATDT5;\r\n");
    QVERIFY(sim.process().waitForFinished(3000));
    QCOMPARE(sim.process().exitCode(), 0);
    QVERIFY(!QFileInfo::exists(link));
    pollfd p{sim.fd(), POLLIN, 0};
    QCOMPARE(::poll(&p, 1, 1000), 1);
    // poll() reports these two even though only POLLIN was asked for, so a reader learns that the
    // device is gone.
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
    // NormalExit means that the process ended by itself on the signal instead of being killed by
    // it, which gives it the chance to remove its link.
    QCOMPARE(sim.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.process().exitCode(), 0);
    QVERIFY(!QFileInfo::exists(link));
}

// No window is used, so the test also runs without a display.
QTEST_GUILESS_MAIN(TestModemsim)
#include "test_modemsim.moc"
