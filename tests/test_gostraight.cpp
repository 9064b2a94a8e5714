// Going straight to a deep entry: the path of entries, the paced sequence that sends them,
// and the per-service waits kept in the settings file.
#include "core/entrypath.h"
#include "core/gostraight.h"
#include "core/menunav.h"
#include "support/manualclock.h"
#include "core/profilefile.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Entries given as (level, command, hang-up); each described by its index.
struct E {
    int level;
    // The defaults let a row name just the levels: E{2} is an entry that has a command and stays
    // on the line, while E{1, ""} is one with nothing to send. The third value marks an entry that
    // ends the call.
    QString command = QStringLiteral("1");
    bool hangUp = false;
};

// The description is taken before the entry is appended, so it equals the entry's own index: the
// first gets "0", the second "1". Expected texts can therefore name an entry by number, as in "The
// call ended at step 1 of 2: 0".
QVector<CommandEntry> outline(const QList<E>& list) {
    QVector<CommandEntry> entries;
    for (const E& e : list) {
        CommandEntry entry;
        // Levels are held in 16 bits. The most extreme ones used below, 32767 and -32768, are the
        // ends of that range, so the cast changes no value in these tests.
        entry.Level = qint16(e.level);
        entry.Description = QString::number(entries.size());
        entry.Command = e.command;
        entry.HangUp = e.hangUp ? 1 : 0;
        entries.append(entry);
    }
    return entries;
}

// For tests that care about the shape of the outline alone; the entries keep the default command
// and do not hang up.
QVector<CommandEntry> levels(const QList<int>& list) {
    QList<E> es;
    for (int l : list)
        es.append(E{l});
    return outline(es);
}

// Every signal of a sequence as "what@ms". With answer set, the dial and each step are
// acknowledged as soon as they are asked for, from within the signal, as a dialer whose modem
// answers at once would.
struct Recorder {
    // The handlers hold the address of this Recorder but are tied to the lifetime of seq, so the
    // Recorder must stay where it is for as long as seq may signal. The tests declare it after seq
    // and drive the sequence only while both exist.
    Recorder(GoStraightSequence& s, ManualClock& c, bool answer) : seq(s), clock(c) {
        QObject::connect(&seq, &GoStraightSequence::dialRequested, &seq, [this, answer] {
            // Logged before the answer is given. If dialed() raised the next signal from within
            // this call, logging afterwards would put that signal ahead of the dial in the log.
            log << at(QStringLiteral("dial"));
            if (answer) seq.dialed();
        });
        QObject::connect(&seq, &GoStraightSequence::stepRequested, &seq,
                         [this, answer](int step, int entry) {
                             log << at(QStringLiteral("step %1 entry %2").arg(step).arg(entry));
                             if (answer) seq.stepSent();
                         });
        QObject::connect(&seq, &GoStraightSequence::progress, &seq, [this](int step, int total) {
            log << at(QStringLiteral("%1 of %2").arg(step).arg(total));
        });
        QObject::connect(&seq, &GoStraightSequence::finished, &seq,
                         [this] { log << at(QStringLiteral("finished")); });
        QObject::connect(&seq, &GoStraightSequence::stopped, &seq, [this](const QString& reason) {
            log << at(QStringLiteral("stopped: ") + reason);
        });
    }
    // The stamp is the manual clock's time when the signal arrives, so a comparison of logs checks
    // order and timing at once.
    QString at(const QString& what) const { return what + u'@' + QString::number(clock.nowMs()); }
    GoStraightSequence& seq;
    ManualClock& clock;
    QStringList log;
};

// A deep path for the stop tests: A (0), A1 (1), A1a (2).
const QList<E> Deep = {{0, "1"}, {1, "2"}, {2, "3"}};

} // namespace

// Qt needs this to carry lists of E in a test data column. The macro has to stand at global scope,
// which is why it comes after the unnamed namespace.
Q_DECLARE_METATYPE(E)

