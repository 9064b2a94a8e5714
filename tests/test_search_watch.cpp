// The search index following its folder while it is open: files written by another process,
// written over in place, replaced, removed, and the order of the results once files come in
// out of order; and the search bar showing such a change without being asked.
#include "core/search.h"
#include "ui/dialer/searchpanel.h"
#include "core/fieldreader.h"

#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray phoneFile(const QString& service, const QStringList& topEntries) {
    QByteArray out =
        "\"" + toWindows1252(service) + "\",\"555 0100\",\"standard.abc\",\"buttons.bmp\"\r\n";
    for (const QString& e : topEntries)
        out += "0,\"" + toWindows1252(e) + "\",\"1\",0,0,0,0\r\n";
    return out;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Another program writes the bytes, as a user's editor or a copy would.
bool writeByProcess(const QString& path, const QByteArray& bytes, bool append) {
    QProcess sh;
    sh.start(QStringLiteral("/bin/sh"),
             {QStringLiteral("-c"),
              append ? QStringLiteral("cat >> \"$0\"") : QStringLiteral("cat > \"$0\""), path});
    if (!sh.waitForStarted()) return false;
    sh.write(bytes);
    sh.closeWriteChannel();
    return sh.waitForFinished() && sh.exitStatus() == QProcess::NormalExit && sh.exitCode() == 0;
}

QStringList texts(const QVector<SearchHit>& hits) {
    QStringList out;
    for (const SearchHit& h : hits)
        out << h.text;
    return out;
}

const QString Sep = QStringLiteral(" \u203A ");

} // namespace

class TestSearchWatch : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void changesByAnotherProcess();
    void replacedAndRemoved();
    void orderOfFilesAddedLater_data();
    void orderOfFilesAddedLater();
    void unreadableAfterAChange();
    void panelShowsAChange();

private:
    bool waitForChange();
    QTemporaryDir* m_dir = nullptr;
    SearchIndex* m_index = nullptr;
};

void TestSearchWatch::init() {
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    QVERIFY(writeFile(m_dir->filePath("bank.svm"), phoneFile("First Bank", {"Balance", "Loans"})));
    QVERIFY(writeFile(m_dir->filePath("taxi.svm"), phoneFile("Taxi", {"Book a cab"})));
    m_index = new SearchIndex;
    m_index->setSettleMs(0);
    QSignalSpy ready(m_index, &SearchIndex::ready);
    m_index->build(m_dir->path());
    QVERIFY(ready.wait(20000));
    QVERIFY(m_index->isWatching());
}

void TestSearchWatch::cleanup() {
    delete m_index;
    delete m_dir;
}

bool TestSearchWatch::waitForChange() {
    QSignalSpy changed(m_index, &SearchIndex::changed);
    return changed.wait(10000);
}

// Only the file that changed is read again, and the index never starts over.
void TestSearchWatch::changesByAnotherProcess() {
    QSignalSpy ready(m_index, &SearchIndex::ready);
    QVERIFY(writeByProcess(m_dir->filePath("ferry.svm"),
                           phoneFile("Harbour Ferry", {"Timetable", "Balance of tickets"}), false));
    QTRY_COMPARE_WITH_TIMEOUT(texts(m_index->find("timetable", -1)),
                              QStringList{"Harbour Ferry" + Sep + "Timetable"}, 10000);
    QCOMPARE(m_index->fileCount(), 3);
    // Written over in place: the folder itself does not change.
    QVERIFY(
        writeByProcess(m_dir->filePath("taxi.svm"), "0,\"Lost property\",\"2\",0,0,0,0\r\n", true));
    QTRY_COMPARE_WITH_TIMEOUT(texts(m_index->find("lost", -1)),
                              QStringList{"Taxi" + Sep + "Lost property"}, 10000);
    QCOMPARE(texts(m_index->find("balance", -1)),
             (QStringList{"First Bank" + Sep + "Balance",
                          "Harbour Ferry" + Sep + "Balance of tickets"}));
    QCOMPARE(m_index->filesUpdated(), 2);
    QCOMPARE(m_index->entryCount(), 6);
    QCOMPARE(ready.count(), 0);
}

