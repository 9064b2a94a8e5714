// Line settings from the settings file and from the setup dialog: speeds beyond 16 bits, the
// check of what is typed into the dialog, and settings the serial control refuses at start-up,
// which must be named as such rather than as a missing port.
#include "ui/app/mainwindow.h"
#include "ui/modem/commdlg.h"
#include "core/linesettings.h"
#include "core/profilefile.h"
#include "platform/qtserialcontrol.h"
#include "support/scripteddialogs.h"
#include "support/scriptedmodem.h"
#include "support/testsupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

using testsupport::Harness;

// Lets a LineField travel in a test column. The macro specialises a Qt template, so it stands
// outside any namespace and before the first use.
Q_DECLARE_METATYPE(LineField)

namespace {

// Starts the program and forgets the messages of the start, so a later count of one means one
// message from the dialog. Settings must be written before the call. The result may be null, which
// callers check.
fmCalNst* startQuietly(Harness& h) {
    h.copyFromSource("resources/samples/city-library.svm");
    fmCalNst* main = h.start();
    h.dialogs().clearRecords();
    return main;
}

// Selecting everything first makes the first key replace the old text. The keys arrive one by one,
// as from a user. An empty text sends no key and leaves the old value, so emptying a box takes
// clear() instead.
void typeInto(QComboBox* box, const QString& text) {
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), text);
}

} // namespace

// Settings are written before each start because they are read during it, and what the dialog
// stored is read only after the dialog has gone.
class TestLineSetup : public QObject {
    Q_OBJECT
private slots:
    void fieldCheck_data();
    void fieldCheck();
    void startupReadsWideSettings_data();
    void startupReadsWideSettings();
    void refusedSettingsNameThemselves();
    void dialogKeepsWhatWasTyped();
    void dialogStoresNoRefusedValue();
};

// Two flags give three outcomes: acceptable, unfinished but possibly on the way to a value, and
// wrong whatever follows. No row is both acceptable and unfinished.
void TestLineSetup::fieldCheck_data() {
    QTest::addColumn<LineField>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("acceptable");
    QTest::addColumn<bool>("unfinished");
    const auto baud = LineField::Baud, data = LineField::DataBits, parity = LineField::Parity,
               stop = LineField::StopBits;
    QTest::newRow("baud from the list") << baud << "2400" << true << false;
    // Blanks around the number are ignored, while a blank inside it, as in "38 400" below, makes
    // it wrong.
    QTest::newRow("baud beyond 16 bits") << baud << " 38400 " << true << false;
    QTest::newRow("highest baud") << baud << "4000000" << true << false;
    // The limit itself is allowed, so 4000000 passes and one more does not.
    QTest::newRow("baud too high") << baud << "4000001" << false << false;
    // Twenty nines exceed even 64 bits, so the check must refuse the number and not let it wrap
    // round to a smaller one.
    QTest::newRow("baud of twenty digits") << baud << "99999999999999999999" << false << false;
    // Zero is not a speed, but it counts as unfinished, not wrong. The same goes for an empty box.
    QTest::newRow("baud 0 on the way") << baud << "0" << false << true;
    QTest::newRow("negative baud") << baud << "-2400" << false << false;
    QTest::newRow("baud with a blank inside") << baud << "38 400" << false << false;
    QTest::newRow("baud as a fraction") << baud << "2400.5" << false << false;
    QTest::newRow("nothing typed") << baud << "" << false << true;
    QTest::newRow("data bits 5") << data << "5" << true << false;
    QTest::newRow("data bits 9") << data << "9" << false << false;
    QTest::newRow("data bits 16") << data << "16" << false << false;
    QTest::newRow("parity letter") << parity << "e" << true << false;
    QTest::newRow("parity name") << parity << "Space" << true << false;
    // The beginning of a name is enough, in any case of letters, so "ma" is accepted and not
    // merely unfinished.
    QTest::newRow("start of a parity name") << parity << "ma" << true << false;
    QTest::newRow("no parity") << parity << "X" << false << false;
    // The text starts with a whole parity name but goes on past it, which is refused.
    QTest::newRow("parity name and more") << parity << "Nonesuch" << false << false;
    QTest::newRow("stop bits 1.5") << stop << "1.5" << true << false;
    // "1." can still become 1.5, so it is unfinished, whereas no further key could mend "3".
    QTest::newRow("stop bits on the way to 1.5") << stop << "1." << false << true;
    QTest::newRow("stop bits 3") << stop << "3" << false << false;
}

