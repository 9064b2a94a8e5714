// What a shared phone file can make the program do: the check of the commands, numbers and
// dial prefixes it would send to the modem, the dialer refusing a command that would reprogram
// the modem, and names and descriptions too long for a window to lay out.
#include "ui/shell/listtargets.h"
#include "ui/app/mainwindow.h"
#include "core/dialfilter.h"
#include "ui/dialer/entrygrid.h"
#include "ui/dialer/phone.h"
#include "core/showntext.h"
#include "support/scripteddialogs.h"
#include "support/scriptedmodem.h"
#include "support/testsupport.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

using testsupport::clickEntry;
using testsupport::Harness;

// QTest keeps the values of a data table in QVariant, so addColumn and QFETCH accept a type of the
// program's own only once it is declared as a metatype. The declaration has to stand at global
// scope, ahead of the first addColumn that names the type.
Q_DECLARE_METATYPE(CommandRefusal)
Q_DECLARE_METATYPE(MsgButtons)

namespace {

// convertFrom and convertTo are parallel lists: the text at one index is replaced by the text at
// the same index of the other, so every step appends to both. Only capital letters are entered, so
// the row with "1-800-flowers" passes only if the lookup ignores case.
ConversionTable keypadTable() {
    ConversionTable table;
    const char* const keys[] = {"ABC", "DEF", "GHI", "JKL", "MNO", "PQRS", "TUV", "WXYZ"};
    // The letter groups start at key 2, hence k + 2: "ABC" at index 0 gives 2, "DEF" at index 1
    // gives 3 and "WXYZ" at index 7 gives 9.
    for (int k = 0; k < 8; ++k)
        for (const char* c = keys[k]; *c; ++c) {
            table.convertFrom << QString(QLatin1Char(*c));
            table.convertTo << QString::number(k + 2);
        }
    for (char d = '0'; d <= '9'; ++d) {
        table.convertFrom << QString(QLatin1Char(d));
        table.convertTo << QString(QLatin1Char(d));
    }
    return table;
}

// Ends the header and each entry with CR LF and adds nothing else. Callers pass finished lines
// with the quotes and commas in place; a quote inside a name or number would not be escaped here.
QByteArray phoneFile(const QByteArray& header, const QList<QByteArray>& entries) {
    QByteArray text = header + "\r\n";
    for (const QByteArray& e : entries)
        text += e + "\r\n";
    return text;
}

} // namespace

// The slots come in two groups. The first hands strings straight to the checking and message
// functions and compares the answers; the second writes a phone file, starts the main window
// through a Harness of its own, and reads back what reached the scripted modem and dialogs. QTest
// runs a slot once for each row of the slot with the same name and _data, so the two must be
// renamed together.
class TestPhoneFileSafety : public QObject {
    Q_OBJECT
private slots:
    void modemCommandCheck_data();
    void modemCommandCheck();
    void commandDials_data();
    void commandDials();
    void dialCharacters_data();
    void dialCharacters();
    void messages();

    void refusedEntryCommandIsNotSent_data();
    void refusedEntryCommandIsNotSent();
    void harmlessBraceCommandIsSent();
    void dialOnHookIsNotSent();
    void numberIsCheckedAtPickUp_data();
    void numberIsCheckedAtPickUp();

    void shownText_data();
    void shownText();
    void longNamesAreShownCut();
};

