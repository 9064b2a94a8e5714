// Searching every service of a folder: folding, the matching rule, the index read in the
// background, and what it says about files it cannot read.
#include "core/search.h"
#include "core/fieldreader.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

// Writes small phone folders to temporary directories, has a SearchIndex read them and compares
// what it finds with fixed results or with the phone file reader. One folder and one index are set
// up before the first test and shared by the query tests; tests that watch signals, threads or
// rebuilding make an index of their own. Results arrive through the event loop, so a test connects
// its signal spies, calls build() and then waits for ready. The shared index also remembers its
// last query and match count, so a count has to be read straight after the find() it belongs to.
struct Entry {
    int level;
    QString description;
};

// A phone file as the program writes it: Windows-1252, CR LF, quoted strings.
QByteArray phoneFile(const QString& service, const QList<Entry>& entries) {
    // The header record has four fields, the service name first. Quotes inside a name or
    // description are not escaped, so test texts must not contain a double quote.
    QByteArray out =
        "\"" + toWindows1252(service) + "\",\"555 0100\",\"standard.abc\",\"buttons.bmp\"\r\n";
    // Commands are numbered from 1 in file order, while SearchHit::entryIndex counts from 0: "Pay
    // a bill" in bank.svm has command 5 and index 4.
    int command = 1;
    for (const Entry& e : entries) {
        out += QByteArray::number(e.level) + ",\"" + toWindows1252(e.description) + "\",\"" +
               QByteArray::number(command++) + "\",0,0,0,0\r\n";
    }
    return out;
}

// Replaces whatever the file held. An empty array succeeds too, as zero bytes written equals its
// size, and that is how empty.svm comes about.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Three services, and beside them the files a folder gathers over the years.
void writeServices(const QString& dir) {
    // Levels give the tree: an entry belongs to the nearest earlier one with a lower level. "Pay a
    // bill" (index 4, level 2) thus lies under "Transfers" (2) and "Accounts" (0). Counts, indexes
    // and hit lists in the tests below depend on these entries, so adding or moving one changes
    // them.
    writeFile(dir + "/bank.svm", phoneFile("First Bank", {{0, "Accounts"},
                                                          {1, "Balance"},
                                                          {1, "Transfers"},
                                                          {2, "Transfer between accounts"},
                                                          {2, "Pay a bill"},
                                                          {0, "Opening hours"}}));
    writeFile(dir + "/cafe.svm", phoneFile(QString::fromUtf8("Café Rouge"),
                                           {{0, "Menu du jour"},
                                            {1, QString::fromUtf8("CAFÉ CRÈME")},
                                            {1, QString::fromUtf8("Thé")},
                                            {0, QString::fromUtf8("Réservations")},
                                            {1, QString::fromUtf8("Réserver une table")}}));
    writeFile(dir + "/weather.svm",
              phoneFile("Weather Line",
                        {{0, "Forecast"}, {1, "Today"}, {1, "Tomorrow"}, {2, "Marine forecast"}}));
    // An entry cut short, and a header line cut short: neither can be read.
    writeFile(dir + "/damaged.svm", phoneFile("Damaged", {{0, "Balance"}}) + "0,\"Half");
    writeFile(dir + "/short.svm", "\"Short\",\"555\"\r\n");
    writeFile(dir + "/empty.svm", QByteArray());
    writeFile(dir + "/headeronly.svm", phoneFile("Nothing yet", {}));
    writeFile(dir + "/notes.txt", "balance of the accounts");
}

// The spy must exist before build() so that no signal is missed. The result is false when ready
// does not come within 20 seconds, or when the index still does not call itself ready afterwards.
bool buildAndWait(SearchIndex& index, const QString& folder) {
    QSignalSpy ready(&index, &SearchIndex::ready);
    index.build(folder);
    return ready.wait(20000) && index.isReady();
}

QStringList texts(const QVector<SearchHit>& hits) {
    QStringList out;
    for (const SearchHit& h : hits)
        out << h.text;
    return out;
}

// The separator expected between service, menus and entry in a hit's text: U+203A with a blank on
// each side.
const QString Sep = QStringLiteral(" \u203A ");

} // namespace

