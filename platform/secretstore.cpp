/*
 * The in-memory store reads or changes its hash during the call itself and queues only the answer,
 * so a read made right after a write finds the new secret before either answer has run.
 */
#include "platform/secretstore.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

void PostSecretAnswer(QObject* context, SecretStore::Answer answer, SecretAnswer result) {
    if (!answer) return;
    // Without a context the answer still waits for the event loop, on the application.
    QObject* target = context ? context : QCoreApplication::instance();
    if (!target) return;
    // The lambda owns the callback and the result, since the caller's copies are gone by the time
    // it runs.
    QMetaObject::invokeMethod(
        target, [answer = std::move(answer), result = std::move(result)] { answer(result); },
        Qt::QueuedConnection);
}

void MemorySecretStore::read(const QString& key, QObject* context, Answer answer) {
    SecretAnswer result;
    // Tells a stored empty secret (done is true) from a missing key, as value() gives an empty
    // string for both.
    result.done = m_secrets.contains(key);
    result.secret = m_secrets.value(key);
    PostSecretAnswer(context, std::move(answer), result);
}

void MemorySecretStore::write(const QString& key, const QString& secret, QObject* context,
                              Answer answer) {
    m_secrets.insert(key, secret);
    SecretAnswer result;
    result.done = true;
    PostSecretAnswer(context, std::move(answer), result);
}

void MemorySecretStore::remove(const QString& key, QObject* context, Answer answer) {
    m_secrets.remove(key);
    SecretAnswer result;
    // Also true when the key held nothing: afterwards it is absent either way.
    result.done = true;
    PostSecretAnswer(context, std::move(answer), result);
}