class TestGoStraight : public QObject {
    Q_OBJECT
private slots:
    void parents_data();
    void parents();
    void parentsAgreeWithTheMenus();
    void plan();
    void sequence_data();
    void sequence();
    void waitsStartWhenTheDialerAnswers();
    void stopAtEveryStage_data();
    void stopAtEveryStage();
    void dialFailure_data();
    void dialFailure();
    void nothingToGoTo();
    void timingKey_data();
    void timingKey();
    void timingKeyRoundTripsThroughTheSettingsFile();
    void parseTiming_data();
    void parseTiming();
    void formatTiming_data();
    void formatTiming();
    void manualClockOrder();
    void systemClockFiresOnce();
};

// A parent is the nearest earlier entry with a lower level, or -1 when there is none. The path
// runs from the topmost ancestor down to the target itself, and is empty when the target is not an
// index of the outline.
void TestGoStraight::parents_data() {
    QTest::addColumn<QList<int>>("levels");
    QTest::addColumn<QList<int>>("parents");
    QTest::addColumn<int>("target");
    QTest::addColumn<QList<int>>("path");
    // A (0), B (0), B1 (1), B2 (1), B2a (2), B2b (2), B3 (1), C (0)
    const QList<int> abc = {0, 0, 1, 1, 2, 2, 1, 0};
    const QList<int> abcParents = {-1, -1, 1, 1, 3, 3, 1, -1};
    // Entry 5 has level 2. Entry 4 has the same level and is passed over, entry 3 with level 1 is
    // the parent, and entry 1 with level 0 is the parent of that: 1, 3, 5.
    QTest::newRow("deep entry") << abc << abcParents << 5 << QList<int>{1, 3, 5};
    QTest::newRow("top entry") << abc << abcParents << 7 << QList<int>{7};
    // Going back from entry 6 at level 1, entries 5 and 4 are deeper and 3 and 2 are equal, so the
    // parent is entry 1 and nothing of the deeper branch gets into the path.
    QTest::newRow("sibling after a deeper branch") << abc << abcParents << 6 << QList<int>{1, 6};
    // Entry 1 jumps from level 0 to 2 and still belongs to entry 0. Entry 3 at level 3 belongs to
    // entry 2, although that one is two levels up.
    QTest::newRow("level skipped: nearest lower entry")
        << QList<int>{0, 2, 1, 3} << QList<int>{-1, 0, 0, 2} << 3 << QList<int>{0, 2, 3};
    // Having no parent does not depend on level 0: entry 0 has nothing before it, and entry 2 at
    // level 1 has only deeper entries before it.
    QTest::newRow("first entry deeper than 0")
        << QList<int>{2, 3, 1, 2} << QList<int>{-1, 0, -1, 2} << 1 << QList<int>{0, 1};
    // The ends of the 16-bit range compare like other levels. Entry 2 at -32768 can have no
    // parent, and it becomes the parent of entry 3, whose level 0 is higher.
    QTest::newRow("damaged levels")
        << QList<int>{0, 32767, -32768, 0} << QList<int>{-1, 0, -1, 2} << 1 << QList<int>{0, 1};
    QTest::newRow("target before the outline") << abc << abcParents << -1 << QList<int>{};
    // The outline has eight entries, so 8 is the first index past the end.
    QTest::newRow("target after the outline") << abc << abcParents << 8 << QList<int>{};
    QTest::newRow("empty outline") << QList<int>{} << QList<int>{} << 0 << QList<int>{};
}

void TestGoStraight::parents() {
    QFETCH(QList<int>, levels);
    QFETCH(int, target);
    // The fetched column is a local variable named levels, which hides the helper; the leading ::
    // reaches the function.
    const QVector<CommandEntry> entries = ::levels(levels);
    QTEST(EntryParents(entries), "parents");
    QTEST(EntryPath(entries, target), "path");
}