// Qt Test runs the private slots in the order they are declared, initTestCase() once before the
// rest, and a slot with a matching _data() once for each row.
class TestSearch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void fold_data();
    void fold();
    void searches_data();
    void searches();
    void hitNamesItsPlace();
    void limit();
    void typingNarrowsToTheSameHits();
    void unreadableFilesReportedOnce();
    void emptyFolders_data();
    void emptyFolders();
    void readsOffTheCallersThread();
    void searchableWhileReading();
    void rebuildDropsTheOldRead();
    void hitMatchesEntries();
    void readsAsThePhoneFileReader_data();
    void readsAsThePhoneFileReader();

private:
    // Declared before m_index so that it is destroyed after it: the index is gone before its
    // folder is deleted.
    QTemporaryDir m_dir;
    SearchIndex m_index;
};

void TestSearch::initTestCase() {
    QVERIFY(m_dir.isValid());
    writeServices(m_dir.path());
    QVERIFY(buildAndWait(m_index, m_dir.path()));
}

// Each row pairs a text with its folded form: case, accents and compatibility forms such as
// ligatures are levelled out, while letters of other scripts and characters outside the BMP stay.
void TestSearch::fold_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folded");
    QTest::newRow("accent") << QString::fromUtf8("Café") << "cafe";
    QTest::newRow("capitals with accents") << QString::fromUtf8("CAFÉ CRÈME") << "cafe creme";
    QTest::newRow("decomposed already") << QString::fromUtf8("Cafe\u0301") << "cafe";
    QTest::newRow("full-width forms") << QString::fromUtf8("ＣＡＦé") << "cafe";
    QTest::newRow("ligature") << QString::fromUtf8("ﬁle") << "file";
    QTest::newRow("ring and umlaut") << QString::fromUtf8("Ångström Öl") << "angstrom ol";
    QTest::newRow("typographic apostrophe") << QString::fromUtf8("Don’t") << "don't";
    // Each control blank becomes one space and runs are not merged: the tab gives one space, CR
    // and LF give two.
    QTest::newRow("tab and line end") << "a\tb\r\nc"
                                      << "a b  c";
    QTest::newRow("zero-width space and control") << QString::fromUtf8("a\u200Bb\x01") << "ab";
    // A capital sigma at the end of a word folds to the ordinary small sigma, not to the final
    // form, so it matches the same letter in the middle of a word.
    QTest::newRow("greek capitals") << QString::fromUtf8("ΚΑΦΈΣ") << QString::fromUtf8("καφεσ");
    QTest::newRow("outside the BMP kept") << QString::fromUtf8("a😀B") << QString::fromUtf8("a😀b");
}

void TestSearch::fold() {
    QFETCH(QString, text);
    QTEST(FoldForSearch(text), "folded");
}

