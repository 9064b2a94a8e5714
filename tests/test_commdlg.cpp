// The modem setup dialog: its layout, the loading that counts as the user's choice, choosing a
// port (and a port in use), the values it stores whichever way it closes, and one dialog at a
// time.
#include "ui/app/linkopen.h"
#include "ui/app/mainwindow.h"
#include "ui/dialer/phone.h"
#include "ui/modem/commdlg.h"
#include "core/profilefile.h"
#include "ui/shell/twips.h"
#include "support/manualclock.h"
#include "support/scripteddialogs.h"
#include "support/scriptedmodem.h"
#include "support/testsupport.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {
// Section of the settings file that the tests seed through h.ini() before start and read back
// after the dialog has closed.
const QString Modem = QStringLiteral("Modem");

// Chooses an entry as the user does: open the drop-down list, move to the entry, press Enter.
bool pick(QComboBox* box, const QString& text) {
    // findText returns -1 for a text that is not in the list. The helper then fails before any
    // popup is opened.
    const int row = box->findText(text);
    if (row < 0) return false;
    // Going through the popup makes the box report a choice by the user. A call to setCurrentIndex
    // would change the entry without the activated signal that a real choice sends.
    box->showPopup();
    QAbstractItemView* view = box->view();
    view->setCurrentIndex(box->model()->index(row, 0));
    QTest::keyClick(view, Qt::Key_Return);
    // Both halves matter: the popup must have closed on Enter, and the box must now show the entry
    // asked for.
    return !view->isVisible() && box->currentText() == text;
}

// The [Modem] lines of the settings file, in file order.
QStringList modemLines(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives an empty list, the same result as a file with no [Modem]
    // lines. Tests use this to show that nothing has been written yet.
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList lines;
    bool inModem = false;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromLatin1(raw).trimmed();
        // Each section header switches collecting on or off, so lines of a later section are left
        // out. The name is compared without regard to case.
        if (line.startsWith(QLatin1Char('[')))
            inModem = line.compare(QLatin1String("[Modem]"), Qt::CaseInsensitive) == 0;
        else if (inModem && !line.isEmpty())
            lines << line;
    }
    return lines;
}

// Starts the program on a folder holding one phone file, so that the first dialer loads
// quietly; the message boxes of start-up are forgotten.
fmCalNst* start(testsupport::Harness& h) {
    // The phone file has to be in the folder before h.start() runs, since the first dialer is
    // loaded during start-up.
    h.copyFromSource(QStringLiteral("resources/samples/city-library.svm"));
    fmCalNst* main = h.start();
    h.dialogs().clearRecords();
    return main;
}

QString stored(testsupport::Harness& h, const QString& key) {
    return h.ini().readString(Modem, key, QStringLiteral("<none>"));
}
} // namespace

// Most tests follow one path: seed the settings file if needed, start the program, open the dialog
// with ShowSetupDialog, work its controls, close it, then compare the file, the modem line's
// settings and the recorded message boxes. Each test builds its own harness, so no settings or
// open ports carry over. Seeding has to come before start, because the stored values are read from
// there on.
class TestCommDlg : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs a slot named with _data before the slot of the same name and then calls that
    // slot once for each row, so the two names must stay paired.
    void layout_data();
    void layout();
    void tabOrder();
    void loadingCountsAsTheUsersChoice_data();
    void loadingCountsAsTheUsersChoice();
    void closingStoresTheSettings_data();
    void closingStoresTheSettings();
    void refusedSaveIsTold_data();
    void refusedSaveIsTold();
    void choosingALineSettingKeepsTheOpenPort();
    void typedBaudIsStoredAsTyped();
    void refusedValueIsNamedBesideItsBox_data();
    void refusedValueIsNamedBesideItsBox();
    void refusedValueKeepsTheStoredOne();
    void countryCodeMatchesLinks();
    void refusedCountryCode_data();
    void refusedCountryCode();
    void textEditsFollowEveryChange();
    void portInUse();
    void portChoiceEndsAStartUpRefusal();
    void portChangeDuringACallKeepsTheLine();
    void oneDialogAtATime();
    void modalFromADialer();
};

void TestCommDlg::layout_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("twipsGeometry");

    // The name is both the row's title and the object name that layout() looks up. Boxes have an
    // empty caption, which is not compared, since layout() checks text on labels and push buttons
    // alone.
    auto row = [](const char* name, const char* caption, int l, int t, int w, int h) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(caption)
                            << QRect(l, t, w, h);
    };
    // Left, top, width and height are in twips, 1440 to the inch. At 96 dots per inch one pixel is
    // 15 twips, so a width of 1335 is 89 pixels.
    row("btnOK", "OK", 3240, 360, 1335, 375);
    row("lblConnector", "&Connector", 240, 360, 1110, 255);
    row("cbCommPort", "", 1380, 360, 1635, 300);
    row("lblBaud", "&Baud", 240, 720, 1110, 255);
    row("cbBaud", "", 1380, 720, 1635, 300);
    row("lblBits", "&Data Bits", 240, 1080, 1110, 255);
    row("cbDataBits", "", 1380, 1080, 1635, 300);
    row("lblParity", "&Parity", 240, 1440, 1110, 255);
    row("cbParity", "", 1380, 1440, 1635, 300);
    row("lblStopBits", "&Stop Bits", 240, 1800, 1110, 255);
    row("cbStopBits", "", 1380, 1800, 1635, 300);
    row("lblInitStr", "&Init Modem", 240, 2280, 1110, 255);
    row("txtInitStr", "", 1380, 2280, 3315, 285);
    row("lblDialPrefix", "Dial Prefi&x", 240, 2640, 1110, 255);
    row("txtDialPrefix", "", 1380, 2640, 3315, 285);
    row("lblCountryCode", "Co&untry code", 240, 3000, 1110, 255);
    row("txtCountryCode", "", 1380, 3000, 1635, 285);
    row("lblLine", "&Line", 240, 3360, 1110, 255);
    row("cbLine", "", 1380, 3360, 3315, 300);
    // This pair is laid out like the others although its box belongs to one kind of line.
    // findChild finds a hidden control as well, so its place can be checked while it is not shown.
    row("lblCellModem", "Cell &modem", 240, 3720, 1110, 255);
    row("cbCellModem", "", 1380, 3720, 3315, 300);
}

