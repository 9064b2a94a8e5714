// The serial control as the program uses it. The shared checks run twice: on the scripted
// modem the other tests rely on, and on the real QSerialPort path to the simulated modem on a
// pseudo-terminal, so that the two cannot drift apart.
#include "core/linesettings.h"
#include "core/profilefile.h"
#include "platform/qtserialcontrol.h"
#include "support/scriptedmodem.h"
#include "support/manualclock.h"
#include "support/linesupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <grp.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using Answer = ScriptedModem::Answer;

namespace {

// Processor time spent by this process so far, in milliseconds: 1 s and 250,000,000 ns give 1250.
// Only the difference of two readings is of use; vanishingDeviceClosesOnce sets it against wall
// time to see whether the process was idle.
double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// What the modem behind the port is told to do, said once for both kinds of modem.
struct Behaviour {
    // Each number is dialled as ATDT, the number and a semicolon, and is then answered with 7.
    // With "5" in the list ATDT5; is busy while ATDT123; is not.
    QStringList busy = {};
    // Counted in command lines. Both rigs test for more than 0, so 0 turns it off just as -1 does,
    // and 1 takes the device away at the first line.
    int vanishAfter = -1;
    // Unlike vanishAfter, 0 counts as a real value here: both rigs test for 0 or more, and only a
    // negative number means no ring.
    int ringMs = -1;
    int longAnswer = -1; // the simulated modem only
};

// What a shared test needs from either modem. start() has to come first and return true before
// comm() is used, because PtyRig builds its control only in there and would otherwise dereference
// a null pointer.
class Rig {
public:
    virtual ~Rig() = default;
    virtual bool start(const Behaviour& behaviour) = 0;
    virtual SerialControl& comm() = 0;
    // The command lines the modem received, without CR LF.
    virtual QStringList receivedLines() = 0;
    // Port number `port` now stands for a device that is not there.
    virtual void makeMissing(int port) = 0;
};

class ScriptedRig : public Rig {
public:
    bool start(const Behaviour& b) override {
        for (const QString& number : b.busy)
            m_modem.setAnswer("ATDT" + number + ";", Answer::text("7\r"));
        // The rule keeps its own line count inside the mutable lambda. With n = 3 the first two
        // lines get nullopt, which leaves them to the other answers, and the third makes the
        // device vanish.
        if (b.vanishAfter > 0)
            m_modem.addRule([count = 0, n = b.vanishAfter](const QString&) mutable {
                return ++count >= n ? std::optional<Answer>(Answer::vanishing()) : std::nullopt;
            });
        if (b.ringMs >= 0) m_modem.injectAfter(b.ringMs, "2\r");
        return true;
    }
    SerialControl& comm() override { return m_modem; }
    QStringList receivedLines() override { return m_modem.writtenLines(); }
    void makeMissing(int port) override {
        // The reason is set to the same word the real port reports for a path that does not exist,
        // so missingDeviceIsUnavailable can compare both backends with one text.
        m_modem.makeUnavailable(port);
        m_modem.setUnavailableReason("missing");
    }

private:
    ScriptedModem m_modem;
};

// modemsim on a pseudo-terminal, reached through [Ports] Com1= in a private CalNst.ini.
class PtyRig : public Rig {
public:
    // The control goes first, so the port is closed while the simulator still holds its own side.
    // The simulator is then asked to end by end of input and by SIGTERM, and is killed only if it
    // is still running after 3 seconds.
    ~PtyRig() override {
        m_comm.reset();
        m_sim.closeWriteChannel();
        m_sim.terminate();
        if (!m_sim.waitForFinished(3000)) m_sim.kill();
    }

    bool start(const Behaviour& b) override {
        // The log named here is the one receivedLines() reads back, and --exit-on-eof lets the
        // destructor end the simulator by closing its input.
        QStringList args = {"--speed", "1000", "--exit-on-eof", "--log", logPath()};
        if (!b.busy.isEmpty()) args << "--busy" << b.busy.join(u',');
        if (b.vanishAfter > 0) args << "--vanish-after" << QString::number(b.vanishAfter);
        if (b.ringMs >= 0) args << "--ring" << QString::number(b.ringMs);
        if (b.longAnswer >= 0) args << "--long-answer" << QString::number(b.longAnswer);
        m_sim.start(testsupport::modemsimPath(), args);
        if (!m_sim.waitForStarted(5000)) return false;
        // The first line the simulator prints is the path of its device. The loop waits for a
        // whole line because a single read may bring only part of it; a simulator that ends early
        // or stays silent for 5 seconds makes start() fail.
        while (!m_sim.canReadLine())
            if (!m_sim.waitForReadyRead(5000)) return false;
        m_device = QString::fromLocal8Bit(m_sim.readLine()).trimmed();
        m_ini = std::make_unique<ProfileFile>(m_dir.filePath("CalNst.ini"));
        // Com1 is the entry that matters because a new control stands on port 1, so a test can
        // open the port without choosing one.
        if (!m_ini->writeString("Ports", "Com1", m_device)) return false;
        m_comm = std::make_unique<QtSerialControl>(m_ini.get());
        // Lock files go to a folder of the test's own, never the machine's.
        if (!QDir().mkpath(lockDir())) return false;
        m_comm->setLockFolder(lockDir());
        return true;
    }
    SerialControl& comm() override { return *m_comm; }
    QtSerialControl& qtComm() { return *m_comm; }
    ProfileFile& ini() { return *m_ini; }
    const QString& device() const { return m_device; }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    QString lockDir() const { return m_dir.filePath("lock"); }
    // The lock file other programs use for the device: named after its base name.
    QString lockFile() const { return lockDir() + "/LCK.." + QFileInfo(m_device).fileName(); }

    QStringList receivedLines() override {
        QFile log(logPath());
        if (!log.open(QIODevice::ReadOnly)) return {};
        QStringList lines;
        // The first word of a log line is dropped and everything after the first blank is kept, so
        // "x ATH0;" becomes "ATH0;". Empty pieces, such as the one after the last newline, are
        // skipped; a log that cannot be opened counts as no lines.
        for (const QString& line : QString::fromLatin1(log.readAll()).split(u'\n'))
            if (!line.isEmpty()) lines << line.section(u' ', 1);
        return lines;
    }
    void makeMissing(int port) override {
        // Nothing creates "absent" in the temporary folder, so the path leads nowhere. Rewriting
        // the entry is enough even with the control already built, since the entry is looked up
        // again at each opening.
        m_ini->writeString("Ports", QStringLiteral("Com%1").arg(port), m_dir.filePath("absent"));
    }

private:
    QString logPath() const { return m_dir.filePath("modem.log"); }