// In every well-formed outline, an entry's parent is the entry whose sub-menu shows it.
void TestGoStraight::parentsAgreeWithTheMenus() {
    const QList<QList<int>> outlines = {
        {0, 1, 2, 2, 1, 0, 1, 2, 3, 3, 0}, {0, 0, 1, 1, 2, 2, 1, 0}, {0, 1, 2, 3, 4, 5, 6, 0, 1}};
    for (const QList<int>& l : outlines) {
        const QVector<CommandEntry> entries = levels(l);
        const QVector<int> parents = EntryParents(entries);
        for (int i = 0; i < entries.size(); ++i) {
            // The menu that should show entry i: the top-level one, walked from entry 0, when it
            // has no parent, otherwise the sub-menu walked from its parent. The second argument of
            // the callback is taken as the entry's index.
            QList<int> menu;
            if (parents[i] < 0)
                ForEachMenuItem(entries, 0, SameLevel, [&menu](int, int e) { menu.append(e); });
            else
                ForEachMenuItem(entries, parents[i], NextLevel,
                                [&menu](int, int e) { menu.append(e); });
            QVERIFY2(menu.contains(i), qPrintable(QStringLiteral("entry %1").arg(i)));
        }
    }
}

void TestGoStraight::plan() {
    // The path to entry 3 is 1, 2, 3; entry 0 is an unrelated sibling and must not appear. Because
    // step numbers and entry indexes differ by one here, a plan that mixed them up would show the
    // wrong command or flag.
    QVector<CommandEntry> entries = outline({{0, "1"}, {0, "2"}, {1, "3"}, {2, "44#", true}});
    entries[2].UsePrefix = 1;
    const QVector<GoStraightStep> steps = GoStraightPlan(entries, 3);
    QCOMPARE(steps.size(), 3);
    const QList<int> indexes = {steps[0].entryIndex, steps[1].entryIndex, steps[2].entryIndex};
    QCOMPARE(indexes, (QList<int>{1, 2, 3}));
    QCOMPARE(steps[0].description, QStringLiteral("1"));
    QCOMPARE(steps[2].command, QStringLiteral("44#"));
    QCOMPARE(steps[1].usePrefix, true);
    QCOMPARE(steps[0].usePrefix, false);
    QCOMPARE(steps[2].hangUp, true);
    QCOMPARE(steps[1].hangUp, false);
    // A target past the last entry gives an empty plan, the case that nothingToGoTo() runs through
    // the sequence.
    QVERIFY(GoStraightPlan(entries, 4).isEmpty());
}

