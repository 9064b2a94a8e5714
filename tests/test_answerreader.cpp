// The reading of modem output into results, over every framing real modems use, each fed
// whole, byte by byte and split at every byte boundary: the events must not depend on how the
// bytes were cut into pieces.
#include "core/answerreader.h"

#include <QTest>

#include <climits>

// Lets a duration be a column of the timeout table. It must stand at global scope and ahead of the
// first use as a column type.
Q_DECLARE_METATYPE(std::chrono::milliseconds)

namespace {

using Kind = AnswerReader::Kind;

// Makes bytes readable in the expected strings: printable ASCII stays, the rest becomes hex, so
// 0xfe reads \xfe. Up to 40 bytes are shown whole; a longer text is cut to its first 16 bytes
// followed by its size, which keeps the 4096-byte rows short and still checks the length.
QString shown(const QByteArray& text) {
    QString out;
    const qsizetype n = text.size() > 40 ? 16 : text.size();
    for (char c : text.first(n)) {
        // Plain char may be signed, which would make bytes from 0x80 up negative.
        const uchar u = uchar(c);
        out += u >= 32 && u < 127 ? QString(QChar(u)) : QStringLiteral("\\x%1").arg(u, 2, 16);
    }
    if (n < text.size()) out += QStringLiteral("...(%1 bytes)").arg(text.size());
    return out;
}

// Gives for example "result 7 'BUSY'", or "noise '095'" where the code is negative and left out.
// The names are indexed by the kind, so their order must match the enumerators of
// AnswerReader::Kind.
QString shown(const AnswerReader::Event& e) {
    static const char* names[] = {"result", "stray", "ring", "echo", "noise"};
    QString out = QString::fromLatin1(names[int(e.kind)]);
    if (e.code >= 0) out += QStringLiteral(" %1").arg(e.code);
    return out + QStringLiteral(" '%1'").arg(shown(e.text));
}

// A script: ">line" the program writes a command line (CR LF is added), "!" it
// gives the pending command up, "#" it resets the reader; anything else arrives from the modem.
struct Step {
    enum { Expect, Abandon, Reset, Bytes } what;
    QByteArray bytes;
};

// A command is recognised by its first character, but "!" and "#" have to be the whole item. The
// line noise row, which begins with an exclamation mark, is therefore still fed as bytes.
QList<Step> parse(const QList<QByteArray>& script) {
    QList<Step> steps;
    for (const QByteArray& s : script) {
        if (s.startsWith('>'))
            steps.append(Step{Step::Expect, s.mid(1) + "\r\n"});
        else if (s == "!")
            steps.append(Step{Step::Abandon, {}});
        else if (s == "#")
            steps.append(Step{Step::Reset, {}});
        else
            steps.append(Step{Step::Bytes, s});
    }
    return steps;
}

// Runs the steps; the bytes of step `split` are fed in pieces of `piece` bytes from offset
// `at` on (piece 0: whole). Returns the events, or a failure of the reader's bound.
QStringList run(const QList<Step>& steps, qsizetype split = -1, qsizetype at = 0,
                qsizetype piece = 0) {
    // A new reader for each run, so that one way of cutting cannot influence the next.
    AnswerReader reader;
    QStringList events;
    auto feed = [&](QByteArrayView bytes) {
        for (const AnswerReader::Event& e : reader.feed(bytes))
            events << shown(e);
        // Checked after each piece, not just at the end. The extra entry occurs in no expected
        // list, so a reader that holds too much fails the comparison.
        if (reader.heldBytes() > AnswerReader::kLineCap) events << QStringLiteral("OVER CAP");
    };
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        switch (s.what) {
        case Step::Expect:
            reader.expect(s.bytes);
            break;
        case Step::Abandon:
            reader.abandon();
            break;
        case Step::Reset:
            reader.reset();
            break;
        case Step::Bytes:
            // With the default split of -1 no step matches and all of them are fed whole.
            if (i != split) {
                feed(s.bytes);
                break;
            }
            // For "7\r\n" cut at 1 the reader gets "7", then "\r\n". With at 0 the first piece is
            // empty, which must not produce an event either. piece has to be above 0 here, since
            // the loop advances by it; the callers pass 1 or the full size.
            feed(QByteArrayView(s.bytes).first(at));
            for (qsizetype k = at; k < s.bytes.size(); k += piece)
                feed(QByteArrayView(s.bytes).sliced(k, qMin(piece, s.bytes.size() - k)));
            break;
        }
    }
    return events;
}

} // namespace