// The refused column is the part of the command the check objects to, in its cleaned form:
// capitals, with blanks and control bytes dropped, so "e0&w1" gives "&W1". Only the first offence
// is reported: "&F&W" gives "&F".
void TestPhoneFileSafety::modemCommandCheck_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<CommandRefusal>("refusal");
    QTest::addColumn<QString>("refused");
    const auto ok = CommandRefusal::None;
    const auto stored = CommandRefusal::StoredSettings;
    const auto second = CommandRefusal::SecondCommandLine;
    const auto escape = CommandRefusal::EscapeSequence;
    QTest::newRow("tones") << "DT123#" << ok << "";
    QTest::newRow("init string") << "X3EVM1S6=0" << ok << "";
    QTest::newRow("S register set and asked") << "S7=60S0?" << ok << "";
    QTest::newRow("voice commands") << "+FCLASS=8;+VLS=1;#CLS=8" << ok << "";
    QTest::newRow("Z in a quoted value") << "+FLID=\"ZAP\";E0" << ok << "";
    // After D the rest is a dial string, so these letters start no new command line, whereas the
    // AT in "X3AT&F" does.
    QTest::newRow("AT inside a dial string") << "DT5AT" << ok << "";
    QTest::newRow("factory reset and store") << "&F&W" << stored << "&F";
    QTest::newRow("store in lower case") << "e0&w1" << stored << "&W1";
    QTest::newRow("reset") << "Z" << stored << "Z";
    QTest::newRow("reset to profile 0") << "Z0" << stored << "Z0";
    QTest::newRow("reset after an S register") << "S7=60Z" << stored << "Z";
    // The value belongs to the reported command, so it is kept up to the end of the number.
    QTest::newRow("stored number") << "&Z0=5551212" << stored << "&Z0=5551212";
    QTest::newRow("profile at power-on") << "&Y1" << stored << "&Y1";
    QTest::newRow("blanks do not hide it") << "& W" << stored << "&W";
    QTest::newRow("control bytes do not hide it") << "&\x01W" << stored << "&W";
    // The semicolon ends the dial string and command reading resumes behind it. A check that
    // skipped everything after D would let the &F through.
    QTest::newRow("after a dial") << "DT555;&F&W" << stored << "&F";
    QTest::newRow("after an extended value") << "+FCLASS=8&W" << stored << "&W";
    QTest::newRow("second AT") << "X3AT&F" << second << "AT";
    QTest::newRow("second at in lower case") << "M1atz" << second << "AT";
    // 0x8D without its top bit is 0x0D, a carriage return, so a modem that reads seven bits would
    // take ATH0 as a new line. The byte cannot be shown, so it is reported by its code point, and
    // it is reported ahead of the AT behind it.
    QTest::newRow("byte read as a line end")
        << QString("E0") + QChar(0x8D) + "ATH0" << second << "U+008D";
    QTest::newRow("escape") << "X3+++" << escape << "+++";
    // Unlike AT, the escape sequence is refused inside a dial string as well.
    QTest::newRow("escape in a dial string") << "DT5+++" << escape << "+++";
}

void TestPhoneFileSafety::modemCommandCheck() {
    QFETCH(QString, command);
    QFETCH(CommandRefusal, refusal);
    QFETCH(QString, refused);
    const CommandCheck check = CheckModemCommand(command);
    QCOMPARE(check.refusal, refusal);
    QCOMPARE(check.refused, refused);
    QCOMPARE(check.ok(), refusal == CommandRefusal::None);
}

// A D counts as a dial only where a basic command can begin. The D in the name of a + command and
// the D that belongs to & are part of other commands, and a leading AT is skipped.
void TestPhoneFileSafety::commandDials_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("dials");
    QTest::newRow("tone dial") << "DT5551212" << true;
    QTest::newRow("pulse dial") << "DP5" << true;
    QTest::newRow("plain D") << "D5551212" << true;
    QTest::newRow("lower case") << "x3dt5" << true;
    QTest::newRow("after a command, with AT") << "ATX3D5" << true;
    QTest::newRow("after a dial string ends") << "H0;DT5" << true;
    QTest::newRow("S register") << "S7=60" << false;
    QTest::newRow("S register asked") << "S6?" << false;
    QTest::newRow("hang up") << "ATH0" << false;
    QTest::newRow("init string") << "X3EVM1S6=0" << false;
    QTest::newRow("D in an extended name") << "+VDR=1,0" << false;
    QTest::newRow("&D is no dial") << "&D2" << false;
    QTest::newRow("empty") << "" << false;
}

void TestPhoneFileSafety::commandDials() {
    QFETCH(QString, line);
    QFETCH(bool, dials);
    QCOMPARE(CommandDials(line), dials);
}

