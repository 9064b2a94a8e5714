/*
 * Starts an asynchronous QtKeychain job for each write and removal, and for reads that memory
 * cannot answer, then turns the job's result into one SecretAnswer. m_session overlays the
 * desktop's store: a failed write puts the secret there, reads look there first, and a later
 * successful write or any removal clears it. Jobs are children of m_jobs and delete themselves
 * once finished. The handlers check that the caller's context still exists before they answer.
 */
#include "platform/keychain/keychainsecretstore.h"

#include <qt6keychain/keychain.h>

#include <QPointer>

namespace {
// What the user is told when the desktop's store was not used; QtKeychain's own text may name
// D-Bus objects, so it goes after ours.
QString unavailable(const QKeychain::Job& job) {
    // With the detail "locked" the text ends in "did not answer (locked)"; an empty or blank
    // detail adds no brackets.
    const QString detail = job.errorString().trimmed();
    QString text = QStringLiteral("The desktop's secret store did not answer");
    if (!detail.isEmpty()) text += QStringLiteral(" (") + detail + u')';
    return text;
}
} // namespace

KeychainSecretStore::KeychainSecretStore(const QString& service) : m_service(service) {}

// A secret the session holds was given while the desktop's store could not take it, so it is
// the newer one.
void KeychainSecretStore::read(const QString& key, QObject* context, Answer answer) {
    if (m_session.contains(key)) {
        SecretAnswer result;
        result.done = true;
        result.secret = m_session.value(key);
        PostSecretAnswer(context, std::move(answer), result);
        return;
    }
    auto* job = new QKeychain::ReadPasswordJob(m_service, &m_jobs);
    job->setAutoDelete(true);
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, job,
                     [job, guard = QPointer<QObject>(context), answer = std::move(answer),
                      hadContext = context != nullptr] {
                         // A QPointer is null both when no context was given and when it has since
                         // been destroyed; hadContext tells these apart, so a caller without a
                         // context still gets its answer.
                         if (hadContext && !guard) return;
                         SecretAnswer result;
                         result.place = SecretPlace::Desktop;
                         if (job->error() == QKeychain::NoError) {
                             result.done = true;
                             result.secret = job->textData();
                         } else if (job->error() != QKeychain::EntryNotFound) {
                             // A missing entry skips this branch: the store did answer, so no
                             // problem is reported and done is not set.
                             result.place = SecretPlace::Session;
                             result.problem = unavailable(*job);
                         }
                         if (answer) answer(result);
                     });
    job->start();
}

void KeychainSecretStore::write(const QString& key, const QString& secret, QObject* context,
                                Answer answer) {
    auto* job = new QKeychain::WritePasswordJob(m_service, &m_jobs);
    job->setAutoDelete(true);
    job->setKey(key);
    job->setTextData(secret);
    QObject::connect(job, &QKeychain::Job::finished, job,
                     [this, job, key, secret, guard = QPointer<QObject>(context),
                      answer = std::move(answer), hadContext = context != nullptr] {
                         SecretAnswer result;
                         // Done even when the job fails, because the secret is then held in
                         // m_session; place and problem tell the caller which case it was.
                         result.done = true;
                         if (job->error() == QKeychain::NoError) {
                             result.place = SecretPlace::Desktop;
                             m_session.erase(key);
                         } else {
                             result.place = SecretPlace::Session;
                             result.problem = unavailable(*job);
                             m_session.insert(key, secret);
                         }
                         // Checked after m_session is updated, unlike in read and remove: the
                         // secret must be kept or replaced even if the caller has gone.
                         if (hadContext && !guard) return;
                         if (answer) answer(result);
                     });
    job->start();
}

void KeychainSecretStore::remove(const QString& key, QObject* context, Answer answer) {
    // Cleared before the job starts, so a read no longer finds the secret in memory even if the
    // desktop's store then fails.
    m_session.erase(key);
    auto* job = new QKeychain::DeletePasswordJob(m_service, &m_jobs);
    job->setAutoDelete(true);
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, job,
                     [job, guard = QPointer<QObject>(context), answer = std::move(answer),
                      hadContext = context != nullptr] {
                         if (hadContext && !guard) return;
                         SecretAnswer result;
                         result.place = SecretPlace::Desktop;
                         // An entry that was not there counts as removed.
                         result.done = job->error() == QKeychain::NoError ||
                                       job->error() == QKeychain::EntryNotFound;
                         if (!result.done) result.problem = unavailable(*job);
                         if (answer) answer(result);
                     });
    job->start();
}
