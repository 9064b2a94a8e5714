#pragma once
// Finding an entry in any service of the phone-file folder by words of its description, so
// that a deep entry is reached in one step. The folder is read in the background; the index
// is then searched on the caller's thread at typing speed.
//
// Matching rule. The query and the texts are folded (FoldForSearch) and the query is cut into
// words at blanks. An entry matches when
//   - every word is found, as a substring, in its path text: the service name, the
//     descriptions of its parent entries and its own description; and
//   - at least one word is found in its own description.
// Word order does not matter and a word may match part of a longer word ("bal" finds
// "Balance"). So "bank balance" finds "Bank › Accounts › Balance", and "accounts" finds the
// "Accounts" menu itself but not every entry beneath it. A word never matches across two
// parts of the path. A query without words matches nothing. Hits come in the order of the
// service list (phone files sorted by name, case-insensitively), then in outline order.
#include "phonefile/phonefile.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// Text as the search compares it: compatibility decomposition (NFKD), combining marks dropped,
// case folded, typographic quotes as plain ones, control characters dropped. "Café", "CAFE"
// and "ｃａｆé" all fold to "cafe"; "ﬁle" to "file".
QString FoldForSearch(QStringView text);
// The folded words of a query, in order, without repeats; "›" counts as a blank, so a hit's
// text pasted back finds that hit.
QStringList SearchWords(QStringView query);
// "Service › menu › entry": the parts joined by " › " (U+203A with a blank on either side).
QString SearchPathText(const QString& service, const QStringList& descriptions);

struct SearchHit {
    QString service;  // the header's service name; the file name when the header has none
    QString fileName; // bare name of the phone file, in the index's folder
    int entryIndex = -1;
    QVector<int> path;        // entry indexes from the top menu down, entryIndex last
    QStringList descriptions; // the descriptions of the entries on path
    QString text;             // SearchPathText(service, descriptions)
};

// True when entries (the hit's file as read now) still hold the hit's entries: the same path
// of indexes with the same descriptions. The index is a snapshot; a file edited since gives
// false, and the caller should not send a path it no longer knows.
bool HitMatchesEntries(const SearchHit& hit, const QVector<CommandEntry>& entries);

class SearchIndex : public QObject {
    Q_OBJECT
public:
    explicit SearchIndex(QObject* parent = nullptr);
    // Abandons a read still running and waits for its thread to end.
    ~SearchIndex() override;

    // Drops the index and starts reading every phone file (*.svm) of folder (the current
    // directory when empty) on a thread of its own. A read still running is abandoned. The
    // files are listed by ListPhoneFiles and read by ReadCommandEntries and ReadServiceHeaders.
    // A file that cannot be opened, has no complete header line or holds an entry that cannot
    // be read is skipped and named once in unreadable(); an empty file is skipped silently.
    // Entries become searchable batch by batch as they are read, with progress() after each
    // batch; unreadable() (when a file was skipped) and then ready() come at the end. Every
    // signal comes through the event loop of this object's thread, never from within build().
    void build(const QString& folder);

    // Searchable now: the entries read so far (all of them once ready). Returns at most limit
    // hits (no limit when limit < 0); lastMatchCount() then tells how many entries matched in
    // all. Call it on this object's thread.
    QVector<SearchHit> find(const QString& query, int limit);
    int lastMatchCount() const { return int(m_lastMatches.size()); }

    bool isReady() const { return m_ready; }
    int filesRead() const { return m_filesDone; }
    int fileCount() const { return m_fileTotal; }
    int entryCount() const { return int(m_entryFile.size()); }
    QString folder() const { return m_folder; }
    QStringList unreadableFiles() const { return m_unreadable; }
    // Why the folder could not be read at all (no thread to read it on); empty normally.
    QString error() const { return m_error; }

    // Files per batch handed to this thread (at least 1; 64 by default); a batch also goes
    // once 50 ms of reading have passed. For the next build().
    void setBatchFiles(int files) { m_batchFiles = qMax(1, files); }
    // Called on the reading thread with each file's path before it is read (diagnostics and
    // tests). For the next build().
    void setFileHook(std::function<void(const QString& path)> hook) { m_hook = std::move(hook); }

    struct Batch;

signals:
    void progress(int filesRead, int total);
    void unreadable(const QStringList& files);
    void ready();

private:
    struct FileRecord {
        QString service;
        QString fileName;
        QByteArray foldedService; // UTF-8
        int firstEntry = 0;
        int entryCount = 0;
    };

    void stopReading();
    void apply(const Batch& batch);
    bool ownHas(int e, const QByteArray& word) const;
    bool pathHas(int e, const QByteArray& word) const;
    std::vector<int> fullScan(const QList<QByteArray>& words) const;
    std::vector<int> narrow(const QList<QByteArray>& words) const;
    SearchHit hitFor(int e) const;

    QString m_folder;
    quint64 m_generation = 0;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    std::thread m_reader;
    std::function<void(const QString&)> m_hook;
    int m_batchFiles = 64;

    bool m_ready = false;
    int m_filesDone = 0;
    int m_fileTotal = 0;
    QStringList m_unreadable;
    QString m_error;

    // The index: per entry its file and parent (both as indexes into this index), its
    // description, and its folded description in UTF-8, the texts laid end to end. Each folded
    // text is followed by a line feed, which no query word holds, so that a word cannot match
    // across two entries; the whole set is scanned at once.
    QVector<FileRecord> m_files;
    std::vector<int> m_entryFile;
    std::vector<int> m_parent;
    QString m_raw;
    std::vector<qsizetype> m_rawStart{0};
    QByteArray m_folded;
    std::vector<qsizetype> m_foldedStart{0};

    // The last query: a query that only adds to it is checked on its matches alone.
    QList<QByteArray> m_lastWords;
    std::vector<int> m_lastMatches;
    qsizetype m_lastEntryCount = -1;
};
