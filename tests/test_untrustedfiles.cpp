// Files the program reads because a phone file, the settings or the help name them, with
// something else in their place: a FIFO (opening it blocks until a writer comes), a device
// that never ends, a folder, and a file far too large for its kind. Each must give the load
// error of its kind, at once, instead of a hang or an allocation that ends the program.
#include "ui/app/mainwindow.h"
#include "core/convert.h"
#include "ui/dialer/entrygrid.h"
#include "ui/dialer/phone.h"
#include "core/search.h"
#include "ui/info/helpwindow.h"
#include "ui/desktop/picturestrip.h"
#include "core/profilefile.h"
#include "core/regularfile.h"
#include "ui/shell/imagecontrol.h"
#include "support/scripteddialogs.h"
#include "support/testsupport.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::Harness;

namespace {

enum class Odd { Fifo, Device, Folder, TooLarge };
} // namespace
Q_DECLARE_METATYPE(Odd)
namespace {

void addOddKinds() {
    QTest::addColumn<Odd>("kind");
    QTest::newRow("FIFO") << Odd::Fifo;
    QTest::newRow("device") << Odd::Device;
    QTest::newRow("folder") << Odd::Folder;
    QTest::newRow("too large") << Odd::TooLarge;
}

// Puts the odd thing at path; a too large file is sparse, one byte over the ceiling.
bool makeOdd(const QString& path, Odd kind, qint64 ceiling) {
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    case Odd::Fifo:
        return ::mkfifo(name.constData(), 0600) == 0;
    case Odd::Device:
        return ::symlink("/dev/zero", name.constData()) == 0;
    case Odd::Folder:
        return QDir().mkdir(path);
    case Odd::TooLarge: {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.resize(ceiling + 1);
    }
    }
    return false;
}

// The load error the kind gives, naming the file.
QString problemFor(const QString& path, Odd kind, const QString& ceiling) {
    return kind == Odd::TooLarge ? path + QStringLiteral(" is larger than ") + ceiling
                                 : path + QStringLiteral(" is not a regular file");
}

// A load that blocks (a FIFO opened for reading) or never ends (a device read to its end)
// would stop the whole test program: it is ended with a message instead.
class Watchdog {
public:
    explicit Watchdog(const char* what) {
        s_what = what;
        std::signal(SIGALRM, &Watchdog::expired);
        ::alarm(20);
    }
    ~Watchdog() { ::alarm(0); }

private:
    static void expired(int) {
        const char text[] = "FAIL: still loading after 20 s: ";
        (void)!::write(2, text, sizeof text - 1);
        (void)!::write(2, s_what, std::strlen(s_what));
        (void)!::write(2, "\n", 1);
        ::_exit(3);
    }
    static inline const char* s_what = "";
};

constexpr qint64 MiB = 1024 * 1024;

// Keeps the address space within headroom of what the process has now, so that a reader that
// tried to take a huge file into memory fails the test at once instead of filling the machine.
// Not under the address sanitizer, whose shadow memory counts against the limit.
class AddressSpaceCap {
public:
    explicit AddressSpaceCap(qint64 headroom) {
#if !defined(__SANITIZE_ADDRESS__)
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly) || ::getrlimit(RLIMIT_AS, &m_old) != 0) return;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmSize:")) {
                const qint64 kB = line.mid(7).trimmed().split(' ').value(0).toLongLong();
                rlimit cap = m_old;
                cap.rlim_cur = rlim_t(kB * 1024 + headroom);
                m_set = kB > 0 && ::setrlimit(RLIMIT_AS, &cap) == 0;
            }
#else
        Q_UNUSED(headroom);
#endif
    }
    ~AddressSpaceCap() {
        if (m_set) ::setrlimit(RLIMIT_AS, &m_old);
    }

private:
    rlimit m_old{};
    bool m_set = false;
};

// A phone file of size bytes, sparse after what it starts with.
bool makeHugePhoneFile(const QString& path, const QByteArray& start, qint64 size) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(start) == start.size() &&
           file.resize(size);
}

const QByteArray HeaderAndEntry = "\"Big Service\",\"5551234\",\"\",\"\"\r\n"
                                  "0,\"Accounts\",\"1\",0,0,0,0\r\n";