// In the logs progress counts from 1 and comes just before its step, which counts from 0. The
// first wait runs from the answered dial, the later ones from the answered step before.
void TestGoStraight::sequence_data() {
    QTest::addColumn<QList<E>>("entries");
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("firstMs");
    QTest::addColumn<int>("betweenMs");
    QTest::addColumn<QStringList>("log");
    // The path to entry 4 is 1, 3, 4. The dial is answered at 0, so the steps fall at 6000, 6000 +
    // 4000 = 10000 and 10000 + 4000 = 14000, and the sequence finishes as soon as the last is
    // answered.
    QTest::newRow("three steps, default waits")
        << QList<E>{{0}, {0}, {1}, {1}, {2}} << 4 << 6000 << 4000
        << QStringList{"0 of 3@0",      "dial@0",
                       "1 of 3@6000",   "step 0 entry 1@6000",
                       "2 of 3@10000",  "step 1 entry 3@10000",
                       "3 of 3@14000",  "step 2 entry 4@14000",
                       "finished@14000"};
    QTest::newRow("waits of the service") << QList<E>{{0}, {1}} << 1 << 2500 << 1000
                                          << QStringList{"0 of 2@0",     "dial@0",
                                                         "1 of 2@2500",  "step 0 entry 0@2500",
                                                         "2 of 2@3500",  "step 1 entry 1@3500",
                                                         "finished@3500"};
    QTest::newRow("one step") << QList<E>{{0}} << 0 << 6000 << 4000
                              << QStringList{"0 of 1@0", "dial@0", "1 of 1@6000",
                                             "step 0 entry 0@6000", "finished@6000"};
    // Step 1 has nothing to send, so it follows step 0 at 6000 without a wait. The next real
    // command still keeps its 4000 from there and goes at 10000.
    QTest::newRow("entry without a command goes without a wait")
        << QList<E>{{0}, {1, ""}, {2}} << 2 << 6000 << 4000
        << QStringList{"0 of 3@0",      "dial@0",
                       "1 of 3@6000",   "step 0 entry 0@6000",
                       "2 of 3@6000",   "step 1 entry 1@6000",
                       "3 of 3@10000",  "step 2 entry 2@10000",
                       "finished@10000"};
    // The empty entry is reported at 0, but it does not use up the long first wait: the first real
    // command goes at 6000, not at 4000.
    QTest::newRow("first command waits for the greeting after an empty entry")
        << QList<E>{{0, ""}, {1}} << 1 << 6000 << 4000
        << QStringList{"0 of 2@0",         "dial@0",      "1 of 2@0",
                       "step 0 entry 0@0", "2 of 2@6000", "step 1 entry 1@6000",
                       "finished@6000"};
    QTest::newRow("hang-up entry at the end finishes")
        << QList<E>{{0}, {1, "9", true}} << 1 << 6000 << 4000
        << QStringList{"0 of 2@0",      "dial@0",
                       "1 of 2@6000",   "step 0 entry 0@6000",
                       "2 of 2@10000",  "step 1 entry 1@10000",
                       "finished@10000"};
    // The same hang-up flag that is harmless on the last step stops the sequence when steps
    // remain. The "0" closing the reason is the description of the entry that ended the call.
    QTest::newRow("hang-up entry on the way ends the call")
        << QList<E>{{0, "1", true}, {1}} << 1 << 6000 << 4000
        << QStringList{"0 of 2@0", "dial@0", "1 of 2@6000", "step 0 entry 0@6000",
                       "stopped: The call ended at step 1 of 2: 0@6000"};
    // A first wait of 0 is raised to 1000 and a wait between steps of 999999 is cut to 60000, so
    // the second step comes at 1000 + 60000 = 61000.
    QTest::newRow("waits out of bounds are bounded")
        << QList<E>{{0}, {1}} << 1 << 0 << 999999
        << QStringList{"0 of 2@0",      "dial@0",
                       "1 of 2@1000",   "step 0 entry 0@1000",
                       "2 of 2@61000",  "step 1 entry 1@61000",
                       "finished@61000"};
}

void TestGoStraight::sequence() {
    QFETCH(QList<E>, entries);
    QFETCH(int, target);
    QFETCH(int, firstMs);
    QFETCH(int, betweenMs);
    ManualClock clock;
    GoStraightSequence seq(
        clock, GoStraightPlan(outline(entries), target),
        {std::chrono::milliseconds(firstMs), std::chrono::milliseconds(betweenMs)});
    Recorder r(seq, clock, true);
    seq.start();
    // Far longer than the slowest row, which ends at 61 seconds, so a stray later signal would
    // show up in the log too.
    clock.advance(10min);
    QTEST(r.log, "log");
    QCOMPARE(clock.activeTimers(), 0);
    QVERIFY(!seq.isRunning());
}

// Nothing moves on until the dialer says the dial and each command are done, however long
// that takes; each wait is counted from that moment.
void TestGoStraight::waitsStartWhenTheDialerAnswers() {
    ManualClock clock;
    GoStraightSequence seq(clock, GoStraightPlan(outline(Deep), 2));
    Recorder r(seq, clock, false);
    seq.start();
    clock.advance(30s); // a slow dial
    QCOMPARE(r.log, (QStringList{"0 of 3@0", "dial@0"}));
    QCOMPARE(seq.state(), GoStraightSequence::State::Dialing);
    // Answered at 30000, so the first step is due at 36000. The two advances below check both
    // sides of that moment.
    seq.dialed();
    clock.advance(5999);
    QCOMPARE(r.log.size(), 2);
    clock.advance(1);
    QCOMPARE(r.log.mid(2), (QStringList{"1 of 3@36000", "step 0 entry 0@36000"}));
    clock.advance(1min); // the modem takes its time with the command
    QCOMPARE(r.log.size(), 4);
    QCOMPARE(seq.state(), GoStraightSequence::State::Sending);
    // The clock stands at 96000 here, 36000 plus the minute the modem took, so the next step is
    // due at 100000.
    seq.stepSent();
    seq.stepSent(); // a second answer for the same step is no answer for the next one
    clock.advance(4000);
    QCOMPARE(r.log.mid(4), (QStringList{"2 of 3@100000", "step 1 entry 1@100000"}));
    seq.dialed(); // out of turn: ignored
    seq.stepSent();
    clock.advance(4000);
    seq.stepSent();
    QCOMPARE(r.log.mid(6),
             (QStringList{"3 of 3@104000", "step 2 entry 2@104000", "finished@104000"}));
}

