#include "platform/portlock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStandardPaths>
#include <QStringList>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace {

// ---- the table the signal handlers empty ----

// Fixed storage: a handler can neither allocate nor take a lock. A slot's path is complete
// before its flag is raised, and the flag is lowered before the path changes.
constexpr int kCleanupSlots = 16;
constexpr size_t kCleanupPathMax = 4096;
char g_cleanupPaths[kCleanupSlots][kCleanupPathMax];
volatile sig_atomic_t g_cleanupUsed[kCleanupSlots];

int registerCleanup(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    if (size_t(bytes.size()) >= kCleanupPathMax) return -1;
    for (int k = 0; k < kCleanupSlots; ++k) {
        if (g_cleanupUsed[k]) continue;
        std::memcpy(g_cleanupPaths[k], bytes.constData(), size_t(bytes.size()) + 1);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        g_cleanupUsed[k] = 1;
        return k;
    }
    return -1;
}

void unregisterCleanup(int slot) {
    if (slot < 0) return;
    g_cleanupUsed[slot] = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

void removeRegisteredLocks() {
#ifdef Q_OS_UNIX
    for (int k = 0; k < kCleanupSlots; ++k)
        if (g_cleanupUsed[k]) ::unlink(g_cleanupPaths[k]);
#endif
}

extern "C" void removeLocksAtExit() {
    removeRegisteredLocks();
    for (int k = 0; k < kCleanupSlots; ++k)
        g_cleanupUsed[k] = 0;
}

#ifdef Q_OS_UNIX
// Installed with SA_RESETHAND: the signal raised again ends the process the way it would have
// ended without us, once this handler returns.
extern "C" void removeLocksOnSignal(int sig) {
    const int saved = errno;
    removeRegisteredLocks();
    errno = saved;
    ::raise(sig);
}
#endif

// ---- lock files ----

qint64 ownPid() {
#ifdef Q_OS_UNIX
    return ::getpid();
#else
    return 0;
#endif
}

// The PID in the lock file at path; -1 when there is no file to read.
qint64 pidInFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    return LockFilePid(file.read(256));
}

bool writeAll(int fd, const QByteArray& bytes) {
#ifdef Q_OS_UNIX
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
#else
    Q_UNUSED(fd);
    Q_UNUSED(bytes);
    return false;
#endif
}

#ifdef Q_OS_UNIX
// Creates path holding bytes, world-readable so that other programs can see who holds the port.
int createWith(const QByteArray& path, const QByteArray& bytes, int flags) {
    const int fd =
        ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | flags, 0644);
    if (fd < 0) return -1;
    ::fchmod(fd, 0644);
    const bool written = writeAll(fd, bytes);
    if (::close(fd) != 0 || !written) {
        const int saved = errno;
        ::unlink(path.constData());
        errno = saved ? saved : EIO;
        return -1;
    }
    return 0;
}
#endif

} // namespace

QString DefaultLockFolder() {
    const QString run = QStringLiteral("/run/lock");
    return QFileInfo(run).isDir() ? run : QStringLiteral("/var/lock");
}

QString LockFileName(const QString& device) {
    const QString real = QFileInfo(device).canonicalFilePath();
    if (real.isEmpty()) return {};
    return QStringLiteral("LCK..") + QFileInfo(real).fileName();
}

QString OwnQSerialPortLock(const QString& portName) {
    QString name = portName.startsWith(u"/dev/") ? portName.mid(5) : portName;
    name.replace(u'/', u'_');
    // Its folders, in the order it tries them; the first that holds the file is the one it
    // chose, since it takes an existing lock's folder over any later one.
    static const char* const folders[] = {"/var/lock",         "/etc/locks", "/var/spool/locks",
                                          "/var/spool/uucp",   "/tmp",       "/var/tmp",
                                          "/var/lock/lockdev", "/run/lock"};
    QStringList candidates;
    for (const char* folder : folders)
        candidates << QLatin1String(folder);
    candidates << QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    for (const QString& folder : candidates) {
        const QString path = folder + QStringLiteral("/LCK..") + name;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        // QLockFile's first line is the PID.
        const QByteArray pid = file.readLine(32).trimmed();
        return pid == QByteArray::number(ownPid()) ? path : QString();
    }
    return {};
}

qint64 LockFilePid(const QByteArray& content) {
    // A binary PID always has a zero byte (PIDs stay far below 2^24); a text lock never has one.
    if (content.size() == 4 && content.contains('\0')) {
        qint32 pid = 0;
        std::memcpy(&pid, content.constData(), sizeof pid);
        return pid > 0 ? pid : 0;
    }
    qsizetype i = 0;
    while (i < content.size() && (content[i] == ' ' || content[i] == '\t'))
        ++i;
    qint64 pid = 0;
    qsizetype digits = 0;
    for (; i < content.size() && content[i] >= '0' && content[i] <= '9'; ++i) {
        if (++digits > 10) return 0;
        pid = pid * 10 + (content[i] - '0');
    }
    return pid > 0 && pid <= INT_MAX ? pid : 0;
}

bool ProcessExists(qint64 pid) {
#ifdef Q_OS_UNIX
    if (pid <= 0 || pid > INT_MAX) return false;
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
#else
    Q_UNUSED(pid);
    return false;
#endif
}

QString ProcessName(qint64 pid) {
    if (pid <= 0) return {};
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly)) return {};
    return QString::fromLocal8Bit(comm.read(64)).trimmed();
}