    // Declared first and therefore destroyed last: the log, the ini and the lock folder all lie in
    // it, and the simulator and the control must be gone before it is removed.
    QTemporaryDir m_dir;
    QProcess m_sim;
    QString m_device;
    // Has to stay above m_comm, which is given a raw pointer to it. Members are destroyed in
    // reverse order, so the profile outlives the control.
    std::unique_ptr<ProfileFile> m_ini;
    std::unique_ptr<QtSerialControl> m_comm;
};

// Only "pty" selects the real port. Any other name, a misspelt one included, quietly gives the
// scripted modem, so new data rows must spell it exactly.
std::unique_ptr<Rig> makeRig(const QString& backend) {
    if (backend == u"pty") return std::make_unique<PtyRig>();
    return std::make_unique<ScriptedRig>();
}

// Rows for the tests that vary by backend alone. A test with further columns builds its own table,
// as commandGetsItsAnswer_data does, and must use the same two names.
void addBackends() {
    QTest::addColumn<QString>("backend");
    QTest::newRow("scripted") << QStringLiteral("scripted");
    QTest::newRow("pty") << QStringLiteral("pty");
}

// Waits until a whole numeric answer (ending in CR) has been read, the way the program does:
// woken by dataArrived, never by polling.
QByteArray awaitAnswer(SerialControl& comm, int timeoutMs = 3000) {
    // The spy has to exist before the buffer is first looked at, or a signal sent between the look
    // and the wait would be missed.
    QSignalSpy arrived(&comm, &SerialControl::dataArrived);
    QElapsedTimer t;
    t.start();
    QByteArray got;
    // Pieces are collected until a CR ends them, so a split answer or an input length of 1 works
    // too. On a timeout the part read so far is returned, which lets the caller's comparison show
    // what did arrive.
    while (!got.endsWith('\r') && t.elapsed() < timeoutMs) {
        // Waits only on an empty buffer. Bytes already there may have been announced before the
        // spy was made, and waiting for another signal would then use up the whole timeout.
        if (comm.inBufferCount() == 0) arrived.wait(int(timeoutMs - t.elapsed()));
        got += comm.input();
    }
    return got;
}

QByteArray ask(SerialControl& comm, const QByteArray& line) {
    // The text in brackets cannot be mistaken for a modem answer, so a refused write shows up in
    // the comparison at once instead of as an empty answer after a timeout.
    if (comm.output(line) != CommError::None) return "(not written)";
    return awaitAnswer(comm);
}


// Starts this test program as another program holding a port (testsupport::holdPort) and
// returns the first line it says.
QByteArray startHolder(QProcess& holder, const QStringList& args) {
    // Signals as a freshly started program has them, whatever this session ignores.
    holder.setChildProcessModifier([] {
        // This runs in the child before the program is loaded. An ignored signal stays ignored
        // across exec, so under nohup, for example, the holder would survive the SIGHUP that
        // lockGoesWithItsHolder sends it.
        for (int sig : {SIGTERM, SIGINT, SIGHUP})
            std::signal(sig, SIG_DFL);
    });
    // --hold-port has to be the first argument, because main() looks for it there before Qt Test
    // reads the command line.
    holder.start(QCoreApplication::applicationFilePath(), QStringList{"--hold-port"} + args);
    if (!holder.waitForStarted(5000)) return {};
    // An empty result stands for every failure: no start, no whole line within a wait of 5
    // seconds, or an early end. The callers compare with the exact "held" or "refused" text, so
    // such a failure shows there.
    while (!holder.canReadLine())
        if (!holder.waitForReadyRead(5000)) return {};
    return holder.readLine().trimmed();
}

// A file that cannot be opened gives the same empty result as an empty one. Tests that need a file
// to be gone therefore ask QFile::exists.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The kernel's own short name of the process, cut to 15 characters, with the newline trimmed off.
// lockFiles expects this name, not the full program path, in the reason for a refusal.
QString commandName(qint64 pid) {
    return QString::fromLatin1(fileBytes(QStringLiteral("/proc/%1/comm").arg(pid))).trimmed();
}

// The PID right-aligned in ten columns with a newline, eleven bytes for usual PIDs: 1234 becomes
// six blanks, the four digits and the newline.
QByteArray textLock(qint64 pid) {
    return QByteArray::number(pid).rightJustified(10, ' ') + '\n';
}

// The PID of a process that has ended (and been reaped).
qint64 deadPid() {
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {"--hold-port", "/nonexistent", "flock"});
    if (!p.waitForStarted(5000)) return 0;
    const qint64 pid = p.processId();
    // The wait also reaps the child. Until then its PID would still belong to an existing process,
    // and a lock file naming it would look live.
    p.waitForFinished(5000);
    return pid;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, each once per row of the _data
// function of the same name. Every test builds its own rig or modem, so none depends on what an
// earlier one left behind.
class TestSerial : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void lineChangeEvents_data();
    void lineChangeEvents();
    void lineErrorEvents();

    // Both backends
    void opensAndCloses_data() { addBackends(); }
    void opensAndCloses();
    void closedPortRefusesTraffic_data() { addBackends(); }
    void closedPortRefusesTraffic();
    void commandGetsItsAnswer_data();
    void commandGetsItsAnswer();
    void inputLenLimitsEachRead_data() { addBackends(); }
    void inputLenLimitsEachRead();
    void reopeningKeepsWorking_data() { addBackends(); }
    void reopeningKeepsWorking();
    void unaskedBytesArrive_data() { addBackends(); }
    void unaskedBytesArrive();
    void missingDeviceIsUnavailable_data() { addBackends(); }
    void missingDeviceIsUnavailable();
    void vanishingDeviceClosesOnce_data() { addBackends(); }
    void vanishingDeviceClosesOnce();
    void badSettingsKeepTheOldOnes_data();
    void badSettingsKeepTheOldOnes();
    void roundTrip_data() { addBackends(); }
    void roundTrip();

    // The real port only
    void portsEntryNamesTheDevice();
    void lockedDeviceIsUnavailable();
    void notADeviceIsUnavailable_data();
    void notADeviceIsUnavailable();
    void refusedLineSettingsStillOpen();
    void flockHolderIsNamed();
    void lockFiles_data();
    void lockFiles();
    void lockIsNamedAfterLinkTarget();
    void lockGoesWithItsHolder_data();
    void lockGoesWithItsHolder();
    void oneLockPerDevice_data();
    void oneLockPerDevice();
    void closingLeavesNoLock();
    void exclusiveWhileOpen();
    void notPermittedNamesTheGroup();
    void unreadInputStaysBounded();

    void parsesLineSettings_data();
    void parsesLineSettings();

    // The scripted modem's own means
    void scriptedAnswersFollowTheirRules();
    void scriptedSplitAnswerArrivesInPieces();
    void scriptedEventsAndInjection();
    void scriptedClosingDropsAnswersOnTheirWay();
};

void TestSerial::initTestCase() {
    // A failure in initTestCase keeps Qt Test from running the other tests, so without the
    // simulator the scripted ones do not run either.
    QVERIFY2(QFile::exists(testsupport::modemsimPath()), "CALLNEST_MODEMSIM must name modemsim");
}

