// The outline model's tree of lines: which lines are shown as rows, how a line is found from
// its row and back, and what the views are told when lines fold, unfold, come and go. The
// rows it reports are checked against a plain walk over every line, the way a fold is meant.
#include "test_editor_fixture.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>

#include <climits>

using namespace editortest;

namespace {

// An outline of levels on its own store, as the editor keeps one.
struct Outline {
    EntryStore store;
    OutlineModel model;

    explicit Outline(const QVector<int>& levels) {
        model.setStore(&store);
        model.resetLines(linesFor(levels));
    }
    QVector<OutlineLine> linesFor(const QVector<int>& levels) {
        QVector<OutlineLine> lines;
        for (int level : levels) {
            CommandEntry entry;
            entry.Level = qint16(level);
            entry.Description = QStringLiteral("Line %1").arg(store.size());
            store.append(entry);
            lines.append(OutlineLine{int(store.size()) - 1, entry.Description, false});
        }
        return lines;
    }
};

// The lines a fold hides, walked from the top: a line is hidden when a shown line above it
// that it belongs to is folded; a shown folded line with nothing below it is no longer folded.
QVector<bool> hiddenByWalk(const OutlineModel& model, QVector<bool>& collapsed) {
    QVector<bool> hidden(model.count());
    int foldLevel = INT_MAX;
    for (int row = 0; row < model.count(); ++row) {
        const int level = model.levelAt(row);
        hidden[row] = level > foldLevel;
        if (hidden[row]) continue;
        foldLevel = INT_MAX;
        if (!collapsed[row]) continue;
        if (model.hasSubEntries(row))
            foldLevel = level;
        else
            collapsed[row] = false;
    }
    return hidden;
}

// Every line against the walk: its fold, whether it is shown, and (for every stride-th shown
// line, and the last) its row both ways.
void checkAgainstWalk(const OutlineModel& model, QVector<bool> collapsed, int stride = 1) {
    const QVector<bool> hidden = hiddenByWalk(model, collapsed);
    int shown = 0;
    for (int row = 0; row < model.count(); ++row) {
        QCOMPARE(model.isCollapsed(row), collapsed[row]);
        QCOMPARE(model.isFoldedAway(row), hidden[row]);
        if (hidden[row]) {
            QCOMPARE(model.shownRow(row), -1);
            continue;
        }
        if (shown % stride == 0 || shown + 1 == model.shownCount()) {
            QCOMPARE(model.shownRow(row), shown);
            QCOMPARE(model.outlineRow(shown), row);
            QCOMPARE(model.index(shown, 0).data(Qt::UserRole).toInt(), model.slotAt(row));
        }
        ++shown;
    }
    QCOMPARE(model.shownCount(), shown);
    QCOMPARE(model.rowCount(), shown);
    QCOMPARE(model.outlineRow(shown), -1);
}

QVector<bool> foldsOf(const OutlineModel& model) {
    QVector<bool> collapsed(model.count());
    for (int row = 0; row < model.count(); ++row)
        collapsed[row] = model.isCollapsed(row);
    return collapsed;
}

} // namespace

class TestEditorModel : public QObject {
    Q_OBJECT
private slots:
    void foldingTakesOnlyTheBranchOut_data();
    void foldingTakesOnlyTheBranchOut();
    void changesKeepTheRowsAFoldShows();
    void foldStaysWithItsBranchThroughMoveAndUndo();
};

void TestEditorModel::foldingTakesOnlyTheBranchOut_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("firstRow");
    QTest::addColumn<int>("lastRow");
    // A(0) B(1) C(2) D(2) E(1) F(0) G(1)
    QTest::newRow("a top line: its whole branch") << 0 << 1 << 4;
    QTest::newRow("a line within: its sub-entries") << 1 << 2 << 3;
    QTest::newRow("the last branch") << 5 << 6 << 6;
}

// The views hear of the rows that go and come back, and of nothing else: no reset, no other
// rows (a view told of every row, or hiding rows itself, pays for the whole file).
void TestEditorModel::foldingTakesOnlyTheBranchOut() {
    QFETCH(int, row);
    QFETCH(int, firstRow);
    QFETCH(int, lastRow);
    Outline o({0, 1, 2, 2, 1, 0, 1});
    QSignalSpy removed(&o.model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&o.model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&o.model, &QAbstractItemModel::modelReset);
    QSignalSpy layout(&o.model, &QAbstractItemModel::layoutChanged);

    o.model.setCollapsed(row, true);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed[0][1].toInt(), firstRow);
    QCOMPARE(removed[0][2].toInt(), lastRow);
    QCOMPARE(inserted.size(), 0);
    QCOMPARE(o.model.rowCount(), 7 - (lastRow - firstRow + 1));
    checkAgainstWalk(o.model, foldsOf(o.model));

    o.model.setCollapsed(row, false);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(inserted[0][1].toInt(), firstRow);
    QCOMPARE(inserted[0][2].toInt(), lastRow);
    QCOMPARE(reset.size(), 0);
    QCOMPARE(layout.size(), 0);
    QCOMPARE(o.model.rowCount(), 7);

    // A fold inside a folded branch changes no row.
    o.model.setCollapsed(0, true);
    removed.clear();
    inserted.clear();
    o.model.setCollapsed(1, true);
    o.model.setCollapsed(1, false);
    QCOMPARE(removed.size() + inserted.size(), 0);
}

