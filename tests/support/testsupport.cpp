/*
 * Gives the window tests their surroundings, and a partner at the far end of a serial line. A
 * Harness redirects the current directory and two environment variables into temporary folders,
 * builds the adapters, and passes them as raw pointers in a Platform bundle to the main window
 * that start() creates, so adapters must be swapped before start(). ModemSim runs the simulator as
 * a child process whose device connectTo() hands to the real serial control. holdPort() is meant
 * for a separate process: it takes a port and blocks on standard input while holding it.
 */
#include "support/testsupport.h"

#include "shell/imagecontrol.h"
#include "app/mainwindow.h"
#include "dialer/entrygrid.h"
#include "dialer/phone.h"
#include "platform/clock.h"
#include "platform/localinstanceguard.h"
#include "platform/portlock.h"
#include "platform/profilefile.h"
#include "platform/qtkeytyper.h"
#include "platform/qtserialcontrol.h"
#include "support/recordinghelpviewer.h"
#include "platform/screeninfo.h"
#include "support/scripteddialogs.h"
#include "support/manualclock.h"
#include "support/scriptedmodem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QSerialPort>
#include <QTest>
#include <QUuid>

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

Harness::Harness(int screenHeight) {
    m_oldCurrent = QDir::currentPath();
    // qgetenv() gives a null array for an unset variable and an empty, non-null one for a variable
    // set to nothing; the destructor needs this difference to restore either state.
    m_oldXdg = qgetenv("XDG_CONFIG_HOME");
    m_oldXdgData = qgetenv("XDG_DATA_HOME");
    // Directory and environment belong to the whole process, so harnesses that overlap must be
    // destroyed in reverse order of creation.
    QDir::setCurrent(m_work.path());
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    // The call log of a test's calls must not reach the user's own.
    qputenv("XDG_DATA_HOME", m_data.path().toLocal8Bit());
    m_clock = std::make_unique<ManualClock>();
    m_clock->setAutoAdvance(true);
    m_modem = std::make_unique<ScriptedModem>();
    // Modem and window must share one clock, or time moved by the test would reach just one of
    // them.
    m_modem->setClock(m_clock.get());
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_ini = std::make_unique<ProfileFile>(m_config.filePath(QStringLiteral("CalNst.ini")));
    m_help = std::make_unique<RecordingHelpViewer>();
    m_screen = std::make_unique<FixedScreenInfo>(screenHeight);
    m_keys = std::make_unique<QtKeyTyper>();
    m_instanceName = QStringLiteral("callnest-test-") + QUuid::createUuid().toString(QUuid::Id128);
    m_instance = std::make_unique<LocalInstanceGuard>(m_instanceName);
    // The initialisers go by position, so their order must match the members of Platform. The
    // bundle does not own the adapters; the harness does.
    m_platform = Platform{m_modem.get(),  m_dialogs.get(),   m_ini.get(),  m_keys.get(),
                          m_screen.get(), m_help.get(),      m_instance.get(), m_clock.get()};
}