void TestGoStraight::stopAtEveryStage_data() {
    QTest::addColumn<int>("answers"); // how many of dial, step 0, step 1 are answered
    QTest::addColumn<int>("advanceMs");
    QTest::addColumn<GoStraightSequence::State>("stateBefore");
    QTest::newRow("while dialing") << 0 << 0 << GoStraightSequence::State::Dialing;
    QTest::newRow("waiting for the first step") << 1 << 3000 << GoStraightSequence::State::Waiting;
    QTest::newRow("sending a step") << 1 << 6000 << GoStraightSequence::State::Sending;
    QTest::newRow("waiting between steps") << 2 << 6000 << GoStraightSequence::State::Waiting;
    QTest::newRow("sending the second step") << 2 << 10000 << GoStraightSequence::State::Sending;
}

void TestGoStraight::stopAtEveryStage() {
    QFETCH(int, answers);
    QFETCH(int, advanceMs);
    ManualClock clock;
    GoStraightSequence seq(clock, GoStraightPlan(outline(Deep), 2));
    Recorder r(seq, clock, false);
    seq.start();
    if (answers >= 1) seq.dialed();
    // The time is split at 6000, when step 0 goes out after a dial answered at 0, so that
    // stepSent() finds that step being sent. For the row of 10000 the remaining 4000 then bring up
    // step 1.
    clock.advance(qMin(advanceMs, 6000));
    if (answers >= 2) seq.stepSent();
    clock.advance(advanceMs - qMin(advanceMs, 6000));
    QTEST(seq.state(), "stateBefore");
    const int before = int(r.log.size());
    seq.stop();
    QCOMPARE(r.log.mid(before), QStringList{"stopped: Stopped@" + QString::number(advanceMs)});
    QCOMPARE(seq.state(), GoStraightSequence::State::Stopped);
    QCOMPARE(clock.activeTimers(), 0);
    // Whatever comes after the stop does nothing.
    seq.stop();
    seq.dialed();
    seq.stepSent();
    seq.dialFailed(QStringLiteral("NO CARRIER"));
    // A stopped sequence cannot be started again; going to an entry once more takes a new one.
    seq.start();
    clock.advance(1min);
    QCOMPARE(r.log.size(), before + 1);
}

void TestGoStraight::dialFailure_data() {
    QTest::addColumn<bool>("afterDial");
    QTest::newRow("dial fails") << false;
    QTest::newRow("call lost while waiting") << true;
}

void TestGoStraight::dialFailure() {
    QFETCH(bool, afterDial);
    ManualClock clock;
    GoStraightSequence seq(clock, GoStraightPlan(outline(Deep), 2));
    Recorder r(seq, clock, false);
    seq.start();
    if (afterDial) {
        seq.dialed();
        clock.advance(2000);
    }
    // A dial that fails and a call lost later are reported through the same method, and its text
    // becomes the reason. The dialed() that follows comes too late and must not revive the
    // sequence.
    seq.dialFailed(QStringLiteral("BUSY"));
    seq.dialed();
    clock.advance(1min);
    // The first two log lines, "0 of 3@0" and "dial@0", are the same in both rows and are skipped.
    QCOMPARE(r.log.mid(2), QStringList{"stopped: BUSY@" + QString::number(afterDial ? 2000 : 0)});
    QCOMPARE(seq.state(), GoStraightSequence::State::Stopped);
}

