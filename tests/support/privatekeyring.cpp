/*
 * Starts a private session bus and a GNOME Keyring on it, both working in one temporary folder.
 * startBus() must run before startKeyring(), because it sets the bus address in this process's
 * environment, which the keyring's environment is then copied from. Both return an empty string on
 * success and a reason otherwise. The destructor ends whatever is still running, so a start that
 * failed halfway needs no cleaning up by the caller.
 */
#include "support/privatekeyring.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

namespace testsupport {

namespace {
// No service folder is listed, so the daemon has nothing to activate on request. %1 becomes the
// temporary folder, in which the daemon picks the socket's name itself; the real address is
// therefore known only from its output.
const char* const BusConfig = "<busconfig>\n"
                              "  <type>session</type>\n"
                              "  <listen>unix:dir=%1</listen>\n"
                              "  <auth>EXTERNAL</auth>\n"
                              "  <policy context=\"default\">\n"
                              "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                              "    <allow eavesdrop=\"true\"/>\n"
                              "    <allow own=\"*\"/>\n"
                              "  </policy>\n"
                              "</busconfig>\n";

// Asks first and kills after 3 s; the last wait collects a killed process. A process that was
// never started is left alone.
void end(QProcess& p) {
    if (p.state() == QProcess::NotRunning) return;
    p.terminate();
    if (!p.waitForFinished(3000)) p.kill();
    p.waitForFinished(1000);
}
} // namespace

PrivateKeyring::~PrivateKeyring() {
    // The keyring is a client of the bus, so it ends while the bus is still there.
    end(m_keyring);
    end(m_bus);
}

QString PrivateKeyring::startBus() {
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        return QStringLiteral("dbus-daemon is not installed");
    if (!m_dir.isValid()) return QStringLiteral("no temporary folder");
    QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
    if (!config.open(QIODevice::WriteOnly)) return config.errorString();
    config.write(QString::fromLatin1(BusConfig).arg(m_dir.path()).toUtf8());
    config.close();
    m_bus.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                 QStringLiteral("--config-file=") + config.fileName()});
    // The first output is the address line, so its arrival also shows that the daemon has read its
    // configuration.
    if (!m_bus.waitForStarted(5000) || !m_bus.waitForReadyRead(5000))
        return QStringLiteral("dbus-daemon did not start");
    const QByteArray address = m_bus.readLine().trimmed();
    if (address.isEmpty()) return QStringLiteral("dbus-daemon gave no address");
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    // No X11 display to start a bus or a prompt on.
    qunsetenv("DISPLAY");
    // The first use of sessionBus() in a process fixes the connection, which is why the address is
    // set before this line.
    if (!QDBusConnection::sessionBus().isConnected())
        return QStringLiteral("the test's bus does not answer");
    return QString();
}

QString PrivateKeyring::startKeyring() {
    if (QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty())
        return QStringLiteral("gnome-keyring-daemon is not installed");
    const QString runtime = m_dir.filePath(QStringLiteral("run"));
    QDir().mkpath(home());
    QDir().mkpath(runtime);
    // The runtime folder is for its owner alone, as XDG_RUNTIME_DIR requires.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home() + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.remove(QStringLiteral("DISPLAY"));
    m_keyring.setProcessEnvironment(env);
    m_keyring.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_keyring.start(QStringLiteral("gnome-keyring-daemon"),
                    {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                     QStringLiteral("--components=secrets")});
    if (!m_keyring.waitForStarted(5000))
        return QStringLiteral("gnome-keyring-daemon did not start");
    m_keyring.write("keyring-unlock-password");
    // The daemon reads the password up to the end of its input, so the channel has to be closed. A
    // line end added to the text would count as part of the password.
    m_keyring.closeWriteChannel();
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    // Up to 100 rounds of 50 ms, about 5 s in all. A running process is not enough: clients need
    // the secrets name on the bus.
    for (int i = 0; i < 100; ++i) {
        if (bus->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"))) return QString();
        QTest::qWait(50);
    }
    return QStringLiteral("the keyring did not come on the bus");
}

} // namespace testsupport