void TestCommDlg::layout() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QRect, twipsGeometry);
    testsupport::Harness h;
    fmCalNst* main = start(h);
    QVERIFY(main);
    main->ShowSetupDialog(false);
    fmCommSettings* dlg = main->commSettings();
    QVERIFY(dlg);
    QCOMPARE(dlg->windowTitle(), QStringLiteral("Communications"));
    QCOMPARE(dlg->size(), twipsSize(4875, 4095));
    // Equal minimum and maximum sizes keep the user from resizing the dialog, so the fixed
    // positions of the controls stay valid.
    QCOMPARE(dlg->minimumSize(), dlg->maximumSize());

    auto* control = dlg->findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), twipsRect(twipsGeometry.x(), twipsGeometry.y(),
                                            twipsGeometry.width(), twipsGeometry.height()));
    if (auto* label = qobject_cast<QLabel*>(control)) {
        QCOMPARE(label->text(), caption);
        QVERIFY(label->buddy()); // the access letter reaches the box beside it
        QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(label->text()));
    }
    // Whole inside the dialog, and over no other control.
    QVERIFY(dlg->rect().contains(control->geometry()));
    // Direct children only, because a combo box has inner widgets of its own that lie over it.
    // Hidden controls may share a place with others, and widgets without an object name are passed
    // over.
    for (QWidget* other : dlg->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (other != control && !other->isHidden() && !other->objectName().isEmpty())
            QVERIFY2(!other->geometry().intersects(control->geometry()),
                     qPrintable(other->objectName()));
    if (auto* button = qobject_cast<QPushButton*>(control)) QCOMPARE(button->text(), caption);
}

void TestCommDlg::tabOrder() {
    testsupport::Harness h;
    fmCalNst* main = start(h);
    QVERIFY(main);
    main->ShowSetupDialog(false);
    fmCommSettings* dlg = main->commSettings();
    // Pending events are worked off before activation. The window system activates a window in its
    // own time, so the test then waits for it: keyboard focus is reported only for the active
    // window.
    testsupport::drainEvents();
    dlg->activateWindow();
    QTRY_VERIFY(dlg->isActiveWindow());
    const CommControls& ui = dlg->controls();
    // The OK button stands at both ends, so the list also proves that Tab wraps round after the
    // last box instead of leaving the dialog.
    const QList<QWidget*> order = {
        ui.btnOK,          ui.cbCommPort, ui.cbBaud,     ui.cbDataBits,
        ui.cbParity,       ui.cbStopBits, ui.txtInitStr, ui.txtDialPrefix,
        ui.txtCountryCode, ui.cbLine,     ui.btnOK}; // the cellular modem only for that line
    ui.btnOK->setFocus();
    for (QWidget* expected : order) {
        QWidget* focus = QApplication::focusWidget();
        // Focus may be on a child of the expected control, such as the line edit in an editable
        // combo box, and that counts as the control itself.
        QVERIFY2(
            focus == expected || expected->isAncestorOf(focus),
            qPrintable(QStringLiteral("expected %1, focus on %2")
                           .arg(expected->objectName(), focus ? focus->objectName() : "none")));
        // Tab goes to the widget that really has the focus, as a key press by the user would, and
        // the next pass checks where it led.
        QTest::keyClick(focus, Qt::Key_Tab);
    }
}

void TestCommDlg::loadingCountsAsTheUsersChoice_data() {
    QTest::addColumn<QStringList>("iniModem"); // key=value lines of [Modem]
    // Keys left out of a row fall back to the program's defaults, which the first row shows: port
    // 1, 2400 baud, 8 data bits, no parity and 1 stop bit.
    QTest::addColumn<QStringList>("shown");    // port, baud, data bits, parity, stop bits
    QTest::addColumn<QString>("parityAfterLoad");
    QTest::addColumn<bool>("portReopened");

    QTest::newRow("defaults") << QStringList{} << QStringList{"Com1:", "2400", "8", "None", "1"}
                              << "N" << true;
    // The stored "e" selects Even in the list, and that selection writes the letter E into the
    // settings, although the user has touched nothing.
    QTest::newRow("lower-case parity written back upper case")
        << QStringList{"CommPort=2", "Baud=19200", "DataBits=7", "Parity=e", "StopBits=1.5"}
        << QStringList{"Com2:", "19200", "7", "Even", "1.5"} << "E" << true;
    QTest::newRow("mark, space") << QStringList{"Parity=m", "StopBits=2", "Baud=300", "DataBits=5"}
                                 << QStringList{"Com1:", "300", "5", "Mark", "2"} << "M" << true;
    // No entry is selected, so no choice is reported: the boxes stay empty, the parity keeps the
    // raw "Q" from the file, and the port is not opened again.
    QTest::newRow("values outside the lists choose nothing")
        << QStringList{"CommPort=9", "Baud=14400", "DataBits=9", "Parity=Q", "StopBits=3"}
        << QStringList{"", "", "", "", ""} << "Q" << false;
}

