#pragma once
// A D-Bus session bus of a test's own, with nothing D-Bus could start by itself, and on it,
// when asked, a real GNOME Keyring whose login keyring is made and unlocked with a password on
// its standard input, in folders of the test's own. This process's session bus is that bus
// from start() on, so QtKeychain and libsecret find the keyring and nothing of the desktop's.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class PrivateKeyring {
public:
    PrivateKeyring() = default;
    ~PrivateKeyring();
    PrivateKeyring(const PrivateKeyring&) = delete;
    PrivateKeyring& operator=(const PrivateKeyring&) = delete;

    // Starts the bus and points this process at it (before anything of it connects to a
    // session bus); empty when it runs, else why not.
    QString startBus();
    // Starts the keyring on the bus; empty once it answers there, else why not.
    QString startKeyring();
    // The keyring's folder (its files hold the secrets, encrypted).
    QString home() const { return m_dir.filePath(QStringLiteral("home")); }

private:
    QTemporaryDir m_dir;
    QProcess m_bus;
    QProcess m_keyring;
};

} // namespace testsupport