Harness::~Harness() {
    // The window goes first, while its folders, environment and adapters still exist. The current
    // directory is then moved back before the members' destructors delete the temporary folder it
    // pointed to.
    stop();
    QDir::setCurrent(m_oldCurrent);
    if (m_oldXdg.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", m_oldXdg);
    if (m_oldXdgData.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", m_oldXdgData);
}

void Harness::writeFile(const QString& name, const QByteArray& bytes) {
    QFile file(m_work.filePath(name));
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(file.fileName()));
    file.write(bytes);
}

void Harness::copyFromSource(const QString& relative) {
    QFile source(sourcePath(relative));
    if (!source.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(source.fileName()));
    writeFile(QFileInfo(relative).fileName(), source.readAll());
}

QtSerialControl& Harness::connectTo(const ModemSim& sim) {
    // The simulator must have started, since devicePath() is empty until then. The entry ties Com1
    // to that path in the ini file the new control is given.
    m_ini->writeString(QStringLiteral("Ports"), QStringLiteral("Com1"), sim.devicePath());
    m_serial = std::make_unique<QtSerialControl>(m_ini.get());
    m_platform.comm = m_serial.get();
    return *m_serial;
}

// The clock is exchanged only if it is still the manual one, so a clock the test put into the
// bundle itself stays.
fmCalNst* Harness::start(const QString& commandLine, StartupReadAhead* startup) {
    // A real port has a real process on the other end, which answers in real time.
    if (m_platform.comm != m_modem.get() && m_platform.clock == m_clock.get())
        m_platform.clock = &SystemClock();
    m_main = std::make_unique<fmCalNst>(m_platform, commandLine, startup);
    // On refusal the window object stays in m_main, so main() still returns it until stop() or the
    // end of the harness.
    if (!m_main->Form_Load()) return nullptr;
    m_main->show();
    m_main->activateWindow();
    if (!QTest::qWaitForWindowActive(m_main.get())) qWarning("main window did not become active");
    // The port opens once the window has been drawn, behind the events already waiting.
    if (!QTest::qWaitForWindowExposed(m_main.get())) qWarning("main window was not drawn");
    QCoreApplication::sendPostedEvents();
    return m_main.get();
}

void Harness::stop() {
    m_main.reset();
}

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

void drainEvents() {
    // Handling one event may post another, hence the repeated passes; the fixed number of 20 ends
    // the loop even if something keeps posting to itself.
    for (int pass = 0; pass < 20; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

int entryPair(const fmPhone* dialer, const QString& description) {
    for (int k = 0; k < dialer->grid->count(); ++k)
        if (dialer->grid->fullText(k) == description) return k;
    return -1;
}

QPoint showEntryPart(fmPhone* dialer, int k, bool description) {
    const QRect r = description ? dialer->grid->descriptionRect(k) : dialer->grid->pictureRect(k);
    if (r.isEmpty()) return QPoint(-1, -1);
    // The margins are half the part's size plus one, so the whole part is scrolled in and not just
    // its centre: a part 100 pixels wide asks for 51 on either side.
    dialer->entryArea->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 1,
                                     r.height() / 2 + 1);
    return r.center();
}

bool clickEntry(fmPhone* dialer, const QString& description, Qt::MouseButton button) {
    const int k = entryPair(dialer, description);
    if (k < 0) return false;
    QTest::mouseClick(dialer->grid, button, {}, showEntryPart(dialer, k, false));
    return true;
}

namespace {

// End of input also comes when the parent dies, so a holder does not outlive its test.
void waitForStdinToClose() {
    while (std::getchar() != EOF) {
    }
}

int holdWithControl(const QString& device, const QString& lockDir) {
    // Installed before the port is opened, so that no lock file exists without it.
    InstallPortLockCleanup();
    QtSerialControl comm(nullptr);
    comm.setDeviceResolver([device](int) { return device; });
    comm.setLockFolder(lockDir);
    if (comm.setPortOpen(true) != CommError::None) {
        std::printf("refused %s\n", qPrintable(comm.unavailableReason()));
        return 1;
    }
    std::printf("held %s\n", qPrintable(comm.lockPath()));
    // Output to a pipe is buffered in full, and the process blocks next; without the flush the
    // parent would wait in vain for the line.
    std::fflush(stdout);
    waitForStdinToClose();
    // Ends with the port still open and no destructor run: only the exit handler of the
    // clean-up can remove the lock now.
    std::exit(0);
}

} // namespace

// The caller must have checked that a device was given, since argv[2] is read at once. A mode that
// matches none of the names falls through to QSerialPort.
int holdPort(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString device = QString::fromLocal8Bit(argv[2]);
    const QByteArray mode = argc > 3 ? QByteArray(argv[3]) : QByteArray("qt");
    const QString lockDir = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
    if (mode == "control") return holdWithControl(device, lockDir);
    if (mode == "unprivileged") {
        // Groups must go before the user: after setuid() the process no longer has the right to
        // change them. A process not run by root skips the step.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            std::printf("failed: cannot become nobody\n");
            return 1;
        }
        return holdWithControl(device, lockDir);
    }
    if (mode == "flock") {
        // O_NONBLOCK keeps open() from waiting for a carrier, and O_NOCTTY keeps the device from
        // becoming the controlling terminal. LOCK_NB makes a lock held elsewhere fail at once
        // instead of blocking.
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
    // Output may arrive in pieces, so the loop waits for a whole line; the first one is the device
    // path. The 5 seconds count anew for each wait.
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(5000)) return false;
    }
    m_device = QString::fromLocal8Bit(m_process.readLine()).trimmed();
    return !m_device.isEmpty();
}

void ModemSim::stop() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.terminate();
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
        const qsizetype space = line.indexOf(' ');
        // Drops pieces without a time stamp, such as the empty one after the last line end. "12.5
        // ATH0;" splits at its first blank into 12.5 and "ATH0;".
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
