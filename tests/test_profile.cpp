// The settings file reader and writer: reads must give what the Windows profile calls give,
// writes must touch nothing but the line of their key.
#include "core/profilefile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Byte strings with NULs in them.
template <std::size_t N> QByteArray bytes(const char (&text)[N]) {
    // N counts the NUL that ends the literal, so N - 1 bytes are taken. Giving the length also
    // keeps the NULs inside, where a plain const char* would end at the first of them.
    return QByteArray(text, N - 1);
}

QByteArray readAllOf(const QString& path) {
    QFile file(path);
    // The marker keeps a file that cannot be opened apart from an empty one, so that a comparison
    // with empty content cannot pass by mistake.
    if (!file.open(QIODevice::ReadOnly)) return QByteArray("<unreadable>");
    return file.readAll();
}

bool writeAllTo(const QString& path, const QByteArray& data) {
    QFile file(path);
    // Opening with WriteOnly cuts an existing file to nothing first. A short write counts as
    // failure.
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

} // namespace

class TestProfile : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before every test function and before every data row, so no row sees the
    // settings file of the row before it.
    void init();
    void modemDefaults_data();
    void modemDefaults();
    void readString_data();
    void readString();
    void readInt_data();
    void readInt();
    void readCutsToMaxChars_data();
    void readCutsToMaxChars();
    void writeKeepsOtherLines_data();
    void writeKeepsOtherLines();
    void writeRoundTrip_data();
    void writeRoundTrip();
    void writeCreatesFileAndFolder();
    void writeRefusesWhatCannotBeStored_data();
    void writeRefusesWhatCannotBeStored();
    void writeFailureKeepsOldFile();
    void writeIntoReadOnlyFolderFails();
    void largeFile();
    void defaultPathFollowsXdgConfigHome();
    void quotedValues_data();
    void quotedValues();
    void otherEditorsFiles_data();
    void otherEditorsFiles();
    void fileWithoutSection_data();
    void fileWithoutSection();

private:
    QString iniWith(const QByteArray& content);
    // One folder serves the whole run and goes with the test object. Subfolders made by single
    // tests stay in it until then, since init removes the settings file alone.
    QTemporaryDir m_dir;
    QString m_path;
};

void TestProfile::init() {
    QVERIFY(m_dir.isValid());
    m_path = m_dir.filePath(QStringLiteral("CalNst.ini"));
    QFile::remove(m_path);
}

QString TestProfile::iniWith(const QByteArray& content) {
    // QVERIFY leaves the function with a plain return, which does not compile in a function that
    // has a result. A test that cannot set up its file therefore aborts the whole run.
    if (!writeAllTo(m_path, content)) qFatal("cannot write the test file");
    return m_path;
}

void TestProfile::modemDefaults_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("missing file") << false << QByteArray();
    QTest::newRow("empty file") << true << QByteArray();
    QTest::newRow("only General") << true << QByteArray("[General]\nTop=120\nLeft=-45\n");
    // Section names must match in full: "Modems" begins with "Modem" and still does not count as
    // that section.
    QTest::newRow("Modem keys in another section")
        << true << QByteArray("[Modems]\nCommPort=3\nBaud=9600\nPrefix=9,\n");
    // The bytes contain a [ that is never closed and a line that starts with =. Neither may pass
    // for a section or a key.
    QTest::newRow("binary") << true << bytes("\x00\xff\x01[\x7f\n=\x00\r\r\n\xfe");
    QTest::newRow("lines without =") << true << QByteArray("[Modem]\nCommPort 3\nBaud\n");
}

// The seven [Modem] settings the main window reads at start-up, with their defaults.
void TestProfile::modemDefaults() {
    QFETCH(bool, exists);
    QFETCH(QByteArray, content);
    // For the missing file nothing is written, and init has already removed whatever an earlier
    // row left there.
    if (exists) iniWith(content);
    const ProfileFile ini(m_path);
    const QString modem = QStringLiteral("Modem");
    QCOMPARE(ini.readInt(modem, QStringLiteral("CommPort"), 1), 1);
    QCOMPARE(ini.readString(modem, QStringLiteral("InitStr"), QStringLiteral("X3EVM1S6=0")),
             QStringLiteral("X3EVM1S6=0"));
    QCOMPARE(ini.readInt(modem, QStringLiteral("Baud"), 2400), 2400);
    QCOMPARE(ini.readString(modem, QStringLiteral("Parity"), QStringLiteral("N")),
             QStringLiteral("N"));
    QCOMPARE(ini.readInt(modem, QStringLiteral("DataBits"), 8), 8);
    QCOMPARE(ini.readString(modem, QStringLiteral("StopBits"), QStringLiteral("1")),
             QStringLiteral("1"));
    QCOMPARE(ini.readString(modem, QStringLiteral("Prefix"), QString()), QString());
}

