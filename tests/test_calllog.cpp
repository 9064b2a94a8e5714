// The call log: the line each call leaves, how it is read back, what it never holds (secret
// commands), and how it fails when the disk will not take the line.
#include "core/calllog.h"
#include "core/phonefile.h"
#include "core/secretmark.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Converting to UTC lets a time written with an offset compare equal to the same moment written
// with Z.
QDateTime utc(const char* iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC();
}

// Service, number, file name and start are fixed, so the expected lines differ just in result,
// duration and entries unless a test changes a field afterwards.
CallRecord call(const QString& result, qint64 seconds, const QVector<LoggedEntry>& entries) {
    CallRecord c;
    c.service = QStringLiteral("First Bank");
    c.number = QStringLiteral("555 0100");
    c.fileName = QStringLiteral("bank.svm");
    c.start = utc("2024-05-01T12:34:56Z");
    c.durationSeconds = seconds;
    c.result = result;
    c.entries = entries;
    return c;
}

// A file that cannot be opened and an empty file both give an empty array.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Compares field by field so that a failure names the field that differs. A failing QCOMPARE
// returns from this helper alone: the test is marked as failed, but its caller goes on.
void compareCalls(const CallRecord& a, const CallRecord& b) {
    QCOMPARE(a.service, b.service);
    QCOMPARE(a.number, b.number);
    QCOMPARE(a.fileName, b.fileName);
    QCOMPARE(a.start, b.start);
    QCOMPARE(a.durationSeconds, b.durationSeconds);
    QCOMPARE(a.result, b.result);
    QCOMPARE(a.entries, b.entries);
}

// The bullet that stands in for a hidden character. In the file it takes three bytes, E2 80 A2, as
// in the "secret entry" row of parseLine_data.
const QString Dot = QStringLiteral("\u2022");

} // namespace

// Lets a CallRecord be a column of a test table. The macro has to stand outside any namespace and
// before the first addColumn that uses the type.
Q_DECLARE_METATYPE(CallRecord)

class TestCallLog : public QObject {
    Q_OBJECT
private slots:
    void lines_data();
    void lines();
    void escaping_data();
    void escaping();
    void parseLine_data();
    void parseLine();
    void secretsNeverReachTheFile();
    void secretMark_data();
    void secretMark();
    void markedFileReadsAsBefore();
    void newestFirst();
    void unreadableLinesSkippedAndCounted();
    void sizeLimitFailsAsAValue();
    void foldersAndFileForTheUserAlone();
    void notARegularFile();
};

// A line holds six fields separated by tabs, followed by three for each entry: description,
// command and mark. An ordinary entry has an empty mark, which is why such lines end in a tab
// before the line feed.
void TestCallLog::lines_data() {
    QTest::addColumn<CallRecord>("call");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("successful call")
        << call("OK", 95, {{"Accounts", "1"}, {"Balance", "2"}})
        << QByteArray("First Bank\t555 0100\t2024-05-01T12:34:56Z\t95\tOK\tbank.svm\t"
                      "Accounts\t1\t\tBalance\t2\t\n");
    QTest::newRow("failed call") << call("BUSY", 0, {})
                                 << QByteArray("First Bank\t555 0100\t2024-05-01T12:34:56Z\t0\t"
                                               "BUSY\tbank.svm\n");
    QTest::newRow("cancelled on the way")
        << call("Stopped", 7, {{"Accounts", "1"}})
        << QByteArray("First Bank\t555 0100\t2024-05-01T12:34:56Z\t7\tStopped\tbank.svm\t"
                      "Accounts\t1\t\n");
    // A Backup step is an entry of its own with empty description and command and the mark
    // "backup", so it keeps its place between the commands.
    CallRecord wentBack = call("Hung up", 12, {{"Accounts", "1"}});
    LoggedEntry backup;
    backup.backup = true;
    wentBack.entries << backup << LoggedEntry{"Help", "0"};
    QTest::newRow("a Backup step between entries")
        << wentBack
        << QByteArray("First Bank\t555 0100\t2024-05-01T12:34:56Z\t12\tHung up\tbank.svm\t"
                      "Accounts\t1\t\t\t\tbackup\tHelp\t0\t\n");
    // An empty entry still writes its three empty fields. Together with the empty file name that
    // makes four tabs after the result, and reading must give back one entry, not none.
    CallRecord unnamed = call("NO CARRIER", 3, {{"", ""}});
    unnamed.fileName.clear();
    unnamed.service.clear();
    QTest::newRow("empty fields") << unnamed
                                  << QByteArray("\t555 0100\t2024-05-01T12:34:56Z\t3\t"
                                                "NO CARRIER\t\t\t\t\n");
}

