/*
 * Searches the entries of a folder's phone files by words, ignoring case and accents. A reading
 * thread folds each file's texts into batches and posts them to the thread the index lives on,
 * where they are appended to flat arrays shared by the searches. An entry matches when each word
 * occurs somewhere on its path (service name, parent entries, own description) and at least one
 * occurs in its own description. The words of a query and the texts must go through the same
 * folding, since they are compared as UTF-8 bytes. A generation number ties batches to the build
 * that started them, so a new build can begin at any time.
 */
#include "dialer/search.h"

#include "dialer/entrypath.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>
#include <cstring>
#include <system_error>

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
    // Folding drops or replaces characters here but adds none, so the input's length is enough and
    // the rest is cut off at the end.
    QString out(text.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    for (QChar c : text) {
        char16_t u = c.unicode();
        // Must come before the control characters are dropped, or "a<tab>b" would become the
        // single word "ab". It also keeps line feeds out of the folded text, where they mark the
        // end of an entry.
        if (u == '\t' || u == '\n' || u == '\r') u = ' ';
        if (u < 0x20 || u == 0x7F) continue;
        if (u >= 'A' && u <= 'Z') u = char16_t(u + ('a' - 'A'));
        *dst++ = QChar(u);
    }
    out.truncate(dst - out.constData());
    return out;
}

// U+203A is the mark SearchPathText puts between the parts of a path, so a query copied from a
// hit's text splits into the same words.
bool isSearchBlank(QChar c) {
    return c.isSpace() || c == QChar(0x203A);
}

} // namespace

QString FoldForSearch(QStringView text) {
    if (isAscii(text)) return foldAscii(text);
    // Compatibility decomposition splits an accented letter into its base letter and a mark, and
    // the loop then drops the mark: "É" becomes E plus U+0301 and ends as "e".
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    const qsizetype n = decomposed.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = decomposed[i].unicode();
        // A lone surrogate is not a pair and goes through as a single unit; reading past the end
        // is ruled out by the i + 1 < n test.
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
        // Skips the low half whatever the switch did, so that a dropped character outside the
        // basic plane leaves no stray half behind.
        if (pair) ++i;
    }
    return out.toCaseFolded();
}

// Words come back folded, without repeats and in order of first appearance: "Bank › bank Konto"
// gives "bank" and "konto". Blanks alone give an empty list, which find answers with no hits.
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
        // Only trailing blanks were left; i has reached n and the outer loop ends.
        if (i == start) continue;
        // A word may still hold blanks that fold away only now (a no-break space in a
        // compatibility form); those split it further.
        const QString folded = FoldForSearch(query.sliced(start, i - start));
        // A piece made only of dropped characters folds to nothing and is skipped, so no word is
        // ever empty.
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

// Tells whether a hit still fits a freshly loaded list of entries. A hit holds only positions, so
// the path is worked out again from the entries and the descriptions are compared unfolded; even a
// change of case makes the hit stale.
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

struct SearchIndex::Batch {
    // Set to the build's number; apply ignores the batch if another build has begun since.
    quint64 generation = 0;
    int total = 0;
    int filesDone = 0;
    bool last = false;
    QString error;
    struct File {
        QString service;
        QString fileName;
        QByteArray foldedService;
        int entryCount = 0;
    };
    QVector<File> files;
    // Per entry of the files, in order: its parent within its file, the length of its
    // description in raw and of its folded text with its line feed in folded.
    std::vector<int> parents;
    // The texts are joined and described by lengths, not offsets, because the reading thread does
    // not know where in the index they will land; apply turns the lengths into start positions.
    QString raw;
    std::vector<qsizetype> rawLength;
    QByteArray folded;
    std::vector<qsizetype> foldedLength;
    QStringList unreadable;
};