qint64 FlockHolder(const QString& path) {
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly)) return 0;
    // "1: FLOCK  ADVISORY  WRITE 28091 00:1e:3 0 EOF"; a waiter's line has "->" after the
    // number. The file is named by its file system's device (hex major:minor) and inode.
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 6 || f[1] != "FLOCK") continue;
        const QList<QByteArray> id = f[5].split(':');
        if (id.size() != 3) continue;
        bool ok1 = false, ok2 = false, ok3 = false;
        const uint devMajor = id[0].toUInt(&ok1, 16);
        const uint devMinor = id[1].toUInt(&ok2, 16);
        const qulonglong inode = id[2].toULongLong(&ok3, 10);
        if (!ok1 || !ok2 || !ok3 || devMajor != major(st.st_dev) || devMinor != minor(st.st_dev) ||
            inode != qulonglong(st.st_ino))
            continue;
        const qint64 pid = f[4].toLongLong();
        if (pid > 0 && pid != ownPid()) return pid;
    }
#else
    Q_UNUSED(path);
#endif
    return 0;
}

namespace PortReason {

QString inUseBy(qint64 pid) {
    const QString name = ProcessName(pid);
    return name.isEmpty() ? QStringLiteral("in use by PID %1").arg(pid)
                          : QStringLiteral("in use by PID %1 (%2)").arg(pid).arg(name);
}

QString inUse() {
    return QStringLiteral("in use by another program");
}

QString notPermitted(const QString& device) {
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(QFile::encodeName(device).constData(), &st) == 0) {
        group grp{};
        group* found = nullptr;
        char buffer[4096];
        if (::getgrgid_r(st.st_gid, &grp, buffer, sizeof buffer, &found) == 0 && found)
            return QStringLiteral("not permitted (join the %1 group)")
                .arg(QString::fromLocal8Bit(found->gr_name));
    }
#else
    Q_UNUSED(device);
#endif
    return QStringLiteral("not permitted");
}

QString missing() {
    return QStringLiteral("missing");
}

QString notADevice() {
    return QStringLiteral("not a serial device");
}

} // namespace PortReason

PortLock::PortLock(QString folder) : m_folder(std::move(folder)) {}

PortLock::~PortLock() {
    release();
}

// Some programs name a device in a folder below /dev after its whole path there ("/dev/pts/3"
// as "LCK..pts_3"); their locks are heeded as well, though this program writes only the one.
qint64 PortLock::holder(const QString& device) {
    const QString name = LockFileName(device);
    if (name.isEmpty()) return 0;
    QStringList names{name};
    const QString real = QFileInfo(device).canonicalFilePath();
    if (real.startsWith(u"/dev/") && real.indexOf(u'/', 5) > 0)
        names << QStringLiteral("LCK..") + real.mid(5).replace(u'/', u'_');
    for (const QString& each : names) {
        const QString path = QDir(m_folder).filePath(each);
        const qint64 pid = pidInFile(path);
        // No file, or one that cannot be read: nothing known against opening.
        if (pid < 0 || pid == ownPid()) continue;
        if (ProcessExists(pid)) return pid;
        QFile::remove(path);
    }
    return 0;
}

qint64 PortLock::acquire(const QString& device) {
    release();
#ifdef Q_OS_UNIX
    const QString name = LockFileName(device);
    if (name.isEmpty()) return 0;
    const QString path = QDir(m_folder).filePath(name);
    const QByteArray target = QFile::encodeName(path);
    const QByteArray mine = QByteArray::number(ownPid()).rightJustified(10, ' ') + '\n'; // "%10d\n"
    // Written under a name of our own first, then linked into place: another program never
    // sees a half-written lock, and of two programs at once only one link succeeds.
    const QByteArray scratch =
        QFile::encodeName(QDir(m_folder).filePath(QStringLiteral("LTMP.%1").arg(ownPid())));
    ::unlink(scratch.constData());
    if (createWith(scratch, mine, O_EXCL) != 0) return 0; // the folder takes no file
    bool held = false;
    qint64 other = 0;
    for (int attempt = 0; attempt < 3 && !held && other == 0; ++attempt) {
        if (::link(scratch.constData(), target.constData()) == 0) {
            held = true;
            break;
        }
        // A file system without hard links: an exclusive creation does the same.
        if (errno != EEXIST && createWith(target, mine, O_EXCL) == 0) {
            held = true;
            break;
        }
        if (errno != EEXIST) break;
        const qint64 pid = pidInFile(path);
        if (pid == ownPid()) {
            // Ours already; one in another form (QSerialPort's, under the same name) is put
            // in the standard one, replaced whole so that the name is never free meanwhile.
            held = true;
            QFile old(path);
            if (!old.open(QIODevice::ReadOnly) || old.read(64) != mine)
                ::rename(scratch.constData(), target.constData());
        } else if (pid > 0 && ProcessExists(pid))
            other = pid;
        else
            ::unlink(target.constData()); // stale, or gone in between
    }
    ::unlink(scratch.constData());
    if (held) {
        m_path = path;
        m_slot = registerCleanup(path);
    }
    return other;
#else
    Q_UNUSED(device);
    return 0;
#endif
}

void PortLock::release() {
    if (m_path.isEmpty()) return;
    unregisterCleanup(m_slot);
    m_slot = -1;
    if (pidInFile(m_path) == ownPid()) QFile::remove(m_path);
    m_path.clear();
}

void InstallPortLockCleanup() {
    static bool installed = false;
    if (installed) return;
    installed = true;
#ifdef Q_OS_UNIX
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) != 0) continue;
        // Someone else's handler, or a signal the program was started ignoring, is left so.
        if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
        struct sigaction sa {};
        sa.sa_handler = removeLocksOnSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESETHAND;
        ::sigaction(sig, &sa, nullptr);
    }
#endif
    std::atexit(removeLocksAtExit);
}
