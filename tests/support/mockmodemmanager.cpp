/*
 * Runs a private dbus-daemon and, on it, a Python process that plays ModemManager, and talks to
 * that process over the bus. startBus() has to come first: it checks what is installed, fills
 * m_python, writes the daemon's configuration, puts the bus address into this process's
 * environment and tries the mock once. After that start() and stop() can be paired as often as a
 * test needs, because both wait for the service name to come or go. control() carries the
 * requests, and addModem(), events() and liveCalls() unpack its replies.
 */
#include "support/mockmodemmanager.h"

#include "support/linesupport.h"

#include <QDBusArgument>
#include <QDBusServiceWatcher>
#include <QSignalSpy>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

namespace testsupport {

namespace {
const QString controlIface = QStringLiteral("org.callnest.MockControl");

QString systemPython() {
    // The distribution's interpreter: the one that has the D-Bus bindings and dbusmock.
    const QString python = QStandardPaths::findExecutable("python3", {"/usr/bin"});
    return python.isEmpty() ? QStandardPaths::findExecutable("python3") : python;
}
} // namespace

// The mock goes first, because stop() still asks the bus whether the service name is gone.
MockModemManager::~MockModemManager() {
    stop();
    stopBus();
}

QString MockModemManager::startBus() {
    const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
    if (daemon.isEmpty()) return "dbus-daemon is not installed";
    m_python = systemPython();
    // Importing the modules in a short run finds a missing binding here, as a reason to skip, and
    // not later as a mock that never appears.
    if (m_python.isEmpty() ||
        QProcess::execute(m_python, {"-c", "import dbusmock, dbus, gi.repository.GLib"}) != 0)
        return "python3-dbusmock is not installed";

    const QString config = m_dir.filePath("system.conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) return "cannot write the bus configuration";
    file.write(QStringLiteral(
                   "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                   "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig>\n"
                   "  <type>system</type>\n"
                   "  <listen>unix:path=%1</listen>\n"
                   "  <auth>EXTERNAL</auth>\n"
                   "  <policy context=\"default\">\n"
                   "    <allow user=\"*\"/>\n"
                   "    <allow own=\"*\"/>\n"
                   "    <allow send_destination=\"*\"/>\n"
                   "    <allow receive_sender=\"*\"/>\n"
                   "  </policy>\n"
                   "</busconfig>\n")
                   .arg(m_dir.filePath("system_bus_socket"))
                   .toUtf8());
    file.close();
    // With --nofork the daemon stays the child that m_bus holds, so stopBus() can terminate it.
    // --print-address makes it write its address and a line end to standard output.
    m_bus.start(daemon, {"--config-file=" + config, "--nofork", "--print-address"});
    if (!m_bus.waitForStarted(5000)) return "dbus-daemon did not start";
    QByteArray address;
    // The address may come in pieces, so reading goes on until its line end. The loop also ends
    // when 10 s pass without output or the daemon exits, and the check below tells these cases
    // apart.
    while (!address.contains('\n') && m_bus.waitForReadyRead(10000))
        address += m_bus.readAllStandardOutput();
    if (!address.contains('\n'))
        return "dbus-daemon gave no address: " +
               QString::fromLocal8Bit(m_bus.readAllStandardError());
    // Before the first use of the system bus: everything in this process finds it through this.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address.trimmed());
    if (!QDBusConnection::systemBus().isConnected()) return "the private bus cannot be reached";
    // A trial run: a mock that cannot start is reported here as a reason, and the test then begins
    // with a bus that has no ModemManager on it.
    if (!start()) return "the mock ModemManager did not start";
    stop();
    return {};
}

void MockModemManager::stopBus() {
    if (m_bus.state() == QProcess::NotRunning) return;
    m_bus.terminate();
    m_bus.waitForFinished(3000);
}

// Needs m_python and the bus address from startBus(). True means that the service name is on the
// bus, not merely that the process runs.
bool MockModemManager::start() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SYSTEM_BUS_ADDRESS", qgetenv("DBUS_SYSTEM_BUS_ADDRESS"));
    m_mock.setProcessEnvironment(env);
    m_mock.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_mock.setStandardOutputFile(m_dir.filePath("mock.log"));
    m_mock.start(m_python,
                 {"-m", "dbusmock", "--system", "--template", sourcePath("tests/mm_mock.py")});
    if (!m_mock.waitForStarted(5000)) return false;
    // The mock is a process of its own: its name shows up on the bus when it is ready.
    QDBusServiceWatcher watcher(service, QDBusConnection::systemBus(),
                                QDBusServiceWatcher::WatchForRegistration);
    QSignalSpy registered(&watcher, &QDBusServiceWatcher::serviceRegistered);
    QDBusConnectionInterface* bus = QDBusConnection::systemBus().interface();
    // The watcher was set up before this question, so a name that appears right after the answer
    // "no" still ends the wait. The bus is then asked again, which gives the result for both
    // paths.
    if (!bus->isServiceRegistered(service)) registered.wait(10000);
    return bus->isServiceRegistered(service);
}

void MockModemManager::stop() {
    if (m_mock.state() == QProcess::NotRunning) return;
    m_mock.terminate();
    // A mock that ignores the polite request for 5 s is killed, and the second wait collects it.
    if (!m_mock.waitForFinished(5000)) m_mock.kill();
    m_mock.waitForFinished(1000);
    // The process can be gone before the bus has dropped its name. Without this wait a start()
    // straight after could take the old registration for the new mock and return too early.
    QDBusServiceWatcher watcher(service, QDBusConnection::systemBus(),
                                QDBusServiceWatcher::WatchForUnregistration);
    QSignalSpy unregistered(&watcher, &QDBusServiceWatcher::serviceUnregistered);
    if (QDBusConnection::systemBus().interface()->isServiceRegistered(service))
        unregistered.wait(4000);
}

// Blocks until the mock replies. An error is logged and handed back as the reply, so a caller that
// cares has to look at its type.
QDBusMessage MockModemManager::control(const QString& name, const QVariantList& args) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, managerPath, controlIface, name);
    call.setArguments(args);
    QDBusMessage reply = QDBusConnection::systemBus().call(call);
    if (reply.type() == QDBusMessage::ErrorMessage)
        qWarning("mock %s: %s", qPrintable(name), qPrintable(reply.errorMessage()));
    return reply;
}