namespace {

class ServiceCapture : public ServiceListTarget {
public:
    void addServiceItem(const QString& text, int) override { service = text; }
    void selectServiceItem(int) override {}
    QString service;
};

// Empty files are passed over silently, while the names of unreadable and too large ones reach the
// user of the index through the unreadable signal.
enum class FileRead { Read, Empty, Unreadable, TooLarge };

// Nothing is added to the batch until both reads have succeeded, so a file that fails halfway
// leaves the parallel arrays in step.
FileRead readOne(const QString& path, const QString& name, SearchIndex::Batch& batch) {
    // With no problem reported, the file was read.
    PhoneFileProblems problems;
    QVector<CommandEntry> entries;
    bool failed = false;
    ReadCommandEntries(path, entries, &problems, &failed);
    // Tested before the general failure, so that the file is reported with its size and not just
    // as unreadable.
    if (!problems.isEmpty() && problems.constFirst().kind == PhoneFileProblem::Kind::TooLarge)
        return FileRead::TooLarge;
    if (failed) {
        // No header line at all: an empty file, which the dialer does not list either.
        const QFileInfo info(path);
        return info.isFile() && info.size() == 0 ? FileRead::Empty : FileRead::Unreadable;
    }
    if (!problems.isEmpty()) return FileRead::Unreadable;

    QVector<ServiceHeader> header(1);
    header[0].FileName = path;
    ServiceCapture capture;
    ReadServiceHeaders(capture, header, -1, &problems);
    if (!problems.isEmpty()) return FileRead::Unreadable;

    SearchIndex::Batch::File file;
    // A file without a service name is listed and searched under its file name.
    file.service = header[0].Service.isEmpty() ? name : header[0].Service;
    file.fileName = name;
    file.foldedService = FoldForSearch(file.service).toUtf8();
    file.entryCount = int(entries.size());
    batch.files.append(file);

    const QVector<int> parents = EntryParents(entries);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString& description = entries[i].Description;
        batch.parents.push_back(parents[i]);
        batch.raw += description;
        batch.rawLength.push_back(description.size());
        const qsizetype before = batch.folded.size();
        batch.folded += FoldForSearch(description).toUtf8();
        // Words hold no line feed, so this separator keeps a match from running from the end of
        // one description into the start of the next.
        batch.folded += '\n';
        batch.foldedLength.push_back(batch.folded.size() - before);
    }
    return FileRead::Read;
}

// Holds copies of what the reading thread needs, so that it does not read the index's members
// while the other thread changes them; post is its way back.
struct ReadJob {
    QString folder;
    quint64 generation = 0;
    std::shared_ptr<std::atomic<bool>> cancel;
    std::function<void(const QString&)> hook;
    int batchFiles = 64;
    std::function<void(std::shared_ptr<SearchIndex::Batch>)> post;
};

void readFolder(const ReadJob& job) {
    const QString prefix = job.folder.isEmpty() ? QString() : job.folder + u'/';
    QVector<ServiceHeader> headers;
    ListPhoneFiles(prefix + QStringLiteral("*.svm"), headers, nullptr);
    const int total = int(headers.size());

    auto batch = std::make_shared<SearchIndex::Batch>();
    // Hands the batch over and starts a new one. The reading thread does not touch a batch after
    // posting it, which is why batches need no lock.
    auto send = [&](int done, bool last) {
        batch->generation = job.generation;
        batch->total = total;
        batch->filesDone = done;
        batch->last = last;
        job.post(std::move(batch));
        batch = std::make_shared<SearchIndex::Batch>();
    };
    // Announces the total before any file is read. For a folder without phone files this is also
    // the last batch, so the build still ends in ready.
    send(0, total == 0);
    if (total == 0) return;

    constexpr qint64 BatchMs = 50;
    QElapsedTimer sinceSent;
    sinceSent.start();
    int inBatch = 0;
    for (int i = 0; i < total; ++i) {
        // Checked between files: whoever stops the reading waits for the file in hand at most. A
        // cancelled run sends no last batch.
        if (job.cancel->load(std::memory_order_relaxed)) return;
        const QString& name = headers[i].FileName;
        const QString path = prefix + name;
        if (job.hook) job.hook(path);
        const FileRead read = readOne(path, name, *batch);
        if (read == FileRead::Unreadable) batch->unreadable.append(name);
        // Named with its size, which is why it was not read.
        if (read == FileRead::TooLarge)
            batch->unreadable.append(name + QStringLiteral(" (%1, more than %2)")
                                                .arg(PhoneFileSizeText(QFileInfo(path).size()),
                                                     PhoneFileSizeText(MaxPhoneFileSize)));
        ++inBatch;
        const bool last = i + 1 == total;
        // A batch goes out when it is full, when 50 ms have passed or at the end. With 64 files
        // per batch, 150 quickly read files arrive as 64, 64 and 22.
        if (last || inBatch >= job.batchFiles || sinceSent.elapsed() >= BatchMs) {
            send(i + 1, last);
            inBatch = 0;
            sinceSent.restart();
        }
    }
}

} // namespace

