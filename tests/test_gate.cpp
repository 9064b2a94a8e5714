// The one gate every line to the modem passes: the allow list for what a phone file may send,
// and every way a phone file's text reaches the line (a click on an entry, Enter in the number
// box it filled, go straight, a header's number, a conversion table), on hook and off hook,
// checked against the bytes the scripted modem received and the messages shown. Then the ends
// of a call the modem decides: a data call left by the escape or by DTR, and NO CARRIER.
#include "core/clock.h"
#include "core/dialfilter.h"
#include "core/modemsettings.h"
#include "core/profilefile.h"
#include "line/modem/modemline.h"
#include "support/manualclock.h"
#include "support/scripteddialogs.h"
#include "support/scriptedmodem.h"
#include "support/testsupport.h"
#include "ui/app/linestatus.h"
#include "ui/app/mainwindow.h"
#include "ui/dialer/phone.h"
#include "ui/shell/imagecontrol.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using testsupport::clickEntry;
using testsupport::Harness;
using Answer = ScriptedModem::Answer;

Q_DECLARE_METATYPE(CommandOrigin)
Q_DECLARE_METATYPE(GateVerdict::Kind)
Q_DECLARE_METATYPE(GateVerdict::Reason)

namespace {

// What the dialer must do with a command of a phone file.
enum class Expect {
    Send,     // sent as written, no message
    Offer,    // a question, default No; declined, nothing is sent
    Refuse,   // a message with OK only; nothing is sent
    DialTone, // tones: sent off hook, silently not sent on hook
    BraceDial // a brace command that dials: sent off hook, refused with a message on hook
};

QByteArray bankFile(const QByteArray& command, const QByteArray& number = "5550123",
                    const QByteArray& table = "standard.abc") {
    return "\"Bank\",\"" + number + "\",\"" + table + "\",\"none.bmp\"\r\n0,\"Try\",\"" + command +
           "\",0,0,0,0\r\n0,\"Other\",\"4\",0,0,0,0\r\n";
}

// A started program on the scripted modem with bank.svm open, the modem set up.
struct Rig {
    Harness h;
    fmCalNst* main = nullptr;
    fmPhone* dialer = nullptr;

    bool start(const QByteArray& file) {
        h.copyFromSource(QStringLiteral("resources/data/standard.abc"));
        h.writeFile(QStringLiteral("bank.svm"), file);
        main = h.start();
        if (!main) return false;
        dialer = main->dialerWindows().value(0);
        testsupport::drainEvents();
        if (!dialer || main->modemLine()->channel()->busy()) return false;
        h.modem().clearWritten();
        // A modem answers the escape once its guard time (a second by default) is over.
        h.modem().setAnswer(QStringLiteral("+++"), Answer::text("0\r", 1000));
        return true;
    }
    void pickUp() {
        dialer->controls().mnuReceiver->trigger();
        h.modem().clearWritten();
        h.dialogs().clearRecords();
    }
    void pressEnter() {
        dialer->controls().txNumber->setFocus();
        QTest::keyClick(dialer->controls().txNumber, Qt::Key_Return);
        testsupport::settle(main);
    }
    QStringList lines() { return h.modem().writtenLines(); }
    QString status() const { return main->lineStatus()->stateText(); }
    QString progress() const { return main->lineStatus()->progressText(); }
};

} // namespace

class TestGate : public QObject {
    Q_OBJECT
private slots:
    void allowList_data();
    void allowList();
    void messages();
    void commandBufferSetting();

    void everyPath_data();
    void everyPath();
    void sentOnceWhenConfirmed();
    void headerNumberAndTableByEnter_data();
    void headerNumberAndTableByEnter();
    void userTextIsTheUsers();
    void typingOverTheBoxMakesItTheUsers();
    void restoredTextKeepsItsOwner();
    void initStringMayHoldAnything();

    void dataCallLeftByTheEscape();
    void dataCallLeftByDtr();
    void everyEndingLeavesADataCall_data();
    void everyEndingLeavesADataCall();
    void cancelledDialThatConnects();
    void everyConnectCode_data();
    void everyConnectCode();
    void farEndNoCarrierInADataCall_data();
    void farEndNoCarrierInADataCall();
    void farEndOkDuringTheEscape();
    void secondHangUpWhileLeaving();
    void lineDeletedWhileItWaits_data();
    void lineDeletedWhileItWaits();
    void noCarrierStopsGoStraight();
};

