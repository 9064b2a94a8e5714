#include "core/search.h"

#include "core/entrypath.h"

#include "core/fieldreader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <system_error>

#ifdef Q_OS_LINUX
#include <QSocketNotifier>

#include <pthread.h>
#include <sys/inotify.h>
#endif
#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// ---- folding ----

namespace {

bool isAscii(QStringView text) {
    for (QChar c : text) {
        if (c.unicode() >= 0x80) return false;
    }
    return true;
}

// Most descriptions are plain ASCII, where folding is lower-casing: this keeps reading a large
// folder from spending its time in the Unicode tables.
QString foldAscii(QStringView text) {
    QString out(text.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    for (QChar c : text) {
        char16_t u = c.unicode();
        if (u == '\t' || u == '\n' || u == '\r') u = ' ';
        if (u < 0x20 || u == 0x7F) continue;
        if (u >= 'A' && u <= 'Z') u = char16_t(u + ('a' - 'A'));
        *dst++ = QChar(u);
    }
    out.truncate(dst - out.constData());
    return out;
}

bool isSearchBlank(QChar c) {
    return c.isSpace() || c == QChar(0x203A);
}

} // namespace

QString FoldForSearch(QStringView text) {
    if (isAscii(text)) return foldAscii(text);
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    const qsizetype n = decomposed.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = decomposed[i].unicode();
        const bool pair =
            QChar::isHighSurrogate(c) && i + 1 < n && decomposed[i + 1].isLowSurrogate();
        if (pair) c = QChar::surrogateToUcs4(decomposed[i], decomposed[i + 1]);
        switch (QChar::category(c)) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_Enclosing:
        case QChar::Other_Format: // soft hyphens, zero-width joiners
            break;
        case QChar::Other_Control:
            if (QChar::isSpace(c)) out += u' ';
            break;
        default:
            if (c == 0x2018 || c == 0x2019)
                out += u'\'';
            else if (c == 0x201C || c == 0x201D)
                out += u'"';
            else if (QChar::isSpace(c))
                out += u' ';
            else if (pair)
                out.append(decomposed.constData() + i, 2);
            else
                out += QChar(c);
        }
        if (pair) ++i;
    }
    return out.toCaseFolded();
}

QStringList SearchWords(QStringView query) {
    QStringList words;
    qsizetype i = 0;
    const qsizetype n = query.size();
    while (i < n) {
        while (i < n && isSearchBlank(query[i]))
            ++i;
        const qsizetype start = i;
        while (i < n && !isSearchBlank(query[i]))
            ++i;
        if (i == start) continue;
        // A word may still hold blanks that fold away only now (a no-break space in a
        // compatibility form); those split it further.
        const QString folded = FoldForSearch(query.sliced(start, i - start));
        for (const QString& w : folded.split(u' ', Qt::SkipEmptyParts)) {
            if (!words.contains(w)) words.append(w);
        }
    }
    return words;
}

QString SearchPathText(const QString& service, const QStringList& descriptions) {
    static const QString separator = QStringLiteral(" \u203A ");
    QString text = service;
    for (const QString& d : descriptions)
        text += separator + d;
    return text;
}

bool HitMatchesEntries(const SearchHit& hit, const QVector<CommandEntry>& entries) {
    if (hit.path.size() != hit.descriptions.size()) return false;
    if (hit.path.isEmpty() || hit.path.last() != hit.entryIndex) return false;
    if (EntryPath(entries, hit.entryIndex) != hit.path) return false;
    for (qsizetype k = 0; k < hit.path.size(); ++k) {
        if (entries[hit.path[k]].Description != hit.descriptions[k]) return false;
    }
    return true;
}

// ---- reading ----

