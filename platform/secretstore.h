#pragma once
// Secrets kept for the user, such as the SIP account's password: never in the settings file.
// Each request answers later, from the event loop and never inside the call, so that a store
// that asks the desktop over D-Bus and one that only holds memory look the same to a window.
// An answer never comes to a context object that has gone.
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

// Where a secret is kept.
enum class SecretPlace {
    Desktop, // the desktop's secret store: it outlives the program
    Session, // this program's memory: forgotten when the program ends
};

struct SecretAnswer {
    // A read found a secret under the key; a write or a removal was done.
    bool done = false;
    QString secret;
    SecretPlace place = SecretPlace::Session;
    // Why the desktop's store was not used, or did not answer as asked; never holds a secret.
    QString problem;
};

class SecretStore {
public:
    using Answer = std::function<void(const SecretAnswer&)>;
    virtual ~SecretStore() = default;
    virtual void read(const QString& key, QObject* context, Answer answer) = 0;
    virtual void write(const QString& key, const QString& secret, QObject* context,
                       Answer answer) = 0;
    virtual void remove(const QString& key, QObject* context, Answer answer) = 0;
};

// Secrets in memory only, for as long as the program runs: where no secret service runs, and
// in tests.
class MemorySecretStore : public SecretStore {
public:
    void read(const QString& key, QObject* context, Answer answer) override;
    void write(const QString& key, const QString& secret, QObject* context, Answer answer) override;
    void remove(const QString& key, QObject* context, Answer answer) override;

    // At once, for a store that falls back on this one.
    bool contains(const QString& key) const { return m_secrets.contains(key); }
    QString value(const QString& key) const { return m_secrets.value(key); }
    void insert(const QString& key, const QString& secret) { m_secrets.insert(key, secret); }
    void erase(const QString& key) { m_secrets.remove(key); }

private:
    QHash<QString, QString> m_secrets;
};

// Hands an answer to the event loop, for the context if it is still there.
void PostSecretAnswer(QObject* context, SecretStore::Answer answer, SecretAnswer result);
