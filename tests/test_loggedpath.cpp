// A logged call's entries found again in the service's file as it is now, menu by menu as the
// dialer showed them, so that Repeat Path sends what the call sent.
#include "core/loggedpath.h"

#include <QTest>

namespace {

struct E {
    int level;
    QString description;
    QString command = QStringLiteral("1");
    int backup = 0;
    bool secret = false;
};

QVector<CommandEntry> outline(const QList<E>& list) {
    QVector<CommandEntry> entries;
    for (const E& e : list) {
        CommandEntry entry;
        entry.Level = qint16(e.level);
        entry.Description = e.description;
        entry.Command = e.command;
        entry.Backup = qint16(e.backup);
        entry.Secret = e.secret;
        entries.append(entry);
    }
    return entries;
}

// Bank: Accounts › {Balance, PIN (secret, back mark), Savings › {Interest}}, Help, and a second
// "Balance" in the top menu that a walk through Accounts must not take.
const QList<E> Bank = {{0, "Accounts", "1"}, {1, "Balance", "1"},  {1, "PIN", "4711", 1, true},
                       {1, "Savings", "3"},  {2, "Interest", "9"}, {0, "Help", "0"},
                       {0, "Balance", "5"}};

// "<" stands for a Backup step (Options > Backup), which sent nothing.
QVector<LoggedEntry> logged(const QStringList& descriptions) {
    QVector<LoggedEntry> out;
    for (const QString& d : descriptions) {
        LoggedEntry e{d, QStringLiteral("x"), false};
        if (d == QLatin1String("<")) e = LoggedEntry{{}, {}, false, true};
        out.append(e);
    }
    return out;
}

} // namespace

class TestLoggedPath : public QObject {
    Q_OBJECT
private slots:
    void find_data();
    void find();
    void stepsCarryTheFilesCommands();
};

void TestLoggedPath::find_data() {
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QVector<int>>("entries");
    QTest::addColumn<int>("missing");
    QTest::newRow("down to a leaf")
        << QStringList{"Accounts", "Savings", "Interest"} << QVector<int>{0, 3, 4} << -1;
    QTest::newRow("a leaf keeps its menu")
        << QStringList{"Accounts", "Balance", "Savings"} << QVector<int>{0, 1, 3} << -1;
    // The back mark brings the top menu back: "Balance" is then the top menu's own.
    QTest::newRow("back mark goes up")
        << QStringList{"Accounts", "PIN", "Balance"} << QVector<int>{0, 2, 6} << -1;
    QTest::newRow("top menu only") << QStringList{"Balance"} << QVector<int>{6} << -1;
    QTest::newRow("not in the menu shown")
        << QStringList{"Accounts", "Help"} << QVector<int>{0} << 1;
    QTest::newRow("gone from the file") << QStringList{"Loans"} << QVector<int>{} << 0;
    QTest::newRow("nothing sent") << QStringList{} << QVector<int>{} << -1;
    // Options > Backup during the call: the menu above is shown, though nothing was sent.
    QTest::newRow("Backup to the top menu")
        << QStringList{"Accounts", "<", "Help"} << QVector<int>{0, 5} << -1;
    QTest::newRow("Backup from a sub-menu's sub-menu")
        << QStringList{"Accounts", "Savings", "<", "Balance"} << QVector<int>{0, 3, 1} << -1;
    QTest::newRow("Backup twice") << QStringList{"Accounts", "Savings", "<", "<", "Balance"}
                                  << QVector<int>{0, 3, 6} << -1;
    QTest::newRow("Backup at the top menu does nothing")
        << QStringList{"<", "Accounts", "Balance"} << QVector<int>{0, 1} << -1;
}

void TestLoggedPath::find() {
    QFETCH(QStringList, sent);
    QFETCH(QVector<int>, entries);
    QFETCH(int, missing);
    const LoggedPathMatch match = FindLoggedPath(outline(Bank), logged(sent));
    QCOMPARE(match.entries, entries);
    QCOMPARE(match.missing, missing);
    // Each entry found carries the Backup steps taken just before it, to be taken again.
    QCOMPARE(match.backups.size(), match.entries.size());
    if (missing >= 0) return;
    QVector<int> backups;
    int run = 0;
    for (const QString& d : sent) {
        if (d == QLatin1String("<")) {
            ++run;
        } else {
            backups << run;
            run = 0;
        }
    }
    QCOMPARE(match.backups, backups);
}

// A secret command is logged masked: what goes out again is the file's own command.
void TestLoggedPath::stepsCarryTheFilesCommands() {
    const QVector<CommandEntry> entries = outline(Bank);
    QVector<LoggedEntry> sent{
        {QStringLiteral("Accounts"), QStringLiteral("1"), false},
        {QStringLiteral("PIN"), QStringLiteral("\u2022\u2022\u2022\u2022"), true}};
    const LoggedPathMatch match = FindLoggedPath(entries, sent);
    QCOMPARE(match.missing, -1);
    const QVector<GoStraightStep> steps = GoStraightSteps(entries, match.entries);
    QCOMPARE(steps.size(), 2);
    QCOMPARE(steps[1].command, QStringLiteral("4711"));
    QCOMPARE(steps[1].entryIndex, 2);
    QCOMPARE(FindLoggedPath({}, sent).missing, 0);
}

QTEST_APPLESS_MAIN(TestLoggedPath)
#include "test_loggedpath.moc"