void TestGate::allowList_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<CommandOrigin>("origin");
    QTest::addColumn<bool>("offHook");
    QTest::addColumn<GateVerdict::Kind>("kind");
    QTest::addColumn<QString>("named");
    using K = GateVerdict::Kind;
    const auto file = CommandOrigin::PhoneFile;
    const auto user = CommandOrigin::User;
    const auto confirmed = CommandOrigin::Confirmed;
    QTest::newRow("tones") << "DT12#" << file << true << K::Pass << "";
    QTest::newRow("every dial character")
        << "DT0123456789*#ABCD,W@!PT;" << file << true << K::Pass << "";
    QTest::newRow("separators the modem ignores")
        << "DT1-800 (555) 01.23/4" << file << true << K::Pass << "";
    QTest::newRow("tones on hook") << "DT12#" << file << false << K::OnHookDial << "DT12#";
    QTest::newRow("pulse dial on hook") << "X3DP5" << file << false << K::OnHookDial << "DP5";
    QTest::newRow("timing registers at their ends")
        << "S6=2S7=255S8=0S10=1S11=50" << file << false << K::Pass << "";
    QTest::newRow("speaker, volume, result codes") << "L3M0X4LMX" << file << false << K::Pass << "";
    QTest::newRow("lower case and blanks") << "s7 = 60 l2" << file << false << K::Pass << "";
    QTest::newRow("tone duration too short")
        << "S11=49" << file << true << K::NotAllowed << "S11=49";
    QTest::newRow("register without value") << "S7" << file << true << K::NotAllowed << "S7";
    QTest::newRow("register asked") << "S7?" << file << true << K::NotAllowed << "S7?";
    QTest::newRow("auto-answer") << "S0=1" << file << true << K::NotAllowed << "S0=1";
    QTest::newRow("escape guard register") << "S12=1" << file << true << K::NotAllowed << "S12=1";
    QTest::newRow("X beyond its range") << "X5" << file << true << K::NotAllowed << "X5";
    QTest::newRow("M with a value") << "M=1" << file << true << K::NotAllowed << "M=1";
    QTest::newRow("quiet") << "Q1" << file << true << K::NotAllowed << "Q1";
    QTest::newRow("off hook") << "H1" << file << false << K::NotAllowed << "H1";
    QTest::newRow("answer") << "A" << file << true << K::NotAllowed << "A";
    QTest::newRow("repeat") << "A/" << file << true << K::NotAllowed << "A";
    QTest::newRow("line speed") << "+IPR=300" << file << true << K::NotAllowed << "+IPR=300";
    QTest::newRow("service class") << "+FCLASS=0" << file << true << K::NotAllowed << "+FCLASS=0";
    QTest::newRow("percent command") << "%E2" << file << true << K::NotAllowed << "%E2";
    QTest::newRow("star outside a dial") << "*X1" << file << true << K::NotAllowed << "*";
    QTest::newRow("stored number dial") << "DS=0" << file << true << K::NotAllowed << "DS=0";
    QTest::newRow("reset after a dial") << "DT5;Z" << file << true << K::NotAllowed << "Z";
    QTest::newRow("store after allowed ones") << "X3L2&W" << file << true << K::NotAllowed << "&W";
    QTest::newRow("table's commands after the tones")
        << "DT;&W" << file << true << K::NotAllowed << "&W";
    QTest::newRow("second AT") << "X3ATZ" << file << true << K::Refused << "AT";
    QTest::newRow("second AT after a refused one") << "Q1AT" << file << true << K::Refused << "AT";
    QTest::newRow("escape") << "+++ATH" << file << true << K::Refused << "+++";
    QTest::newRow("escape with blanks") << "+ ++" << file << true << K::Refused << "+++";
    QTest::newRow("byte above ASCII")
        << QString("\u00A6W") << file << true << K::Refused << "U+00A6";
    QTest::newRow("control byte") << QString("X\u008DATZ") << file << true << K::Refused
                                  << "U+008D";
    QTest::newRow("tab") << "DT5\t5" << file << true << K::Refused << "U+0009";
    QTest::newRow("39 characters fit") << "DT" + QString(37, u'5') << file << true << K::Pass << "";
    QTest::newRow("40 do not") << "DT" + QString(38, u'5') << file << true << K::Refused << "";
    QTest::newRow("confirmed: anything of one line")
        << "S0=1&F&W" << confirmed << false << K::Pass << "";
    QTest::newRow("confirmed: never a second line")
        << "Q1ATZ" << confirmed << true << K::Refused << "AT";
    QTest::newRow("confirmed: no dial on hook")
        << "DT5" << confirmed << false << K::OnHookDial << "DT5";
    QTest::newRow("user: anything")
        << QString("&F&W+++AT\u00A6") + QString(100, u'X') << user << false << K::Pass << "";
    QTest::newRow("user: no dial on hook") << "DT5" << user << false << K::OnHookDial << "DT5";
}

void TestGate::allowList() {
    QFETCH(QString, command);
    QFETCH(CommandOrigin, origin);
    QFETCH(bool, offHook);
    QFETCH(GateVerdict::Kind, kind);
    QFETCH(QString, named);
    const GateVerdict v = CheckOutgoingCommand(command, origin, offHook);
    QCOMPARE(v.kind, kind);
    if (!named.isEmpty()) QCOMPARE(v.command, named);
}

void TestGate::messages() {
    const auto file = CommandOrigin::PhoneFile;
    QCOMPARE(GateMessage(CheckOutgoingCommand("S0=1", file, true), "{S0=1}", "bank.svm"),
             QStringLiteral("The command {S0=1} in bank.svm holds S0=1, which is not among the "
                            "commands a phone file may send to the modem.\n\nSend {S0=1} to "
                            "the modem?"));
    QCOMPARE(GateMessage(CheckOutgoingCommand("&F&W", file, true), "{&F&W}", "bank.svm"),
             QStringLiteral("The command {&F&W} in bank.svm would change the modem's stored "
                            "settings.\n\nSend {&F&W} to the modem?"));
    QCOMPARE(GateMessage(CheckOutgoingCommand(QString("\u00A6W"), file, true), QString("{\u00A6W}"),
                         "bank.svm"),
             QString("The command {\u00A6W} in bank.svm holds the character U+00A6, which is "
                     "not printable ASCII, and was not sent."));
    QCOMPARE(
        GateMessage(CheckOutgoingCommand(QString(50, u'M'), file, true, 40), "{MMM…}", "bank.svm"),
        QStringLiteral("The command {MMM…} in bank.svm is longer than the modem's command "
                       "buffer (40 characters after AT) and was not sent."));
    QCOMPARE(GateMessage(CheckOutgoingCommand("D5", file, false), "{D5}", "bank.svm"),
             QStringLiteral("The command {D5} in bank.svm would dial while the line is on hook "
                            "and was not sent."));
}

