#pragma once
// The desktop's secret store (the Secret Service, through QtKeychain), whose library lives in
// the plug-in libcallnest-keychain.so and is loaded the first time a secret is read, written
// or removed: a program whose line needs no password never maps it. Without the plug-in the
// secrets are kept in this program's memory for the session, and each answer says why.
#include "platform/secretstore.h"

#include <QLibrary>

#include <memory>

class DesktopSecretStore : public SecretStore {
public:
    // service names the program's entries in the desktop's store.
    explicit DesktopSecretStore(const QString& service = QStringLiteral("callnest"));
    ~DesktopSecretStore() override;

    void read(const QString& key, QObject* context, Answer answer) override;
    void write(const QString& key, const QString& secret, QObject* context, Answer answer) override;
    void remove(const QString& key, QObject* context, Answer answer) override;

private:
    SecretStore& store();
    Answer withProblem(Answer answer) const;

    QString m_service;
    QLibrary m_plugin; // declared before the store it made, so that it goes after it
    std::unique_ptr<SecretStore> m_store;
    QString m_problem; // why the secrets stay in memory; empty with the plug-in
};

// The plug-in's one entry point; the name carries the version of SecretStore.
extern "C" using SecretStoreFactory = SecretStore* (*)(const QString& service);
#define CALLNEST_SECRET_STORE_FACTORY callnest_secret_store_create_1
inline constexpr const char* SecretStoreFactoryName = "callnest_secret_store_create_1";
inline constexpr const char* SecretStorePluginFile = "libcallnest-keychain.so";