void TestSerial::opensAndCloses() {
    QFETCH(QString, backend);
    auto rig = makeRig(backend);
    QVERIFY(rig->start({}));
    SerialControl& comm = rig->comm();
    QVERIFY(!comm.portOpen());
    // A refused port number leaves the old one in place, which is why commPort() still says 1
    // afterwards.
    QCOMPARE(comm.setCommPort(0), CommError::InvalidPortNumber);
    QCOMPARE(comm.commPort(), 1);
    QCOMPARE(comm.setPortOpen(true), CommError::None);
    QVERIFY(comm.portOpen());
    QCOMPARE(comm.setPortOpen(true), CommError::PortAlreadyOpen);
    // The number is locked while the port is open, and the refusal changes nothing. The same call
    // succeeds at the end of the test, once the port is closed.
    QCOMPARE(comm.setCommPort(2), CommError::PortAlreadyOpen);
    QCOMPARE(comm.commPort(), 1);
    QCOMPARE(comm.setPortOpen(false), CommError::None);
    QVERIFY(!comm.portOpen());
    // The two directions differ on purpose in what is checked: closing a closed port is no error,
    // while opening an open one gives PortAlreadyOpen.
    QCOMPARE(comm.setPortOpen(false), CommError::None);
    QCOMPARE(comm.setCommPort(2), CommError::None);
}

void TestSerial::closedPortRefusesTraffic() {
    QFETCH(QString, backend);
    auto rig = makeRig(backend);
    QVERIFY(rig->start({}));
    SerialControl& comm = rig->comm();
    QCOMPARE(comm.output("AT\r\n"), CommError::PortNotOpen);
    // Starts as None so that the comparison below proves input() wrote the error itself. The empty
    // result alone could not tell a closed port from one with nothing to read.
    CommError error = CommError::None;
    QCOMPARE(comm.input(&error), QByteArray());
    QCOMPARE(error, CommError::PortNotOpen);
    QCOMPARE(comm.inBufferCount(), 0);
    QVERIFY(rig->receivedLines().isEmpty());
}

void TestSerial::commandGetsItsAnswer_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("answer");
    const struct {
        const char* name;
        QByteArray line;
        QByteArray answer;
    } cases[] = {{"init", "ATX3EVM1S6=0;\r\n", "0\r"},
                 {"dial", "ATDT123;\r\n", "0\r"},
                 {"busy", "ATDT5;\r\n", "7\r"},
                 {"hang up", "ATH0;\r\n", "0\r"}};
    // Two backends with four cases each make eight rows, named like "pty busy". The dialled
    // numbers fit the busy list {"5"} that the test sets up: 123 gets 0 and 5 gets 7.
    for (const QString backend : {"scripted", "pty"})
        for (const auto& c : cases)
            QTest::addRow("%s %s", qPrintable(backend), c.name) << backend << c.line << c.answer;
}

void TestSerial::commandGetsItsAnswer() {
    QFETCH(QString, backend);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, answer);
    auto rig = makeRig(backend);
    QVERIFY(rig->start({.busy = {"5"}}));
    SerialControl& comm = rig->comm();
    QCOMPARE(comm.setPortOpen(true), CommError::None);
    QCOMPARE(comm.output(line), CommError::None);
    // The answer comes through the event loop, never inside the write.
    QCOMPARE(comm.inBufferCount(), 0);
    QCOMPARE(awaitAnswer(comm), answer);
    QCOMPARE(comm.inBufferCount(), 0);
    // Exactly one line must have arrived, and whole: "ATDT5;\r\n" is expected as "ATDT5;". A line
    // sent twice or in two parts would give a longer list.
    QCOMPARE(rig->receivedLines(), QStringList{QString::fromLatin1(line.trimmed())});
}

void TestSerial::inputLenLimitsEachRead() {
    QFETCH(QString, backend);
    auto rig = makeRig(backend);
    QVERIFY(rig->start({.busy = {"5"}}));
    SerialControl& comm = rig->comm();
    comm.setInputLen(1);
    QCOMPARE(comm.setPortOpen(true), CommError::None);
    comm.output("ATDT5;\r\n");
    // Both bytes have to be waiting before the first read; otherwise the count of 1 after it could
    // just mean that the CR was still on its way.
    QTRY_COMPARE(comm.inBufferCount(), 2);
    QCOMPARE(comm.input(), QByteArray("7"));
    QCOMPARE(comm.inBufferCount(), 1);
    QCOMPARE(comm.input(), QByteArray("\r"));
    comm.setInputLen(0);
    QCOMPARE(ask(comm, "ATDT5;\r\n"), QByteArray("7\r"));
}

void TestSerial::reopeningKeepsWorking() {
    QFETCH(QString, backend);
    auto rig = makeRig(backend);
    QVERIFY(rig->start({}));
    SerialControl& comm = rig->comm();
    for (int round = 0; round < 3; ++round) {
        QCOMPARE(comm.setPortOpen(true), CommError::None);
        QCOMPARE(ask(comm, "ATH0;\r\n"), QByteArray("0\r"));
        QCOMPARE(comm.setPortOpen(false), CommError::None);
    }
    // One command per round, so three lines: reopening neither repeats an old command nor loses a
    // new one.
    QCOMPARE(rig->receivedLines().size(), 3);
}

void TestSerial::unaskedBytesArrive() {
    QFETCH(QString, backend);
    auto rig = makeRig(backend);
    // The delay leaves time to open the port before the ring comes. Bytes injected into a closed
    // scripted port are dropped, so a ring of 0 ms could be lost.
    QVERIFY(rig->start({.ringMs = 300}));
    SerialControl& comm = rig->comm();
    QCOMPARE(comm.setPortOpen(true), CommError::None);
    QCOMPARE(awaitAnswer(comm), QByteArray("2\r"));
    QVERIFY(rig->receivedLines().isEmpty());
}

void TestSerial::missingDeviceIsUnavailable() {
    QFETCH(QString, backend);
    auto rig = makeRig(backend);
    QVERIFY(rig->start({}));
    rig->makeMissing(3);
    SerialControl& comm = rig->comm();
    // Choosing a port does not look at its device. A missing one is noticed only by
    // setPortOpen(true).
    QCOMPARE(comm.setCommPort(3), CommError::None);
    QCOMPARE(comm.setPortOpen(true), CommError::DeviceUnavailable);
    QCOMPARE(comm.unavailableReason(), QStringLiteral("missing"));
    QVERIFY(!comm.portOpen());
    QCOMPARE(comm.output("AT\r\n"), CommError::PortNotOpen);
    // The other ports are not affected.
    QCOMPARE(comm.setCommPort(1), CommError::None);
    QCOMPARE(comm.setPortOpen(true), CommError::None);
    // A successful opening clears the reason left by the failed one, so the text describes the
    // latest attempt.
    QCOMPARE(comm.unavailableReason(), QString());
}