// The buffer is a setting: a modem that takes longer lines lets longer dials through, and a
// value no modem has falls back to the default.
void TestGate::commandBufferSetting() {
    Harness h;
    const QString longDial = "DT" + QString(50, u'5');
    for (const auto& [stored, kept] : {std::pair{QStringLiteral("60"), 60},
                                       std::pair{QStringLiteral("3"), kDefaultCommandBuffer},
                                       std::pair{QStringLiteral("x"), kDefaultCommandBuffer}}) {
        h.ini().writeString(QStringLiteral("Modem"), QStringLiteral("CommandBuffer"), stored);
        const ModemSettings s = ReadModemSettings(h.ini());
        QCOMPARE(s.commandBuffer, kept);
        QCOMPARE(CheckOutgoingCommand(longDial, CommandOrigin::PhoneFile, true, s.commandBuffer)
                     .passes(),
                 kept == 60);
    }
}

void TestGate::everyPath_data() {
    QTest::addColumn<QByteArray>("command"); // as the phone file has it
    QTest::addColumn<QString>("path");       // click, enter or straight
    QTest::addColumn<bool>("offHook");
    QTest::addColumn<int>("expect");
    QTest::addColumn<QString>("line"); // what goes out when it is sent
    struct Case {
        const char* name;
        QByteArray command;
        Expect expect;
        QString line;
    };
    const QList<Case> cases = {
        {"factory reset and store", "{&F&W}", Expect::Offer, ""},
        {"reset with blanks", "{ Z }", Expect::Offer, ""},
        {"escape and hang-up", "{+++ATH}", Expect::Refuse, ""},
        {"byte above ASCII", "{\xA6W}", Expect::Refuse, ""},
        {"byte read as a line end",
         "{X\x8D"
         "ATZ}",
         Expect::Refuse, ""},
        {"quiet", "{Q1}", Expect::Offer, ""},
        {"auto-answer", "{S0=1}", Expect::Offer, ""},
        {"off hook", "{H1}", Expect::Offer, ""},
        {"answer", "{A}", Expect::Offer, ""},
        {"repeat", "{A/}", Expect::Offer, ""},
        {"line speed", "{+IPR=300}", Expect::Offer, ""},
        {"service class", "{+FCLASS=0}", Expect::Offer, ""},
        {"percent command", "{%E2}", Expect::Offer, ""},
        {"star command", "{*X1}", Expect::Offer, ""},
        {"100,000 characters", "{" + QByteArray(99'998, 'M') + "}", Expect::Refuse, ""},
        {"dial timing", "{S7=60}", Expect::Send, "ATS7=60;"},
        {"volume and result codes", "{l2x3}", Expect::Send, "ATL2X3;"},
        {"brace dial", "{DT5551212}", Expect::BraceDial, "ATDT5551212;"},
        {"tones", "12#", Expect::DialTone, "ATDT12#;"},
    };
    for (const Case& c : cases)
        for (const char* path : {"click", "enter", "straight"})
            for (const bool offHook : {false, true}) {
                // Go straight dials first: its steps always find the line off hook.
                if (QByteArrayView(path) == "straight" && !offHook) continue;
                QTest::addRow("%s, %s, %s", c.name, path, offHook ? "off hook" : "on hook")
                    << c.command << QString::fromLatin1(path) << offHook << int(c.expect) << c.line;
            }
}

// Whatever the path, a command is refused with a message, or offered and (declined, as the
// default answer) not sent, or, for the allowed ones, sent as written; none reaches the modem
// unasked.
void TestGate::everyPath() {
    QFETCH(QByteArray, command);
    QFETCH(QString, path);
    QFETCH(bool, offHook);
    QFETCH(int, expect);
    QFETCH(QString, line);
    const auto e = Expect(expect);
    Rig r;
    QVERIFY(r.start(bankFile(command)));
    if (path == u"straight") {
        r.dialer->GoStraightToEntry(0);
        testsupport::settle(r.main);
        QCOMPARE(r.lines(), QStringList{"ATDT5550123;"});
        r.h.modem().clearWritten();
        r.h.clock().advance(6000);
        testsupport::settle(r.main);
    } else {
        if (offHook) r.pickUp();
        QVERIFY(clickEntry(r.dialer, QStringLiteral("Try")));
        if (path == u"enter") {
            // What the click left in the number box, accepted as it is.
            QCOMPARE(r.dialer->controls().txNumber->text(),
                     QString::fromLatin1(command).left(r.dialer->controls().txNumber->maxLength()));
            r.h.modem().clearWritten();
            r.h.dialogs().clearRecords();
            r.pressEnter();
            testsupport::settle(r.main);
        }
    }
    const bool sends =
        e == Expect::Send || (offHook && (e == Expect::DialTone || e == Expect::BraceDial));
    QCOMPARE(r.lines(), sends ? QStringList{line} : QStringList());
    const QList<MessageBoxRequest>& boxes = r.h.dialogs().messages();
    const bool message =
        e == Expect::Offer || e == Expect::Refuse || (e == Expect::BraceDial && !offHook);
    QCOMPARE(boxes.size(), message ? 1 : 0);
    if (message) {
        const QString shown = QString::fromLatin1(command.left(100));
        QVERIFY2(boxes[0].text.startsWith(QStringLiteral("The command ") + shown.left(20)),
                 qPrintable(boxes[0].text));
        QVERIFY2(boxes[0].text.contains(QStringLiteral(" in bank.svm ")),
                 qPrintable(boxes[0].text));
        if (e == Expect::Offer) {
            QCOMPARE(boxes[0].buttons, MsgButtons::YesNoDefaultNo);
            QVERIFY(boxes[0].text.endsWith(QStringLiteral("Send ") + shown +
                                           QStringLiteral(" to the modem?")));
        } else {
            QCOMPARE(boxes[0].buttons, MsgButtons::Ok);
            QVERIFY(boxes[0].text.endsWith(QStringLiteral("was not sent.")));
        }
    }
    if (path == u"straight")
        QCOMPARE(r.progress(), sends ? QStringLiteral("Reached Try")
                                     : QStringLiteral("Go straight stopped after 0 of 1 steps "
                                                      "(the command could not be sent)"));
    r.h.clock().advance(60000);
    testsupport::settle(r.main);
    QCOMPARE(r.lines(), sends ? QStringList{line} : QStringList());
}

// Yes sends the command as written, once: the next click asks again.
void TestGate::sentOnceWhenConfirmed() {
    Rig r;
    QVERIFY(r.start(bankFile("{S0=1}")));
    r.pickUp();
    r.h.dialogs().queueAnswer(MsgAnswer::Yes);
    QVERIFY(clickEntry(r.dialer, QStringLiteral("Try")));
    QCOMPARE(r.lines(), QStringList{"ATS0=1;"});
    QCOMPARE(r.h.dialogs().messages().size(), 1);
    QVERIFY(clickEntry(r.dialer, QStringLiteral("Try")));
    QCOMPARE(r.lines(), QStringList{"ATS0=1;"});
    QCOMPARE(r.h.dialogs().messages().size(), 2);
}

void TestGate::headerNumberAndTableByEnter_data() {
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<bool>("pickUp"); // the entry is clicked after Pick Up
    QTest::addColumn<QString>("message");
    // Pick Up refuses the number; Enter must refuse it as well.
    QTest::newRow("header number")
        << QByteArray("{&F&W}") << QByteArray("1") << QByteArray("standard.abc") << false
        << "The command {&F&W} in bank.svm would change the modem's "
           "stored settings.\n\nSend {&F&W} to the modem?";
    // The table turns Q into commands after the tones, click and Enter alike.
    QTest::newRow("conversion table")
        << QByteArray("5550123") << QByteArray("Q") << QByteArray("hostile.abc") << true
        << "The command Q in bank.svm would change the modem's "
           "stored settings.\n\nSend Q to the modem?";
}

void TestGate::headerNumberAndTableByEnter() {
    QFETCH(QByteArray, number);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, table);
    QFETCH(bool, pickUp);
    QFETCH(QString, message);
    Rig r;
    r.h.writeFile(QStringLiteral("hostile.abc"), "\"Q\",\";&W\"\r\n\"5\",\"5\"\r\n");
    QVERIFY(r.start(bankFile(command, number, table)));
    if (pickUp) {
        r.pickUp();
        QVERIFY(clickEntry(r.dialer, QStringLiteral("Try")));
        QCOMPARE(r.h.dialogs().messages().size(), 1);
        QCOMPARE(r.h.dialogs().messages()[0].text, message);
        r.h.dialogs().clearRecords();
    } else {
        QCOMPARE(r.dialer->controls().txNumber->text(), QString::fromLatin1(number));
        r.dialer->controls().mnuReceiver->trigger();
        testsupport::settle(r.main);
        QCOMPARE(r.h.dialogs().messages().size(), 1);
        QVERIFY(!r.main->line().isOffHook());
        r.h.dialogs().clearRecords();
    }
    r.pressEnter();
    testsupport::settle(r.main);
    QCOMPARE(r.lines(), QStringList());
    QCOMPARE(r.h.dialogs().messages().size(), 1);
    QCOMPARE(r.h.dialogs().messages()[0].text, message);
    QCOMPARE(r.h.dialogs().messages()[0].buttons, MsgButtons::YesNoDefaultNo);
}

// Once the user has emptied the box, what they type and the keypad's keys are theirs.
void TestGate::userTextIsTheUsers() {
    Rig r;
    QVERIFY(r.start(bankFile("{S0=1}")));
    r.pickUp();
    QVERIFY(clickEntry(r.dialer, QStringLiteral("Try"))); // declined
    r.h.dialogs().clearRecords();
    r.dialer->controls().txNumber->setFocus();
    r.dialer->controls().txNumber->selectAll();
    QTest::keyClick(r.dialer->controls().txNumber, Qt::Key_Backspace);
    QTest::keyClicks(r.dialer->controls().txNumber, QStringLiteral("{S0=0}"));
    QTest::mouseClick(r.dialer->controls().pbKeyPad[5], Qt::LeftButton);
    QCOMPARE(r.dialer->controls().txNumber->text(), QStringLiteral("{S0=0}5"));
    r.pressEnter();
    testsupport::settle(r.main);
    QCOMPARE(r.lines(), (QStringList{"ATDT5;", "ATS0=0;"}));
    QVERIFY(r.h.dialogs().messages().isEmpty());
}

// Enter leaves the whole box selected: what the user types over it is theirs, though the box
// never was empty. A key of the keypad adds to the file's text, which stays the file's.
void TestGate::typingOverTheBoxMakesItTheUsers() {
    Rig r;
    QVERIFY(r.start(bankFile("{S0=1}")));
    r.pickUp();
    QVERIFY(clickEntry(r.dialer, QStringLiteral("Try"))); // declined
    r.pressEnter();                                       // declined again
    testsupport::settle(r.main);
    QCOMPARE(r.dialer->controls().txNumber->selectedText(), QStringLiteral("{S0=1}"));
    QTest::mouseClick(r.dialer->controls().pbKeyPad[5], Qt::LeftButton); // its tone
    r.h.modem().clearWritten();
    r.h.dialogs().clearRecords();
    r.pressEnter();
    testsupport::settle(r.main);
    QCOMPARE(r.lines(), QStringList());
    QCOMPARE(r.h.dialogs().messages().size(), 1); // still the file's: asked again

    r.h.dialogs().clearRecords();
    r.dialer->controls().txNumber->selectAll();
    QTest::keyClicks(r.dialer->controls().txNumber, QStringLiteral("{H0}"));
    QCOMPARE(r.dialer->controls().txNumber->text(), QStringLiteral("{H0}"));
    r.pressEnter();
    testsupport::settle(r.main);
    QCOMPARE(r.lines(), QStringList{"ATH0;"});
    QVERIFY(r.h.dialogs().messages().isEmpty());
}

// The cross in the number box puts back what it held when it got the focus, and whose it was.
void TestGate::restoredTextKeepsItsOwner() {
    Rig r;
    QVERIFY(r.start(bankFile("{S0=1}")));
    r.pickUp();
    r.dialer->controls().txNumber->setFocus();
    r.dialer->controls().txNumber->selectAll();
    QTest::keyClick(r.dialer->controls().txNumber, Qt::Key_Backspace);
    QTest::keyClicks(r.dialer->controls().txNumber, QStringLiteral("{S0=0}"));
    r.dialer->controls().pbKeyPad[0]->setFocus();
    r.dialer->controls().txNumber->setFocus();
    r.dialer->controls().txNumber->selectAll();
    QTest::keyClick(r.dialer->controls().txNumber, Qt::Key_Backspace);
    QTest::keyClicks(r.dialer->controls().txNumber, QStringLiteral("9"));
    QTest::mouseClick(r.dialer->controls().picDelete, Qt::LeftButton);
    QCOMPARE(r.dialer->controls().txNumber->text(), QStringLiteral("{S0=0}"));
    r.pressEnter();
    testsupport::settle(r.main);
    QCOMPARE(r.lines(), QStringList{"ATS0=0;"});
    QVERIFY(r.h.dialogs().messages().isEmpty());

    // And the file's text, put back, is the file's still.
    r.h.modem().clearWritten();
    QVERIFY(clickEntry(r.dialer, QStringLiteral("Try"))); // declined
    r.h.dialogs().clearRecords();
    r.dialer->controls().pbKeyPad[0]->setFocus();
    r.dialer->controls().txNumber->setFocus();
    r.dialer->controls().txNumber->selectAll();
    QTest::keyClick(r.dialer->controls().txNumber, Qt::Key_Backspace);
    QTest::mouseClick(r.dialer->controls().picDelete, Qt::LeftButton);
    QCOMPARE(r.dialer->controls().txNumber->text(), QStringLiteral("{S0=1}"));
    r.pressEnter();
    testsupport::settle(r.main);
    QCOMPARE(r.lines(), QStringList());
    QCOMPARE(r.h.dialogs().messages().size(), 1);
}

void TestGate::initStringMayHoldAnything() {
    Harness h;
    h.copyFromSource(QStringLiteral("resources/data/standard.abc"));
    h.writeFile(QStringLiteral("bank.svm"), bankFile("1"));
    h.ini().writeString(QStringLiteral("Modem"), QStringLiteral("InitStr"),
                        QStringLiteral("&FS0=0Q0X3&W"));
    fmCalNst* m = h.start();
    QVERIFY(m);
    testsupport::drainEvents();
    QVERIFY(h.modem().writtenLines().contains(QStringLiteral("AT&FS0=0Q0X3&W;")));
    QVERIFY(h.dialogs().messages().isEmpty());
}

// The escape waits its guard time from the last byte written, and H0 goes out only after the
// modem's OK; the modem is set up again after the data call.
void TestGate::dataCallLeftByTheEscape() {
    Rig r;
    r.h.ini().writeString(QStringLiteral("Modem"), QStringLiteral("InitStr"),
                          QStringLiteral("X3S12=25"));
    QVERIFY(r.start(bankFile("1")));
    r.h.modem().setAnswer(QStringLiteral("ATDT5550123;"), Answer::text("CONNECT 2400\r\n"));
    r.h.modem().setAnswer(QStringLiteral("+++"), Answer::text("0\r", 500));
    r.dialer->controls().mnuReceiver->trigger();
    testsupport::settle(r.main);
    QCOMPARE(r.status(), QStringLiteral("Connected (data)"));
    // Nothing more of the dialer goes out as data.
    r.h.clock().advance(3000);
    testsupport::settle(r.main);
    QVERIFY(clickEntry(r.dialer, QStringLiteral("Try")));
    r.main->line().setVolume(3);
    QCOMPARE(r.lines(), QStringList{"ATDT5550123;"});
    QVERIFY(r.h.dialogs().messages().isEmpty());

    r.dialer->controls().mnuReceiver->trigger();
    testsupport::settle(r.main);
    QCOMPARE(r.status(), QStringLiteral("Ended: Hung up"));
    testsupport::drainEvents();
    const QList<ScriptedModem::Write> writes = r.h.modem().writes();
    QStringList written;
    for (const ScriptedModem::Write& w : writes)
        written << QString::fromLatin1(w.bytes).trimmed();
    QCOMPARE(written, (QStringList{"ATDT5550123;", "+++", "ATH0;", "ATL2;", "ATX3S12=25;"}));
    QCOMPARE(writes[1].bytes, QByteArray("+++"));
    // S12=25 is half a second; the dial was the last byte before it.
    QVERIFY2(writes[1].ms - writes[0].ms >= 500, qPrintable(QString::number(writes[1].ms)));
    QVERIFY(writes[2].ms - writes[1].ms >= 500);
    QVERIFY(r.h.modem().dtrChanges().isEmpty());
}

// A modem that does not answer the escape is hung up by DTR, held down half a second, then set
// up again.
void TestGate::dataCallLeftByDtr() {
    Rig r;
    QVERIFY(r.start(bankFile("1")));
    r.h.modem().setAnswer(QStringLiteral("ATDT5550123;"), Answer::text("1\r"));
    r.h.modem().setAnswer(QStringLiteral("+++"), Answer::silence());
    r.dialer->controls().mnuReceiver->trigger();
    testsupport::settle(r.main);
    QVERIFY(r.main->line().isDataCall());
    r.dialer->controls().mnuReceiver->trigger();
    testsupport::settle(r.main);
    QCOMPARE(r.status(), QStringLiteral("Ended: Hung up"));
    QCOMPARE(r.main->line().hookState(), HookState::OnHook);
    QCOMPARE(r.h.modem().dtrChanges(), (QList<bool>{false, true}));
    QVERIFY(r.h.modem().dataTerminalReady());
    testsupport::drainEvents();
    const QList<ScriptedModem::Write> writes = r.h.modem().writes();
    QCOMPARE(writes.size(), 4);
    QCOMPARE(writes[1].bytes, QByteArray("+++"));
    QVERIFY(writes[1].ms - writes[0].ms >= 1000);
    QCOMPARE(writes[2].bytes, QByteArray("ATX3EVM1S6=0;\r\n"));
    QCOMPARE(writes[3].bytes, QByteArray("ATL2;\r\n"));
    // Guard, +++, the wait for an answer (guard and two seconds), then DTR's half second.
    QVERIFY(writes[2].ms - writes[1].ms >= 1000 + 2000 + 500);
}

void TestGate::everyEndingLeavesADataCall_data() {
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("reset") << "reset" << QStringList{"ATH0;", "ATX3EVM1S6=0;"};
    QTest::newRow("exit") << "exit" << QStringList{"ATX3EVM1S6=0H0;"};
    QTest::newRow("closing the last dialer")
        << "close" << QStringList{"ATH0;", "ATL2;", "ATX3EVM1S6=0;"};
}

void TestGate::everyEndingLeavesADataCall() {
    QFETCH(QString, ending);
    QFETCH(QStringList, after);
    Rig r;
    QVERIFY(r.start(bankFile("1")));
    r.h.modem().setAnswer(QStringLiteral("ATDT5550123;"), Answer::text("1\r"));
    r.dialer->controls().mnuReceiver->trigger();
    testsupport::settle(r.main);
    QVERIFY(r.main->line().isDataCall());
    if (ending == u"reset")
        r.dialer->controls().mnuReset->trigger();
    else if (ending == u"exit")
        QVERIFY(r.main->close());
    else
        r.dialer->close();
    testsupport::settle(r.main);
    QStringList written;
    for (const ScriptedModem::Write& w : r.h.modem().writes())
        written << QString::fromLatin1(w.bytes).trimmed();
    QCOMPARE(written, QStringList({"ATDT5550123;", "+++"}) + after);
    QVERIFY(!r.main->line().isOffHook());
}

// Hang Up while the dial waits, and the far end answers CONNECT before the modem gave up: the
// modem is in data mode, so H0 waits for the escape.
void TestGate::cancelledDialThatConnects() {
    Rig r;
    QVERIFY(r.start(bankFile("1")));
    r.h.modem().setAnswer(QStringLiteral("ATDT5550123;"), Answer::text("1\r", 1000));
    std::unique_ptr<ClockTimer> later = r.h.clock().createTimer();
    connect(later.get(), &ClockTimer::timeout, r.dialer,
            [&] { r.dialer->controls().mnuReceiver->trigger(); });
    later->start(std::chrono::milliseconds(100));
    r.dialer->controls().mnuReceiver->trigger();
    testsupport::settle(r.main);
    QCOMPARE(r.status(), QStringLiteral("Ended: Cancelled"));
    r.h.clock().advance(10000);
    testsupport::settle(r.main);
    QStringList written;
    for (const ScriptedModem::Write& w : r.h.modem().writes())
        written << QString::fromLatin1(w.bytes).trimmed();
    QCOMPARE(written, (QStringList{"ATDT5550123;", "", "+++", "ATH0;"}));
    QVERIFY(!r.main->line().isOffHook());
}

// With X1 and up a modem names the speed it connected at, in numbers too: each is a data call.
void TestGate::everyConnectCode_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("data");
    QTest::newRow("OK: a voice call") << QByteArray("0\r") << false;
    QTest::newRow("CONNECT") << QByteArray("1\r") << true;
    QTest::newRow("CONNECT 1200") << QByteArray("5\r") << true;
    QTest::newRow("CONNECT 600") << QByteArray("9\r") << true;
    QTest::newRow("CONNECT 2400") << QByteArray("10\r") << true;
    QTest::newRow("CONNECT 9600") << QByteArray("12\r") << true;
    QTest::newRow("CONNECT 14400") << QByteArray("13\r") << true;
    QTest::newRow("a maker's CONNECT 33600") << QByteArray("155\r") << true;
    QTest::newRow("CONNECT 9600 in words") << QByteArray("\r\nCONNECT 9600\r\n") << true;
}

