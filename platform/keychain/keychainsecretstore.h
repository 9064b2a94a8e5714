#pragma once
// Secrets in the desktop's secret store (the Secret Service over D-Bus, through QtKeychain).
// Where none answers, a secret is kept in this program's memory for the session instead, and
// the answer says so; a secret written to the desktop's store replaces the session's.
#include "platform/secretstore.h"

class KeychainSecretStore : public SecretStore {
public:
    // service names the program's entries in the desktop's store.
    explicit KeychainSecretStore(const QString& service = QStringLiteral("callnest"));

    void read(const QString& key, QObject* context, Answer answer) override;
    void write(const QString& key, const QString& secret, QObject* context, Answer answer) override;
    void remove(const QString& key, QObject* context, Answer answer) override;

private:
    QString m_service;
    MemorySecretStore m_session;
    // The jobs still running: they go with the store, and answer nobody then.
    QObject m_jobs;
};
