// The editor's outline: how lines are built, the indentation rule, the store slots of new
// entries, and Insert, Delete and the four arrows on the real window.
#include "app/mainwindow.h"
#include "editor/outlinerules.h"
#include "editor/outlinelist.h"
#include "editor/service.h"
#include "platform/scripteddialogs.h"
#include "testsupport.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/imagecontrol.h"

namespace {

// One entry line of a phone file.
QByteArray entryLine(int level, const QByteArray& description, const QByteArray& command = "") {
    return QByteArray::number(level) + ",\"" + description + "\",\"" + command + "\",0,0,0,0\r\n";
}

QByteArray phoneFile(const QList<QPair<int, QByteArray>>& entries) {
    QByteArray bytes = "\"Bank\",\"5551234\",\"standard.abc\",\"buttons.bmp\"\r\n";
    for (const auto& [level, description] : entries)
        bytes += entryLine(level, description);
    return bytes;
}

QStringList lines(const fmService* editor) {
    QStringList texts;
    for (int row = 0; row < editor->lsPrimary->count(); ++row)
        texts << editor->lsPrimary->lineText(row);
    return texts;
}

int levelOfLine(const fmService* editor, int row) {
    return editor->entries[editor->lsPrimary->itemData(row)].Level;
}

// A running main window with the editor open on one phone file (or a new one).
class EditorFixture {
public:
    EditorFixture() { m_main = m_harness.start(); }
    fmService* open(const QList<QPair<int, QByteArray>>& entries) {
        m_harness.writeFile(QStringLiteral("bank.svm"), phoneFile(entries));
        return openFile(QStringLiteral("bank.svm"));
    }
    fmService* openFile(const QString& name) {
        m_main->fileToOpen = name;
        fmService* editor = m_main->ShowServiceEditor();
        m_harness.dialogs().clearRecords();
        return editor;
    }
    QStringList messages() const {
        QStringList texts;
        for (const MessageBoxRequest& box : m_harness.dialogs().messages())
            texts << box.text;
        return texts;
    }
    testsupport::Harness& harness() { return m_harness; }

private:
    mutable testsupport::Harness m_harness;
    fmCalNst* m_main = nullptr;
};

} // namespace

class TestOutline : public QObject {
    Q_OBJECT
private slots:
    void lineText_data();
    void lineText();
    void indentationRule_data();
    void indentationRule();
    void insertSlot_data();
    void insertSlot();
    void promoteDemoteLimits_data();
    void promoteDemoteLimits();

    void insertIntoEmptyOutline();
    void insertBelowLevelTwoLine();
    void insertNeverReusesReferencedSlots();
    void deleteSelectsNeighbour_data();
    void deleteSelectsNeighbour();
    void deleteOnlyLineEmptiesEditor();
    void deletedParentLeavesChildrenTooDeep();
    void outlineStartingAtLevelOne();
    void organizeAtTheLimitsStillMarksChanged_data();
    void organizeAtTheLimitsStillMarksChanged();
    void moveLeavesSubEntriesBehind();
    void longLineIsCutUntilEdited();
};

void TestOutline::lineText_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("added");
    const QString sixty(60, u'x');
    QTest::newRow("top level") << 0 << "Balance"
                               << "Balance\t12#";
    QTest::newRow("level 2") << 2 << "Balance"
                             << " .  . Balance\t12#";
    QTest::newRow("negative level has no indent") << -1 << "Balance"
                                                  << "Balance\t12#";
    QTest::newRow("exactly 60 kept") << 0 << sixty << sixty + "\t12#";
    // Indentation and description together lose their beginning, never the command.
    QTest::newRow("indent cut first") << 1 << sixty << sixty + "\t12#";
    QTest::newRow("long description cut") << 3 << QString("ABCDEFGHIJ") + QString(55, u'y')
                                          << QString("FGHIJ") + QString(55, u'y') + "\t12#";
}

void TestOutline::lineText() {
    QFETCH(int, level);
    QFETCH(QString, description);
    QFETCH(QString, added);
    CommandEntry entry;
    entry.Level = qint16(level);
    entry.Description = description;
    entry.Command = QStringLiteral("12#");
    QCOMPARE(EntryLineText(entry), added);
    QCOMPARE(RebuiltLineText(level, description, entry.Command),
             OutlineIndent(level) + description + "\t12#");
}