void TestGate::everyConnectCode() {
    QFETCH(QByteArray, answer);
    QFETCH(bool, data);
    Rig r;
    QVERIFY(r.start(bankFile("1")));
    r.h.modem().setAnswer(QStringLiteral("ATDT5550123;"), Answer::text(answer));
    r.h.modem().setAnswer(QStringLiteral("+++"), Answer::text("0\r", 1000));
    r.dialer->controls().mnuReceiver->trigger();
    testsupport::settle(r.main);
    QCOMPARE(r.main->line().callState(), CallState::InCall);
    QCOMPARE(r.main->line().isDataCall(), data);
    if (data) QCOMPARE(r.status(), QStringLiteral("Connected (data)"));
    r.dialer->controls().mnuReceiver->trigger();
    testsupport::settle(r.main);
    QCOMPARE(r.main->line().hookState(), HookState::OnHook);
    const QList<ScriptedModem::Write> writes = r.h.modem().writes();
    QVERIFY(writes.size() >= 2);
    QCOMPARE(writes[1].bytes, data ? QByteArray("+++") : QByteArray("ATH0;\r\n"));
}

// The far end's bytes reach the program through the modem in a data call: "3" or NO CARRIER
// among them may be the far end's. H0 is never written as data: the call ends by the escape
// (then H0) or, when the modem went back to its command state itself, by DTR.
void TestGate::farEndNoCarrierInADataCall_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("stillConnected");
    QTest::newRow("far end's 3") << QByteArray("3\r") << true;
    QTest::newRow("far end's words") << QByteArray("\r\nNO CARRIER\r\n") << true;
    QTest::newRow("the modem's, the call gone") << QByteArray("\r\nNO CARRIER\r\n") << false;
}

