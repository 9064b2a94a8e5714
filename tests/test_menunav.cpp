// Which entries form the menu reached from an entry, and where the entry buttons go.
#include "core/menunav.h"

#include <QTest>

namespace {
// Entries with the given levels, each described by its index.
QVector<CommandEntry> outline(const QList<int>& levels) {
    QVector<CommandEntry> entries;
    for (int level : levels) {
        CommandEntry entry;
        // Levels are stored in 16 bits, so test rows can only use -32768 to 32767; the
        // damaged-level rows sit on those two limits.
        entry.Level = static_cast<qint16>(level);
        entry.Description = QString::number(entries.size());
        entries.append(entry);
    }
    return entries;
}

QList<int> menu(const QVector<CommandEntry>& entries, int p, int d) {
    QList<int> items;
    const int count = ForEachMenuItem(entries, p, d, [&items](int k, int i) {
        // The callback's k must count up from 0 in step with the items. A failed QCOMPARE leaves
        // only the lambda, so that item is not appended.
        QCOMPARE(k, items.size());
        items.append(i);
    });
    // No entry has a negative index, so {-1} and {-2} can't match an expected list: -1 means the
    // returned count differs from the items collected, -2 that CountMenuItems disagrees with the
    // walk.
    if (count != items.size()) return {-1};
    if (CountMenuItems(entries, p, d) != count) return {-2};
    return items;
}

// A (0), B (0), B1 (1), B2 (1), B2a (2), B2b (2), B3 (1), C (0)
const QList<int> Abc = {0, 0, 1, 1, 2, 2, 1, 0};
} // namespace

class TestMenuNav : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs each slot with the one of the same name plus _data and runs it once per row,
    // so rename both together.
    void menus_data();
    void menus();
    void pairPlaces_data();
    void pairPlaces();
    void rowsForScreen_data();
    void rowsForScreen();
};

void TestMenuNav::menus_data() {
    QTest::addColumn<QList<int>>("levels");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QList<int>>("items");
    // The expected items are indices into the outline, not levels: 0, 1 and 7 are A, B and C.
    QTest::newRow("top menu") << Abc << 0 << SameLevel << QList<int>{0, 1, 7};
    QTest::newRow("B's sub-menu skips B2a, B2b") << Abc << 1 << NextLevel << QList<int>{2, 3, 6};
    QTest::newRow("B2's sub-menu") << Abc << 3 << NextLevel << QList<int>{4, 5};
    // B2b is at level 2, so going up gives the level 1 entries under B: B1, B2 and B3.
    QTest::newRow("up from B2b") << Abc << 5 << PreviousLevel << QList<int>{2, 3, 6};
    QTest::newRow("up from B2a") << Abc << 4 << PreviousLevel << QList<int>{2, 3, 6};
    QTest::newRow("up from B3") << Abc << 6 << PreviousLevel << QList<int>{0, 1, 7};
    QTest::newRow("A has no sub-menu") << Abc << 0 << NextLevel << QList<int>{};
    QTest::newRow("last entry has no sub-menu") << Abc << 7 << NextLevel << QList<int>{};
    QTest::newRow("sub-menu ends at the next parent level")
        << QList<int>{0, 1, 1, 0, 1} << 0 << NextLevel << QList<int>{1, 2};
    // Entry 6 goes up to level 1 within its own branch, which starts at entry 3. Entry 1 has that
    // level too but belongs to the first branch.
    QTest::newRow("up from a second branch two levels down")
        << QList<int>{0, 1, 2, 0, 1, 2, 2} << 6 << PreviousLevel << QList<int>{4};
    // A hand-made file whose first entry is not at level 0: the walk back stops at entry 0.
    QTest::newRow("first entry deeper, walk back stops")
        << QList<int>{2, 3, 3, 2} << 2 << PreviousLevel << QList<int>{0, 3};
    QTest::newRow("first entry deeper, no level 0 above")
        << QList<int>{1, 2, 1} << 0 << PreviousLevel << QList<int>{};
    QTest::newRow("top menu of a deeper first entry")
        << QList<int>{1, 2, 1} << 0 << SameLevel << QList<int>{0, 2};
    // The next level would be 32768, which 16 bits can't hold; a wrapped value must not find a
    // menu.
    QTest::newRow("damaged level 32767")
        << QList<int>{0, 32767, 0} << 1 << NextLevel << QList<int>{};
    QTest::newRow("up from damaged level 32767")
        << QList<int>{0, 32767, 0} << 1 << PreviousLevel << QList<int>{};
    QTest::newRow("negative level")
        << QList<int>{0, -32768, 0} << 1 << PreviousLevel << QList<int>{};
    // Abc has entries 0 to 7, so -1 and 8 lie just outside and must give an empty menu.
    QTest::newRow("entry before the outline") << Abc << -1 << NextLevel << QList<int>{};
    QTest::newRow("entry after the outline") << Abc << 8 << PreviousLevel << QList<int>{};
    QTest::newRow("empty outline") << QList<int>{} << 0 << SameLevel << QList<int>{};
}

void TestMenuNav::menus() {
    QFETCH(QList<int>, levels);
    QFETCH(int, from);
    QFETCH(int, direction);
    QFETCH(QList<int>, items);
    QCOMPARE(menu(outline(levels), from, direction), items);
}

void TestMenuNav::pairPlaces_data() {
    QTest::addColumn<int>("k");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pictureLeft");
    QTest::addColumn<int>("descriptionLeft");
    QTest::addColumn<int>("top");
    QTest::newRow("first") << 0 << 17 << 3206 << 3720 << 360;
    QTest::newRow("last of column 1") << 16 << 17 << 3206 << 3720 << 360 + 16 * 360;
    QTest::newRow("18th starts column 2") << 17 << 17 << 6532 << 7007 << 360;
    // 35 = 2 * 17 + 1: third column, second row, so top is 360 + 1 * 360 = 720.
    QTest::newRow("column 3") << 35 << 17 << 9738 << 10213 << 720;
    QTest::newRow("column 4 goes on") << 51 << 17 << 13064 << 13539 << 360;
    QTest::newRow("column 5") << 69 << 17 << 16390 << 16865 << 720;
    // With one row per column, entry 2 lands at the top of column 3, and nothing is divided by
    // zero.
    QTest::newRow("rows 0 treated as 1") << 2 << 0 << 9738 << 10213 << 360;
}

void TestMenuNav::pairPlaces() {
    QFETCH(int, k);
    QFETCH(int, rows);
    const PairPlace place = EntryPairPlace(k, rows);
    // QTEST compares with the current row's column of that name, so the string must match the one
    // given to addColumn.
    QTEST(place.pictureLeft, "pictureLeft");
    QTEST(place.descriptionLeft, "descriptionLeft");
    QTEST(place.top, "top");
}

void TestMenuNav::rowsForScreen_data() {
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("rows");
    // The expected values fit height / 24 - 3: 480 / 24 - 3 = 17 and 1080 / 24 - 3 = 42. A height
    // of 40 would fall below zero, hence the minimum of one row.
    QTest::newRow("480 as the known value") << 480 << 17;
    QTest::newRow("600 as the known value") << 600 << 22;
    QTest::newRow("720") << 720 << 27;
    QTest::newRow("1080") << 1080 << 42;
    QTest::newRow("tiny screen keeps one row") << 40 << 1;
}

void TestMenuNav::rowsForScreen() {
    QFETCH(int, height);
    QTEST(RowsForScreenHeight(height), "rows");
}

// No application object is created, so the tested functions must work without one.
QTEST_APPLESS_MAIN(TestMenuNav)
#include "test_menunav.moc"