class TestAnswerReader : public QObject {
    Q_OBJECT
private slots:
    void framings_data();
    void framings();
    void lineCodes_data();
    void lineCodes();
    void endlessNoiseStaysBounded();
    void timeout_data();
    void timeout();
};

// Each row pairs a script with the events it must give, written as shown() prints them. An empty
// list means that nothing may be reported.
void TestAnswerReader::framings_data() {
    QTest::addColumn<QList<QByteArray>>("script");
    QTest::addColumn<QStringList>("expected");
    auto row = [](const char* name, QList<QByteArray> script, QStringList expected) {
        QTest::newRow(name) << script << expected;
    };
    // Numeric answers, each framing a modem uses.
    row("code cr", {">ATDT5;", "7\r"}, {"result 7 '7'"});
    row("code lf", {">ATH0;", "0\n"}, {"result 0 '0'"});
    row("code crlf", {">ATH0;", "0\r\n"}, {"result 0 '0'"});
    // The line end in front makes a blank line, which gives no event.
    row("crlf code crlf", {">ATDT5;", "\r\n7\r\n"}, {"result 7 '7'"});
    row("crlf code crlf, no dial tone", {">ATDT5;", "\r\n6\r\n"}, {"result 6 '6'"});
    row("two digits", {">ATDT5;", "12\r"}, {"result 12 '12'"});
    row("blank lines and blanks first", {">ATH0;", "\r\n\r\n \t\r\n  0 \r\n"}, {"result 0 '0'"});
    // The length is passed because the array would otherwise end at the first NUL. The literal is
    // in two parts because \0 followed by 4 would be read as one octal escape.
    row("nul before the code",
        {">ATH0;", QByteArray("\0\0"
                              "4\r",
                              4)},
        {"result 4 '4'"});
    // Verbose answers.
    row("verbose ok", {">ATH0;", "\r\nOK\r\n"}, {"result 0 'OK'"});
    // Words give the same codes as digits, while the event keeps the text as it came.
    row("verbose busy", {">ATDT5;", "\r\nBUSY\r\n"}, {"result 7 'BUSY'"});
    row("verbose connect speed", {">ATDT5;", "\r\nCONNECT 2400\r\n"}, {"result 1 'CONNECT 2400'"});
    row("verbose no dial tone", {">ATDT5;", "\r\nNO DIAL TONE\r\n"}, {"result 6 'NO DIAL TONE'"});
    row("verbose without leading line end", {">ATH0;", "OK\r\n"}, {"result 0 'OK'"});
    // Echo (a modem in E1).
    row("echo, numeric", {">ATDT5;", "ATDT5;\r\n7\r"}, {"echo 'ATDT5;'", "result 7 '7'"});
    // The echo ends at the first CR; the CR LF after it opens the answer and counts as blank.
    row("echo, verbose", {">ATDT5;", "ATDT5;\r\r\nBUSY\r\n"}, {"echo 'ATDT5;'", "result 7 'BUSY'"});
    // Echo and answer share one line here, so the command has to be split off before the 7 can be
    // read.
    row("echo without line end", {">ATDT5;", "ATDT5;7\r"}, {"echo 'ATDT5;'", "result 7 '7'"});
    row("echo of the line but not its end", {">ATDT5;", "ATDT5;\r0\r"},
        {"echo 'ATDT5;'", "result 0 '0'"});
    row("part of the line echoed", {">ATDT5;", "ATDT5\r\n0\r\n"}, {"echo 'ATDT5'", "result 0 '0'"});
    row("part echoed, answer straight after", {">ATH0;", "ATH0\r\nOK\r\n"},
        {"echo 'ATH0'", "result 0 'OK'"});
    row("echo in other case", {">ATDT5;", "atdt5;\r\n0\r"}, {"echo 'atdt5;'", "result 0 '0'"});
    row("init string echoed", {">ATX3EVM1S6=0;", "ATX3EVM1S6=0;\r\n0\r"},
        {"echo 'ATX3EVM1S6=0;'", "result 0 '0'"});
    // The same text is an echo just while a command is pending.
    row("no echo without a command", {"ATDT5;\r"}, {"noise 'ATDT5;'"});
    // The second copy is noise, yet the command stays pending and still gets its 0.
    row("echo only once", {">ATH0;", "ATH0;\rATH0;\r0\r"},
        {"echo 'ATH0;'", "noise 'ATH0;'", "result 0 '0'"});
    // RING, asked for by nobody.
    row("ring before the answer", {">ATDT5;", "2\r7\r"}, {"ring 2 '2'", "result 7 '7'"});
    row("verbose ring before the answer", {">ATH0;", "\r\nRING\r\n\r\nOK\r\n"},
        {"ring 2 'RING'", "result 0 'OK'"});
    row("ring after echo", {">ATDT5;", "ATDT5;\r\n2\r\n0\r\n"},
        {"echo 'ATDT5;'", "ring 2 '2'", "result 0 '0'"});
    row("ring while idle", {"2\r"}, {"ring 2 '2'"});
    row("ring after the answer", {">ATH0;", "0\r2\r"}, {"result 0 '0'", "ring 2 '2'"});
    row("ring between commands", {">ATH0;", "0\r", "\r\nRING\r\n", ">ATDT5;", "7\r"},
        {"result 0 '0'", "ring 2 'RING'", "result 7 '7'"});
    // Results nobody waits for.
    row("answer without a command", {"0\r"}, {"stray 0 '0'"});
    row("second answer", {">ATH0;", "0\r3\r"}, {"result 0 '0'", "stray 3 '3'"});
    // A late answer must not pass for the result of a command that was given up.
    row("answer after giving up", {">ATDT5;", "!", "7\r"}, {"stray 7 '7'"});
    row("verbose no carrier unasked", {"\r\nNO CARRIER\r\n"}, {"stray 3 'NO CARRIER'"});
    // Text that is no result.
    row("information text first", {">ATI3;", "Callnest modem 1.0\r\n0\r"},
        {"noise 'Callnest modem 1.0'", "result 0 '0'"});
    // The leading zero keeps the register value from being taken for code 95.
    row("register value first", {">ATS11?;", "095\r\n0\r"}, {"noise '095'", "result 0 '0'"});
    row("four digits", {">ATH0;", "1234\r0\r"}, {"noise '1234'", "result 0 '0'"});
    row("line noise", {">ATH0;", "!$%&\x7f\xfe\r\nOK\r\n"},
        {"noise '!$%&\\x7f\\xfe'", "result 0 'OK'"});
    // Nothing is reported before the line end, since more digits could follow the 0.
    row("no line end yet", {">ATH0;", "\r\n0"}, {});
    // Had the reset kept the 0, the line end after it would have completed a result.
    row("reset drops a partial line", {">ATH0;", "\r\n0", "#", "\r\n", ">ATH0;", "4\r"},
        {"result 4 '4'"});
    // The line is reported once with its first 4096 bytes; the other 904 are skipped up to the
    // line end.
    row("overlong line", {">ATH0;", QByteArray(5000, 'x') + "\r\n0\r\n"},
        {"noise 'xxxxxxxxxxxxxxxx...(4096 bytes)'", "result 0 '0'"});
    row("line just at the cap", {">ATH0;", QByteArray(4096, 'x') + "\r0\r"},
        {"noise 'xxxxxxxxxxxxxxxx...(4096 bytes)'", "result 0 '0'"});
    // Reported on reaching the limit, without waiting for a line end that may never come.
    row("overlong line without end", {">ATH0;", QByteArray(9000, 'y')},
        {"noise 'yyyyyyyyyyyyyyyy...(4096 bytes)'"});
    // The last 7 and the 0 still belong to the overlong line. Reading on right after the limit
    // would turn them into a false result 70.
    row("digits after an overlong line are skipped", {">ATH0;", QByteArray(4097, '7') + "0\r4\r"},
        {"noise '7777777777777777...(4096 bytes)'", "result 4 '4'"});
}

