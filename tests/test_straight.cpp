// Reaching any entry in one step, through the real dialer window on the scripted modem: the
// search bar over a folder of services, going straight to an entry paced by the per-service
// waits (checked to the millisecond on the test clock), what stops it, the call log each call
// leaves, the call log window and Redial.
#include "ui/app/linestatus.h"
#include "ui/app/mainwindow.h"
#include "core/calllog.h"
#include "ui/dialer/calllogwindow.h"
#include "ui/dialer/entrygrid.h"
#include "ui/dialer/gostraightrunner.h"
#include "ui/dialer/phone.h"
#include "ui/dialer/searchpanel.h"
#include "ui/dialer/timingdialog.h"
#include "line/line.h"
#include "core/profilefile.h"
#include "support/manualclock.h"
#include "support/scripteddialogs.h"
#include "support/scriptedmodem.h"
#include "support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using testsupport::clickEntry;
using testsupport::Harness;

namespace {

using Entry = testsupport::PhoneEntry;
using testsupport::phoneFile;

// The separator between the parts of a result's path. Expected texts are built with it, so "First
// Bank" + Sep + "Accounts" reads "First Bank › Accounts".
const QString Sep = QStringLiteral(" \u203A ");

// First Bank: Accounts › {Balance, PIN (secret), Transfers › {Between accounts, Pay a bill}},
// Opening hours, End the call (hangs up).
const QList<Entry> BankEntries = {
    {0, "Accounts", "1"},      {1, "Balance", "1"},           {1, "PIN", "4711", 0, 0, 0, 0, true},
    {1, "Transfers", "2"},     {2, "Between accounts", "1"},  {2, "Pay a bill", "3#"},
    {0, "Opening hours", "5"}, {0, "End the call", "9", 0, 1}};

// A started main window whose dialer 0 shows the services of a folder of three services and
// two files that cannot be read.
struct Fixture {
    // Holds the data folder, the ini file, the clock, the modem and the dialogs a test works with.
    // It is built before the constructor's body runs, so the files can be written there, ahead of
    // start().
    Harness h;
    // Null until start() has succeeded. panel() and shown() go through it, so a test checks
    // start() before it uses them.
    fmPhone* dialer = nullptr;
    // The folder is filled before the main window starts, because the dialer lists its services
    // from it. Tests rely on the resulting order in cbService: 0 is First Bank, 1 is Café Rouge, 2
    // is Weather Line.
    Fixture() {
        h.copyFromSource(QStringLiteral("resources/data/standard.abc"));
        h.copyFromSource(QStringLiteral("resources/data/buttons.bmp"));
        h.writeFile(QStringLiteral("bank.svm"),
                    phoneFile(QStringLiteral("First Bank"), "555-0123", BankEntries));
        // Spelled out line by line so that the accented letters reach the disk as single
        // Windows-1252 bytes. After the header, each line starts with its depth: "CAFÉ CRÈME" at
        // depth 1 lies below "Menu du jour" at depth 0.
        h.writeFile(QStringLiteral("cafe.svm"),
                    toWindows1252Text(QString::fromUtf8(
                        "\"Café Rouge\",\"555-0150\",\"standard.abc\",\"buttons.bmp\"\r\n"
                        "0,\"Menu du jour\",\"1\",0,0,0,0\r\n"
                        "1,\"CAFÉ CRÈME\",\"1\",0,0,0,0\r\n"
                        "1,\"Thé\",\"2\",0,0,0,0\r\n"
                        "0,\"Réservations\",\"2\",0,0,0,0\r\n"
                        "1,\"Réserver une table\",\"1\",0,0,0,0\r\n")));
        // "Forecast" names both a menu at the top and part of an entry two levels below it, and
        // "Today" and "Tomorrow" share their first two letters. The search tests count on both
        // overlaps.
        h.writeFile(QStringLiteral("weather.svm"),
                    phoneFile(QStringLiteral("Weather Line"), "555-0199",
                              {{0, "Forecast", "1"},
                               {1, "Today", "1"},
                               {1, "Tomorrow", "2"},
                               {2, "Marine forecast", "1"}}));
    }
    // Adds one file that starts well but ends inside an open quote, and one whose header has two
    // fields where cafe.svm has four. To be called before the folder is searched, or the files are
    // not part of that reading.
    void addUnreadable() {
        h.writeFile(QStringLiteral("damaged.svm"),
                    phoneFile(QStringLiteral("Damaged"), "1", {{0, "Balance", "1"}}) + "0,\"Half");
        h.writeFile(QStringLiteral("short.svm"), "\"Short\",\"555\"\r\n");
    }
    // A character below 256 becomes the byte of the same value, so é (U+00E9) becomes 0xE9.
    // Anything higher turns into '?', even the bullet and the ellipsis, which Windows-1252 has at
    // other values. Good enough for accented Latin letters, not for a general conversion.
    static QByteArray toWindows1252Text(const QString& text) {
        QByteArray out;
        for (QChar c : text)
            out += char(c.unicode() < 256 ? c.unicode() : '?');
        return out;
    }
    // Returns the first dialer, or null when the main window did not start or opened no dialer.
    // What the modem was sent while starting is cleared, so lines() begins with what the test
    // itself causes.
    fmPhone* start(const QString& commandLine = QString()) {
        fmCalNst* main = h.start(commandLine);
        if (!main || main->dialerWindows().isEmpty()) return nullptr;
        h.modem().clearWritten();
        dialer = main->dialerWindows()[0];
        return dialer;
    }
    fmCalNst* main() const { return h.main(); }
    QStringList lines() { return h.modem().writtenLines(); }
    SearchPanel* panel() const { return dialer->controls().searchPanel; }
    // Ctrl+F, then the query typed key by key; true once the whole folder is read.
    bool search(const QString& query) {
        // The key goes to the widget that has the focus, as a user's would, so this also checks
        // that Ctrl+F works from there. Asking for the box's focus next tells a dead shortcut from
        // a query that finds nothing.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        if (!panel()->box()->hasFocus()) return false;
        QTest::keyClicks(panel()->box(), query);
        return waitReady();
    }
    // Asks before it waits: if the reading is already over, ready has been emitted and the spy
    // would sit out its 20 seconds for a signal that is past. False means the time ran out.
    bool waitReady() {
        if (panel()->index().isReady()) return true;
        QSignalSpy ready(&panel()->index(), &SearchIndex::ready);
        return ready.wait(20000);
    }
    // Gives the whole text of the list's items, path and all. How a path is shortened to the width
    // of a row is tested apart, through fittedText().
    QStringList results() const {
        QStringList texts;
        for (int i = 0; i < panel()->results()->count(); ++i)
            texts << panel()->results()->item(i)->text();
        return texts;
    }
    // The descriptions of the menu the grid shows now, in grid order. Tests use it to tell where
    // in the phone file the dialer stands.
    QStringList shown() const {
        QStringList texts;
        for (int k = 0; k < dialer->controls().grid->count(); ++k)
            texts << dialer->controls().grid->item(k).description;
        return texts;
    }
    // The status bar's account of going straight.
    QString progress() const { return main()->lineStatus()->progressText(); }
    // Goes straight to the only result of query (Ctrl+Enter in the box). Time then moves only
    // when the test moves it, unless told to keep moving on its own.
    bool goStraight(const QString& query, bool stillTime = true) {
        // Exactly one hit is asked for because Ctrl+Enter in the box has to have one meaning here.
        // With two hits a result must be selected first, as startedFromTheResults() does.
        if (!search(query) || panel()->hits().size() != 1) return false;
        pressGoStraight(stillTime);
        return true;
    }
    // Pass false when the modem's answer is set to take time: with the clock standing still that
    // answer would not come due during the key press.
    void pressGoStraight(bool stillTime = true) {
        // Stopped before the key is pressed, so that no part of the first wait passes by itself. A
        // test can then say that nothing is sent at 5999 ms and the step goes out at 6000 ms.
        if (stillTime) h.clock().setAutoAdvance(false);
        h.modem().clearWritten();
        QTest::keyClick(panel()->box(), Qt::Key_Return, Qt::ControlModifier);
        testsupport::settle(main());
    }
    // Moves the test's clock on, and lets what came due finish (the modem's answer to a step,
    // the menu it leads to).
    void advance(qint64 ms) {
        h.clock().advance(ms);
        testsupport::settle(main());
    }
    // Reads the file anew at every call, so a test sees what has been written up to that moment
    // and not an earlier copy.
    CallLogContents log() const { return CallLog(DefaultCallLogPath()).read(); }
};

} // namespace