namespace {

// What tells a file's version apart without reading it again.
struct Stamp {
    qint64 modified = 0; // nanoseconds
    qint64 size = -1;
    quint64 node = 0;
    bool operator==(const Stamp&) const = default;
};

#ifdef Q_OS_UNIX
Stamp stampOf(const struct stat& info) {
    Stamp s;
    s.modified = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    s.size = info.st_size;
    s.node = quint64(info.st_ino);
    return s;
}
#else
Stamp stampOf(const QFileInfo& info) {
    Stamp s;
    s.modified = info.lastModified().toMSecsSinceEpoch() * 1000000;
    s.size = info.size();
    return s;
}
#endif

bool statFile(const QString& path, Stamp& stamp) {
#ifdef Q_OS_UNIX
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return false;
    stamp = stampOf(info);
    return true;
#else
    const QFileInfo info(path);
    if (!info.exists()) return false;
    stamp = stampOf(info);
    return true;
#endif
}

// The whole file in one read, with its version as it was opened. Only regular files: a pipe
// or a device would never end. A file above the phone files' ceiling is not read: *tooLarge
// has its size.
bool readWhole(const QString& path, QByteArray& out, Stamp& stamp, qint64* tooLarge) {
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    stamp = stampOf(info);
    if (qint64(info.st_size) > MaxPhoneFileSize) {
        ::close(fd);
        *tooLarge = qint64(info.st_size);
        return false;
    }
    qint64 want = qint64(info.st_size) + 1;
    out.resize(want);
    qint64 got = 0;
    for (;;) {
        if (got == want) {
            want += qMax<qint64>(want, 4096);
            out.resize(want);
        }
        const ssize_t n = ::read(fd, out.data() + got, size_t(want - got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
    }
    ::close(fd);
    out.truncate(got);
    return true;
#else
    const QFileInfo info(path);
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) return false;
    stamp = stampOf(info);
    if (info.size() > MaxPhoneFileSize) {
        *tooLarge = info.size();
        return false;
    }
    out = file.readAll();
    return true;
#endif
}

quint32 takeNumber(const char*& p) {
    quint32 n = 0;
    int shift = 0;
    for (;;) {
        const uchar b = uchar(*p++);
        n |= quint32(b & 0x7F) << shift;
        if (!(b & 0x80)) return n;
        shift += 7;
    }
}

} // namespace

namespace {

// The words numbered so far, by their bytes: an open-addressed table over one block of text,
// as a folder's reading looks up every word of every description in it. A word of up to 8
// bytes is its own key in the table, so that finding it touches nothing else.
class WordTable {
public:
    struct Key {
        quint64 bits = 0; // the bytes of a short word, the hash of a longer one
        quint64 hash = 0;
        quint32 length = 0;
    };
    static Key keyOf(QByteArrayView word) {
        Key k;
        k.length = quint32(word.size());
        const char* p = word.data();
        qsizetype left = word.size();
        quint64 h = 0x9E3779B97F4A7C15ull ^ quint64(left);
        while (left > 8) {
            quint64 chunk;
            std::memcpy(&chunk, p, 8);
            h = (h ^ chunk) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 32;
            p += 8;
            left -= 8;
        }
        // Byte by byte: a copy of fewer than 8 bytes read back as 8 stalls the processor.
        quint64 tail = 0;
        for (qsizetype i = 0; i < left; ++i)
            tail |= quint64(uchar(p[i])) << (8 * i);
        k.hash = finish(h ^ tail);
        k.bits = word.size() <= 8 ? tail : k.hash;
        return k;
    }
    // keyOf of a word of up to 8 bytes, given its bytes as a little-endian number.
    static Key shortKey(quint64 bytes, quint32 length) {
        Key k;
        k.length = length;
        k.bits = bytes;
        k.hash = finish((0x9E3779B97F4A7C15ull ^ quint64(length)) ^ bytes);
        return k;
    }
    // The finish of MurmurHash3: every bit of the input reaches the low bits the table uses.
    static quint64 finish(quint64 h) {
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        h *= 0xC4CEB9FE1A85EC53ull;
        return h ^ (h >> 33);
    }
    // The word's number, -1 when it has none yet.
    int find(QByteArrayView word, const Key& key) const {
        if (m_slots.empty()) return -1;
        const size_t mask = m_slots.size() - 1;
        for (size_t i = size_t(key.hash) & mask;; i = (i + 1) & mask) {
            const Slot& slot = m_slots[i];
            if (slot.number == 0) return -1;
            if (slot.bits == key.bits && slot.length == key.length &&
                (key.length <= 8 || text(int(slot.number - 1), key.length) == word))
                return int(slot.number - 1);
        }
    }
    void insert(QByteArrayView word, const Key& key, int n) {
        if ((m_count + 1) * 2 > m_slots.size()) grow();
        if (size_t(n) >= m_start.size()) {
            m_start.resize(size_t(n) + 1, 0);
            m_keyHash.resize(size_t(n) + 1, 0);
        }
        m_start[size_t(n)] = quint32(m_text.size());
        m_keyHash[size_t(n)] = key.hash;
        m_text.append(word.data(), word.size());
        place({key.bits, quint32(n + 1), key.length}, key.hash);
        ++m_count;
    }
    qint64 memoryBytes() const {
        return m_text.capacity() + qint64(m_slots.capacity() * sizeof(Slot)) +
               qint64(m_start.capacity() * 4 + m_keyHash.capacity() * 8);
    }

private:
    struct Slot {
        quint64 bits = 0;
        quint32 number = 0; // the word's number + 1; 0: free
        quint32 length = 0;
    };
    // Only asked of a word whose length matched.
    QByteArrayView text(int n, quint32 length) const {
        return QByteArrayView(m_text.constData() + m_start[size_t(n)], length);
    }
    void place(const Slot& s, quint64 hash) {
        const size_t mask = m_slots.size() - 1;
        size_t i = size_t(hash) & mask;
        while (m_slots[i].number != 0)
            i = (i + 1) & mask;
        m_slots[i] = s;
    }
    void grow() {
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(std::max<size_t>(1024, old.size() * 2), Slot());
        for (const Slot& slot : old) {
            if (slot.number != 0) place(slot, m_keyHash[slot.number - 1]);
        }
    }

