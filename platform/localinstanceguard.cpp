#include "platform/localinstanceguard.h"

#include "core/linkscheme.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <memory>

// A plain Unix socket: the network library would bring a dozen libraries into every start of
// the program for this one small job.
namespace {

const QByteArray RaiseRequest = QByteArrayLiteral("raise\n");
const QByteArray OpenRequest = QByteArrayLiteral("open ");
const QByteArray LinkRequest = QByteArrayLiteral("link ");
// A request is one line: "raise", "open" and a percent-encoded path, or "link" and a
// percent-encoded phone link.
constexpr qsizetype MaxRequest = 64 * 1024;
// How long a later copy waits for room in the running copy's queue of connections; less than
// LockWait, as it waits with the lock held.
constexpr auto ConnectWait = std::chrono::seconds(2);
// Copies hold the lock only while they bind or connect; one that waits longer than this is
// stuck, and waiting for it would hang the start.
constexpr auto LockWait = std::chrono::seconds(3);

const QString WithoutCheck = QStringLiteral(" Callnest runs without that check.");

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

bool socketAddress(const QString& path, sockaddr_un* address) {
    const QByteArray bytes = QFile::encodeName(path);
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    // A path that fills sun_path exactly is refused too: the zero byte left after it ends the
    // string, and takeOver() hands sun_path to lstat and unlink as a C string.
    if (bytes.isEmpty() || bytes.size() >= qsizetype(sizeof address->sun_path)) return false;
    std::memcpy(address->sun_path, bytes.constData(), size_t(bytes.size()));
    return true;
}

// Empty when the folder is the user's alone: a real folder (not a link to one), owned by the
// user, that nobody else may enter; else why not.
QString privateFolderProblem(const QString& folder) {
    const QString where =
        QStringLiteral(", where Callnest checks for a copy already running,").prepend(folder);
    struct stat st {};
    // lstat looks at the name itself, so a link to a folder fails the folder test below instead of
    // passing as its target.
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0)
        return QStringLiteral("The folder %1 cannot be made (%2).").arg(where, systemError(errno)) +
               WithoutCheck;
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("%1 is not a folder.").arg(where) + WithoutCheck;
    if (st.st_uid != ::getuid())
        return QStringLiteral("The folder %1 belongs to another user.").arg(where) + WithoutCheck;
    // Any permission bit for group or others refuses the folder: 0700 passes, 0710 does not.
    if (st.st_mode & 077)
        return QStringLiteral("The folder %1 can be used by other users (mode %2).")
                   .arg(where)
                   .arg(st.st_mode & 0777, 4, 8, QLatin1Char('0')) +
               WithoutCheck;
    return QString();
}

// The lock every copy holds while it binds, takes over or removes the socket.
class SocketLock {
public:
    explicit SocketLock(const QString& socketPath) {
        const QByteArray path = QFile::encodeName(socketPath + QStringLiteral(".lock"));
        // The close-on-exec flag matters for the lock as well: flock belongs to the open file, so
        // a program started meanwhile would inherit it and keep the lock held. O_NOFOLLOW makes
        // the open fail when the name is a link.
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0) return;
        const auto until = std::chrono::steady_clock::now() + LockWait;
        // Asking without blocking and sleeping 2 ms between tries is what lets the wait end after
        // LockWait. An error other than "held by another" or an interruption ends it at once.
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) ||
                std::chrono::steady_clock::now() > until) {
                ::close(m_fd);
                // held() reads -1 as failure, and the destructor then does not close the
                // descriptor a second time.
                m_fd = -1;
                return;
            }
            QThread::msleep(2);
        }
    }
    ~SocketLock() {
        if (m_fd >= 0) ::close(m_fd); // closing lets go of the lock
    }
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

bool sameUser(int fd) {
    // The kernel supplies these credentials, so they do not depend on anything the other side
    // sends.
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

void sendAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a vanished
        // receiver into an error return; without it SIGPIPE would end the program.
        const ssize_t n =
            ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += n;
    }
}

} // namespace

LocalInstanceGuard::LocalInstanceGuard(QString name, QObject* parent)
    : InstanceGuard(parent), m_name(std::move(name)) {}