// Qt Test runs the private slots in the order declared here and pairs each name with its "_data"
// slot, whose rows the test is run for one by one. Tests that need a window build their own
// Fixture, so files, clock and modem are not carried over from one row to the next.
class TestStraight : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test and every data row. Events left over from the row
    // before are handled here and not in the middle of the next one.
    void init() { qApp->processEvents(); }

    void search_data();
    void search();
    void resultsFollowTheTyping();
    void resultsFitTheirRow_data();
    void resultsFitTheirRow();
    void unreadableFilesNamedOnce();
    void choosingShowsTheMenuOfTheEntry();
    void choosingAServiceTheDialerDidNotList();
    void aChangedFileIsReadAgain();

    void startedFromTheResults_data();
    void startedFromTheResults();
    void doubleClickGoesAllTheWay();
    void goStraightDelays_data();
    void goStraightDelays();
    void stoppedBy_data();
    void stoppedBy();
    void questionAnsweredGoesOn();
    void failedDialStops();
    void hangUpEntryAtTheEnd();
    void fromTheFocusedEntry();
    void notWhileInACall();
    void timingDialog();

    void callLogContents();
    void callLogWindow();
    void repeatAfterBackup();
    void unwritableLogSaidForEveryCall();
    void redial();
};

// ---- search ----

void TestStraight::search_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("results");
    QTest::addColumn<QString>("status");
    const QString bank = QStringLiteral("First Bank");
    const QString cafe = QString::fromUtf8("Café Rouge");
    const QString weather = QStringLiteral("Weather Line");
    QTest::newRow("one word") << "balance" << QStringList{bank + Sep + "Accounts" + Sep + "Balance"}
                              << "1 entry found";
    QTest::newRow("capitals") << "BALANCE" << QStringList{bank + Sep + "Accounts" + Sep + "Balance"}
                              << "1 entry found";
    // "cafe" is found in the service's name and "creme" in the entry, so this row checks that
    // accents and capitals are set aside in both parts of the path.
    QTest::newRow("no accents typed")
        << "cafe creme"
        << QStringList{cafe + Sep + "Menu du jour" + Sep + QString::fromUtf8("CAFÉ CRÈME")}
        << "1 entry found";
    // The beginning of a word is enough, and both the menu and the entry below it have such a word
    // of their own. They are expected in the order of the file, the menu first.
    QTest::newRow("accents typed") << QString::fromUtf8("RÉSERV")
                                   << QStringList{cafe + Sep + QString::fromUtf8("Réservations"),
                                                  cafe + Sep + QString::fromUtf8("Réservations") +
                                                      Sep + QString::fromUtf8("Réserver une table")}
                                   << "2 entries found";
    // The words may lie apart: "bank" is in the service's name and "pay" three levels further
    // down. The other entries of First Bank also have "bank" in their path but not "pay", so they
    // stay out.
    QTest::newRow("words along the path")
        << "bank pay"
        << QStringList{bank + Sep + "Accounts" + Sep + "Transfers" + Sep + "Pay a bill"}
        << "1 entry found";
    // "Today" and "Tomorrow" lie below Forecast, so the word is in their paths too, yet they are
    // not expected. Standing below a menu that matches is not enough; the entry's own description
    // has to have a part in the match.
    QTest::newRow("a menu and an entry below it")
        << "forecast"
        << QStringList{weather + Sep + "Forecast",
                       weather + Sep + "Forecast" + Sep + "Tomorrow" + Sep + "Marine forecast"}
        << "2 entries found";
    // The letters are taken from the middle of "Tomorrow", so a search by the beginnings of words
    // would fail here. "Marine forecast" below it is not found through its parent.
    QTest::newRow("part of a word")
        << "morr" << QStringList{weather + Sep + "Forecast" + Sep + "Tomorrow"} << "1 entry found";
    QTest::newRow("nothing") << "mortgage" << QStringList{} << "No entry found";
}

// Runs once for each row above. Besides the texts it checks that the list shows itself only when
// there is something in it, and that searching alone sends nothing to the modem.
void TestStraight::search() {
    QFETCH(QString, query);
    QFETCH(QStringList, results);
    QFETCH(QString, status);
    Fixture f;
    QVERIFY(f.start());
    QVERIFY(f.search(query));
    QCOMPARE(f.results(), results);
    QCOMPARE(f.panel()->statusLabel()->text(), status);
    QCOMPARE(f.panel()->results()->isVisible(), !results.isEmpty());
    QVERIFY(f.lines().isEmpty());
}

// The room is given as a text and not in pixels, because pixel widths depend on the font of the
// machine the test runs on. Measured in that same font, the text gives a width that means the same
// everywhere.
void TestStraight::resultsFitTheirRow_data() {
    QTest::addColumn<QStringList>("path"); // the service, then the descriptions down to the hit
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("room");   // the width of this text is the row's
    QTest::addColumn<QString>("starts"); // what the fitted text starts and ends with
    QTest::addColumn<QString>("ends");
    const QStringList pharmacy{"Maple Street Pharmacy", "Prescriptions", "Refill"};
    const QStringList longEntry{"Maple Street Pharmacy", "Prescriptions",
                                "Refill a prescription by its number and the date"};
    // The room is exactly the width of the whole path. Text that just fits must come back
    // untouched, without an ellipsis.
    QTest::newRow("whole when it fits")
        << pharmacy << "refill"
        << "Maple Street Pharmacy \u203A Prescriptions \u203A Refill"
        << "Maple Street Pharmacy \u203A Prescriptions \u203A Refill"
        << "Refill";
    // The room lacks the width of one menu's name. The cut falls on the path above the entry, so
    // the service's beginning and the whole of "Refill" stay.
    QTest::newRow("the menus above cut at their end") << pharmacy << "refill"
                                                      << "Maple Street Pharmacy \u203A Refill"
                                                      << "Maple Street"
                                                      << "\u2026 \u203A Refill";
    // The room is narrower than the entry's own description, so the path shrinks to a single "…"
    // and the description is cut too. "refill" stands at its start, so the cut comes at its end.
    QTest::newRow("the entry alone, found at its start") << longEntry << "refill"
                                                         << "Refill a prescription by"
                                                         << "\u2026 \u203A Refill a"
                                                         << "\u2026";
    // Here the word searched for is the last one. The description loses its beginning instead,
    // which gives two ellipses: one for the path and one for the start of the entry.
    QTest::newRow("the entry alone, found at its end") << longEntry << "DATE"
                                                       << "Refill a prescription by"
                                                       << "\u2026 \u203A \u2026"
                                                       << "and the date";
    // A word in the middle costs the description both its ends. The fitted text then begins at the
    // word itself, directly after the second ellipsis.
    QTest::newRow("the entry alone, found in its middle") << longEntry << "number"
                                                          << "Refill a prescription"
                                                          << "\u2026 \u203A \u2026number"
                                                          << "\u2026";
    // The query "CREME" is plain capitals and the text has "crème". The place to keep in view must
    // be found by the same loose comparison as the hit itself, or the cut would hide it.
    QTest::newRow("the entry alone, found past the cut, accents and case aside")
        << QStringList{"Café", "Réservations pour un groupe, avec un café crème"} << "CREME"
        << "Reservations pour un"
        << "\u2026 \u203A \u2026"
        << "café crème";
}

