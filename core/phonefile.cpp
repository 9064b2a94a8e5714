#include "core/phonefile.h"

#include "core/fieldreader.h"
#include "core/safesave.h"
#include "core/secretmark.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#ifdef Q_OS_UNIX
#include <cerrno>
#ifdef Q_OS_UNIX
#include <dirent.h>
#endif
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

void report(PhoneFileProblems* problems, PhoneFileProblem::Kind kind, const QString& file,
            const QString& reason = QString()) {
    if (problems) problems->append(PhoneFileProblem{kind, file, reason});
}

// DOS wildcards: * any run of characters, ? any one character; nothing else is special, so a
// name with brackets matches itself. Both sides come case-folded.
bool wildcardMatch(QStringView pattern, QStringView name) {
    qsizetype p = 0, n = 0, star = -1, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            resume = n;
        } else if (star >= 0) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

// As on the system the files come from, a name without an extension also matches a pattern
// that asks for any extension ("*.*" lists "README").
bool nameMatches(const QString& foldedPattern, const QString& name) {
    const QString folded = name.toCaseFolded();
    if (wildcardMatch(foldedPattern, folded)) return true;
    return !folded.contains(u'.') && wildcardMatch(foldedPattern, folded + u'.');
}

// Files are listed in the order of QString::compare with Qt::CaseInsensitive, and by the names
// themselves where that finds them equal. That compare folds each character on its own; the
// key folds them so once per name, and comparing keys orders as it does without folding both
// names again for every comparison.
QString sortKey(const QString& name) {
    QString key;
    key.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        char32_t c = name[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < name.size() && name[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), name[++i].unicode());
        const char32_t folded = QChar::toCaseFolded(c);
        if (QChar::requiresSurrogates(folded)) {
            key.append(QChar(QChar::highSurrogate(folded)));
            key.append(QChar(QChar::lowSurrogate(folded)));
        } else {
            key.append(QChar(char16_t(folded)));
        }
    }
    return key;
}

struct ListedName {
    QString key;
    QString name;
    bool operator<(const ListedName& other) const {
        return key != other.key ? key < other.key : name < other.name;
    }
};

// The visible files (and links to files) of folder whose names match: what QDirIterator with
// QDir::Files gives, read straight from the directory, which for a thousand files takes a
// fraction of the time (one call per entry, no file information object).
void listMatching(const QString& folder, const QString& foldedPattern,
                  std::vector<ListedName>& out) {
#ifdef Q_OS_UNIX
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) return;
    const int fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') continue; // hidden, and . and ..
        bool file = entry->d_type == DT_REG;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat info;
            file = ::fstatat(fd, entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode);
        }
        if (!file) continue;
        QString name = QFile::decodeName(entry->d_name);
        if (nameMatches(foldedPattern, name)) out.push_back({sortKey(name), std::move(name)});
    }
    ::closedir(dir);
#else
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        QString name = it.fileName();
        if (!name.startsWith(u'.') && nameMatches(foldedPattern, name))
            out.push_back({sortKey(name), std::move(name)});
    }
#endif
}

constexpr qint64 WholeFile = -1;

enum class FileRead { Read, CannotOpen, TooLarge };