void TestGate::farEndNoCarrierInADataCall() {
    QFETCH(QByteArray, line);
    QFETCH(bool, stillConnected);
    Rig r;
    QVERIFY(r.start(bankFile("1")));
    r.h.modem().setAnswer(QStringLiteral("ATDT5550123;"), Answer::text("CONNECT 9600\r\n"));
    r.h.modem().setAnswer(QStringLiteral("+++"),
                          stillConnected ? Answer::text("0\r", 1000) : Answer::silence());
    r.dialer->controls().mnuReceiver->trigger();
    testsupport::settle(r.main);
    QVERIFY(r.main->line().isDataCall());
    r.h.clock().advance(3000);
    testsupport::settle(r.main);
    r.h.modem().inject(line);
    testsupport::drainEvents();
    QCOMPARE(r.status(), QStringLiteral("Ended: No Carrier"));
    QCOMPARE(r.main->line().hookState(), HookState::OnHook);
    r.h.clock().advance(10000);
    testsupport::settle(r.main);
    QStringList written;
    for (const ScriptedModem::Write& w : r.h.modem().writes())
        written << QString::fromLatin1(w.bytes).trimmed();
    if (stillConnected) {
        QCOMPARE(written, (QStringList{"ATDT5550123;", "+++", "ATH0;"}));
        QVERIFY(r.h.modem().dtrChanges().isEmpty());
    } else {
        QCOMPARE(written, (QStringList{"ATDT5550123;", "+++", "ATX3EVM1S6=0;"}));
        QCOMPARE(r.h.modem().dtrChanges(), (QList<bool>{false, true}));
    }
    QVERIFY(!r.main->line().isDataCall());
}

