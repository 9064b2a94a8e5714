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
#include "core/phonefile.h"

#include <QByteArray>
#include <QHash>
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

class QFileSystemWatcher;
class QSocketNotifier;
class QTimer;

class SearchIndex : public QObject {
    Q_OBJECT
public:
    explicit SearchIndex(QObject* parent = nullptr);
    // Abandons a read still running and waits for its thread to end.
    ~SearchIndex() override;

    // Drops the index and starts reading every phone file (*.svm) of folder (the current
    // directory when empty) on a thread of its own. A read still running is abandoned. The
    // files are listed by ListPhoneFiles and read as ReadCommandEntries and ReadServiceHeaders
    // read them, each file once.
    // A file that cannot be opened, has no complete header line or holds an entry that cannot
    // be read is skipped and named once in unreadable(); an empty file is skipped silently.
    // Entries become searchable batch by batch as they are read, with progress() after each
    // batch; unreadable() (when a file was skipped) and then ready() come at the end. Every
    // signal comes through the event loop of this object's thread, never from within build().
    //
    // From then on the folder is watched: a phone file added, changed or removed is read
    // (again) on the reading thread, alone, and changed() follows once the index holds it.
    void build(const QString& folder);

    // Searchable now: the entries read so far (all of them once ready). Returns at most limit
    // hits (no limit when limit < 0); lastMatchCount() then tells how many entries matched in
    // all. Call it on this object's thread.
    QVector<SearchHit> find(const QString& query, int limit);
    int lastMatchCount() const { return m_lastCount; }

    bool isReady() const { return m_ready; }
    int filesRead() const { return m_filesDone; }
    int fileCount() const { return m_fileTotal; }
    int entryCount() const { return m_liveEntries; }
    QString folder() const { return m_folder; }
    QStringList unreadableFiles() const { return m_unreadable; }
    // Why the folder could not be read at all (no thread to read it on); empty normally.
    QString error() const { return m_error; }
    // True once the folder is watched: the index then follows its changes by itself.
    bool isWatching() const { return m_watching; }
    // Phone files read again or for the first time since build() read the folder.
    int filesUpdated() const { return m_filesUpdated; }
    // The bytes the index holds (its own arrays and texts, without what a search keeps of its
    // last query).
    qint64 memoryBytes() const;

    // Files per batch handed to this thread (at least 1; 64 by default); a batch also goes
    // once 50 ms of reading have passed. For the next build().
    void setBatchFiles(int files) { m_batchFiles = qMax(1, files); }
    // Called on the reading thread with each file's path before it is read (diagnostics and
    // tests). For the next build().
    void setFileHook(std::function<void(const QString& path)> hook) { m_hook = std::move(hook); }
    // How long the index waits after the folder's last change before it looks at it: a file
    // being written raises many changes.
    void setSettleMs(int ms);

    struct Batch;
    struct ReaderState;

signals:
    void progress(int filesRead, int total);
    void unreadable(const QStringList& files);
    void ready();
    // Files added, changed or removed since build() are in the index now.
    void changed();

private:
    struct FileRecord {
        QString service;
        QString fileName;
        quint32 firstEntry = 0;
        quint32 entryCount = 0;
        bool live = true;
    };
    using Bits = std::vector<quint64>;
    struct WordMatch {
        std::vector<int> tokens;
        Bits own;                  // entries whose own description holds the word
        std::vector<int> services; // files whose service name holds it
        Bits path;                 // entries whose path text holds it (built when needed)
        bool hasPath = false;
    };

    void stopReading();
    void startJob(bool update);
    void apply(const Batch& batch);
    void dropFile(int slot);
    void folderChanged();
    void watchContents(const QString& dir);
    void stopWatching();
    int fileOf(quint32 entry) const;
    void matchWord(const QByteArray& word, WordMatch& m) const;
    void buildPath(WordMatch& m) const;
    QString descriptionOf(quint32 entry) const;
    SearchHit hitFor(quint32 entry) const;

    QString m_folder;
    quint64 m_generation = 0;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    std::shared_ptr<ReaderState> m_state;
    std::thread m_reader;
    bool m_jobRunning = false;
    bool m_updatePending = false;
    std::function<void(const QString&)> m_hook;
    int m_batchFiles = 64;

    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_settle = nullptr;
    int m_contentWatch = -1;
    QSocketNotifier* m_contentNotifier = nullptr;
    bool m_watching = false;
    int m_filesUpdated = 0;

    bool m_ready = false;
    int m_filesDone = 0;
    int m_fileTotal = 0;
    QStringList m_unreadable;
    QString m_error;

    // The words (blank-separated pieces of the descriptions and service names, as they are
    // in the files) each once: its text in Windows-1252, its folded text in UTF-8 followed by
    // a line feed (blanks that fold out of a word become line feeds too), so that a query word
    // matched against all of them at once cannot run from one into the next; and the entries
    // and files holding it, in the order they were added.
    QByteArray m_tokenRaw;
    std::vector<quint32> m_tokenRawStart{0};
    QByteArray m_tokenFolded;
    std::vector<quint32> m_tokenFoldedStart{0};
    std::vector<std::vector<quint32>> m_postings;
    std::vector<std::vector<quint32>> m_servicePostings;

    // Per entry, numbered in the order they were added: its level, and its description as the
    // numbers of its words (variable-length). A file read again gets new numbers at the end;
    // its old entries stay behind, dead, until the next build.
    std::vector<qint16> m_level;
    QByteArray m_words;
    std::vector<quint32> m_wordsStart{0};
    Bits m_live;
    Bits m_fileStart;
    int m_liveEntries = 0;
    int m_deadEntries = 0;

    // Files by the number they were added under; m_order lists the live ones in the order of
    // the service list, m_rank gives each file's place in it.
    QVector<FileRecord> m_files;
    std::vector<quint32> m_fileFirst;
    QHash<QString, int> m_slotByName;
    std::vector<int> m_order;
    std::vector<int> m_rank;
    bool m_inOrder = true; // entry numbers follow the service list

    // The words of the last query, kept for the next keystroke while the index is unchanged.
    QHash<QByteArray, WordMatch> m_wordCache;
    quint64 m_version = 0;
    quint64 m_cacheVersion = ~quint64(0);
    int m_lastCount = 0;
};