void TestSerial::vanishingDeviceClosesOnce() {
    QFETCH(QString, backend);
    auto rig = makeRig(backend);
    QVERIFY(rig->start({.vanishAfter = 1}));
    SerialControl& comm = rig->comm();
    QSignalSpy lost(&comm, &SerialControl::portLost);
    QCOMPARE(comm.setPortOpen(true), CommError::None);
    QCOMPARE(comm.output("ATDT5;\r\n"), CommError::None);
    // The loss is reported through the event loop after a write that itself succeeded, and by the
    // time the signal has been seen the port already counts as closed.
    QVERIFY(lost.wait(3000));
    QVERIFY(!comm.portOpen());
    QCOMPARE(lost.at(0).at(0).value<CommError>(), CommError::DeviceLost);

    // A lost device must not keep the event loop busy.
    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = cpuMs();
    // The event loop runs for a second with the device gone. A notifier left on a hung-up
    // descriptor would fire without pause and bring the share near 1; the limit of 0.1 allows
    // about 100 ms of work in this second.
    QTest::qWait(1000);
    const double share = (cpuMs() - cpuBefore) / double(wall.elapsed());
    QVERIFY2(share < 0.1, qPrintable(QStringLiteral("CPU share %1").arg(share)));
    // Checked after the second of waiting, so a repeated portLost would have had time to show.
    QCOMPARE(lost.size(), 1);
    QCOMPARE(comm.output("AT\r\n"), CommError::PortNotOpen);
    QCOMPARE(comm.inBufferCount(), 0);
}

void TestSerial::badSettingsKeepTheOldOnes_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("text");
    for (const QString backend : {"scripted", "pty"})
        for (const char* text : {"2400,X,8,1", "2400,N,9,1", "2400,N,8", "", "fast,N,8,1"})
            QTest::addRow("%s '%s'", qPrintable(backend), text) << backend << QString(text);
}

void TestSerial::badSettingsKeepTheOldOnes() {
    QFETCH(QString, backend);
    QFETCH(QString, text);
    auto rig = makeRig(backend);
    QVERIFY(rig->start({}));
    SerialControl& comm = rig->comm();
    // Blanks are accepted and the text is kept as it was given, not tidied: settings() must return
    // it with the same blanks after the bad text has been refused.
    QCOMPARE(comm.setSettings(" 9600,N, 8,1"), CommError::None);
    QCOMPARE(comm.setSettings(text), CommError::InvalidSettings);
    QCOMPARE(comm.settings(), QStringLiteral(" 9600,N, 8,1"));
    // The value 4 is refused like bad settings text. The cast is needed to get it past the
    // compiler, and a good value is still taken afterwards.
    QCOMPARE(comm.setHandshaking(Handshaking(4)), CommError::InvalidSettings);
    QCOMPARE(comm.setHandshaking(Handshaking::RtsCts), CommError::None);
    QCOMPARE(comm.handshaking(), Handshaking::RtsCts);
    // Opening and asking after the refusals shows that they left the control usable, not just its
    // settings text unchanged.
    QCOMPARE(comm.setPortOpen(true), CommError::None);
    QCOMPARE(ask(comm, "AT\r\n"), QByteArray("0\r"));
}

void TestSerial::roundTrip() {
    QFETCH(QString, backend);
    auto rig = makeRig(backend);
    QVERIFY(rig->start({}));
    SerialControl& comm = rig->comm();
    QCOMPARE(comm.setPortOpen(true), CommError::None);
    QList<double> ms;
    // An odd number of rounds gives a true middle value: of 51 sorted times, index 25 has 25 on
    // either side. The median keeps a few slow rounds on a loaded machine from failing the test.
    for (int k = 0; k < 51; ++k) {
        QElapsedTimer t;
        t.start();
        QCOMPARE(ask(comm, "ATH0;\r\n"), QByteArray("0\r"));
        ms << t.nsecsElapsed() / 1e6;
    }
    std::sort(ms.begin(), ms.end());
    qInfo("median round trip (%s): %.3f ms", qPrintable(backend), ms[ms.size() / 2]);
    // The wait wakes on arrival: a sampling loop would show here as tens of milliseconds.
    QVERIFY(ms[ms.size() / 2] < 10);
}

void TestSerial::portsEntryNamesTheDevice() {
    PtyRig rig;
    QVERIFY(rig.start({}));
    QtSerialControl& comm = rig.qtComm();
    QCOMPARE(comm.deviceName(), rig.device());
    // A port without an entry falls back to the standard device one number lower: port 4 is ttyS3.
    QCOMPARE(comm.deviceFor(4), QStringLiteral("/dev/ttyS3"));
    // The entry is read at each opening: a changed file needs no restart.
    const QString link = rig.filePath("ttyModem");
    QVERIFY(QFile::link(rig.device(), link));
    QVERIFY(rig.ini().writeString("Ports", "Com1", link));
    // The name is given back as the entry has it, not resolved to the device behind the link. The
    // lock file is another matter: lockIsNamedAfterLinkTarget expects it under the target's name.
    QCOMPARE(comm.deviceName(), link);
    QCOMPARE(comm.setPortOpen(true), CommError::None);
    QCOMPARE(ask(comm, "AT\r\n"), QByteArray("0\r"));
}

void TestSerial::lockedDeviceIsUnavailable() {
    PtyRig rig;
    QVERIFY(rig.start({}));
    QProcess holder;
    holder.start(QCoreApplication::applicationFilePath(), {"--hold-port", rig.device()});
    QVERIFY(holder.waitForStarted(5000));
    while (!holder.canReadLine())
        QVERIFY(holder.waitForReadyRead(5000));
    QCOMPARE(holder.readLine(), QByteArray("held\n"));

    SerialControl& comm = rig.comm();
    QCOMPARE(comm.setPortOpen(true), CommError::DeviceUnavailable);
    QVERIFY(!comm.portOpen());
    // Its lock file is in the machine's folder, not the one this control was given.
    QCOMPARE(comm.unavailableReason(), QStringLiteral("in use by another program"));

    // The end of its input makes the holder quit. Waiting for the exit matters, because the device
    // is free for certain only once the process is gone.
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(5000));
    QCOMPARE(comm.setPortOpen(true), CommError::None);
    QCOMPARE(ask(comm, "AT\r\n"), QByteArray("0\r"));
}

void TestSerial::notADeviceIsUnavailable_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("regular file") << "file";
    QTest::newRow("folder") << "folder";
    QTest::newRow("named pipe") << "fifo";
}

void TestSerial::notADeviceIsUnavailable() {
    QFETCH(QString, kind);
    PtyRig rig;
    QVERIFY(rig.start({}));
    const QString path = rig.filePath("notatty");
    if (kind == u"file") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("ATDT5;\r\n");
    } else if (kind == u"folder") {
        QVERIFY(QDir().mkpath(path));
    } else {
        QCOMPARE(::mkfifo(path.toLocal8Bit().constData(), 0600), 0);
    }
    QVERIFY(rig.ini().writeString("Ports", "Com2", path));
    SerialControl& comm = rig.comm();
    comm.setCommPort(2);
    QElapsedTimer t;
    t.start();
    QCOMPARE(comm.setPortOpen(true), CommError::DeviceUnavailable);
    // Opening a named pipe can block until someone opens its other end, so the refusal has to come
    // promptly as well as with the right reason.
    QVERIFY(t.elapsed() < 2000);
    QCOMPARE(comm.unavailableReason(), QStringLiteral("not a serial device"));
    QVERIFY(!comm.portOpen());
    QCOMPARE(comm.output("AT\r\n"), CommError::PortNotOpen);
}