// A result too long for its row keeps what was searched for in view, cut with "…" to the row.
void TestStraight::resultsFitTheirRow() {
    QFETCH(QStringList, path);
    QFETCH(QString, query);
    QFETCH(QString, room);
    QFETCH(QString, starts);
    QFETCH(QString, ends);
    SearchHit hit;
    hit.service = path.first();
    hit.descriptions = path.mid(1);
    // The uncut text is made by the same function that the search uses for paths, so it carries
    // the separator that fittedText() has to keep.
    hit.text = SearchPathText(hit.service, hit.descriptions);
    const QFontMetrics metrics(QApplication::font());
    // Both the room and the fitted text are measured with the same metrics. With two different
    // fonts the comparison of widths below would mean nothing.
    const int width = metrics.horizontalAdvance(room);
    const QString fitted = SearchPanel::fittedText(hit, SearchWords(query), metrics, width);
    QVERIFY2(fitted.startsWith(starts), qPrintable(fitted));
    QVERIFY2(fitted.endsWith(ends), qPrintable(fitted));
    QVERIFY2(metrics.horizontalAdvance(fitted) <= width, qPrintable(fitted));
    // Holds both ways: an ellipsis appears if the text was cut, and a text without one is the full
    // path. A silent cut would fail here, and so would an ellipsis added to a text that fits.
    QCOMPARE(fitted.contains(QChar(0x2026)), fitted != hit.text);
}

void TestStraight::resultsFollowTheTyping() {
    Fixture f;
    QVERIFY(f.start());
    // The empty query opens the search box and waits for the folder to be read, without typing.
    // From here on each key finds a complete index, so the results can be compared right after it.
    QVERIFY(f.search(QString()));
    QLineEdit* box = f.panel()->box();
    const QString weather = QStringLiteral("Weather Line") + Sep + "Forecast" + Sep;
    QTest::keyClick(box, Qt::Key_T);
    // A single letter already searches. Many descriptions have a "t", so just the size is checked;
    // the exact lists begin with "to".
    QVERIFY(f.results().size() > 2);
    QTest::keyClick(box, Qt::Key_O);
    QCOMPARE(f.results(), QStringList({weather + "Today", weather + "Tomorrow"}));
    QTest::keyClick(box, Qt::Key_M);
    QCOMPARE(f.results(), QStringList({weather + "Tomorrow"}));
    // Taking the "m" back must widen the list again: the results come from the whole index for
    // "to", not from what "tom" had left over.
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(f.results(), QStringList({weather + "Today", weather + "Tomorrow"}));
    // Escape empties the box and the list together and hides the list, so no result of the old
    // query is left to be chosen.
    QTest::keyClick(box, Qt::Key_Escape);
    QCOMPARE(box->text(), QString());
    QCOMPARE(f.results(), QStringList());
    QVERIFY(f.panel()->results()->isHidden());
}

// Named below the results, once per reading of the folder; no box interrupts the typing.
void TestStraight::unreadableFilesNamedOnce() {
    Fixture f;
    f.addUnreadable();
    QVERIFY(f.start());
    // Whatever was said while the program started is put aside. The check at the end then speaks
    // of the search alone.
    f.h.dialogs().clearRecords();
    QVERIFY(f.search(QStringLiteral("balance")));
    const QString named = QStringLiteral("2 files could not be read: damaged.svm, short.svm");
    QCOMPARE(f.panel()->unreadableLabel()->text(), named);
    QVERIFY(f.panel()->unreadableLabel()->isVisible());
    // The damaged file's readable part is not searched: one Balance only.
    QCOMPARE(f.results().size(), 1);
    // Changes the query to "balanc" and back to "balance". Two more searches without a new reading
    // must leave the line as it was, neither repeated nor longer.
    QTest::keyClick(f.panel()->box(), Qt::Key_Backspace);
    QTest::keyClicks(f.panel()->box(), "e");
    QCOMPARE(f.panel()->unreadableLabel()->text(), named);
    QVERIFY(f.h.dialogs().messages().isEmpty());
}

void TestStraight::choosingShowsTheMenuOfTheEntry() {
    Fixture f;
    QVERIFY(f.start());
    // Puts another service in the dialer first, so that the change to First Bank below can only
    // come from choosing the result.
    f.dialer->controls().cbService->setCurrentIndex(2); // Weather Line
    QVERIFY(f.search(QStringLiteral("pay")));
    // Enter without Ctrl chooses the result but does not dial: the checks below find nothing sent
    // and the line still on hook.
    QTest::keyClick(f.panel()->box(), Qt::Key_Return);
    QCOMPARE(f.dialer->controls().cbService->currentText(), QStringLiteral("First Bank"));
    QCOMPARE(f.dialer->windowTitle(), QStringLiteral("bank.svm"));
    QCOMPARE(f.shown(), QStringList({"Between accounts", "Pay a bill"}));
    // Item 1 is "Pay a bill", the entry searched for. The grid shows the menu the entry is in and
    // puts the focus mark on it, so Ctrl+G could go on from there.
    QCOMPARE(f.dialer->controls().grid->focusedItem(), 1);
    QVERIFY(f.lines().isEmpty());
    QCOMPARE(f.main()->line().hookState(), HookState::OnHook);
    // As if clicked down to it: Backup goes up from there.
    QVERIFY(f.dialer->controls().mnuBackup->isEnabled());
    // Goes up from Transfers to the menu of Accounts. A second Backup reaches the top menu, where
    // the command is disabled because nothing lies above.
    f.dialer->controls().mnuBackup->trigger();
    QCOMPARE(f.shown(), QStringList({"Balance", "PIN", "Transfers"}));
    f.dialer->controls().mnuBackup->trigger();
    QCOMPARE(f.shown(), QStringList({"Accounts", "Opening hours", "End the call"}));
    QVERIFY(!f.dialer->controls().mnuBackup->isEnabled());

    // A click on a result chooses it too.
    f.panel()->box()->clear();
    QTest::keyClicks(f.panel()->box(), "today");
    QCOMPARE(f.results().size(), 1);
    // The list's items are painted on its viewport and their rectangles are in its coordinates, so
    // the click goes to the viewport and not to the list widget itself.
    const QRect first = f.panel()->results()->visualItemRect(f.panel()->results()->item(0));
    QTest::mouseClick(f.panel()->results()->viewport(), Qt::LeftButton, {}, first.center());
    QCOMPARE(f.dialer->controls().cbService->currentText(), QStringLiteral("Weather Line"));
    QCOMPARE(f.shown(), QStringList({"Today", "Tomorrow"}));
    QVERIFY(f.lines().isEmpty());
}

