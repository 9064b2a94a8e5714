// The secret store: a real Secret Service (gnome-keyring in a bus of the test's own), reached
// through the plug-in the program loads on first use, keeps the password where another client
// of it finds it, encrypted on disk; with no secret service on the bus, or no plug-in, the
// password is kept for the session only, and says so.
#include "platform/desktopsecretstore.h"
#include "platform/secretstore.h"
#include "support/privatekeyring.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {
const QString Key = QStringLiteral("sip:caller@127.0.0.1:5070");
const QString Password = QStringLiteral("s3cret-Pa55 word");

struct Answered {
    std::optional<SecretAnswer> answer;
};

// Waits for the store's answer, which comes from the event loop (over D-Bus: real time).
SecretAnswer wait(Answered& a) {
    for (int i = 0; i < 200 && !a.answer; ++i)
        QTest::qWait(50);
    return a.answer.value_or(
        SecretAnswer{false, QString(), SecretPlace::Session, QStringLiteral("no answer")});
}

SecretAnswer readBack(SecretStore& store, QObject* context) {
    Answered a;
    store.read(Key, context, [&a](const SecretAnswer& r) { a.answer = r; });
    return wait(a);
}

SecretAnswer writeOut(SecretStore& store, QObject* context, const QString& secret) {
    Answered a;
    store.write(Key, secret, context, [&a](const SecretAnswer& r) { a.answer = r; });
    return wait(a);
}
} // namespace

class TestSecretStore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void memoryAnswersLaterAndOnlyTheLiving();
    void noSecretServiceKeepsItForTheSession();
    void desktopKeyringKeepsIt();
    void withoutThePlugInItIsKeptForTheSession();

private:
    testsupport::PrivateKeyring m_keyring;
};

void TestSecretStore::initTestCase() {
    const QString why = m_keyring.startBus();
    if (!why.isEmpty()) QSKIP(qPrintable(why));
}

// Memory answers from the event loop, never inside the call, and not to a context that has
// gone in between.
void TestSecretStore::memoryAnswersLaterAndOnlyTheLiving() {
    MemorySecretStore store;
    bool answered = false;
    QObject context;
    store.write(Key, Password, &context, [&](const SecretAnswer&) { answered = true; });
    QVERIFY(!answered);
    QTRY_VERIFY(answered);
    const SecretAnswer back = readBack(store, &context);
    QVERIFY(back.done);
    QCOMPARE(back.secret, Password);
    QCOMPARE(back.place, SecretPlace::Session);

    auto gone = std::make_unique<QObject>();
    bool late = false;
    store.read(Key, gone.get(), [&](const SecretAnswer&) { late = true; });
    gone.reset();
    QCoreApplication::sendPostedEvents();
    QVERIFY(!late);
}

// Nothing answers for the Secret Service on this bus: the write is kept in memory, says where,
// and gives the reason; the next read finds it; a store made anew (the next session) does not.
void TestSecretStore::noSecretServiceKeepsItForTheSession() {
    QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(
        QStringLiteral("org.freedesktop.secrets")));
    QObject context;
    DesktopSecretStore store(QStringLiteral("callnest-test"));
    const SecretAnswer written = writeOut(store, &context, Password);
    QVERIFY(written.done);
    QCOMPARE(written.place, SecretPlace::Session);
    QVERIFY(!written.problem.isEmpty());
    QVERIFY2(!written.problem.contains(Password), qPrintable(written.problem));
    const SecretAnswer back = readBack(store, &context);
    QVERIFY(back.done);
    QCOMPARE(back.secret, Password);
    QCOMPARE(back.place, SecretPlace::Session);

    DesktopSecretStore nextSession(QStringLiteral("callnest-test"));
    const SecretAnswer none = readBack(nextSession, &context);
    QVERIFY(!none.done);
    QVERIFY(none.secret.isEmpty());
}

// The keyring keeps it: another store (the next session) reads it back, another client of the
// Secret Service finds it under the program's name, and the keyring's file does not hold it
// in the clear. Removed, it is gone.
void TestSecretStore::desktopKeyringKeepsIt() {
    const QString why = m_keyring.startKeyring();
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QObject context;
    {
        DesktopSecretStore store(QStringLiteral("callnest-test"));
        const SecretAnswer written = writeOut(store, &context, Password);
        QVERIFY2(written.done, qPrintable(written.problem));
        QCOMPARE(written.place, SecretPlace::Desktop);
        QVERIFY2(written.problem.isEmpty(), qPrintable(written.problem));
    }
    DesktopSecretStore nextSession(QStringLiteral("callnest-test"));
    const SecretAnswer back = readBack(nextSession, &context);
    QVERIFY2(back.done, qPrintable(back.problem));
    QCOMPARE(back.secret, Password);
    QCOMPARE(back.place, SecretPlace::Desktop);

    if (!QStandardPaths::findExecutable(QStringLiteral("secret-tool")).isEmpty()) {
        QProcess lookup;
        lookup.start(QStringLiteral("secret-tool"),
                     {QStringLiteral("lookup"), QStringLiteral("server"),
                      QStringLiteral("callnest-test"), QStringLiteral("user"), Key});
        QVERIFY(lookup.waitForFinished(10000));
        QCOMPARE(QString::fromUtf8(lookup.readAllStandardOutput()), Password);
    }

    QDirIterator files(m_keyring.home(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    int keyrings = 0;
    while (files.hasNext()) {
        QFile file(files.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        keyrings += file.fileName().endsWith(QLatin1String(".keyring"));
        QVERIFY2(!file.readAll().contains(Password.toUtf8()), qPrintable(file.fileName()));
    }
    QVERIFY(keyrings > 0);

    Answered removed;
    nextSession.remove(Key, &context, [&](const SecretAnswer& r) { removed.answer = r; });
    QVERIFY(wait(removed).done);
    QVERIFY(!readBack(nextSession, &context).done);
}

// A program installed without the plug-in keeps the password for the session, and says why.
void TestSecretStore::withoutThePlugInItIsKeptForTheSession() {
    const QByteArray plugin = qgetenv("CALLNEST_KEYCHAIN_PLUGIN");
    QVERIFY2(!plugin.isEmpty(), "the tests name the plug-in they load");
    qputenv("CALLNEST_KEYCHAIN_PLUGIN", "/nonexistent/libcallnest-keychain.so");
    const auto restore = qScopeGuard([&] { qputenv("CALLNEST_KEYCHAIN_PLUGIN", plugin); });
    QObject context;
    DesktopSecretStore store(QStringLiteral("callnest-test"));
    const SecretAnswer written = writeOut(store, &context, Password);
    QVERIFY(written.done);
    QCOMPARE(written.place, SecretPlace::Session);
    QCOMPARE(written.problem,
             QStringLiteral("The desktop's secret store is not installed (libcallnest-keychain.so)"));
    const SecretAnswer back = readBack(store, &context);
    QVERIFY(back.done);
    QCOMPARE(back.secret, Password);
}

QTEST_MAIN(TestSecretStore)
#include "test_secretstore.moc"

