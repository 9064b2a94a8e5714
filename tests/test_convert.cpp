// The conversion of entry commands into dial commands, and the reading of conversion tables.
#include "core/convert.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// A, B and C to 2, every digit to itself; no comma, no "*".
ConversionTable abcTable() {
    // The table is two parallel lists: the source at an index is replaced by the target at the
    // same index, so both must grow together.
    ConversionTable table;
    for (const char* letter : {"A", "B", "C"}) {
        table.convertFrom << QLatin1String(letter);
        table.convertTo << QStringLiteral("2");
    }
    // The digits follow the three letters, at indexes 3 to 12, which makes 13 pairs in all.
    for (int d = 0; d <= 9; ++d) {
        table.convertFrom << QString::number(d);
        table.convertTo << QString::number(d);
    }
    return table;
}

// Makes a folder the current directory while it lives.
struct WorkFolder {
    // Declared first, so the folder exists when the constructor makes it current.
    QTemporaryDir dir;
    // The initialiser runs before the constructor's body, so it still sees the directory that was
    // current before the change.
    QString old = QDir::currentPath();
    WorkFolder() { QDir::setCurrent(dir.path()); }
    // The old directory is restored in the destructor's body, before the member dir removes the
    // folder. Otherwise the process would stand in a folder being deleted, which some platforms
    // refuse.
    ~WorkFolder() { QDir::setCurrent(old); }
    // The file is opened without text translation, so "\r\n" reaches the disk as given. It is
    // closed when the function returns, so a load that follows sees all the bytes.
    void write(const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};
} // namespace

class TestConvert : public QObject {
    Q_OBJECT
private slots:
    void convert_data();
    void convert();
    void firstMatchWinsAndLongSourcesNeverMatch();
    void defaultTable();

    void readsCurrentDirectoryFirst();
    void fallsBackToProgramFolder();
    void missingEverywhere();
    void emptyFileLeavesNothingMatched();
    void oddFieldCountKeepsLastSource();
};

// Text converted through the table gets "DT" in front, while text in braces is returned without it
// and without passing through the table.
void TestConvert::convert_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("expected");
    // The hyphens match no source and vanish, the digits map to themselves, and A, B and C each
    // become 2.
    QTest::newRow("hyphens dropped") << "1-800-ABC"
                                     << "DT1800222";
    QTest::newRow("lower case like upper case") << "1-800-abc"
                                                << "DT1800222";
    QTest::newRow("brace discards before, ignores after") << "5{S7=60}9"
                                                          << "S7=60";
    QTest::newRow("brace text upper-cased") << "{s7=60}"
                                            << "S7=60";
    QTest::newRow("unclosed brace runs to the end") << "{H0"
                                                    << "H0";
    QTest::newRow("empty command") << ""
                                   << "DT";
    QTest::newRow("comma not in table") << "9,5551234"
                                        << "DT95551234";
    QTest::newRow("closing brace alone ends it") << "12}34"
                                                 << "DT12";
    // At the second brace the collected "AB" is thrown away, so only "CD" is left when the closing
    // brace ends the command.
    QTest::newRow("second opening brace starts over") << "{AB{CD}"
                                                      << "CD";
    QTest::newRow("nothing matches") << "xyz-!"
                                     << "DT";
}

void TestConvert::convert() {
    QFETCH(QString, command);
    QFETCH(QString, expected);
    QCOMPARE(ConvertCommand(command, abcTable()), expected);
}

void TestConvert::firstMatchWinsAndLongSourcesNeverMatch() {
    ConversionTable table;
    // Traced for "ab#": "a" is upper-cased to "A", whose first match is index 1, giving "2" and
    // not the later "9" or "7". "B" has no source of its own. "#" gives both characters of "*#".
    table.convertFrom << QStringLiteral("AB") << QStringLiteral("A") << QStringLiteral("A")
                      << QStringLiteral("a") << QStringLiteral("#");
    table.convertTo << QStringLiteral("X") << QStringLiteral("2") << QStringLiteral("9")
                    << QStringLiteral("7") << QStringLiteral("*#");
    // "b" never matches "AB"; a lower-case source never matches an upper-cased character.
    QCOMPARE(ConvertCommand(QStringLiteral("ab#"), table), QStringLiteral("DT2*#"));
}