// The rows spell out the matching rule. Each word of the query must occur somewhere in the service
// name, the menus above or the entry itself, but a word found only above the entry is not enough:
// "accounts" does not bring up "Balance" beneath it, and "weather" alone finds nothing. Hits come
// in file name order, then in entry order.
void TestSearch::searches_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("hits");
    const QString balance = "First Bank" + Sep + "Accounts" + Sep + "Balance";
    const QString creme = QString::fromUtf8("Café Rouge") + Sep + "Menu du jour" + Sep +
                          QString::fromUtf8("CAFÉ CRÈME");
    const QString between =
        "First Bank" + Sep + "Accounts" + Sep + "Transfers" + Sep + "Transfer between accounts";
    // damaged.svm holds a "Balance" too, before the entry that cannot be read.
    QTest::newRow("word") << "balance" << QStringList{balance};
    QTest::newRow("capitals") << "BALANCE" << QStringList{balance};
    QTest::newRow("part of a word") << "alan" << QStringList{balance};
    QTest::newRow("plain letters find accents") << "cafe" << QStringList{creme};
    QTest::newRow("accents find capitals") << QString::fromUtf8("café") << QStringList{creme};
    QTest::newRow("words in any order") << "creme cafe" << QStringList{creme};
    QTest::newRow("service and entry") << "bank balance" << QStringList{balance};
    QTest::newRow("parent and entry")
        << "transfers pay"
        << QStringList{"First Bank" + Sep + "Accounts" + Sep + "Transfers" + Sep + "Pay a bill"};
    QTest::newRow("a menu, not all beneath it")
        << "accounts" << QStringList{"First Bank" + Sep + "Accounts", between};
    QTest::newRow("deep entry") << "marine"
                                << QStringList{"Weather Line" + Sep + "Forecast" + Sep +
                                               "Tomorrow" + Sep + "Marine forecast"};
    QTest::newRow("accented menu and its entry")
        << "reserv"
        << QStringList{QString::fromUtf8("Café Rouge") + Sep + QString::fromUtf8("Réservations"),
                       QString::fromUtf8("Café Rouge") + Sep + QString::fromUtf8("Réservations") +
                           Sep + QString::fromUtf8("Réserver une table")};
    // The query here contains the separators as well, and they must not keep the entry from being
    // found.
    QTest::newRow("hit text pasted back") << balance << QStringList{balance};
    QTest::newRow("one word missing") << "balance zebra" << QStringList{};
    QTest::newRow("no match") << "zebra" << QStringList{};
    QTest::newRow("service name alone") << "weather" << QStringList{};
    // Service, menu and entry texts must stay apart in the index: "Café Rouge" followed directly
    // by "Menu du jour" would otherwise contain "rougemenu".
    QTest::newRow("not across two parts") << "rougemenu" << QStringList{};
    QTest::newRow("not across two entries") << "balancetransfers" << QStringList{};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("blanks") << " \t " << QStringList{};
}

void TestSearch::searches() {
    QFETCH(QString, query);
    QTEST(texts(m_index.find(query, -1)), "hits");
}

void TestSearch::hitNamesItsPlace() {
    const QVector<SearchHit> hits = m_index.find(QStringLiteral("pay bill"), 10);
    QCOMPARE(hits.size(), 1);
    const SearchHit& h = hits[0];
    QCOMPARE(h.service, QStringLiteral("First Bank"));
    QCOMPARE(h.fileName, QStringLiteral("bank.svm"));
    QCOMPARE(h.entryIndex, 4);
    // The path holds the file's entry indexes from the top menu down to the hit itself, so its
    // last element equals entryIndex, and descriptions runs parallel to it.
    QCOMPARE(h.path, (QVector<int>{0, 2, 4}));
    QCOMPARE(h.descriptions, (QStringList{"Accounts", "Transfers", "Pay a bill"}));
}

void TestSearch::limit() {
    const QVector<SearchHit> hits = m_index.find(QStringLiteral("o"), 3);
    QCOMPARE(hits.size(), 3);
    // The limit cuts the list, not the count. The letter "o" occurs in three entries of the bank,
    // two of the café and four of the weather line, which makes 9.
    QCOMPARE(m_index.lastMatchCount(), 9);
    QCOMPARE(texts(hits), texts(m_index.find(QStringLiteral("o"), -1).mid(0, 3)));
    // A limit of 0 returns nothing yet still counts the matches, whereas -1 means no limit.
    QVERIFY(m_index.find(QStringLiteral("o"), 0).isEmpty());
    QCOMPARE(m_index.lastMatchCount(), 9);
}

// Typing, deleting and typing on: each query finds what it finds on an index without a
// history, so the narrowing of a growing query loses nothing and lets nothing in.
void TestSearch::typingNarrowsToTheSameHits() {
    SearchIndex fresh;
    QVERIFY(buildAndWait(fresh, m_dir.path()));
    // The steps grow a word, shorten it, add a blank, begin a second word and start over. A longer
    // query can also gain hits: "acc" does not find "Transfers", but "acc tr" does, because "acc"
    // is in its parent and "tr" in the entry. Narrowing from the previous hits alone would lose
    // it.
    const QStringList typed = {
        "t",       "tr",       "tra",       "tran",  "trans", "transf", "trans",   "trans ",
        "trans a", "trans ac", "trans acc", "a",     "ac",    "acc",    "acc t",   "acc tr",
        "r",       "re",       "res",       "rese",  "bank",  "bank b", "bank ba", "bank bal",
        "e",       "e o",      "e or",      "e ore", "for",   "fore m", "fore"};
    for (const QString& q : typed) {
        const QStringList incremental = texts(m_index.find(q, -1));
        fresh.find(QString(), -1); // forget the last query
        QCOMPARE(incremental, texts(fresh.find(q, -1)));
    }
}

