/*
 * Turns a finished call into one line of text, appends it to a file and reads such lines back.
 * Writing goes one way: CallLog::append has FormatCallLine build the whole line in memory, secrets
 * masked and separators escaped, and only then touches folders and file. Reading is the mirror
 * image: CallLog::read loads the file, walks it from the end and hands each line to ParseCallLine,
 * which refuses whatever breaks the layout. No state is kept between calls except the path, so the
 * file itself is what successive appends and reads share.
 */
#include "core/calllog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

QString DefaultCallLogPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/callnest/calls.tsv");
}

// Punctuation keeps its place, so "12,#4" becomes "••,#•". Masking twice changes nothing, since
// "•" is neither letter nor digit; a record read from the log can be formatted again.
QString MaskSecret(QStringView command) {
    QString masked;
    masked.reserve(command.size());
    for (qsizetype i = 0; i < command.size(); ++i) {
        const QChar c = command[i];
        // A character outside the 16-bit range takes two code units, and neither half alone counts
        // as a letter or number. The pair is therefore masked whole, whatever it is, and gives one
        // bullet instead of two.
        if (c.isHighSurrogate() && i + 1 < command.size() && command[i + 1].isLowSurrogate()) {
            masked += QChar(0x2022);
            ++i;
        } else {
            masked += c.isLetterOrNumber() ? QChar(0x2022) : c;
        }
    }
    return masked;
}

namespace {

// The writer and the parser both count by these two numbers: a line has 6 fields plus 3 for each
// entry, so 6, 9 or 12 fields are valid and 7 or 8 are not.
constexpr int FixedFields = 6;
constexpr int EntryFields = 3;
constexpr char SecretMark[] = "secret";
constexpr char BackupMark[] = "backup";

// Working on UTF-8 bytes is sound because every byte of a multi-byte character is 0x80 or above,
// so none can be mistaken for a backslash, tab or line end.
void appendEscaped(QByteArray& out, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    for (char c : utf8) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}

bool unescape(QByteArrayView field, QString& out) {
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c != '\\') {
            bytes += c;
            continue;
        }
        // Steps onto the character after the backslash; a field that ends in a lone backslash has
        // none and is refused.
        if (++i == field.size()) return false;
        switch (field[i]) {
        case '\\':
            bytes += '\\';
            break;
        case 't':
            bytes += '\t';
            break;
        case 'n':
            bytes += '\n';
            break;
        case 'r':
            bytes += '\r';
            break;
        default:
            return false;
        }
    }
    out = QString::fromUtf8(bytes);
    return true;
}

// Converting to UTC first makes the text end in "Z", and ISODate drops the milliseconds:
// 14:34:56.789 at +02:00 is written as 12:34:56Z. An invalid start gives an empty field, which
// ParseCallLine does not accept.
QString startText(const QDateTime& start) {
    return start.isValid() ? start.toUTC().toString(Qt::ISODate) : QString();
}

} // namespace

QByteArray FormatCallLine(const CallRecord& call) {
    QByteArray line;
    const QString fixed[FixedFields] = {
        call.service,          call.number,
        startText(call.start), QString::number(qMax<qint64>(0, call.durationSeconds)),
        call.result,           call.fileName};
    for (int i = 0; i < FixedFields; ++i) {
        if (i > 0) line += '\t';
        appendEscaped(line, fixed[i]);
    }
    for (const LoggedEntry& e : call.entries) {
        // Backup is tested first and leaves description and command empty whatever the entry
        // holds, because ParseCallLine refuses a backup step that carries text.
        if (e.backup) {
            line += "\t\t\t";
            line += BackupMark;
            continue;
        }
        line += '\t';
        appendEscaped(line, e.description);
        line += '\t';
        appendEscaped(line, e.secret ? MaskSecret(e.command) : e.command);
        line += '\t';
        if (e.secret) line += SecretMark;
    }
    line += '\n';
    return line;
}

