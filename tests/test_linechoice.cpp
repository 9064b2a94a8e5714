// The choice of line: the [Line] section as read at start-up, and the setup dialog's Line
// choice, which stores the kind and switches the line every window follows.
#include "ui/app/linestatus.h"
#include "ui/app/mainwindow.h"
#include "ui/dialer/phone.h"
#include "line/cellular/cellularline.h"
#include "line/linechoice.h"
#include "line/linekinds.h"
#include "line/sip/sipline.h"
#include "line/sound/soundline.h"
#include "ui/modem/commdlg.h"
#include "core/profilefile.h"
#include "ui/shell/imagecontrol.h"
#include "support/scripteddialogs.h"
#include "support/scriptedmodem.h"
#include "support/testsupport.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

using namespace std::chrono_literals;

namespace {
// The tests write this section before the program starts and read it back after the dialog has
// stored a choice.
const QString LineSection = QStringLiteral("Line");

// Starts the program with one phone file at hand. Keys that decide the line must be in the
// settings before this call, since the line is chosen during the start. The result is null when
// the start fails, so callers check it first.
fmCalNst* start(testsupport::Harness& h) {
    h.writeFile(QStringLiteral("bank.svm"), "\"Bank\",\"555-0123\",\"standard.abc\",\"\"\r\n"
                                            "0,\"Balance\",\"1\",0,0,1,0\r\n");
    // The first row of the phone file names standard.abc, so that file is supplied as well.
    h.copyFromSource(QStringLiteral("resources/data/standard.abc"));
    fmCalNst* main = h.start();
    // Messages from the start are dropped here, so the counts checked later cover only what
    // happened after it.
    if (main) h.dialogs().clearRecords();
    return main;
}

// Chooses an entry as the user does: open the list, move to the entry, press Enter.
bool pick(QComboBox* box, const QString& text) {
    // findText gives -1 for a missing caption, and the caller's QVERIFY then fails before any
    // popup is opened.
    const int row = box->findText(text);
    if (row < 0) return false;
    box->showPopup();
    QAbstractItemView* view = box->view();
    view->setCurrentIndex(box->model()->index(row, 0));
    // The key goes to the popup's list, not to the box. Setting the box's index from code would
    // change the text without the activated signal, which Qt sends only for a choice by the user.
    QTest::keyClick(view, Qt::Key_Return);
    // Both halves matter: a popup left open means Enter was not taken, and a different text means
    // that the choice was undone or replaced.
    return !view->isVisible() && box->currentText() == text;
}

// Tells the kind from the object itself, so a test can set it against what the frame or the
// settings claim. An object that fits no branch gives -1, and the callers compare the result as an
// int.
LineKind kindOf(Line& line, fmCalNst* main) {
    // The main window keeps its modem line even while another kind is in use, so an equal address
    // settles this case without a cast.
    if (&line == main->modemLine()) return LineKind::Modem;
    if (qobject_cast<SoundLine*>(&line)) return LineKind::Sound;
    if (qobject_cast<CellularLine*>(&line)) return LineKind::ModemManager;
    if (qobject_cast<SipLine*>(&line)) return LineKind::Sip;
    return LineKind(-1);
}
} // namespace

// Qt Test runs each function once for every row of its _data partner. The tests that need settings
// or windows build their own Harness, so no stored kind or open port carries over from one row to
// the next.
class TestLineChoice : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void storedOptions_data();
    void storedOptions();
    void startsWithTheStoredKind_data();
    void startsWithTheStoredKind();
    void setupSwitchesTheLine_data();
    void setupSwitchesTheLine();
    void switchingHangsUpTheOldLine();
    void cellularNumber_data();
    void cellularNumber();
    void tableOfKinds();
};

// Nothing here may reach the machine's own ModemManager.
void TestLineChoice::initTestCase() {
    // Set before any test runs, as the address is needed by the time a line first connects to the
    // system bus. The path does not exist, so connecting fails, and the cellular row of
    // setupSwitchesTheLine counts on that failure.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/callnest-test-bus");
}

