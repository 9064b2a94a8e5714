/*
 * Reads a whole file into memory under a byte ceiling and reports failures as an error code that
 * can be turned into a message. On Unix a read checks the path by name, opens it, then hands the
 * descriptor to a helper that repeats the checks on what was really opened and collects the bytes.
 * Elsewhere Qt's file classes do the same job with a single check before opening. The message step
 * needs the same ceiling as the read, because the result does not carry it.
 */
#include "core/regularfile.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Uses a larger unit only when it divides evenly, so the text is exact: 16777216 gives "16 MiB",
// while 1536 stays "1536 bytes".
QString sizeText(qint64 bytes) {
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024));
    if (bytes >= 1024 && bytes % 1024 == 0) return QStringLiteral("%1 KiB").arg(bytes / 1024);
    return QStringLiteral("%1 bytes").arg(bytes);
}

#ifdef Q_OS_UNIX
RegularFileRead failure(RegularFileError error, int errorNumber = 0) {
    RegularFileRead read;
    read.error = error;
    if (errorNumber) read.reason = QString::fromLocal8Bit(std::strerror(errorNumber));
    return read;
}

// Leaves fd open on every path; the caller closes it.
RegularFileRead readDescriptor(int fd, qint64 maxBytes) {
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) return failure(RegularFileError::Unreadable, errno);
    if (!S_ISREG(opened.st_mode)) return failure(RegularFileError::NotRegular);
    if (opened.st_size > maxBytes) return failure(RegularFileError::TooLarge);
    RegularFileRead read;
    // The size may change while reading: read one byte past the ceiling to notice growth.
    read.data.resize(qsizetype(opened.st_size) + 1);
    qint64 done = 0;
    for (;;) {
        // A full buffer means the file outgrew its reported size. With a ceiling of 10000 and a
        // reported size of 100, the buffer goes from 101 to 4298 to 10001 bytes; filling the last
        // one proves the file too large. Since done is at most maxBytes at the resize, the buffer
        // gains at least one byte, so read() is never asked for zero bytes and a result of 0 means
        // end of file.
        if (done == read.data.size()) {
            if (done > maxBytes) return failure(RegularFileError::TooLarge);
            read.data.resize(qsizetype(qMin<qint64>(maxBytes + 1, done * 2 + 4096)));
        }
        const ssize_t n = ::read(fd, read.data.data() + done, size_t(read.data.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failure(RegularFileError::Unreadable, errno);
        if (n == 0) break;
        done += n;
    }
    if (done > maxBytes) return failure(RegularFileError::TooLarge);
    // Drops the unused tail, which also covers a file that shrank after fstat().
    read.data.truncate(qsizetype(done));
    return read;
}
#endif

} // namespace

bool IsRegularFile(const QString& path) {
#ifdef Q_OS_UNIX
    struct stat st {};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0 &&
           S_ISREG(st.st_mode);
#else
    return QFileInfo(path).isFile();
#endif
}

RegularFileRead ReadRegularFile(const QString& path, qint64 maxBytes) {
#ifdef Q_OS_UNIX
    if (path.isEmpty()) return failure(RegularFileError::Missing);
    const QByteArray name = QFile::encodeName(path);
    struct stat before {};
    // ENOTDIR means a parent in the path is not a folder, so it counts as missing too. Missing
    // carries no reason text.
    if (::stat(name.constData(), &before) != 0)
        return failure(errno == ENOENT || errno == ENOTDIR ? RegularFileError::Missing
                                                           : RegularFileError::Unreadable,
                       errno == ENOENT || errno == ENOTDIR ? 0 : errno);
    if (!S_ISREG(before.st_mode)) return failure(RegularFileError::NotRegular);
    if (before.st_size > maxBytes) return failure(RegularFileError::TooLarge);
    int fd;
    do
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    // ENOENT here means the file vanished after stat() saw it.
    if (fd < 0)
        return failure(errno == ENOENT ? RegularFileError::Missing : RegularFileError::Unreadable,
                       errno == ENOENT ? 0 : errno);
    RegularFileRead read = readDescriptor(fd, maxBytes);
    ::close(fd);
    return read;
#else
    RegularFileRead read;
    const QFileInfo info(path);
    if (!info.exists()) {
        read.error = RegularFileError::Missing;
    } else if (!info.isFile()) {
        read.error = RegularFileError::NotRegular;
    } else if (info.size() > maxBytes) {
        read.error = RegularFileError::TooLarge;
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            read.error = RegularFileError::Unreadable;
            read.reason = file.errorString();
        } else {
            // Asks for one byte beyond the ceiling, so growth since the size check shows up as too
            // much data.
            read.data = file.read(maxBytes + 1);
            if (read.data.size() > maxBytes) {
                read.data.clear();
                read.error = RegularFileError::TooLarge;
            }
        }
    }
    return read;
#endif
}

QString RegularFileProblem(const QString& shownName, const RegularFileRead& read, qint64 maxBytes) {
    switch (read.error) {
    case RegularFileError::None:
        return QString();
    case RegularFileError::Missing:
        return QStringLiteral("%1 was not found").arg(shownName);
    case RegularFileError::NotRegular:
        return QStringLiteral("%1 is not a regular file").arg(shownName);
    case RegularFileError::TooLarge:
        return QStringLiteral("%1 is larger than %2").arg(shownName, sizeText(maxBytes));
    case RegularFileError::Unreadable:
        return QStringLiteral("%1: %2").arg(shownName, read.reason);
    }
    return QString();
}