// Reads the first maxBytes of a regular file (all of it for WholeFile). A FIFO or a device
// would block or never end, so only regular files (or links to them) are read. A file larger
// than MaxPhoneFileSize is refused before a byte of it is read, and a whole read stops once it
// passes the ceiling (a file that grows, or claims size 0 like /proc files). *complete tells
// whether the file holds no more than was read, *size how large it is (as far as it was read,
// for a file that grew past the ceiling). Reading the headers of a folder of phone files is
// mostly system calls, hence the direct path on Unix.
FileRead readRegularFile(const QString& name, qint64 maxBytes, QByteArray& out, bool* complete,
                         qint64* size = nullptr) {
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return FileRead::CannotOpen;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return FileRead::CannotOpen;
    }
    const qint64 length = info.st_size;
    if (size) *size = length;
    if (length > MaxPhoneFileSize) {
        ::close(fd);
        return FileRead::TooLarge;
    }
    // A whole file is read until the end even if it grew, up to one byte past the ceiling.
    const qint64 limit = maxBytes == WholeFile ? MaxPhoneFileSize + 1 : qMin(length, maxBytes);
    qint64 want = maxBytes == WholeFile ? qMin(length + 1, limit) : limit;
    out.resize(want);
    qint64 got = 0;
    for (;;) {
        if (got == want) {
            if (maxBytes != WholeFile || want == limit) break;
            want = qMin(limit, want + qMax<qint64>(want, 4096));
            out.resize(want);
        }
        const ssize_t n = ::read(fd, out.data() + got, size_t(want - got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
    }
    ::close(fd);
    out.truncate(got);
    if (got > MaxPhoneFileSize) {
        out.clear();
        if (size) *size = got;
        return FileRead::TooLarge;
    }
    if (complete) *complete = maxBytes == WholeFile || length <= maxBytes;
    return FileRead::Read;
#else
    QFile file(name);
    if (!QFileInfo(name).isFile() || !file.open(QIODevice::ReadOnly)) return FileRead::CannotOpen;
    if (size) *size = file.size();
    if (file.size() > MaxPhoneFileSize) return FileRead::TooLarge;
    out = file.read(maxBytes == WholeFile ? MaxPhoneFileSize + 1 : maxBytes);
    if (out.size() > MaxPhoneFileSize) {
        out.clear();
        return FileRead::TooLarge;
    }
    if (complete) *complete = file.atEnd();
    return FileRead::Read;
#endif
}

// "/home/me/big.svm (10.0 GiB)"
QString nameWithSize(const QString& file, qint64 size) {
    return file + QStringLiteral(" (") + PhoneFileSizeText(size) + u')';
}

// A whole phone file for its entries; false when it could not be read, with a file above the
// ceiling reported with its size.
bool readWholePhoneFile(const QString& fileName, QByteArray& data, PhoneFileProblems* problems) {
    qint64 size = 0;
    const FileRead read = readRegularFile(fileName, WholeFile, data, nullptr, &size);
    if (read == FileRead::TooLarge)
        report(problems, PhoneFileProblem::Kind::TooLarge, nameWithSize(fileName, size));
    return read == FileRead::Read;
}

struct HeaderParse {
    bool empty = true;
    int fields = 0;
    qsizetype consumed = 0;
};

HeaderParse parseHeader(const QByteArray& data, ServiceHeader& header) {
    FieldReader reader(data);
    HeaderParse result;
    result.empty = reader.atEnd();
    QString* fields[] = {&header.Service, &header.Number, &header.AlphaFile, &header.ButtonFile};
    for (QString* field : fields) {
        if (!reader.readString(*field)) break;
        ++result.fields;
    }
    result.consumed = reader.position();
    return result;
}

// Reads only the start of the file as long as the header line lies within it: the headers of
// a whole folder are read at start-up, and a long file would be read for nothing. Returns
// CannotOpen when the file cannot be opened and TooLarge (with *size) for one above the
// ceiling, which is not read at all; *empty is set for a file without a single field.
FileRead readHeader(const QString& name, ServiceHeader& header, bool* empty, qint64* size) {
    constexpr qint64 chunk = 4096;
    QByteArray head;
    bool complete = true;
    FileRead result = readRegularFile(name, chunk, head, &complete, size);
    if (result != FileRead::Read) return result;
    ServiceHeader parsed = header;
    HeaderParse parse = parseHeader(head, parsed);
    if (!complete && (parse.fields < 4 || parse.consumed >= head.size())) {
        QByteArray all;
        result = readRegularFile(name, WholeFile, all, nullptr, size);
        if (result != FileRead::Read) return result;
        parsed = header;
        parse = parseHeader(all, parsed);
    }
    header = parsed;
    *empty = parse.empty;
    return FileRead::Read;
}

// A line end inside a field would split the record when it is read back and shift every field
// after it; it is written as a blank instead. The format has no escape for a double quote
// either: the reader ends the field at it, and a comma after it would shift the rest of the
// file (every entry would be lost), so it is written as an apostrophe.
void appendQuoted(QByteArray& out, QString text, bool cutTrailingSpaces) {
    text.replace(u'\r', u' ').replace(u'\n', u' ').replace(u'"', u'\'');
    if (cutTrailingSpaces) {
        qsizetype end = text.size();
        while (end > 0 && text[end - 1] == u' ')
            --end;
        text.truncate(end);
    }
    out += '"';
    appendWindows1252(out, text);
    out += '"';
}

void appendHeaderLine(QByteArray& out, const ServiceHeader& header) {
    const QString* fields[] = {&header.Service, &header.Number, &header.AlphaFile,
                               &header.ButtonFile};
    for (const QString* field : fields) {
        if (field != fields[0]) out += ',';
        appendQuoted(out, *field, false);
    }
    out += "\r\n";
}

// The bytes an entry line may take at most: a byte per UTF-16 unit of its texts, and the
// longest of each number.
qsizetype entryLineBound(const CommandEntry& e) {
    return e.Description.size() + e.Command.size() + 64;
}

char* writeNumber(char* dst, qint16 value) {
    int v = value;
    if (v < 0) {
        *dst++ = '-';
        v = -v;
    }
    char digits[8];
    int n = 0;
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n > 0)
        *dst++ = digits[--n];
    return dst;
}

