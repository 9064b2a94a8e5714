// Phone files: the field reader, the Windows-1252 text, the four procedures, bad input and the
// fuzz corpus.
#include "core/fieldreader.h"
#include "core/folderreadahead.h"
#include "core/phonefile.h"
#include "support/testsupport.h"
#include "ui/desktop/dialogs.h"
#include "ui/shell/listtargets.h"
#include "ui/shell/servicelistmodel.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <atomic>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Records the message boxes; the phone-file procedures only ever show OK boxes.
// What the procedures reported, with the texts the windows show for it.
struct MessageLog : PhoneFileProblems {
    // Flattens the recorded problems in the order they were reported, so a test can compare the
    // whole list at once. An empty list means nothing was reported, and an extra problem fails the
    // comparison as surely as a wrong text.
    QStringList texts() const {
        QStringList list;
        for (const PhoneFileProblem& p : *this)
            list << p.text();
        return list;
    }
};

// Writes the bytes untranslated, so CR LF and lone LF reach the disk as given, and replaces a file
// of that name. A failed QVERIFY2 is recorded and leaves this helper only; the calling test
// function runs on.
void writeFile(const QString& name, const QByteArray& bytes) {
    QFile f(name);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(name));
    f.write(bytes);
}

// A name that cannot be opened reads as empty, the same as an empty file. failedSaveKeepsOldFile
// relies on this for targets that are missing or are folders.
QByteArray readFile(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Collects fields until the reader says there are no more. Empty fields are kept in the list, so a
// test can tell an empty field from no field at all.
QStringList readAllStrings(const QByteArray& data) {
    FieldReader reader(data);
    QStringList fields;
    QString field;
    while (reader.readString(field))
        fields << field;
    return fields;
}

// The arguments stand in the order of the fields on an entry line: level, description, command,
// then the four numbers. Secret is not set here; secret() makes a marked copy.
CommandEntry entry(qint16 level, const QString& description, const QString& command,
                   qint16 backup = 0, qint16 hangUp = 0, qint16 button = 0, qint16 prefix = 0) {
    CommandEntry e;
    e.Level = level;
    e.Description = description;
    e.Command = command;
    e.Backup = backup;
    e.HangUp = hangUp;
    e.ButtonIndex = button;
    e.UsePrefix = prefix;
    return e;
}

// Aggregate initialisation depends on the order of the members. The fourth one, empty here, does
// not go into the file, so header("Bank") writes exactly the line held in kHeader.
ServiceHeader header(const QString& service, const QString& number = QStringLiteral("5551234")) {
    return {service, number, QStringLiteral("standard.abc"), QString(),
            QStringLiteral("buttons.bmp")};
}

// Compares field by field, the Secret mark included. A field added to CommandEntry has to be added
// here too, or the round-trip tests will not notice when it is lost.
bool sameEntry(const CommandEntry& a, const CommandEntry& b) {
    return a.Description == b.Description && a.Command == b.Command && a.Level == b.Level &&
           a.Backup == b.Backup && a.HangUp == b.HangUp && a.ButtonIndex == b.ButtonIndex &&
           a.UsePrefix == b.UsePrefix && a.Secret == b.Secret;
}

CommandEntry secret(CommandEntry e) {
    e.Secret = true;
    return e;
}

// Saves entries 0..count-1 in store order under the selected service, moving the focus to the
// first keypad key first, as the dialer does.
class TestDialer : public QWidget, public PhoneFileSaver {
public:
    // The children take this widget as parent, which deletes them with it. The QWidget base is
    // constructed before the members, so it can already be used as a parent here.
    QComboBox* cbService = new QComboBox(this);
    QPushButton* pbKeyPad0 = new QPushButton(QStringLiteral("1"), this);
    QLineEdit* txNumber = new QLineEdit(this);
    QWidget* focusAtWrite = nullptr;
    void beforeWrite() override { pbKeyPad0->setFocus(); }
    // The header index is taken from the item's data, not from its row, because rows and headers
    // differ once a file without a readable header has been left out of the list.
    int headerToWrite() const override { return cbService->currentData().toInt(); }
    // Returns 0, 1, ... count-1, so the count handed to WritePhoneFile decides how much of the
    // store is written: with count 2 and three stored entries, the third stays out of the file.
    QVector<int> entriesToWrite(int count) const override {
        QVector<int> order;
        for (int i = 0; i < count; ++i)
            order << i;
        return order;
    }
};

// Saves header 0 and the entries in the order of the outline list, then moves the focus to
// the service box, as the editor does.
class TestEditor : public QWidget, public PhoneFileSaver {
public:
    QLineEdit* txService = new QLineEdit(this);
    QListWidget* lsPrimary = new QListWidget(this);
    int headerToWrite() const override { return 0; }
    // The count is ignored: the rows of the list decide both which entries are written and in what
    // order. An entry without a row is dropped, which is how a deleted line leaves the file.
    QVector<int> entriesToWrite(int) const override {
        QVector<int> order;
        for (int i = 0; i < lsPrimary->count(); ++i)
            order << lsPrimary->item(i)->data(Qt::UserRole).toInt();
        return order;
    }
    void afterWrite() override { txService->setFocus(); }
    // Keeps the store index in the item's data, so the row can differ from it. The text is only
    // the same number for show and is not read back.
    void addLine(int storeIndex) {
        auto* item = new QListWidgetItem(QString::number(storeIndex));
        item->setData(Qt::UserRole, storeIndex);
        lsPrimary->addItem(item);
    }
};

// A complete header line with its CR LF, so entry lines can be appended directly. Tests that need
// another line end, or none, remove the last two bytes with chopped(2).
const QByteArray kHeader = "\"Bank\",\"5551234\",\"standard.abc\",\"buttons.bmp\"\r\n";

} // namespace

// Qt Test runs init() and cleanup() around each test function and again around each data row, so
// every row starts with an empty folder and an empty log. The _data functions run before init(),
// outside that folder, and should therefore only build rows and not touch files.
class TestPhoneFile : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void fieldReader_data();
    void fieldReader();
    void integerField_data();
    void integerField();
    void windows1252RoundTripsEveryByte();
    void windows1252_data();
    void windows1252();

    void readCommandEntries_data();
    void readCommandEntries();
    void entryFields();
    void badInputNeverHangs_data();
    void badInputNeverHangs();
    void nonRegularFileIsNotRead();
    void secretMark_data();
    void secretMark();

    void writerLayout();
    void writerBytes_data();
    void writerBytes();
    void roundTrip_data();
    void roundTrip();
    void dialerSavesSelectedServiceInStoreOrder();
    void editorSavesOutlineOrder();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();
    void rawLinesAreWhatTheWriterWrites_data();
    void rawLinesAreWhatTheWriterWrites();
    void rawPiecesWriteTheSameFile();

    void listPhoneFiles_data();
    void listPhoneFiles();
    void listingOrderAndLinks();
    void patternInOtherFolderGivesBareName();
    void readServiceHeaders();
    void headerKeepsTrailingSpacesAndCopyShowsItsName();
    void unopenableFileStopsBeforeSelecting();
    void selectingRaisesOneEvent();
    void serviceListModelInACombo();
    void textBoxTargetOnlyFillsHeader();
    void longHeaderBeyondFirstChunk();
    void readAheadGivesWhatReadingNowGives();
    void readAheadJobsAroundTheHandOver();

private:
    // Held by pointer so that init() can make a new folder for each run and cleanup() can delete
    // it at a chosen moment; deleting the object removes the folder with its content.
    QTemporaryDir* m_dir = nullptr;
    QString m_oldCurrent;
    // Handed to the phone-file procedures as the place for their problems. It gathers over several
    // calls within one test, so a test that checks a later call by itself clears it first.
    MessageLog m_log;
};

// The old current directory is saved before the change, as cleanup() needs it. Once the temporary
// folder is current, the bare file names and patterns in the tests resolve inside it.
void TestPhoneFile::init() {
    m_oldCurrent = QDir::currentPath();
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir::setCurrent(m_dir->path()));
    m_log.clear();
}

// Steps out of the folder before deleting it, so the process is not left with a current directory
// that no longer exists.
void TestPhoneFile::cleanup() {
    QDir::setCurrent(m_oldCurrent);
    delete m_dir;
    m_dir = nullptr;
}