void TestSearchWatch::replacedAndRemoved() {
    // Saved as the program saves: a new file put in the old one's place.
    QSaveFile save(m_dir->filePath("bank.svm"));
    QVERIFY(save.open(QIODevice::WriteOnly));
    save.write(phoneFile("First Bank", {"Savings", "Loans"}));
    QVERIFY(save.commit());
    QTRY_VERIFY_WITH_TIMEOUT(!m_index->find("savings", -1).isEmpty(), 10000);
    QVERIFY(m_index->find("balance", -1).isEmpty());
    QCOMPARE(m_index->find("loans", -1).size(), 1);
    QCOMPARE(m_index->lastMatchCount(), 1);

    QVERIFY(QFile::remove(m_dir->filePath("taxi.svm")));
    QTRY_VERIFY_WITH_TIMEOUT(m_index->find("cab", -1).isEmpty(), 10000);
    QCOMPARE(m_index->fileCount(), 1);
    QCOMPARE(m_index->entryCount(), 2);
    QCOMPARE(m_index->find("a", -1).size(), 2);
}

void TestSearchWatch::orderOfFilesAddedLater_data() {
    QTest::addColumn<int>("bulk");
    // Few hits are sorted; many are taken file by file in the order of the service list.
    QTest::newRow("few hits") << 3;
    QTest::newRow("many hits") << 5000;
}

void TestSearchWatch::orderOfFilesAddedLater() {
    QFETCH(int, bulk);
    QStringList many;
    for (int i = 0; i < bulk; ++i)
        many << QStringLiteral("Fare %1").arg(i);
    QVERIFY(writeFile(m_dir->filePath("m.svm"), phoneFile("Middle", many)));
    QVERIFY(waitForChange());
    // Listed before and between the files already read; the name decides, not the case.
    QVERIFY(writeFile(m_dir->filePath("A.svm"), phoneFile("Airport", {"Fare to town"})));
    QVERIFY(writeFile(m_dir->filePath("c.svm"), phoneFile("Coach", {"Fare", "Fares"})));
    QTRY_COMPARE_WITH_TIMEOUT(m_index->fileCount(), 5, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(m_index->find("fare", -1).size(), bulk + 3, 10000);
    const QStringList all = texts(m_index->find("fare", -1));
    QCOMPARE(all.first(), "Airport" + Sep + "Fare to town");
    QCOMPARE(all[1], "Coach" + Sep + "Fare");
    QCOMPARE(all[2], "Coach" + Sep + "Fares");
    QCOMPARE(all[3], "Middle" + Sep + "Fare 0");
    QCOMPARE(all.last(), "Middle" + Sep + QStringLiteral("Fare %1").arg(bulk - 1));
    QCOMPARE(texts(m_index->find("fare", 4)), all.mid(0, 4));
    QCOMPARE(m_index->lastMatchCount(), bulk + 3);
    // Two words, one in the service name: the file's entries in outline order.
    QCOMPARE(texts(m_index->find("middle fare", 2)), all.mid(3, 2));
}

void TestSearchWatch::unreadableAfterAChange() {
    QVERIFY(writeByProcess(m_dir->filePath("taxi.svm"), "0,\"Half", true));
    QTRY_VERIFY_WITH_TIMEOUT(m_index->find("cab", -1).isEmpty(), 10000);
    QCOMPARE(m_index->unreadableFiles(), QStringList{"taxi.svm"});
    QVERIFY(writeFile(m_dir->filePath("taxi.svm"), phoneFile("Taxi", {"Book a cab"})));
    QTRY_COMPARE_WITH_TIMEOUT(m_index->find("cab", -1).size(), 1, 10000);
    QVERIFY(m_index->unreadableFiles().isEmpty());
}

// The user looks at the results while someone else saves a file: the list follows.
void TestSearchWatch::panelShowsAChange() {
    SearchPanel panel;
    panel.index().setSettleMs(0);
    panel.setFolder(m_dir->path());
    QSignalSpy ready(&panel.index(), &SearchIndex::ready);
    panel.focusSearch();
    QVERIFY(ready.wait(20000));
    panel.box()->setText(QStringLiteral("balance"));
    QCOMPARE(texts(panel.hits()), QStringList{"First Bank" + Sep + "Balance"});
    QVERIFY(writeByProcess(m_dir->filePath("ferry.svm"),
                           phoneFile("Harbour Ferry", {"Balance of tickets"}), false));
    QTRY_COMPARE_WITH_TIMEOUT(panel.hits().size(), 2, 10000);
    QCOMPARE(panel.hits().last().text, "Harbour Ferry" + Sep + "Balance of tickets");
    // Focusing the box again does not read the folder afresh.
    panel.focusSearch();
    QCOMPARE(ready.count(), 1);
    QVERIFY(panel.index().isReady());
}

QTEST_MAIN(TestSearchWatch)
#include "test_search_watch.moc"