// The folder is searched whole; a service found there joins a dialer opened on one file.
void TestStraight::choosingAServiceTheDialerDidNotList() {
    Fixture f;
    QVERIFY(f.start(QStringLiteral("bank.svm")));
    // Started with a file on the command line, the dialer lists that one service, although the
    // folder holds three.
    QCOMPARE(f.dialer->controls().cbService->count(), 1);
    QVERIFY(f.search(QStringLiteral("marine")));
    QCOMPARE(f.results().size(), 1);
    QTest::keyClick(f.panel()->box(), Qt::Key_Return);
    // The service found was added to the one already listed and not put in its place. The number
    // box follows it as if it had been picked from the list.
    QCOMPARE(f.dialer->controls().cbService->count(), 2);
    QCOMPARE(f.dialer->controls().cbService->currentText(), QStringLiteral("Weather Line"));
    QCOMPARE(f.shown(), QStringList({"Marine forecast"}));
    QCOMPARE(f.dialer->controls().txNumber->text(), QStringLiteral("555-0199"));
}

// A file changed in place after the folder was read: the result is not trusted, the folder is
// read again, and the entry that went is no longer found.
void TestStraight::aChangedFileIsReadAgain() {
    Fixture f;
    QVERIFY(f.start());
    QVERIFY(f.search(QStringLiteral("pay")));
    QFile bank(f.h.path(QStringLiteral("bank.svm")));
    // Truncating and rewriting keeps the file's name and place, so the list of files in the folder
    // looks the same as before. The change has to be noticed in the file itself.
    QVERIFY(bank.open(QIODevice::ReadWrite | QIODevice::Truncate));
    bank.write(phoneFile(QStringLiteral("First Bank"), "555-0123",
                         {{0, "Accounts", "1"}, {1, "Balance", "1"}, {1, "Pay bills", "3"}}));
    bank.close();
    // The box still has "pay" in it and the old index still offers "Pay a bill". Enter tries to
    // choose that entry, and the attempt is what brings the change to light.
    QTest::keyClick(f.panel()->box(), Qt::Key_Return);
    QCOMPARE(f.panel()->statusLabel()->text(),
             QStringLiteral("bank.svm has changed since it was read; it is read again"));
    // The reading that Enter set off has to end before the results count. The query is kept, so
    // "pay" now finds "Pay bills" without being typed again.
    QVERIFY(f.waitReady());
    QCOMPARE(f.results(), QStringList({"First Bank" + Sep + "Accounts" + Sep + "Pay bills"}));
    QVERIFY(f.lines().isEmpty());
}

// ---- going straight ----

void TestStraight::startedFromTheResults_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Ctrl+Enter in the box") << "box";
    QTest::newRow("Ctrl+Enter in the list") << "list";
    QTest::newRow("a double-click") << "double-click";
    QTest::newRow("the Go Straight button") << "button";
}

// Every way to go straight from a result dials its service; none from a result not selected.
void TestStraight::startedFromTheResults() {
    QFETCH(QString, how);
    Fixture f;
    QVERIFY(f.start());
    // Starts from Weather Line, so that First Bank in the dialer at the end shows that the service
    // came from the result.
    f.dialer->controls().cbService->setCurrentIndex(2);
    QVERIFY(f.search(QStringLiteral("accounts")));
    // Row 0 is Accounts itself and row 1 is "Between accounts". Every way below takes row 1, so
    // going to the first row by mistake would show in the progress text.
    QCOMPARE(f.results().size(), 2);
    QListWidget* list = f.panel()->results();
    // With two results and none selected there is nothing definite to go to, so the button stays
    // disabled.
    QVERIFY(!f.panel()->goButton()->isEnabled());
    f.h.clock().setAutoAdvance(false);
    if (how == QLatin1String("box")) {
        // The first Down selects row 0 and the second row 1. The focus stays in the box, where
        // Ctrl+Enter then acts on the selected row.
        QTest::keyClick(f.panel()->box(), Qt::Key_Down);
        QTest::keyClick(f.panel()->box(), Qt::Key_Down);
        QTest::keyClick(f.panel()->box(), Qt::Key_Return, Qt::ControlModifier);
    } else if (how == QLatin1String("list")) {
        list->setFocus();
        list->setCurrentRow(1);
        QTest::keyClick(list, Qt::Key_Return, Qt::ControlModifier);
    } else if (how == QLatin1String("double-click")) {
        // The events of a real double-click; its first click chooses the result.
        const QPoint at = list->visualItemRect(list->item(1)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        // A single click shows the entry's menu and must not dial; the call may begin only with
        // the second click.
        QCOMPARE(f.lines(), QStringList());
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
        testsupport::drainEvents();
    } else {
        list->setCurrentRow(1);
        QVERIFY(f.panel()->goButton()->isEnabled());
        QTest::mouseClick(f.panel()->goButton(), Qt::LeftButton);
    }
    QCOMPARE(f.dialer->controls().cbService->currentText(), QStringLiteral("First Bank"));
    QCOMPARE(f.lines(), QStringList({"ATDT555-0123;"}));
    // The clock stands still, so the first step is not yet due. The dial is the one line sent, and
    // the progress names the target but counts no steps.
    QCOMPARE(f.progress(), QStringLiteral("Going straight to Between accounts: dialling"));
}

// On a desktop the release that ends a double-click comes while the program waits for the
// dial's answer. It clicks nothing: the way down is sent whole, each step after its wait.
void TestStraight::doubleClickGoesAllTheWay() {
    Fixture f;
    QVERIFY(f.start());
    QVERIFY(f.search(QStringLiteral("between")));
    QCOMPARE(f.results().size(), 1);
    QListWidget* list = f.panel()->results();
    QWidget* viewport = list->viewport();
    const QPoint at = list->visualItemRect(list->item(0)).center();
    // A voice dial is answered OK; CONNECT would make it a data call.
    f.h.modem().setAnswer(QStringLiteral("ATDT555-0123;"),
                          ScriptedModem::Answer::text("0\r", 1000));
    // Kept by reference because the line is watched while the double-click is still being handled,
    // before the test gets control back.
    Line& line = f.main()->line();
    // Serves as the context of the connection below. When it goes out of scope the connection goes
    // with it, so the lambda cannot run after the local variables it refers to are gone.
    QObject releaser;
    // Releases the button as soon as the line starts to dial. The timer of 0 ms lets the state
    // change finish first, so the release arrives from the event loop while the dial's answer, due
    // after 1000 ms, is awaited.
    connect(&line, &Line::callStateChanged, &releaser, [&] {
        if (line.callState() != CallState::Dialing) return;
        QTimer::singleShot(
            0, viewport, [viewport, at] { QTest::mouseRelease(viewport, Qt::LeftButton, {}, at); });
    });
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    testsupport::settle(f.main());
    QCOMPARE(line.callState(), CallState::InCall);
    QCOMPARE(f.lines(), QStringList({"ATDT555-0123;"}));
    QCOMPARE(f.progress(), QStringLiteral("Going straight to Between accounts: dialling"));

    // Until here time moved on its own, so that the answer to the dial could arrive. From now on
    // the steps come due through advance().
    f.h.clock().setAutoAdvance(false);
    // The waits are the defaults, 6000 ms after the dial and 4000 ms between steps. The three
    // calls send 1 for Accounts, 2 for Transfers and 1 for Between accounts.
    f.advance(6000);
    f.advance(4000);
    f.advance(4000);
    QCOMPARE(f.lines(), QStringList({"ATDT555-0123;", "ATDT1;", "ATDT2;", "ATDT1;"}));
    QCOMPARE(f.progress(), QStringLiteral("Reached Between accounts"));
    QCOMPARE(f.shown(), QStringList({"Between accounts", "Pay a bill"}));
}

// The kept timing is written in seconds, first wait and then the one between steps: "2.5,1" means
// 2500 ms and 1000 ms. An empty timing leaves the ini file alone, so the defaults hold.
void TestStraight::goStraightDelays_data() {
    QTest::addColumn<QString>("timing");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("between");
    QTest::newRow("defaults") << QString() << 6000 << 4000;
    QTest::newRow("kept for the file") << QStringLiteral("2.5,1") << 2500 << 1000;
}

void TestStraight::goStraightDelays() {
    QFETCH(QString, timing);
    QFETCH(int, first);
    QFETCH(int, between);
    Fixture f;
    // Kept under the name of the phone file, so the waits belong to bank.svm and not to the
    // dialer. Written before start(), so the program has them from the beginning.
    if (!timing.isEmpty())
        f.h.ini().writeString(QStringLiteral("Timing"), QStringLiteral("bank.svm"), timing);
    QVERIFY(f.start());
    QVERIFY(f.goStraight(QStringLiteral("pay")));
    QCOMPARE(f.lines(), QStringList({"ATDT555-0123;"}));
    QCOMPARE(f.progress(), QStringLiteral("Going straight to Pay a bill: dialling"));
    // Although the search has found an entry two menus down, the dialer shows the top menu while
    // it dials. The grid follows the steps as they are sent and does not run ahead.
    QCOMPARE(f.shown(), QStringList({"Accounts", "Opening hours", "End the call"}));

    // One step of the way: the command it sends, and the menu the grid must show afterwards.
    struct Step {
        QString line;
        QStringList menu;
    };
    // The last entry has no menu below it, so the grid still shows the menu it is in. Its command
    // "3#" goes out whole, as one step and not as two.
    const QList<Step> steps = {{"ATDT1;", {"Balance", "PIN", "Transfers"}},
                               {"ATDT2;", {"Between accounts", "Pay a bill"}},
                               {"ATDT3#;", {"Between accounts", "Pay a bill"}}};
    QStringList expected{"ATDT555-0123;"};
    for (int i = 0; i < steps.size(); ++i) {
        const int wait = i == 0 ? first : between;
        // Moves to one millisecond before the step is due and checks that nothing new was sent;
        // the next millisecond sends it. With the defaults that is 5999 and 6000 for the first
        // step, 3999 and 4000 for the later ones.
        f.advance(wait - 1);
        QCOMPARE(f.lines(), expected);
        f.advance(1);
        expected << steps[i].line;
        QCOMPARE(f.lines(), expected);
        QCOMPARE(f.shown(), steps[i].menu);
        // After the last step the progress no longer counts, since it already says that the entry
        // is reached. That text is checked below the loop.
        if (i + 1 < steps.size())
            QCOMPARE(f.progress(),
                     QStringLiteral("Going straight to Pay a bill: step %1 of 3").arg(i + 1));
    }
    QCOMPARE(f.progress(), QStringLiteral("Reached Pay a bill"));
    // A minute more must bring neither a further step nor the end of the call: arriving leaves the
    // user on the line.
    f.advance(60000);
    QCOMPARE(f.lines(), expected);
    QCOMPARE(f.main()->line().callState(), CallState::InCall);
}

// The last column tells whether the call survives. A click or a key stops the steps and leaves the
// line to the user; Hang Up ends both.
void TestStraight::stoppedBy_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("offHook");
    QTest::newRow("a click") << "click"
                             << "Go straight stopped after 1 of 3 steps (a click)" << true;
    QTest::newRow("a key") << "key"
                           << "Go straight stopped after 1 of 3 steps (a key)" << true;
    QTest::newRow("Hang Up") << "hang up"
                             << "Go straight stopped after 1 of 3 steps (Hung up)" << false;
    QTest::newRow("a click while dialling")
        << "click while dialling"
        << "Go straight stopped while dialling (a click)" << true;
}