    std::vector<Slot> m_slots;
    std::vector<quint32> m_start;   // per number: where its text starts in m_text (numbers
                                    // of file-name words have none)
    std::vector<quint64> m_keyHash; // per number: its hash, for growing the table
    QByteArray m_text;
    size_t m_count = 0;
};

} // namespace

// Kept by whichever read runs (one at a time), never by this object's thread: the words
// numbered so far, and the version of each file the index holds or has found unreadable.
struct SearchIndex::ReaderState {
    WordTable words;                  // a word of a description or service name, in Windows-1252
    QHash<QString, int> serviceWords; // a word of a file name standing in for a service name
    QHash<QString, Stamp> known;
    // What a build read, taken into known when the first change is looked at: a build that
    // is never followed by a change does not fill the table.
    std::vector<std::pair<QString, Stamp>> builtStamps;
    QByteArray buffer;                                    // the file being read
    std::vector<std::pair<qint16, QByteArrayView>> lines; // its entries' levels and texts
    int wordCount = 0;
};

struct SearchIndex::Batch {
    quint64 generation = 0;
    bool update = false;
    int total = 0;
    int filesDone = 0;
    bool last = false;
    QString error;
    // Words numbered in this batch, in number order.
    QByteArray newRaw;
    std::vector<quint32> newRawLength;
    QByteArray newFolded;
    std::vector<quint32> newFoldedLength;
    struct File {
        QString service;
        QString fileName;
        std::vector<int> serviceWords;
        int entryCount = 0;
    };
    QVector<File> files;
    // Per entry of the files, in order: its level and the numbers of its words.
    std::vector<qint16> levels;
    QByteArray words;
    std::vector<quint32> wordsLength;
    QStringList removed; // files whose old version leaves the index
    QStringList unreadable;
    int read = 0; // files read in this batch
};

namespace {

QByteArray foldedWord(QStringView word) {
    QByteArray folded = FoldForSearch(word).toUtf8();
    folded.replace(' ', '\n');
    folded += '\n';
    return folded;
}

int numberWord(SearchIndex::ReaderState& state, SearchIndex::Batch& batch, QByteArrayView raw,
               const WordTable::Key& key) {
    const int known = state.words.find(raw, key);
    if (known >= 0) return known;
    const int n = state.wordCount++;
    state.words.insert(raw, key, n);
    batch.newRaw += raw;
    batch.newRawLength.push_back(quint32(raw.size()));
    const QByteArray folded = foldedWord(fromWindows1252(raw));
    batch.newFolded += folded;
    batch.newFoldedLength.push_back(quint32(folded.size()));
    return n;
}

int numberServiceWord(SearchIndex::ReaderState& state, SearchIndex::Batch& batch,
                      const QString& word) {
    const auto it = state.serviceWords.constFind(word);
    if (it != state.serviceWords.cend()) return it.value();
    const int n = state.wordCount++;
    state.serviceWords.insert(word, n);
    // Never shown: a hit shows the file's own service text.
    batch.newRawLength.push_back(0);
    const QByteArray folded = foldedWord(word);
    batch.newFolded += folded;
    batch.newFoldedLength.push_back(quint32(folded.size()));
    return n;
}

enum class FileRead { Read, Empty, Unreadable, TooLarge };

// The fields of a phone file taken as FieldReader::readRaw takes them (see there), inlined:
// a folder's reading takes tens of millions of them.
struct FieldScan {
    const char* p;
    const char* end;