void TestCallLog::lines() {
    QFETCH(CallRecord, call);
    QFETCH(QByteArray, line);
    QTemporaryDir dir;
    CallLog log(dir.filePath(QStringLiteral("calls.tsv")));
    QString error;
    // The line is checked in both directions: the exact bytes on disk first, then the record read
    // back from them.
    QVERIFY2(log.append(call, &error), qPrintable(error));
    QCOMPARE(readAll(log.path()), line);
    const CallLogContents back = log.read();
    QCOMPARE(back.skippedLines, 0);
    QCOMPARE(back.calls.size(), 1);
    compareCalls(back.calls[0], call);
}

void TestCallLog::escaping_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("field");
    QTest::newRow("tab") << "a\tb" << QByteArray("a\\tb");
    QTest::newRow("line feed") << "a\nb" << QByteArray("a\\nb");
    // Carriage return and line feed are escaped separately, so the pair comes back unchanged.
    QTest::newRow("carriage return") << "a\r\nb" << QByteArray("a\\r\\nb");
    QTest::newRow("backslash") << "C:\\x" << QByteArray("C:\\\\x");
    // The text is a backslash and the letter t, not a tab. Doubling the backslash keeps the two
    // apart when the line is read.
    QTest::newRow("backslash before t") << "\\t" << QByteArray("\\\\t");
    QTest::newRow("trailing backslash") << "a\\" << QByteArray("a\\\\");
    QTest::newRow("not ASCII") << QString::fromUtf8("Café ›")
                               << QByteArray("Caf\xc3\xa9 \xe2\x80\xba");
}

// Every field goes through the same escaping; the result text shows it here.
void TestCallLog::escaping() {
    QFETCH(QString, text);
    QFETCH(QByteArray, field);
    CallRecord c = call(text, 1, {{text, text}});
    const QByteArray line = FormatCallLine(c);
    // The one line feed is the end of the line. A second one would split the call into two lines.
    QCOMPARE(line.count('\n'), 1);
    QVERIFY(line.endsWith('\n'));
    // Field 4 is the result and field 6 the description of the first entry. A tab left unescaped
    // would shift the fields behind it.
    QCOMPARE(line.split('\t').at(4), field);
    QCOMPARE(line.split('\t').at(6), field);
    CallRecord back;
    QVERIFY(ParseCallLine(line, back));
    compareCalls(back, c);
}

void TestCallLog::parseLine_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("valid");
    // Exactly six fields and no line end, so each row can add entry fields or a line end of its
    // own.
    const QByteArray head = "S\t1\t2024-05-01T12:34:56Z\t5\tOK\tf.svm";
    QTest::newRow("no entries") << head << true;
    QTest::newRow("one entry") << head + "\tA\t1\t" << true;
    QTest::newRow("secret entry") << head + "\tPIN\t\xe2\x80\xa2\xe2\x80\xa2\tsecret" << true;
    // 14:34:56 at +02:00 is 12:34:56 UTC, the moment expected for all valid rows. The trailing tab
    // gives an empty sixth field, the file name.
    QTest::newRow("time with an offset")
        << QByteArray("S\t1\t2024-05-01T14:34:56+02:00\t5\tOK\t") << true;
    QTest::newRow("carriage return at the end") << head + "\r\n" << true;
    QTest::newRow("too few fields") << QByteArray("S\t1\t2024-05-01T12:34:56Z\t5\tOK") << false;
    // Eight fields: after the first six, an entry needs all three of its own, so a description and
    // command without a mark field are refused.
    QTest::newRow("half an entry") << head + "\tA\t1" << false;
    // The mark must match exactly; a longer word is not taken as "secret".
    QTest::newRow("unknown mark") << head + "\tA\t1\tsecrets" << false;
    QTest::newRow("Backup step") << head + "\t\t\tbackup" << true;
    // A Backup step carries no text, so the mark together with a description or a command makes
    // the line invalid.
    QTest::newRow("Backup step with a description") << head + "\tA\t\tbackup" << false;
    QTest::newRow("Backup step with a command") << head + "\t\t1\tbackup" << false;
    // An escape that the writer does not produce makes the whole line invalid; it is not passed on
    // as plain text.
    QTest::newRow("unknown escape") << head + "\tA\\x\t1\t" << false;
    QTest::newRow("backslash at the end") << head + "\tA\\\t1\t" << false;
    QTest::newRow("not a time") << QByteArray("S\t1\tyesterday\t5\tOK\tf.svm") << false;
    QTest::newRow("negative duration")
        << QByteArray("S\t1\t2024-05-01T12:34:56Z\t-5\tOK\t") << false;
    QTest::newRow("duration not a number")
        << QByteArray("S\t1\t2024-05-01T12:34:56Z\t5s\tOK\t") << false;
    // The byte E9 announces a longer UTF-8 sequence, but a tab follows.
    QTest::newRow("not UTF-8") << QByteArray("S\xe9\t1\t2024-05-01T12:34:56Z\t5\tOK\t") << false;
}

