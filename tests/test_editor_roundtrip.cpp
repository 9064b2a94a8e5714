// A phone file made in the editor and dialled in a dialer: a three-level menu built by hand
// with Insert, the arrows and the button picker, saved with Save As, then walked entry by entry
// with the modem's lines and the shown buttons checked at every step.
#include "support/manualclock.h"
#include "support/scripteddialogs.h"
#include "support/scriptedmodem.h"
#include "support/testsupport.h"
#include "ui/app/mainwindow.h"
#include "ui/dialer/entrygrid.h"
#include "ui/dialer/phone.h"
#include "ui/editor/buttons.h"
#include "ui/editor/outlinelist.h"
#include "ui/editor/service.h"
#include "ui/shell/imagecontrol.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Inserts an entry below the selected line, names it, and shifts it by levels (+ demote).
void addEntry(fmService* editor, const QString& description, const QString& command,
              int shift = 0) {
    QTest::mouseClick(editor->controls().btInsert, Qt::LeftButton);
    QTest::keyClicks(editor->controls().txDescription, description);
    QTest::keyClicks(editor->controls().txCommand, command);
    for (; shift > 0; --shift)
        QTest::mouseClick(editor->controls().picOrg[1], Qt::LeftButton);
    for (; shift < 0; ++shift)
        QTest::mouseClick(editor->controls().picOrg[0], Qt::LeftButton);
}

void chooseCell(fmService* editor, int cell) {
    editor->controls().mnuEditButton->trigger();
    QVERIFY(editor->buttonPicker());
    const QPoint at(24 * (cell % 10) + 12, 24 * (cell / 10) + 12);
    QTest::mouseClick(editor->buttonPicker()->picture(), Qt::LeftButton, {}, at);
}

QStringList shownMenu(const fmPhone* dialer) {
    QStringList shown;
    for (int k = 0; k < dialer->controls().grid->count(); ++k)
        shown << dialer->controls().grid->fullText(k);
    return shown;
}

// Clicks the shown entry button with that description; returns the modem lines it wrote.
QStringList choose(fmPhone* dialer, ScriptedModem& modem, const QString& description) {
    const int before = int(modem.writtenLines().size());
    if (testsupport::clickEntry(dialer, description)) return modem.writtenLines().mid(before);
    qWarning("no button %s", qPrintable(description));
    return {};
}

} // namespace

class TestEditorRoundTrip : public QObject {
    Q_OBJECT
private slots:
    void buildSaveAndDial();
};

void TestEditorRoundTrip::buildSaveAndDial() {
    testsupport::Harness harness;
    harness.copyFromSource(QStringLiteral("resources/data/buttons.bmp"));
    harness.copyFromSource(QStringLiteral("resources/data/standard.abc"));
    fmCalNst* main = harness.start();
    QVERIFY(main);

    testsupport::frameOf(main).NewServiceFile();
    fmService* editor = main->serviceEditor();
    QVERIFY(editor);
    QTest::keyClicks(editor->controls().txService, "Bank");
    QTest::keyClicks(editor->controls().txNumber, "5551234");
    addEntry(editor, "Accounts", "1");
    chooseCell(editor, 12);
    addEntry(editor, "Savings", "2", 1);
    addEntry(editor, "Balance", "3", 1);
    QTest::mouseClick(editor->controls().ckHangUp, Qt::LeftButton);
    addEntry(editor, "Back", "*");
    QTest::mouseClick(editor->controls().ckBackup, Qt::LeftButton);
    addEntry(editor, "Loans", "4", -1);
    addEntry(editor, "Opening hours", "0", -1);
    QCOMPARE(editor->controls().lsPrimary->count(), 6);
    QCOMPARE(editor->controls().lsPrimary->lineText(3), QStringLiteral(" .  . Back\t*"));

    const QString file = harness.path(QStringLiteral("bank.svm"));
    harness.dialogs().queueFile(file);
    testsupport::menuItem(editor->fileMenu(), QStringLiteral("Save &As"))->trigger();
    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("\"Bank\",\"5551234\",\"standard.abc\",\"buttons.bmp\"\r\n"
                                         "0,\"Accounts\",\"1\",0,0,12,0\r\n"
                                         "1,\"Savings\",\"2\",0,0,0,0\r\n"
                                         "2,\"Balance\",\"3\",0,1,0,0\r\n"
                                         "2,\"Back\",\"*\",1,0,0,0\r\n"
                                         "1,\"Loans\",\"4\",0,0,0,0\r\n"
                                         "0,\"Opening hours\",\"0\",0,0,0,0\r\n"));

    // Save As opened a dialer of its own on the new file.
    fmPhone* dialer = main->activeDialer();
    QVERIFY(dialer);
    QVERIFY(dialer != main->dialerWindows()[0]);
    QCOMPARE(dialer->controls().cbService->currentText(), QStringLiteral("Bank"));
    QCOMPARE(shownMenu(dialer), (QStringList{"Accounts", "Opening hours"}));
    QCOMPARE(dialer->document().entries()[0].ButtonIndex, qint16(12));

    ScriptedModem& modem = harness.modem();
    const int before = int(modem.writtenLines().size());
    dialer->controls().mnuReceiver->trigger();
    testsupport::settle(dialer->main());
    QCOMPARE(modem.writtenLines().mid(before), QStringList{"ATDT5551234;"});
    QCOMPARE(choose(dialer, modem, "Accounts"), QStringList{"ATDT1;"});
    QCOMPARE(shownMenu(dialer), (QStringList{"Savings", "Loans"}));
    QCOMPARE(choose(dialer, modem, "Savings"), QStringList{"ATDT2;"});
    QCOMPARE(shownMenu(dialer), (QStringList{"Balance", "Back"}));
    // "*" converts to nothing; the go-back mark shows the menu one level up.
    choose(dialer, modem, "Back");
    QCOMPARE(shownMenu(dialer), (QStringList{"Savings", "Loans"}));
    QCOMPARE(choose(dialer, modem, "Savings"), QStringList{"ATDT2;"});
    // The hang-up mark puts the line on hook a second later.
    QCOMPARE(choose(dialer, modem, "Balance"), QStringList{"ATDT3;"});
    const int called = int(modem.writtenLines().size());
    harness.clock().advance(999);
    QVERIFY(main->line().isOffHook());
    harness.clock().advance(1);
    QVERIFY(!main->line().isOffHook());
    QCOMPARE(modem.writtenLines().mid(called).value(0), QStringLiteral("ATH0;"));
}

QTEST_MAIN(TestEditorRoundTrip)
#include "test_editor_roundtrip.moc"