void TestSerial::refusedLineSettingsStillOpen() {
    // A pseudo-terminal takes only 8 data bits without parity; the port opens with what the
    // device accepts rather than not at all, and says what it refused.
    PtyRig rig;
    QVERIFY(rig.start({}));
    QtSerialControl& comm = rig.qtComm();
    QCOMPARE(comm.setSettings("1200,E,7,2"), CommError::None);
    // The result is None although part of the settings was refused. A caller who wants to know
    // about that has to read lastProblem().
    QCOMPARE(comm.setPortOpen(true), CommError::None);
    QVERIFY2(comm.lastProblem().contains(u"parity"), qPrintable(comm.lastProblem()));
    QCOMPARE(ask(comm, "AT\r\n"), QByteArray("0\r"));
}

void TestSerial::flockHolderIsNamed() {
    PtyRig rig;
    QVERIFY(rig.start({}));
    QProcess holder;
    QCOMPARE(startHolder(holder, {rig.device(), "flock"}), QByteArray("held"));
    SerialControl& comm = rig.comm();
    QCOMPARE(comm.setPortOpen(true), CommError::DeviceUnavailable);
    QVERIFY(!comm.portOpen());
    QCOMPARE(comm.unavailableReason(),
             QStringLiteral("in use by PID %1 (test_serial)").arg(holder.processId()));
    // The folder holds no lock file, so the PID in the reason cannot have come from one, and the
    // refused opening has left none of its own either.
    QVERIFY(!QFile::exists(rig.lockFile()));

    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(5000));
    QCOMPARE(comm.setPortOpen(true), CommError::None);
    QCOMPARE(ask(comm, "AT\r\n"), QByteArray("0\r"));
}

void TestSerial::lockFiles_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("refused");
    QTest::newRow("no lock file") << "none" << false;
    QTest::newRow("live, text") << "live text" << true;
    QTest::newRow("live, binary") << "live binary" << true;
    QTest::newRow("live, with name lines") << "live lines" << true;
    QTest::newRow("dead, text") << "dead text" << false;
    QTest::newRow("dead, binary") << "dead binary" << false;
    QTest::newRow("no PID in it") << "garbage" << false;
    QTest::newRow("empty") << "empty" << false;
    QTest::newRow("our own") << "own" << false;
    QTest::newRow("our own, in QLockFile's form") << "own lines" << false;
}