void TestOutline::indentationRule_data() {
    QTest::addColumn<QVector<int>>("levels");
    QTest::addColumn<int>("offending");
    QTest::newRow("empty") << QVector<int>{} << -1;
    QTest::newRow("one step at a time, back any amount") << QVector<int>{0, 1, 2, 3, 0, 1, 1} << -1;
    QTest::newRow("first line at level 1") << QVector<int>{1, 2} << 0;
    QTest::newRow("jump of two") << QVector<int>{0, 1, 0, 2, 3} << 3;
    QTest::newRow("first of several reported") << QVector<int>{0, 2, 4} << 1;
}

void TestOutline::indentationRule() {
    QFETCH(QVector<int>, levels);
    QFETCH(int, offending);
    QCOMPARE(FirstMisindentedLine(levels), offending);
}

void TestOutline::insertSlot_data() {
    QTest::addColumn<int>("storeSize");
    QTest::addColumn<int>("entryCount");
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("newSize");
    QTest::newRow("new file, first entry") << 1 << 1 << 1 << 2;
    QTest::newRow("new file, second entry") << 2 << 2 << 2 << 3;
    QTest::newRow("loaded three, one more") << 3 << 4 << 4 << 5;
    QTest::newRow("after deletions the store grows") << 5 << 3 << 5 << 6;
    QTest::newRow("all lines deleted") << 5 << 1 << 1 << 2;
    QTest::newRow("empty store") << 0 << 1 << 1 << 2;
}

void TestOutline::insertSlot() {
    QFETCH(int, storeSize);
    QFETCH(int, entryCount);
    QFETCH(int, slot);
    QFETCH(int, newSize);
    QVector<CommandEntry> store(storeSize);
    for (int i = 0; i < storeSize; ++i)
        store[i].Description = QString::number(i);
    QCOMPARE(TakeInsertSlot(store, entryCount), slot);
    QCOMPARE(int(store.size()), newSize);
    for (int i = 0; i < qMin(storeSize, newSize); ++i)
        if (i != slot) QCOMPARE(store[i].Description, QString::number(i));
}

void TestOutline::promoteDemoteLimits_data() {
    QTest::addColumn<bool>("promote");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QString>("newText");
    QTest::addColumn<int>("newLevel");
    QTest::newRow("promote level 2") << true << 2 << " .  . A\t1" << true << " . A\t1" << 1;
    QTest::newRow("promote at 0") << true << 0 << "A\t1" << false << "A\t1" << 0;
    QTest::newRow("promote without indent in text") << true << 1 << "A\t1" << false << "A\t1" << 1;
    QTest::newRow("demote at 0") << false << 0 << "A\t1" << true << " . A\t1" << 1;
    QTest::newRow("demote at 6") << false << 6 << "x\t1" << false << "x\t1" << 6;
}

void TestOutline::promoteDemoteLimits() {
    QFETCH(bool, promote);
    QFETCH(int, level);
    QFETCH(QString, text);
    QFETCH(bool, moved);
    QFETCH(QString, newText);
    QFETCH(int, newLevel);
    qint16 l = qint16(level);
    QCOMPARE(promote ? PromoteLine(text, l) : DemoteLine(text, l), moved);
    QCOMPARE(text, newText);
    QCOMPARE(int(l), newLevel);
}

void TestOutline::insertIntoEmptyOutline() {
    EditorFixture f;
    fmService* editor = f.openFile(QStringLiteral("New"));
    QVERIFY(editor->txDescription->isHidden());
    QVERIFY(!editor->mnuDelete->isEnabled());
    QTest::mouseClick(editor->btInsert, Qt::LeftButton);
    QCOMPARE(lines(editor), QStringList{"New Command\t"});
    QCOMPARE(editor->lsPrimary->currentRow(), 0);
    QCOMPARE(levelOfLine(editor, 0), 0);
    QVERIFY(!editor->txDescription->isHidden());
    QVERIFY(editor->mnuDelete->isEnabled() && editor->picOrg[0]->isEnabled());
    QCOMPARE(editor->txDescription->selectedText(), QStringLiteral("New Command"));
    QCOMPARE(editor->entryCount, 1);
    QVERIFY(editor->contentChanged);
    // Typing over the selection renames the new entry and its line.
    QTest::keyClicks(editor->txDescription, "Balance");
    QCOMPARE(lines(editor), QStringList{"Balance\t"});
}