// Each row stores one value under one key and names the field of the LineChoice that must show it.
// The expected text is what remains after trimming, limiting or falling back.
void TestLineChoice::storedOptions_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    QTest::newRow("tone length") << "ToneMs"
                                 << "250"
                                 << "tone"
                                 << "250";
    // A number below the range is raised to the lower limit, so 5 becomes 40 and not the fallback
    // of 100.
    QTest::newRow("tone too short") << "ToneMs"
                                    << "5"
                                    << "tone"
                                    << "40";
    QTest::newRow("tone too long") << "ToneMs"
                                   << "90000"
                                   << "tone"
                                   << "1000";
    // Text that is no number gives the fallback of 100, not one of the limits 40 and 1000.
    QTest::newRow("tone not a number") << "ToneMs"
                                       << "fast"
                                       << "tone"
                                       << "100";
    QTest::newRow("gap") << "GapMs"
                         << "60"
                         << "gap"
                         << "60";
    // Blanks around a number do not make it unreadable: " 500 " still counts as 500.
    QTest::newRow("comma") << "CommaMs"
                           << " 500 "
                           << "comma"
                           << "500";
    // The pause for a comma may shrink to nothing but not below: -3 comes out as 0.
    QTest::newRow("comma negative") << "CommaMs"
                                    << "-3"
                                    << "comma"
                                    << "0";
    QTest::newRow("W pause") << "WaitMs"
                             << "3000"
                             << "wait"
                             << "3000";
    // The upper limit differs from that of the tone: 70000 is cut to 60000 here, while a tone
    // stops at 1000.
    QTest::newRow("@ pause") << "QuietMs"
                             << "70000"
                             << "quiet"
                             << "60000";
    // The modem is kept as text, with only the blanks around it removed. Its fifteen digits would
    // not fit a 32-bit number.
    QTest::newRow("cellular modem") << "Modem"
                                    << " 350000000000001 "
                                    << "modem"
                                    << "350000000000001";
    // The word is matched without regard to case, and lineKindName gives back the table's own
    // spelling.
    QTest::newRow("kind in any case") << "Kind"
                                      << "sOuNd"
                                      << "kind"
                                      << "Sound";
    // A word that names no kind falls back to the voice modem, the same as when nothing is stored.
    QTest::newRow("unknown kind") << "Kind"
                                  << "Fax"
                                  << "kind"
                                  << "Modem";
}

void TestLineChoice::storedOptions() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    testsupport::Harness h;
    QVERIFY(h.ini().writeString(LineSection, key, value));
    // The harness is never started here: ReadLineChoice needs only the settings, so the reading is
    // tested without windows or ports.
    const LineChoice c = ReadLineChoice(h.ini());
    // All fields are turned into text so that one comparison serves every row. A field name
    // missing from this table would give an empty string, which no row expects, so a mistyped row
    // fails.
    const QHash<QString, QString> fields{
        {"tone", QString::number(c.timing.tone.count())},
        {"gap", QString::number(c.timing.gap.count())},
        {"comma", QString::number(c.timing.comma.count())},
        {"wait", QString::number(c.timing.waitForDialTone.count())},
        {"quiet", QString::number(c.timing.waitForQuiet.count())},
        {"modem", c.modem},
        {"kind", lineKindName(c.kind)},
    };
    QCOMPARE(fields.value(field), expected);
}

void TestLineChoice::startsWithTheStoredKind_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("kind");
    // A null string stands for a key that is not written at all, which the test tells apart by
    // isNull.
    QTest::newRow("nothing stored") << QString() << int(LineKind::Modem);
    QTest::newRow("voice modem") << "Modem" << int(LineKind::Modem);
    QTest::newRow("sound card") << "Sound" << int(LineKind::Sound);
    QTest::newRow("ModemManager") << "ModemManager" << int(LineKind::ModemManager);
    QTest::newRow("unknown word") << "Telegraph" << int(LineKind::Modem);
}