void TestProfile::readString_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    // This text occurs in none of the files below, so it shows that a key was not found. An empty
    // default could not be told from an empty value.
    const QString d = QStringLiteral("<default>");
    QTest::newRow("plain") << QByteArray("[Modem]\nInitStr=X3EVM1S6=0\n") << "Modem"
                           << "InitStr"
                           << "X3EVM1S6=0";
    QTest::newRow("names case-insensitive") << QByteArray("[MODEM]\ninitstr=ATZ\n") << "modem"
                                            << "INITSTR"
                                            << "ATZ";
    // Blanks go around the section name, the key and the value, but the one inside "AT Z" stays.
    QTest::newRow("blanks around names and value")
        << QByteArray("  [ Modem ]  \n\t InitStr \t=  AT Z \t\n") << "Modem"
        << "InitStr"
        << "AT Z";
    QTest::newRow("first key wins") << QByteArray("[Modem]\nBaud=1200\nBaud=9600\n") << "Modem"
                                    << "Baud"
                                    << "1200";
    // The search ends with the first section of that name. Prefix stands in the second [Modem], so
    // the default is returned.
    QTest::newRow("only the first of two sections")
        << QByteArray("[Modem]\nBaud=1200\n[General]\nTop=1\n[Modem]\nBaud=9600\nPrefix=9\n")
        << "Modem"
        << "Prefix" << d;
    QTest::newRow("key of another section")
        << QByteArray("[General]\nPrefix=9\n[Modem]\n") << "Modem"
        << "Prefix" << d;
    QTest::newRow("empty value is not missing") << QByteArray("[Modem]\nPrefix=\n") << "Modem"
                                                << "Prefix" << QString();
    // A semicolon starts a comment at the beginning of a line, not within a value.
    QTest::newRow("value keeps ; and ,") << QByteArray("[Modem]\nPrefix=9,;x\n") << "Modem"
                                         << "Prefix"
                                         << "9,;x";
    QTest::newRow("comment is no key") << QByteArray("[Modem]\n;Prefix=9\n") << "Modem"
                                       << "Prefix" << d;
    // The two lines without an equals sign are passed over, even though they start with the key's
    // name, and the search goes on to Prefix=7.
    QTest::newRow("line without = skipped")
        << QByteArray("[Modem]\nPrefix\nPrefix 8\nPrefix=7\n") << "Modem"
        << "Prefix"
        << "7";
    QTest::newRow("CR LF") << QByteArray("[Modem]\r\nParity=E\r\n") << "Modem"
                           << "Parity"
                           << "E";
    QTest::newRow("no final line end") << QByteArray("[Modem]\nParity=O") << "Modem"
                                       << "Parity"
                                       << "O";
    // "[General" does not open a new section, so the lines after it still belong to [Modem] and
    // Parity is found there.
    QTest::newRow("header without ] is no header")
        << QByteArray("[Modem]\n[General\nParity=O\n") << "Modem"
        << "Parity"
        << "O";
    // Byte 0xE9 becomes the character U+00E9, as in Latin-1. The same byte on its own would be
    // invalid UTF-8.
    QTest::newRow("Latin-1 byte") << QByteArray("[Modem]\nPrefix=\xe9\n") << "Modem"
                                  << "Prefix" << QString(QChar(0xe9));
    // Unreadable bytes on one line must not keep the header on the next line from being found.
    QTest::newRow("binary before the section")
        << bytes("\x00\x01\xff\n[Modem]\nParity=S\n") << "Modem"
        << "Parity"
        << "S";
}

void TestProfile::readString() {
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    const ProfileFile ini(iniWith(content));
    QCOMPARE(ini.readString(section, key, QStringLiteral("<default>")), expected);
}