// Lines put in, taken out and moved, levels changed and lines folded, over an outline large
// enough to fill many chunks of the tree: after each change every line is where the walk puts
// it, and the rows the views were told of add up (the model tester follows every signal).
void TestEditorModel::changesKeepTheRowsAFoldShows() {
    QRandomGenerator random(20261230);
    QVector<int> levels;
    for (int i = 0; i < 1500; ++i)
        levels.append(i % 40 == 0 ? 0 : 1 + int(random.bounded(3)));
    Outline o(levels);
    QAbstractItemModelTester tester(&o.model,
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (int row = 0; row < o.model.count(); row += 7)
        o.model.setCollapsed(row, true);
    checkAgainstWalk(o.model, foldsOf(o.model));

    for (int step = 0; step < 150; ++step) {
        const int count = o.model.count();
        const int row = int(random.bounded(count));
        switch (random.bounded(5)) {
        case 0: {
            QVector<int> added;
            for (int i = 0, n = 1 + int(random.bounded(1100)); i < n; ++i)
                added.append(int(random.bounded(4)));
            QVector<OutlineLine> lines = o.linesFor(added);
            lines[0].collapsed = random.bounded(2) == 0;
            o.model.insertLines(row, lines);
            break;
        }
        case 1:
            if (count > 300)
                o.model.takeLines(row, qMin(count - row, 1 + int(random.bounded(600))));
            break;
        case 2: {
            const int n = qMin(count - row, 1 + int(random.bounded(600)));
            int destination = int(random.bounded(count + 1));
            if (destination >= row && destination <= row + n) destination = 0;
            if (row == 0 && destination == 0) break;
            o.model.moveLines(row, n, destination);
            break;
        }
        case 3: {
            const int n = qMin(count - row, 1 + int(random.bounded(50)));
            QStringList texts;
            for (int i = 0; i < n; ++i) {
                o.store.edit(o.model.slotAt(row + i))->Level = qint16(random.bounded(4));
                texts << QStringLiteral("shifted");
            }
            o.model.setLineTexts(row, texts);
            break;
        }
        default:
            o.model.setCollapsed(row, !o.model.isCollapsed(row));
            break;
        }
        checkAgainstWalk(o.model, foldsOf(o.model), 17);
        if (QTest::currentTestFailed()) QFAIL(qPrintable(QStringLiteral("step %1").arg(step)));
    }
}

// In the editor: a folded branch moved and moved back by undo and redo keeps its fold, hides
// the same lines, and the moved line stays the current one.
void TestEditorModel::foldStaysWithItsBranchThroughMoveAndUndo() {
    EditorFixture f;
    fmService* editor = f.openOutline({"Accounts|1", "  Savings|1", "    Balance|1", "  Checking|2",
                                       "Loans|2", "  Apply|1", "Hours|0"});
    OutlineList* list = editor->controls().lsPrimary;
    list->setCollapsed(0, true);
    list->setCollapsed(4, true);
    editor->selectLine(0);
    const auto check = [&](int accounts, int loans) {
        QCOMPARE(list->currentRow(), accounts);
        QVERIFY(list->isCollapsed(accounts));
        QVERIFY(list->isCollapsed(loans));
        for (int row : {accounts + 1, accounts + 2, accounts + 3, loans + 1})
            QVERIFY2(list->isFoldedAway(row), qPrintable(QString::number(row)));
        QVERIFY(!list->isFoldedAway(accounts) && !list->isFoldedAway(loans));
        QCOMPARE(list->outline()->shownCount(), 3);
        checkAgainstWalk(*list->outline(), foldsOf(*list->outline()));
    };
    editor->controls().mnuMoveBranchDown->trigger();
    QCOMPARE(outline(editor).first(), QStringLiteral("Loans|2"));
    check(2, 0);
    editor->controls().mnuUndo->trigger();
    QCOMPARE(outline(editor).first(), QStringLiteral("Accounts|1"));
    check(0, 4);
    editor->controls().mnuRedo->trigger();
    check(2, 0);
}

QTEST_MAIN(TestEditorModel)
#include "test_editor_model.moc"
