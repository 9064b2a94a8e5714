#pragma once
// Shared helpers of the test programs below the windows: the simulated modem on a
// pseudo-terminal, the shipped data files, phone files as the tests write them, a port held by
// another program.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

class LineRequest;

namespace testsupport {

// The simulated modem program built next to the tests.
QString modemsimPath();
// The source tree (for shipped data files).
QString sourceDir();
// A file shipped in the sources, e.g. "resources/data/standard.abc".
QString sourcePath(const QString& relative);

// Handles every event already posted and every timer already due, and what those post in turn,
// without letting real time pass: after it, anything a click or a key would cause has happened.
// A check that something did not happen is then deterministic.
void drainEvents();

// Handles events until request has ended (the modem's answer, the tones heard): its outcome,
// or nothing when it has not ended within timeoutMs of real time. A test on the manual clock
// advances it for the request to end; this only handles what comes of it.
std::optional<bool> outcome(LineRequest* request, int timeoutMs = 10000);
// Whether it ended ok; ended not ok.
inline bool succeeds(LineRequest* request) {
    return outcome(request) == true;
}
inline bool fails(LineRequest* request) {
    return outcome(request) == false;
}

// An entry line of a phone file as the tests write them.
struct PhoneEntry {
    int level;
    QString description;
    QString command;
    int backup = 0;
    int hangUp = 0;
    int button = 0;
    int prefix = 0;
    bool secret = false; // the trailing mark older readers ignore
};
// A whole phone file: the header line, then one line per entry, CR LF ended.
QByteArray phoneFile(const QString& service, const QString& number,
                     const QList<PhoneEntry>& entries,
                     const QString& alphaFile = QStringLiteral("standard.abc"),
                     const QString& buttonFile = QStringLiteral("buttons.bmp"));

// Stands in for another program holding a serial port: a test program run as
// `<test> --hold-port DEVICE [MODE [LOCKDIR]]` calls this from its main(); it opens the device,
// says "held" and keeps it until its standard input closes. MODE says how it holds it:
// - "qt" (the default): QSerialPort, with its own lock file;
// - "flock": a plain open() and flock(LOCK_EX), nothing else;
// - "control": the program's serial control with its lock files in LOCKDIR and the signal
//   clean-up installed; it says "held PATH" with the path of its lock file, and at the end of
//   its input calls exit() with the port still open;
// - "unprivileged": as "control", but first as user and group nobody when run by root; it
//   says "refused REASON" when the control refuses the port.
int holdPort(int argc, char** argv);

// build/modemsim on a pseudo-terminal, logging every command line it receives.
class ModemSim {
public:
    ModemSim() = default;
    ~ModemSim();
    // Starts the simulator with extra arguments; false when it did not come up.
    bool start(const QStringList& arguments = {});
    void stop();
    QString devicePath() const { return m_device; }
    QString logPath() const { return m_logDir.filePath(QStringLiteral("modemsim.log")); }
    // The logged command lines without their time stamps.
    QStringList logLines() const;
    // The logged lines as "time command" pairs: time in milliseconds since the start.
    QList<QPair<double, QString>> timedLog() const;
    QProcess& process() { return m_process; }

private:
    QTemporaryDir m_logDir;
    QProcess m_process;
    QString m_device;
};

} // namespace testsupport