void TestProfile::readInt_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("positive") << QByteArray("Top=2400") << 2400;
    QTest::newRow("negative") << QByteArray("Top=-120") << -120;
    QTest::newRow("plus sign") << QByteArray("Top=+7") << 7;
    // An optional sign and the digits after it are read up to the first other character: 12abc
    // gives 12, and 1,2 gives 1.
    QTest::newRow("leading digits") << QByteArray("Top=12abc") << 12;
    QTest::newRow("list") << QByteArray("Top=1,2") << 1;
    // A key that exists but holds no number gives 0. The default of 42 is for a missing key, as
    // the last row shows.
    QTest::newRow("not a number") << QByteArray("Top=abc") << 0;
    QTest::newRow("empty") << QByteArray("Top=") << 0;
    QTest::newRow("sign only") << QByteArray("Top=-") << 0;
    // Reading ends at the x, after the leading 0.
    QTest::newRow("hex is not read") << QByteArray("Top=0x10") << 0;
    // Twenty digits do not fit an int. The result stops at the limit of the range instead of
    // wrapping round, and the next row shows the same at the lower end.
    QTest::newRow("too large") << QByteArray("Top=99999999999999999999") << INT_MAX;
    QTest::newRow("too small") << QByteArray("Top=-99999999999999999999") << INT_MIN;
    QTest::newRow("missing") << QByteArray("Left=5") << 42;
}

void TestProfile::readInt() {
    QFETCH(QByteArray, value);
    QFETCH(int, expected);
    // The rows hold whole lines rather than values, so that the last one can leave Top out by
    // writing another key.
    const ProfileFile ini(iniWith("[General]\n" + value + "\n"));
    QCOMPARE(ini.readInt(QStringLiteral("General"), QStringLiteral("Top"), 42), expected);
}

void TestProfile::readCutsToMaxChars_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("maxChars");
    QTest::addColumn<int>("expected");
    QTest::newRow("300 cut to 254") << 300 << 254 << 254;
    // 255 against 254 tests the limit itself: one character too many is cut, while a value of
    // exactly 254 passes whole.
    QTest::newRow("255 cut to 254") << 255 << 254 << 254;
    QTest::newRow("254 kept") << 254 << 254 << 254;
    QTest::newRow("other limit") << 20 << 5 << 5;
    // A limit of 0 leaves an empty result even though the key has a value.
    QTest::newRow("no room") << 20 << 0 << 0;
}

void TestProfile::readCutsToMaxChars() {
    QFETCH(int, length);
    QFETCH(int, maxChars);
    QFETCH(int, expected);
    // The letters run through the alphabet, so a piece taken from the wrong end or the wrong place
    // differs from the expected start of the value.
    QByteArray value;
    for (int i = 0; i < length; ++i)
        value.append(char('A' + i % 26));
    const ProfileFile ini(iniWith("[Modem]\nInitStr=" + value + "\n"));
    const QString read =
        ini.readString(QStringLiteral("Modem"), QStringLiteral("InitStr"), QString(), maxChars);
    QCOMPARE(read, QString::fromLatin1(value.left(expected)));
    // The default goes through the same buffer.
    const QString def = ini.readString(QStringLiteral("Modem"), QStringLiteral("Missing"),
                                       QString::fromLatin1(value), maxChars);
    // The key is missing here, so the text being cut is the default: 300 characters with a limit
    // of 254 come back as 254.
    QCOMPARE(def.size(), expected);
}