void TestSearch::unreadableFilesReportedOnce() {
    SearchIndex index;
    QSignalSpy unreadable(&index, &SearchIndex::unreadable);
    QSignalSpy progress(&index, &SearchIndex::progress);
    QVERIFY(buildAndWait(index, m_dir.path()));
    const QStringList expected = {"damaged.svm", "short.svm"};
    // One signal carries the whole sorted list, rather than one signal for each file. The empty
    // file and the one with only a header are not reported.
    QCOMPARE(unreadable.count(), 1);
    QCOMPARE(unreadable.at(0).at(0).toStringList(), expected);
    QCOMPARE(index.unreadableFiles(), expected);
    QCOMPARE(index.fileCount(), 7); // the *.svm files, notes.txt not among them
    QCOMPARE(index.filesRead(), 7);
    QCOMPARE(progress.last(), (QList<QVariant>{7, 7}));
    // 6 entries from the bank, 5 from the café and 4 from the weather line. The complete "Balance"
    // in damaged.svm is not counted, since a file that fails partway contributes nothing.
    QCOMPARE(index.entryCount(), 15);
}

void TestSearch::emptyFolders_data() {
    QTest::addColumn<bool>("exists");
    QTest::newRow("empty folder") << true;
    QTest::newRow("missing folder") << false;
}

// With nothing to read, the index must still become ready and report progress once as 0 of 0, or a
// caller waiting for either would hang. The text file holds a matching word to show that it is not
// searched.
void TestSearch::emptyFolders() {
    QFETCH(bool, exists);
    QTemporaryDir dir;
    const QString folder = exists ? dir.path() : dir.filePath(QStringLiteral("gone"));
    if (exists) writeFile(dir.filePath(QStringLiteral("notes.txt")), "Balance");
    SearchIndex index;
    QSignalSpy unreadable(&index, &SearchIndex::unreadable);
    QSignalSpy progress(&index, &SearchIndex::progress);
    QVERIFY(buildAndWait(index, folder));
    QCOMPARE(index.fileCount(), 0);
    QCOMPARE(index.entryCount(), 0);
    QCOMPARE(unreadable.count(), 0);
    QCOMPARE(progress.count(), 1);
    QCOMPARE(progress.at(0), (QList<QVariant>{0, 0}));
    QVERIFY(index.find(QStringLiteral("balance"), 10).isEmpty());
}

void TestSearch::readsOffTheCallersThread() {
    // The list and its mutex are declared before the index so that they outlive it, because the
    // hook uses both by reference from the reading threads.
    QList<QThread*> threads;
    QMutex lock;
    SearchIndex index;
    index.setFileHook([&](const QString&) {
        QMutexLocker locker(&lock);
        threads << QThread::currentThread();
    });
    QSignalSpy ready(&index, &SearchIndex::ready);
    QSignalSpy progress(&index, &SearchIndex::progress);
    index.build(m_dir.path());
    // Nothing comes from within build(): the window goes on at once.
    QCOMPARE(progress.count(), 0);
    QVERIFY(ready.wait(20000));
    QMutexLocker locker(&lock);
    QCOMPARE(threads.size(), 7);
    for (QThread* t : threads)
        QVERIFY(t != QThread::currentThread());
}