void TestLineSetup::fieldCheck() {
    QFETCH(LineField, field);
    QFETCH(QString, text);
    QFETCH(bool, acceptable);
    QFETCH(bool, unfinished);
    const QString problem = LineFieldProblem(field, text);
    QCOMPARE(problem.isEmpty(), acceptable);
    // A refusal has to quote the text without its outer blanks. For an empty box that means an
    // empty pair of quotes.
    if (!acceptable) QVERIFY2(problem.contains(u'"' + text.trimmed() + u'"'), qPrintable(problem));
    QCOMPARE(LineFieldUnfinished(field, text), unfinished);
}

// Cut to 16 bits, 115200 would become 49664 and 4000000 would become 2304, so the larger rows show
// at once if a narrow type creeps in.
void TestLineSetup::startupReadsWideSettings_data() {
    QTest::addColumn<QString>("baud");
    QTest::addColumn<int>("baudRate");
    QTest::newRow("38400") << "38400" << 38400;
    QTest::newRow("115200") << "115200" << 115200;
    QTest::newRow("4000000") << "4000000" << 4000000;
}

// The speed reaches the serial control as stored, and no message comes up.
void TestLineSetup::startupReadsWideSettings() {
    QFETCH(QString, baud);
    QFETCH(int, baudRate);
    Harness h;
    h.ini().writeString("Modem", "Baud", baud);
    fmCalNst* m = startQuietly(h);
    QVERIFY(m);
    QCOMPARE(m->modemLine()->settings().baudRate, baudRate);
    QVERIFY(!m->modemLine()->configFailed());
    // The control holds the settings as one text, so they are parsed back to compare the speed
    // alone.
    QCOMPARE(parseLineSettings(h.modem().settings())->baudRate, baudRate);
    QVERIFY(h.modem().portOpen());
}

// Settings the real serial control refuses: the message names them and the device, not a port
// that is missing. Data bits of 65544 would read as 8 in 16 bits.
void TestLineSetup::refusedSettingsNameThemselves() {
    // Each round stores a single bad value, and the other parts of the text in the message come
    // from the defaults: a baud rate of 0 gives 0,N,8,1.
    for (const auto& [key, value, message] :
         {std::tuple{"Baud", "0", "The line settings 0,N,8,1 are not accepted by /dev/ttyS0"},
          std::tuple{"DataBits", "65544",
                     "The line settings 2400,N,65544,1 are not accepted by /dev/ttyS0"}}) {
        Harness h;
        h.ini().writeString("Modem", key, value);
        h.ini().writeString("Ports", "Com1", "/dev/ttyS0");
        // The real serial control replaces the scripted one, because its refusal is what is
        // tested. It reads the device for Com1 from the same settings, and it must be in place
        // before the start opens the port.
        QtSerialControl comm(&h.ini());
        h.platform().comm = &comm;
        // startQuietly would not do here: it clears the messages of the start, which are the ones
        // examined below.
        fmCalNst* m = h.start();
        QVERIFY(m);
        QVERIFY(m->modemLine()->configFailed());
        QVERIFY(!h.dialogs().messages().isEmpty());
        QCOMPARE(h.dialogs().messages().first().text, QString::fromLatin1(message));
        QCOMPARE(h.dialogs().messages().first().icon, MsgIcon::Stop);
        for (const MessageBoxRequest& box : h.dialogs().messages())
            QVERIFY2(!box.text.startsWith("Com 1"), qPrintable(box.text));
        // The program is stopped while comm still exists. comm was declared after the harness and
        // so is destroyed before it, and the platform would otherwise be left with a dangling
        // pointer.
        h.stop();
    }
}