// What appendQuoted writes with its trailing blanks cut, straight into place: a file of a
// million entries is saved without a string made for each field.
char* writeQuotedCut(char* dst, QStringView text) {
    qsizetype end = text.size();
    while (end > 0 && (text[end - 1] == u' ' || text[end - 1] == u'\r' || text[end - 1] == u'\n'))
        --end;
    text = text.first(end);
    *dst++ = '"';
    for (qsizetype i = 0; i < end; ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\r' || c == u'\n')
            *dst++ = ' ';
        else if (c == u'"')
            *dst++ = '\'';
        else
            *dst++ = windows1252At(text, i);
    }
    *dst++ = '"';
    return dst;
}

char* writeEntryLine(char* dst, const CommandEntry& e, QByteArrayView secretSuffix) {
    dst = writeNumber(dst, e.Level);
    *dst++ = ',';
    dst = writeQuotedCut(dst, e.Description);
    *dst++ = ',';
    dst = writeQuotedCut(dst, e.Command);
    for (qint16 value : {e.Backup, e.HangUp, e.ButtonIndex, e.UsePrefix}) {
        *dst++ = ',';
        dst = writeNumber(dst, value);
    }
    if (e.Secret) {
        std::copy(secretSuffix.begin(), secretSuffix.end(), dst);
        dst += secretSuffix.size();
    }
    *dst++ = '\r';
    *dst++ = '\n';
    return dst;
}

// The last field is read raw: its number is UsePrefix, and the secret mark may follow it.
bool readEntry(FieldReader& reader, CommandEntry& e) {
    QByteArrayView last;
    if (!(reader.readInt(e.Level) && reader.readString(e.Description) &&
          reader.readString(e.Command) && reader.readInt(e.Backup) && reader.readInt(e.HangUp) &&
          reader.readInt(e.ButtonIndex) && reader.readRaw(last)))
        return false;
    e.UsePrefix = parseLeadingInt16(last);
    e.Secret = HasSecretMark(last);
    return true;
}

} // namespace

QVector<int> FileOrderSaver::entriesToWrite(int count) const {
    QVector<int> order(std::max(count, 0));
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    return order;
}

QString PhoneFileProblem::text() const {
    switch (kind) {
    case Kind::NoFiles:
        return QStringLiteral("No Callnest files exist in the current directory");
    case Kind::CannotOpen:
        return QStringLiteral("Can't open file: ") + file;
    case Kind::CannotRead:
        return QStringLiteral("Can't read file: ") + file;
    case Kind::CannotWrite:
        return QStringLiteral("Can't write file: ") + file + QStringLiteral(" (") + reason + u')';
    case Kind::TooLarge:
        return QStringLiteral("Can't read file: ") + file +
               QStringLiteral(": more than the %1 a phone file may have")
                   .arg(PhoneFileSizeText(MaxPhoneFileSize));
    }
    return QString();
}

QString PhoneFileSizeText(qint64 bytes) {
    constexpr qint64 MiB = 1024 * 1024, GiB = 1024 * MiB;
    if (bytes >= GiB) return QStringLiteral("%1 GiB").arg(double(bytes) / GiB, 0, 'f', 1);
    if (bytes >= MiB) {
        if (bytes % MiB == 0) return QStringLiteral("%1 MiB").arg(bytes / MiB);
        return QStringLiteral("%1 MiB").arg(double(bytes) / MiB, 0, 'f', 1);
    }
    return QStringLiteral("%1 bytes").arg(bytes);
}

