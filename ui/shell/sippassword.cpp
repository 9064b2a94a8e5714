/*
 * Gets the line its password from the secret store or from the user. The store is read once at
 * construction; later each passwordNeeded signal tries the store if the line has no password, and
 * goes to the question if it has one. An entered password goes to the line first, then to the
 * store. A cancelled question blocks further ones until passwordStored lifts the block.
 */
#include "ui/shell/sippassword.h"

#include "line/sip/sipline.h"
#include "line/sip/sipuri.h"
#include "platform/secretstore.h"
#include "ui/desktop/dialogs.h"
#include "ui/shell/mainframe.h"

// User 201 on host PBX with port 5070 gives "sip:201@pbx:5070"; a port of 0 adds nothing. Lowering
// the host lets both spellings find the same entry.
QString SipPasswordKey(const SipAccount& account) {
    QString key = QStringLiteral("sip:%1@%2").arg(account.user, account.host.toLower());
    if (account.port > 0) key += QStringLiteral(":%1").arg(account.port);
    return key;
}

SipPasswordKeeper::SipPasswordKeeper(SipLine& line, SecretStore& store, Dialogs* dialogs,
                                     QWidget* window, const ProfileFile* ini)
    : QObject(&line), m_line(line), m_store(store), m_dialogs(dialogs), m_window(window),
      m_ini(ini) {
    // The question waits for the event loop: the line asks from inside its stack's work.
    connect(&line, &SipLine::passwordNeeded, this, &SipPasswordKeeper::answerNeed,
            Qt::QueuedConnection);
    // A stored password is there before the account first asks for it.
    const QString key = currentKey(nullptr);
    if (key.isEmpty()) return;
    // hasPassword is tested when the answer arrives, so a password set in the meantime is not
    // overwritten.
    m_store.read(key, this, [this](const SecretAnswer& answer) {
        if (answer.done && !m_line.hasPassword()) m_line.setPassword(answer.secret);
    });
}

// Returns an empty key when there are no settings or the account does not parse, and then leaves
// *account untouched.
QString SipPasswordKeeper::currentKey(QString* account) const {
    if (!m_ini) return QString();
    const SipSettings settings = ReadSipSettings(*m_ini);
    SipAccount parsed;
    if (!ParseSipAccount(settings.account, &parsed)) return QString();
    if (account) *account = settings.account;
    return SipPasswordKey(parsed);
}

void SipPasswordKeeper::passwordStored(const QString& password) {
    m_declined = false;
    m_line.setPassword(password);
}

void SipPasswordKeeper::answerNeed() {
    if (m_asking) return;
    QString account;
    const QString key = currentKey(&account);
    if (key.isEmpty()) return;
    // The line's password was refused: only the user can give another.
    if (m_line.hasPassword()) return ask(key, account, true);
    // An empty stored secret counts as none. The key and account are captured by value because the
    // answer may come after this function has returned.
    m_store.read(key, this, [this, key, account](const SecretAnswer& answer) {
        if (answer.done && !answer.secret.isEmpty())
            m_line.setPassword(answer.secret);
        else
            ask(key, account, false);
    });
}

void SipPasswordKeeper::ask(const QString& key, const QString& account, bool refused) {
    // m_asking is tested again here because a store answer can arrive while another question is
    // open.
    if (m_declined || !m_dialogs || m_asking) return;
    m_asking = true;
    const QString text =
        refused ? QStringLiteral("The password for %1 was refused. Enter it again:").arg(account)
                : QStringLiteral("Enter the password for %1:").arg(account);
    const std::optional<QString> password = m_dialogs->askPassword(m_window, text, AppTitle);
    m_asking = false;
    if (!password) {
        m_declined = true;
        return;
    }
    m_line.setPassword(*password);
    m_store.write(key, *password, this, nullptr);
}