void TestGoStraight::nothingToGoTo() {
    ManualClock clock;
    GoStraightSequence seq(clock, GoStraightPlan(outline(Deep), 7));
    Recorder r(seq, clock, true);
    seq.start();
    QCOMPARE(r.log, QStringList{"stopped: No entry to go to@0"});
}

// The key is the file name without its folder, with its letter case kept. Characters an INI file
// would misread are written as % and two hex digits.
void TestGoStraight::timingKey_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    QTest::newRow("plain") << "bank.svm"
                           << "bank.svm";
    QTest::newRow("folder dropped") << "/home/u/phone/Bank.SVM"
                                    << "Bank.SVM";
    QTest::newRow("inner blank kept") << "my bank.svm"
                                      << "my bank.svm";
    QTest::newRow("blanks at the ends") << " bank.svm "
                                        << "%20bank.svm%20";
    // An equals sign would end the key early. The percent sign is encoded as well, or a name that
    // really contains "%3D" could not be told from an encoded one.
    QTest::newRow("equals and percent") << "a=b%c.svm"
                                        << "a%3Db%25c.svm";
    // A semicolon or an opening bracket matters only at the start of a line, so the leading ";" is
    // encoded and the later "[" is kept.
    QTest::newRow("comment and section starts") << ";x[.svm"
                                                << "%3Bx[.svm";
    QTest::newRow("section start") << "[x].svm"
                                   << "%5Bx].svm";
    QTest::newRow("accents") << "Café.svm"
                             << "Caf%C3%A9.svm";
    QTest::newRow("empty") << ""
                           << "";
}

void TestGoStraight::timingKey() {
    QFETCH(QString, name);
    QTEST(TimingKey(name), "key");
}

// Names the settings file could not hold as they are still give their own waits back.
void TestGoStraight::timingKeyRoundTripsThroughTheSettingsFile() {
    QTemporaryDir dir;
    ProfileFile ini(dir.filePath(QStringLiteral("CalNst.ini")));
    const QStringList names = {"bank.svm", " lead.svm", "a=b.svm",  ";c.svm",
                               "[d].svm",  "Кофе.svm",  "Тост.svm", "tab\there.svm"};
    // All names are written, each with a different first wait from 1000 to 4500, before any is
    // read back. Two names that shared a key would overwrite each other and fail below.
    for (int i = 0; i < names.size(); ++i) {
        const ServiceTiming t{std::chrono::milliseconds(1000 + 500 * i), 2000ms};
        QVERIFY2(ini.writeString(TimingSection(), TimingKey(names[i]), FormatServiceTiming(t)),
                 qPrintable(names[i]));
    }
    for (int i = 0; i < names.size(); ++i) {
        const QString value = ini.readString(TimingSection(), TimingKey(names[i]), QString());
        QCOMPARE(ParseServiceTiming(value).firstDelay, std::chrono::milliseconds(1000 + 500 * i));
    }
}

void TestGoStraight::parseTiming_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("firstMs");
    QTest::addColumn<int>("betweenMs");
    QTest::newRow("missing key") << "" << 6000 << 4000;
    QTest::newRow("both") << "8,3" << 8000 << 3000;
    QTest::newRow("blanks") << " 8 , 3 " << 8000 << 3000;
    QTest::newRow("fractions") << "12.5,0.75" << 12500 << 750;
    QTest::newRow("first only") << "9" << 9000 << 4000;
    QTest::newRow("between only") << ",2" << 6000 << 2000;
    QTest::newRow("unreadable parts") << "soon,x" << 6000 << 4000;
    // The lower bounds are 1 second for the first wait and half a second between steps; the upper
    // ones, in the rows below, are 120 and 60 seconds.
    QTest::newRow("too short") << "0,0" << 1000 << 500;
    QTest::newRow("negative") << "-5,-1" << 1000 << 500;
    QTest::newRow("too long") << "3600,3600" << 120000 << 60000;
    QTest::newRow("huge") << "1e300,1e300" << 120000 << 60000;
    // Infinity counts as unreadable and gives the default, unlike 1e300, which is a number and is
    // cut to the upper bound.
    QTest::newRow("not a number") << "nan,inf" << 6000 << 4000;
    QTest::newRow("more parts later") << "7,2,fast" << 7000 << 2000;
}