LocalInstanceGuard::~LocalInstanceGuard() {
    // A copy that never listened has no socket file to remove. For one that did, closing comes
    // first: from then on a later copy's connection is refused and it may take the name over,
    // which the device and inode test below allows for.
    if (m_listenFd < 0) return;
    ::close(m_listenFd);
    // Only the socket this copy made: a copy started meanwhile may have taken the name over.
    const SocketLock lock(m_socketPath);
    const QByteArray path = QFile::encodeName(m_socketPath);
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0 && quint64(st.st_dev) == m_socketDevice &&
        quint64(st.st_ino) == m_socketInode)
        ::unlink(path.constData());
}

// The user id, not $USER: that is only what the environment says, and two copies started
// with different values would both run.
QString LocalInstanceGuard::serverNameFor(const QString& appTitle) {
    return appTitle + QLatin1Char('-') + QString::number(::getuid());
}

QString LocalInstanceGuard::socketPath() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // An unfit runtime folder is not reported as a problem, because the temporary folder below can
    // still serve.
    if (!runtime.isEmpty() && privateFolderProblem(runtime).isEmpty())
        return runtime + QLatin1Char('/') + m_name;
    // The temporary folder is everybody's: the socket goes into a folder of the user's own,
    // which another user could have made first.
    const QString folder = QDir::tempPath() + QStringLiteral("/callnest-%1").arg(::getuid());
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
    // The result of mkdir is not needed: on a second start the folder exists already, and this
    // check judges it the same way whoever made it.
    const QString problem = privateFolderProblem(folder);
    if (!problem.isEmpty()) {
        m_problem = problem;
        return QString();
    }
    return folder + QLatin1Char('/') + m_name;
}

bool LocalInstanceGuard::anotherIsRunning(const QString& fileToOpen) {
    if (isListening()) return false;
    const QByteArray request =
        fileToOpen.isEmpty() ? RaiseRequest
        : IsPhoneLink(fileToOpen)
            ? LinkRequest + fileToOpen.toUtf8().toPercentEncoding() + '\n'
            : OpenRequest +
                  QFile::encodeName(QFileInfo(fileToOpen).absoluteFilePath()).toPercentEncoding() +
                  '\n';
    return claim(request) == Claim::AnotherRuns;
}

void LocalInstanceGuard::listen() {
    // With an empty request, a copy found running is connected to but sent nothing; its
    // handleRequest() finds no newline and does nothing.
    if (!isListening()) claim(QByteArray());
}