    static bool blankOrLineEnd(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    static bool lineEnd(char c) { return c == '\r' || c == '\n'; }
    // False when only blanks and line ends are left.
    Q_ALWAYS_INLINE bool next(QByteArrayView& out) {
        while (p < end && blankOrLineEnd(*p))
            ++p;
        if (p == end) return false;
        const char* q = p;
        if (*q == '"') {
            const char* start = ++q;
            while (q < end && *q != '"' && !lineEnd(*q))
                ++q;
            out = QByteArrayView(start, q - start);
            if (q < end && *q == '"') ++q;
            while (q < end && *q != ',' && !lineEnd(*q))
                ++q;
        } else {
            const char* start = q;
            while (q < end && *q != ',' && !lineEnd(*q))
                ++q;
            const char* last = q;
            while (last > start && (last[-1] == ' ' || last[-1] == '\t'))
                --last;
            out = QByteArrayView(start, last - start);
        }
        if (q < end && *q == ',') ++q;
        p = q;
        return true;
    }
};

// Reads a phone file as ReadCommandEntries reads its entries and ReadServiceHeaders its
// header, from one reading of its bytes.
FileRead readOne(const QString& path, const QString& name, SearchIndex::ReaderState& state,
                 SearchIndex::Batch& batch, Stamp& stamp, qint64& size) {
    QByteArray& data = state.buffer;
    size = -1;
    if (!readWhole(path, data, stamp, &size))
        return size >= 0 ? FileRead::TooLarge : FileRead::Unreadable;
    // No header line at all: an empty file, which the dialer does not list either.
    const bool empty = data.isEmpty();
    FieldScan scan{data.constData(), data.constData() + data.size()};
    QByteArrayView header[4];
    for (QByteArrayView& field : header) {
        if (!scan.next(field)) return empty ? FileRead::Empty : FileRead::Unreadable;
    }
    auto& lines = state.lines;
    lines.clear();
    for (;;) {
        QByteArrayView level, description, field;
        // Only blanks left: the end. Otherwise the entry must have all its fields.
        if (!scan.next(level)) break;
        if (!scan.next(description)) return FileRead::Unreadable;
        for (int i = 0; i < 5; ++i) {
            if (!scan.next(field)) return FileRead::Unreadable;
        }
        lines.push_back({parseLeadingInt16(level), description});
    }

    SearchIndex::Batch::File file;
    file.service = header[0].isEmpty() ? name : fromWindows1252(header[0]);
    file.fileName = name;
    if (header[0].isEmpty()) {
        for (const QString& word : name.split(u' ', Qt::SkipEmptyParts))
            file.serviceWords.push_back(numberServiceWord(state, batch, word));
    } else {
        for (QByteArrayView rest = header[0]; !rest.isEmpty();) {
            const qsizetype blank = rest.indexOf(' ');
            const QByteArrayView word = blank < 0 ? rest : rest.first(blank);
            if (!word.isEmpty())
                file.serviceWords.push_back(numberWord(state, batch, word, WordTable::keyOf(word)));
            rest = blank < 0 ? QByteArrayView() : rest.sliced(blank + 1);
        }
    }
    file.entryCount = int(lines.size());
    batch.files.append(std::move(file));

    // The words are the pieces between single blanks, empty ones included, so that joining
    // them with blanks gives the description back as it was.
    for (const auto& [level, description] : lines) {
        batch.levels.push_back(level);
        // The numbers of a line gathered first and added at once; a number takes at most 5
        // bytes.
        char numbers[256];
        char* out = numbers;
        const qsizetype before = batch.words.size();
        const char* p = description.data();
        const char* end = p + description.size();
        for (;;) {
            // The word's end and, while it is short, its key, in one pass.
            const char* stop = p;
            quint64 bytes = 0;
            for (int shift = 0; stop < end && *stop != ' ' && shift < 64; ++stop, shift += 8)
                bytes |= quint64(uchar(*stop)) << shift;
            while (stop < end && *stop != ' ')
                ++stop;
            const QByteArrayView word(p, stop);
            const WordTable::Key key = word.size() <= 8
                                           ? WordTable::shortKey(bytes, quint32(word.size()))
                                           : WordTable::keyOf(word);
            quint32 n = quint32(numberWord(state, batch, word, key));
            while (n >= 0x80) {
                *out++ = char(0x80 | (n & 0x7F));
                n >>= 7;
            }
            *out++ = char(n);
            if (out > numbers + sizeof numbers - 5) {
                batch.words.append(numbers, out - numbers);
                out = numbers;
            }
            if (stop == end) break;
            p = stop + 1;
        }
        batch.words.append(numbers, out - numbers);
        batch.wordsLength.push_back(quint32(batch.words.size() - before));
    }
    return FileRead::Read;
}

struct ReadJob {
    QString folder;
    quint64 generation = 0;
    bool update = false;
    std::shared_ptr<std::atomic<bool>> cancel;
    std::shared_ptr<SearchIndex::ReaderState> state;
    std::function<void(const QString&)> hook;
    int batchFiles = 64;
    std::function<void(std::shared_ptr<SearchIndex::Batch>)> post;
};

// Reads the folder: all of it for a build, and for an update only the files whose version
// differs from the one the index holds.
void readFolder(const ReadJob& job) {
#ifdef Q_OS_LINUX
    pthread_setname_np(pthread_self(), "search reader");
#endif
    SearchIndex::ReaderState& state = *job.state;
    const QString prefix = job.folder.isEmpty() ? QString() : job.folder + u'/';
    QVector<ServiceHeader> headers;
    ListPhoneFiles(prefix + QStringLiteral("*.svm"), headers, nullptr);
    const int total = int(headers.size());

    // Room for a batch of files of a few dozen entries each, so that it is not grown step by
    // step while it fills.
    const auto newBatch = [&job] {
        auto b = std::make_shared<SearchIndex::Batch>();
        b->files.reserve(job.batchFiles);
        b->levels.reserve(size_t(job.batchFiles) * 64);
        b->wordsLength.reserve(size_t(job.batchFiles) * 64);
        b->words.reserve(qsizetype(job.batchFiles) * 64 * 6);
        return b;
    };
    auto batch = newBatch();
    auto send = [&](int done, bool last) {
        batch->generation = job.generation;
        batch->update = job.update;
        batch->total = total;
        batch->filesDone = done;
        batch->last = last;
        job.post(std::move(batch));
        batch = newBatch();
    };
    if (job.update) {
        state.known.reserve(qsizetype(state.builtStamps.size()) + total);
        for (auto& [name, stamp] : state.builtStamps)
            state.known.insert(std::move(name), stamp);
        state.builtStamps = {};
        QSet<QString> listed;
        listed.reserve(total);
        for (const ServiceHeader& h : std::as_const(headers))
            listed.insert(h.FileName);
        for (auto it = state.known.begin(); it != state.known.end();) {
            if (listed.contains(it.key())) {
                ++it;
                continue;
            }
            batch->removed.append(it.key());
            it = state.known.erase(it);
        }
    } else {
        send(0, total == 0);
        if (total == 0) return;
    }

    constexpr qint64 BatchMs = 50;
    QElapsedTimer sinceSent;
    sinceSent.start();
    int inBatch = 0;
    for (int i = 0; i < total; ++i) {
        if (job.cancel->load(std::memory_order_relaxed)) return;
        const QString& name = headers[i].FileName;
        const QString path = prefix + name;
        Stamp stamp;
        bool read = true;
        if (job.update) {
            const auto known = state.known.constFind(name);
            const bool same =
                known != state.known.cend() && statFile(path, stamp) && stamp == known.value();
            if (same) {
                read = false;
            } else if (known != state.known.cend()) {
                batch->removed.append(name);
            }
        }
        if (read) {
            if (job.hook) job.hook(path);
            stamp = Stamp();
            qint64 size = -1;
            const FileRead got = readOne(path, name, state, *batch, stamp, size);
            if (got == FileRead::Unreadable) batch->unreadable.append(name);
            // Named with its size, which is why it was not read.
            if (got == FileRead::TooLarge)
                batch->unreadable.append(
                    name + QStringLiteral(" (%1, more than %2)")
                               .arg(PhoneFileSizeText(size), PhoneFileSizeText(MaxPhoneFileSize)));
            // A file that could not even be opened is looked at again at the next change.
            if (stamp.size >= 0) {
                if (job.update)
                    state.known.insert(name, stamp);
                else
                    state.builtStamps.emplace_back(name, stamp);
            }
            ++batch->read;
            ++inBatch;
        }
        const bool last = i + 1 == total;
        if (!job.update && (last || inBatch >= job.batchFiles || sinceSent.elapsed() >= BatchMs)) {
            send(i + 1, last);
            inBatch = 0;
            sinceSent.restart();
        } else if (job.update && inBatch >= job.batchFiles) {
            send(i + 1, false);
            inBatch = 0;
        }
    }
    if (job.update || total == 0) send(total, true);
}

int countBits(const std::vector<quint64>& bits) {
    int n = 0;
    for (quint64 w : bits)
        n += qPopulationCount(w);
    return n;
}

inline bool bitAt(const std::vector<quint64>& bits, quint32 i) {
    return (bits[i >> 6] >> (i & 63)) & 1;
}

inline void setBit(std::vector<quint64>& bits, quint32 i) {
    bits[i >> 6] |= quint64(1) << (i & 63);
}

void setRange(std::vector<quint64>& bits, quint32 from, quint32 to, bool on) {
    while (from < to) {
        const quint32 word = from >> 6;
        const quint32 lo = from & 63;
        const quint32 hi = std::min<quint32>(64, lo + (to - from));
        const quint64 mask = (hi - lo == 64 ? ~quint64(0) : ((quint64(1) << (hi - lo)) - 1)) << lo;
        if (on)
            bits[word] |= mask;
        else
            bits[word] &= ~mask;
        from += hi - lo;
    }
}

// Calls f with each set bit's number in order until f returns false.
template <typename F> void forEachBit(const std::vector<quint64>& bits, quint32 from, F f) {
    for (size_t w = from >> 6; w < bits.size(); ++w) {
        quint64 word = bits[w];
        if (w == (from >> 6)) word &= ~quint64(0) << (from & 63);
        while (word) {
            const quint32 i = quint32(w * 64 + size_t(qCountTrailingZeroBits(word)));
            if (!f(i)) return;
            word &= word - 1;
        }
    }
}

bool listedBefore(const QString& a, const QString& b) {
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

} // namespace

SearchIndex::SearchIndex(QObject* parent)
    : QObject(parent), m_watcher(new QFileSystemWatcher(this)), m_settle(new QTimer(this)) {
    m_settle->setSingleShot(true);
    m_settle->setInterval(150);
    connect(m_settle, &QTimer::timeout, this, &SearchIndex::folderChanged);
    // The wait runs from the first change, not the last: a file written without end (a log
    // kept in the folder) must not hold back the others. A file still being written when the
    // wait is over raises another change when it is closed.
    const auto changed = [this] {
        if (m_watching && !m_settle->isActive()) m_settle->start();
    };
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, changed);
}

SearchIndex::~SearchIndex() {
    stopReading();
    stopWatching();
}

void SearchIndex::setSettleMs(int ms) {
    m_settle->setInterval(qMax(0, ms));
}

void SearchIndex::stopReading() {
    if (m_cancel) m_cancel->store(true);
    if (m_reader.joinable()) m_reader.join();
}

void SearchIndex::build(const QString& folder) {
    stopReading();
    ++m_generation;
    ++m_version;
    m_folder = folder;
    m_ready = false;
    m_filesDone = m_fileTotal = 0;
    m_filesUpdated = 0;
    m_unreadable.clear();
    m_error.clear();
    m_tokenRaw.clear();
    m_tokenRawStart.assign(1, 0);
    m_tokenFolded.clear();
    m_tokenFoldedStart.assign(1, 0);
    m_postings.clear();
    m_servicePostings.clear();
    m_level.clear();
    m_words.clear();
    m_wordsStart.assign(1, 0);
    m_live.clear();
    m_fileStart.clear();
    m_liveEntries = m_deadEntries = 0;
    m_files.clear();
    m_fileFirst.clear();
    m_slotByName.clear();
    m_order.clear();
    m_rank.clear();
    m_inOrder = true;
    m_wordCache.clear();
    m_lastCount = 0;
    m_state = std::make_shared<ReaderState>();
    m_updatePending = false;

    // Watched from the start: a change while the folder is read is looked at once it is read.
    m_settle->stop();
    stopWatching();
    const QString dir = folder.isEmpty() ? QDir::currentPath() : folder;
    m_watching = QFileInfo(dir).isDir() && m_watcher->addPath(dir);
    if (m_watching) watchContents(dir);
    startJob(false);
}

void SearchIndex::startJob(bool update) {
    if (m_reader.joinable()) m_reader.join();
    ReadJob job;
    job.folder = m_folder;
    job.generation = m_generation;
    job.update = update;
    job.cancel = m_cancel = std::make_shared<std::atomic<bool>>(false);
    job.state = m_state;
    job.hook = m_hook;
    job.batchFiles = m_batchFiles;
    // The batches are filled on the reading thread and taken into the index on this one, so
    // that the index is only ever touched here and can be searched while it grows.
    const auto post = [this](std::shared_ptr<Batch> batch) {
        QMetaObject::invokeMethod(
            this, [this, batch] { apply(*batch); }, Qt::QueuedConnection);
    };
    job.post = post;
    m_jobRunning = true;
    try {
        m_reader = std::thread(readFolder, std::move(job));
    } catch (const std::system_error&) {
        // No thread to be had: the folder is not read on the caller's thread, where it would
        // hold up the window; the index stays as it is and says why.
        auto batch = std::make_shared<Batch>();
        batch->generation = m_generation;
        batch->update = update;
        batch->total = m_fileTotal;
        batch->filesDone = m_filesDone;
        batch->last = true;
        batch->error = QStringLiteral("No thread could be started to read the phone files");
        post(batch);
    }
}

void SearchIndex::folderChanged() {
    if (m_jobRunning) {
        m_updatePending = true;
        return;
    }
    m_updatePending = false;
    startJob(true);
}

void SearchIndex::stopWatching() {
    if (!m_watcher->directories().isEmpty()) m_watcher->removePaths(m_watcher->directories());
    m_watching = false;
#ifdef Q_OS_LINUX
    delete m_contentNotifier;
    m_contentNotifier = nullptr;
    if (m_contentWatch >= 0) ::close(m_contentWatch);
    m_contentWatch = -1;
#endif
}

// The folder's watch sees files added, removed and replaced, but not a file written over in
// place, which changes nothing in the folder itself. One watch of the folder's contents sees
// those on Linux, where a watch per file would cost a watch per phone file.
void SearchIndex::watchContents(const QString& dir) {
#ifdef Q_OS_LINUX
    m_contentWatch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_contentWatch < 0) return;
    if (inotify_add_watch(m_contentWatch, QFile::encodeName(dir).constData(),
                          IN_MODIFY | IN_CLOSE_WRITE) < 0) {
        ::close(m_contentWatch);
        m_contentWatch = -1;
        return;
    }
    m_contentNotifier = new QSocketNotifier(m_contentWatch, QSocketNotifier::Read, this);
    connect(m_contentNotifier, &QSocketNotifier::activated, this, [this] {
        char events[4096];
        while (::read(m_contentWatch, events, sizeof events) > 0) {
        }
        if (m_watching && !m_settle->isActive()) m_settle->start();
    });
#else
    Q_UNUSED(dir);
#endif
}

int SearchIndex::fileOf(quint32 entry) const {
    return int(std::upper_bound(m_fileFirst.begin(), m_fileFirst.end(), entry) -
               m_fileFirst.begin()) -
           1;
}

void SearchIndex::dropFile(int slot) {
    FileRecord& file = m_files[slot];
    if (!file.live) return;
    file.live = false;
    setRange(m_live, file.firstEntry, file.firstEntry + file.entryCount, false);
    m_liveEntries -= int(file.entryCount);
    m_deadEntries += int(file.entryCount);
    m_order.erase(std::find(m_order.begin(), m_order.end(), slot));
    m_slotByName.remove(file.fileName);
}

void SearchIndex::apply(const Batch& batch) {
    if (batch.generation != m_generation) return;
    ++m_version;
    for (quint32 len : batch.newRawLength)
        m_tokenRawStart.push_back(m_tokenRawStart.back() + len);
    m_tokenRaw += batch.newRaw;
    for (quint32 len : batch.newFoldedLength)
        m_tokenFoldedStart.push_back(m_tokenFoldedStart.back() + len);
    m_tokenFolded += batch.newFolded;
    m_postings.resize(m_tokenFoldedStart.size() - 1);
    m_servicePostings.resize(m_postings.size());

    for (const QString& name : batch.removed) {
        const auto it = m_slotByName.constFind(name);
        if (it != m_slotByName.cend()) dropFile(it.value());
        m_unreadable.removeAll(name);
    }

    size_t entry = 0; // within the batch
    const char* words = batch.words.constData();
    for (const Batch::File& f : batch.files) {
        const int slot = int(m_files.size());
        FileRecord record;
        record.service = f.service;
        record.fileName = f.fileName;
        record.firstEntry = quint32(m_level.size());
        record.entryCount = quint32(f.entryCount);
        m_files.append(record);
        m_fileFirst.push_back(record.firstEntry);
        m_slotByName.insert(f.fileName, slot);
        if (!batch.update || m_order.empty() ||
            listedBefore(m_files[m_order.back()].fileName, f.fileName)) {
            m_order.push_back(slot);
        } else {
            const auto at = std::upper_bound(m_order.begin(), m_order.end(), f.fileName,
                                             [this](const QString& name, int s) {
                                                 return listedBefore(name, m_files[s].fileName);
                                             });
            m_order.insert(at, slot);
            m_inOrder = false;
        }
        for (int w : f.serviceWords) {
            std::vector<quint32>& list = m_servicePostings[size_t(w)];
            if (list.empty() || list.back() != quint32(slot)) list.push_back(quint32(slot));
        }
        const size_t bitsNeeded = (m_level.size() + size_t(f.entryCount) + 63) / 64;
        if (m_live.size() < bitsNeeded) {
            m_live.resize(bitsNeeded, 0);
            m_fileStart.resize(bitsNeeded, 0);
        }
        if (f.entryCount > 0) {
            setRange(m_live, record.firstEntry, record.firstEntry + record.entryCount, true);
            setBit(m_fileStart, record.firstEntry);
        }
        for (int i = 0; i < f.entryCount; ++i, ++entry) {
            const quint32 id = quint32(m_level.size());
            m_level.push_back(batch.levels[entry]);
            const char* p = words;
            const char* end = words + batch.wordsLength[entry];
            int seen[16];
            int seenCount = 0;
            while (p < end) {
                const int w = int(takeNumber(p));
                // An entry is listed once under each word it holds.
                if (std::find(seen, seen + seenCount, w) != seen + seenCount) continue;
                if (seenCount < 16) seen[seenCount++] = w;
                std::vector<quint32>& list = m_postings[size_t(w)];
                if (list.empty() || list.back() != id) list.push_back(id);
            }
            m_words.append(words, end - words);
            m_wordsStart.push_back(quint32(m_words.size()));
            words = end;
        }
        m_liveEntries += f.entryCount;
    }
    if (batch.update) m_filesUpdated += batch.read;
    if (batch.update && (!batch.removed.isEmpty() || !batch.files.isEmpty())) {
        m_rank.assign(m_files.size(), -1);
        for (size_t r = 0; r < m_order.size(); ++r)
            m_rank[size_t(m_order[r])] = int(r);
    }
    if (batch.update) {
        for (const QString& name : batch.unreadable) {
            if (!m_unreadable.contains(name)) m_unreadable.append(name);
        }
    } else {
        m_unreadable += batch.unreadable;
    }
    m_filesDone = batch.filesDone;
    m_fileTotal = batch.total;
    if (!batch.error.isEmpty()) m_error = batch.error;
    if (batch.last) {
        m_jobRunning = false;
        if (m_reader.joinable()) m_reader.join();
    }

    const quint64 generation = m_generation;
    if (batch.update) {
        if (!batch.last) return;
        // Numbers left behind by files read again: once they outweigh the live ones, reading
        // the folder afresh costs less than keeping them.
        if (m_deadEntries > qMax(m_liveEntries, 100000)) {
            build(m_folder);
            return;
        }
        if (batch.read > 0 || !batch.removed.isEmpty()) emit changed();
        if (generation == m_generation && m_updatePending) folderChanged();
        return;
    }

    // A handler may start another build; nothing of this one may be sent after that.
    if (batch.last) m_ready = true;
    emit progress(m_filesDone, m_fileTotal);
    if (!batch.last || generation != m_generation) return;
    if (!m_unreadable.isEmpty()) {
        emit unreadable(m_unreadable);
        if (generation != m_generation) return;
    }
    emit ready();
    if (generation == m_generation && m_updatePending) folderChanged();
}

qint64 SearchIndex::memoryBytes() const {
    qint64 bytes = m_tokenRaw.capacity() + m_tokenFolded.capacity() + m_words.capacity();
    bytes += qint64(m_tokenRawStart.capacity() + m_tokenFoldedStart.capacity() +
                    m_wordsStart.capacity() + m_fileFirst.capacity()) *
             qint64(sizeof(quint32));
    for (const auto& lists : {&m_postings, &m_servicePostings}) {
        bytes += qint64(lists->capacity() * sizeof(std::vector<quint32>));
        for (const std::vector<quint32>& list : *lists)
            bytes += qint64(list.capacity() * sizeof(quint32));
    }
    bytes += qint64(m_level.capacity() * sizeof(qint16));
    bytes += qint64((m_live.capacity() + m_fileStart.capacity()) * sizeof(quint64));
    bytes += qint64((m_order.capacity() + m_rank.capacity()) * sizeof(int));
    for (const FileRecord& f : m_files)
        bytes += qint64(sizeof(FileRecord)) + (f.service.capacity() + f.fileName.capacity()) * 2;
    // A hash node holds its key, its value and a share of the spans around it.
    bytes += qint64(m_slotByName.size()) * (sizeof(QString) + sizeof(int) + 8);
    if (m_state) {
        bytes += m_state->words.memoryBytes() + m_state->buffer.capacity();
        for (auto it = m_state->serviceWords.cbegin(); it != m_state->serviceWords.cend(); ++it)
            bytes += qint64(sizeof(QString) + sizeof(int) + 8) + it.key().capacity() * 2 + 24;
        bytes += qint64(m_state->known.size()) * qint64(sizeof(QString) + sizeof(Stamp) + 8);
        bytes += qint64(m_state->builtStamps.capacity() * sizeof(m_state->builtStamps[0]));
    }
    return bytes;
}

// ---- searching ----

void SearchIndex::matchWord(const QByteArray& word, WordMatch& m) const {
    // The word against every word of the index at once.
    const char* text = m_tokenFolded.constData();
    const qsizetype size = m_tokenFolded.size();
    qsizetype pos = 0;
    while (pos < size) {
        const void* found =
            memmem(text + pos, size_t(size - pos), word.constData(), size_t(word.size()));
        if (!found) break;
        const quint32 at = quint32(static_cast<const char*>(found) - text);
        const int t =
            int(std::upper_bound(m_tokenFoldedStart.begin(), m_tokenFoldedStart.end(), at) -
                m_tokenFoldedStart.begin()) -
            1;
        m.tokens.push_back(t);
        pos = m_tokenFoldedStart[size_t(t) + 1];
    }
    m.own.assign(m_live.size(), 0);
    for (int t : m.tokens) {
        for (quint32 e : m_postings[size_t(t)])
            setBit(m.own, e);
        for (quint32 f : m_servicePostings[size_t(t)])
            m.services.push_back(int(f));
    }
    std::sort(m.services.begin(), m.services.end());
    m.services.erase(std::unique(m.services.begin(), m.services.end()), m.services.end());
}

// The entries whose path holds the word: those whose own description holds it, everything
// beneath them (the entries after one, up to the next of its level or above), and every
// entry of a file whose service name holds it.
void SearchIndex::buildPath(WordMatch& m) const {
    if (m.hasPath) return;
    m.path = m.own;
    const quint32 n = quint32(m_level.size());
    quint32 next = 0;
    forEachBit(m.own, 0, [&](quint32 e) {
        if (e < next) return true;
        const qint16 level = m_level[e];
        quint32 j = e + 1;
        while (j < n && !bitAt(m_fileStart, j) && m_level[j] > level)
            ++j;
        setRange(m.path, e + 1, j, true);
        next = j;
        return true;
    });
    for (int slot : m.services) {
        const FileRecord& f = m_files[slot];
        if (f.live) setRange(m.path, f.firstEntry, f.firstEntry + f.entryCount, true);
    }
    m.hasPath = true;
}

QVector<SearchHit> SearchIndex::find(const QString& query, int limit) {
    QList<QByteArray> words;
    for (const QString& w : SearchWords(query))
        words.append(w.toUtf8());
    if (m_cacheVersion != m_version) {
        m_wordCache.clear();
        m_cacheVersion = m_version;
    }
    QHash<QByteArray, WordMatch> cache;
    for (const QByteArray& w : words) {
        auto it = m_wordCache.find(w);
        if (it != m_wordCache.end()) {
            cache.insert(w, std::move(it.value()));
        } else {
            WordMatch m;
            matchWord(w, m);
            cache.insert(w, std::move(m));
        }
    }
    m_wordCache = std::move(cache);
    m_lastCount = 0;
    QVector<SearchHit> hits;
    if (words.isEmpty()) return hits;

    // Every word in the path, one at least in the entry's own description.
    Bits match = m_live;
    if (words.size() == 1) {
        const Bits& own = m_wordCache[words[0]].own;
        for (size_t i = 0; i < match.size(); ++i)
            match[i] &= own[i];
    } else {
        Bits any(match.size(), 0);
        for (const QByteArray& w : words) {
            WordMatch& m = m_wordCache[w];
            buildPath(m);
            for (size_t i = 0; i < match.size(); ++i) {
                match[i] &= m.path[i];
                any[i] |= m.own[i];
            }
        }
        for (size_t i = 0; i < match.size(); ++i)
            match[i] &= any[i];
    }
    m_lastCount = countBits(match);

    // In the order of the service list, then in outline order.
    const size_t want = limit < 0 ? size_t(m_lastCount) : size_t(std::min(limit, m_lastCount));
    std::vector<quint32> chosen;
    chosen.reserve(want);
    if (want == 0) {
    } else if (m_inOrder) {
        forEachBit(match, 0, [&](quint32 e) {
            chosen.push_back(e);
            return chosen.size() < want;
        });
    } else if (m_lastCount <= 4096 || limit < 0) {
        std::vector<std::pair<int, quint32>> all;
        all.reserve(size_t(m_lastCount));
        forEachBit(match, 0, [&](quint32 e) {
            all.emplace_back(m_rank[size_t(fileOf(e))], e);
            return true;
        });
        std::sort(all.begin(), all.end());
        for (size_t k = 0; k < want; ++k)
            chosen.push_back(all[k].second);
    } else {
        for (int slot : m_order) {
            const FileRecord& f = m_files[slot];
            for (quint32 e = f.firstEntry; e < f.firstEntry + f.entryCount; ++e) {
                if (bitAt(match, e)) chosen.push_back(e);
                if (chosen.size() == want) break;
            }
            if (chosen.size() == want) break;
        }
    }
    hits.reserve(qsizetype(chosen.size()));
    for (quint32 e : chosen)
        hits.append(hitFor(e));
    return hits;
}

QString SearchIndex::descriptionOf(quint32 entry) const {
    QByteArray raw;
    const char* p = m_words.constData() + m_wordsStart[entry];
    const char* end = m_words.constData() + m_wordsStart[entry + 1];
    bool first = true;
    while (p < end) {
        const quint32 w = takeNumber(p);
        if (!first) raw += ' ';
        first = false;
        raw.append(m_tokenRaw.constData() + m_tokenRawStart[w],
                   qsizetype(m_tokenRawStart[w + 1] - m_tokenRawStart[w]));
    }
    return fromWindows1252(raw);
}

SearchHit SearchIndex::hitFor(quint32 e) const {
    const FileRecord& file = m_files[fileOf(e)];
    SearchHit hit;
    hit.service = file.service;
    hit.fileName = file.fileName;
    hit.entryIndex = int(e - file.firstEntry);
    // The entries above with a lower level, each lower than the last: the way down.
    qint16 level = m_level[e];
    hit.path.prepend(hit.entryIndex);
    hit.descriptions.prepend(descriptionOf(e));
    for (quint32 i = e; i > file.firstEntry;) {
        --i;
        if (m_level[i] < level) {
            level = m_level[i];
            hit.path.prepend(int(i - file.firstEntry));
            hit.descriptions.prepend(descriptionOf(i));
        }
    }
    hit.text = SearchPathText(hit.service, hit.descriptions);
    return hit;
}