// The entries read so far can be searched while the rest is still being read.
void TestSearch::searchableWhileReading() {
    QSemaphore reachedSecond, goOn;
    SearchIndex index;
    // Batches of one file let the entries of bank.svm arrive on their own while the reader is held
    // at cafe.svm, the second file by name.
    index.setBatchFiles(1);
    index.setFileHook([&](const QString& path) {
        if (path.endsWith(QStringLiteral("/cafe.svm"))) {
            reachedSecond.release();
            goOn.acquire();
        }
    });
    QSignalSpy progress(&index, &SearchIndex::progress);
    QSignalSpy ready(&index, &SearchIndex::ready);
    // A failed check must not leave the reader waiting: the index waits for it when it goes.
    // (A permit left over after the release below harms nothing.)
    const auto release = qScopeGuard([&goOn] { goOn.release(); });
    index.build(m_dir.path());
    // This blocks without running the event loop; the QTRY_VERIFY that follows runs it while
    // polling, so the progress report for the first file can be delivered.
    QVERIFY(reachedSecond.tryAcquire(1, 20000));
    QTRY_VERIFY(!progress.isEmpty() && progress.last().at(0).toInt() == 1);
    QVERIFY(!index.isReady());
    QCOMPARE(index.filesRead(), 1);
    QCOMPARE(texts(index.find(QStringLiteral("balance"), -1)),
             QStringList{"First Bank" + Sep + "Accounts" + Sep + "Balance"});
    // Besides finding nothing yet, this leaves "marine" as the last query, so the repeat after the
    // read would expose an old empty result being reused.
    QVERIFY(index.find(QStringLiteral("marine"), -1).isEmpty());
    goOn.release();
    QVERIFY(ready.wait(20000));
    // The same query again, now over every file: the entries added since are searched too.
    QCOMPARE(index.find(QStringLiteral("marine"), -1).size(), 1);
    QCOMPARE(index.find(QStringLiteral("marine f"), -1).size(), 1);
}

void TestSearch::rebuildDropsTheOldRead() {
    QTemporaryDir other;
    writeFile(other.filePath(QStringLiteral("taxi.svm")),
              phoneFile("Taxi", {{0, "Book a cab"}, {0, "Cancel"}}));
    SearchIndex index;
    QSignalSpy ready(&index, &SearchIndex::ready);
    QSignalSpy unreadable(&index, &SearchIndex::unreadable);
    index.build(m_dir.path());
    // The second build() follows before the event loop has run. Nothing of the first may surface:
    // no second ready, no report of its damaged.svm and none of its entries.
    index.build(other.path());
    QVERIFY(ready.wait(20000));
    QCOMPARE(ready.count(), 1);
    QCOMPARE(unreadable.count(), 0);
    QCOMPARE(index.fileCount(), 1);
    QVERIFY(index.find(QStringLiteral("balance"), -1).isEmpty());
    QCOMPARE(texts(index.find(QStringLiteral("cab"), -1)),
             QStringList{"Taxi" + Sep + "Book a cab"});
}

void TestSearch::hitMatchesEntries() {
    const QVector<SearchHit> hits = m_index.find(QStringLiteral("pay bill"), 1);
    QCOMPARE(hits.size(), 1);
    QVector<CommandEntry> entries;
    QVERIFY(ReadCommandEntries(m_dir.filePath(QStringLiteral("bank.svm")), entries, nullptr) > 0);
    QVERIFY(HitMatchesEntries(hits[0], entries));
    // The hit's path is 0, 2, 4, so renaming entry 2 changes a menu above it, and that alone must
    // make the hit stale.
    QVector<CommandEntry> renamed = entries;
    renamed[2].Description = QStringLiteral("Payments");
    QVERIFY(!HitMatchesEntries(hits[0], renamed));
    QVector<CommandEntry> moved = entries;
    moved[4].Level = 1;
    QVERIFY(!HitMatchesEntries(hits[0], moved));
    // Only three entries remain while the hit points at index 4; the check must answer false
    // instead of reading past the end.
    QVERIFY(!HitMatchesEntries(hits[0], entries.mid(0, 3)));
}