void TestCallLog::parseLine() {
    QFETCH(QByteArray, line);
    QFETCH(bool, valid);
    CallRecord c;
    QCOMPARE(ParseCallLine(line, c), valid);
    // The record is examined just for valid lines; nothing is expected of its content after a
    // refusal.
    if (valid) QCOMPARE(c.start, utc("2024-05-01T12:34:56Z"));
}

void TestCallLog::secretsNeverReachTheFile() {
    QTemporaryDir dir;
    CallLog log(dir.filePath(QStringLiteral("calls.tsv")));
    // The third value marks an entry as secret. The second secret mixes letters, a digit, a comma
    // and a star to show what is hidden and what stays.
    const CallRecord c =
        call("OK", 40,
             {{"Accounts", "1"}, {"PIN", "4711#", true}, {"Card", "W,PQ9*", true}, {"Done", "9"}});
    QVERIFY(log.append(c));
    const QByteArray bytes = readAll(log.path());
    // Searches the raw bytes and not the parsed record, so a secret in any field of the line would
    // be found.
    for (const char* secret : {"4711", "PQ9", "W,"})
        QVERIFY2(!bytes.contains(secret), secret);
    const CallLogContents back = log.read();
    QCOMPARE(back.calls.size(), 1);
    // Letters and digits become one dot each, while #, * and the comma stay: "4711#" turns into
    // four dots and #, "W,PQ9*" into a dot, a comma, three dots and a star. Unmarked commands stay
    // readable.
    const QVector<LoggedEntry> expected = {{"Accounts", "1"},
                                           {"PIN", Dot.repeated(4) + "#", true},
                                           {"Card", Dot + "," + Dot.repeated(3) + "*", true},
                                           {"Done", "9"}};
    QCOMPARE(back.calls[0].entries, expected);
}

void TestCallLog::secretMark_data() {
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<bool>("secret");
    QTest::newRow("marked") << QByteArray("0 secret") << true;
    QTest::newRow("any case") << QByteArray("1 SECRET") << true;
    QTest::newRow("tab, no number") << QByteArray("\tsecret") << true;
    QTest::newRow("right after the number") << QByteArray("0secret") << true;
    QTest::newRow("among other words") << QByteArray("-1 later secret") << true;
    QTest::newRow("plain number") << QByteArray("0") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("longer word") << QByteArray("0 secrets") << false;
    QTest::newRow("part of a word") << QByteArray("0 nosecret") << false;
}

void TestCallLog::secretMark() {
    QFETCH(QByteArray, field);
    // QTEST compares the result with the column "secret" of the current row.
    QTEST(HasSecretMark(field), "secret");
}