void TestSerial::lockFiles() {
    QFETCH(QString, kind);
    QFETCH(bool, refused);
    PtyRig rig;
    QVERIFY(rig.start({}));
    // A live process that is not this one: whoever started the test.
    const qint64 live = ::getppid();
    const qint64 dead = deadPid();
    QVERIFY(dead > 0);
    // The binary form is the four raw bytes of a 32-bit PID in the machine's byte order, without a
    // newline. On a little-endian machine 1000 is e8 03 00 00.
    auto binary = [](qint64 pid) {
        const qint32 v = qint32(pid);
        return QByteArray(reinterpret_cast<const char*>(&v), sizeof v);
    };
    // Stays empty for both "none" and "empty". The difference is made further down, where "empty"
    // still creates the file and "none" does not.
    QByteArray content;
    if (kind == u"live text") content = textLock(live);
    if (kind == u"live binary") content = binary(live);
    if (kind == u"live lines") content = QByteArray::number(live) + "\nminicom\nhost\n";
    if (kind == u"dead text") content = textLock(dead);
    if (kind == u"dead binary") content = binary(dead);
    if (kind == u"garbage") content = "not a pid\n";
    if (kind == u"own") content = textLock(QCoreApplication::applicationPid());
    if (kind == u"own lines")
        content = QByteArray::number(QCoreApplication::applicationPid()) + "\ntest_serial\nhost\n";
    const QString lock = rig.lockFile();
    if (kind != u"none") {
        // The file object ends with this block, which flushes and closes it, so the content is on
        // disk before the control looks for a lock.
        QFile file(lock);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }

    QtSerialControl& comm = rig.qtComm();
    if (refused) {
        QCOMPARE(comm.setPortOpen(true), CommError::DeviceUnavailable);
        QCOMPARE(comm.unavailableReason(),
                 QStringLiteral("in use by PID %1 (%2)").arg(live).arg(commandName(live)));
        // A live program's lock must be left byte for byte as it was, and the modem must not have
        // received anything.
        QCOMPARE(fileBytes(lock), content);
        QVERIFY(rig.receivedLines().isEmpty());
        return;
    }
    QCOMPARE(comm.setPortOpen(true), CommError::None);
    QCOMPARE(comm.unavailableReason(), QString());
    QCOMPARE(comm.lockPath(), lock);
    // Whatever stood there, a dead PID, text without a number or our own in another form, is
    // replaced by our PID in the ten-column form.
    QCOMPARE(fileBytes(lock), textLock(QCoreApplication::applicationPid()));
    // Other programs, perhaps run by other users, have to be able to read the PID to respect the
    // lock.
    QVERIFY(QFile::permissions(lock) & QFile::ReadOther);
    QCOMPARE(ask(comm, "AT\r\n"), QByteArray("0\r"));
    QCOMPARE(comm.setPortOpen(false), CommError::None);
    QVERIFY(!QFile::exists(lock));
    QCOMPARE(comm.lockPath(), QString());
    // Looks for leftovers under any name. Hidden is given because entryList leaves out names
    // starting with a dot unless asked.
    QCOMPARE(QDir(rig.lockDir()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestSerial::lockIsNamedAfterLinkTarget() {
    PtyRig rig;
    QVERIFY(rig.start({}));
    // With a device /dev/pts/4 the lock is LCK..4, even when the entry names this link. A lock
    // called LCK..ttyModem would go unnoticed by programs that open the device directly.
    const QString link = rig.filePath("ttyModem");
    QVERIFY(QFile::link(rig.device(), link));
    QVERIFY(rig.ini().writeString("Ports", "Com1", link));
    const qint64 live = ::getppid();
    {
        // The foreign lock is written under the device's name while the entry names the link, so
        // the refusal proves that the link was followed before looking.
        QFile file(rig.lockFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(textLock(live));
    }
    QtSerialControl& comm = rig.qtComm();
    QCOMPARE(comm.setPortOpen(true), CommError::DeviceUnavailable);
    QVERIFY2(comm.unavailableReason().startsWith(QStringLiteral("in use by PID %1").arg(live)),
             qPrintable(comm.unavailableReason()));

    QVERIFY(QFile::remove(rig.lockFile()));
    QCOMPARE(comm.setPortOpen(true), CommError::None);
    QCOMPARE(comm.lockPath(), rig.lockFile());
    // Exactly one file is expected: a second lock under the link's name would make this list
    // longer.
    QCOMPARE(QDir(rig.lockDir()).entryList(QDir::Files),
             QStringList{QFileInfo(rig.lockFile()).fileName()});
}

void TestSerial::lockGoesWithItsHolder_data() {
    QTest::addColumn<int>("signal"); // 0: its input closes and it calls exit()
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("exit") << 0;
}

void TestSerial::lockGoesWithItsHolder() {
    QFETCH(int, signal);
    PtyRig rig;
    QVERIFY(rig.start({}));
    QProcess holder;
    const QByteArray said = startHolder(holder, {rig.device(), "control", rig.lockDir()});
    // The holder reports the lock path it got, as raw file-name bytes, which is why the expected
    // path goes through encodeName.
    QCOMPARE(said, "held " + QFile::encodeName(rig.lockFile()));
    QCOMPARE(fileBytes(rig.lockFile()), textLock(holder.processId()));
    // Held by a live program: this control is refused.
    QCOMPARE(rig.comm().setPortOpen(true), CommError::DeviceUnavailable);

    // Two ways to end the holder: by the signal of the row, or for 0 by closing its input so that
    // it leaves through exit(). The lock has to be gone after either.
    if (signal)
        QCOMPARE(::kill(pid_t(holder.processId()), signal), 0);
    else
        holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(5000));
    // A signal still ends the program as a signal does, after the clean-up.
    QCOMPARE(holder.exitStatus(), signal ? QProcess::CrashExit : QProcess::NormalExit);
    QVERIFY(!QFile::exists(rig.lockFile()));
    QCOMPARE(rig.comm().setPortOpen(true), CommError::None);
}

// Every lock file that names a process: in the given folder and in every folder QSerialPort
// keeps its own in. A lock's first line holds the PID, in either format.
static QStringList locksOf(qint64 pid, const QString& folder) {
    QStringList found;
    // Several folders are searched because a second lock may lie outside the one the control was
    // given. A folder that does not exist simply yields no names.
    for (const QString& dir :
         {folder, QStringLiteral("/var/lock"), QStringLiteral("/run/lock"), QStringLiteral("/tmp"),
          QStringLiteral("/var/tmp"), QDir::tempPath()}) {
        for (const QString& name : QDir(dir).entryList({"LCK..*"}, QDir::Files | QDir::Hidden)) {
            // One folder can be a link to another, as /var/lock often is to /run/lock. The
            // canonical path makes such a lock one entry, and the contains() check below drops the
            // repeat.
            const QString path = QFileInfo(dir + u'/' + name).canonicalFilePath();
            QFile file(path);
            // Trimming makes the ten-column form and the plain form equal: "      1234\n" and
            // "1234\n" both match 1234. Reading at most 64 bytes keeps a large foreign file from
            // being loaded.
            if (file.open(QIODevice::ReadOnly) &&
                file.readLine(64).trimmed() == QByteArray::number(pid) && !found.contains(path))
                found << path;
        }
    }
    return found;
}

void TestSerial::oneLockPerDevice_data() {
    QTest::addColumn<int>("signal"); // 0: its input closes and it calls exit()
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("exit") << 0;
}

// Reached through a link of another name, the device has one lock, named after the device,
// in the standard form; and nothing is left of it after a signal or exit().
void TestSerial::oneLockPerDevice() {
    QFETCH(int, signal);
    PtyRig rig;
    QVERIFY(rig.start({}));
    const QString link = rig.filePath("ttyModem");
    QVERIFY(QFile::link(rig.device(), link));
    QProcess holder;
    const QByteArray said = startHolder(holder, {link, "control", rig.lockDir()});
    QCOMPARE(said, "held " + QFile::encodeName(rig.lockFile()));
    const qint64 pid = holder.processId();
    QCOMPARE(fileBytes(rig.lockFile()), textLock(pid));
    // The whole list is compared, so a further lock for the same PID in any of the searched
    // folders fails the test, whatever its name.
    QCOMPARE(locksOf(pid, rig.lockDir()),
             QStringList{QFileInfo(rig.lockFile()).canonicalFilePath()});

    if (signal)
        QCOMPARE(::kill(pid_t(pid), signal), 0);
    else
        holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(5000));
    // QProcess reports death by a signal as CrashExit. A holder that caught the signal and called
    // exit() would show NormalExit and fail here.
    QCOMPARE(holder.exitStatus(), signal ? QProcess::CrashExit : QProcess::NormalExit);
    QCOMPARE(locksOf(pid, rig.lockDir()), QStringList());
}

// Closing the port leaves no lock and says nothing about the one QSerialPort wrote.
void TestSerial::closingLeavesNoLock() {
    PtyRig rig;
    QVERIFY(rig.start({}));
    const QString link = rig.filePath("ttyModem");
    QVERIFY(QFile::link(rig.device(), link));
    QVERIFY(rig.ini().writeString("Ports", "Com1", link));
    QtSerialControl& comm = rig.qtComm();
    const qint64 pid = QCoreApplication::applicationPid();
    // The second round opens the port again after a close, so anything the first close left behind
    // would get in its way or show in the list.
    for (int round = 0; round < 2; ++round) {
        QCOMPARE(comm.setPortOpen(true), CommError::None);
        QCOMPARE(locksOf(pid, rig.lockDir()),
                 QStringList{QFileInfo(rig.lockFile()).canonicalFilePath()});
        // From here on a logged warning containing "lock file" fails the test. It has to be set
        // before the close, and it stays in force for the opening of the next round.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("lock file")));
        QCOMPARE(comm.setPortOpen(false), CommError::None);
        QCOMPARE(locksOf(pid, rig.lockDir()), QStringList());
    }
}

void TestSerial::exclusiveWhileOpen() {
    PtyRig rig;
    QVERIFY(rig.start({}));
    const QByteArray device = QFile::encodeName(rig.device());
    // Asks the device itself: 1 for exclusive, 0 for shared, -1 if neither can be told. O_NOCTTY
    // keeps the device from becoming this process's controlling terminal, and O_NONBLOCK keeps the
    // opening from waiting for a carrier.
    auto exclusive = [&]() -> int {
        const int fd = ::open(device.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) return errno == EBUSY ? 1 : -1; // a user other than root is kept out
        int flag = -1;
        // Reached with the port held only when the opening was let through, as it is for root,
        // whom exclusive mode does not keep out. The flag then has to be read from the terminal.
        if (::ioctl(fd, TIOCGEXCL, &flag) != 0) flag = -1;
        ::close(fd);
        return flag;
    };
    QCOMPARE(exclusive(), 0);
    QCOMPARE(rig.comm().setPortOpen(true), CommError::None);
    QCOMPARE(exclusive(), 1);
    // The simulator keeps its side open, so the mode would outlive the port if not cleared.
    QCOMPARE(rig.comm().setPortOpen(false), CommError::None);
    QCOMPARE(exclusive(), 0);
}

void TestSerial::notPermittedNamesTheGroup() {
    PtyRig rig;
    QVERIFY(rig.start({}));
    const QByteArray device = QFile::encodeName(rig.device());
    struct stat st {};
    QCOMPARE(::stat(device.constData(), &st), 0);
    // The result lies in storage that a later group lookup may overwrite, so the name is copied
    // into a QString straight away.
    const group* grp = ::getgrgid(st.st_gid);
    QVERIFY(grp);
    const QString groupName = QString::fromLocal8Bit(grp->gr_name);
    // Run by root, the helper becomes nobody, whom owner-only access keeps out; anyone else is
    // kept out of their own device by no access at all.
    QCOMPARE(::chmod(device.constData(), ::geteuid() == 0 ? 0600 : 0), 0);
    QProcess holder;
    const QByteArray said = startHolder(holder, {rig.device(), "unprivileged", rig.lockDir()});
    QVERIFY(holder.waitForFinished(5000));
    ::chmod(device.constData(), st.st_mode & 07777);
    // Compared only after the old mode is back, because a failing QCOMPARE leaves the test at
    // once. The group expected is the one that owns the device, not a fixed name.
    QCOMPARE(QString::fromLocal8Bit(said),
             QStringLiteral("refused not permitted (join the %1 group)").arg(groupName));
}

void TestSerial::unreadInputStaysBounded() {
    const qint64 total = 10'000'000;
    PtyRig rig;
    QVERIFY(rig.start({.longAnswer = int(total)}));
    QtSerialControl& comm = rig.qtComm();
    QSignalSpy events(&comm, &SerialControl::onComm);
    QCOMPARE(comm.setPortOpen(true), CommError::None);
    // Raised at each dataArrived to the highest count seen. The count at the end alone would not
    // show a buffer that had grown past the cap and been cut back later.
    int most = 0;
    connect(&comm, &SerialControl::dataArrived, &comm,
            [&] { most = qMax(most, comm.inBufferCount()); });
    QCOMPARE(comm.output("AT\r"), CommError::None);
    // Nobody reads: only the newest bytes are kept.
    QTRY_VERIFY_WITH_TIMEOUT(comm.droppedInput() + comm.inBufferCount() == total, 60000);
    // The wait above ends when dropped and kept bytes add up to the total, so every byte is
    // accounted for before the limits are checked.
    QVERIFY2(most <= QtSerialControl::kInputCap, qPrintable(QString::number(most)));
    QCOMPARE(comm.inBufferCount(), int(QtSerialControl::kInputCap));
    QVERIFY(!events.isEmpty());
    QCOMPARE(comm.commEvent(), CommEventCode::RxOverflow);
    const QByteArray text = "LONG ANSWER TEXT FROM THE SIMULATED MODEM ";
    QByteArray newest;
    // Builds the expected tail from positions instead of from a stored answer. The text has 42
    // characters and repeats, so byte k is text[k % 42]: the last one, k = 9,999,999, has
    // remainder 9 and is the E of ANSWER.
    for (qint64 k = total - QtSerialControl::kInputCap; k < total; ++k)
        newest += text[k % text.size()];
    QCOMPARE(comm.input(), newest);
}

void TestSerial::parsesLineSettings_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("baud");
    QTest::addColumn<QChar>("parity");
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<int>("stopBits"); // LineSettings::StopBits as a number

    using S = LineSettings::StopBits;
    // The text serves as the row's name too, so each text can be used only once if the names are
    // to stay distinct.
    auto row = [](const char* text, int baud, char parity, int data, S stop) {
        QTest::newRow(text) << QString(text) << true << baud << QChar(parity) << data << int(stop);
    };
    // The number columns are only fillers here, since parsesLineSettings returns before fetching
    // them for a row that is not valid.
    auto bad = [](const char* name, const char* text) {
        QTest::newRow(name) << QString(text) << false << 0 << QChar() << 0 << 0;
    };
    // Blanks around a field are allowed, and the rows below show that a small parity letter comes
    // back as a capital.
    row(" 2400,N, 8,1", 2400, 'N', 8, S::One);
    row("9600,e,7,2", 9600, 'E', 7, S::Two);
    row("300,O,5,1.5", 300, 'O', 5, S::OneAndHalf);
    row("2400,n,8,1", 2400, 'N', 8, S::One);
    row(" 19200 , M , 6 , 2 ", 19200, 'M', 6, S::Two);
    row("110,s,8,1", 110, 'S', 8, S::One);
    bad("empty", "");
    bad("three fields", "2400,N,8");
    bad("five fields", "2400,N,8,1,0");
    bad("unknown parity", "2400,X,8,1");
    bad("parity word", "2400,NO,8,1");
    bad("no parity", "2400,,8,1");
    bad("nine data bits", "2400,N,9,1");
    bad("four data bits", "2400,N,4,1");
    bad("stop bits 3", "2400,N,8,3");
    // Stop bits are matched by their spelling, not their value: 1 is accepted while 1.0 is not.
    bad("stop bits 1.0", "2400,N,8,1.0");
    bad("baud zero", "0,N,8,1");
    bad("negative baud", "-2400,N,8,1");
    // A plain number conversion would take the plus sign, so this row holds the parser to digits
    // only.
    bad("signed baud", "+2400,N,8,1");
    bad("baud with letters", "24k,N,8,1");
    // 99,999,999,999 is above 2,147,483,647, the largest 32-bit int, and must be refused instead
    // of wrapping to some other speed.
    bad("baud too long", "99999999999,N,8,1");
    bad("blank inside number", "24 00,N,8,1");
    bad("semicolons", "2400;N;8;1");
}

void TestSerial::parsesLineSettings() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const std::optional<LineSettings> s = parseLineSettings(text);
    // Compared before anything is read from the result, because an empty optional must not be
    // dereferenced. Valid rows go on to the single fields.
    QCOMPARE(s.has_value(), valid);
    if (!valid) return;
    QFETCH(int, baud);
    QFETCH(QChar, parity);
    QFETCH(int, dataBits);
    QFETCH(int, stopBits);
    QCOMPARE(s->baudRate, baud);
    QCOMPARE(QChar(s->parity), parity);
    QCOMPARE(s->dataBits, dataBits);
    QCOMPARE(int(s->stopBits), stopBits);
}