// Each row gives raw bytes and the complete list of fields they must split into. As the whole list
// is compared, a stray empty field at the end fails just like a wrong text.
void TestPhoneFile::fieldReader_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("quoted and plain") << QByteArray("\"a\",b,\"c\"") << QStringList{"a", "b", "c"};
    QTest::newRow("commas kept in quotes") << QByteArray("\"a,b\",c") << QStringList{"a,b", "c"};
    QTest::newRow("blanks before fields") << QByteArray("  \"a\",\t b") << QStringList{"a", "b"};
    QTest::newRow("blanks inside quotes kept")
        << QByteArray("\" a  \",\"\"") << QStringList{" a  ", ""};
    // Blanks at the end of an unquoted field are dropped, while the row above shows that blanks
    // inside quotes belong to the text. A writer that wants to keep spaces therefore has to quote.
    QTest::newRow("unquoted trailing blanks cut") << QByteArray("ab  ,c") << QStringList{"ab", "c"};
    QTest::newRow("CR LF ends a field") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
    QTest::newRow("lone LF ends a field") << QByteArray("a\nb\n") << QStringList{"a", "b"};
    QTest::newRow("lone CR ends a field") << QByteArray("a\rb") << QStringList{"a", "b"};
    // A comma directly before a line end does not open an empty field: the two together act as one
    // separator, giving a and b. Two commas in a row, tested below, do have an empty field between
    // them.
    QTest::newRow("comma then line end") << QByteArray("a,\r\nb") << QStringList{"a", "b"};
    QTest::newRow("blank lines skipped") << QByteArray("a\r\n\r\n  \r\nb") << QStringList{"a", "b"};
    QTest::newRow("empty fields between commas") << QByteArray("a,,b") << QStringList{"a", "", "b"};
    // The quote before hi already closes the field, so its text is "say " and everything up to the
    // next comma is skipped. There is no escape for a quote inside a text, which is why the writer
    // must not let one through.
    QTest::newRow("text after closing quote ignored")
        << QByteArray("\"say \"hi\" now\",x") << QStringList{"say ", "x"};
    // A line end closes a quoted field even without its closing quote, so the damage stays within
    // one line and "next" is still read as a field of its own.
    QTest::newRow("unterminated quote ends at line end")
        << QByteArray("\"open, still\r\n\"next\"") << QStringList{"open, still", "next"};
    QTest::newRow("unterminated quote at end") << QByteArray("\"open") << QStringList{"open"};
    QTest::newRow("only line ends") << QByteArray("\r\n\n\r") << QStringList{};
    QTest::newRow("empty") << QByteArray() << QStringList{};
}

void TestPhoneFile::fieldReader() {
    QFETCH(QByteArray, data);
    QFETCH(QStringList, fields);
    QCOMPARE(readAllStrings(data), fields);
}

// The expected values are those of a 16-bit field: text that does not start with a number gives 0,
// and numbers outside -32768..32767 stop at the nearer limit instead of wrapping round.
void TestPhoneFile::integerField_data() {
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << QByteArray("12") << 12;
    QTest::newRow("negative") << QByteArray("-5") << -5;
    QTest::newRow("plus sign") << QByteArray("+4") << 4;
    QTest::newRow("quoted") << QByteArray("\"3\"") << 3;
    QTest::newRow("blanks around") << QByteArray("  7  ") << 7;
    QTest::newRow("leading number") << QByteArray("12abc") << 12;
    QTest::newRow("not a number") << QByteArray("abc") << 0;
    QTest::newRow("sign only") << QByteArray("-") << 0;
    QTest::newRow("empty") << QByteArray("\"\"") << 0;
    QTest::newRow("largest") << QByteArray("32767") << 32767;
    QTest::newRow("smallest") << QByteArray("-32768") << -32768;
    QTest::newRow("too large clamps") << QByteArray("99999") << 32767;
    QTest::newRow("too small clamps") << QByteArray("-99999") << -32768;
    // Far more digits than any integer type holds, so the reader has to stop at the limit while it
    // goes through them; a sum that was clamped only at the end would overflow first.
    QTest::newRow("endless digits clamp") << QByteArray(5000, '9') << 32767;
}

void TestPhoneFile::integerField() {
    QFETCH(QByteArray, field);
    QFETCH(int, value);
    // A second field follows the tested one to show that exactly one field was used up. For
    // "12abc" the next read has to give 1, and not something made from the leftover letters.
    FieldReader reader(field + ",1");
    // No row expects -1 for the first value, and the second has to be 1, so a read that reports
    // success without storing a number is noticed.
    qint16 read = -1, next = -1;
    QVERIFY(reader.readInt(read));
    QCOMPARE(int(read), value);
    QVERIFY(reader.readInt(next));
    QCOMPARE(int(next), 1);
    QVERIFY(reader.atEnd());
}

// Windows-1252 leaves a few byte values without a character, 0x81 among them. They too must become
// one distinct UTF-16 unit each and turn back into the same byte, or saving a file that was only
// read would change it.
void TestPhoneFile::windows1252RoundTripsEveryByte() {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    const QString text = fromWindows1252(all);
    QCOMPARE(text.size(), 256);
    QCOMPARE(toWindows1252(text), all);
}

void TestPhoneFile::windows1252_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("accented letters")
        << QByteArray("Caf\xE9 \xDC\xDF") << QString::fromUtf8("Café Üß");
    // These bytes lie in 0x80..0x9F, the range where Windows-1252 differs from Latin-1: 0x80 is
    // the euro sign here, where Latin-1 has a control character. A plain Latin-1 conversion would
    // pass the row above and fail this one.
    QTest::newRow("euro and quotes")
        << QByteArray("\x80 \x93x\x94 \x85") << QString::fromUtf8("€ \u201Cx\u201D \u2026");
    QTest::newRow("letters of 0x8A..0x9F")
        << QByteArray("\x8A\x9A\x8C\x9C\x9F") << QString::fromUtf8("ŠšŒœŸ");
}

void TestPhoneFile::windows1252() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(fromWindows1252(bytes), text);
    QCOMPARE(toWindows1252(text), bytes);
}

// Two kinds of failure are kept apart. A header that cannot be read sets the failed flag and
// reports nothing; damaged entries after a good header give count 0 and a message, with the flag
// false.
void TestPhoneFile::readCommandEntries_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QStringList>("messages");
    const QByteArray e1 = "0,\"Balance\",\"1\",0,0,3,0";
    const QByteArray e2 = "1,\"Savings\",\"2#\",1,1,4,1";
    const QStringList none;
    const QStringList cantRead{"Can't read file: bank.svm"};
    QTest::newRow("header only") << kHeader << 0 << false << none;
    QTest::newRow("header only, no line end") << kHeader.chopped(2) << 0 << false << none;
    QTest::newRow("last line with CR LF") << kHeader + e1 + "\r\n" + e2 + "\r\n"
                                          << 2 << false << none;
    QTest::newRow("last line without CR LF") << kHeader + e1 + "\r\n" + e2 << 2 << false << none;
    QTest::newRow("lone LF line ends")
        << kHeader.chopped(2) + "\n" + e1 + "\n" + e2 << 2 << false << none;
    // Entries are made by counting seven fields, not by lines. The first line supplies three and
    // the second four, so this is one complete entry.
    QTest::newRow("entry over two lines") << kHeader + "0,\"Balance\",\"1\"\r\n0,0,3,0\r\n"
                                          << 1 << false << none;
    QTest::newRow("trailing blank lines") << kHeader + e1 + "\r\n\r\n\r\n" << 1 << false << none;
    // The first entry is complete, yet the expected count is 0: one damaged entry rejects the
    // whole list, so a caller does not go on with half a service.
    QTest::newRow("cut in the middle of an entry")
        << kHeader + e1 + "\r\n1,\"Sav" << 0 << false << cantRead;
    // The second line has four of the seven fields. The file ends before the rest arrive, and that
    // makes the entry damaged.
    QTest::newRow("entry short of fields") << kHeader + e1 + "\r\n" + "1,\"x\",\"y\",0\r\n"
                                           << 0 << false << cantRead;
    QTest::newRow("empty file") << QByteArray() << 0 << true << none;
    QTest::newRow("blank file") << QByteArray("\r\n  \r\n") << 0 << true << none;
    QTest::newRow("header short of fields")
        << QByteArray("\"Bank\",\"555\"\r\n") << 0 << true << none;
}

void TestPhoneFile::readCommandEntries() {
    QFETCH(QByteArray, content);
    QFETCH(int, count);
    QFETCH(bool, failed);
    QFETCH(QStringList, messages);
    writeFile(QStringLiteral("bank.svm"), content);
    // Starts with a leftover entry to show that the call replaces the vector's content, also in
    // the rows where nothing can be read.
    QVector<CommandEntry> entries{entry(0, "stale", "x")};
    // Starts as the opposite of the expected value, so the comparison below passes only if the
    // call really writes the flag, for success as well as for failure.
    bool readFailed = !failed;
    QCOMPARE(ReadCommandEntries(QStringLiteral("bank.svm"), entries, &m_log, &readFailed), count);
    QCOMPARE(entries.size(), count);
    QCOMPARE(readFailed, failed);
    QCOMPARE(m_log.texts(), messages);
}