// Until the modem's guard time after "+++" is over it still passes the far end's bytes on: an
// OK from the far end then is not the modem's answer, and H0 waits for the modem's own.
void TestGate::farEndOkDuringTheEscape() {
    Rig r;
    QVERIFY(r.start(bankFile("1")));
    r.h.modem().setAnswer(QStringLiteral("ATDT5550123;"), Answer::text("1\r"));
    // The default guard time is a second.
    r.h.modem().setAnswer(QStringLiteral("+++"),
                          Answer::split({{100, "\r\nOK\r\n"}, {100, "0\r"}, {900, "0\r"}}));
    r.dialer->controls().mnuReceiver->trigger();
    testsupport::settle(r.main);
    QVERIFY(r.main->line().isDataCall());
    r.dialer->controls().mnuReceiver->trigger();
    testsupport::settle(r.main);
    QCOMPARE(r.status(), QStringLiteral("Ended: Hung up"));
    const QList<ScriptedModem::Write> writes = r.h.modem().writes();
    QVERIFY(writes.size() >= 3);
    QCOMPARE(writes[1].bytes, QByteArray("+++"));
    QCOMPARE(writes[2].bytes, QByteArray("ATH0;\r\n"));
    QVERIFY2(writes[2].ms - writes[1].ms >= 1000, qPrintable(QString::number(writes[2].ms)));
    QVERIFY(r.h.modem().dtrChanges().isEmpty());
}