// The bad column holds the first character refused, as it stands in the number, and is empty when
// the number is accepted.
void TestPhoneFileSafety::dialCharacters_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("table"); // none, keypad, or hostile (F becomes ";&W")
    QTest::addColumn<QString>("bad");   // empty: accepted
    QTest::newRow("plain") << "555-0123"
                           << "none"
                           << "";
    QTest::newRow("every dial character") << "0123456789*#ABCD,W@!PT-()./ abcdwpt"
                                          << "none"
                                          << "";
    QTest::newRow("prefix with pause") << "9,"
                                       << "none"
                                       << "";
    QTest::newRow("commands after a semicolon") << "555;&F&W"
                                                << "none"
                                                << ";";
    QTest::newRow("ampersand") << "9&W"
                               << "none"
                               << "&";
    QTest::newRow("letters without a table") << "1-800-FLOWERS"
                                             << "none"
                                             << "F";
    QTest::newRow("letters with the keypad table") << "1-800-FLOWERS"
                                                   << "keypad"
                                                   << "";
    QTest::newRow("lower-case letters with the table") << "1-800-flowers"
                                                       << "keypad"
                                                       << "";
    // The table turns F into ";&W", so the check has to judge the replacement and not just ask
    // whether the table knows the letter. The answer is still F, because that is what the user can
    // find in the number.
    QTest::newRow("letter the table turns into commands") << "1-800-F"
                                                          << "hostile"
                                                          << "F";
    QTest::newRow("plus") << "+15550123"
                          << "none"
                          << "+";
    QTest::newRow("tab") << "555\t0123"
                         << "none"
                         << "\t";
    QTest::newRow("letter beyond ASCII")
        << QString("55") + QChar(0xFF) << "keypad" << QString(QChar(0xFF));
    // Braces mark a command in an entry, but in a number they have no such meaning, so the opening
    // brace itself is refused.
    QTest::newRow("brace") << "{&W}"
                           << "keypad"
                           << "{";
}

void TestPhoneFileSafety::dialCharacters() {
    QFETCH(QString, number);
    QFETCH(QString, table);
    QFETCH(QString, bad);
    ConversionTable conversion;
    if (table == u"keypad") conversion = keypadTable();
    if (table == u"hostile") {
        conversion.convertFrom << "F";
        conversion.convertTo << ";&W";
    }
    const std::optional<QChar> found = FirstNonDialCharacter(number, conversion);
    // No finding becomes a null QString, which compares equal to the empty text in the rows for
    // accepted numbers.
    QCOMPARE(found ? QString(*found) : QString(), bad);
}

// The messages quote the command as the phone file spells it, braces included, while the reason
// comes from the check of the text inside the braces.
void TestPhoneFileSafety::messages() {
    QCOMPARE(RefusedCommandMessage("{&F&W}", "Bank.svm", CheckModemCommand("&F&W")),
             QStringLiteral("The command {&F&W} in Bank.svm would change the modem's stored "
                            "settings and was not sent."));
    QCOMPARE(RefusedCommandMessage("{X3AT&F}", "Bank.svm", CheckModemCommand("X3AT&F")),
             QStringLiteral("The command {X3AT&F} in Bank.svm would start another modem command "
                            "line (AT) and was not sent."));
    QCOMPARE(NonDialNumberMessage("555;&F&W", u';'),
             QStringLiteral("The number 555;&F&W contains \";\", which is not a dial character."));
    // A tab would be invisible between quotes, so it is named by its code point, where the
    // semicolon above is printed as itself.
    QCOMPARE(NonDialPrefixMessage("9\t", u'\t'),
             QStringLiteral("The dial prefix 9\t contains the character U+0009, which is not a "
                            "dial character."));
}