void TestAnswerReader::framings() {
    QFETCH(QList<QByteArray>, script);
    QFETCH(QStringList, expected);
    const QList<Step> steps = parse(script);
    // The uncut run comes first, so a plain reading error shows up as a comparison of the lists
    // before any cut is tried.
    QCOMPARE(run(steps), expected);
    for (qsizetype i = 0; i < steps.size(); ++i) {
        // One step is cut at a time while the others arrive whole; commands, abandons and resets
        // have no pieces.
        if (steps[i].what != Step::Bytes) continue;
        const qsizetype n = steps[i].bytes.size();
        QVERIFY2(run(steps, i, 0, 1) == expected, "byte by byte");
        // Cut in two at every byte boundary; past the first few hundred the cut falls inside
        // a run of the same byte, so every 97th stands for the rest.
        for (qsizetype at = 1; at < n; at += at < 300 ? 1 : 97) {
            // A piece of n bytes always covers the rest, so this makes exactly two pieces.
            const QStringList got = run(steps, i, at, n);
            if (got != expected)
                QFAIL(qPrintable(
                    QStringLiteral("step %1 cut at %2: %3").arg(i).arg(at).arg(got.join(u" | "))));
        }
    }
}

// Numbers count without sign or leading zero, and 1234 is too long. Words match in either case,
// with a run of blanks or tabs counting as one, but they must be complete: OKAY is no OK. CONNECT
// takes a speed after it, where 1200 gives 5, even before "/ARQ", while 12000 and other speeds
// give 1.
void TestAnswerReader::lineCodes_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("code"); // -1: no result
    const struct {
        const char* line;
        int code;
    } rows[] = {
        {"0", 0},
        {"8", 8},
        {" 7 ", 7},
        {"12", 12},
        {"255", 255},
        {"1234", -1},
        {"07", -1},
        {"095", -1},
        {"-1", -1},
        {"+0", -1},
        {"7a", -1},
        {"OK", 0},
        {"ok", 0},
        {"CONNECT", 1},
        {"RING", 2},
        {"NO CARRIER", 3},
        {"NO  CARRIER", 3},
        {"NO\tCARRIER", 3},
        {"ERROR", 4},
        {"CONNECT 1200", 5},
        {"CONNECT 1200/ARQ", 5},
        {"CONNECT 12000", 1},
        {"CONNECT 2400", 1},
        {"CONNECT 14400/V42BIS", 1},
        {"NO DIALTONE", 6},
        {"NO DIAL TONE", 6},
        {"BUSY", 7},
        {"NO ANSWER", 8},
        {"OKAY", -1},
        {"CONNECTED", -1},
        {"NOCARRIER", -1},
        {"RINGING", -1},
        {"", -1},
        {"   ", -1},
    };
    // The empty line gets a name of its own, so that its row can be recognised in the output.
    for (const auto& r : rows)
        QTest::newRow(*r.line ? r.line : "(empty)") << QByteArray(r.line) << r.code;
}

