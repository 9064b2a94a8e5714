#pragma once
// The SIP account's password for the line: from the secret store when it holds one, else
// asked of the user, once a session (kept in the store: the desktop's, or this session's
// memory where no secret service runs). A password the account refused is asked for again.
// It never goes to the settings file, the call log or a message.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class Dialogs;
class ProfileFile;
class SecretStore;
class SipLine;
struct SipAccount;

// The name the account's password is kept under in the secret store.
QString SipPasswordKey(const SipAccount& account);

class SipPasswordKeeper : public QObject {
    Q_OBJECT
public:
    SipPasswordKeeper(SipLine& line, SecretStore& store, Dialogs* dialogs, QWidget* window,
                      const ProfileFile* ini);

    // Setup stored a password: it is the line's now, and may be asked for again.
    void passwordStored(const QString& password);

private:
    void answerNeed();
    void ask(const QString& key, const QString& account, bool refused);
    QString currentKey(QString* account) const;

    SipLine& m_line;
    SecretStore& m_store;
    Dialogs* m_dialogs;
    QPointer<QWidget> m_window;
    const ProfileFile* m_ini;
    // The user cancelled the question: not asked again this session, unless Setup stores one.
    bool m_declined = false;
    bool m_asking = false;
};