// A brace command that dials is refused while on hook, at the click and again at the moment a
// queued line would be written.
void TestPhoneFileSafety::dialOnHookIsNotSent() {
    Harness h;
    h.writeFile("bank.svm", phoneFile("\"Bank\",\"555\",\"\",\"\"",
                                      {"0,\"Dial\",\"{D5551212}\",0,0,0,0"}));
    fmCalNst* m = h.start();
    QVERIFY(m);
    fmPhone* dialer = m->dialerWindows()[0];
    // Start-up traffic has to finish before the record is cleared; a line written later would be
    // counted as the result of the click.
    QTRY_VERIFY(!m->modemLine()->channel()->busy());
    h.modem().clearWritten();
    h.dialogs().clearRecords();
    QVERIFY(clickEntry(dialer, "Dial"));
    QCOMPARE(h.modem().writtenLines(), QStringList());
    QCOMPARE(h.dialogs().messages().size(), 1);
    // The dial is refused with a plain statement, not with the question that a change of stored
    // settings brings up.
    QCOMPARE(h.dialogs().messages().constFirst().text,
             QStringLiteral("The command {D5551212} in bank.svm would dial while the line is on "
                            "hook and was not sent."));
    // Asked for directly, the line refuses it too: P and plain D are dials as well.
    QVERIFY(testsupport::fails(m->line().sendCommand(QStringLiteral("X3DP5"))));
    QVERIFY(testsupport::fails(m->line().sendCommand(QStringLiteral("D5"))));
    QCOMPARE(h.modem().writtenLines(), QStringList());
}

// An empty sent list stands for a refused number; the test also derives the expected hook state
// from it.
void TestPhoneFileSafety::numberIsCheckedAtPickUp_data() {
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("message");
    QTest::newRow("commands after a semicolon")
        << QByteArray("555;&F&W") << QStringList()
        << "The number 555;&F&W contains \";\", which is not a dial character.";
    QTest::newRow("ampersand") << QByteArray("9&W5") << QStringList()
                               << "The number 9&W5 contains \"&\", which is not a dial character.";
    // G and O become 46, and FISH becomes 3474, while digits and hyphens stay. The line is framed
    // by ATDT and a semicolon, which returns the modem to command mode after dialing.
    QTest::newRow("letters through the table")
        << QByteArray("1-800-GO-FISH") << QStringList{"ATDT1-800-46-3474;"} << QString();
    // W is a keypad letter as well as a dial character. Here it must go out as W and not as a
    // digit.
    QTest::newRow("dial characters as they are")
        << QByteArray("9,W555-0123") << QStringList{"ATDT9,W555-0123;"} << QString();
}

void TestPhoneFileSafety::numberIsCheckedAtPickUp() {
    QFETCH(QByteArray, number);
    QFETCH(QStringList, sent);
    QFETCH(QString, message);
    Harness h;
    h.copyFromSource(QStringLiteral("resources/data/standard.abc"));
    h.writeFile("bank.svm", phoneFile("\"Bank\",\"" + number + "\",\"standard.abc\",\"\"",
                                      {"0,\"Only\",\"1\",0,0,0,0"}));
    fmCalNst* m = h.start();
    QVERIFY(m);
    fmPhone* dialer = m->dialerWindows()[0];
    QTRY_VERIFY(!m->modemLine()->channel()->busy());
    h.modem().clearWritten();
    // Picking up the receiver is what dials the number from the file's header, so the number is
    // checked at this point and not when the file is loaded.
    dialer->controls().mnuReceiver->trigger();
    QCOMPARE(h.modem().writtenLines(), sent);
    // A refused number must also leave the line on hook; otherwise the window would show a call
    // that was never placed.
    QCOMPARE(m->line().isOffHook(), !sent.isEmpty());
    if (message.isEmpty()) {
        QVERIFY(h.dialogs().messages().isEmpty());
    } else {
        QCOMPARE(h.dialogs().messages().size(), 1);
        QCOMPARE(h.dialogs().messages().constFirst().text, message);
    }
}