// None of the characters in "*123#" yields output with the default table, so only the "DT" is
// left. Brace text still works because it does not depend on the table.
void TestConvert::defaultTable() {
    const ConversionTable table = ConversionTable::defaultTable();
    QCOMPARE(ConvertCommand(QStringLiteral("*123#"), table), QStringLiteral("DT"));
    QCOMPARE(ConvertCommand(QStringLiteral("1{ATZ}"), table), QStringLiteral("ATZ"));
}

void TestConvert::readsCurrentDirectoryFirst() {
    WorkFolder work;
    // The shipped standard.abc maps A to 2; the local one wins.
    work.write(QStringLiteral("standard.abc"), "\"A\",\"9\"\r\n\"1\",\"1\"\r\n");
    PhoneFileProblems dialogs;
    ConversionTable table;
    QVERIFY(LoadConversionTable(QStringLiteral("standard.abc"), table, &dialogs));
    QCOMPARE(table.convertFrom, QStringList({"A", "1"}));
    QCOMPARE(table.convertTo, QStringList({"9", "1"}));
    QVERIFY(dialogs.isEmpty());
}

// The current directory is an empty folder, so the table can only come from the program folder.
// Comma, "*" and "#" come through unchanged with it.
void TestConvert::fallsBackToProgramFolder() {
    WorkFolder work;
    PhoneFileProblems dialogs;
    ConversionTable table;
    QVERIFY(LoadConversionTable(QStringLiteral("standard.abc"), table, &dialogs));
    QVERIFY(dialogs.isEmpty());
    QCOMPARE(ConvertCommand(QStringLiteral("1-800-abc,*#"), table), QStringLiteral("DT1800222,*#"));
    QCOMPARE(ConvertCommand(QStringLiteral("WXYZ"), table), QStringLiteral("DT9999"));
}

void TestConvert::missingEverywhere() {
    WorkFolder work;
    PhoneFileProblems dialogs;
    // The table starts filled, to show that a failed load replaces the old pairs with the single
    // pair "*" to nothing instead of keeping them.
    ConversionTable table = abcTable();
    QVERIFY(!LoadConversionTable(QStringLiteral("nosuch.abc"), table, &dialogs));
    QCOMPARE(dialogs.size(), 1);
    QCOMPARE(dialogs[0].text(), QStringLiteral("Can't open file: nosuch.abc"));
    QCOMPARE(table.convertFrom, QStringList({"*"}));
    QCOMPARE(table.convertTo, QStringList({""}));

    // A folder of that name is not a table either.
    QVERIFY(QDir(work.dir.path()).mkdir(QStringLiteral("folder.abc")));
    QVERIFY(!LoadConversionTable(QStringLiteral("folder.abc"), table, &dialogs));
    QVERIFY(!LoadConversionTable(QString(), table, &dialogs));
    // Each failed load adds one message to the same list: the missing file, the folder and the
    // empty name make three.
    QCOMPARE(dialogs.size(), 3);
}

// An empty file counts as a successful load with no pairs, unlike a missing one, which returns
// false and leaves the "*" pair. The earlier pairs must be gone. The null pointer shows that the
// list of problems is optional.
void TestConvert::emptyFileLeavesNothingMatched() {
    WorkFolder work;
    work.write(QStringLiteral("empty.abc"), "");
    ConversionTable table = abcTable();
    QVERIFY(LoadConversionTable(QStringLiteral("empty.abc"), table, nullptr));
    QCOMPARE(table.size(), 0);
    QCOMPARE(ConvertCommand(QStringLiteral("*123ABC"), table), QStringLiteral("DT"));
    QCOMPARE(ConvertCommand(QStringLiteral("{H0}"), table), QStringLiteral("H0"));
}

// The file holds three fields, so the source "2" ends up with an empty target and the two lists
// stay equally long. In "121" the "2" matches but adds nothing, which gives "DT11".
void TestConvert::oddFieldCountKeepsLastSource() {
    WorkFolder work;
    work.write(QStringLiteral("odd.abc"), "\"1\",\"1\"\r\n\"2\"\r\n");
    ConversionTable table;
    QVERIFY(LoadConversionTable(QStringLiteral("odd.abc"), table, nullptr));
    QCOMPARE(table.convertFrom, QStringList({"1", "2"}));
    QCOMPARE(table.convertTo, QStringList({"1", ""}));
    QCOMPARE(ConvertCommand(QStringLiteral("121"), table), QStringLiteral("DT11"));
}

QTEST_GUILESS_MAIN(TestConvert)
#include "test_convert.moc"