void TestAnswerReader::lineCodes() {
    QFETCH(QByteArray, line);
    QFETCH(int, code);
    // -1 can stand for "no result" because the line "-1" is itself not read as a code.
    QCOMPARE(ModemLineCode(line).value_or(-1), code);
}

void TestAnswerReader::endlessNoiseStaysBounded() {
    // A device that keeps sending, with and without line ends, while a command waits.
    AnswerReader reader;
    reader.expect("ATDT5;\r\n");
    const QByteArray endless(64 * 1024, 'z');
    QList<AnswerReader::Event> events;
    for (int k = 0; k < 160; ++k) { // 10 MiB
        events += reader.feed(endless);
        QVERIFY(reader.heldBytes() <= AnswerReader::kLineCap);
    }
    // Ten MiB without a line end are one overlong line and so one event, not one for each time the
    // limit is passed.
    QCOMPARE(events.size(), 1);
    QCOMPARE(events[0].kind, Kind::Noise);
    QByteArray lines;
    // 16384 short lines, 48 KiB in each feed. The very first one merely ends the overlong line
    // from above.
    for (int k = 0; k < 16 * 1024; ++k)
        lines += "zz\r";
    for (int k = 0; k < 16; ++k) {
        for (const AnswerReader::Event& e : reader.feed(lines))
            QCOMPARE(e.kind, Kind::Noise);
        QVERIFY(reader.heldBytes() <= AnswerReader::kLineCap);
    }
    // Still waiting, and the answer still gets through.
    QVERIFY(reader.pending());
    const QList<AnswerReader::Event> last = reader.feed("\r\n7\r\n");
    QCOMPARE(last.size(), 1);
    // The parentheses keep the commas inside the braces from being taken for macro arguments.
    QCOMPARE(last[0], (AnswerReader::Event{Kind::Result, 7, "7"}));
}