// The index reads a file's bytes once, field by field, and must see what ReadCommandEntries
// and ReadServiceHeaders see in it: the same entries with the same descriptions and levels,
// or none when they cannot read it.
void TestSearch::readsAsThePhoneFileReader_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray header = "\"Quay Service\",\"555\",\"a.abc\",\"b.bmp\"\r\n";
    QTest::newRow("plain") << header + "0,\"Qa\",\"1\",0,0,0,0\r\n1,\"Qb\",\"2\",0,0,0,0\r\n";
    QTest::newRow("fields over several lines")
        << header + "0,\r\n\"Qa\",\r\n\r\n\"1\",0,\n0,0,0\r\n";
    QTest::newRow("blank lines and blanks")
        << header + "\r\n\r\n  0 , \"Qa\" ,\"1\",0,0,0,0\r\n\r\n";
    QTest::newRow("unquoted with trailing blanks") << header + "0, Qa  b \t,\"1\",0,0,0,0\r\n";
    QTest::newRow("text after the closing quote") << header + "0,\"Qa\"junk,\"1\",0,0,0,0\r\n";
    QTest::newRow("closing quote missing")
        << header + "0,\"Qa b\r\n\"1\",0,0,0,0\r\n2,\"Qc\",\"1\",0,0,0,0\r\n";
    QTest::newRow("lone CR and LF line ends")
        << header + "0,\"Qa\",\"1\",0,0,0,0\r1,\"Qb\",\"1\",0,0,0,0\n";
    QTest::newRow("blanks kept inside a description")
        << header + "0,\"  Qa   b  \",\"1\",0,0,0,0\r\n";
    QTest::newRow("Windows-1252 letters")
        << header + "0,\"Q\x80 caf\xe9 \x93x\x94\",\"1\",0,0,0,0\r\n";
    QTest::newRow("odd levels") << header + "abc,\"Qa\",\"1\",0,0,0,0\r\n99999,\"Qb\",\"1\",0,0,0,"
                                            "0\r\n-3,\"Qc\",\"1\",0,0,0,0\r\n"
                                            "2,\"Qd\",\"1\",0,0,0,0\r\n";
    QTest::newRow("secret mark after the last number")
        << header + "0,\"Qa\",\"1234\",0,0,0,0 S\r\n";
    QTest::newRow("empty service name") << QByteArray("\"\",\"555\",\"a.abc\",\"b.bmp\"\r\n"
                                                      "0,\"Qa\",\"1\",0,0,0,0\r\n");
    QTest::newRow("header cut short") << QByteArray("\"Quay\",\"555\"\r\n");
    QTest::newRow("only blanks") << QByteArray("  \r\n ");
    QTest::newRow("last entry cut short") << header + "0,\"Qa\",\"1\",0,0,0,0\r\n0,\"Qb\",\"1\"";
    QTest::newRow("header only") << header;
}

void TestSearch::readsAsThePhoneFileReader() {
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quay.svm"));
    QVERIFY(writeFile(path, bytes));
    PhoneFileProblems problems;
    QVector<CommandEntry> entries;
    bool failed = false;
    ReadCommandEntries(path, entries, &problems, &failed);
    // Either a failure or a noted problem makes the file unreadable, and the index must then list
    // it and hold as many entries as the reader returned.
    const bool readable = !failed && problems.isEmpty();

    SearchIndex index;
    QVERIFY(buildAndWait(index, dir.path()));
    QCOMPARE(index.unreadableFiles().isEmpty(), readable);
    QCOMPARE(index.entryCount(), int(entries.size()));
    const QVector<SearchHit> hits = index.find(QStringLiteral("q"), -1);
    QCOMPARE(hits.size(), entries.size());
    // Without entries there are no hits to carry a service name, so the header comparison below
    // has nothing to check.
    if (entries.isEmpty()) return;
    QVector<ServiceHeader> headers(1);
    headers[0].FileName = path;
    // ReadServiceHeaders needs a list to fill, but the test takes the name from headers[0], so the
    // target ignores its calls.
    class Capture : public ServiceListTarget {
    public:
        void addServiceItem(const QString&, int) override {}
        void selectServiceItem(int) override {}
    } capture;
    ReadServiceHeaders(capture, headers, -1, nullptr);
    // A service with an empty name is shown under its file name, here "quay.svm".
    const QString service =
        headers[0].Service.isEmpty() ? QStringLiteral("quay.svm") : headers[0].Service;
    for (qsizetype i = 0; i < hits.size(); ++i) {
        QCOMPARE(hits[i].entryIndex, int(i));
        QCOMPARE(hits[i].descriptions.last(), entries[i].Description);
        QCOMPARE(hits[i].service, service);
        QVERIFY(HitMatchesEntries(hits[i], entries));
    }
}

// A core application without a GUI is enough, since the tests need only an event loop to deliver
// the index's signals.
QTEST_GUILESS_MAIN(TestSearch)
#include "test_search.moc"