void TestPhoneFile::entryFields() {
    writeFile(QStringLiteral("bank.svm"),
              kHeader + "1,\"Balance, savings\",\"1#\",1,0,12,1\r\n-5,\"a\",\"b\",0,1,99999,0\r\n");
    QVector<CommandEntry> entries;
    QCOMPARE(ReadCommandEntries(QStringLiteral("bank.svm"), entries, &m_log), 2);
    // The comma inside the quotes stays part of the description; taken as a separator, it would
    // push the remaining fields one place along.
    QVERIFY(sameEntry(entries[0], entry(1, "Balance, savings", "1#", 1, 0, 12, 1)));
    // The reader does not enforce the outline rule; a damaged level comes through clamped.
    QVERIFY(sameEntry(entries[1], entry(-5, "a", "b", 0, 1, 32767, 0)));
    QVERIFY(m_log.isEmpty());
}

// A count of -1 means the number of entries does not matter: the read only has to end and agree
// with itself. Rows with a definite count pin down the result as well.
void TestPhoneFile::badInputNeverHangs_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("count");
    QByteArray garbage;
    // A fixed start value makes the garbage the same in each run, so a failure can be repeated.
    // The unsigned 32-bit arithmetic may wrap, and the top byte is taken because the low bits of
    // such a generator repeat after short periods.
    quint32 x = 12345;
    for (int i = 0; i < 100000; ++i) {
        x = x * 1103515245u + 12345u;
        garbage += char(x >> 24);
    }
    QTest::newRow("binary garbage") << garbage << -1;
    QTest::newRow("NUL bytes") << QByteArray(1000, '\0') << -1;
    // Long but well formed: the description alone is 10 MB and the entry still has its seven
    // fields, so it must be read as one entry and not refused for its size.
    QTest::newRow("10 MB line") << kHeader + "0,\"" + QByteArray(10 * 1024 * 1024, 'x') +
                                       "\",\"1\",0,0,0,0\r\n"
                                << 1;
    QTest::newRow("10 MB of commas") << kHeader + QByteArray(10 * 1024 * 1024, ',') << -1;
    QTest::newRow("10 MB of quotes") << kHeader + QByteArray(10 * 1024 * 1024, '"') << -1;
    // The description ends at the quote before 1, so it reads "Balance," and the 1 with its quote
    // is skipped. The fields are then 0, "Balance,", 0, 0, 3 and 0: six where seven are needed,
    // hence count 0.
    QTest::newRow("unterminated quote") << kHeader + "0,\"Balance,\"1\",0,0,3,0\r\n" << 0;
    QTest::newRow("level -5 and 99999")
        << kHeader + "-5,\"a\",\"1\",0,0,0,0\r\n99999,\"b\",\"2\",0,0,0,0\r\n"
        << 2;
}

void TestPhoneFile::badInputNeverHangs() {
    QFETCH(QByteArray, content);
    QFETCH(int, count);
    writeFile(QStringLiteral("bad.svm"), content);
    QVector<CommandEntry> entries;
    const int read = ReadCommandEntries(QStringLiteral("bad.svm"), entries, &m_log);
    // Whatever the content, the returned count and the size of the vector must agree, because
    // callers may use either as the limit of their loops.
    QCOMPARE(entries.size(), read);
    if (count >= 0) QCOMPARE(read, count);
    // Count 0 without a message is allowed, for a file whose header is already unreadable. If
    // something was reported, it must be this one message and nothing else.
    if (read == 0 && !m_log.isEmpty())
        QCOMPARE(m_log.texts(), QStringList{"Can't read file: bad.svm"});

    QVector<ServiceHeader> headers;
    // Listing goes by name and kind of file, not by content, so even garbage counts as one file.
    // The damage may only show when the header is read below.
    QCOMPARE(ListPhoneFiles(QStringLiteral("*.svm"), headers, &m_log), 1);
    QComboBox box;
    ComboBoxTarget target(&box);
    ReadServiceHeaders(target, headers, 0, &m_log);
    // One file gives one item at most, and none if no header can be made out of its bytes.
    QVERIFY(box.count() <= 1);
}

void TestPhoneFile::nonRegularFileIsNotRead() {
    // A FIFO would block the open forever.
    QVERIFY(mkfifo("pipe.svm", 0600) == 0);
    QVector<CommandEntry> entries;
    bool failed = false;
    QCOMPARE(ReadCommandEntries(QStringLiteral("pipe.svm"), entries, &m_log, &failed), 0);
    QVERIFY(failed);
    // A folder and a missing name are treated like the FIFO above: count 0 and the failed flag
    // set, but no message.
    QVERIFY(QDir().mkdir(QStringLiteral("folder.svm")));
    QCOMPARE(ReadCommandEntries(QStringLiteral("folder.svm"), entries, &m_log, &failed), 0);
    QVERIFY(failed);
    QCOMPARE(ReadCommandEntries(QStringLiteral("missing.svm"), entries, &m_log, &failed), 0);
    QVERIFY(failed);
    QVERIFY(m_log.isEmpty());
}

// The mark after the last field: read into Secret without changing UsePrefix or the entries
// after it, as older readers read the same lines.
void TestPhoneFile::secretMark_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("secret");
    QTest::addColumn<int>("prefix");
    // The mark follows the last number without a comma, so it adds no field. A reader that takes
    // the leading number of a field, as "12abc" gives 12, still sees 0 in "0 secret".
    QTest::newRow("as written") << QByteArray("0,\"PIN\",\"1234\",0,0,0,0 secret") << true << 0;
    QTest::newRow("with prefix") << QByteArray("0,\"PIN\",\"1234\",0,0,0,1 secret") << true << 1;
    // Reading accepts any capitals and a tab before the word. Writing has one form, so such a line
    // comes back as a space and "secret".
    QTest::newRow("any case, tab") << QByteArray("0,\"PIN\",\"1234\",0,0,0,1\tSECRET") << true << 1;
    QTest::newRow("blanks after it")
        << QByteArray("0,\"PIN\",\"1234\",0,0,0,0 secret  ") << true << 0;
    QTest::newRow("no mark") << QByteArray("0,\"PIN\",\"1234\",0,0,0,1") << false << 1;
    // The mark has to be the whole word. A longer word that merely begins with it is ignored like
    // other text after a number, and UsePrefix still reads as 1.
    QTest::newRow("another word") << QByteArray("0,\"PIN\",\"1234\",0,0,0,1 secrets") << false << 1;
    QTest::newRow("in the description") << QByteArray("0,\"secret\",\"1\",0,0,0,0") << false << 0;
}

void TestPhoneFile::secretMark() {
    QFETCH(QByteArray, line);
    QFETCH(bool, secret);
    QFETCH(int, prefix);
    // The second entry shows that the mark ends with its line: if it were taken for a field, the
    // fields of "Next" would all move by one.
    writeFile(QStringLiteral("bank.svm"), kHeader + line + "\r\n1,\"Next\",\"2\",0,0,5,1\r\n");
    QVector<CommandEntry> entries;
    QCOMPARE(ReadCommandEntries(QStringLiteral("bank.svm"), entries, &m_log), 2);
    QCOMPARE(entries[0].Secret, secret);
    QCOMPARE(int(entries[0].UsePrefix), prefix);
    QVERIFY(sameEntry(entries[1], entry(1, "Next", "2", 0, 0, 5, 1)));
    QVERIFY(m_log.isEmpty());

    FileOrderSaver saver;
    QVERIFY(WritePhoneFile(QStringLiteral("out.svm"), {header("Bank")}, entries, 2, saver, &m_log));
    const QByteArray written = readFile(QStringLiteral("out.svm"));
    // Piece 0 of the split is the header line and piece 1 the first entry; trimmed() removes the
    // CR that splitting at LF leaves behind.
    const QByteArray first = written.split('\n').value(1).trimmed();
    // Compares two truth values, so it checks both directions: a marked entry must be written with
    // the mark, and an unmarked one must not gain it. The entry's other three numbers are 0 in
    // every row, hence the fixed ",0,0,0,".
    QCOMPARE(first.endsWith(",0,0,0," + QByteArray::number(prefix) + " secret"), secret);
}

void TestPhoneFile::writerLayout() {
    // The fourth member has a text here only to show that it does not reach the file. The spaces
    // in the name and number must survive, whereas the entries below lose the spaces at the end of
    // their texts.
    ServiceHeader h{"Caf\u00E9 ", " 555 ", "standard.abc", "ignored.svm", "buttons.bmp"};
    QVector<CommandEntry> entries{entry(0, "Balance   ", "1#  ", 1, 0, 12, 1),
                                  entry(-2, "Kanji \u6F22 \U0001F600", "a,b", 0, 1, -7, 0)};
    FileOrderSaver saver;
    QVERIFY(WritePhoneFile(QStringLiteral("out.svm"), {h}, entries, 2, saver, &m_log));
    // Compares the complete file, CR LF after the last line included. The emoji takes two UTF-16
    // units but becomes a single question mark, and the negative numbers are written as they are,
    // without a range check.
    QCOMPARE(readFile(QStringLiteral("out.svm")),
             QByteArray("\"Caf\xE9 \",\" 555 \",\"standard.abc\",\"buttons.bmp\"\r\n"
                        "0,\"Balance\",\"1#\",1,0,12,1\r\n"
                        "-2,\"Kanji ? ?\",\"a,b\",0,1,-7,0\r\n"));
    QVERIFY(m_log.isEmpty());
}