bool ParseCallLine(QByteArrayView line, CallRecord& call) {
    // The line feed has to go first, or a carriage return before it would not be at the end.
    // Neither can belong to a field, where both are written as escapes.
    if (line.endsWith('\n')) line.chop(1);
    if (line.endsWith('\r')) line.chop(1); // a line edited elsewhere
    // Checked here because QString::fromUtf8 reports no failure: it would put replacement
    // characters in place of damaged bytes.
    if (!line.isValidUtf8()) return false;
    QList<QByteArrayView> fields;
    qsizetype from = 0;
    for (;;) {
        const qsizetype tab = line.indexOf('\t', from);
        // Without a further tab the field runs to the end of the line, so an empty last field,
        // such as an empty mark, is still counted.
        fields.append(line.sliced(from, (tab < 0 ? line.size() : tab) - from));
        if (tab < 0) break;
        from = tab + 1;
    }
    if (fields.size() < FixedFields || (fields.size() - FixedFields) % EntryFields != 0)
        return false;
    QString text[FixedFields];
    for (int i = 0; i < FixedFields; ++i) {
        if (!unescape(fields[i], text[i])) return false;
    }
    // Filled apart from the caller's record, which stays untouched unless the whole line proves
    // valid.
    CallRecord r;
    r.service = text[0];
    r.number = text[1];
    r.start = QDateTime::fromString(text[2], Qt::ISODate);
    if (!r.start.isValid()) return false;
    r.start = r.start.toUTC();
    bool ok = false;
    r.durationSeconds = text[3].toLongLong(&ok);
    // toLongLong would accept "+5", a form FormatCallLine never writes.
    if (!ok || r.durationSeconds < 0 || text[3].startsWith(u'+')) return false;
    r.result = text[4];
    r.fileName = text[5];
    for (qsizetype i = FixedFields; i < fields.size(); i += EntryFields) {
        LoggedEntry e;
        if (!unescape(fields[i], e.description) || !unescape(fields[i + 1], e.command))
            return false;
        const QByteArrayView mark = fields[i + 2];
        if (mark == QByteArrayView(BackupMark)) {
            if (!e.description.isEmpty() || !e.command.isEmpty()) return false;
            e.backup = true;
        } else if (!mark.isEmpty() && mark != QByteArrayView(SecretMark)) {
            return false;
        }
        e.secret = mark == QByteArrayView(SecretMark);
        r.entries.append(e);
    }
    call = std::move(r);
    return true;
}

namespace {

#ifdef Q_OS_UNIX
QString errnoText(int error) {
    return qt_error_string(error);
}

// Creates the missing folders of path one by one, each for the user alone: the log tells who
// was called and when.
bool makeFolders(const QString& folder, QString* error) {
    const QString absolute = QDir::cleanPath(QDir(folder).absolutePath());
    qsizetype pos = 0;
    for (;;) {
        // Searching from pos + 1 passes over the leading slash. For "/home/a/b" the parts are
        // "/home", "/home/a" and, once no slash is left, the whole path.
        pos = absolute.indexOf(u'/', pos + 1);
        const QString part = pos < 0 ? absolute : absolute.left(pos);
        const QByteArray native = QFile::encodeName(part);
        struct stat info;
        const bool exists = ::stat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode);
        // EEXIST is tolerated because another program may have made the folder since the stat.
        // Should something other than a folder hold that name, the next mkdir or the final isDir
        // check fails.
        if (!part.isEmpty() && !exists && ::mkdir(native.constData(), 0700) != 0 &&
            errno != EEXIST) {
            if (error) *error = part + QStringLiteral(": ") + errnoText(errno);
            return false;
        }
        if (pos < 0) break;
    }
    if (!QFileInfo(absolute).isDir()) {
        if (error) *error = absolute + QStringLiteral(": not a folder");
        return false;
    }
    return true;
}

bool fail(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
}
#endif

} // namespace

