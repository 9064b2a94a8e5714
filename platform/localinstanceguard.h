#pragma once
// One running copy per user, found through a local socket named after the application title
// and the user: a later copy connects, hands over its file or asks the running one to come to
// the front, and ends.
//
// The socket is bound first: binding is what only one copy can do. A copy that finds the name
// taken connects to learn whether a copy runs there; a socket nobody answers on is a crashed
// copy's and is taken over, under a lock (flock on a file beside the socket) that every copy
// takes while it binds, so that two copies started together never both listen.
//
// The socket lives in $XDG_RUNTIME_DIR when that is the user's private folder, else in a
// folder of the user's own in the temporary folder ("callnest-<uid>"), made with mode 0700.
// A folder there that belongs to someone else, or that others may use, is refused: the
// program then runs without the check and problem() says why. Connections from other users
// are not answered.
#include "platform/instanceguard.h"

#include <QString>

class QSocketNotifier;

class LocalInstanceGuard : public InstanceGuard {
    Q_OBJECT
public:
    // name: the socket's name; the program passes serverNameFor("Call Nest"), tests a name
    // of their own.
    explicit LocalInstanceGuard(QString name, QObject* parent = nullptr);
    ~LocalInstanceGuard() override;

    using InstanceGuard::anotherIsRunning;
    bool anotherIsRunning(const QString& fileToOpen) override;
    void listen() override;
    QString problem() const override { return m_problem; }

    const QString& name() const { return m_name; }
    bool isListening() const { return m_listenFd >= 0; }
    // The application title with the user's numeric id, so that two users of one machine do
    // not see each other's copy.
    static QString serverNameFor(const QString& appTitle);
    // Where the socket lives (the folder is made if needed), or an empty string when no
    // folder fit for it could be had (problem() then says why).
    QString socketPath();

private:
    enum class Claim { Listening, AnotherRuns, Unguarded };
    // Binds the socket, or finds the copy that holds it and sends it request (if not empty).
    Claim claim(const QByteArray& request);
    Claim takeOver(int fd, const QString& path);
    bool startListening(int fd, const QString& path);
    void acceptConnection();
    void answer(int fd);
    void handleRequest(const QByteArray& request);

    QString m_name;
    QString m_problem;
    int m_listenFd = -1;
    // The socket file this copy made (device and inode), so that ending removes only its own.
    quint64 m_socketDevice = 0;
    quint64 m_socketInode = 0;
    QString m_socketPath;
    QSocketNotifier* m_notifier = nullptr;
};