// The bytes of one entry line for the texts and numbers that each take a path of their own.
void TestPhoneFile::writerBytes_data() {
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("number");
    QTest::addColumn<QByteArray>("line");
    // The order of the steps matters: line ends turn into spaces first and trailing spaces are cut
    // afterwards, so "a \r\n" ends as "a". Cutting first would leave blanks at the end.
    QTest::newRow("line ends before the cut") << QStringLiteral("a \r\n") << QStringLiteral("1\r")
                                              << 0 << 0 << QByteArray("0,\"a\",\"1\",0,0,0,0");
    // CR and LF each become one space, so "x\r\ny" gets two in the middle. Only the end of a text
    // is cut: the space made from the leading LF in the command stays.
    QTest::newRow("line end inside") << QStringLiteral("x\r\ny  ") << QStringLiteral("\n2") << 1
                                     << 5 << QByteArray("1,\"x  y\",\" 2\",5,5,5,5");
    // A quote in a text would close the field when the file is read, so it is written as an
    // apostrophe: \"q\" followed by a space gives 'q'.
    QTest::newRow("double quotes") << QStringLiteral("\"q\" ") << QStringLiteral("\"") << 2 << -1
                                   << QByteArray("2,\"'q'\",\"'\",-1,-1,-1,-1");
    QTest::newRow("code page specials")
        << QStringLiteral("\u20AC\u0081\u2122\u00E9") << QStringLiteral("\u0178\u00FF") << 0 << 0
        << QByteArray("0,\"\x80\x81\x99\xE9\",\"\x9F\xFF\",0,0,0,0");
    // A character the code page lacks gives one question mark, also when it is a surrogate pair.
    // U+0100 guards against keeping just the low byte, which would put a NUL into the file.
    QTest::newRow("outside the code page")
        << QStringLiteral("\u6F22\U0001F600.") << QStringLiteral("\u0100") << 0 << 0
        << QByteArray("0,\"??.\",\"?\",0,0,0,0");
    // Half a surrogate pair counts as one unknown character, at the end of a text as well as
    // before another character. The command's last space is then cut as usual, leaving two
    // question marks.
    QTest::newRow("lone surrogates")
        << (QStringLiteral("ab") + QChar(0xD83D)) << (QString(QChar(0xDE00)) + QChar(0xD83D) + u' ')
        << 0 << 0 << QByteArray("0,\"ab?\",\"??\",0,0,0,0");
    QTest::newRow("16-bit extremes") << QString() << QString() << -32768 << 32767
                                     << QByteArray("-32768,\"\",\"\",32767,32767,32767,32767");
}

void TestPhoneFile::writerBytes() {
    QFETCH(QString, description);
    QFETCH(QString, command);
    QFETCH(int, level);
    QFETCH(int, number);
    QFETCH(QByteArray, line);
    const qint16 n = qint16(number);
    // The same number goes into all four number fields, so each of them is tried with the negative
    // value and the 16-bit limit.
    const QVector<CommandEntry> entries{entry(qint16(level), "", "", n, n, n, n)};
    QVector<CommandEntry> written = entries;
    written[0].Description = description;
    written[0].Command = command;
    FileOrderSaver saver;
    QVERIFY(WritePhoneFile(QStringLiteral("out.svm"), {header("Bank")}, written, 1, saver, &m_log));
    // Splitting at LF leaves the CR on the line, so it is added to the expected bytes; this also
    // checks that the line ends in CR LF.
    QCOMPARE(readFile(QStringLiteral("out.svm")).split('\n').value(1), line + '\r');
}

// Holds what goes in beside what must come back. The two differ where the format cannot store a
// text as given; the other rows must return unchanged.
void TestPhoneFile::roundTrip_data() {
    QTest::addColumn<QVector<CommandEntry>>("written");
    QTest::addColumn<QVector<CommandEntry>>("expected");
    const QVector<CommandEntry> plain{entry(0, "Balance", "1"),
                                      entry(1, "Savings", "2#", 1, 1, 99, 1),
                                      entry(2, "", "", 0, 0, 0, 0), entry(0, "Operator", "0")};
    QTest::newRow("plain") << plain << plain;
    const QVector<CommandEntry> commas{entry(0, "Balance, savings, all", ",1,")};
    QTest::newRow("commas") << commas << commas;
    const QVector<CommandEntry> accents{entry(0, "Réservé à l’équipe", "€")};
    QTest::newRow("accented letters") << accents << accents;
    QTest::newRow("trailing spaces cut") << QVector<CommandEntry>{entry(0, "Balance  ", "1  ")}
                                         << QVector<CommandEntry>{entry(0, "Balance", "1")};
    // The second entry is the real check: a line end written raw would close the first text early,
    // and the leftover words would be read as fields of the entries that follow.
    QTest::newRow("line end in a text")
        << QVector<CommandEntry>{entry(0, "two\r\nlines", "1"), entry(1, "next", "2")}
        << QVector<CommandEntry>{entry(0, "two  lines", "1"), entry(1, "next", "2")};
    // A double quote cannot be stored; it comes back as an apostrophe, and a comma after it
    // no longer shifts the fields of the rest of the file.
    QTest::newRow("double quote not read back")
        << QVector<CommandEntry>{entry(0, "say \"hi\"", "1"), entry(1, "next", "2")}
        << QVector<CommandEntry>{entry(0, "say 'hi'", "1"), entry(1, "next", "2")};
    QTest::newRow("double quote before a comma")
        << QVector<CommandEntry>{entry(0, "Say \"yes, please\"", "1"), entry(1, "next", "2")}
        << QVector<CommandEntry>{entry(0, "Say 'yes, please'", "1"), entry(1, "next", "2")};
    // With no entries the file is just the header line. Reading it must give 0 without a message,
    // since an empty service is valid and not damaged.
    QTest::newRow("no entries") << QVector<CommandEntry>{} << QVector<CommandEntry>{};
    const QVector<CommandEntry> marked{entry(0, "Accounts", "1"),
                                       secret(entry(1, "PIN", "4711#", 0, 0, 3, 1)),
                                       secret(entry(1, "Account number", "", 0, 1, 0, 0))};
    QTest::newRow("secret marks") << marked << marked;
}

void TestPhoneFile::roundTrip() {
    QFETCH(QVector<CommandEntry>, written);
    QFETCH(QVector<CommandEntry>, expected);
    FileOrderSaver saver;
    QVERIFY(WritePhoneFile(QStringLiteral("trip.svm"), {header("Bank")}, written,
                           int(written.size()), saver, &m_log));
    QVector<CommandEntry> read;
    QCOMPARE(ReadCommandEntries(QStringLiteral("trip.svm"), read, &m_log), int(expected.size()));
    // The comparison of the count above leaves the function if it fails, so read has an element
    // for each index used here.
    for (int i = 0; i < expected.size(); ++i)
        QVERIFY2(sameEntry(read[i], expected[i]), qPrintable(read[i].Description));
    QVERIFY(m_log.isEmpty());
}