void TestOutline::insertBelowLevelTwoLine() {
    EditorFixture f;
    fmService* editor = f.open({{0, "Accounts"}, {1, "Savings"}, {2, "Balance"}, {0, "Help"}});
    editor->selectLine(2);
    editor->mnuInsert->trigger();
    QCOMPARE(lines(editor), (QStringList{"Accounts\t", " . Savings\t", " .  . Balance\t",
                                         " .  . New Command\t", "Help\t"}));
    QCOMPARE(editor->lsPrimary->currentRow(), 3);
    QCOMPARE(levelOfLine(editor, 3), 2);
    QCOMPARE(editor->entryCount, 5);
}

void TestOutline::insertNeverReusesReferencedSlots() {
    EditorFixture f;
    fmService* editor = f.open({{0, "A"}, {0, "B"}, {0, "C"}});
    editor->selectLine(0);
    editor->Delete();
    editor->Insert();
    editor->Insert();
    QSet<int> used;
    for (int row = 0; row < editor->lsPrimary->count(); ++row)
        used.insert(editor->lsPrimary->itemData(row));
    QCOMPARE(used.size(), editor->lsPrimary->count());
    QCOMPARE(editor->entryCount, 4);
    QCOMPARE(lines(editor), (QStringList{"B\t", "New Command\t", "New Command\t", "C\t"}));
}

void TestOutline::deleteSelectsNeighbour_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("shown");
    QTest::newRow("first") << 0 << QStringList{"B\t", "C\t"} << 0 << "B";
    QTest::newRow("middle") << 1 << QStringList{"A\t", "C\t"} << 1 << "C";
    QTest::newRow("last") << 2 << QStringList{"A\t", "B\t"} << 1 << "B";
}

void TestOutline::deleteSelectsNeighbour() {
    QFETCH(int, row);
    QFETCH(QStringList, left);
    QFETCH(int, selected);
    QFETCH(QString, shown);
    EditorFixture f;
    fmService* editor = f.open({{0, "A"}, {0, "B"}, {0, "C"}});
    editor->selectLine(row);
    QTest::mouseClick(editor->btDelete, Qt::LeftButton);
    QCOMPARE(lines(editor), left);
    QCOMPARE(editor->lsPrimary->currentRow(), selected);
    QCOMPARE(editor->txDescription->text(), shown);
    QCOMPARE(editor->entries[editor->currentEntry].Description, shown);
    QCOMPARE(editor->entryCount, 2);
    // The deleted entry keeps its slot in the store.
    QCOMPARE(editor->entries.size(), 3);
    QVERIFY(editor->contentChanged);
}

void TestOutline::deleteOnlyLineEmptiesEditor() {
    EditorFixture f;
    fmService* editor = f.open({{0, "Only"}});
    editor->Delete();
    QCOMPARE(editor->lsPrimary->count(), 0);
    QCOMPARE(editor->entryCount, 0);
    QVERIFY(editor->txDescription->isHidden() && editor->ckHangUp->isHidden());
    QVERIFY(!editor->mnuMoveUp->isEnabled() && !editor->picOrg[3]->isEnabled());
    QVERIFY(editor->btDelete->isEnabled() && editor->mnuInsert->isEnabled());
    // Delete on an empty outline does nothing, not even mark a change.
    editor->contentChanged = false;
    editor->Delete();
    QVERIFY(!editor->contentChanged);
    QCOMPARE(editor->entryCount, 0);
}