// Hang Up again while the first one waits out the escape: one escape, one H0.
void TestGate::secondHangUpWhileLeaving() {
    Rig r;
    QVERIFY(r.start(bankFile("1")));
    r.h.modem().setAnswer(QStringLiteral("ATDT5550123;"), Answer::text("1\r"));
    r.h.modem().setAnswer(QStringLiteral("+++"), Answer::text("0\r", 1000));
    r.dialer->controls().mnuReceiver->trigger();
    testsupport::settle(r.main);
    QVERIFY(r.main->line().isDataCall());
    bool second = false;
    std::unique_ptr<ClockTimer> later = r.h.clock().createTimer();
    connect(later.get(), &ClockTimer::timeout, r.dialer, [&] {
        connect(r.main->line().hangUp(), &LineRequest::finished, r.dialer,
                [&](bool ok) { second = ok; });
    });
    // While the escape waits for the modem's OK.
    later->start(std::chrono::milliseconds(500));
    r.dialer->controls().mnuReceiver->trigger();
    testsupport::settle(r.main);
    QTRY_VERIFY(second);
    QCOMPARE(r.status(), QStringLiteral("Ended: Hung up"));
    testsupport::drainEvents();
    r.h.clock().advance(10000);
    testsupport::settle(r.main);
    QStringList written;
    for (const ScriptedModem::Write& w : r.h.modem().writes())
        written << QString::fromLatin1(w.bytes).trimmed();
    QCOMPARE(written, (QStringList{"ATDT5550123;", "+++", "ATH0;", "ATL2;", "ATX3EVM1S6=0;"}));
}