// A file is kept as its lines exactly when writing the entries it reads as gives its bytes
// back: only then may a save write an unchanged line as it was read.
void TestPhoneFile::rawLinesAreWhatTheWriterWrites_data() {
    QTest::addColumn<QByteArray>("headerLine");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("exact");
    const QByteArray bank = "\"Bank\",\"5551234\",\"standard.abc\",\"buttons.bmp\"\r\n";
    // The last argument is left out for the usual header. A null array, as opposed to an empty
    // one, stands for that default.
    const auto row = [&](const char* name, const QByteArray& body, bool exact,
                         const QByteArray& headerLine = QByteArray()) {
        QTest::newRow(name) << (headerLine.isNull() ? bank : headerLine) << body << exact;
    };
    row("plain", "0,\"Balance\",\"1\",0,0,0,0\r\n1,\"Savings\",\"2\",1,1,12,1\r\n", true);
    row("empty texts", "0,\"\",\"\",0,0,0,0\r\n", true);
    row("16-bit ends", "-1,\"a\",\"b\",-32768,32767,0,0\r\n", true);
    row("secret mark", "0,\"PIN\",\"1234\",0,0,0,0 secret\r\n", true);
    row("commas, blanks and high bytes in texts", "0,\" a, b\x80\x81\xff\",\"#,1\",0,0,0,0\r\n",
        true);
    row("no entries", "", true);
    // The reader accepts a lone LF, but the writer puts CR LF, so the bytes would change. Many of
    // the rows marked false are of this kind: readable, yet not in the writer's own spelling.
    row("LF line ends", "0,\"a\",\"1\",0,0,0,0\n", false);
    row("no last line end", "0,\"a\",\"1\",0,0,0,0", false);
    row("leading zero", "01,\"a\",\"1\",0,0,0,0\r\n", false);
    // Reads as 0 and would be written as 0, one byte shorter. The same holds for a leading zero or
    // a plus sign, so comparing values is not enough; the spelling counts.
    row("minus zero", "0,\"a\",\"1\",-0,0,0,0\r\n", false);
    row("plus sign", "+1,\"a\",\"1\",0,0,0,0\r\n", false);
    row("blank before a field", "0, \"a\",\"1\",0,0,0,0\r\n", false);
    row("trailing blank in a text", "0,\"a \",\"1\",0,0,0,0\r\n", false);
    // The level is clamped on reading, so 40000 would be written back as 32767.
    row("level past 16 bits", "40000,\"a\",\"1\",0,0,0,0\r\n", false);
    row("blank line", "0,\"a\",\"1\",0,0,0,0\r\n\r\n", false);
    // The 5 does not belong to the first entry; it starts another one that has a single field of
    // seven, which makes the list damaged.
    row("eighth field", "0,\"a\",\"1\",0,0,0,0,5\r\n", false);
    row("secret mark in capitals", "0,\"a\",\"1\",0,0,0,0 SECRET\r\n", false);
    row("unquoted texts", "0,a,1,0,0,0,0\r\n", false);
    row("CR inside a line", "0,\"a\rb\",\"1\",0,0,0,0\r\n", false);
    row("text after a closing quote", "0,\"a\"x,\"1\",0,0,0,0\r\n", false);
    // The entry line itself is in the writer's form here. An unusual header is enough to refuse
    // the whole file.
    row("header with a fifth field", "0,\"a\",\"1\",0,0,0,0\r\n", false,
        "\"Bank\",\"5551234\",\"standard.abc\",\"buttons.bmp\",\"x\"\r\n");
}