// What was typed stays as typed, whatever it is; what cannot be a line setting is not stored,
// the stored value stays, and one message names each.
void TestLineSetup::dialogKeepsWhatWasTyped() {
    Harness h;
    h.ini().writeString("Modem", "Baud", "9600");
    fmCalNst* m = startQuietly(h);
    QVERIFY(m);
    m->ShowSetupDialog(false);
    // The pointer turns null when the dialog is deleted, which lets the test wait for that after
    // close().
    QPointer<fmCommSettings> dlg = m->commSettings();
    QVERIFY(dlg);
    // The texts and the boxes below are paired by position, so both lists must keep the same
    // order.
    const QStringList typed = {"3x8;4&0W0", "97", "Q;Od", "3,1.5"};
    const QList<QComboBox*> boxes = {dlg->controls().cbBaud, dlg->controls().cbDataBits,
                                     dlg->controls().cbParity, dlg->controls().cbStopBits};
    for (int i = 0; i < boxes.size(); ++i) {
        typeInto(boxes[i], typed[i]);
        // Checked straight after typing: the box neither blocks a key nor corrects the text, and
        // judgement waits until the dialog closes.
        QCOMPARE(boxes[i]->currentText(), typed[i]);
    }
    dlg->close();
    QTRY_VERIFY(!dlg);
    QCOMPARE(h.ini().readString("Modem", "Baud", ""), QStringLiteral("9600"));
    for (const char* key : {"DataBits", "Parity", "StopBits"})
        QCOMPARE(h.ini().readString("Modem", key, "<none>"), QStringLiteral("<none>"));
    // Four refused values share one message box, so each must be found quoted in the same text.
    QCOMPARE(h.dialogs().messages().size(), 1);
    const QString text = h.dialogs().messages().first().text;
    for (const QString& t : typed)
        QVERIFY2(text.contains(u'"' + t + u'"'), qPrintable(text));
}

// Typing stopped half-way: that value is not stored, the stored one stays, and the dialog says
// why; an emptied box keeps the stored value without a word.
void TestLineSetup::dialogStoresNoRefusedValue() {
    Harness h;
    h.ini().writeString("Modem", "Baud", "9600");
    h.ini().writeString("Modem", "StopBits", "2");
    h.ini().writeString("Modem", "DataBits", "7");
    fmCalNst* m = startQuietly(h);
    QVERIFY(m);
    m->ShowSetupDialog(false);
    QPointer<fmCommSettings> dlg = m->commSettings();
    QVERIFY(dlg);
    // "0" and "1." are the unfinished cases of fieldCheck. They are tolerated while typing, but
    // closing the dialog treats them as refused.
    typeInto(dlg->controls().cbBaud, "0");
    typeInto(dlg->controls().cbStopBits, "1.");
    dlg->controls().cbDataBits->lineEdit()->clear();
    dlg->close();
    QTRY_VERIFY(!dlg);
    QCOMPARE(h.ini().readString("Modem", "Baud", ""), QStringLiteral("9600"));
    QCOMPARE(h.ini().readString("Modem", "StopBits", ""), QStringLiteral("2"));
    // The emptied box leaves the 7 in place, and the message compared below does not mention data
    // bits.
    QCOMPARE(h.ini().readString("Modem", "DataBits", ""), QStringLiteral("7"));
    QCOMPARE(h.dialogs().messages().size(), 1);
    // The whole text is compared, so the order counts too: one line for each refused value, the
    // baud rate before the stop bits.
    QCOMPARE(
        h.dialogs().messages().first().text,
        QStringLiteral("The baud rate \"0\" was not stored: a baud rate is a whole number from "
                       "1 to 4000000.\nThe stop bits \"1.\" were not stored: stop bits are 1, "
                       "1.5 or 2."));
}

QTEST_MAIN(TestLineSetup)
#include "test_linesetup.moc"