void TestProfile::writeKeepsOtherLines_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");
    // The key is found without regard to case and the line keeps its own spelling. Everything up
    // to the equals sign stays, blanks included, and what follows is replaced: "  Baud = 1200"
    // becomes "  Baud =2400".
    QTest::newRow("replace, CR LF, comments and odd lines kept")
        << QByteArray("; settings\r\n[Modem]\r\n  Baud = 1200\r\nno equals here\r\n\r\n"
                      "[General]\r\nTop=5\r\n")
        << "modem"
        << "BAUD"
        << "2400"
        << QByteArray("; settings\r\n[Modem]\r\n  Baud =2400\r\nno equals here\r\n\r\n"
                      "[General]\r\nTop=5\r\n");
    // The new line goes directly below the last key, not below the blank line, which goes on
    // separating the two sections.
    QTest::newRow("new key after the section's last key")
        << QByteArray("[Modem]\nBaud=2400\n\n[General]\nTop=1\n") << "Modem"
        << "Prefix"
        << "9," << QByteArray("[Modem]\nBaud=2400\nPrefix=9,\n\n[General]\nTop=1\n");
    QTest::newRow("new key in an empty section")
        << QByteArray("[Modem]\n[General]\nTop=1\n") << "Modem"
        << "Baud"
        << "300" << QByteArray("[Modem]\nBaud=300\n[General]\nTop=1\n");
    // A new section is set off by a blank line. In an empty file there is nothing to set it off
    // from, so the row for that case expects none.
    QTest::newRow("new section at the end")
        << QByteArray("[General]\nTop=1\n") << "Modem"
        << "Baud"
        << "2400" << QByteArray("[General]\nTop=1\n\n[Modem]\nBaud=2400\n");
    // Added lines take the line end that the file already uses, the separating blank line
    // included.
    QTest::newRow("new section, CR LF")
        << QByteArray("[General]\r\nTop=1\r\n") << "Modem"
        << "Baud"
        << "2400" << QByteArray("[General]\r\nTop=1\r\n\r\n[Modem]\r\nBaud=2400\r\n");
    // The last line gets its missing line end first, otherwise the new key would be glued to the
    // old value as "Baud=2400Parity=N".
    QTest::newRow("no final line end") << QByteArray("[Modem]\nBaud=2400") << "Modem"
                                       << "Parity"
                                       << "N" << QByteArray("[Modem]\nBaud=2400\nParity=N\n");
    QTest::newRow("header without line end") << QByteArray("[Modem]") << "Modem"
                                             << "Parity"
                                             << "N" << QByteArray("[Modem]\nParity=N\n");
    // B exists in the second [M], but reads look at the first one alone. The new key must
    // therefore go into the first section, or it could not be read back.
    QTest::newRow("first of two sections") << QByteArray("[M]\nA=1\n[M]\nB=2\n") << "M"
                                           << "B"
                                           << "3" << QByteArray("[M]\nA=1\nB=3\n[M]\nB=2\n");
    // Writing an empty value keeps the key with nothing after the equals sign. It does not delete
    // the line, and the second A is left alone.
    QTest::newRow("first of two keys") << QByteArray("[M]\nA=1\nA=2\n") << "M"
                                       << "A"
                                       << "" << QByteArray("[M]\nA=\nA=2\n");
    // Bytes outside the written line must come through untouched, which would fail if the file
    // were decoded as text and encoded again.
    QTest::newRow("binary and Latin-1 kept") << bytes("\x00\xff junk\n[M]\nA=\xe9t\xe9\n") << "M"
                                             << "A"
                                             << "9" << bytes("\x00\xff junk\n[M]\nA=9\n");
    QTest::newRow("empty file") << QByteArray() << "Modem"
                                << "Baud"
                                << "2400" << QByteArray("[Modem]\nBaud=2400\n");
    QTest::newRow("value with =") << QByteArray("[Modem]\nInitStr=ATZ\n") << "Modem"
                                  << "InitStr"
                                  << "X3EVM1S6=0" << QByteArray("[Modem]\nInitStr=X3EVM1S6=0\n");
}

void TestProfile::writeKeepsOtherLines() {
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    ProfileFile ini(iniWith(before));
    QVERIFY(ini.writeString(section, key, value));
    QCOMPARE(readAllOf(m_path), after);
    // Reading back through the same object shows that it does not go on serving the content from
    // before the write.
    QCOMPARE(ini.readString(section, key, QStringLiteral("<default>")), value);
}

void TestProfile::writeRoundTrip_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("readBack");
    QTest::newRow("init string") << "X3EVM1S6=0"
                                 << "X3EVM1S6=0";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("negative coordinate") << "-1440"
                                         << "-1440";
    QTest::newRow("Latin-1") << QString::fromLatin1("caf\xe9") << QString::fromLatin1("caf\xe9");
    // U+20AC has no place in Latin-1 and is stored as a question mark. The write still succeeds,
    // so that character is lost.
    QTest::newRow("outside Latin-1") << QString(QChar(0x20ac)) << "?";
    // Reading trims the blanks around a value, so those at the ends do not survive, while other
    // characters such as the comma do.
    QTest::newRow("blanks at the ends are not kept") << "  9, "
                                                     << "9,";
}