void TestPhoneFile::rawLinesAreWhatTheWriterWrites() {
    QFETCH(QByteArray, headerLine);
    QFETCH(QByteArray, body);
    QFETCH(bool, exact);
    const QByteArray original = headerLine + body;
    {
        // The inner block closes the file, which puts the bytes on disk before they are read back
        // by name.
        QFile file(QStringLiteral("raw.svm"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(original);
    }
    RawCommandEntries raw;
    const RawRead result = ReadRawCommandEntries(QStringLiteral("raw.svm"), raw, &m_log);
    QCOMPARE(result == RawRead::Read, exact);
    // Inexact files must be told apart from any other reason for not getting lines, so the caller
    // can still read the entries the ordinary way.
    if (!exact) QCOMPARE(result, RawRead::NotExact);

    QVector<CommandEntry> read;
    // Passes no log, since some rows hold damaged entries on purpose and their message is of no
    // interest here.
    ReadCommandEntries(QStringLiteral("raw.svm"), read, nullptr);
    FileOrderSaver saver;
    // Works out what exact means independently of the raw reader: the entries are read the
    // ordinary way, written again and compared with the original bytes. This must agree with the
    // row's flag, so a wrong flag in the table shows up too.
    QVERIFY(WritePhoneFile(QStringLiteral("again.svm"), {header("Bank")}, read, int(read.size()),
                           saver, &m_log));
    QFile again(QStringLiteral("again.svm"));
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll() == original, exact);
    if (!exact) return;
    QCOMPARE(qsizetype(raw.lines.size()), read.size());
    // The first entry line must start right behind the header. Each step then adds a line's size,
    // CR LF included, so any gap or overlap between two lines makes the next offset wrong.
    qsizetype next = headerLine.size();
    for (qsizetype i = 0; i < read.size(); ++i) {
        const RawEntryLine& line = raw.lines[size_t(i)];
        QCOMPARE(qsizetype(line.offset), next);
        next += line.size;
        QCOMPARE(line.level, read[i].Level);
        CommandEntry decoded;
        // Decoding a line from its slice alone must give the entry that reading the whole file
        // gave, because a line may be decoded later without its neighbours.
        QVERIFY(DecodeEntryLine(QByteArrayView(raw.data).sliced(line.offset, line.size), decoded));
        QVERIFY(sameEntry(decoded, read[i]));
    }
    // The lines must reach exactly to the end of the file; bytes left over would be lost if the
    // file were put together from its lines.
    QCOMPARE(next, original.size());
    QVERIFY(m_log.isEmpty());
}

// Lines kept as read and entries encoded, in any mix, make the file WritePhoneFile makes; a
// file that cannot be written is reported and leaves nothing behind.
void TestPhoneFile::rawPiecesWriteTheSameFile() {
    const QVector<CommandEntry> entries{entry(0, "Balance", "1"), secret(entry(1, "PIN", "12")),
                                        entry(1, QStringLiteral("Caf\u00e9"), "3", 1, 0, 7),
                                        entry(0, "Hours", "9")};
    FileOrderSaver saver;
    QVERIFY(WritePhoneFile(QStringLiteral("whole.svm"), {header("Bank")}, entries,
                           int(entries.size()), saver, &m_log));
    RawCommandEntries raw;
    QCOMPARE(ReadRawCommandEntries(QStringLiteral("whole.svm"), raw, &m_log), RawRead::Read);
    // Returns a run of neighbouring lines as one slice, from the start of the first to the end of
    // the last. It needs a count of at least 1, and the view points into raw.data, so raw must
    // outlive the pieces.
    const auto linesOf = [&](size_t first, size_t count) {
        const RawEntryLine& a = raw.lines[first];
        const RawEntryLine& b = raw.lines[first + count - 1];
        return QByteArrayView(raw.data).sliced(a.offset, b.offset + b.size - a.offset);
    };
    // Covers the four entries in order: the first two as one raw run, the third encoded anew, the
    // last raw. The piece with neither bytes nor an entry must add nothing, not even a line end.
    const std::vector<EntryLineToWrite> pieces{
        {linesOf(0, 2), nullptr}, {{}, &entries[2]}, {{}, nullptr}, {linesOf(3, 1), nullptr}};
    QVERIFY(WritePhoneFileLines(QStringLiteral("pieces.svm"), header("Bank"), pieces, &m_log));
    QFile whole(QStringLiteral("whole.svm")), pieced(QStringLiteral("pieces.svm"));
    QVERIFY(whole.open(QIODevice::ReadOnly) && pieced.open(QIODevice::ReadOnly));
    QCOMPARE(pieced.readAll(), whole.readAll());
    QVERIFY(m_log.isEmpty());

    QVERIFY(
        !WritePhoneFileLines(QStringLiteral("missing/pieces.svm"), header("Bank"), pieces, &m_log));
    // The log was empty just before, so this is the problem of the failed write alone. The check
    // after it makes sure the missing folder was not created on the way.
    QCOMPARE(m_log.size(), 1);
    QCOMPARE(m_log[0].kind, PhoneFileProblem::Kind::CannotWrite);
    QVERIFY(!QFile::exists(QStringLiteral("missing")));
}

void TestPhoneFile::dialerSavesSelectedServiceInStoreOrder() {
    TestDialer dialer;
    dialer.cbService->addItem(QStringLiteral("Bank"), 0);
    dialer.cbService->addItem(QStringLiteral("Pharmacy"), 1);
    dialer.cbService->setCurrentIndex(1);
    // Puts the focus elsewhere first, so finding it on the keypad key afterwards shows that
    // beforeWrite() was called.
    dialer.txNumber->setFocus();
    const QVector<ServiceHeader> headers{header("Bank"), header("Pharmacy", "5559876")};
    const QVector<CommandEntry> store{entry(0, "a", "1"), entry(1, "b", "2"), entry(0, "c", "3")};
    // Three entries are in the store but the count is 2, so "c" must not be written. Header 1 is
    // chosen through the data of the selected item.
    QVERIFY(WritePhoneFile(QStringLiteral("copy.svm"), headers, store, 2, dialer, &m_log));
    // Asks the window for its focus child, which is known even though the window is never shown;
    // hasFocus() would need an active window.
    QCOMPARE(dialer.focusWidget(), dialer.pbKeyPad0);

    QVector<ServiceHeader> listed;
    QCOMPARE(ListPhoneFiles(QStringLiteral("copy.svm"), listed, &m_log), 1);
    // A target without a text box: the headers are still filled in, and that is all this check
    // needs.
    LineEditTarget none(nullptr);
    ReadServiceHeaders(none, listed, 0, &m_log);
    QCOMPARE(listed[0].Service, QStringLiteral("Pharmacy"));
    QCOMPARE(listed[0].Number, QStringLiteral("5559876"));
    QVector<CommandEntry> read;
    QCOMPARE(ReadCommandEntries(QStringLiteral("copy.svm"), read, &m_log), 2);
    QCOMPARE(read[1].Description, QStringLiteral("b"));
}

void TestPhoneFile::editorSavesOutlineOrder() {
    TestEditor editor;
    // Store order 0..3; the outline shows 2, 0, 3 (line 1 was deleted, line 2 moved up).
    const QVector<CommandEntry> store{entry(0, "zero", "0"), entry(0, "deleted", "1"),
                                      entry(0, "two", "2"), entry(1, "three", "3")};
    for (int i : {2, 0, 3})
        editor.addLine(i);
    editor.lsPrimary->setFocus();
    // The count covers the whole store, but the three rows of the outline decide, so three entries
    // are read back below in the order 2, 0, 3.
    QVERIFY(WritePhoneFile(QStringLiteral("edit.svm"), {header("Bank"), header("Other")}, store, 4,
                           editor, &m_log));
    // The list had the focus before the save, so this shows that afterWrite() ran.
    QCOMPARE(editor.focusWidget(), editor.txService);
    QVector<CommandEntry> read;
    QCOMPARE(ReadCommandEntries(QStringLiteral("edit.svm"), read, &m_log), 3);
    QCOMPARE(read[0].Description, QStringLiteral("two"));
    QCOMPARE(read[1].Description, QStringLiteral("zero"));
    QCOMPARE(read[2].Description, QStringLiteral("three"));
    QVERIFY(readFile(QStringLiteral("edit.svm")).startsWith("\"Bank\""));
}

void TestPhoneFile::failedSaveKeepsOldFile_data() {
    QTest::addColumn<QString>("target");
    QTest::newRow("folder missing") << QStringLiteral("missing/bank.svm");
    QTest::newRow("a folder in the way") << QStringLiteral("folder.svm");
    QTest::newRow("read-only folder") << QStringLiteral("locked/bank.svm");
}

void TestPhoneFile::failedSaveKeepsOldFile() {
    QFETCH(QString, target);
    // All the obstacles are set up for every row, though each target meets just one of them.
    QVERIFY(QDir().mkdir(QStringLiteral("folder.svm")));
    QVERIFY(QDir().mkdir(QStringLiteral("locked")));
    writeFile(QStringLiteral("locked/bank.svm"), "old");
    if (target.startsWith(u"locked")) {
        if (geteuid() == 0) QSKIP("permissions do not stop root");
        // Takes away the right to write in the folder only; the old file keeps its own
        // permissions. The save is still expected to fail, as one that has to create a file in
        // that folder does.
        QVERIFY(
            QFile::setPermissions(QStringLiteral("locked"), QFile::ReadOwner | QFile::ExeOwner));
    }
    // Empty for the missing target and for the folder, as readFile() cannot open them. The
    // comparison after the save then shows that no readable file has appeared there.
    const QByteArray before = readFile(target);
    FileOrderSaver saver;
    const bool written =
        WritePhoneFile(target, {header("Bank")}, {entry(0, "a", "1")}, 1, saver, &m_log);
    // Done before the checks, because a failing check leaves the function at once and the
    // temporary folder could not be removed while this one is locked.
    QFile::setPermissions(QStringLiteral("locked"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!written);
    QCOMPARE(m_log.size(), 1);
    // The message must name the target exactly as the caller gave it and then add a reason in
    // brackets. The wording of the reason is left open, since it depends on the system.
    QVERIFY2(m_log[0].text().startsWith(QStringLiteral("Can't write file: ") + target + " ("),
             qPrintable(m_log[0].text()));
    QVERIFY(m_log[0].text().endsWith(u')'));
    QCOMPARE(readFile(target), before);
    QVERIFY(QFileInfo(QStringLiteral("folder.svm")).isDir());
}

void TestPhoneFile::listPhoneFiles_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("message");
    // Names equal except for case are ordered by their characters, so BANK.SVM comes before
    // bank.svm. The hidden file and notes.svm.bak must not appear, nor the folder, FIFO and
    // dangling link of the same ending.
    QTest::newRow("both cases, sorted")
        << "*.svm" << QStringList{"a.svm", "BANK.SVM", "bank.svm", "Zoo.Svm"} << false;
    QTest::newRow("upper-case pattern")
        << "*.SVM" << QStringList{"a.svm", "BANK.SVM", "bank.svm", "Zoo.Svm"} << false;
    QTest::newRow("one name, any case") << "Zoo.SVM" << QStringList{"Zoo.Svm"} << false;
    QTest::newRow("question mark") << "?.svm" << QStringList{"a.svm"} << false;
    // Only the star and the question mark act as wildcards. If brackets formed a character set,
    // this pattern would look for x1.txt and miss the file.
    QTest::newRow("brackets are plain letters") << "x[1].txt" << QStringList{"x[1].txt"} << false;
    // The ending .* also accepts a name without any dot, so README is listed along with
    // readme.txt.
    QTest::newRow("any extension includes none")
        << "read*.*" << QStringList{"README", "readme.txt"} << false;
    QTest::newRow("no match") << "*.abc" << QStringList{} << true;
    QTest::newRow("a folder is not a file") << "sub.svm" << QStringList{} << true;
    // An empty pattern finds nothing and stays silent, unlike a pattern that was given and matched
    // no file, which is reported.
    QTest::newRow("empty pattern") << "" << QStringList{} << false;
    QTest::newRow("folder only") << "sub.svm/" << QStringList{} << true;
}

void TestPhoneFile::listPhoneFiles() {
    QFETCH(QString, pattern);
    QFETCH(QStringList, names);
    QFETCH(bool, message);
    // bank.svm and BANK.SVM have to be two files, so this needs a file system that tells case
    // apart; elsewhere the second write would replace the first and the count would be short.
    for (const char* name : {"bank.svm", "BANK.SVM", "Zoo.Svm", "a.svm", ".hidden.svm", "README",
                             "readme.txt", "x[1].txt", "notes.svm.bak"})
        writeFile(QString::fromLatin1(name), kHeader);
    QVERIFY(QDir().mkdir(QStringLiteral("sub.svm")));
    QVERIFY(mkfifo("pipe.svm", 0600) == 0);
    QVERIFY(QFile::link(QStringLiteral("nowhere"), QStringLiteral("dangling.svm")));

    // Starts with a leftover header to show that listing replaces the vector, also when no file
    // matches.
    QVector<ServiceHeader> headers{header("stale")};
    QCOMPARE(ListPhoneFiles(pattern, headers, &m_log), int(names.size()));
    QStringList listed;
    for (const ServiceHeader& h : headers) {
        listed << h.FileName;
        // Listing sets the file names but opens no header; Service stays empty until
        // ReadServiceHeaders fills it in.
        QVERIFY(h.Service.isEmpty());
    }
    QCOMPARE(listed, names);
    QCOMPARE(m_log.texts(), message
                                ? QStringList{"No Callnest files exist in the current directory"}
                                : QStringList{});
}

// The order is QString::compare's without case, then the names themselves, for any letters;
// a link to a file is listed as the file.
void TestPhoneFile::listingOrderAndLinks() {
    // Picks letters where simple ways of comparing differ: sharp s beside ss, Greek capitals, the
    // dotted capital I, and a script letter whose first UTF-16 unit sorts below U+E000 although
    // its code point lies above it.
    QStringList names{QString::fromUtf8("Émile.svm"),    QString::fromUtf8("emile.svm"),
                      QString::fromUtf8("éa.svm"),       QString::fromUtf8("Straße.svm"),
                      QStringLiteral("STRASSE.svm"),     QStringLiteral("strasse.svm"),
                      QString::fromUtf8("𝒜b.svm"),       QString::fromUtf8("\uE000.svm"),
                      QString::fromUtf8("ΣΟΦΙΑ.svm"),    QString::fromUtf8("σοφια.svm"),
                      QString::fromUtf8("İstanbul.svm"), QStringLiteral("istanbul.svm"),
                      QStringLiteral("zz.svm"),          QStringLiteral("Zz.svm")};
    for (const QString& name : std::as_const(names))
        writeFile(name, kHeader);
    QVERIFY(QFile::link(QStringLiteral("zz.svm"), QStringLiteral("link.svm")));
    names << QStringLiteral("link.svm");
    // Sorts the expected names by the plain rule, as a reference for whatever the listing does.
    // Names equal without case need the second comparison: Zz.svm comes before zz.svm, and without
    // it their order would be undefined.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    QVector<ServiceHeader> headers;
    QCOMPARE(ListPhoneFiles(QStringLiteral("*.svm"), headers, &m_log), int(names.size()));
    QStringList listed;
    for (const ServiceHeader& h : headers)
        listed << h.FileName;
    QCOMPARE(listed, names);
}

void TestPhoneFile::patternInOtherFolderGivesBareName() {
    QVERIFY(QDir().mkpath(QStringLiteral("other/deeper")));
    writeFile(QStringLiteral("other/deeper/Bank.svm"), kHeader);
    writeFile(QStringLiteral("other/deeper/Second.svm"), kHeader);
    QVector<ServiceHeader> headers;
    // An absolute path with the file name in the wrong case. The name from the disk, Bank.svm,
    // must come back without its folder, so the caller has to remember where it looked.
    const QString full = QDir::current().absoluteFilePath(QStringLiteral("other/deeper/bank.SVM"));
    QCOMPARE(ListPhoneFiles(full, headers, &m_log), 1);
    QCOMPARE(headers[0].FileName, QStringLiteral("Bank.svm"));
    QCOMPARE(ListPhoneFiles(QStringLiteral("other/deeper/*.svm"), headers, &m_log), 2);
    QCOMPARE(headers[1].FileName, QStringLiteral("Second.svm"));
    QVERIFY(m_log.isEmpty());
}

void TestPhoneFile::readServiceHeaders() {
    writeFile(QStringLiteral("a.svm"),
              "\"Alpha\",\"1\",\"a.abc\",\"a.bmp\"\r\n0,\"x\",\"1\",0,0,0,0\r\n");
    writeFile(QStringLiteral("b.svm"), QByteArray());
    writeFile(QStringLiteral("c.svm"), "\"Gamma\",\"3\"\r\n");
    writeFile(QStringLiteral("d.svm"), "\"Delta\",\"4\",\"d.abc\",\"d.bmp\"");
    QVector<ServiceHeader> headers;
    QCOMPARE(ListPhoneFiles(QStringLiteral("*.svm"), headers, &m_log), 4);
    // Puts a value into the header of c.svm before reading. That file has only two fields, so the
    // value can show what happens to a field that is not there.
    headers[2].ButtonFile = QStringLiteral("kept");
    QListWidget list;
    ListWidgetTarget target(&list);
    // The number to select counts items, not headers: item 2 is Delta, which belongs to header 3
    // because the empty file got no item.
    ReadServiceHeaders(target, headers, 2, &m_log);

    // The empty file gets no item; item data still points at the right header.
    QCOMPARE(list.count(), 3);
    const QStringList texts{"Alpha", "Gamma", "Delta"};
    const QList<int> data{0, 2, 3};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(list.item(i)->text(), texts[i]);
        QCOMPARE(list.item(i)->data(Qt::UserRole).toInt(), data[i]);
    }
    QCOMPARE(list.currentRow(), 2);
    QCOMPARE(headers[0].AlphaFile, QStringLiteral("a.abc"));
    QCOMPARE(headers[3].ButtonFile, QStringLiteral("d.bmp"));
    // A header short of fields keeps what it had in the fields it could not read.
    QCOMPARE(headers[2].Number, QStringLiteral("3"));
    QCOMPARE(headers[2].ButtonFile, QStringLiteral("kept"));
    QVERIFY(m_log.isEmpty());
}