void TestLineChoice::startsWithTheStoredKind() {
    QFETCH(QString, stored);
    QFETCH(int, kind);
    testsupport::Harness h;
    if (!stored.isNull()) h.ini().writeString(LineSection, QStringLiteral("Kind"), stored);
    // Stored beside the kind to show that the timing reaches whichever line is made: 750 must come
    // back as 750ms from the sound card's line and from the cellular one.
    h.ini().writeString(LineSection, QStringLiteral("CommaMs"), QStringLiteral("750"));
    fmCalNst* main = start(h);
    QVERIFY(main);
    // The kind is checked twice, by the class of the line in use and by what the frame reports, so
    // the two cannot drift apart.
    QCOMPARE(int(kindOf(main->line(), main)), kind);
    QCOMPARE(int(testsupport::frameOf(main).lineKind()), kind);
    QVERIFY(main->modemLine());
    // The serial port is opened only for the voice modem; a user without one hears nothing
    // of it.
    const bool modem = LineKind(kind) == LineKind::Modem;
    QCOMPARE(h.modem().portOpen(), modem);
    // An open line does not mean a reachable service: the cellular line counts as open although no
    // system bus answers in this test.
    QVERIFY(main->line().isOpen());
    QCOMPARE(h.dialogs().messages().size(), 0);
    if (auto* sound = qobject_cast<SoundLine*>(&main->line()))
        QCOMPARE(sound->timing().comma, 750ms);
    if (auto* cellular = qobject_cast<CellularLine*>(&main->line())) {
        QCOMPARE(cellular->timing().comma, 750ms);
        QVERIFY(!main->speakerButton()->isEnabled()); // the modem's sound is not the program's
    }
}

// The columns are the caption to pick, the word that must then be stored, and the kind of line
// that must be in use. Every row starts on a different line from the one it picks, so each pick is
// a real change.
void TestLineChoice::setupSwitchesTheLine_data() {
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("kind");
    QTest::newRow("sound card") << "Sound card"
                                << "Sound" << int(LineKind::Sound);
    QTest::newRow("cellular modem") << "Cellular modem (ModemManager)"
                                    << "ModemManager" << int(LineKind::ModemManager);
    QTest::newRow("voice modem again") << "Voice modem"
                                       << "Modem" << int(LineKind::Modem);
}

void TestLineChoice::setupSwitchesTheLine() {
    QFETCH(QString, choice);
    QFETCH(QString, stored);
    QFETCH(int, kind);
    testsupport::Harness h;
    // The last row starts on the sound card and goes back to the modem.
    if (LineKind(kind) == LineKind::Modem)
        h.ini().writeString(LineSection, QStringLiteral("Kind"), QStringLiteral("Sound"));
    fmCalNst* main = start(h);
    QVERIFY(main);
    fmPhone* dialer = main->activeDialer();
    QVERIFY(dialer);
    main->ShowSetupDialog(false);
    fmCommSettings* dlg = main->commSettings();
    QVERIFY(dlg);
    QCOMPARE(dlg->controls().cbLine->currentText(), LineKind(kind) == LineKind::Modem
                                                        ? QStringLiteral("Sound card")
                                                        : QStringLiteral("Voice modem"));
    // Loading the dialog opens no port while another line is in use.
    QCOMPARE(h.modem().portOpen(), LineKind(kind) != LineKind::Modem);
    // The pick alone stores the kind and replaces the line. The checks that follow run with the
    // dialog still open, so nothing may wait for it to close.
    QVERIFY(pick(dlg->controls().cbLine, choice));
    QCOMPARE(h.ini().readString(LineSection, QStringLiteral("Kind"), QString()), stored);
    QCOMPARE(int(kindOf(main->line(), main)), kind);
    QVERIFY(main->line().isOpen());
    QCOMPARE(h.modem().portOpen(), LineKind(kind) == LineKind::Modem);
    QCOMPARE(dlg->controls().cbCellModem->isEnabled(), LineKind(kind) == LineKind::ModemManager);

    // The dialer, the toolbar and the status bar follow the new line: Pick Up with an empty
    // number box takes it.
    dialer->controls().txNumber->clear();
    // One menu action serves both ways: it picks up while the line is on hook and hangs up during
    // a call, and its text changes to match.
    dialer->controls().mnuReceiver->trigger();
    testsupport::settle(main);
    QTRY_COMPARE(main->line().hookState(), LineKind(kind) == LineKind::ModemManager
                                               ? HookState::OnHook // there is no number to call
                                               : HookState::OffHook);
    // The cellular line cannot go off hook without a number, so this row takes a path of its own
    // and returns before the checks of a call in progress.
    if (LineKind(kind) == LineKind::ModemManager) {
        QCOMPARE(main->lineStatus()->resultText(), QStringLiteral("There is no number to call"));
        // With no system bus to ask, the modem list says so, and a call ends at once.
        QTRY_COMPARE(dlg->controls().cbCellModem->placeholderText(),
                     QStringLiteral("ModemManager is not running"));
        // With a number in the box the attempt gets as far as the line, and now the missing
        // ModemManager ends it instead of the empty box.
        dialer->controls().txNumber->setText(QStringLiteral("555-0123"));
        dialer->controls().mnuReceiver->trigger();
        testsupport::settle(main);
        QTRY_COMPARE(main->lineStatus()->stateText(),
                     QStringLiteral("Ended: ModemManager is not running"));
        QCOMPARE(main->line().hookState(), HookState::OnHook);
        // One message in all: the attempt without a number was reported in the status bar only and
        // opened no box.
        QCOMPARE(h.dialogs().messages().size(), 1);
        QCOMPARE(h.dialogs().messages()[0].text,
                 QStringLiteral("ModemManager is not running. Start ModemManager or choose "
                                "another line using Modem Setup"));
        return;
    }
    QCOMPARE(dialer->controls().mnuReceiver->text(), QStringLiteral("&Hang Up"));
    // Copies of a picture that share their data have the same cache key, so equal keys show that
    // the button carries this very picture without comparing pixels.
    QCOMPARE(main->hookButton()->picture().cacheKey(), main->pictures().imgHookUp.cacheKey());
    // Only the beginning is compared, because more text follows these words.
    QTRY_VERIFY(main->lineStatus()->stateText().startsWith(QStringLiteral("In call ")));
    dialer->controls().mnuReceiver->trigger();
    testsupport::settle(main);
    QTRY_COMPARE(dialer->controls().mnuReceiver->text(), QStringLiteral("&Pick Up"));
    QCOMPARE(main->lineStatus()->stateText(), QStringLiteral("Ended: Hung up"));
}