// A reply without an object path in first place gives an empty string.
QString MockModemManager::addModem(uint index, const QVariantMap& overrides, bool voice) {
    const QDBusMessage reply = control("AddModem", {index, overrides, voice});
    return reply.arguments().value(0).value<QDBusObjectPath>().path();
}

QList<MockModemManager::Event> MockModemManager::events() {
    QList<Event> list;
    const QDBusMessage reply = control("GetEvents");
    // An array of structures reaches Qt still marshalled, so it is taken apart by hand. The fields
    // must be read in the order the mock sends them: a double, then two strings.
    const QDBusArgument arg = reply.arguments().value(0).value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        Event e;
        arg.beginStructure();
        arg >> e.at >> e.method >> e.argument;
        arg.endStructure();
        list << e;
    }
    arg.endArray();
    return list;
}

QStringList MockModemManager::methods() {
    QStringList names;
    // Only SendDtmf keeps its argument: an event with the argument 5 becomes "SendDtmf 5", while
    // other events give the bare method name.
    for (const Event& e : events())
        names << (e.method == "SendDtmf" ? e.method + ' ' + e.argument : e.method);
    return names;
}

QStringList MockModemManager::liveCalls() {
    const QDBusMessage reply = control("ListCalls");
    QStringList paths;
    for (const QDBusObjectPath& p : qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().value(0)))
        paths << p.path();
    return paths;
}

} // namespace testsupport
