#include "platform/localinstanceguard.h"

#include <QLocalServer>
#include <QLocalSocket>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {
const QByteArray RaiseRequest = QByteArrayLiteral("raise\n");
constexpr int ConnectTimeoutMs = 1000;
} // namespace

LocalInstanceGuard::LocalInstanceGuard(QString name, QObject* parent)
    : InstanceGuard(parent), m_name(std::move(name)) {}

LocalInstanceGuard::~LocalInstanceGuard() = default;

QString LocalInstanceGuard::serverNameFor(const QString& appTitle) {
    QString user = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
#ifdef Q_OS_UNIX
    if (user.isEmpty()) user = QString::number(getuid());
#endif
    return appTitle + QLatin1Char('-') + user;
}

bool LocalInstanceGuard::anotherIsRunning() {
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(ConnectTimeoutMs))
        return false; // nobody listens; a socket file left by a crashed copy ends up here too
    socket.write(RaiseRequest);
    socket.waitForBytesWritten(ConnectTimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(ConnectTimeoutMs);
    return true;
}

void LocalInstanceGuard::listen() {
    if (isListening()) return;
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* socket = m_server->nextPendingConnection())
                answer(socket);
        });
    }
    // Only called when no copy answered, so a socket file still there is a crashed copy's.
    QLocalServer::removeServer(m_name);
    m_server->listen(m_name);
}

bool LocalInstanceGuard::isListening() const {
    return m_server && m_server->isListening();
}

void LocalInstanceGuard::answer(QLocalSocket* socket) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > 64) socket->abort(); // not a copy of ours
            return;
        }
        if (socket->readLine() == RaiseRequest) emit raiseRequested();
        socket->disconnectFromServer(); // one request per connection
    });
}
