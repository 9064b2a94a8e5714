/*
 * Gives test programs their shared footing: paths to the simulator and the data files, phone file
 * text, event loop waits, a port held by a second process, and a driver for the modem simulator.
 * The port holder and the simulator are separate processes, and each reports readiness by a line
 * on its standard output. The simulator is started first, its first line becomes the device path,
 * and the log file it writes is parsed afresh at each query.
 */
#include "support/linesupport.h"

#include "core/clock.h"
#include "line/linerequest.h"
#include "platform/portlock.h"
#include "platform/qtserialcontrol.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSerialPort>
#include <QSignalSpy>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <unistd.h>

namespace testsupport {

QString modemsimPath() {
    return qEnvironmentVariable("CALLNEST_MODEMSIM");
}

QString sourceDir() {
    return qEnvironmentVariable("CALLNEST_SOURCE", QStringLiteral(CALLNEST_SOURCE_DIR));
}

QString sourcePath(const QString& relative) {
    return sourceDir() + QLatin1Char('/') + relative;
}

// An entry with level 1, description A, command B and defaults elsewhere becomes
// 1,"A","B",0,0,0,0; with secret set, the line ends in "0 secret". Quotes inside a text are not
// escaped.
QByteArray phoneFile(const QString& service, const QString& number,
                     const QList<PhoneEntry>& entries, const QString& alphaFile,
                     const QString& buttonFile) {
    QByteArray text = QStringLiteral("\"%1\",\"%2\",\"%3\",\"%4\"\r\n")
                          .arg(service, number, alphaFile, buttonFile)
                          .toLatin1();
    for (const PhoneEntry& e : entries)
        text += QStringLiteral("%1,\"%2\",\"%3\",%4,%5,%6,%7%8\r\n")
                    .arg(e.level)
                    .arg(e.description, e.command)
                    .arg(e.backup)
                    .arg(e.hangUp)
                    .arg(e.button)
                    .arg(e.prefix)
                    .arg(e.secret ? QStringLiteral(" secret") : QString())
                    .toLatin1();
    return text;
}

// The spy sees only signals emitted after it is made, so call this before the request can finish;
// an earlier finish yields nullopt once the time is up.
std::optional<bool> outcome(LineRequest* request, int timeoutMs) {
    QSignalSpy spy(request, &LineRequest::finished);
    if (!spy.wait(timeoutMs)) return std::nullopt;
    return spy.first().first().toBool();
}

// Each pass can queue work for the next, hence the repetition; the fixed count keeps a zero timer
// that restarts itself from holding the test here.
void drainEvents() {
    for (int pass = 0; pass < 20; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

namespace {

void waitForStdinToClose() {
    while (std::getchar() != EOF) {
    }
}

int holdWithControl(const QString& device, const QString& lockDir) {
    InstallPortLockCleanup();
    QtSerialControl comm(nullptr);
    comm.setDeviceResolver([device](int) { return device; });
    comm.setLockFolder(lockDir);
    if (comm.setPortOpen(true) != CommError::None) {
        std::printf("refused %s\n", qPrintable(comm.unavailableReason()));
        return 1;
    }
    std::printf("held %s\n", qPrintable(comm.lockPath()));
    // Output to a pipe is buffered in full, so without the flush the waiting test would not see
    // the line.
    std::fflush(stdout);
    waitForStdinToClose();
    // Ends with the port still open and no destructor run: only the exit handler of the
    // clean-up can remove the lock now.
    std::exit(0);
}

} // namespace

int holdPort(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString device = QString::fromLocal8Bit(argv[2]);
    const QByteArray mode = argc > 3 ? QByteArray(argv[3]) : QByteArray("qt");
    const QString lockDir = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
    if (mode == "control") return holdWithControl(device, lockDir);
    if (mode == "unprivileged") {
        // Groups go first and the user last: once the user id is given up, the process may no
        // longer change its groups.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            std::printf("failed: cannot become nobody\n");
            return 1;
        }
        return holdWithControl(device, lockDir);
    }
    if (mode == "flock") {
        // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the device from
        // becoming the controlling terminal.
        const int fd = ::open(argv[2], O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            std::printf("failed: %s\n", std::strerror(errno));
            return 1;
        }
        std::printf("held\n");
        std::fflush(stdout);
        waitForStdinToClose();
        ::close(fd);
        return 0;
    }
    // Any mode word not matched above ends up here, not just "qt".
    QSerialPort port(device);
    if (!port.open(QIODevice::ReadWrite)) {
        std::printf("failed: %s\n", qPrintable(port.errorString()));
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    waitForStdinToClose();
    return 0;
}

ModemSim::~ModemSim() {
    stop();
}

bool ModemSim::start(const QStringList& arguments) {
    // --exit-on-eof: a test that dies takes its simulator with it.
    QStringList args{QStringLiteral("--log"), logPath(), QStringLiteral("--exit-on-eof")};
    args += arguments;
    m_process.setProgram(modemsimPath());
    m_process.setArguments(args);
    m_process.start();
    if (!m_process.waitForStarted(5000)) return false;
    // A read may bring only part of the line, so this waits until a line end has arrived; each
    // wait has its own five seconds.
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(5000)) return false;
    }
    m_device = QString::fromLocal8Bit(m_process.readLine()).trimmed();
    return !m_device.isEmpty();
}

void ModemSim::stop() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.terminate();
    // Asks politely first, then kills after three seconds.
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

QList<QPair<double, QString>> ModemSim::timedLog() const {
    QList<QPair<double, QString>> lines;
    QFile file(logPath());
    if (!file.open(QIODevice::ReadOnly)) return lines;
    const QList<QByteArray> raw = file.readAll().split('\n');
    for (const QByteArray& line : raw) {
        // Only the first space divides: "12.5 AT X" gives 12.5 and "AT X". The empty piece after
        // the last newline has no space and is skipped.
        const qsizetype space = line.indexOf(' ');
        if (space <= 0) continue;
        lines.append({line.left(space).toDouble(), QString::fromLatin1(line.mid(space + 1))});
    }
    return lines;
}

QStringList ModemSim::logLines() const {
    QStringList lines;
    for (const auto& entry : timedLog())
        lines << entry.second;
    return lines;
}

} // namespace testsupport