void TestProfile::writeRoundTrip() {
    QFETCH(QString, value);
    QFETCH(QString, readBack);
    ProfileFile ini(m_path);
    // The file does not exist at this point. The first write creates it and the second adds
    // another section, and both values must then be readable.
    QVERIFY(ini.writeString(QStringLiteral("Modem"), QStringLiteral("Prefix"), value));
    QVERIFY(ini.writeString(QStringLiteral("General"), QStringLiteral("Top"), value));
    QCOMPARE(ini.readString(QStringLiteral("Modem"), QStringLiteral("Prefix"), QStringLiteral("x")),
             readBack);
    QCOMPARE(ini.readString(QStringLiteral("General"), QStringLiteral("Top"), QStringLiteral("x")),
             readBack);
}

void TestProfile::writeCreatesFileAndFolder() {
    // A fresh account may have no configuration folder yet.
    const QString path = m_dir.filePath(QStringLiteral("new/config/CalNst.ini"));
    // Two folder levels are missing, "new" and "config" within it. The write has to create both
    // before it can create the file.
    ProfileFile ini(path);
    QVERIFY(
        ini.writeString(QStringLiteral("General"), QStringLiteral("Top"), QStringLiteral("-15")));
    QCOMPARE(ini.readInt(QStringLiteral("General"), QStringLiteral("Top"), 10), -15);
    QCOMPARE(readAllOf(path), QByteArray("[General]\nTop=-15\n"));
}

void TestProfile::writeRefusesWhatCannotBeStored_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // Stored as it is, this value would spill over into lines of its own and start a second
    // section with a Top key.
    QTest::newRow("line end in value") << "Modem"
                                       << "InitStr"
                                       << "Z\n[General]\nTop=1";
    QTest::newRow("CR in value") << "Modem"
                                 << "InitStr"
                                 << "Z\rX";
    // A line "Init=Str=Z" would be read back as key Init with the value "Str=Z", so the key could
    // never be found again.
    QTest::newRow("= in key") << "Modem"
                              << "Init=Str"
                              << "Z";
    // Blanks around a key do not count, so a key of a single blank is an empty one.
    QTest::newRow("empty key") << "Modem"
                               << " "
                               << "Z";
    // The first ] would end the header early and the section would be read under another name.
    QTest::newRow("] in section") << "Mo]dem"
                                  << "InitStr"
                                  << "Z";
    QTest::newRow("line end in section") << "Modem\n"
                                         << "InitStr"
                                         << "Z";
}

void TestProfile::writeRefusesWhatCannotBeStored() {
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    const QByteArray before("[Modem]\nInitStr=ATZ\n");
    ProfileFile ini(iniWith(before));
    QVERIFY(!ini.writeString(section, key, value));
    // Refusing means leaving the file alone: the bytes must be the same as before the call.
    QCOMPARE(readAllOf(m_path), before);
}

// A file size limit makes the write itself fail, even for root.
void TestProfile::writeFailureKeepsOldFile() {
    const QByteArray before("[Modem]\nInitStr=ATZ\n");
    ProfileFile ini(iniWith(before));
    // By default this signal ends the process when a write goes past the size limit. Ignored, it
    // lets the write fail with an error that the program can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &old) == 0);
    rlimit small = old;
    // The soft limit alone is lowered, as an ordinary process may raise it again up to the hard
    // limit. At 64 bytes the small file from above fits, while the value of 200 letters does not.
    small.rlim_cur = 64;
    QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
    const bool written =
        ini.writeString(QStringLiteral("Modem"), QStringLiteral("InitStr"), QString(200, 'Z'));
    // The limit applies to the whole process and is lifted before the checks, since a failing
    // check returns at once and would leave the later tests unable to write their files.
    setrlimit(RLIMIT_FSIZE, &old);
    QVERIFY(!written);
    // The message is checked up to the colon. The reason after it comes from the system and may
    // differ.
    QVERIFY2(ini.problem().startsWith(QDir::toNativeSeparators(m_path) + " could not be written: "),
             qPrintable(ini.problem()));
    QCOMPARE(readAllOf(m_path), before);
    // No half-written helper file may remain beside the settings file. Folders left by other tests
    // do not matter, as files alone are listed.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("CalNst.ini")});
}