// The computed values fit 5000 ms plus 250 for each character after the D, but 2500 for a comma
// and 10000 for a W, with a ceiling of 180000. "DT1,2" is 5000 + 3 * 250 + 2500 = 8250. Commands
// are given without the AT.
void TestAnswerReader::timeout_data() {
    using std::chrono::milliseconds;
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<milliseconds>("expected");
    auto row = [](const char* name, const QString& command, int seconds, qint64 ms) {
        QTest::newRow(name) << command << seconds << milliseconds(ms);
    };
    row("no dial", "H0", 0, 5000);
    row("init string", "X3EVM1S6=0", 0, 5000);
    row("empty", "", 0, 5000);
    row("digits", "DT123", 0, 6000);
    row("comma", "DT1,2", 0, 8250);
    row("wait for dial tone", "dt9w5", 0, 15750);
    // The T and 698 digits make 699 * 250 = 174750, and with the 5000 that is 179750; one more
    // digit lands exactly on the ceiling.
    row("just under the ceiling", "DT" + QString(698, u'5'), 0, 179750);
    row("one more reaches it", "DT" + QString(699, u'5'), 0, 180000);
    row("100 W", "DT" + QString(100, u'W'), 0, 180000);
    // A million commas at 2500 ms exceed the range of a 32-bit int, so a sum that wrapped around
    // would miss the ceiling.
    row("a million commas", "DT" + QString(1000000, u','), 0, 180000);
    // A configured time replaces the computed one even when it is shorter; computed, this command
    // would get 180000.
    row("configured", "DT" + QString(100, u'W'), 30, 30000);
    row("configured ceiling", "H0", 180, 180000);
    row("configured past the ceiling", "H0", 181, 180000);
    // Turning this into milliseconds in an int would overflow, and the ceiling has to hold all the
    // same.
    row("configured INT_MAX", "H0", INT_MAX, 180000);
    row("negative means computed", "DT1", -5, 5500);
    row("INT_MIN means computed", "DT1", INT_MIN, 5500);
}

void TestAnswerReader::timeout() {
    QFETCH(QString, command);
    QFETCH(int, seconds);
    QFETCH(std::chrono::milliseconds, expected);
    // Compared as plain counts, so that a failure prints both numbers.
    QCOMPARE(ModemTimeout(command, seconds).count(), expected.count());
}

// The reader needs no window system, so a core application is enough and the test runs without a
// display.
QTEST_GUILESS_MAIN(TestAnswerReader)
#include "test_answerreader.moc"