int ListPhoneFiles(const QString& pattern, QVector<ServiceHeader>& headers,
                   PhoneFileProblems* problems) {
    headers.clear();
    if (pattern.isEmpty()) return 0;
    const QString path = QDir::fromNativeSeparators(pattern);
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QStringLiteral(".") : path.left(qMax<qsizetype>(slash, 1));
    const QString foldedPattern = path.mid(slash + 1).toCaseFolded();

    std::vector<ListedName> names;
    if (!foldedPattern.isEmpty()) listMatching(folder, foldedPattern, names);
    std::sort(names.begin(), names.end());

    headers.resize(qsizetype(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        headers[qsizetype(i)].FileName = std::move(names[i].name);
    if (names.empty()) report(problems, PhoneFileProblem::Kind::NoFiles, QString());
    return int(names.size());
}

namespace {
// Reading a folder's headers is waiting for the file system, one small file after another, so
// a large folder is read by several threads at once. Only the reading runs there: the results
// are taken in order on the caller's thread, which shows the messages and fills the target.
// folder is prefixed to each file name (empty: the current folder).
void readHeaders(const QString& folder, const QVector<ServiceHeader>& headers, qsizetype from,
                 qsizetype to, std::vector<HeaderRead>& out) {
    out.assign(size_t(to - from), HeaderRead());
    auto readRange = [&](qsizetype first, qsizetype last) {
        for (qsizetype i = first; i < last; ++i) {
            HeaderRead& r = out[size_t(i - from)];
            r.header = headers[i];
            const FileRead read =
                readHeader(folder + headers[i].FileName, r.header, &r.empty, &r.size);
            r.opened = read != FileRead::CannotOpen;
            r.tooLarge = read == FileRead::TooLarge;
        }
    };
    // A few threads hide the file system's waits; more only burn processor time on starting
    // and waking them (measured: 4 threads read 10,000 headers about as fast as 15).
    constexpr qsizetype PerThread = 64;
    constexpr unsigned MaxThreads = 4;
    const qsizetype count = to - from;
    const int threads = int(qBound<qsizetype>(
        1, count / PerThread, qMin(MaxThreads, qMax(1u, std::thread::hardware_concurrency()))));
    if (threads == 1) {
        readRange(from, to);
        return;
    }
    std::vector<std::thread> pool;
    const qsizetype step = (count + threads - 1) / threads;
    for (qsizetype first = from; first < to; first += step) {
        try {
            pool.emplace_back(readRange, first, qMin(to, first + step));
        } catch (const std::system_error&) {
            // No thread to be had (a process or thread limit): this thread reads the rest.
            readRange(first, to);
            break;
        }
    }
    for (std::thread& t : pool)
        t.join();
}

// Takes the headers read for from..from + read.size() into headers and target, in order; false
// after reporting the first file that could not be opened. Files above the ceiling are left
// out of the list and named together in one message.
bool takeHeaders(ServiceListTarget& target, QVector<ServiceHeader>& headers, qsizetype from,
                 std::vector<HeaderRead>& read, PhoneFileProblems* problems) {
    QVector<ServiceListTarget::Item> items;
    items.reserve(qsizetype(read.size()));
    QStringList tooLarge;
    const auto fullName = [&](qsizetype i) {
        return QDir::toNativeSeparators(QDir::current().filePath(headers[i].FileName));
    };
    const auto reportTooLarge = [&] {
        if (!tooLarge.isEmpty())
            report(problems, PhoneFileProblem::Kind::TooLarge, tooLarge.join(QStringLiteral(", ")));
    };
    for (qsizetype i = from; i < from + qsizetype(read.size()); ++i) {
        HeaderRead& r = read[size_t(i - from)];
        if (!r.opened) {
            target.addServiceItems(items);
            reportTooLarge();
            report(problems, PhoneFileProblem::Kind::CannotOpen, fullName(i));
            return false;
        }
        if (r.tooLarge) {
            tooLarge.append(nameWithSize(fullName(i), r.size));
            continue;
        }
        headers[i] = std::move(r.header);
        if (!r.empty) items.append({headers[i].Service, int(i)});
    }
    target.addServiceItems(items);
    reportTooLarge();
    return true;
}
} // namespace

void ReadServiceHeaders(ServiceListTarget& target, QVector<ServiceHeader>& headers, int selectIndex,
                        PhoneFileProblems* problems) {
    // In batches, so that a huge folder does not hold all its file starts at once.
    constexpr qsizetype Batch = 1024;
    std::vector<HeaderRead> read;
    for (qsizetype from = 0; from < headers.size(); from += Batch) {
        const qsizetype to = qMin(headers.size(), from + Batch);
        readHeaders(QString(), headers, from, to, read);
        if (!takeHeaders(target, headers, from, read, problems)) return;
    }
    target.selectServiceItem(selectIndex);
}

ServiceFolderRead ReadServiceFolder(const QString& folder, const QString& pattern) {
    ServiceFolderRead ahead;
    ahead.folder = folder;
    ahead.pattern = pattern;
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    ahead.count = ListPhoneFiles(prefix + pattern, ahead.headers, &ahead.listProblems);
    readHeaders(prefix, ahead.headers, 0, ahead.headers.size(), ahead.reads);
    return ahead;
}

int ListPhoneFiles(ServiceFolderRead& ahead, QVector<ServiceHeader>& headers,
                   PhoneFileProblems* problems) {
    // Moved, not shared: the headers are filled in next, and a shared list would be copied.
    headers = std::move(ahead.headers);
    if (problems) problems->append(ahead.listProblems);
    return ahead.count;
}

void ReadServiceHeaders(ServiceFolderRead& ahead, ServiceListTarget& target,
                        QVector<ServiceHeader>& headers, int selectIndex,
                        PhoneFileProblems* problems) {
    bool same = headers.size() == qsizetype(ahead.reads.size());
    for (qsizetype i = 0; same && i < headers.size(); ++i)
        same = headers[i].FileName == ahead.reads[size_t(i)].header.FileName;
    if (!same) {
        ReadServiceHeaders(target, headers, selectIndex, problems); // not the listing read ahead
        return;
    }
    if (takeHeaders(target, headers, 0, ahead.reads, problems))
        target.selectServiceItem(selectIndex);
    ahead.reads.clear();
}

int ReadCommandEntries(const QString& fileName, QVector<CommandEntry>& entries,
                       PhoneFileProblems* problems, bool* failed) {
    entries.clear();
    if (failed) *failed = false;
    QByteArray data;
    if (!readWholePhoneFile(fileName, data, problems)) {
        if (failed) *failed = true;
        return 0;
    }
    // One entry a line, as written: the list is sized once instead of grown a million times.
    entries.reserve(qsizetype(std::count(data.cbegin(), data.cend(), '\n')));
    FieldReader reader(std::move(data));

    QString ignored;
    for (int i = 0; i < 4; ++i) {
        if (!reader.readString(ignored)) {
            if (failed) *failed = true;
            return 0;
        }
    }
    while (!reader.atEnd()) {
        CommandEntry entry;
        if (!readEntry(reader, entry)) {
            entries.clear();
            report(problems, PhoneFileProblem::Kind::CannotRead, fileName);
            return 0;
        }
        entries.append(std::move(entry));
    }
    return int(entries.size());
}

bool WritePhoneFile(const QString& fileName, const QVector<ServiceHeader>& headers,
                    const QVector<CommandEntry>& entries, int count, PhoneFileSaver& saver,
                    PhoneFileProblems* problems) {
    saver.beforeWrite();
    const int headerIndex = saver.headerToWrite();
    QByteArray out;
    appendHeaderLine(out, headerIndex >= 0 && headerIndex < headers.size() ? headers[headerIndex]
                                                                           : ServiceHeader());
    const QVector<int> order = saver.entriesToWrite(count);
    const QByteArray secretSuffix = SecretMarkSuffix();
    qsizetype bound = out.size();
    for (int index : order) {
        if (index >= 0 && index < entries.size())
            bound += entryLineBound(entries[index]) + secretSuffix.size();
    }
    const qsizetype headerSize = out.size();
    out.resize(bound);
    char* dst = out.data() + headerSize;
    for (int index : order) {
        if (index >= 0 && index < entries.size())
            dst = writeEntryLine(dst, entries[index], secretSuffix);
    }
    out.truncate(dst - out.constData());

    QString reason;
    if (!SaveFileSafely(fileName, out, &reason)) {
        report(problems, PhoneFileProblem::Kind::CannotWrite, fileName, reason);
        return false;
    }
    saver.afterWrite();
    return true;
}

namespace {
// A number as writeNumber writes it: digits without a leading zero (0 alone), a minus before a
// number that is not 0, within 16 bits. Moves p past it.
bool exactNumber(const char*& p, const char* end, qint16& value) {
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    const char* digits = p;
    int v = 0;
    while (p < end && *p >= '0' && *p <= '9' && p - digits < 6) {
        v = v * 10 + (*p - '0');
        ++p;
    }
    const qsizetype n = p - digits;
    if (n == 0 || (n > 1 && *digits == '0') || (negative && v == 0)) return false;
    if (p < end && *p >= '0' && *p <= '9') return false;
    if (negative ? v > 32768 : v > 32767) return false;
    value = qint16(negative ? -v : v);
    return true;
}

// A quoted text as writeQuotedCut writes it: no quote, CR or LF inside (the line has no LF
// and its only CR ends it, which the caller has checked), no trailing blank. Moves p past it.
bool exactText(const char*& p, const char* end) {
    if (p >= end || *p != '"') return false;
    const char* start = p + 1;
    const char* close = static_cast<const char*>(std::memchr(start, '"', size_t(end - start)));
    if (!close) return false;
    if (close > start && close[-1] == ' ') return false;
    p = close + 1;
    return true;
}

// One entry line, from its first byte to its LF; its level when it is exactly as written.
bool exactEntryLine(const char* p, const char* lf, qint16& level) {
    if (lf - p < 2 || lf[-1] != '\r') return false;
    const char* end = lf - 1; // the CR
    if (std::memchr(p, '\r', size_t(end - p))) return false;
    qint16 value = 0;
    if (!exactNumber(p, end, level) || p >= end || *p++ != ',') return false;
    if (!exactText(p, end) || p >= end || *p++ != ',') return false;
    if (!exactText(p, end)) return false;
    for (int i = 0; i < 4; ++i)
        if (p >= end || *p++ != ',' || !exactNumber(p, end, value)) return false;
    if (p == end) return true;
    static const QByteArray suffix = SecretMarkSuffix();
    return end - p == suffix.size() &&
           std::memcmp(p, suffix.constData(), size_t(suffix.size())) == 0;
}
} // namespace

RawRead ReadRawCommandEntries(const QString& fileName, RawCommandEntries& out,
                              PhoneFileProblems* problems) {
    out = RawCommandEntries();
    QByteArray data;
    if (!readWholePhoneFile(fileName, data, problems)) return RawRead::Failed;
    // The header line as ReadCommandEntries reads it, which must end the first line.
    ServiceHeader ignored;
    const HeaderParse header = parseHeader(data, ignored);
    if (header.fields < 4) return RawRead::Failed;
    const char* begin = data.constData();
    const char* p = begin + header.consumed;
    const char* end = begin + data.size();
    if (end - p < 2 || p[0] != '\r' || p[1] != '\n') return RawRead::NotExact;
    p += 2;
    std::vector<RawEntryLine> lines;
    while (p < end) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        qint16 level = 0;
        if (!lf || !exactEntryLine(p, lf, level)) return RawRead::NotExact;
        lines.push_back({qint32(p - begin), qint32(lf + 1 - p), level});
        p = lf + 1;
    }
    out.data = std::move(data);
    out.lines = std::move(lines);
    return RawRead::Read;
}

bool DecodeEntryLine(QByteArrayView line, CommandEntry& entry) {
    FieldReader reader(line.toByteArray());
    entry = CommandEntry();
    return readEntry(reader, entry);
}

// Written piece by piece into the temporary file that replaces the old one, as SaveFileSafely
// writes: the lines kept as read go out from where they are, without being copied first.
bool WritePhoneFileLines(const QString& fileName, const ServiceHeader& header,
                         const std::vector<EntryLineToWrite>& pieces, PhoneFileProblems* problems) {
    QByteArray encoded;
    appendHeaderLine(encoded, header);
    const QByteArray secretSuffix = SecretMarkSuffix();
    QSaveFile file(fileName);
    bool ok = file.open(QIODevice::WriteOnly);
    const auto put = [&](QByteArrayView bytes) {
        if (ok && !bytes.isEmpty()) ok = file.write(bytes.data(), bytes.size()) == bytes.size();
    };
    for (const EntryLineToWrite& piece : pieces) {
        if (piece.entry) {
            const qsizetype at = encoded.size();
            encoded.resize(at + entryLineBound(*piece.entry) + secretSuffix.size());
            char* end = writeEntryLine(encoded.data() + at, *piece.entry, secretSuffix);
            encoded.truncate(end - encoded.constData());
            continue;
        }
        put(encoded);
        encoded.clear();
        put(piece.lines);
    }
    put(encoded);
    // commit() does not notice a failed flush of the file's buffer and would put the cut file
    // in place of the old one, so the flush is checked first.
    ok = ok && file.flush() && file.commit();
    if (!ok) {
        report(problems, PhoneFileProblem::Kind::CannotWrite, fileName, file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}