// The mark is invisible to the phone-file reader: a marked file reads entry for entry, field
// for field, as the same file without marks, even with an entry spread over two lines.
void TestCallLog::markedFileReadsAsBefore() {
    const QByteArray header = "\"Bank\",\"555\",\"standard.abc\",\"buttons.bmp\"\r\n";
    // The Card entry breaks off after its sixth field and continues on the next line, so lines and
    // entries do not match one to one.
    const QByteArray plain = header + "0,\"Accounts\",\"1\",0,0,0,0\r\n"
                                      "1,\"PIN\",\"4711#\",0,0,0,1\r\n"
                                      "1,\"Card\",\"22\",0,0,\r\n0,0\r\n"
                                      "0,\"Bye\",\"9\",0,1,0,0\r\n";
    // The mark follows the last field of an entry. For Card that is on the second of its two
    // lines, and it must still count for the one entry.
    const QByteArray marked = header + "0,\"Accounts\",\"1\",0,0,0,0\r\n"
                                       "1,\"PIN\",\"4711#\",0,0,0,1 secret\r\n"
                                       "1,\"Card\",\"22\",0,0,\r\n0,0 secret\r\n"
                                       "0,\"Bye\",\"9\",0,1,0,0\r\n";
    QTemporaryDir dir;
    const QString plainPath = dir.filePath(QStringLiteral("plain.svm"));
    const QString markedPath = dir.filePath(QStringLiteral("marked.svm"));
    QVERIFY(writeAll(plainPath, plain));
    QVERIFY(writeAll(markedPath, marked));
    QVector<CommandEntry> a, b;
    QCOMPARE(ReadCommandEntries(plainPath, a, nullptr), 4);
    QCOMPARE(ReadCommandEntries(markedPath, b, nullptr), 4);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(b[i].Level, a[i].Level);
        QCOMPARE(b[i].Description, a[i].Description);
        QCOMPARE(b[i].Command, a[i].Command);
        QCOMPARE(b[i].Backup, a[i].Backup);
        QCOMPARE(b[i].HangUp, a[i].HangUp);
        QCOMPARE(b[i].ButtonIndex, a[i].ButtonIndex);
        QCOMPARE(b[i].UsePrefix, a[i].UsePrefix);
    }
    QVector<bool> marks;
    QVERIFY(ReadSecretMarks(markedPath, marks));
    // One value for each entry, in file order, so that marks[i] belongs to entry i.
    QCOMPARE(marks, (QVector<bool>{false, true, true, false}));
    QVERIFY(ReadSecretMarks(plainPath, marks));
    // A file without marks gives a full list of false values, not an empty list.
    QCOMPARE(marks, (QVector<bool>{false, false, false, false}));
    // Where the reader reads no entries, there are no marks either.
    QCOMPARE(ReadSecretMarks(marked + "1,\"Half"), QVector<bool>{});
    QCOMPARE(ReadSecretMarks(QByteArray("\"Bank\",\"555\"")), QVector<bool>{});
    // Given a path, the function reports by its return value whether the file could be read. A
    // missing file and a folder both fail.
    QVERIFY(!ReadSecretMarks(dir.filePath(QStringLiteral("missing.svm")), marks));
    QVERIFY(!ReadSecretMarks(dir.path(), marks));
}

void TestCallLog::newestFirst() {
    QTemporaryDir dir;
    CallLog log(dir.filePath(QStringLiteral("calls.tsv")));
    for (int i = 0; i < 5; ++i)
        QVERIFY(log.append(call(QStringLiteral("OK %1").arg(i), i, {})));
    // Binding the loop to the member keeps the temporary result of read() alive until the loop
    // ends.
    QStringList results;
    for (const CallRecord& c : log.read().calls)
        results << c.result;
    QCOMPARE(results, (QStringList{"OK 4", "OK 3", "OK 2", "OK 1", "OK 0"}));
    results.clear();
    // The limit counts from the newest call: of five calls, 4 and 3 remain.
    for (const CallRecord& c : log.read(2).calls)
        results << c.result;
    QCOMPARE(results, (QStringList{"OK 4", "OK 3"}));
    // No file yet: an empty log, not an error.
    const CallLogContents none = CallLog(dir.filePath(QStringLiteral("none.tsv"))).read();
    QVERIFY(none.calls.isEmpty());
    QVERIFY(none.error.isEmpty());
}

void TestCallLog::unreadableLinesSkippedAndCounted() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("calls.tsv"));
    const QByteArray good0 = FormatCallLine(call("first", 1, {}));
    const QByteArray good1 = FormatCallLine(call("second", 2, {{"A", "1"}}));
    const QByteArray good2 = FormatCallLine(call("third", 3, {}));
    // Four lines are damaged: "junk", the one with the time "never", the one with the invalid byte
    // FF, and the last, which breaks off without a line end. The empty line after the first good
    // one is not counted.
    QVERIFY(writeAll(path, "junk\n" + good0 + "\n" + "S\t1\tnever\t5\tOK\t\n" + good1 +
                               "S\xff\t1\t2024-05-01T12:34:56Z\t5\tOK\t\n" + good2 +
                               "First Bank\t555"));
    const CallLogContents back = CallLog(path).read();
    QStringList results;
    for (const CallRecord& c : back.calls)
        results << c.result;
    QCOMPARE(results, (QStringList{"third", "second", "first"}));
    QCOMPARE(back.skippedLines, 4); // the blank line is no call and no damage
    QVERIFY(back.error.isEmpty());
}