SearchIndex::SearchIndex(QObject* parent) : QObject(parent) {}

SearchIndex::~SearchIndex() {
    // The thread must have ended before the members go: its post function uses this object, and
    // destroying a joinable std::thread ends the program.
    stopReading();
}

// Does nothing before the first build, when there is neither a flag nor a thread. Otherwise it
// blocks until the thread has returned.
void SearchIndex::stopReading() {
    if (m_cancel) m_cancel->store(true);
    if (m_reader.joinable()) m_reader.join();
}

void SearchIndex::build(const QString& folder) {
    stopReading();
    // Batches of the previous build may still wait in the event queue after its thread has ended;
    // the new number makes apply drop them.
    ++m_generation;
    m_folder = folder;
    m_ready = false;
    m_filesDone = m_fileTotal = 0;
    m_unreadable.clear();
    m_error.clear();
    m_files.clear();
    m_entryFile.clear();
    m_parent.clear();
    m_raw.clear();
    // The start lists hold one element more than there are entries. Entry e's text runs from start
    // e to start e + 1, the last entry included, and apply can use back() on an empty index.
    m_rawStart.assign(1, 0);
    m_folded.clear();
    m_foldedStart.assign(1, 0);
    m_lastWords.clear();
    m_lastMatches.clear();
    // Equals no entry count, so the first search after a build cannot narrow old matches.
    m_lastEntryCount = -1;

    ReadJob job;
    job.folder = folder;
    job.generation = m_generation;
    // Each job gets its own flag, since the previous one stays set once its reading was stopped.
    job.cancel = m_cancel = std::make_shared<std::atomic<bool>>(false);
    job.hook = m_hook;
    job.batchFiles = m_batchFiles;
    // The batches are filled on the reading thread and taken into the index on this one, so
    // that the index is only ever touched here and can be searched while it grows.
    const auto post = [this](std::shared_ptr<Batch> batch) {
        // Queued, so that apply runs from the event loop of the index's thread and not on the
        // reading thread.
        QMetaObject::invokeMethod(
            this, [this, batch] { apply(*batch); }, Qt::QueuedConnection);
    };
    job.post = post;
    try {
        m_reader = std::thread(readFolder, std::move(job));
    } catch (const std::system_error&) {
        // No thread to be had: the folder is not read on the caller's thread, where it would
        // hold up the window; the index stays empty and says why.
        auto batch = std::make_shared<Batch>();
        batch->generation = m_generation;
        batch->last = true;
        batch->error = QStringLiteral("No thread could be started to read the phone files");
        // Goes the same way as a normal batch, so the signals come after build has returned.
        post(batch);
    }
}