// Stops the run in the given way, then lets a minute pass. A wait that was still pending must not
// send its step after the stop.
void TestStraight::stoppedBy() {
    QFETCH(QString, how);
    QFETCH(QString, text);
    QFETCH(bool, offHook);
    Fixture f;
    QVERIFY(f.start());
    QVERIFY(f.search(QStringLiteral("pay")));
    QStringList expected{"ATDT555-0123;"};
    if (how == QLatin1String("click while dialling")) {
        // The dial's answer takes a second; the click comes while the program waits for it.
        f.h.modem().setAnswer(QStringLiteral("ATDT555-0123;"),
                              ScriptedModem::Answer::text("1\r", 1000));
        // Queued before the key is pressed, so it fires at the first chance the event loop gets,
        // which is while the program waits for the answer to the dial.
        QTimer::singleShot(0, f.dialer, [&f] {
            QTest::mouseClick(f.dialer->controls().txNumber, Qt::LeftButton);
        });
        // Time has to run by itself here, or the answer due after 1000 ms would not arrive. It is
        // stopped again once the call stands.
        f.pressGoStraight(false);
        // The click gave up the way to the entry but not the dial: the call still comes about, and
        // the user has it.
        QCOMPARE(f.main()->line().callState(), CallState::InCall);
        f.h.clock().setAutoAdvance(false);
    } else {
        f.pressGoStraight();
        // Lets the first step go out, so that the text can say "after 1 of 3 steps". The second is
        // then waiting, due 4000 ms later.
        f.advance(6000);
        expected << "ATDT1;";
        QCOMPARE(f.lines(), expected);
        if (how == QLatin1String("click")) {
            QTest::mouseClick(f.dialer->controls().txNumber, Qt::LeftButton);
        } else if (how == QLatin1String("key")) {
            QTest::keyClick(f.dialer->controls().cbService, Qt::Key_Escape);
        } else {
            // In a call the receiver command hangs up. It adds its own two lines to what was sent,
            // and the line is on hook at the end.
            f.dialer->controls().mnuReceiver->trigger();
            testsupport::settle(f.main());
            expected << "ATH0;"
                     << "ATL2;";
        }
    }
    QCOMPARE(f.progress(), text);
    f.advance(60000);
    QCOMPARE(f.lines(), expected);
    QCOMPARE(f.main()->line().isOffHook(), offHook);
}

// A key or click that answers the program's own question (a command a phone file may not
// send, put up while a step goes out) is no sign that the user took over.
void TestStraight::questionAnsweredGoesOn() {
    Fixture f;
    QVERIFY(f.start());
    QVERIFY(f.search(QStringLiteral("pay")));
    f.pressGoStraight();
    f.advance(6000);
    QCOMPARE(f.lines(), QStringList({"ATDT555-0123;", "ATDT1;"}));
    // Stands for a question of the program's own. It is shown with show() and not exec(), so the
    // test goes on and can send it the click and the key.
    QDialog question(f.dialer);
    question.setModal(true);
    question.show();
    // Makes sure the dialog really is the active modal window. Without that the click and the key
    // below would prove nothing about questions.
    QVERIFY(QApplication::activeModalWidget() == &question);
    QTest::mouseClick(&question, Qt::LeftButton);
    QTest::keyClick(&question, Qt::Key_Escape);
    QVERIFY(!question.isVisible());
    // Escape closed the dialog but left the run going. The clock has not moved, so the second step
    // is still waiting and the count stays at 1 of 3.
    QVERIFY(f.dialer->goStraight() && f.dialer->goStraight()->isRunning());
    QVERIFY2(!f.progress().contains(QStringLiteral("stopped")), qPrintable(f.progress()));
    // Once the question is gone, the user's own key stops it as before.
    QTest::keyClick(f.dialer->controls().cbService, Qt::Key_Escape);
    QCOMPARE(f.progress(), QStringLiteral("Go straight stopped after 1 of 3 steps (a key)"));
}