// A line that does not fit under the file-size limit is a failure the caller sees; the lines
// before it stay readable, and the next line written is whole although the failed one was
// left cut short.
void TestCallLog::sizeLimitFailsAsAValue() {
    QTemporaryDir dir;
    CallLog log(dir.filePath(QStringLiteral("calls.tsv")));
    QVERIFY(log.append(call("first", 1, {})));
    QVERIFY(log.append(call("second", 2, {})));
    const qint64 size = QFileInfo(log.path()).size();

    // The limit applies to a whole process, so a child takes it on and the parent can go on
    // writing to the log afterwards.
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // By default this signal ends the process when the limit is passed. Ignored, it lets the
        // write fail with an error that append can report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        // Ten bytes of room let the line begin but not finish, which leaves the cut line the later
        // checks need.
        limit.rlim_cur = rlim_t(size + 10);
        setrlimit(RLIMIT_FSIZE, &limit);
        QString error;
        const bool written = log.append(call("too much", 3, {{"Accounts", "1"}}), &error);
        // The exit status carries the outcome: 0 for a failure with an error text, 1 for a line
        // reported as written, 2 for a failure without a text. _exit skips destructors, so the
        // child does not delete the temporary folder the parent still uses.
        _exit(written ? 1 : error.isEmpty() ? 2 : 0);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY2(WIFEXITED(status), "the child was killed");
    QCOMPARE(WEXITSTATUS(status), 0);
    // The ten bytes that fitted stay in the file; the failed append does not take them back.
    QCOMPARE(QFileInfo(log.path()).size(), size + 10);

    CallLogContents back = log.read();
    QCOMPARE(back.calls.size(), 2);
    QCOMPARE(back.skippedLines, 1);

    // The cut line has no line feed. The new line must start on a line of its own, or it would
    // merge with the remains and be lost as well.
    QVERIFY(log.append(call("after", 4, {})));
    back = log.read();
    QStringList results;
    for (const CallRecord& c : back.calls)
        results << c.result;
    QCOMPARE(results, (QStringList{"after", "second", "first"}));
    // Still one: the remains count as a single damaged line and did not swallow the new call.
    QCOMPARE(back.skippedLines, 1);
}

void TestCallLog::foldersAndFileForTheUserAlone() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("share/callnest/calls.tsv"));
    // With an empty mask the system removes no permission bits, so the modes found below are those
    // the log asks for itself. The mask belongs to the whole process and is put back before the
    // first check can leave the function.
    const mode_t oldMask = umask(0);
    const bool written = CallLog(path).append(call("OK", 1, {}));
    umask(oldMask);
    QVERIFY(written);
    for (const QString& folder :
         {dir.filePath(QStringLiteral("share")), dir.filePath(QStringLiteral("share/callnest"))}) {
        struct stat info;
        QCOMPARE(stat(QFile::encodeName(folder).constData(), &info), 0);
        // Masking with 0777 drops the file type bits, which st_mode also holds. Both folders are
        // checked because append has to create both.
        QCOMPARE(info.st_mode & 0777, mode_t(0700));
    }
    struct stat info;
    QCOMPARE(stat(QFile::encodeName(path).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
}

void TestCallLog::notARegularFile() {
    QTemporaryDir dir;
    // A FIFO in the log's place: writing would wait for a reader forever.
    const QString fifo = dir.filePath(QStringLiteral("fifo.tsv"));
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QString error;
    // append has to notice that this is no regular file and return with an error; otherwise the
    // test would hang here.
    QVERIFY(!CallLog(fifo).append(call("OK", 1, {}), &error));
    QVERIFY(!error.isEmpty());
    // Unlike a missing file, which reads as an empty log without an error, something unreadable in
    // its place is reported.
    QVERIFY(!CallLog(fifo).read().error.isEmpty());
    // A file where a folder of the path should be.
    QVERIFY(writeAll(dir.filePath(QStringLiteral("share")), "x"));
    QVERIFY(!CallLog(dir.filePath(QStringLiteral("share/callnest/calls.tsv")))
                 .append(call("OK", 1, {}), &error));
    QVERIFY(!error.isEmpty());
}

// These tests open no windows, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(TestCallLog)
#include "test_calllog.moc"