bool CallLog::append(const CallRecord& call, QString* error) const {
    QByteArray line = FormatCallLine(call);
#ifdef Q_OS_UNIX
    if (!makeFolders(QFileInfo(m_path).absolutePath(), error)) return false;
    // Non-blocking, so that a FIFO in the log's place cannot hang the window; it is refused
    // below.
    const int fd = ::open(QFile::encodeName(m_path).constData(),
                          O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) return fail(error, errnoText(errno));
    struct stat info;
    // Asking the open descriptor, not the path, makes sure the file examined is the one written
    // to.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail(error, QStringLiteral("The call log is not a regular file"));
    }
    // A line cut short before (a full disk) has no line end; this line must not join it.
    // (Reading that byte is why the file is opened for reading too.)
    if (info.st_size > 0) {
        char last = '\n';
        if (::pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n') line.prepend('\n');
    }
    ssize_t written;
    // Only an interrupted write that stored nothing is repeated. After a partial write the
    // remainder is not sent, since another program's line could land between the two pieces.
    do {
        written = ::write(fd, line.constData(), size_t(line.size()));
    } while (written < 0 && errno == EINTR);
    if (written < 0) {
        // Saved first, because close may overwrite errno.
        const int e = errno;
        ::close(fd);
        return fail(error, errnoText(e));
    }
    if (written != line.size()) {
        ::close(fd);
        // A short write is what a size limit or a disk that just filled up gives.
        return fail(
            error,
            QStringLiteral("Only %1 of %2 bytes could be written").arg(written).arg(line.size()));
    }
    // The line is already in the file at this point; fsync can still report a disk error that
    // write did not see.
    if (::fsync(fd) != 0) {
        const int e = errno;
        ::close(fd);
        return fail(error, errnoText(e));
    }
    if (::close(fd) != 0) return fail(error, errnoText(errno));
    return true;
#else
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath())) {
        if (error) *error = QStringLiteral("Cannot create the folder of ") + m_path;
        return false;
    }
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (error) *error = file.errorString();
        return false;
    }
    if (file.size() > 0 && file.seek(file.size() - 1)) {
        char last = '\n';
        if (file.getChar(&last) && last != '\n') line.prepend('\n');
    }
    // QFile buffers what it is given, so a full disk may show only at the flush.
    if (file.write(line) != line.size() || !file.flush()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
#endif
}

CallLogContents CallLog::read(int limit) const {
    CallLogContents contents;
    const QFileInfo info(m_path);
    if (!info.exists()) return contents;
    QFile file(m_path);
    // The file type is tested before opening, so a FIFO at this path is never opened for reading.
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        contents.error = info.isFile() ? file.errorString()
                                       : QStringLiteral("The call log is not a regular file");
        return contents;
    }
    const QByteArray data = file.readAll();
    qsizetype end = data.size();
    // A last line without its line end was cut short while it was written.
    if (end > 0 && data[end - 1] != '\n') {
        // With no line feed at all lf is -1 and end becomes 0, so the loop below does not run.
        const qsizetype lf = data.lastIndexOf('\n');
        ++contents.skippedLines;
        end = lf + 1;
    }
    // Here end is either 0 or one past a line feed. Only calls that parse count towards limit, so
    // damaged lines do not use it up, and lines older than the last one wanted are not looked at.
    while (end > 0 && (limit < 0 || contents.calls.size() < limit)) {
        // (A negative start would search from the end of the data again.)
        const qsizetype lf = end >= 2 ? data.lastIndexOf('\n', end - 2) : -1;
        // For "ab\ncd\n" end is 6 and lf is 2, giving "cd\n" from offset 3 with length 3; end is
        // then 3, lf -1, and "ab\n" follows.
        const QByteArrayView line(data.constData() + lf + 1, end - lf - 1);
        end = lf + 1;
        // Blank lines are passed over without being counted as skipped.
        if (line.trimmed().isEmpty()) continue;
        CallRecord call;
        if (ParseCallLine(line, call))
            contents.calls.append(std::move(call));
        else
            ++contents.skippedLines;
    }
    return contents;
}
