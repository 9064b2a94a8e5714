/*
 * Forwards each read, write and remove to a single inner store. store() picks it on first use and
 * keeps it, so a failed load is not retried. withProblem() then wraps the caller's callback to
 * carry the reason for a fallback.
 */
#include "platform/desktopsecretstore.h"

#include "platform/programplugin.h"

DesktopSecretStore::DesktopSecretStore(const QString& service) : m_service(service) {}

DesktopSecretStore::~DesktopSecretStore() = default;

SecretStore& DesktopSecretStore::store() {
    if (m_store) return *m_store;
    const auto make = reinterpret_cast<SecretStoreFactory>(
        LoadProgramPlugin(m_plugin, QLatin1String(SecretStorePluginFile),
                          "CALLNEST_KEYCHAIN_PLUGIN", SecretStoreFactoryName));
    // A factory that returns null counts as a missing plug-in: m_store stays empty and the memory
    // store takes over.
    if (make) m_store.reset(make(m_service));
    if (!m_store) {
        m_store = std::make_unique<MemorySecretStore>();
        m_problem = QStringLiteral("The desktop's secret store is not installed (%1)")
                        .arg(QLatin1String(SecretStorePluginFile));
    }
    return *m_store;
}

SecretStore::Answer DesktopSecretStore::withProblem(Answer answer) const {
    if (m_problem.isEmpty() || !answer) return answer;
    // Holds copies and not this, so the wrapper may outlive the object.
    return [problem = m_problem, answer = std::move(answer)](const SecretAnswer& given) {
        SecretAnswer result = given;
        result.problem = problem;
        answer(result);
    };
}

void DesktopSecretStore::read(const QString& key, QObject* context, Answer answer) {
    // Must come before withProblem(), which reads the m_problem that store() may set.
    SecretStore& s = store();
    s.read(key, context, withProblem(std::move(answer)));
}

void DesktopSecretStore::write(const QString& key, const QString& secret, QObject* context,
                               Answer answer) {
    SecretStore& s = store();
    s.write(key, secret, context, withProblem(std::move(answer)));
}

void DesktopSecretStore::remove(const QString& key, QObject* context, Answer answer) {
    SecretStore& s = store();
    s.remove(key, context, withProblem(std::move(answer)));
}
