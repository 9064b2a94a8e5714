#pragma once
// A mock ModemManager (python-dbusmock with tests/mm_mock.py) on a private system bus of a
// test's own: a dbus-daemon behaving as the system bus does for a root program, the mock
// started and stopped on it, and the mock's control interface (add or remove modems, steer
// calls, read back every call the program made).
#include <QDBusMessage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

namespace testsupport {

class MockModemManager {
public:
    struct Event {
        double at; // seconds, the mock's monotonic clock
        QString method;
        QString argument;
    };
    static inline const QString service = QStringLiteral("org.freedesktop.ModemManager1");
    static inline const QString managerPath = QStringLiteral("/org/freedesktop/ModemManager1");
    // Modem n's equipment identifier is "35000000000000n".
    static QString equipmentId(uint index) { return QStringLiteral("35000000000000%1").arg(index); }

    MockModemManager() = default;
    ~MockModemManager();
    MockModemManager(const MockModemManager&) = delete;
    MockModemManager& operator=(const MockModemManager&) = delete;

    // Starts the private bus and points this process's system bus at it, before the first
    // use of the system bus. Empty when it runs and the mock can start; else why not (the
    // test skips).
    QString startBus();
    void stopBus();

    bool start();
    void stop();
    bool running() const { return m_mock.state() != QProcess::NotRunning; }

    QDBusMessage control(const QString& name, const QVariantList& args = {});
    // A registered, unlocked modem; overrides replace Modem properties ("RegistrationState"
    // the Modem3gpp one). Returns its object path.
    QString addModem(uint index, const QVariantMap& overrides = {}, bool voice = true);
    QList<Event> events();
    // The methods of events(), SendDtmf as "SendDtmf x".
    QStringList methods();
    QStringList liveCalls();

private:
    QTemporaryDir m_dir;
    QProcess m_bus;
    QProcess m_mock;
    QString m_python;
};

} // namespace testsupport