void SearchIndex::apply(const Batch& batch) {
    if (batch.generation != m_generation) return;
    const int entryBase = int(m_entryFile.size());
    int first = entryBase;
    for (const Batch::File& f : batch.files) {
        FileRecord record;
        record.service = f.service;
        record.fileName = f.fileName;
        record.foldedService = f.foldedService;
        record.firstEntry = first;
        record.entryCount = f.entryCount;
        const int fileIndex = int(m_files.size());
        m_files.append(record);
        for (int i = 0; i < f.entryCount; ++i) {
            m_entryFile.push_back(fileIndex);
            // Turns a parent's place in its file into its place in the index. With 10 entries
            // present and a batch of files with 3 and 2 entries, the second file starts at 13; its
            // entry 1 reads parents[4], and a parent 0 there becomes 13.
            const int parent = batch.parents[size_t(first - entryBase + i)];
            m_parent.push_back(parent < 0 ? -1 : first + parent);
        }
        first += f.entryCount;
    }
    m_raw += batch.raw;
    for (qsizetype len : batch.rawLength)
        m_rawStart.push_back(m_rawStart.back() + len);
    m_folded += batch.folded;
    for (qsizetype len : batch.foldedLength)
        m_foldedStart.push_back(m_foldedStart.back() + len);
    m_unreadable += batch.unreadable;
    m_filesDone = batch.filesDone;
    m_fileTotal = batch.total;
    if (!batch.error.isEmpty()) m_error = batch.error;
    if (batch.last) {
        m_ready = true;
        // Posting the last batch is the final thing the thread does, so this join hardly waits.
        if (m_reader.joinable()) m_reader.join();
    }

    // A handler may start another build; nothing of this one may be sent after that.
    const quint64 generation = m_generation;
    emit progress(m_filesDone, m_fileTotal);
    if (!batch.last || generation != m_generation) return;
    if (!m_unreadable.isEmpty()) {
        emit unreadable(m_unreadable);
        if (generation != m_generation) return;
    }
    emit ready();
}

// ---- searching ----

namespace {

// Comparing bytes is enough: in UTF-8 a whole character's bytes cannot match from the middle of
// another character.
bool containsBytes(const char* text, qsizetype size, const QByteArray& word) {
    return memmem(text, size_t(size), word.constData(), size_t(word.size())) != nullptr;
}

// A query that adds to the last one matches only entries the last one matched: each of its
// words holds a word of the last query and each word of the last query is held by one of its
// words (see the matching rule).
bool narrows(const QList<QByteArray>& before, const QList<QByteArray>& now) {
    if (before.isEmpty()) return false;
    // Needed because a match must have a word in its own text. After "ban", the query "bank kon"
    // also finds "Konto" below "Bank", which "ban" alone did not match.
    for (const QByteArray& w : now) {
        if (std::none_of(before.cbegin(), before.cend(),
                         [&w](const QByteArray& b) { return w.contains(b); }))
            return false;
    }
    // A dropped word widens the search: going from "bank konto" to "bank" can bring in entries
    // that were not matched before.
    for (const QByteArray& b : before) {
        if (std::none_of(now.cbegin(), now.cend(),
                         [&b](const QByteArray& w) { return w.contains(b); }))
            return false;
    }
    return true;
}

} // namespace

bool SearchIndex::ownHas(int e, const QByteArray& word) const {
    const qsizetype start = m_foldedStart[size_t(e)];
    // The 1 taken off is the line feed that ends each folded text.
    return containsBytes(m_folded.constData() + start, m_foldedStart[size_t(e) + 1] - 1 - start,
                         word);
}

bool SearchIndex::pathHas(int e, const QByteArray& word) const {
    for (int p = e; p >= 0; p = m_parent[size_t(p)]) {
        if (ownHas(p, word)) return true;
    }
    const QByteArray& service = m_files[m_entryFile[size_t(e)]].foldedService;
    return containsBytes(service.constData(), service.size(), word);
}