void TestPhoneFileSafety::refusedEntryCommandIsNotSent_data() {
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QString>("message");
    QTest::addColumn<MsgButtons>("buttons");
    // Each line of a table file is a quoted pair, the text to replace and its replacement. These
    // two digits are all that the entries below need.
    const QByteArray keypad = "\"1\",\"1\"\r\n\"2\",\"2\"\r\n";
    // Declined: the default answer of the question.
    QTest::newRow("brace factory reset")
        << QByteArray("{&F&W}") << keypad
        << "The command {&F&W} in bank.svm would change the modem's stored settings.\n\nSend "
           "{&F&W} to the modem?"
        << MsgButtons::YesNoDefaultNo;
    QTest::newRow("brace reset") << QByteArray("{s7=60z}") << keypad
                                 << "The command {s7=60z} in bank.svm would change the modem's "
                                    "stored settings.\n\nSend {s7=60z} to the modem?"
                                 << MsgButtons::YesNoDefaultNo;
    // The entry looks like two plain tones, but the table makes "1;&W" of it: the semicolon ends
    // the dial string and &W follows as a command. The check must therefore run after conversion,
    // while the message names the entry's own text, 12.
    QTest::newRow("tones the table turns into commands")
        << QByteArray("12") << QByteArray("\"1\",\"1\"\r\n\"2\",\";&W\"\r\n")
        << "The command 12 in bank.svm would change the modem's stored settings.\n\nSend 12 to "
           "the modem?"
        << MsgButtons::YesNoDefaultNo;
    // The escape sequence is refused outright: the box has only an OK button, so the user cannot
    // choose to send it.
    QTest::newRow("brace escape") << QByteArray("{+++ATH}") << keypad
                                  << "The command {+++ATH} in bank.svm holds the modem's escape "
                                     "sequence +++ and was not sent."
                                  << MsgButtons::Ok;
}

// Off hook, where every tone would go out: nothing of the refused command reaches the modem,
// the message says what happened, and the menu goes on as after a command the modem refused.
void TestPhoneFileSafety::refusedEntryCommandIsNotSent() {
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, table);
    QFETCH(QString, message);
    QFETCH(MsgButtons, buttons);
    Harness h;
    h.writeFile("table.abc", table);
    // The first field of an entry is its depth in the menu. "Below" at depth 1 belongs to "Reset",
    // and "Other" at depth 0 is its sibling, so choosing "Reset" must leave one row in the grid.
    h.writeFile("bank.svm", phoneFile("\"Bank\",\"555\",\"table.abc\",\"none.bmp\"",
                                      {"0,\"Reset\",\"" + command + "\",0,0,0,0",
                                       "1,\"Below\",\"1\",0,0,0,0", "0,\"Other\",\"2\",0,0,0,0"}));
    fmCalNst* m = h.start();
    QVERIFY(m);
    fmPhone* dialer = m->dialerWindows()[0];
    QVERIFY(dialer);
    dialer->controls().mnuReceiver->trigger();
    QCOMPARE(m->line().hookState(), HookState::OffHook);
    // Picking up has just dialed 555, and that line must not count against the refused command.
    h.modem().clearWritten();
    h.dialogs().clearRecords();

    QVERIFY(clickEntry(dialer, "Reset"));
    QCOMPARE(h.modem().writtenLines(), QStringList());
    QCOMPARE(h.dialogs().messages().size(), 1);
    QCOMPARE(h.dialogs().messages().constFirst().text, message);
    QCOMPARE(h.dialogs().messages().constFirst().icon, MsgIcon::Exclamation);
    QCOMPARE(h.dialogs().messages().constFirst().buttons, buttons);
    // The number box shows the command as written in the file even though it was not sent.
    QCOMPARE(dialer->controls().txNumber->text(), QString::fromLatin1(command));
    QCOMPARE(dialer->controls().grid->count(), 1);
    QCOMPARE(dialer->controls().grid->fullText(0), QStringLiteral("Below"));

    // The line stays usable.
    QVERIFY(clickEntry(dialer, "Below"));
    // An ordinary tone entry still goes out, so the refusal has not blocked the line or put it on
    // hook.
    QCOMPARE(h.modem().writtenLines(), QStringList{"ATDT1;"});
}