void TestProfile::writeIntoReadOnlyFolderFails() {
    // Permission bits do not hold root back, so the write would succeed and the test would prove
    // nothing.
    if (geteuid() == 0) QSKIP("root writes into read-only folders");
    const QString folder = m_dir.filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/CalNst.ini");
    const QByteArray before("[General]\nTop=1\n");
    QVERIFY(writeAllTo(path, before));
    // The folder loses its write permission but the file in it keeps its own. The expected failure
    // therefore comes from not being able to create or replace anything in the folder.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    ProfileFile ini(path);
    const bool written =
        ini.writeString(QStringLiteral("General"), QStringLiteral("Top"), QStringLiteral("2"));
    // The permission is given back before the checks, because a failing check returns at once and
    // the temporary folder could then not be cleaned up.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!written);
    QVERIFY2(ini.problem().startsWith(QDir::toNativeSeparators(path) + " could not be written: "),
             qPrintable(ini.problem()));
    QCOMPARE(readAllOf(path), before);
}

void TestProfile::largeFile() {
    // 100 kB of other sections, then a 100 kB value: reads and writes stay quick and exact.
    QByteArray content;
    for (int i = 0; content.size() < 100000; ++i)
        content += "[S" + QByteArray::number(i) + "]\nkey=value " + QByteArray::number(i) + "\n";
    const QByteArray big(100000, 'v');
    content += "[Modem]\nInitStr=" + big + "\nBaud=9600\n";
    // The section that is read stands behind some 100 kB of others, so a lookup has to get past
    // all of them.
    ProfileFile ini(iniWith(content));
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 50; ++i) {
        QCOMPARE(ini.readInt(QStringLiteral("Modem"), QStringLiteral("Baud"), 0), 9600);
        // No limit is passed here, so the default one of 254 characters cuts the long value.
        QCOMPARE(ini.readString(QStringLiteral("Modem"), QStringLiteral("InitStr"), QString()),
                 QString(254, 'v'));
    }
    QVERIFY(
        ini.writeString(QStringLiteral("Modem"), QStringLiteral("Baud"), QStringLiteral("300")));
    // The time covers 50 rounds of two reads each and one write. The bound of 5 seconds is wide,
    // so that a slow machine does not fail the test while repeated costly work would.
    QVERIFY2(clock.elapsed() < 5000, "reading a 100 kB file is too slow");
    QByteArray expected = content;
    // "Baud=9600" occurs once in the content, so this replacement gives exactly the file that the
    // write should leave.
    expected.replace("Baud=9600", "Baud=300");
    QCOMPARE(readAllOf(m_path), expected);
    // With a limit above its length the value comes back whole. This also shows that the write to
    // the line after it did not shorten it.
    QCOMPARE(ini.readString(QStringLiteral("Modem"), QStringLiteral("InitStr"), QString(), 200000)
                 .size(),
             big.size());
}