// Makes one pass over the texts and one over the entries per word, however deep the menus are. For
// "bank konto" it finds "Konto" below "Bank", but not "Saldo" below that, whose own text holds
// neither word. Matches come out in index order.
std::vector<int> SearchIndex::fullScan(const QList<QByteArray>& words) const {
    const size_t n = m_entryFile.size();
    std::vector<quint8> all(n, 1), any(n, 0), own(n), path(n), service(size_t(m_files.size()));
    const char* text = m_folded.constData();
    const qsizetype size = m_folded.size();
    for (const QByteArray& word : words) {
        std::fill(own.begin(), own.end(), quint8(0));
        // One pass over all the texts; after a find the search goes on at the next entry.
        qsizetype pos = 0;
        size_t e = 0;
        while (pos < size) {
            const void* found =
                memmem(text + pos, size_t(size - pos), word.constData(), size_t(word.size()));
            if (!found) break;
            const qsizetype at = static_cast<const char*>(found) - text;
            // Cannot run off the list: its last element is the size of the text, and a find lies
            // before that.
            while (m_foldedStart[e + 1] <= at)
                ++e;
            own[e] = 1;
            pos = m_foldedStart[e + 1];
        }
        for (qsizetype f = 0; f < m_files.size(); ++f) {
            const QByteArray& s = m_files[f].foldedService;
            service[size_t(f)] = containsBytes(s.constData(), s.size(), word);
        }
        // Parents come before their children, so one pass carries a find down the tree.
        for (size_t i = 0; i < n; ++i) {
            const int p = m_parent[i];
            // A top-level entry takes the service's flag and a deeper one its parent's, which
            // already includes the service. The flags are 0 or 1, so the bit operators work as
            // logical ones.
            path[i] = own[i] | (p >= 0 ? path[size_t(p)] : service[size_t(m_entryFile[i])]);
            all[i] &= path[i];
            any[i] |= own[i];
        }
    }
    std::vector<int> matches;
    for (size_t i = 0; i < n; ++i) {
        if (all[i] & any[i]) matches.push_back(int(i));
    }
    return matches;
}

std::vector<int> SearchIndex::narrow(const QList<QByteArray>& words) const {
    std::vector<int> matches;
    for (int e : m_lastMatches) {
        bool inOwn = false;
        bool inPath = true;
        for (const QByteArray& word : words) {
            const bool own = ownHas(e, word);
            inOwn = inOwn || own;
            // The walk up the path is made only if the entry's own text lacks the word.
            if (!own && !pathHas(e, word)) {
                inPath = false;
                break;
            }
        }
        if (inPath && inOwn) matches.push_back(e);
    }
    return matches;
}

QVector<SearchHit> SearchIndex::find(const QString& query, int limit) {
    QList<QByteArray> words;
    for (const QString& w : SearchWords(query))
        words.append(w.toUtf8());
    const qsizetype n = qsizetype(m_entryFile.size());
    // Old matches can be narrowed only if no batch has added entries since, as those were not
    // checked for them. The quarter sets the cost limit: of 1000 entries, up to 250 are checked
    // singly.
    if (words.isEmpty()) {
        m_lastMatches.clear();
    } else if (m_lastEntryCount == n && narrows(m_lastWords, words) &&
               qsizetype(m_lastMatches.size()) <= n / 4) {
        // Checking each remaining entry costs more than a pass over all of them once many
        // remain.
        m_lastMatches = narrow(words);
    } else {
        m_lastMatches = fullScan(words);
    }
    m_lastWords = words;
    m_lastEntryCount = n;

    QVector<SearchHit> hits;
    // A negative limit means no limit. Only the returned hits are cut; m_lastMatches keeps the
    // full list, from which the next search may narrow.
    const size_t count =
        limit < 0 ? m_lastMatches.size() : std::min(m_lastMatches.size(), size_t(limit));
    hits.reserve(qsizetype(count));
    for (size_t k = 0; k < count; ++k)
        hits.append(hitFor(m_lastMatches[k]));
    return hits;
}

SearchHit SearchIndex::hitFor(int e) const {
    const FileRecord& file = m_files[m_entryFile[size_t(e)]];
    SearchHit hit;
    hit.service = file.service;
    hit.fileName = file.fileName;
    hit.entryIndex = e - file.firstEntry;
    // Climbs from the entry to the top and prepends, so the path reads from the top and ends with
    // the entry itself, as HitMatchesEntries requires. Positions are made relative to the file:
    // with a first entry of 13, entry 14 below 13 gives the path 0, 1.
    for (int p = e; p >= 0; p = m_parent[size_t(p)]) {
        hit.path.prepend(p - file.firstEntry);
        const qsizetype start = m_rawStart[size_t(p)];
        hit.descriptions.prepend(m_raw.mid(start, m_rawStart[size_t(p) + 1] - start));
    }
    hit.text = SearchPathText(hit.service, hit.descriptions);
    return hit;
}