// A busy line ends the run before its first step. The modem answers with result code 7, which is
// BUSY in the Hayes command set.
void TestStraight::failedDialStops() {
    Fixture f;
    f.h.modem().setAnswer(QStringLiteral("ATDT555-0123;"), ScriptedModem::Answer::text("7\r"));
    QVERIFY(f.start());
    QVERIFY(f.goStraight(QStringLiteral("pay")));
    QCOMPARE(f.progress(), QStringLiteral("Go straight stopped while dialling (Busy)"));
    f.advance(60000);
    // The line is put back on hook with ATH0, and a minute later no step has been sent into the
    // failed call.
    QCOMPARE(f.lines(), QStringList({"ATDT555-0123;", "ATH0;"}));
    QCOMPARE(f.main()->line().hookState(), HookState::OnHook);
    const CallLogContents log = f.log();
    // A call that did not come about is logged too, with its reason as the result and without
    // entries, as no step was sent.
    QCOMPARE(log.calls.size(), 1);
    QCOMPARE(log.calls[0].result, QStringLiteral("Busy"));
    QVERIFY(log.calls[0].entries.isEmpty());
}

// An entry that ends the call ends it as a click on it does: a second after its tones.
void TestStraight::hangUpEntryAtTheEnd() {
    Fixture f;
    QVERIFY(f.start());
    QVERIFY(f.goStraight(QStringLiteral("end the call")));
    // The entry is in the top menu, so its tone is the first and last step. It goes out after the
    // usual first wait of 6000 ms.
    f.advance(6000);
    QCOMPARE(f.lines(), QStringList({"ATDT555-0123;", "ATDT9;"}));
    QVERIFY(f.main()->hangUpArmed());
    // One millisecond short of the second the line must still be open, so the tones are not cut
    // off by hanging up too soon.
    f.advance(999);
    QCOMPARE(f.main()->line().hookState(), HookState::OffHook);
    f.advance(1);
    QCOMPARE(f.lines(), QStringList({"ATDT555-0123;", "ATDT9;", "ATH0;", "ATL2;"}));
    QCOMPARE(f.main()->line().hookState(), HookState::OnHook);
    const CallLogContents log = f.log();
    QCOMPARE(log.calls.size(), 1);
    QCOMPARE(log.calls[0].result, QStringLiteral("Hung up"));
    // Six seconds of waiting and one second until the line is hung up. The dial itself adds
    // nothing, as time moved only through advance().
    QCOMPARE(log.calls[0].durationSeconds, 7);
    QCOMPARE(log.calls[0].entries, QVector<LoggedEntry>({{"End the call", "9", false}}));
}