void addHugeFiles() {
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("sizeText");
    QTest::newRow("10 GiB, no header") << QByteArray() << 10 * 1024 * MiB << "10.0 GiB";
    QTest::newRow("10 GiB, a header and one entry in front")
        << HeaderAndEntry << 10 * 1024 * MiB << "10.0 GiB";
    QTest::newRow("one byte over the ceiling") << HeaderAndEntry << 64 * MiB + 1 << "64.0 MiB";
}

} // namespace

class TestUntrustedFiles : public QObject {
    Q_OBJECT
private slots:
    void regularFileRead();
    void buttonStrip_data() { addOddKinds(); }
    void buttonStrip();
    void dialerStartsWithAnOddStrip_data() { addOddKinds(); }
    void dialerStartsWithAnOddStrip();
    void settingsFile_data() { addOddKinds(); }
    void settingsFile();
    void programStartsWithOddSettings_data() { addOddKinds(); }
    void programStartsWithOddSettings();
    void programStartsWithOtherEditorsSettings_data();
    void programStartsWithOtherEditorsSettings();
    void conversionTable_data() { addOddKinds(); }
    void conversionTable();
    void helpPages_data() { addOddKinds(); }
    void helpPages();
    void hugePhoneFile_data() { addHugeFiles(); }
    void hugePhoneFile();
    void programStartsOnAHugePhoneFile_data() { addHugeFiles(); }
    void programStartsOnAHugePhoneFile();
    void searchSkipsAHugePhoneFile();
    void phoneFileAtTheCeilingIsRead();
};

// The reader itself: a link to a regular file reads as the file, the ceiling is inclusive.
void TestUntrustedFiles::regularFileRead() {
    QTemporaryDir dir;
    const QString file = dir.filePath("file");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(QByteArray(100, 'x'));
    out.close();
    QVERIFY(QFile::link(file, dir.filePath("link")));

    RegularFileRead read = ReadRegularFile(dir.filePath("link"), 100);
    QVERIFY(read.ok());
    QCOMPARE(read.data, QByteArray(100, 'x'));
    QCOMPARE(ReadRegularFile(file, 99).error, RegularFileError::TooLarge);
    QCOMPARE(ReadRegularFile(dir.filePath("missing"), 100).error, RegularFileError::Missing);
    QCOMPARE(ReadRegularFile(QString(), 100).error, RegularFileError::Missing);
    QVERIFY(IsRegularFile(dir.filePath("link")));
    QVERIFY(!IsRegularFile(dir.path()));
    QCOMPARE(RegularFileProblem("x.abc", ReadRegularFile(file, 99), 99),
             QStringLiteral("x.abc is larger than 99 bytes"));
    if (geteuid() != 0) {
        QVERIFY(QFile(file).setPermissions(QFileDevice::WriteOwner));
        read = ReadRegularFile(file, 100);
        QCOMPARE(read.error, RegularFileError::Unreadable);
        QCOMPARE(RegularFileProblem("x.abc", read, 100), QStringLiteral("x.abc: ") + read.reason);
    }
}