void TestSerial::scriptedAnswersFollowTheirRules() {
    ScriptedModem modem;
    modem.setPrefixAnswer("ATDT", Answer::text("3\r"));
    // ATDT5; fits the prefix answer as well, and the exact one has to win: it gets 7 while ATDT6;
    // gets the prefix's 3.
    modem.setAnswer("ATDT5;", Answer::text("7\r"));
    modem.addRule([](const QString& line) -> std::optional<Answer> {
        if (line.contains(u"M0")) return Answer::text("4\r");
        return std::nullopt;
    });
    modem.setAnswer("ATH1;", Answer::silence());
    modem.setAnswer("ATI;", Answer::garbage(6));
    modem.setPortOpen(true);
    QCOMPARE(ask(modem, "ATDT5;\r\n"), QByteArray("7\r"));
    QCOMPARE(ask(modem, "ATDT6;\r\n"), QByteArray("3\r"));
    QCOMPARE(ask(modem, "ATM0;\r\n"), QByteArray("4\r"));
    // No exact line, prefix or rule fits this one, so it gets the default answer, 0.
    QCOMPARE(ask(modem, "ATL2;\r\n"), QByteArray("0\r"));
    modem.output("ATI;\r\n");
    QTRY_COMPARE(modem.inBufferCount(), 6);
    const QByteArray noise = modem.input();
    // A first byte that is no digit keeps the noise from passing for a numeric answer.
    QVERIFY(!std::isdigit(uchar(noise.at(0))));
    modem.output("ATH1;\r\n");
    testsupport::drainEvents();
    QCOMPARE(modem.inBufferCount(), 0);
    // Every line is recorded, including the one answered with silence, and in the order it was
    // written.
    QCOMPARE(modem.writtenLines(),
             QStringList({"ATDT5;", "ATDT6;", "ATM0;", "ATL2;", "ATI;", "ATH1;"}));
}