LocalInstanceGuard::Claim LocalInstanceGuard::claim(const QByteArray& request) {
    m_problem.clear();
    const QString path = socketPath();
    if (path.isEmpty()) return Claim::Unguarded;
    sockaddr_un address;
    if (!socketAddress(path, &address)) {
        m_problem = QStringLiteral("The path %1 is too long for the check for a copy already "
                                   "running.")
                        .arg(path) +
                    WithoutCheck;
        return Claim::Unguarded;
    }
    const SocketLock lock(path);
    if (!lock.held()) {
        m_problem =
            QStringLiteral("Another copy of Callnest holds %1.lock.").arg(path) + WithoutCheck;
        return Claim::Unguarded;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return Claim::Unguarded;
    const mode_t oldMask = ::umask(077); // the socket is the user's alone
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    const int bindError = errno;
    ::umask(oldMask);
    if (bound) return startListening(fd, path) ? Claim::Listening : Claim::Unguarded;
    if (bindError != EADDRINUSE) {
        ::close(fd);
        m_problem = QStringLiteral("The check for a copy already running cannot use %1 (%2).")
                        .arg(path, systemError(bindError)) +
                    WithoutCheck;
        return Claim::Unguarded;
    }

    // The name is taken: by a running copy, or by the socket a crashed one left.
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) {
        ::close(fd);
        return Claim::Unguarded;
    }
    // A running copy busy with the files of the copies before this one (a file manager starts
    // one copy per file chosen) may have a full queue of connections: this copy waits its turn
    // for a while instead of losing its file.
    const timeval wait{time_t(ConnectWait.count()), 0};
    ::setsockopt(probe, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    const bool connected =
        ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    const int connectError = errno;
    if (connected && !sameUser(probe)) {
        ::close(probe);
        ::close(fd);
        m_problem =
            QStringLiteral("%1 is answered by a program of another user.").arg(path) + WithoutCheck;
        return Claim::Unguarded;
    }
    // A copy that has not taken the connection within that wait runs all the same.
    if (connected || connectError == EAGAIN) {
        if (connected && !request.isEmpty()) sendAll(probe, request);
        ::close(probe);
        ::close(fd);
        return Claim::AnotherRuns;
    }
    ::close(probe);
    if (connectError == ECONNREFUSED || connectError == ENOENT) return takeOver(fd, path);
    ::close(fd);
    m_problem = QStringLiteral("The check for a copy already running cannot reach %1 (%2).")
                    .arg(path, systemError(connectError)) +
                WithoutCheck;
    return Claim::Unguarded;
}

// Called with the lock held, after nobody answered on the socket.
LocalInstanceGuard::Claim LocalInstanceGuard::takeOver(int fd, const QString& path) {
    sockaddr_un address;
    socketAddress(path, &address);
    struct stat st {};
    // Only a socket may be removed below; some other file under this name is left alone and
    // reported.
    if (::lstat(address.sun_path, &st) == 0 && !S_ISSOCK(st.st_mode)) {
        ::close(fd);
        m_problem = QStringLiteral("%1 is in the place of the check for a copy already running, "
                                   "and is no socket.")
                        .arg(path) +
                    WithoutCheck;
        return Claim::Unguarded;
    }
    ::unlink(address.sun_path);
    const mode_t oldMask = ::umask(077);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::umask(oldMask);
    if (!bound) {
        ::close(fd);
        return Claim::Unguarded;
    }
    return startListening(fd, path) ? Claim::Listening : Claim::Unguarded;
}

bool LocalInstanceGuard::startListening(int fd, const QString& path) {
    struct stat st {};
    if (::listen(fd, SOMAXCONN) != 0 || ::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        ::close(fd);
        ::unlink(QFile::encodeName(path).constData());
        return false;
    }
    m_listenFd = fd;
    m_socketPath = path;
    m_socketDevice = quint64(st.st_dev);
    m_socketInode = quint64(st.st_ino);
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &LocalInstanceGuard::acceptConnection);
    return true;
}

void LocalInstanceGuard::acceptConnection() {
    for (;;) {
        // One activation may stand for several waiting copies, so the loop runs until accept has
        // no more. The flags are given again because Linux does not pass them on from the
        // listening socket.
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;
        if (sameUser(fd))
            answer(fd);
        else
            ::close(fd);
    }
}

// One request per connection: the later copy writes its line and goes.
void LocalInstanceGuard::answer(int fd) {
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    // The line may arrive in pieces over several activations; the shared buffer lives as long as
    // the connected lambda does.
    auto request = std::make_shared<QByteArray>();
    connect(notifier, &QSocketNotifier::activated, this, [this, fd, notifier, request] {
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
        if (n > 0) request->append(buffer, n);
        // The end of the stream, an error, a newline or too much data finishes the request. With
        // reads of 4096 bytes the buffer never exceeds 65536 + 4096 = 69632 bytes.
        const bool done = n <= 0 || request->contains('\n') || request->size() > MaxRequest;
        if (!done) return;
        // Switched off before the close, as the descriptor's number may be reused. deleteLater is
        // needed because this code runs inside the notifier's own signal.
        notifier->setEnabled(false);
        notifier->deleteLater();
        ::close(fd);
        handleRequest(*request);
    });
}

void LocalInstanceGuard::handleRequest(const QByteArray& request) {
    const qsizetype end = request.indexOf('\n');
    if (end < 0) return;
    if (request.startsWith(RaiseRequest)) {
        emit raiseRequested();
    } else if (request.startsWith(OpenRequest)) {
        const QByteArray encoded = request.mid(OpenRequest.size(), end - OpenRequest.size());
        const QString path = QFile::decodeName(QByteArray::fromPercentEncoding(encoded));
        if (QFileInfo(path).isAbsolute()) emit openRequested(path);
    } else if (request.startsWith(LinkRequest)) {
        const QByteArray encoded = request.mid(LinkRequest.size(), end - LinkRequest.size());
        const QString link = QString::fromUtf8(QByteArray::fromPercentEncoding(encoded));
        if (IsPhoneLink(link)) emit linkRequested(link);
    }
}