void TestCommDlg::loadingCountsAsTheUsersChoice() {
    QFETCH(QStringList, iniModem);
    QFETCH(QStringList, shown);
    QFETCH(QString, parityAfterLoad);
    QFETCH(bool, portReopened);
    testsupport::Harness h;
    for (const QString& line : iniModem)
        h.ini().writeString(Modem, line.section('=', 0, 0), line.section('=', 1));
    fmCalNst* main = start(h);
    QVERIFY(main);
    // Counted after start-up, so that a port opened by the main window is not mistaken for one
    // opened by the dialog.
    const int opened = h.modem().openCount();
    const bool portOpenFlag = main->line().isOpen();

    main->ShowSetupDialog(false);
    fmCommSettings* dlg = main->commSettings();
    QVERIFY(dlg);
    QCOMPARE(QStringList({dlg->controls().cbCommPort->currentText(),
                          dlg->controls().cbBaud->currentText(),
                          dlg->controls().cbDataBits->currentText(),
                          dlg->controls().cbParity->currentText(),
                          dlg->controls().cbStopBits->currentText()}),
             shown);
    QCOMPARE(main->modemLine()->settings().parity, parityAfterLoad);
    // Filling in the port box counts as choosing that port, so loading opens it exactly once more.
    // With no port selected the count stays as it was.
    QCOMPARE(h.modem().openCount(), opened + (portReopened ? 1 : 0));
    if (portReopened) {
        QVERIFY(h.modem().portOpen());
        QCOMPARE(h.modem().commPort(), main->modemLine()->settings().commPort);
    }
    // The dialog's reopening is not the main window's: its record stays as it was.
    QCOMPARE(main->line().isOpen(), portOpenFlag);
    QCOMPARE(dlg->controls().txtInitStr->text(), main->modemLine()->settings().initString);
    // A stored value outside the lists is no reason for a message while loading. The last row runs
    // through this check too.
    QVERIFY(h.dialogs().messages().isEmpty());
}

void TestCommDlg::closingStoresTheSettings_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("OK") << "ok";
    QTest::newRow("close box") << "close";
    QTest::newRow("Escape") << "escape";
    // This row closes the main window instead of the dialog. The open dialog has to store its
    // values on that way out as well.
    QTest::newRow("the program ends") << "exit";
}

void TestCommDlg::closingStoresTheSettings() {
    QFETCH(QString, how);
    testsupport::Harness h;
    fmCalNst* main = start(h);
    QVERIFY(main);
    main->ShowSetupDialog(false);
    // The QPointer turns null when the dialog is destroyed. The test can therefore see that the
    // dialog is really gone, and never touches a dead pointer.
    QPointer<fmCommSettings> dlg = main->commSettings();
    QVERIFY(dlg);
    QVERIFY(pick(dlg->controls().cbParity, QStringLiteral("Odd")));
    QVERIFY(pick(dlg->controls().cbStopBits, QStringLiteral("1.5")));
    dlg->controls().txtDialPrefix->setText(QStringLiteral("9,"));
    QVERIFY(modemLines(h.ini().path()).isEmpty()); // nothing is written before closing

    if (how == "ok")
        QTest::mouseClick(dlg->controls().btnOK, Qt::LeftButton);
    else if (how == "close")
        QVERIFY(dlg->close());
    else if (how == "escape")
        QTest::keyClick(dlg->controls().cbBaud, Qt::Key_Escape);
    else
        main->close();

    // The dialog may be deleted only when control returns to the event loop, so the test waits for
    // the pointer to clear before it reads the file.
    QTRY_VERIFY(!dlg);
    QVERIFY(!main->commSettings());
    // The whole section is compared in file order, so an extra or misplaced key fails too.
    // Untouched boxes store their defaults, Odd is stored as the letter O, and no country code
    // line appears when none was given.
    QCOMPARE(modemLines(h.ini().path()),
             QStringList({"CommPort=1", "Baud=2400", "DataBits=8", "Parity=O", "StopBits=1.5",
                          "InitStr=X3EVM1S6=0", "Prefix=9,"}));
}

// A settings file the program may not write into keeps what it holds, and OK says the settings
// were not saved and why; a hand-made file of "#" comments is an empty settings file.
void TestCommDlg::refusedSaveIsTold_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("saved");
    // The key stands before any section header, so the file is neither empty nor readable as
    // settings. Writing into it could damage something the user keeps there.
    QTest::newRow("keys without a section") << QByteArray("Baud=9600\n") << false;
    QTest::newRow("comments marked with #") << QByteArray("# my settings\n") << true;
}