void TestSerial::scriptedSplitAnswerArrivesInPieces() {
    ScriptedModem modem;
    modem.setDefaultAnswer(Answer::split({{20, "\r\n"}, {30, "7\r"}}));
    modem.setPortOpen(true);
    QSignalSpy arrived(&modem, &SerialControl::dataArrived);
    QElapsedTimer t;
    t.start();
    modem.output("ATDT5;\r\n");
    QVERIFY(arrived.wait(1000));
    QCOMPARE(modem.input(), QByteArray("\r\n"));
    QVERIFY(arrived.wait(1000));
    // The delays add up: the first piece comes after 20 ms, the second 30 ms later, 50 in all. The
    // limit is 49 because elapsed() cuts off fractions of a millisecond.
    QVERIFY(t.elapsed() >= 49);
    QCOMPARE(modem.input(), QByteArray("7\r"));
}

void TestSerial::scriptedEventsAndInjection() {
    ScriptedModem modem;
    QSignalSpy events(&modem, &SerialControl::onComm);
    QSignalSpy arrived(&modem, &SerialControl::dataArrived);
    // Raised on a closed port too, so that a handler's own check of the port can be tested.
    modem.raiseEvent(CommEventCode::Frame);
    QCOMPARE(events.size(), 1);
    QCOMPARE(modem.commEvent(), CommEventCode::Frame);

    // The port is still closed, so these bytes are dropped. They must not turn up after the
    // opening either: the count below is 2, not 4.
    modem.inject("2\r");
    QCOMPARE(modem.inBufferCount(), 0);
    modem.setPortOpen(true);
    modem.inject("2\r");
    QCOMPARE(modem.inBufferCount(), 2);
    // The bytes can be read at once, but the signal waits for the event loop, so a handler does
    // not run inside the call that injects.
    QCOMPARE(arrived.size(), 0);
    QVERIFY(arrived.wait(1000));

    modem.setDefaultAnswer(Answer::text("0\r", 50));
    modem.output("ATDT1;\r\n");
    // Written while the answer to the first line is still 50 ms away. Only this second line counts
    // as sent to a busy modem, hence 1.
    modem.output("ATDT2;\r\n");
    QCOMPARE(modem.linesWhileBusy(), 1);
}

void TestSerial::scriptedClosingDropsAnswersOnTheirWay() {
    ManualClock clock;
    ScriptedModem modem;
    modem.setClock(&clock);
    modem.setDefaultAnswer(Answer::text("0\r", 30));
    modem.setPortOpen(true);
    modem.output("AT\r\n");
    // Closing has to cancel the answer due after 30 ms. If it did not, the reopened port would
    // receive the 0 meant for the earlier session.
    modem.setPortOpen(false);
    modem.setPortOpen(true);
    // The manual clock goes well past the 30 ms without real waiting, and the events are then
    // drained so that a late answer would have its chance to arrive.
    clock.advance(80);
    testsupport::drainEvents();
    QCOMPARE(modem.inBufferCount(), 0);
    QCOMPARE(modem.openCount(), 2);
}

void TestSerial::lineChangeEvents_data() {
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("now");
    QTest::addColumn<QList<CommEventCode>>("events");
    using P = QSerialPort;
    QTest::newRow("nothing changed") << int(P::ClearToSendSignal) << int(P::ClearToSendSignal)
                                     << QList<CommEventCode>{};
    QTest::newRow("carrier detect rises") << 0 << int(P::DataCarrierDetectSignal)
                                          << QList<CommEventCode>{CommEventCode::CdChanged};
    QTest::newRow("carrier detect falls") << int(P::DataCarrierDetectSignal) << 0
                                          << QList<CommEventCode>{CommEventCode::CdChanged};
    // Also fixes the order of events that come from one change: CTS, DSR, carrier detect, ring.
    QTest::newRow("all four at once")
        << 0
        << int(P::ClearToSendSignal | P::DataSetReadySignal | P::DataCarrierDetectSignal |
               P::RingIndicatorSignal)
        << QList<CommEventCode>{CommEventCode::CtsChanged, CommEventCode::DsrChanged, CommEventCode::CdChanged,
                      CommEventCode::RingChanged};
    QTest::newRow("other lines are not events")
        << 0 << int(P::RequestToSendSignal | P::DataTerminalReadySignal) << QList<CommEventCode>{};
}

void TestSerial::lineChangeEvents() {
    QFETCH(int, before);
    QFETCH(int, now);
    QFETCH(QList<CommEventCode>, events);
    // The columns hold plain ints, so they are turned back into signal sets here. A line counts
    // when it differs between the two, whichever way it went.
    QCOMPARE(LineChangeEvents(QSerialPort::PinoutSignals(before), QSerialPort::PinoutSignals(now)),
             events);
}

void TestSerial::lineErrorEvents() {
    const LineErrorCounts start{0, 0, 0, 0, 0};
    QCOMPARE(LineErrorEvents(start, start), QList<CommEventCode>{});
    // The first counter stands for framing errors, and its step from 0 to 1 gives a single event.
    QCOMPARE(LineErrorEvents(start, {1, 0, 0, 0, 0}), QList<CommEventCode>{CommEventCode::Frame});
    // Only growth counts, not the values: the 3 that stays 3 gives nothing, and the other four
    // counters give one event each. The last rises from 0 to 4 and still gives a single
    // RxOverflow.
    QCOMPARE(LineErrorEvents({3, 1, 0, 7, 0}, {3, 2, 1, 8, 4}),
             (QList<CommEventCode>{CommEventCode::Overrun, CommEventCode::RxParity, CommEventCode::Break,
                         CommEventCode::RxOverflow}));
}

int main(int argc, char** argv) {
    // The helper mode is decided before Qt Test sees the arguments, which would not know this
    // option. At least one more argument, the device, is required; without it the program goes on
    // as a normal test run.
    if (argc >= 3 && qstrcmp(argv[1], "--hold-port") == 0) return testsupport::holdPort(argc, argv);
    QCoreApplication app(argc, argv);
    TestSerial test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_serial.moc"