void TestOutline::deletedParentLeavesChildrenTooDeep() {
    EditorFixture f;
    fmService* editor = f.open({{0, "Accounts"}, {1, "Savings"}, {2, "Balance"}, {2, "Rates"}});
    editor->selectLine(1);
    editor->Delete();
    QCOMPARE(lines(editor), (QStringList{"Accounts\t", " .  . Balance\t", " .  . Rates\t"}));
    editor->selectLine(0);
    QVERIFY(!editor->ValidateOutline());
    QCOMPARE(f.messages(), QStringList{"Balance - Command is indented too far"});
    QCOMPARE(editor->lsPrimary->currentRow(), 1);
    QCOMPARE(editor->txDescription->text(), QStringLiteral("Balance"));
}

void TestOutline::outlineStartingAtLevelOne() {
    EditorFixture f;
    // The description is reported exactly as stored, commas and spaces included.
    fmService* editor = f.open({{1, "Rates, fees "}, {2, "Loans"}});
    QVERIFY(!editor->ValidateOutline());
    QCOMPARE(f.messages(), QStringList{"Rates, fees  - Command is indented too far"});
    QCOMPARE(f.harness().dialogs().messages().first().title, AppTitle);
    QCOMPARE(editor->lsPrimary->currentRow(), 0);
}

void TestOutline::organizeAtTheLimitsStillMarksChanged_data() {
    QTest::addColumn<int>("arrow");
    QTest::addColumn<int>("row");
    QTest::newRow("move up first line") << 2 << 0;
    QTest::newRow("move down last line") << 3 << 2;
    QTest::newRow("promote at level 0") << 0 << 0;
    QTest::newRow("demote at level 6") << 1 << 2;
}

void TestOutline::organizeAtTheLimitsStillMarksChanged() {
    QFETCH(int, arrow);
    QFETCH(int, row);
    EditorFixture f;
    fmService* editor = f.open({{0, "A"}, {1, "B"}, {6, "Deep"}});
    const QStringList before = lines(editor);
    editor->selectLine(row);
    QVERIFY(!editor->contentChanged);
    QTest::mouseClick(editor->picOrg[arrow], Qt::LeftButton);
    QCOMPARE(lines(editor), before);
    QCOMPARE(levelOfLine(editor, row), row == 0 ? 0 : 6);
    QCOMPARE(editor->lsPrimary->currentRow(), row);
    QVERIFY(editor->contentChanged);
    QVERIFY(editor->lsPrimary->hasFocus());
}

void TestOutline::moveLeavesSubEntriesBehind() {
    EditorFixture f;
    fmService* editor = f.open({{0, "A"}, {0, "B"}, {1, "B1"}});
    editor->selectLine(1);
    editor->mnuMoveUp->trigger();
    QCOMPARE(lines(editor), (QStringList{"B\t", "A\t", " . B1\t"}));
    QCOMPARE(editor->lsPrimary->currentRow(), 0);
    QCOMPARE(editor->txDescription->text(), QStringLiteral("B"));
    editor->mnuDemote->trigger();
    QCOMPARE(lines(editor).first(), QStringLiteral(" . B\t"));
    QCOMPARE(levelOfLine(editor, 0), 1);
    editor->mnuPromote->trigger();
    QCOMPARE(lines(editor).first(), QStringLiteral("B\t"));
    editor->mnuMoveDown->trigger();
    editor->mnuMoveDown->trigger();
    QCOMPARE(lines(editor), (QStringList{"A\t", " . B1\t", "B\t"}));
    // The file is written in line order.
    QCOMPARE(editor->entriesToWrite(editor->entryCount), (QVector<int>{0, 2, 1}));
}

void TestOutline::longLineIsCutUntilEdited() {
    EditorFixture f;
    const QByteArray description = "Opening hours of every branch office in the whole region";
    fmService* editor = f.open({{0, "Top"}, {1, "Info"}, {2, description}});
    const QString full = QStringLiteral(" .  . ") + QString::fromLatin1(description);
    QCOMPARE(lines(editor)[2], full.right(60) + "\t");
    QCOMPARE(editor->entries[2].Description, QString::fromLatin1(description));
    editor->selectLine(2);
    editor->txDescription->setFocus();
    editor->txDescription->end(false);
    QTest::keyClicks(editor->txDescription, "!");
    QCOMPARE(lines(editor)[2], full + "!\t");
}

QTEST_MAIN(TestOutline)
#include "test_outline.moc"