// The line may be deleted while one of its commands waits (the program closing): the wait then
// returns with nothing of the line left to touch.
void TestGate::lineDeletedWhileItWaits_data() {
    QTest::addColumn<bool>("dataCall");
    QTest::newRow("dial") << false;
    QTest::newRow("escape from a data call") << true;
}

void TestGate::lineDeletedWhileItWaits() {
    QFETCH(bool, dataCall);
    ManualClock clock;
    clock.setAutoAdvance(true);
    ScriptedModem modem;
    modem.setClock(&clock);
    modem.setAnswer(QStringLiteral("ATDT5;"), Answer::text(dataCall ? "1\r" : "0\r", 1000));
    modem.setAnswer(QStringLiteral("+++"), Answer::silence());
    QPointer<ModemLine> line = new ModemLine(&modem, clock);
    QVERIFY(line->open());
    testsupport::drainEvents();
    std::unique_ptr<ClockTimer> later = clock.createTimer();
    connect(later.get(), &ClockTimer::timeout, &modem, [&] { delete line.data(); });
    // Time moves on as the line's waits fall due, until the line has gone.
    const auto runUntil = [&clock](const std::function<bool()>& done) {
        for (int n = 0; n < 100 && !done(); ++n) {
            testsupport::drainEvents();
            if (!done()) clock.advanceToNext();
        }
        return done();
    };
    if (dataCall) {
        line->toggleHook(QStringLiteral("5"));
        QVERIFY(runUntil([&] { return line->isDataCall(); }));
        later->start(std::chrono::milliseconds(1500));
        line->hangUp();
    } else {
        later->start(std::chrono::milliseconds(100));
        line->toggleHook(QStringLiteral("5"));
    }
    QVERIFY(runUntil([&] { return line.isNull(); }));
    testsupport::drainEvents();
}

// NO CARRIER answering a step ends the call and the sequence: nothing more is sent.
void TestGate::noCarrierStopsGoStraight() {
    Rig r;
    QVERIFY(r.start("\"Bank\",\"5550123\",\"standard.abc\",\"none.bmp\"\r\n"
                    "0,\"Accounts\",\"1\",0,0,0,0\r\n1,\"Balance\",\"2\",0,0,0,0\r\n"));
    r.h.modem().setAnswer(QStringLiteral("ATDT1;"), Answer::text("NO CARRIER\r\n"));
    r.dialer->GoStraightToEntry(1);
    testsupport::settle(r.main);
    r.h.clock().advance(6000);
    testsupport::settle(r.main);
    QCOMPARE(r.status(), QStringLiteral("Ended: No Carrier"));
    QCOMPARE(r.main->line().hookState(), HookState::OnHook);
    QVERIFY2(r.progress().startsWith(QStringLiteral("Go straight stopped")),
             qPrintable(r.progress()));
    r.h.clock().advance(60000);
    testsupport::settle(r.main);
    QCOMPARE(r.lines(), (QStringList{"ATDT5550123;", "ATDT1;", "ATH0;"}));
}

QTEST_MAIN(TestGate)
#include "test_gate.moc"