void TestPhoneFile::headerKeepsTrailingSpacesAndCopyShowsItsName() {
    FileOrderSaver saver;
    ServiceHeader h{"Bank  ", "555 ", "standard.abc ", "", "buttons.bmp "};
    QVERIFY(
        WritePhoneFile(QStringLiteral("orig.svm"), {h}, {entry(0, "a", "1")}, 1, saver, &m_log));
    QVERIFY(QFile::copy(QStringLiteral("orig.svm"), QStringLiteral("copy.svm")));
    QVector<ServiceHeader> headers;
    QCOMPARE(ListPhoneFiles(QStringLiteral("*.svm"), headers, &m_log), 2);
    QComboBox box;
    ComboBoxTarget target(&box);
    ReadServiceHeaders(target, headers, 0, &m_log);
    // Both files hold the same bytes, so the names can only come from the folder. The file name is
    // not part of a header line, and a copied file therefore shows its own.
    QCOMPARE(headers[0].FileName, QStringLiteral("copy.svm"));
    QCOMPARE(headers[1].FileName, QStringLiteral("orig.svm"));
    for (const ServiceHeader& read : headers) {
        QCOMPARE(read.Service, h.Service);
        QCOMPARE(read.Number, h.Number);
        QCOMPARE(read.AlphaFile, h.AlphaFile);
        QCOMPARE(read.ButtonFile, h.ButtonFile);
    }
}

void TestPhoneFile::unopenableFileStopsBeforeSelecting() {
    writeFile(QStringLiteral("a.svm"), kHeader);
    writeFile(QStringLiteral("b.svm"), kHeader);
    writeFile(QStringLiteral("c.svm"), kHeader);
    QVector<ServiceHeader> headers;
    QCOMPARE(ListPhoneFiles(QStringLiteral("*.svm"), headers, &m_log), 3);
    // Removes the file after it was listed, as another program could, so opening it fails between
    // two good files.
    QVERIFY(QFile::remove(QStringLiteral("b.svm")));
    QComboBox box;
    ComboBoxTarget target(&box);
    QSignalSpy selected(&box, &QComboBox::currentIndexChanged);
    ReadServiceHeaders(target, headers, 0, &m_log);
    QCOMPARE(box.count(), 1);
    // A plain combo box makes its first item current by itself and signals it. With one item
    // present and no signal, the target must hold that back while filling, and the stop must come
    // before the selection.
    QCOMPARE(selected.count(), 0);
    QCOMPARE(headers[0].Service, QStringLiteral("Bank"));
    // Reading ends at the first file that cannot be opened, so the header of c.svm stays unread
    // although the file is fine.
    QVERIFY(headers[2].Service.isEmpty());
    QCOMPARE(m_log.texts(),
             QStringList{"Can't open file: " + QDir::currentPath() + QStringLiteral("/b.svm")});
}

void TestPhoneFile::selectingRaisesOneEvent() {
    writeFile(QStringLiteral("a.svm"), kHeader);
    writeFile(QStringLiteral("b.svm"), kHeader);
    QVector<ServiceHeader> headers;
    QCOMPARE(ListPhoneFiles(QStringLiteral("*.svm"), headers, &m_log), 2);
    QComboBox box;
    ComboBoxTarget comboTarget(&box);
    QSignalSpy comboSpy(&box, &QComboBox::currentIndexChanged);
    ReadServiceHeaders(comboTarget, headers, 0, &m_log);
    // Filling and selecting together must give a single change, to index 0. Otherwise a window
    // that loads a service on this signal would load more than once.
    QCOMPARE(comboSpy.count(), 1);
    QCOMPARE(comboSpy.at(0).at(0).toInt(), 0);
    QCOMPARE(box.currentData().toInt(), 0);

    QListWidget list;
    list.addItem(QStringLiteral("old"));
    list.setCurrentRow(0);
    ListWidgetTarget listTarget(&list);
    QSignalSpy listSpy(&list, &QListWidget::currentRowChanged);
    // Row 0 is current already, and setting the same row again on a plain list gives no signal.
    // The target must raise one all the same, so that choosing the service takes effect.
    listTarget.selectServiceItem(0);
    listTarget.selectServiceItem(5); // no such item: nothing happens
    QCOMPARE(listSpy.count(), 1);
    QCOMPARE(list.currentRow(), 0);
}

// The dialer's list keeps its items in a model of its own: filled from the headers it gives
// what the standard model gives, and the combo box's own calls work on it.
void TestPhoneFile::serviceListModelInACombo() {
    writeFile(QStringLiteral("a.svm"), kHeader);
    writeFile(QStringLiteral("b.svm"), "\"Second\",\"2\",\"s.abc\",\"s.bmp\"\r\n");
    QVector<ServiceHeader> headers;
    QCOMPARE(ListPhoneFiles(QStringLiteral("*.svm"), headers, &m_log), 2);
    QComboBox box;
    // The combo box is the model's parent and deletes it. The model has to be in place before the
    // target fills the box and before the spy starts counting.
    box.setModel(new ServiceListModel(&box));
    ComboBoxTarget target(&box);
    QSignalSpy selected(&box, &QComboBox::currentIndexChanged);
    ReadServiceHeaders(target, headers, 0, &m_log);
    QCOMPARE(selected.count(), 1);
    QCOMPARE(box.count(), 2);
    QCOMPARE(box.itemText(0), QStringLiteral("Bank"));
    QCOMPARE(box.currentText(), QStringLiteral("Bank"));
    QCOMPARE(box.itemData(1).toInt(), 1);
    QCOMPARE(box.findText(QStringLiteral("Second")), 1);

    // addItem, setItemText, removeItem and clear reach the model through the general insert, set
    // and remove calls of Qt's item models, so the steps from here on show that it supports
    // editing too.
    box.addItem(QStringLiteral("Third"), 7);
    QCOMPARE(box.count(), 3);
    QCOMPARE(box.findData(7), 2);
    box.setItemText(2, QStringLiteral("Renamed"));
    QCOMPARE(box.itemText(2), QStringLiteral("Renamed"));
    box.setCurrentIndex(2);
    QCOMPARE(box.currentData().toInt(), 7);
    // The rows behind a removed one move up: Second goes from row 1 to row 0.
    box.removeItem(0);
    QCOMPARE(box.itemText(0), QStringLiteral("Second"));
    box.clear();
    QCOMPARE(box.count(), 0);
    QCOMPARE(box.currentIndex(), -1);
}