// Ctrl+G and the Menu key act on the entry with the grid's focus mark; a right-click keeps its
// meaning (a step down without a tone).
void TestStraight::fromTheFocusedEntry() {
    Fixture f;
    QVERIFY(f.start());
    QVERIFY(clickEntry(f.dialer, QStringLiteral("Accounts"), Qt::RightButton));
    QCOMPARE(f.shown(), QStringList({"Balance", "PIN", "Transfers"}));
    QVERIFY(f.lines().isEmpty());
    QCOMPARE(f.main()->line().hookState(), HookState::OnHook);

    f.dialer->controls().grid->setFocus();
    // Item 2 of this menu is Transfers, after Balance and PIN. The mark is set by hand, as the
    // right-click before was on Accounts.
    f.dialer->controls().grid->setFocusedItem(2);
    QTest::keyClick(f.dialer->controls().grid, Qt::Key_Menu);
    QMenu* menu = f.dialer->entryMenu();
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(menu->actions(), QList<QAction*>({f.dialer->controls().mnuGoStraight}));
    // An open popup menu takes the keyboard. It is closed so that Shift+F10, the other usual key
    // for a context menu, reaches the grid.
    menu->close();
    QTest::keyClick(f.dialer->controls().grid, Qt::Key_F10, Qt::ShiftModifier);
    QTRY_VERIFY(menu->isVisible());
    menu->close();
    f.h.clock().setAutoAdvance(false);
    QTest::keyClick(f.dialer->controls().grid, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(f.lines(), QStringList({"ATDT555-0123;"}));
    QCOMPARE(f.progress(), QStringLiteral("Going straight to Transfers: dialling"));
    // The dialer already showed the menu of Accounts, but a new call begins at the service's top
    // menu. So the way starts with 1 for Accounts, and 2 for Transfers follows 4000 ms later.
    f.advance(6000);
    f.advance(4000);
    QCOMPARE(f.lines(), QStringList({"ATDT555-0123;", "ATDT1;", "ATDT2;"}));
    QCOMPARE(f.shown(), QStringList({"Between accounts", "Pay a bill"}));
    QCOMPARE(f.progress(), QStringLiteral("Reached Transfers"));
}

// Dials by hand first, then asks to go straight. The request is turned down with a remark, and the
// call that is up gets no tones from it, not even a minute later.
void TestStraight::notWhileInACall() {
    Fixture f;
    QVERIFY(f.start());
    f.dialer->controls().mnuReceiver->trigger();
    testsupport::settle(f.main());
    f.h.modem().clearWritten();
    QVERIFY(f.search(QStringLiteral("pay")));
    QTest::keyClick(f.panel()->box(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(f.progress(), QStringLiteral("Hang up before going straight to an entry"));
    f.h.clock().setAutoAdvance(false);
    f.advance(60000);
    QVERIFY(f.lines().isEmpty());
}

// Follows the two waits through the dialog: OK keeps them for the file, Cancel drops what was
// changed, and another service still shows the defaults.
void TestStraight::timingDialog() {
    Fixture f;
    QVERIFY(f.start());
    f.dialer->controls().mnuTiming->trigger();
    fmTiming* dialog = f.dialer->timingDialog();
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());
    QCOMPARE(dialog->serviceLabel()->text(),
             QStringLiteral("Waits of First Bank (bank.svm) when going straight to an entry"));
    QCOMPARE(dialog->firstWaitBox()->value(), 6.0);
    QCOMPARE(dialog->betweenWaitBox()->value(), 4.0);
    dialog->firstWaitBox()->setValue(2.5);
    dialog->betweenWaitBox()->setValue(1);
    QTest::mouseClick(dialog->buttonBox()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    // Both values are written in seconds without needless decimals: 2.5 and 1.0 become "2.5,1",
    // the form that goStraightDelays() reads back.
    QCOMPARE(
        f.h.ini().readString(QStringLiteral("Timing"), QStringLiteral("bank.svm"), QString(), 254),
        QStringLiteral("2.5,1"));
    // The closed dialog goes away a little later. Without this wait the next trigger could meet
    // the old one, and the values checked would be those typed before and not those read back.
    QTRY_VERIFY(!f.dialer->timingDialog());

    f.dialer->controls().mnuTiming->trigger();
    dialog = f.dialer->timingDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->firstWaitBox()->value(), 2.5);
    QCOMPARE(dialog->betweenWaitBox()->value(), 1.0);
    // Sets the boxes to the defaults but writes nothing yet. Cancel after it must leave "2.5,1" in
    // the ini file.
    QTest::mouseClick(dialog->defaultsButton(), Qt::LeftButton);
    QCOMPARE(dialog->timing(), ServiceTiming());
    QTest::mouseClick(dialog->buttonBox()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    QCOMPARE(
        f.h.ini().readString(QStringLiteral("Timing"), QStringLiteral("bank.svm"), QString(), 254),
        QStringLiteral("2.5,1"));
    // Another service has waits of its own.
    QTRY_VERIFY(!f.dialer->timingDialog());
    f.dialer->controls().cbService->setCurrentIndex(2);
    f.dialer->controls().mnuTiming->trigger();
    QVERIFY(f.dialer->timingDialog());
    QCOMPARE(f.dialer->timingDialog()->firstWaitBox()->value(), 6.0);
}

// ---- the call log ----

// One line per call as it ends: a call walked by hand through a secret entry, a busy one, one
// cancelled while it dialled.
void TestStraight::callLogContents() {
    Fixture f;
    QVERIFY(f.start());
    // One second of margin, and another at the end, so that rounding of the time in the log does
    // not put a call outside the span. The log is stamped with the real date, while the length of
    // a call follows the test clock.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    // Time stands still but where the test moves it: the call lasts 65.4 s.
    f.h.clock().setAutoAdvance(false);
    f.dialer->controls().mnuReceiver->trigger();
    testsupport::settle(f.main());
    QVERIFY(clickEntry(f.dialer, QStringLiteral("Accounts")));
    QVERIFY(clickEntry(f.dialer, QStringLiteral("PIN")));
    // Cut down to whole seconds, 65.4 s must appear in the log as 65.
    f.advance(65400);
    f.dialer->controls().mnuReceiver->trigger();
    testsupport::settle(f.main());
    // The two calls that follow need no exact times, so the waits for the modem may pass by
    // themselves.
    f.h.clock().setAutoAdvance(true);
    // The number box shows the last command sent; the service's number comes back with it.
    f.dialer->cbService_Click();

    // The second call meets a busy line. It must be logged with a length of 0 and no entries.
    f.h.modem().setAnswer(QStringLiteral("ATDT555-0123;"), ScriptedModem::Answer::text("7\r"));
    f.dialer->controls().mnuReceiver->trigger();
    testsupport::settle(f.main());

    f.h.modem().setAnswer(QStringLiteral("ATDT555-0123;"), ScriptedModem::Answer::silence());
    // The same command hangs up once the line is dialling. Queued ahead of the dial, it fires
    // while the silent modem keeps the program waiting, and so cancels the third call.
    QTimer::singleShot(0, f.dialer, [&f] { f.dialer->controls().mnuReceiver->trigger(); });
    f.dialer->controls().mnuReceiver->trigger();
    testsupport::settle(f.main());
    QTRY_COMPARE(f.main()->line().callState(), CallState::Ended);
    const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);

    const CallLogContents log = f.log();
    QCOMPARE(log.skippedLines, 0);
    QCOMPARE(log.calls.size(), 3);
    QStringList results;
    for (const CallRecord& call : log.calls) {
        results << call.result;
        QCOMPARE(call.service, QStringLiteral("First Bank"));
        QCOMPARE(call.number, QStringLiteral("555-0123"));
        QCOMPARE(call.fileName, QStringLiteral("bank.svm"));
        // The milliseconds of the earlier bound are taken off, so a start kept in whole seconds
        // still passes: a bound of 10:00:05.700 becomes 10:00:05.000.
        QVERIFY(call.start >= before.addMSecs(-before.time().msec()) && call.start <= after);
    }
    // The newest call comes first, so index 2 is the one walked by hand and index 1 the busy one.
    QCOMPARE(results, QStringList({"Cancelled", "Busy", "Hung up"}));
    QCOMPARE(log.calls[2].durationSeconds, 65);
    QCOMPARE(log.calls[1].durationSeconds, 0);
    // The PIN's command comes back as bullets and marked as secret, while the open entry before it
    // keeps its "1".
    QCOMPARE(log.calls[2].entries,
             QVector<LoggedEntry>(
                 {{"Accounts", "1", false}, {"PIN", "\u2022\u2022\u2022\u2022", true}}));
    QVERIFY(log.calls[1].entries.isEmpty());
    QFile file(DefaultCallLogPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Looks through the raw bytes of the file, so the PIN is noticed in whatever field it might
    // have slipped into, even one the reader skips.
    QVERIFY(!file.readAll().contains("4711"));
    // The log lies inside the harness's own folder, so a test run does not write into the log of
    // whoever runs it.
    QVERIFY(DefaultCallLogPath().startsWith(f.h.dataDir()));
}

// The log is filled before the program starts: a call with a secret entry, a later busy one, and a
// line that cannot be read. The window must show the two calls and mention the third line.
void TestStraight::callLogWindow() {
    Fixture f;
    CallRecord walked;
    walked.service = QStringLiteral("First Bank");
    walked.number = QStringLiteral("555-0123");
    walked.fileName = QStringLiteral("bank.svm");
    walked.start = QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);
    walked.durationSeconds = 75;
    walked.result = QStringLiteral("Hung up");
    walked.entries = {{"Accounts", "1", false}, {"PIN", "4711", true}, {"Balance", "1", false}};
    CallRecord weather;
    weather.service = QStringLiteral("Weather Line");
    weather.number = QStringLiteral("555-0199");
    weather.fileName = QStringLiteral("weather.svm");
    weather.start = QDateTime(QDate(2024, 5, 2), QTime(9, 0), Qt::UTC);
    weather.result = QStringLiteral("Busy");
    const CallLog log(DefaultCallLogPath());
    QVERIFY(log.append(walked));
    QVERIFY(log.append(weather));
    {
        // The file is local to this block, so it is flushed and closed before the program reads
        // the log.
        QFile file(DefaultCallLogPath());
        QVERIFY(file.open(QIODevice::Append));
        file.write("damaged\tline\n");
    }
    QVERIFY(f.start());
    f.dialer->controls().mnuCallLog->trigger();
    fmCallLog* window = f.dialer->callLogWindow();
    QVERIFY(window);
    QTRY_VERIFY(window->isVisible());
    QCOMPARE(window->callList()->topLevelItemCount(), 2);
    QCOMPARE(window->callList()->topLevelItem(0)->text(1), QStringLiteral("Weather Line"));
    // Row 1 is the older call. Its 75 seconds are shown as minutes and seconds, 1:15.
    QCOMPARE(window->callList()->topLevelItem(1)->text(3), QStringLiteral("1:15"));
    // The entries in the order they were sent, with their commands in brackets. The record held
    // 4711, and the window shows bullets in its place.
    QCOMPARE(window->callList()->topLevelItem(1)->text(5),
             QString::fromUtf8("Accounts (1), PIN (••••), Balance (1)"));
    QCOMPARE(window->infoLabel()->text(),
             QStringLiteral("1 line of the log could not be read and was skipped."));
    QVERIFY(!window->repeatButton()->isEnabled()); // nothing was sent in the busy call

    // Redial: the call's service, chosen in the dialer and dialled.
    QTest::mouseClick(window->redialButton(), Qt::LeftButton);
    QCOMPARE(f.dialer->controls().cbService->currentText(), QStringLiteral("Weather Line"));
    QCOMPARE(f.lines(), QStringList({"ATDT555-0199;"}));
    // Hangs up the redialled call, which logs it. The open window takes up the new line by itself,
    // so the list grows from 2 to 3 and First Bank moves down to row 2.
    f.dialer->controls().mnuReceiver->trigger();
    testsupport::settle(f.main());
    QTRY_COMPARE(window->callList()->topLevelItemCount(), 3);

    // Repeat Path: the same entries again, the secret one with the file's own command.
    window->callList()->setCurrentItem(window->callList()->topLevelItem(2));
    QCOMPARE(window->callList()->topLevelItem(2)->text(1), QStringLiteral("First Bank"));
    QVERIFY(window->repeatButton()->isEnabled());
    f.h.clock().setAutoAdvance(false);
    f.h.modem().clearWritten();
    QTest::mouseClick(window->repeatButton(), Qt::LeftButton);
    QCOMPARE(f.dialer->controls().cbService->currentText(), QStringLiteral("First Bank"));
    // The usual waits apply to a repeated path. Accounts goes out after 6000 ms, then PIN and
    // Balance 4000 ms apart; both are in the menu of Accounts, so nothing has to go back up
    // between them.
    f.advance(6000);
    f.advance(4000);
    f.advance(4000);
    QCOMPARE(f.lines(), QStringList({"ATDT555-0123;", "ATDT1;", "ATDT4711;", "ATDT1;"}));
    QCOMPARE(f.progress(), QStringLiteral("Reached Balance"));
}

// A call in which the user went one menu up can be repeated, and so can its repetition.
void TestStraight::repeatAfterBackup() {
    Fixture f;
    QVERIFY(f.start());
    f.dialer->controls().mnuReceiver->trigger();
    testsupport::settle(f.main());
    QVERIFY(clickEntry(f.dialer, QStringLiteral("Accounts")));
    QVERIFY(f.dialer->controls().mnuBackup->isEnabled());
    f.dialer->controls().mnuBackup->trigger();
    // "Opening hours" is in the top menu, so it can be clicked only because Backup left the menu
    // of Accounts.
    QVERIFY(clickEntry(f.dialer, QStringLiteral("Opening hours")));
    f.dialer->controls().mnuReceiver->trigger();
    testsupport::settle(f.main());
    // A step up is logged as an entry of its own, with the mark set and neither description nor
    // command. Without it, a repetition would look for "Opening hours" below Accounts.
    LoggedEntry backup;
    backup.backup = true;
    const QVector<LoggedEntry> walked{{"Accounts", "1"}, backup, {"Opening hours", "5"}};
    QCOMPARE(f.log().calls.size(), 1);
    QCOMPARE(f.log().calls[0].entries, walked);

    f.dialer->controls().mnuCallLog->trigger();
    fmCallLog* window = f.dialer->callLogWindow();
    QVERIFY(window);
    QCOMPARE(window->callList()->topLevelItem(0)->text(5),
             QStringLiteral("Accounts (1), Backup, Opening hours (5)"));
    f.h.clock().setAutoAdvance(false);
    f.h.modem().clearWritten();
    QTest::mouseClick(window->repeatButton(), Qt::LeftButton);
    // The path was found in the phone file from beginning to end, so there is nothing to ask or to
    // report.
    QVERIFY(f.h.dialogs().messages().isEmpty());
    f.advance(6000);
    // Backup sends no tone and takes no wait of its own: 1 goes out at 6000 ms and 5 follows 4000
    // ms later.
    f.advance(4000);
    QCOMPARE(f.lines(), QStringList({"ATDT555-0123;", "ATDT1;", "ATDT5;"}));
    QCOMPARE(f.progress(), QStringLiteral("Reached Opening hours"));
    QCOMPARE(f.shown(), QStringList({"Accounts", "Opening hours", "End the call"}));
    f.h.clock().setAutoAdvance(true);
    f.dialer->controls().mnuReceiver->trigger();
    testsupport::settle(f.main());
    QCOMPARE(f.log().calls.size(), 2);
    // Index 0 is now the repetition. Its entries equal those of the first call, the step up
    // included, so it can be repeated in turn.
    QCOMPARE(f.log().calls[0].entries, walked);
}

// Every call that cannot be logged says so where it stays until the next call, and the call
// log window says it too instead of "No calls yet".
void TestStraight::unwritableLogSaidForEveryCall() {
    Fixture f;
    // A file where the log's folder should be: the folder cannot be made.
    const QString folder = QFileInfo(DefaultCallLogPath()).absolutePath();
    // Makes just the folder above the log's own. The log folder's name must stay free for the file
    // that is to block it.
    QVERIFY(QDir().mkpath(QFileInfo(folder).absolutePath()));
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(f.start());
    const QString note = QStringLiteral("The call could not be logged: ");
    // Two calls, since a remark made for the first failure alone would pass with one. Each has an
    // entry in it, as a normal call does.
    for (int call = 0; call < 2; ++call) {
        f.dialer->controls().mnuReceiver->trigger();
        testsupport::settle(f.main());
        QVERIFY(clickEntry(f.dialer, QStringLiteral("Opening hours")));
        f.dialer->controls().mnuReceiver->trigger();
        testsupport::settle(f.main());
        QTRY_COMPARE(f.main()->line().callState(), CallState::Ended);
        QVERIFY2(f.progress().startsWith(note), qPrintable(f.progress()));
        // The remark of the second call takes the place of the first. Were they strung together,
        // the count would be 2.
        QCOMPARE(f.progress().count(note), 1);
    }
    f.dialer->controls().mnuCallLog->trigger();
    fmCallLog* window = f.dialer->callLogWindow();
    QVERIFY(window);
    QVERIFY2(window->infoLabel()->text().startsWith(
                 QStringLiteral("The last call could not be logged: ")),
             qPrintable(window->infoLabel()->text()));
    QVERIFY(!window->infoLabel()->text().contains(QStringLiteral("No calls yet")));
    // Asks whether the label would show within its window, which does not depend on the window
    // itself being on the screen yet.
    QVERIFY(window->infoLabel()->isVisibleTo(window));

    // Once the log can be written again, the next call is logged and the remark goes.
    QVERIFY(QFile::remove(folder));
    f.dialer->controls().mnuReceiver->trigger();
    testsupport::settle(f.main());
    f.dialer->controls().mnuReceiver->trigger();
    testsupport::settle(f.main());
    // The list holds one call: the two that could not be logged are not made up for later. It also
    // shows that the open window follows the log once it can be written.
    QTRY_COMPARE(window->callList()->topLevelItemCount(), 1);
    QVERIFY(!window->infoLabel()->text().contains(QStringLiteral("could not be logged")));
}

// Ctrl+R dials the service this dialer called last, whichever service it shows now.
void TestStraight::redial() {
    Fixture f;
    QVERIFY(f.start());
    // Nothing has been called yet, so there is no service to dial again.
    QVERIFY(!f.dialer->controls().mnuRedial->isEnabled());
    // Calls Café Rouge and hangs up, then shows First Bank. The service called last and the one
    // shown now are different, so dialling the wrong one would be seen.
    f.dialer->controls().cbService->setCurrentIndex(1);
    f.dialer->controls().mnuReceiver->trigger();
    testsupport::settle(f.main());
    f.dialer->controls().mnuReceiver->trigger();
    testsupport::settle(f.main());
    f.dialer->controls().cbService->setCurrentIndex(0);
    f.h.modem().clearWritten();
    QVERIFY(f.dialer->controls().mnuRedial->isEnabled());
    // The shortcut works from within the dialer, so the focus must be somewhere inside it before
    // the key is sent there.
    QVERIFY(f.dialer->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::ControlModifier);
    testsupport::settle(f.main());
    QCOMPARE(f.dialer->controls().cbService->currentText(), QString::fromUtf8("Café Rouge"));
    QCOMPARE(f.lines(), QStringList({"ATDT555-0150;"}));
    QCOMPARE(f.main()->line().hookState(), HookState::OffHook);
    // In a call, Redial does not dial over it.
    f.h.modem().clearWritten();
    // The line is still off hook from the redial. The same key must now leave the modem alone and
    // say why in the status bar.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::ControlModifier);
    testsupport::settle(f.main());
    QVERIFY(f.lines().isEmpty());
    QCOMPARE(f.progress(), QStringLiteral("Hang up before redialling"));
}

// Makes the main function with the QApplication that the windows need and runs the slots. The moc
// output is included below because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_MAIN(TestStraight)
#include "test_straight.moc"