void TestProfile::defaultPathFollowsXdgConfigHome() {
    // A null result means that the variable was not set, which differs from set but empty. The
    // distinction is needed to put the environment back as it was.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
    const QString path = ProfileFile::defaultPath();
    qunsetenv("XDG_CONFIG_HOME");
    const QString fallback = ProfileFile::defaultPath();
    if (saved.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
    // Both paths are compared after the variable has been restored, so a failing check cannot
    // leave the changed environment to later tests.
    QCOMPARE(path, m_dir.path() + QStringLiteral("/CalNst.ini"));
    QCOMPARE(fallback, QDir::homePath() + QStringLiteral("/.config/CalNst.ini"));
}

void TestProfile::quotedValues_data() {
    QTest::addColumn<QByteArray>("line");   // the key's line in the file, as a user wrote it
    QTest::addColumn<QString>("read");      // what reading gives
    QTest::addColumn<QString>("written");   // a value written through the program ...
    QTest::addColumn<QByteArray>("stored"); // ... and its line in the file
    QTest::newRow("quoted with a blank") << QByteArray("InitStr=\"E0 V0\"") << "E0 V0"
                                         << "E0 V0" << QByteArray("InitStr=E0 V0");
    // Quotes protect blanks at the ends when a user writes them into the file by hand: they come
    // back as part of the value.
    QTest::newRow("quotes keep blanks at the ends") << QByteArray("InitStr=\"  E0  \"") << "  E0  "
                                                    << "X3" << QByteArray("InitStr=X3");
    QTest::newRow("blanks outside the quotes") << QByteArray("InitStr =  \"E0\"  ") << "E0"
                                               << "E0" << QByteArray("InitStr =E0");
    // Reading takes off the outermost pair alone. A value that itself begins and ends with quotes
    // is therefore stored with a second pair around it, so that it survives the next read.
    QTest::newRow("only one pair goes") << QByteArray("InitStr=\"\"E0\"\"") << "\"E0\""
                                        << "\"E0\"" << QByteArray("InitStr=\"\"E0\"\"");
    // Four quotes are stored for a value of two: reading removes the outer pair and leaves the two
    // that were written.
    QTest::newRow("empty quotes") << QByteArray("InitStr=\"\"") << ""
                                  << "\"\"" << QByteArray("InitStr=\"\"\"\"");
    // One character cannot be both the opening and the closing quote, so it is read as it stands
    // and needs no pair around it when written.
    QTest::newRow("a lone quote stays") << QByteArray("InitStr=\"") << "\""
                                        << "\"" << QByteArray("InitStr=\"");
    // A pair needs a quote at both ends. With one at the end alone the value is stored unchanged.
    QTest::newRow("quote at one end only") << QByteArray("InitStr=\"E0") << "\"E0"
                                           << "E0\"" << QByteArray("InitStr=E0\"");
    QTest::newRow("quotes inside") << QByteArray("InitStr=E\"0 V\"0") << "E\"0 V\"0"
                                   << "a\"b" << QByteArray("InitStr=a\"b");
    // The blanks go first, which leaves a value with quotes at both ends, and the extra pair is
    // added after that. Judged before trimming, the value would not seem to need it.
    QTest::newRow("written with blanks around quotes")
        << QByteArray("InitStr=X") << "X"
        << " \"E0\" " << QByteArray("InitStr=\"\"E0\"\"");
}

// A value in quotes reads without them, as with the Windows calls; what the program writes
// reads back as it was written (without blanks at its ends), quotes and all.
void TestProfile::quotedValues() {
    QFETCH(QByteArray, line);
    QFETCH(QString, read);
    QFETCH(QString, written);
    QFETCH(QByteArray, stored);
    // The quoted Baud line shows that numbers are read through quotes as well, and that a write to
    // another key leaves the quotes in place.
    ProfileFile ini(iniWith("[Modem]\n" + line + "\nBaud=\"9600\"\n"));
    QCOMPARE(ini.readString("Modem", "InitStr", "default"), read);
    QCOMPARE(ini.readInt("Modem", "Baud", 0), 9600);
    QVERIFY(ini.writeString("Modem", "InitStr", written));
    QCOMPARE(readAllOf(m_path), "[Modem]\n" + stored + "\nBaud=\"9600\"\n");
    QCOMPARE(ini.readString("Modem", "InitStr", "default"), written.trimmed());
}

// Files as other editors save them: a UTF-8 byte-order mark, CR-only or mixed line ends. Each
// reads like the plain file, and a write keeps the mark and the file's own line end.
void TestProfile::otherEditorsFiles_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after"); // with Baud=300 written, then [New] Key=1
    // The mark stands directly before the first header. If it were not skipped, that line would
    // not start with [ and the port in [Ports] would not be found.
    QTest::newRow("byte-order mark")
        << QByteArray("\xEF\xBB\xBF[Ports]\nCom1=/dev/ttyUSB0\n[Modem]\nBaud=2400\n")
        << QByteArray(
               "\xEF\xBB\xBF[Ports]\nCom1=/dev/ttyUSB0\n[Modem]\nBaud=300\n\n[New]\nKey=1\n");
    // A lone CR ends a line here. Read with LF alone as the line end, the whole file would be a
    // single line.
    QTest::newRow("CR only")
        << QByteArray("[Ports]\rCom1=/dev/ttyUSB0\r[Modem]\rBaud=2400\r")
        << QByteArray("[Ports]\rCom1=/dev/ttyUSB0\r[Modem]\rBaud=300\r\r[New]\rKey=1\r");
    // The Baud line has no line end, so one is added before the blank line and the new section.
    // That accounts for the two CRs in front of [New].
    QTest::newRow("byte-order mark, CR only, no final line end")
        << QByteArray("\xEF\xBB\xBF[Ports]\rCom1=/dev/ttyUSB0\r[Modem]\rBaud=2400")
        << QByteArray(
               "\xEF\xBB\xBF[Ports]\rCom1=/dev/ttyUSB0\r[Modem]\rBaud=300\r\r[New]\rKey=1\r");
    // The first line ends in CR LF, so added line ends are CR LF too, even though the last one in
    // the file is a plain LF. Lines already there keep the ends they have.
    QTest::newRow("mixed line ends, the first one counts")
        << QByteArray("[Ports]\r\nCom1=/dev/ttyUSB0\r[Modem]\nBaud=2400")
        << QByteArray("[Ports]\r\nCom1=/dev/ttyUSB0\r[Modem]\nBaud=300\r\n\r\n[New]\r\nKey=1\r\n");
}