// The modem in a call when the sound card is chosen: it is hung up and its port let go
// before the sound card takes over, and the modem's later doings reach no window.
void TestLineChoice::switchingHangsUpTheOldLine() {
    testsupport::Harness h;
    fmCalNst* main = start(h);
    QVERIFY(main);
    fmPhone* dialer = main->activeDialer();
    dialer->controls().mnuReceiver->trigger();
    testsupport::settle(main);
    // The call must be under way before the switch, or there would be nothing to hang up and the
    // H0 below would prove little.
    QTRY_COMPARE(main->line().callState(), CallState::InCall);
    h.modem().clearWritten();
    main->ShowSetupDialog(false);
    fmCommSettings* dlg = main->commSettings();
    h.modem().clearWritten(); // the dialog's loading sets the port up again
    QVERIFY(pick(dlg->controls().cbLine, QStringLiteral("Sound card")));
    testsupport::settle(main);
    // Checked before last() is used, which must not be called on an empty list.
    QVERIFY(!h.modem().writtenLines().isEmpty());
    // H0 has to end the last line written, so nothing goes to the modem after the hang-up. Only
    // the end is compared, which leaves room for other commands ahead of H0 in the same line.
    QVERIFY(h.modem().writtenLines().last().endsWith(QStringLiteral("H0;")));
    QVERIFY(!h.modem().portOpen());
    QCOMPARE(main->modemLine()->hookState(), HookState::OnHook);
    QCOMPARE(main->line().hookState(), HookState::OnHook);
    QCOMPARE(dialer->controls().mnuReceiver->text(), QStringLiteral("&Pick Up"));
    // The text is that of the new line, which has had no call yet. The end of the modem's call,
    // "Ended: Hung up", must not appear here.
    QCOMPARE(main->lineStatus()->stateText(), QStringLiteral("On hook"));
    QCOMPARE(main->hookButton()->picture().cacheKey(), main->pictures().imgHookDn.cacheKey());

    // A port chosen now is remembered, not opened, until the modem is the line again.
    QVERIFY(pick(dlg->controls().cbCommPort, QStringLiteral("Com2:")));
    QVERIFY(!h.modem().portOpen());
    QCOMPARE(main->modemLine()->settings().commPort, 2);
    QVERIFY(pick(dlg->controls().cbLine, QStringLiteral("Voice modem")));
    // Choosing the modem again opens the port at once, and on the Com2 picked in the meantime
    // rather than on the port it had before.
    QVERIFY(h.modem().portOpen());
    QCOMPARE(h.modem().commPort(), 2);
}