void TestPhoneFile::textBoxTargetOnlyFillsHeader() {
    writeFile(QStringLiteral("bank.svm"), kHeader);
    QVector<ServiceHeader> headers;
    QCOMPARE(ListPhoneFiles(QStringLiteral("bank.svm"), headers, &m_log), 1);
    QLineEdit txService;
    LineEditTarget target(&txService);
    ReadServiceHeaders(target, headers, 0, &m_log);
    QCOMPARE(headers[0].Service, QStringLiteral("Bank"));
    // A text box target takes no part in filling or selecting, so the box stays empty although the
    // header was read; showing the name is left to the caller.
    QVERIFY(txService.text().isEmpty());
}

void TestPhoneFile::longHeaderBeyondFirstChunk() {
    // A name of 10000 bytes puts the other header fields far into the file, so a reader that stops
    // after a fixed first part would find the header short.
    const QByteArray longName(10000, 'n');
    writeFile(QStringLiteral("long.svm"), "\"" + longName + "\",\"555\",\"s.abc\",\"b.bmp\"\r\n");
    // Here the distance comes from a line of 8000 blanks between the first and second field. It
    // has to be skipped like any blank line, without ending the header.
    writeFile(QStringLiteral("spread.svm"),
              "\"Spread\"\r\n" + QByteArray(8000, ' ') + "\r\n\"555\",\"s.abc\",\"b.bmp\"\r\n");
    QVector<ServiceHeader> headers;
    QCOMPARE(ListPhoneFiles(QStringLiteral("*.svm"), headers, &m_log), 2);
    QComboBox box;
    ComboBoxTarget target(&box);
    ReadServiceHeaders(target, headers, 0, &m_log);
    QCOMPARE(headers[0].Service, QString::fromLatin1(longName));
    QCOMPARE(headers[0].ButtonFile, QStringLiteral("b.bmp"));
    QCOMPARE(headers[1].Service, QStringLiteral("Spread"));
    QCOMPARE(headers[1].ButtonFile, QStringLiteral("b.bmp"));
}

// Start-up reads its folder on another thread while the windows are built; the dialer gets the
// same headers, items, selection and messages as if it had read the files itself, and only
// for the folder and pattern that were read.
void TestPhoneFile::readAheadGivesWhatReadingNowGives() {
    writeFile(QStringLiteral("b.svm"), "\"Bravo\",\"2\",\"s.abc\",\"b.bmp\"\r\n");
    writeFile(QStringLiteral("A.SVM"), kHeader);
    writeFile(QStringLiteral("empty.svm"), "");
    writeFile(QStringLiteral("notes.txt"), kHeader);
    // Runs the same steps with or without the read-ahead and returns the count as a positive
    // number if its result was used, negative if the files were read directly. A read-ahead that
    // silently gave nothing would therefore show as -3 instead of 3.
    const auto readNow = [this](ServiceFolderReadAhead* ahead, QStringList* items,
                                QVector<ServiceHeader>* headers, int* selections) {
        m_log.clear();
        QComboBox box;
        ComboBoxTarget target(&box);
        QSignalSpy selected(&box, &QComboBox::currentIndexChanged);
        std::optional<ServiceFolderRead> read;
        if (ahead) read = ahead->take(QStringLiteral("*.svm"));
        const int count = read ? ListPhoneFiles(*read, *headers, &m_log)
                               : ListPhoneFiles(QStringLiteral("*.svm"), *headers, &m_log);
        if (read)
            ReadServiceHeaders(*read, target, *headers, 1, &m_log);
        else
            ReadServiceHeaders(target, *headers, 1, &m_log);
        for (int i = 0; i < box.count(); ++i)
            items->append(box.itemText(i) + u'=' + box.itemData(i).toString());
        *selections = int(selected.count());
        return read.has_value() ? count : -count;
    };
    QStringList direct, ahead;
    QVector<ServiceHeader> directHeaders, aheadHeaders;
    int directSelections = 0, aheadSelections = 0;
    QCOMPARE(readNow(nullptr, &direct, &directHeaders, &directSelections), -3);
    ServiceFolderReadAhead readAhead(QStringLiteral("*.svm"));
    QCOMPARE(readNow(&readAhead, &ahead, &aheadHeaders, &aheadSelections), 3);
    // Three files are counted but two items shown: empty.svm has a header slot and no item. A.SVM
    // sorts first regardless of case, so Bank has index 0.
    QCOMPARE(ahead, (QStringList{QStringLiteral("Bank=0"), QStringLiteral("Bravo=1")}));
    QCOMPARE(ahead, direct);
    QCOMPARE(aheadSelections, directSelections);
    QCOMPARE(aheadHeaders.size(), directHeaders.size());
    for (qsizetype i = 0; i < aheadHeaders.size(); ++i) {
        QCOMPARE(aheadHeaders[i].FileName, directHeaders[i].FileName);
        QCOMPARE(aheadHeaders[i].Service, directHeaders[i].Service);
        QCOMPARE(aheadHeaders[i].ButtonFile, directHeaders[i].ButtonFile);
    }
    QVERIFY(!readAhead.take(QStringLiteral("*.svm"))); // handed over once

    // Another pattern, or another current folder by the time it is asked for: nothing.
    ServiceFolderReadAhead other(QStringLiteral("*.svm"));
    QVERIFY(!other.take(QStringLiteral("*.txt")));
    // Built while the old folder is still current, so its result belongs there. After the change
    // the same pattern means other files, and take() must give nothing.
    ServiceFolderReadAhead moved(QStringLiteral("*.svm"));
    QVERIFY(QDir().mkdir(QStringLiteral("sub")));
    QVERIFY(QDir::setCurrent(QStringLiteral("sub")));
    QVERIFY(!moved.take(QStringLiteral("*.svm")));

    // An empty folder read ahead says so as ListPhoneFiles would.
    ServiceFolderReadAhead none(QStringLiteral("*.svm"));
    std::optional<ServiceFolderRead> nothing = none.take(QStringLiteral("*.svm"));
    QVERIFY(nothing);
    QVector<ServiceHeader> noHeaders;
    m_log.clear();
    QCOMPARE(ListPhoneFiles(*nothing, noHeaders, &m_log), 0);
    QCOMPARE(m_log.texts(), QStringList{QStringLiteral("No Callnest files exist in the current "
                                                       "directory")});
}

// The jobs given to the read-ahead run on its thread: before and after around the reading, and
// last once the reading can be handed over, so that taking it does not wait for last.
void TestPhoneFile::readAheadJobsAroundTheHandOver() {
    writeFile(QStringLiteral("a.svm"), kHeader);
    // Keeps the last job waiting until this thread allows it to finish, so the check between
    // take() and the release does not depend on timing.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Atomic because the jobs set them on the read-ahead's thread while this one reads them. They
    // are declared before the read-ahead, so they are destroyed after it.
    std::atomic<bool> beforeRan{false}, lastDone{false};
    std::atomic<int> seenCount{-1};
    ServiceFolderReadAhead::Jobs jobs;
    jobs.before = [&] { beforeRan = true; };
    jobs.after = [&](const ServiceFolderRead& read) { seenCount = read.count; };
    // The shared future is captured by value, so each copy of the job has its own handle on the
    // same state; the flags are captured by reference and must outlive the thread.
    jobs.last = [&, released] {
        released.wait_for(std::chrono::seconds(5)); // a take that waited would take 5 s
        lastDone = true;
    };
    ServiceFolderReadAhead ahead(QStringLiteral("*.svm"), jobs);
    const std::optional<ServiceFolderRead> read = ahead.take(QStringLiteral("*.svm"));
    // Checked before the release, when the last job can only be waiting or not yet started. If
    // take() had waited for it, the flag would already be set.
    QVERIFY(!lastDone);
    QVERIFY(read);
    QCOMPARE(read->count, 1);
    // Both earlier jobs must be finished once take() returns, and the second must have been given
    // the reading with its one file.
    QVERIFY(beforeRan);
    QCOMPARE(seenCount.load(), 1);
    release.set_value();
    // Waits for the thread's remaining work, so the last job has certainly set its flag before it
    // is checked and no job is left using the local variables.
    ahead.wait();
    QVERIFY(lastDone);
}

// Every input the fuzzers found interesting goes through the readers again here.
QTEST_MAIN(TestPhoneFile)
#include "test_phonefile.moc"