void TestGoStraight::parseTiming() {
    QFETCH(QString, value);
    const ServiceTiming t = ParseServiceTiming(value);
    QTEST(int(t.firstDelay.count()), "firstMs");
    QTEST(int(t.betweenDelay.count()), "betweenMs");
}

void TestGoStraight::formatTiming_data() {
    QTest::addColumn<int>("firstMs");
    QTest::addColumn<int>("betweenMs");
    QTest::addColumn<QString>("value");
    QTest::newRow("defaults") << 6000 << 4000 << "6,4";
    QTest::newRow("fractions") << 12500 << 750 << "12.5,0.75";
    QTest::newRow("milliseconds") << 1001 << 4010 << "1.001,4.01";
    QTest::newRow("bounded") << 10 << 100000 << "1,60";
}

void TestGoStraight::formatTiming() {
    QFETCH(int, firstMs);
    QFETCH(int, betweenMs);
    QFETCH(QString, value);
    const ServiceTiming t{std::chrono::milliseconds(firstMs), std::chrono::milliseconds(betweenMs)};
    QCOMPARE(FormatServiceTiming(t), value);
    // Reading back gives the bounded waits, not always the ones passed in: 10 and 100000 are
    // written as "1,60" and return as 1000 and 60000.
    QCOMPARE(ParseServiceTiming(value), BoundedServiceTiming(t));
}

// The sequence tests lean on the manual clock's order: by deadline, then by start, including
// a timer started from a handler within the same advance.
void TestGoStraight::manualClockOrder() {
    ManualClock clock;
    QStringList fired;
    auto a = clock.createTimer();
    auto b = clock.createTimer();
    auto c = clock.createTimer();
    QObject::connect(a.get(), &ClockTimer::timeout, a.get(), [&] {
        fired << "a@" + QString::number(clock.nowMs());
        c->start(10ms);
    });
    QObject::connect(b.get(), &ClockTimer::timeout, b.get(),
                     [&] { fired << "b@" + QString::number(clock.nowMs()); });
    QObject::connect(c.get(), &ClockTimer::timeout, c.get(),
                     [&] { fired << "c@" + QString::number(clock.nowMs()); });
    b->start(20ms);
    // Both are due at 20 and b was started first, so b fires first although a was created earlier.
    a->start(20ms);
    clock.advance(25);
    QCOMPARE(fired, (QStringList{"b@20", "a@20"}));
    QCOMPARE(clock.nowMs(), 25);
    QCOMPARE(clock.nextDeadline(), std::optional<qint64>(30));
    b->start(5ms); // restarting moves the deadline
    b->start(50ms);
    // The clock goes from 25 to 125. The 5 ms start of b, due at 30, was replaced by the one due
    // at 25 + 50 = 75, so b fires once.
    clock.advance(100);
    QCOMPARE(fired, (QStringList{"b@20", "a@20", "c@30", "b@75"}));
    QCOMPARE(clock.activeTimers(), 0);
}

// The real clock is the one thing here that needs real time: a short wait, once.
void TestGoStraight::systemClockFiresOnce() {
    Clock& clock = SystemClock();
    auto timer = clock.createTimer();
    QSignalSpy fired(timer.get(), &ClockTimer::timeout);
    const qint64 start = clock.nowMs();
    timer->start(20ms);
    QVERIFY(timer->isActive());
    QVERIFY(fired.wait(5000));
    QCOMPARE(fired.count(), 1);
    QVERIFY(!timer->isActive());
    QVERIFY(clock.nowMs() - start >= 19); // the clocks may round apart by a millisecond
}

// No display is needed, but the system clock's timer and the signal spy need the event loop that
// the core application provides.
QTEST_GUILESS_MAIN(TestGoStraight)
#include "test_gostraight.moc"
