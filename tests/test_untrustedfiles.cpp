// Files the program reads because a phone file, the settings or the help name them, with
// something else in their place: a FIFO (opening it blocks until a writer comes), a device
// that never ends, a folder, and a file far too large for its kind. Each must give the load
// error of its kind, at once, instead of a hang or an allocation that ends the program.
#include "shell/imagecontrol.h"
#include "app/mainwindow.h"
#include "dialer/convert.h"
#include "dialer/entrygrid.h"
#include "dialer/phone.h"
#include "info/helpwindow.h"
#include "platform/picturestrip.h"
#include "platform/profilefile.h"
#include "platform/regularfile.h"
#include "support/scripteddialogs.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <csignal>
#include <cstring>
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
    void conversionTable_data() { addOddKinds(); }
    void conversionTable();
    void helpPages_data() { addOddKinds(); }
    void helpPages();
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
    QCOMPARE(dialer->clipButtons.rows(), 1);
    QCOMPARE(dialer->clipButtons.cols(), 1);
    QCOMPARE(dialer->grid->count(), 1);
    QCOMPARE(dialer->grid->fullText(0), QStringLiteral("Accounts"));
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

QTEST_MAIN(TestUntrustedFiles)
#include "test_untrustedfiles.moc"