// The counterpart to the refusals: setting an S register stores nothing permanently, so the
// command goes out without a question. The braces are dropped and the rest is framed by AT and a
// semicolon.
void TestPhoneFileSafety::harmlessBraceCommandIsSent() {
    Harness h;
    h.copyFromSource("resources/data/standard.abc");
    h.writeFile("bank.svm", phoneFile("\"Bank\",\"555\",\"standard.abc\",\"none.bmp\"",
                                      {"0,\"Wait\",\"{S7=60}\",0,0,0,0"}));
    fmCalNst* m = h.start();
    QVERIFY(m);
    fmPhone* dialer = m->dialerWindows()[0];
    dialer->controls().mnuReceiver->trigger();
    h.modem().clearWritten();
    QVERIFY(clickEntry(dialer, "Wait"));
    QCOMPARE(h.modem().writtenLines(), QStringList{"ATS7=60;"});
    QVERIFY(h.dialogs().messages().isEmpty());
}

// The cap includes the ellipsis: "abcdef" with a cap of 5 keeps four letters and adds the mark.
// With a cap of 0 the mark alone still appears, so cut text is never shown as empty.
void TestPhoneFileSafety::shownText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cap");
    QTest::addColumn<QString>("shown");
    const QString ellipsis(QChar(0x2026));
    QTest::newRow("short") << "Bank" << 1000 << "Bank";
    QTest::newRow("exactly the cap") << "abcde" << 5 << "abcde";
    QTest::newRow("one over") << "abcdef" << 5 << "abcd" + ellipsis;
    QTest::newRow("empty") << "" << 3 << "";
    QTest::newRow("cap below one") << "abc" << 0 << ellipsis;
    // U+1F4DE (a telephone receiver) is two UTF-16 code units: never cut in half.
    QTest::newRow("surrogate pair at the cut")
        << "ab" + QString::fromUcs4(U"\U0001F4DE") + "cd" << 4 << "ab" + ellipsis;
}

// In the surrogate row a cap of 4 leaves room for three code units, which would be a, b and the
// first half of the pair. The half is dropped too, so the result has three units, one fewer than
// the cap.
void TestPhoneFileSafety::shownText() {
    QFETCH(QString, text);
    QFETCH(int, cap);
    QTEST(ShownText(text, cap), "shown");
}

// A name and a description of megabytes: the lists and labels get a thousand characters,
// they paint, and the file keeps the whole text.
void TestPhoneFileSafety::longNamesAreShownCut() {
    const QByteArray name(2'000'000, 'N');
    const QByteArray description(2'000'000, 'd');
    Harness h;
    h.copyFromSource("resources/data/standard.abc");
    h.writeFile("long.svm", phoneFile("\"" + name + "\",\"555\",\"standard.abc\",\"none.bmp\"",
                                      {"0,\"" + description + "\",\"1\",0,0,0,0"}));
    fmCalNst* m = h.start();
    QVERIFY(m);
    fmPhone* dialer = m->dialerWindows()[0];
    QCOMPARE(dialer->controls().cbService->count(), 1);
    // Here the ellipsis is counted within the thousand, whereas the entry grid below adds it on
    // top of its limit.
    QCOMPARE(dialer->controls().cbService->itemText(0).size(), 1000);
    QVERIFY(dialer->controls().cbService->itemText(0).startsWith("NNN"));
    // The entry grid keeps a thousand characters and "…" for the tool tip and screen readers.
    QCOMPARE(dialer->controls().grid->fullText(0).size(), EntryGrid::MaxDescriptionLength + 1);
    // Cutting is for display only: the document must hold the full text, or saving the file would
    // lose the rest.
    QCOMPARE(dialer->document().headers()[0].Service.size(), name.size());
    QCOMPARE(dialer->document().entries()[0].Description.size(), description.size());
    // grab() lays out and paints the window at once into a pixmap, so the long texts really pass
    // through drawing code.
    QVERIFY(!dialer->grab().isNull());

    // ListWidgetTarget fills a list widget outside the dialer, and its items must obey the same
    // limit.
    QListWidget list;
    ListWidgetTarget target(&list);
    target.addServiceItem(QString::fromLatin1(name), 0);
    QCOMPARE(list.item(0)->text().size(), 1000);
}

// Creates the application object that the widgets need and runs the slots. The moc output is
// included below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestPhoneFileSafety)
#include "test_phonefilesafety.moc"
