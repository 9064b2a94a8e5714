#include "platform/localinstanceguard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// A plain Unix socket: the network library would bring a dozen libraries into every start of
// the program for this one small job.
namespace {
const QByteArray RaiseRequest = QByteArrayLiteral("raise\n");

bool socketAddress(const QString& path, sockaddr_un* address) {
    const QByteArray bytes = QFile::encodeName(path);
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (bytes.size() >= qsizetype(sizeof address->sun_path)) return false;
    std::memcpy(address->sun_path, bytes.constData(), size_t(bytes.size()));
    return true;
}
} // namespace

LocalInstanceGuard::LocalInstanceGuard(QString name, QObject* parent)
    : InstanceGuard(parent), m_name(std::move(name)) {}

LocalInstanceGuard::~LocalInstanceGuard() {
    if (m_listenFd < 0) return;
    ::close(m_listenFd);
    ::unlink(QFile::encodeName(socketPath()).constData());
}

QString LocalInstanceGuard::serverNameFor(const QString& appTitle) {
    QString user = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
    if (user.isEmpty()) user = QString::number(getuid());
    return appTitle + QLatin1Char('-') + user;
}

QString LocalInstanceGuard::socketPath() const {
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty() || !QFileInfo(dir).isDir()) dir = QDir::tempPath();
    return dir + QLatin1Char('/') + m_name;
}

bool LocalInstanceGuard::anotherIsRunning() {
    sockaddr_un address;
    if (!socketAddress(socketPath(), &address)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // Nobody listens, or a socket file left by a crashed copy: the connection is refused.
    const bool running = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (running) {
        ssize_t n;
        do
            n = ::write(fd, RaiseRequest.constData(), size_t(RaiseRequest.size()));
        while (n < 0 && errno == EINTR);
    }
    ::close(fd);
    return running;
}

void LocalInstanceGuard::listen() {
    if (isListening()) return;
    sockaddr_un address;
    const QString path = socketPath();
    if (!socketAddress(path, &address)) return;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return;
    // Only called when no copy answered, so a socket file still there is a crashed copy's.
    ::unlink(address.sun_path);
    const mode_t oldMask = ::umask(077); // the socket is the user's alone
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::umask(oldMask);
    if (!bound || ::listen(fd, 8) != 0) {
        ::close(fd);
        return;
    }
    m_listenFd = fd;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &LocalInstanceGuard::acceptConnection);
}

void LocalInstanceGuard::acceptConnection() {
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;
        answer(fd);
    }
}

// One request per connection: the later copy writes its line and goes.
void LocalInstanceGuard::answer(int fd) {
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    auto request = std::make_shared<QByteArray>();
    connect(notifier, &QSocketNotifier::activated, this, [this, fd, notifier, request] {
        char buffer[64];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
        if (n > 0) request->append(buffer, n);
        const bool done = n <= 0 || request->contains('\n') || request->size() > 64;
        if (!done) return;
        if (request->startsWith(RaiseRequest)) emit raiseRequested();
        notifier->setEnabled(false);
        notifier->deleteLater();
        ::close(fd);
    });
}