void TestProfile::otherEditorsFiles() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    ProfileFile ini(iniWith(before));
    QCOMPARE(ini.readString("Ports", "Com1", "<default>"), QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(ini.readInt("Modem", "Baud", 0), 2400);
    // A byte-order mark or unusual line ends are not reported as a problem.
    QCOMPARE(ini.problem(), QString());
    QVERIFY(ini.writeString("Modem", "Baud", "300"));
    // The first write replaces a line, the second appends a section, so both ways of changing the
    // file are tried on each kind of line end.
    QVERIFY(ini.writeString("New", "Key", "1"));
    QCOMPARE(readAllOf(m_path), after);
    QCOMPARE(ini.readInt("Modem", "Baud", 0), 300);
    QCOMPARE(ini.readString("Ports", "Com1", "<default>"), QStringLiteral("/dev/ttyUSB0"));
}

// A file with text but no section gives every default, says so naming the file, and is left as
// it is; a file of only blanks and comments is an empty settings file.
void TestProfile::fileWithoutSection_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("told");
    QTest::newRow("UTF-16") << QByteArray("\xFF\xFE[\0M\0o\0d\0e\0m\0]\0\n\0B\0a\0u\0d\0=\09\0")
                            << true;
    // Keys without any header belong to no section, so their values are not used although Baud is
    // among them.
    QTest::newRow("keys alone") << QByteArray("Baud=9600\nCommPort=2\n") << true;
    // The header lacks its ], so it opens no section and the Baud line below it is not read
    // either.
    QTest::newRow("a header never closed") << QByteArray("[Modem\rBaud=9600\r") << true;
    // Apart from the mark the file is empty, so nothing the user wrote is being passed over and
    // there is nothing to report.
    QTest::newRow("byte-order mark alone") << QByteArray("\xEF\xBB\xBF") << false;
    QTest::newRow("comments and blanks") << QByteArray("; mine\r\n\r\n  \r\n") << false;
    QTest::newRow("comments marked with #") << QByteArray("# my settings\n  # more\n") << false;
    QTest::newRow("both kinds of comment") << QByteArray("; one\n# two\n") << false;
}

void TestProfile::fileWithoutSection() {
    QFETCH(QByteArray, content);
    QFETCH(bool, told);
    ProfileFile ini(iniWith(content));
    QCOMPARE(ini.readInt("Modem", "Baud", 2400), 2400);
    // The second read must give the same answer as the first, also after the problem has been
    // noted.
    QCOMPARE(ini.readInt("Modem", "Baud", 2400), 2400);
    if (told) {
        const QString problem = QDir::toNativeSeparators(m_path) +
                                " holds no section that Callnest can read (a line such as [Modem])";
        QCOMPARE(ini.problem(), problem);
        QVERIFY(!ini.writeString("Modem", "Baud", "300"));
        // Adding a section to a file that could not be understood might spoil it, so the refused
        // write must leave every byte in place.
        QCOMPARE(readAllOf(m_path), content);
        // A write that comes before any read says why it was refused all the same.
        ProfileFile writer(m_path);
        QVERIFY(!writer.writeString("Modem", "Baud", "300"));
        QCOMPARE(writer.problem(), problem);
    } else {
        QCOMPARE(ini.problem(), QString());
        QVERIFY(ini.writeString("Modem", "Baud", "300"));
        QCOMPARE(ini.readInt("Modem", "Baud", 0), 300);
        // The new section goes behind the existing bytes, so the user's comments, blank lines and
        // byte-order mark stay at the top.
        QVERIFY(readAllOf(m_path).startsWith(content));
    }
}

// This main function creates no GUI application, so these tests run without a display.
QTEST_GUILESS_MAIN(TestProfile)
#include "test_profile.moc"