// The number is cut at the first comma or W. What stands before it is called, stripped of
// punctuation, and the rest, with that character included, is left for tones. A plus survives only
// at the front.
void TestLineChoice::cellularNumber_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("tones");
    QTest::newRow("written with hyphens") << "555-0123"
                                          << "5550123"
                                          << "";
    QTest::newRow("international") << "+1 (555) 012-3456"
                                   << "+15550123456"
                                   << "";
    QTest::newRow("a plus inside is not dialled") << "12+3"
                                                  << "123"
                                                  << "";
    // The cut comes at the first of the two commas, and both stay with the tones: "5550123,,42#"
    // gives "5550123" and ",,42#".
    QTest::newRow("extension after a pause") << "5550123,,42#"
                                             << "5550123"
                                             << ",,42#";
    QTest::newRow("wait for a tone") << "5550123W1"
                                     << "5550123"
                                     << "W1";
    // Star and hash are part of the number to call and cause no cut, so the tones stay empty.
    QTest::newRow("star and hash") << "*21#"
                                   << "*21#"
                                   << "";
    // The cut does not depend on how much stands before it, so only "9" is called. The hyphen
    // stays in the tones, since only the called part is stripped.
    QTest::newRow("a prefix with a pause") << "9,555-0123"
                                           << "9"
                                           << ",555-0123";
    // No character of this text can be dialled, so both parts come back empty.
    QTest::newRow("nothing to call") << "call me"
                                     << ""
                                     << "";
}

void TestLineChoice::cellularNumber() {
    QFETCH(QString, typed);
    QFETCH(QString, call);
    QFETCH(QString, tones);
    // splitNumber is static, so the rule is tested without a line, a harness or a bus.
    const CellularLine::SplitNumber split = CellularLine::splitNumber(typed);
    QCOMPARE(split.call, call);
    QCOMPARE(split.tones, tones);
}

// Creates the QApplication that the windows and combo boxes need, then runs the private slots of
// the class.
QTEST_MAIN(TestLineChoice)
#include "test_linechoice.moc"

// Every kind comes from one row: its stored word reads back, the setup dialog lists its
// caption in the table's order, and the line is made once and kept.
void TestLineChoice::tableOfKinds() {
    // Gathers the words seen so far. They are compared without case because reading ignores case,
    // so two words that differ only in capitals could not be told apart.
    QStringList names;
    for (const LineKindRow& row : LineKinds()) {
        // Starts at -1 so that the comparison below passes only if lineKindFromName has really
        // written the kind.
        LineKind back = LineKind(-1);
        // The word is disturbed on purpose: "Sound" is looked up as " sound" and must still be
        // found.
        QVERIFY(lineKindFromName(QLatin1Char(' ') + row.name.toLower(), back));
        QCOMPARE(int(back), int(row.kind));
        QCOMPARE(lineKindName(row.kind), row.name);
        QVERIFY(!names.contains(row.name, Qt::CaseInsensitive));
        names << row.name;
    }
    // An unknown word must leave the caller's value alone. Starting from Sound instead of Modem
    // makes a silent fallback to the voice modem visible.
    LineKind untouched = LineKind::Sound;
    QVERIFY(!lineKindFromName(QStringLiteral("Telegraph"), untouched));
    QCOMPARE(int(untouched), int(LineKind::Sound));

    testsupport::Harness h;
    fmCalNst* main = start(h);
    QVERIFY(main);
    main->ShowSetupDialog(false);
    fmCommSettings* dlg = main->commSettings();
    QVERIFY(dlg);
    QCOMPARE(dlg->controls().cbLine->count(), int(LineKinds().size()));
    for (int i = 0; i < dlg->controls().cbLine->count(); ++i) {
        // The position in the list is also the position in the table, so a reordered table must
        // reorder the dialog. The item's data holds the kind as an int.
        const LineKindRow& row = LineKinds()[size_t(i)];
        QCOMPARE(dlg->controls().cbLine->itemText(i), row.caption);
        QCOMPARE(dlg->controls().cbLine->itemData(i).toInt(), int(row.kind));
        Line* line = testsupport::frameOf(main).lineOfKind(row.kind);
        QVERIFY(line);
        QCOMPARE(testsupport::frameOf(main).lineOfKind(row.kind), line);
        // kindOf knows four kinds. A row added to the table needs a branch there too, or it yields
        // -1 and fails here.
        QCOMPARE(int(kindOf(*line, main)), int(row.kind));
    }
    // The frame must hand out the main window's own modem line for this kind, not a second one.
    // The cast is needed because QCOMPARE wants both sides to have the same type.
    QCOMPARE(static_cast<Line*>(main->modemLine()),
             testsupport::frameOf(main).lineOfKind(LineKind::Modem));
}