void TestCommDlg::refusedSaveIsTold() {
    QFETCH(QByteArray, content);
    QFETCH(bool, saved);
    testsupport::Harness h;
    {
        // The inner block closes the file at its end. That flushes the content to disk before the
        // program starts and reads it.
        QFile file(h.ini().path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }
    fmCalNst* main = start(h);
    QVERIFY(main);
    main->ShowSetupDialog(false);
    QPointer<fmCommSettings> dlg = main->commSettings();
    QVERIFY(dlg);
    // A changed value makes the outcome visible: it is either found in the file afterwards or
    // reported as not saved.
    dlg->controls().txtDialPrefix->setText(QStringLiteral("9,"));
    QTest::mouseClick(dlg->controls().btnOK, Qt::LeftButton);
    QTRY_VERIFY(!dlg);
    if (saved) {
        QCOMPARE(stored(h, QStringLiteral("Prefix")), QStringLiteral("9,"));
        QVERIFY(h.dialogs().messages().isEmpty());
        return;
    }
    QFile file(h.ini().path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file is opened without text translation, so the comparison covers the bytes themselves,
    // line ends included. A refused save must not alter one of them.
    QCOMPARE(file.readAll(), content);
    QCOMPARE(h.dialogs().messages().size(), 1);
    QCOMPARE(h.dialogs().messages().first().text,
             QStringLiteral("The modem settings could not be saved: %1 holds no section that "
                            "Callnest can read (a line such as [Modem]).")
                 .arg(QDir::toNativeSeparators(h.ini().path())));
}

// The line settings reach the port only at the next start; the value changes at once.
void TestCommDlg::choosingALineSettingKeepsTheOpenPort() {
    testsupport::Harness h;
    fmCalNst* main = start(h);
    QVERIFY(main);
    main->ShowSetupDialog(false);
    fmCommSettings* dlg = main->commSettings();
    // Taken after the dialog has loaded, because loading opens the port again. From here on, both
    // the port's settings string and the open count must stay the same.
    const QString lineSettings = h.modem().settings();
    const int opened = h.modem().openCount();

    QVERIFY(pick(dlg->controls().cbBaud, QStringLiteral("19200")));
    QCOMPARE(main->modemLine()->settings().baudRate, 19200);
    QVERIFY(pick(dlg->controls().cbDataBits, QStringLiteral("7")));
    QCOMPARE(main->modemLine()->settings().dataBits, 7);
    QVERIFY(pick(dlg->controls().cbParity, QStringLiteral("Space")));
    // The settings hold the letter while the list shows the word: Space becomes "S".
    QCOMPARE(main->modemLine()->settings().parity, QStringLiteral("S"));
    QVERIFY(pick(dlg->controls().cbStopBits, QStringLiteral("2")));
    QCOMPARE(main->modemLine()->settings().stopBits, QStringLiteral("2"));

    // All four settings have changed by now, yet the open port still runs with the string it was
    // opened with.
    QCOMPARE(h.modem().settings(), lineSettings);
    QCOMPARE(h.modem().openCount(), opened);
    QVERIFY(h.modem().portOpen());

    // The keyboard chooses as well: Up on the closed list moves to the entry before.
    dlg->controls().cbBaud->setFocus();
    QTest::keyClick(dlg->controls().cbBaud, Qt::Key_Up);
    // The box stood at 19200, and 9600 is the entry before it in the list.
    QCOMPARE(main->modemLine()->settings().baudRate, 9600);
}

void TestCommDlg::typedBaudIsStoredAsTyped() {
    testsupport::Harness h;
    fmCalNst* main = start(h);
    QVERIFY(main);
    main->ShowSetupDialog(false);
    QPointer<fmCommSettings> dlg = main->commSettings();
    dlg->controls().cbBaud->lineEdit()->selectAll();
    // The blanks around the number are part of the test: they are accepted while typing and are
    // gone from the value stored on closing, which is "38400".
    QTest::keyClicks(dlg->controls().cbBaud->lineEdit(), QStringLiteral(" 38400 "));
    // Typing is not choosing. The settings keep the default of 2400 until the dialog closes and
    // takes over the text of the box.
    QCOMPARE(main->modemLine()->settings().baudRate, 2400);
    // Typing over the port entry leaves no port chosen: nothing is stored for it.
    dlg->controls().cbCommPort->lineEdit()->selectAll();
    QTest::keyClicks(dlg->controls().cbCommPort->lineEdit(), QStringLiteral("Com7:"));
    // Enter after typing a list's own entry chooses nothing either.
    dlg->controls().cbDataBits->lineEdit()->selectAll();
    QTest::keyClicks(dlg->controls().cbDataBits->lineEdit(), QStringLiteral("7"));
    QTest::keyClick(dlg->controls().cbDataBits->lineEdit(), Qt::Key_Return);
    QCOMPARE(main->modemLine()->settings().dataBits, 8);

    // Enter in the box may already have set off the closing. The guarded pointer allows for both
    // cases, and the wait below ends either way.
    if (dlg) dlg->close();
    QTRY_VERIFY(!dlg);
    QCOMPARE(stored(h, QStringLiteral("Baud")), QStringLiteral("38400"));
    QCOMPARE(stored(h, QStringLiteral("DataBits")), QStringLiteral("7"));
    // No CommPort line is written for a port text that is not an entry of the list, and the
    // settings in memory keep port 1.
    QCOMPARE(stored(h, QStringLiteral("CommPort")), QStringLiteral("<none>"));
    QCOMPARE(main->modemLine()->settings().commPort, 1);
}

void TestCommDlg::refusedValueIsNamedBesideItsBox_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    // A text that further typing could still complete is not named at once: "1." may become "1.5".
    // The label then waits until OK is pressed.
    QTest::addColumn<bool>("toldWhileTyping"); // else only once OK is pressed
    QTest::addColumn<QString>("allowed");
    QTest::addColumn<QString>("corrected");
    // While this is typed, each shorter text from 4 to 400000 is within range. The seventh digit
    // is the one that brings up the label.
    QTest::newRow("baud one past the top") << "cbBaud"
                                           << "Baud"
                                           << "4000001" << true << "Use 1 to 4000000"
                                           << "400000";
    QTest::newRow("baud 0") << "cbBaud"
                            << "Baud"
                            << "0" << false << "Use 1 to 4000000"
                            << "300";
    QTest::newRow("data bits 9") << "cbDataBits"
                                 << "DataBits"
                                 << "9" << true << "Use 5, 6, 7 or 8"
                                 << "7";
    // The correction is typed in lower case on purpose, since parity is stored as a capital: "e"
    // must reach the file as "E".
    QTest::newRow("parity Q") << "cbParity"
                              << "Parity"
                              << "Q" << true << "Use N, O, E, M, S"
                              << "e";
    QTest::newRow("stop bits 3") << "cbStopBits"
                                 << "StopBits"
                                 << "3" << true << "Use 1, 1.5 or 2"
                                 << "2";
    QTest::newRow("stop bits 1.") << "cbStopBits"
                                  << "StopBits"
                                  << "1." << false << "Use 1, 1.5 or 2"
                                  << "1.5";
}

// Every key typed stays in the box; a value that cannot be stored is named beside the box,
// OK leaves the dialog open on it, and closing another way keeps the stored value.
void TestCommDlg::refusedValueIsNamedBesideItsBox() {
    QFETCH(QString, box);
    QFETCH(QString, key);
    QFETCH(QString, typed);
    QFETCH(bool, toldWhileTyping);
    QFETCH(QString, allowed);
    QFETCH(QString, corrected);
    testsupport::Harness h;
    fmCalNst* main = start(h);
    QVERIFY(main);
    main->ShowSetupDialog(false);
    QPointer<fmCommSettings> dlg = main->commSettings();
    QVERIFY(dlg);
    auto* list = dlg->findChild<QComboBox*>(box);
    QVERIFY(list);
    QList<QLabel*> labels;
    // The labels are collected in the same order as the box names used for the lookup below, so
    // the two lists must be changed together.
    for (const char* name :
         {"lblBaudProblem", "lblBitsProblem", "lblParityProblem", "lblStopBitsProblem"}) {
        labels << dlg->findChild<QLabel*>(QLatin1String(name));
        QVERIFY2(labels.last(), name);
        QVERIFY(labels.last()->isHidden());
    }
    // The position of the box picks its label: "cbParity" is at index 2 and gives
    // lblParityProblem.
    QLabel* label =
        labels[QStringList({"cbBaud", "cbDataBits", "cbParity", "cbStopBits"}).indexOf(box)];

    // With the old text selected, the first key replaces it instead of adding to it.
    list->lineEdit()->selectAll();
    QTest::keyClicks(list->lineEdit(), typed);
    QCOMPARE(list->currentText(), typed);
    QCOMPARE(!label->isHidden(), toldWhileTyping);

    // OK, by the mouse and by Enter in the box: the dialog stays, the box has the focus.
    QTest::mouseClick(dlg->controls().btnOK, Qt::LeftButton);
    // The pointer is tested first, because a dialog that closed by mistake may already have been
    // deleted.
    QVERIFY(dlg && dlg->isVisible());
    QVERIFY(!label->isHidden());
    // The label has room for the permitted values only. The typed text is quoted in the tool tip,
    // and the same words serve as the box's accessible description for screen readers.
    QCOMPARE(label->text(), allowed);
    QVERIFY2(label->toolTip().contains(QLatin1Char('"') + typed + QLatin1Char('"')),
             qPrintable(label->toolTip()));
    QCOMPARE(list->accessibleDescription(), label->toolTip());
    // The label's text fits the room beside the box.
    QVERIFY2(
        label->sizeHint().width() <= label->width(),
        qPrintable(QStringLiteral("%1 > %2").arg(label->sizeHint().width()).arg(label->width())));
    QVERIFY(!label->geometry().intersects(list->geometry()));
    QVERIFY(!label->geometry().intersects(dlg->controls().btnOK->geometry()));
    QTest::keyClick(list->lineEdit(), Qt::Key_Return);
    // Gives the event loop one turn, so that a closing that was merely put off would happen before
    // the dialog is checked.
    QTest::qWait(0);
    QVERIFY(dlg && dlg->isVisible());
    // Exactly one label may be showing. A refusal in one box must not mark the other three, which
    // still hold valid values.
    for (QLabel* l : labels)
        QCOMPARE(!l->isHidden(), l == label);
    // A refused OK stores none of the settings, not even those of the boxes whose values are
    // valid.
    QVERIFY(modemLines(h.ini().path()).isEmpty());

    // Corrected: the label goes, OK closes and stores the value as typed.
    list->lineEdit()->selectAll();
    QTest::keyClicks(list->lineEdit(), corrected);
    QVERIFY(label->isHidden());
    QTest::mouseClick(dlg->controls().btnOK, Qt::LeftButton);
    QTRY_VERIFY(!dlg);
    // The file holds the text as typed, apart from the parity letter, which is stored as a
    // capital.
    QCOMPARE(stored(h, key), key == "Parity" ? corrected.toUpper() : corrected);
    QVERIFY(h.dialogs().messages().isEmpty());
}

// Closed another way than OK with a value that cannot be stored: the stored value stays, and a
// message says why.
void TestCommDlg::refusedValueKeepsTheStoredOne() {
    testsupport::Harness h;
    // 9600 differs from the default of 2400, so the checks below tell a kept value from one that
    // fell back to the default.
    h.ini().writeString(Modem, QStringLiteral("Baud"), QStringLiteral("9600"));
    fmCalNst* main = start(h);
    QVERIFY(main);
    main->ShowSetupDialog(false);
    QPointer<fmCommSettings> dlg = main->commSettings();
    dlg->controls().cbBaud->lineEdit()->selectAll();
    QTest::keyClicks(dlg->controls().cbBaud->lineEdit(), QStringLiteral("4000001"));
    // Escape closes the dialog even with a bad value in it, unlike OK. The user gets out, and the
    // message takes the place of the label that vanishes with the dialog.
    QTest::keyClick(dlg->controls().cbBaud, Qt::Key_Escape);
    QTRY_VERIFY(!dlg);
    QCOMPARE(stored(h, QStringLiteral("Baud")), QStringLiteral("9600"));
    QCOMPARE(main->modemLine()->settings().baudRate, 9600);
    QCOMPARE(h.dialogs().messages().size(), 1);
    QCOMPARE(h.dialogs().messages().first().text,
             QStringLiteral("The baud rate \"4000001\" was not stored: a baud rate is a whole "
                            "number from 1 to 4000000."));
}

// The code typed in Setup is the one a link's leading + stands for: with 44 typed over 1, a link
// to +44 20 7946 0123 chooses the service whose number is written without it.
void TestCommDlg::countryCodeMatchesLinks() {
    testsupport::Harness h;
    // The service's number is written without a country code. It can match the link only once the
    // leading +44 has been recognised as the user's own code and taken off.
    h.writeFile(QStringLiteral("tower.svm"),
                testsupport::phoneFile("Tower line", "20 7946 0123", {{0, "Opening hours", "1"}}));
    h.copyFromSource(QStringLiteral("resources/data/standard.abc"));
    h.copyFromSource(QStringLiteral("resources/data/buttons.bmp"));
    h.ini().writeString(Modem, QStringLiteral("CountryCode"), QStringLiteral("1"));
    fmCalNst* main = start(h);
    QVERIFY(main);
    const QString link = QStringLiteral("tel:+44-20-7946-0123");
    // The service a link chooses, or none: with no match the dialer has only the number.
    const auto linked = [&]() -> QString {
        fmPhone* dialer = OpenPhoneLink(*main, link);
        if (!dialer) return QStringLiteral("<no dialer>");
        return dialer->controls().cbService->currentText() == QStringLiteral("Tower line")
                   ? dialer->controls().cbService->currentText()
                   : QString();
    };
    QCOMPARE(linked(), QString()); // another country's number

    main->ShowSetupDialog(false);
    QPointer<fmCommSettings> dlg = main->commSettings();
    QVERIFY(dlg);
    QCOMPARE(dlg->controls().txtCountryCode->text(), QStringLiteral("1"));
    dlg->controls().txtCountryCode->selectAll();
    QTest::keyClicks(dlg->controls().txtCountryCode, QStringLiteral("44"));
    QVERIFY(dlg->controls().lblCountryCodeProblem->isHidden());
    QTest::mouseClick(dlg->controls().btnOK, Qt::LeftButton);
    QTRY_VERIFY(!dlg);
    QCOMPARE(stored(h, QStringLiteral("CountryCode")), QStringLiteral("44"));
    // The same link now finds the service: without +44 its digits are 2079460123, the digits of
    // "20 7946 0123". The new code applies without a restart.
    QCOMPARE(linked(), QStringLiteral("Tower line"));

    // Shown again next time; emptied, no code is stored.
    main->ShowSetupDialog(false);
    // The guarded pointer is null after the first dialog and is set here to the second, which must
    // have read the code just stored.
    dlg = main->commSettings();
    QCOMPARE(dlg->controls().txtCountryCode->text(), QStringLiteral("44"));
    dlg->controls().txtCountryCode->selectAll();
    QTest::keyClick(dlg->controls().txtCountryCode, Qt::Key_Delete);
    QTest::mouseClick(dlg->controls().btnOK, Qt::LeftButton);
    QTRY_VERIFY(!dlg);
    QCOMPARE(stored(h, QStringLiteral("CountryCode")), QString());
    QVERIFY(h.dialogs().messages().isEmpty());
}

void TestCommDlg::refusedCountryCode_data() {
    QTest::addColumn<QString>("typed");
    // Each row breaks the rule in one way: a sign in front, one digit too many, a letter, and a
    // separator between digits.
    QTest::newRow("with its +") << "+44";
    QTest::newRow("four digits") << "4412";
    QTest::newRow("a letter") << "4a";
    QTest::newRow("a separator") << "1-2";
}

// A wrong code is named beside the box as soon as it is typed, OK stays on it, and closing
// another way keeps the stored code and says why.
void TestCommDlg::refusedCountryCode() {
    QFETCH(QString, typed);
    testsupport::Harness h;
    h.ini().writeString(Modem, QStringLiteral("CountryCode"), QStringLiteral("1"));
    fmCalNst* main = start(h);
    QVERIFY(main);
    main->ShowSetupDialog(false);
    QPointer<fmCommSettings> dlg = main->commSettings();
    QVERIFY(dlg);
    QLabel* label = dlg->controls().lblCountryCodeProblem;
    QVERIFY(label->isHidden());
    dlg->controls().txtCountryCode->selectAll();
    QTest::keyClicks(dlg->controls().txtCountryCode, typed);
    // The box drops no key, not even the plus sign or the letter, so the user sees exactly the
    // text that the label complains about.
    QCOMPARE(dlg->controls().txtCountryCode->text(), typed);
    QVERIFY(!label->isHidden());
    QCOMPARE(label->text(), QStringLiteral("Use 1 to 3 digits"));
    QVERIFY2(label->toolTip().contains(QLatin1Char('"') + typed + QLatin1Char('"')),
             qPrintable(label->toolTip()));
    QCOMPARE(dlg->controls().txtCountryCode->accessibleDescription(), label->toolTip());
    QVERIFY(label->sizeHint().width() <= label->width());
    QVERIFY(!label->geometry().intersects(dlg->controls().txtCountryCode->geometry()));
    QVERIFY(dlg->rect().contains(label->geometry()));

    QTest::mouseClick(dlg->controls().btnOK, Qt::LeftButton);
    QTest::qWait(0);
    QVERIFY(dlg && dlg->isVisible());
    // OK puts the focus back into the box at fault, so the code can be corrected at once.
    QCOMPARE(QApplication::focusWidget(), dlg->controls().txtCountryCode);
    QCOMPARE(stored(h, QStringLiteral("CountryCode")), QStringLiteral("1"));

    // Escape leaves with the wrong code still in the box. The code 1 seeded at the top must
    // survive, and the single message must quote what was typed.
    QTest::keyClick(dlg->controls().txtCountryCode, Qt::Key_Escape);
    QTRY_VERIFY(!dlg);
    QCOMPARE(stored(h, QStringLiteral("CountryCode")), QStringLiteral("1"));
    QCOMPARE(h.dialogs().messages().size(), 1);
    QCOMPARE(h.dialogs().messages().first().text,
             QStringLiteral("The country code \"%1\" was not stored: a country code is 1 to 3 "
                            "digits, such as 1 or 44, without a +.")
                 .arg(typed));
}

void TestCommDlg::textEditsFollowEveryChange() {
    testsupport::Harness h;
    h.ini().writeString(Modem, QStringLiteral("Prefix"), QStringLiteral("9"));
    fmCalNst* main = start(h);
    QVERIFY(main);
    main->ShowSetupDialog(false);
    fmCommSettings* dlg = main->commSettings();
    // Loading the init string must not disturb the prefix, nor the other way round.
    QCOMPARE(main->modemLine()->settings().dialPrefix, QStringLiteral("9"));
    QCOMPARE(dlg->controls().txtDialPrefix->text(), QStringLiteral("9"));

    dlg->controls().txtInitStr->selectAll();
    // The first key replaces the selected default string and the second adds to it. The settings
    // are compared after each key, so they must follow the text without waiting for the dialog to
    // close.
    QTest::keyClicks(dlg->controls().txtInitStr, QStringLiteral("Z"));
    QCOMPARE(main->modemLine()->settings().initString, QStringLiteral("Z"));
    QTest::keyClicks(dlg->controls().txtInitStr, QStringLiteral("1"));
    QCOMPARE(main->modemLine()->settings().initString, QStringLiteral("Z1"));
    // The cursor stands behind the loaded "9", so one Backspace empties the box. An empty prefix
    // is a valid setting and must not bring the old one back.
    QTest::keyClick(dlg->controls().txtDialPrefix, Qt::Key_Backspace);
    QCOMPARE(main->modemLine()->settings().dialPrefix, QString());
    QCOMPARE(main->modemLine()->settings().initString, QStringLiteral("Z1"));
}

void TestCommDlg::portInUse() {
    testsupport::Harness h;
    // Only port 3 is blocked. Start-up and the loading of the dialog use port 1, so the one
    // message counted below comes from the choice itself.
    h.modem().makeUnavailable(3);
    fmCalNst* main = start(h);
    QVERIFY(main);
    main->ShowSetupDialog(false);
    QPointer<fmCommSettings> dlg = main->commSettings();

    QVERIFY(pick(dlg->controls().cbCommPort, QStringLiteral("Com3:")));
    QCOMPARE(h.dialogs().messages().size(), 1);
    const MessageBoxRequest box = h.dialogs().messages().first();
    QCOMPARE(box.text, QStringLiteral("Com 3 is not available. Please select another port"));
    QCOMPARE(box.title, QStringLiteral("Call Nest"));
    QCOMPARE(box.icon, MsgIcon::Stop);
    QCOMPARE(box.buttons, MsgButtons::Ok);
    // The refused port stays chosen, although no port is open now. It is also the one stored on
    // closing, so the next start will find port 3.
    QCOMPARE(main->modemLine()->settings().commPort, 3);
    QVERIFY(!h.modem().portOpen());
    QVERIFY(dlg && dlg->isVisible());

    dlg->close();
    QTRY_VERIFY(!dlg);
    QCOMPARE(stored(h, QStringLiteral("CommPort")), QStringLiteral("3"));
}

// A stored port the serial control refused kept the port closed since start-up; choosing a
// port that works lifts that, so the main window opens ports again.
void TestCommDlg::portChoiceEndsAStartUpRefusal() {
    testsupport::Harness h;
    // Port 0 is refused when the settings are applied at start-up, which leaves configFailed() set
    // and the port closed.
    h.ini().writeString(Modem, QStringLiteral("CommPort"), QStringLiteral("0"));
    fmCalNst* main = start(h);
    QVERIFY(main);
    QVERIFY(main->modemLine()->configFailed());
    QVERIFY(!h.modem().portOpen());

    main->ShowSetupDialog(false);
    QPointer<fmCommSettings> dlg = main->commSettings();
    // The list has no entry for port 0, so nothing is selected on loading and no attempt is made
    // to open a port.
    QCOMPARE(dlg->controls().cbCommPort->currentText(), QString());
    QVERIFY(!h.modem().portOpen());

    QVERIFY(pick(dlg->controls().cbCommPort, QStringLiteral("Com2:")));
    QVERIFY(h.modem().portOpen());
    QCOMPARE(h.modem().commPort(), 2);
    // The successful choice clears the mark left by start-up. If it stayed set, the main window
    // would go on holding the port closed.
    QVERIFY(!main->modemLine()->configFailed());
    QVERIFY(h.dialogs().messages().isEmpty());
    dlg->close();
    QTRY_VERIFY(!dlg);
    QCOMPARE(stored(h, QStringLiteral("CommPort")), QStringLiteral("2"));
}

void TestCommDlg::portChangeDuringACallKeepsTheLine() {
    testsupport::Harness h;
    fmCalNst* main = start(h);
    QVERIFY(main);
    fmPhone* dialer = main->activeDialer();
    QVERIFY(dialer);
    // Lifts the receiver through the dialer's menu. The hook state changes with some delay, so the
    // test waits for it before it counts the openings.
    dialer->controls().mnuReceiver->trigger();
    QTRY_COMPARE(main->line().hookState(), HookState::OffHook);
    const int opened = h.modem().openCount();

    main->ShowSetupDialog(false);
    fmCommSettings* dlg = main->commSettings();
    QVERIFY(pick(dlg->controls().cbCommPort, QStringLiteral("Com2:")));

    // If the line was in use when the dialog came up, loading still reopens the port, and choosing
    // Com2: opens it once more. Neither may end the call.
    QCOMPARE(h.modem().openCount(), opened + 2); // loading, then the choice
    QCOMPARE(h.modem().commPort(), 2);
    QVERIFY(h.modem().portOpen());
    QCOMPARE(main->line().hookState(), HookState::OffHook);
    QCOMPARE(dialer->controls().mnuReceiver->text(), QStringLiteral("&Hang Up"));
    // ATH0 is the modem command to hang up. Its absence from the written lines shows that the call
    // was not dropped on the modem either, while the menu went on offering Hang Up.
    QVERIFY(!h.modem().writtenLines().contains(QStringLiteral("ATH0;")));
}

void TestCommDlg::oneDialogAtATime() {
    testsupport::Harness h;
    fmCalNst* main = start(h);
    QVERIFY(main);
    main->ShowSetupDialog(false);
    QPointer<fmCommSettings> first = main->commSettings();
    QVERIFY(first && first->isVisible() && !first->isModal());
    // Loading a dialog opens the port, so an unchanged count further down proves that no second
    // dialog was loaded.
    const int opened = h.modem().openCount();

    testsupport::frameItem(main, QStringLiteral("&Modem"), QStringLiteral("&Setup"))->trigger();
    // With a dialog already open, the modal request must not wait for it to close. If it did, the
    // test would hang here.
    main->ShowSetupDialog(true); // from a dialer: returns at once, the open one comes forward
    QCOMPARE(main->commSettings(), first);
    QCOMPARE(main->findChildren<fmCommSettings*>().size(), 1);
    QCOMPARE(h.modem().openCount(), opened); // not loaded again

    first->close();
    // The first dialog has to be gone before the menu is used again, or the menu would merely
    // bring it forward once more.
    QTRY_VERIFY(!first);
    testsupport::frameItem(main, QStringLiteral("&Modem"), QStringLiteral("&Setup"))->trigger();
    QVERIFY(main->commSettings());
    QVERIFY(main->commSettings() != first);
}

void TestCommDlg::modalFromADialer() {
    testsupport::Harness h;
    fmCalNst* main = start(h);
    QVERIFY(main);
    bool wasModal = false;
    // The modal call below does not return until the dialog closes, so the check is queued
    // beforehand. It runs inside the dialog's own event loop, and closing the dialog there lets
    // the call return.
    QTimer::singleShot(0, main, [&] {
        fmCommSettings* dlg = main->commSettings();
        wasModal = dlg && QApplication::activeModalWidget() == dlg;
        if (dlg) dlg->close();
    });
    main->ShowSetupDialog(true);
    QVERIFY(wasModal);
    // A modal dialog stores its values on closing just as the other kind does: the untouched port
    // box writes the default, port 1.
    QCOMPARE(stored(h, QStringLiteral("CommPort")), QStringLiteral("1"));
}

QTEST_MAIN(TestCommDlg)
#include "test_commdlg.moc"