void TestUntrustedFiles::buttonStrip() {
    QFETCH(Odd, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath("strip.bmp");
    QVERIFY(makeOdd(path, kind, 16 * MiB));
    QPixmap picture;
    Watchdog watchdog("the button strip");
    QCOMPARE(LoadBitmapFile(path, picture), problemFor(path, kind, "16 MiB"));
    QVERIFY(picture.isNull());
}

// A phone file naming such a strip: the dialer comes up with its one-cell fallback.
void TestUntrustedFiles::dialerStartsWithAnOddStrip() {
    QFETCH(Odd, kind);
    Harness h;
    h.copyFromSource("resources/data/standard.abc");
    QVERIFY(makeOdd(h.path("strip.bmp"), kind, 16 * MiB));
    h.writeFile("bank.svm", "\"Bank\",\"555\",\"standard.abc\",\"strip.bmp\"\r\n"
                            "0,\"Accounts\",\"1\",0,0,5,0\r\n");
    Watchdog watchdog("a dialer whose strip is odd");
    fmCalNst* m = h.start();
    QVERIFY(m);
    fmPhone* dialer = m->dialerWindows()[0];
    QVERIFY(dialer);
    QCOMPARE(dialer->controls().clipButtons.rows(), 1);
    QCOMPARE(dialer->controls().clipButtons.cols(), 1);
    QCOMPARE(dialer->controls().grid->count(), 1);
    QCOMPARE(dialer->controls().grid->fullText(0), QStringLiteral("Accounts"));
}

// Reads give their defaults and name the file; a write does not replace what is there.
void TestUntrustedFiles::settingsFile() {
    QFETCH(Odd, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath("CalNst.ini");
    QVERIFY(makeOdd(path, kind, MiB));
    ProfileFile ini(path);
    Watchdog watchdog("the settings file");
    QCOMPARE(ini.readString("Modem", "InitStr", "X3"), QStringLiteral("X3"));
    QCOMPARE(ini.readInt("Modem", "Baud", 2400), 2400);
    QCOMPARE(ini.problem(), problemFor(path, kind, "1 MiB"));
    QVERIFY(!ini.writeString("General", "Top", "10"));
    QCOMPARE(ini.problem(), problemFor(path, kind, "1 MiB"));
    ProfileFile writer(path); // a write before any read names the file the same way
    QVERIFY(!writer.writeString("General", "Top", "10"));
    QCOMPARE(writer.problem(), problemFor(path, kind, "1 MiB"));
    const QFileInfo after(path);
    QCOMPARE(after.isDir(), kind == Odd::Folder);
    QCOMPARE(after.isSymLink(), kind == Odd::Device);
    if (kind == Odd::TooLarge) QCOMPARE(after.size(), MiB + 1);
}

void TestUntrustedFiles::programStartsWithOddSettings() {
    QFETCH(Odd, kind);
    Harness h;
    QVERIFY(makeOdd(h.ini().path(), kind, MiB));
    Watchdog watchdog("start-up with odd settings");
    fmCalNst* m = h.start();
    QVERIFY(m);
    QCOMPARE(m->modemLine()->settings().initString, QStringLiteral("X3EVM1S6=0"));
    QCOMPARE(m->modemLine()->settings().baudRate, 2400);
    QVERIFY(m->dialerWindows()[0]);
    // The user is told which file could not be read.
    bool named = false;
    for (const MessageBoxRequest& box : h.dialogs().messages())
        named = named || box.text.contains(h.ini().path());
    QVERIFY2(named, qPrintable(h.ini().path()));
}

// Settings saved by another editor are read as they are, and kept so by the writes of start-up;
// a file that yields no section is named in a message and left alone.
void TestUntrustedFiles::programStartsWithOtherEditorsSettings_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("baud"); // 0: nothing can be read
    QTest::newRow("byte-order mark")
        << QByteArray("\xEF\xBB\xBF[Modem]\nBaud=9600\nCommPort=2\n") << 9600;
    QTest::newRow("CR line ends") << QByteArray("[Modem]\rBaud=9600\rCommPort=2\r") << 9600;
    QTest::newRow("UTF-16") << QByteArray("\xFF\xFE[\0M\0o\0d\0e\0m\0]\0\n\0B\0a\0u\0d\0=\09\0")
                            << 0;
}

void TestUntrustedFiles::programStartsWithOtherEditorsSettings() {
    QFETCH(QByteArray, content);
    QFETCH(int, baud);
    Harness h;
    {
        QFile file(h.ini().path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    fmCalNst* m = h.start();
    QVERIFY(m);
    QStringList texts;
    for (const MessageBoxRequest& box : h.dialogs().messages())
        texts << box.text;
    m->close();
    QFile file(h.ini().path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray after = file.readAll();
    if (baud) {
        QCOMPARE(m->modemLine()->settings().baudRate, baud);
        QCOMPARE(m->modemLine()->settings().commPort, 2);
        QVERIFY2(!texts.join(u'\n').contains(h.ini().path()), qPrintable(texts.join(u'\n')));
        // What the program wrote went in with the file's own line ends, behind its mark.
        QVERIFY(after.startsWith(content));
        const char own = content.contains('\n') ? '\n' : '\r';
        QVERIFY(!after.contains(own == '\n' ? '\r' : '\n'));
    } else {
        QCOMPARE(m->modemLine()->settings().baudRate, 2400);
        QVERIFY2(texts.contains(QDir::toNativeSeparators(h.ini().path()) +
                                " holds no section that Callnest can read (a line such as "
                                "[Modem]). Callnest uses its default settings and leaves the "
                                "file as it is."),
                 qPrintable(texts.join(u'\n')));
        QCOMPARE(after, content);
    }
}

// The table's one message, as for a missing table, and the default table.
void TestUntrustedFiles::conversionTable() {
    QFETCH(Odd, kind);
    Harness h;
    QVERIFY(makeOdd(h.path("odd.abc"), kind, MiB));
    ConversionTable table;
    Watchdog watchdog("the conversion table");
    PhoneFileProblems problems;
    QVERIFY(!LoadConversionTable("odd.abc", table, &problems));
    QCOMPARE(table.convertFrom, ConversionTable::defaultTable().convertFrom);
    QCOMPARE(problems.size(), 1);
    QCOMPARE(problems.constFirst().text(), QStringLiteral("Can't open file: odd.abc"));
}

// The contents page itself, and a page it links to: the odd contents page counts as missing
// help, the odd linked page shows a page that names it; the anchor search passes it by.
void TestUntrustedFiles::helpPages() {
    QFETCH(Odd, kind);
    QTemporaryDir dir;
    const QString index = dir.filePath("index.html");
    QFile page(index);
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<html><title>Contents</title><body><a href=\"odd.html\">odd</a></body></html>");
    page.close();
    const QString odd = dir.filePath("odd.html");
    QVERIFY(makeOdd(odd, kind, 4 * MiB));
    QVERIFY(makeOdd(dir.filePath("help.css"), kind == Odd::Folder ? Odd::Fifo : kind, 4 * MiB));

    HelpWindow help;
    Watchdog watchdog("the help pages");
    help.showHelp(index, 4711); // no page has the anchor: the contents
    QCOMPARE(help.browser()->source(), QUrl::fromLocalFile(index));
    QCOMPARE(help.browser()->documentTitle(), QStringLiteral("Contents"));
    help.browser()->setSource(QUrl::fromLocalFile(odd));
    const QString shown = help.browser()->toPlainText();
    QVERIFY2(shown.contains(problemFor(QDir::toNativeSeparators(odd), kind, "4 MiB")),
             qPrintable(shown));

    // Asked for as the contents: no regular file is no help; a big one is named.
    HelpWindow other;
    other.showHelp(odd, 0);
    const QString contents = other.browser()->toPlainText();
    QVERIFY2(contents.contains(kind == Odd::TooLarge ? problemFor(odd, kind, "4 MiB")
                                                     : QStringLiteral("Help not found")),
             qPrintable(contents));
}

// Refused before reading: no entries, one message naming the file and its size, at once and
// without taking the file into memory.
void TestUntrustedFiles::hugePhoneFile() {
    QFETCH(QByteArray, start);
    QFETCH(qint64, size);
    QFETCH(QString, sizeText);
    QTemporaryDir dir;
    const QString path = dir.filePath("big.svm");
    QVERIFY(makeHugePhoneFile(path, start, size));
    Watchdog watchdog("a huge phone file");
    QElapsedTimer clock;
    clock.start();
    PhoneFileProblems problems;
    QVector<CommandEntry> entries;
    bool failed = false;
    {
        AddressSpaceCap cap(512 * MiB);
        QCOMPARE(ReadCommandEntries(path, entries, &problems, &failed), 0);
    }
    QVERIFY(failed);
    QVERIFY(entries.isEmpty());
    QCOMPARE(problems.size(), 1);
    QCOMPARE(problems.constFirst().text(),
             QStringLiteral("Can't read file: %1 (%2): more than the 64 MiB a phone file may have")
                 .arg(path, sizeText));

    // The list of services leaves it out and says so once.
    QVector<ServiceHeader> headers(2);
    headers[0].FileName = path;
    headers[1].FileName = path;
    struct Items : ServiceListTarget {
        void addServiceItem(const QString& text, int) override { texts << text; }
        void selectServiceItem(int) override {}
        QStringList texts;
    } items;
    problems.clear();
    {
        AddressSpaceCap cap(512 * MiB);
        ReadServiceHeaders(items, headers, 0, &problems);
    }
    QCOMPARE(items.texts, QStringList());
    QCOMPARE(problems.size(), 1);
    QCOMPARE(problems.constFirst().text(),
             QStringLiteral("Can't read file: %1 (%2), %1 (%2): more than the 64 MiB a phone file "
                            "may have")
                 .arg(path, sizeText));
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
}

// Started on the file as `callnest big.svm` is: its message comes at once, and the program
// goes on with an empty dialer.
void TestUntrustedFiles::programStartsOnAHugePhoneFile() {
    QFETCH(QByteArray, start);
    QFETCH(qint64, size);
    QFETCH(QString, sizeText);
    Harness h;
    QVERIFY(makeHugePhoneFile(h.path("big.svm"), start, size));
    Watchdog watchdog("start-up on a huge phone file");
    QElapsedTimer clock;
    clock.start();
    fmCalNst* m = nullptr;
    {
        AddressSpaceCap cap(1024 * MiB);
        m = h.start(QStringLiteral("big.svm"));
    }
    QVERIFY(m);
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QStringList texts;
    for (const MessageBoxRequest& box : h.dialogs().messages())
        texts << box.text;
    const QString told = QStringLiteral("Can't read file: %1 (%2): more than the 64 MiB a phone "
                                        "file may have")
                             .arg(QDir::toNativeSeparators(h.path("big.svm")), sizeText);
    QCOMPARE(texts.count(told), 1);
    fmPhone* dialer = m->activeDialer();
    QVERIFY(dialer);
    QCOMPARE(dialer->controls().cbService->count(), 0);
    QCOMPARE(dialer->controls().grid->count(), 0);
}

// The search reads the other files and names the huge one, with its size, among those it
// could not read.
void TestUntrustedFiles::searchSkipsAHugePhoneFile() {
    QTemporaryDir dir;
    QVERIFY(makeHugePhoneFile(dir.filePath("big.svm"), HeaderAndEntry, 10 * 1024 * MiB));
    QVERIFY(makeHugePhoneFile(dir.filePath("small.svm"), HeaderAndEntry, HeaderAndEntry.size()));
    Watchdog watchdog("searching beside a huge phone file");
    SearchIndex index;
    QSignalSpy unreadable(&index, &SearchIndex::unreadable);
    QSignalSpy ready(&index, &SearchIndex::ready);
    {
        AddressSpaceCap cap(1024 * MiB);
        index.build(dir.path());
        QVERIFY(ready.wait(5000));
    }
    QCOMPARE(unreadable.size(), 1);
    QCOMPARE(unreadable.first().first().toStringList(),
             QStringList{"big.svm (10.0 GiB, more than 64 MiB)"});
    const QVector<SearchHit> hits = index.find(QStringLiteral("accounts"), -1);
    QCOMPARE(hits.size(), 1);
    QCOMPARE(hits.first().fileName, QStringLiteral("small.svm"));
}

// The ceiling is inclusive: a file of exactly 64 MiB is read (its zeros then read as a bad
// entry, which is the file's own fault, not its size).
void TestUntrustedFiles::phoneFileAtTheCeilingIsRead() {
    QTemporaryDir dir;
    const QString path = dir.filePath("edge.svm");
    QVERIFY(makeHugePhoneFile(path, HeaderAndEntry, 64 * MiB));
    PhoneFileProblems problems;
    QVector<CommandEntry> entries;
    bool failed = false;
    ReadCommandEntries(path, entries, &problems, &failed);
    QVERIFY(!failed);
    QCOMPARE(problems.size(), 1);
    QCOMPARE(problems.constFirst().kind, PhoneFileProblem::Kind::CannotRead);
}

QTEST_MAIN(TestUntrustedFiles)
#include "test_untrustedfiles.moc"
