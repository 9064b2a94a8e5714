// Phone links: what a tel:, callto: or sip: link may hold, and which service of a folder it names.
#include "core/phonelink.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds the table by position: entry i of convertFrom is replaced by entry i of convertTo, so the
// two lists must grow in step. The strings of letters and digits are both 26 long for the same
// reason; P, Q, R and S share 7, and W, X, Y and Z share 9.
ConversionTable keypadTable() {
    ConversionTable table;
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const QString digits = QStringLiteral("22233344455566677778889999");
    for (int i = 0; i < letters.size(); ++i) {
        table.convertFrom << letters.mid(i, 1);
        table.convertTo << digits.mid(i, 1);
    }
    // The digits stand for themselves, so that a number mixing letters and digits can be converted
    // through this one table.
    for (int d = 0; d <= 9; ++d) {
        table.convertFrom << QString::number(d);
        table.convertTo << QString::number(d);
    }
    return table;
}

// Writes a small service file into the current directory when name is a bare file name, so the
// caller has to change directory first. The name doubles as the first quoted field, and the number
// is the second field of the first line.
void writeService(const QString& name, const QString& number) {
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Both values go in through one arg() call, which fills the two markers in a single pass; a
    // percent sign inside the name could not be taken for the second marker.
    file.write(QStringLiteral("\"%1\",\"%2\",\"none.abc\",\"buttons.bmp\"\r\n"
                              "0,\"Main menu\",\"1\",0,0,0,0\r\n")
                   .arg(name, number)
                   .toLatin1());
}

} // namespace

// Qt Test runs the private slots in the order of their declaration and calls a test once for each
// row of the slot with the same name plus _data. A renamed test therefore needs its data slot
// renamed too.
class TestPhoneLink : public QObject {
    Q_OBJECT
private slots:
    void links_data();
    void links();
    void matches_data();
    void matches();
    void numberToDial_data();
    void numberToDial();
    void folderService();
};

// An accepted row has an empty refusal and the number as it must come out, with its separators and
// letters still in place. A refused row leaves the number empty and gives a piece of the message
// instead.
void TestPhoneLink::links_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("number");  // empty: refused
    QTest::addColumn<QString>("refusal"); // a part of the message

    QTest::newRow("international") << "tel:+1-555-0101"
                                   << "+1-555-0101"
                                   << "";
    QTest::newRow("national") << "tel:555-0101"
                              << "555-0101"
                              << "";
    QTest::newRow("scheme in capitals") << "TEL:5550101"
                                        << "5550101"
                                        << "";
    QTest::newRow("callto") << "callto:5550101"
                            << "5550101"
                            << "";
    QTest::newRow("callto with slashes") << "callto://+15550101"
                                         << "+15550101"
                                         << "";
    QTest::newRow("sip") << "sip:5550101@pbx.example.org"
                         << "5550101"
                         << "";
    // The number is just the user part before the "@". Host, port and the parameter after the host
    // are dropped, so a semicolon is fine there although it is refused inside the number.
    QTest::newRow("sip with port and parameters")
        << "SIP:+15550101@pbx.example.org:5060;transport=udp"
        << "+15550101"
        << "";
    QTest::newRow("sip user with commands") << "sip:555;&F&W@pbx.example.org"
                                            << ""
                                            << "contains \";\", which is not a dial character";
    // %0D%0A is an escaped carriage return and line feed. Once decoded it would end a modem
    // command line and leave ATZ as a command of its own, so the link has to be refused.
    QTest::newRow("sip user with a line end") << "sip:555%0D%0AATZ@pbx.example.org"
                                              << ""
                                              << "not a dial character";
    // Escapes are decoded before the characters are judged: %20 becomes a blank, which is allowed
    // and stays in the number.
    QTest::newRow("escaped blanks") << "tel:+1%20(555)%200101"
                                    << "+1 (555) 0101"
                                    << "";
    QTest::newRow("keypad letters") << "tel:1-800-FLOWERS"
                                    << "1-800-FLOWERS"
                                    << "";
    QTest::newRow("modem commands") << "tel:555;&F&W"
                                    << ""
                                    << "contains \";\", which is not a dial character";
    // The counterpart of the row above with the semicolon written as %3B. A check on the undecoded
    // text would miss it, so this row pins down the order: decode first, then check.
    QTest::newRow("escaped semicolon") << "tel:555%3B%26W"
                                       << ""
                                       << "contains \";\", which is not a dial character";
    QTest::newRow("a parameter") << "tel:5550101;ext=12"
                                 << ""
                                 << "\";\"";
    QTest::newRow("line end") << "tel:555%0D%0AATZ"
                              << ""
                              << "not a dial character";
    // A plus is accepted at the front, as the first row shows, but not again further on.
    QTest::newRow("a second plus") << "tel:+1+5550101"
                                   << ""
                                   << "\"+\"";
    QTest::newRow("no number") << "tel:"
                               << ""
                               << "it holds no number";
    // The text after the scheme is not empty here, yet it holds no digit or letter to dial, so the
    // answer is the same as for a bare "tel:".
    QTest::newRow("only separators") << "tel:--"
                                     << ""
                                     << "it holds no number";
}

// Even the rows that are refused must pass IsPhoneLink: the scheme alone makes a phone link, and
// ReadPhoneLink then decides on what follows it.
void TestPhoneLink::links() {
    QFETCH(QString, link);
    QFETCH(QString, number);
    QFETCH(QString, refusal);
    QVERIFY(IsPhoneLink(link));
    const PhoneLink read = ReadPhoneLink(link, keypadTable());
    if (refusal.isEmpty()) {
        QVERIFY2(read.ok(), qPrintable(read.problem));
        QCOMPARE(read.number, number);
    } else {
        QVERIFY(!read.ok());
        // The message quotes the link as it was written, escapes included. Another arg() chained
        // after this one would misread a link such as "tel:555%3B%26W", whose %3 looks like a
        // place marker.
        QVERIFY2(read.problem.startsWith(QStringLiteral("The link %1 was not opened: ").arg(link)),
                 qPrintable(read.problem));
        QVERIFY2(read.problem.contains(refusal), qPrintable(read.problem));
    }
}

// The link column holds bare numbers without a scheme, the form in which ReadPhoneLink hands them
// out. Country and prefix fill the NumberMatchRules; an empty string means that the value is not
// set.
void TestPhoneLink::matches_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("match");

    QTest::newRow("same digits") << "5550101"
                                 << "5550101"
                                 << ""
                                 << "" << true;
    QTest::newRow("separators and blanks") << "555-0101"
                                           << "(555) 01.01"
                                           << ""
                                           << "" << true;
    QTest::newRow("own country code") << "+1-555-0101"
                                      << "5550101"
                                      << "1"
                                      << "" << true;
    QTest::newRow("another country") << "+44-555-0101"
                                     << "5550101"
                                     << "1"
                                     << "" << false;
    // With no country set, the digits in front of the file's number may be a country code of up to
    // three digits. Here 15550101 ends in 5550101 and leaves 1; the next two rows mark the limit,
    // as 358 still passes and 3581 does not.
    QTest::newRow("code unknown, taken for the line's") << "+1-555-0101"
                                                        << "5550101"
                                                        << ""
                                                        << "" << true;
    QTest::newRow("code unknown, three digits") << "+358 5550101"
                                                << "5550101"
                                                << ""
                                                << "" << true;
    QTest::newRow("code unknown, not four digits") << "+3581 5550101"
                                                   << "5550101"
                                                   << ""
                                                   << "" << false;
    // The country code is taken off the file's number as well, so it does not matter which side is
    // written internationally.
    QTest::newRow("file written internationally") << "555 0101"
                                                  << "+1 555 0101"
                                                  << "1"
                                                  << "" << true;
    QTest::newRow("dial prefix in the link") << "9,5550101"
                                             << "5550101"
                                             << ""
                                             << "9," << true;
    QTest::newRow("dial prefix in the file") << "5550101"
                                             << "9,555-0101"
                                             << ""
                                             << "9," << true;
    QTest::newRow("another number") << "5550102"
                                    << "5550101"
                                    << ""
                                    << "" << false;
    // The link has no plus, so there is no country code to allow for and a matching tail is not
    // enough: 0101 must not find 5550101.
    QTest::newRow("a part of the number") << "0101"
                                          << "5550101"
                                          << ""
                                          << "" << false;
    // Letters are turned into digits by the keypad table before the comparison: HOLLY gives 46559,
    // and both sides become 180046559 whatever their grouping.
    QTest::newRow("keypad letters") << "1-800-HOLLY"
                                    << "1800-465-59"
                                    << ""
                                    << "" << true;
    QTest::newRow("file without number") << "5550101"
                                         << ""
                                         << ""
                                         << "" << false;
}

void TestPhoneLink::matches() {
    QFETCH(QString, link);
    QFETCH(QString, file);
    QFETCH(QString, country);
    QFETCH(QString, prefix);
    QFETCH(bool, match);
    const NumberMatchRules rules{country, prefix};
    QCOMPARE(NumbersMatch(link, file, rules, keypadTable()), match);
}

// Unlike the comparison, the number to dial keeps the separators it was written with. Only the
// line's own country code is removed and the dial prefix added.
void TestPhoneLink::numberToDial_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("dial");

    QTest::newRow("national") << "555-0101"
                              << "1"
                              << ""
                              << "555-0101";
    // The separator after the removed code goes with it: "+1-555-0101" becomes "555-0101", not
    // "-555-0101".
    QTest::newRow("own country code") << "+1-555-0101"
                                      << "1"
                                      << ""
                                      << "555-0101";
    QTest::newRow("own code, blanks") << "+1 555 0101"
                                      << "1"
                                      << ""
                                      << "555 0101";
    QTest::newRow("another country") << "+44 20 7946 0000"
                                     << "1"
                                     << ""
                                     << "+44 20 7946 0000";
    QTest::newRow("dial prefix") << "555-0101"
                                 << ""
                                 << "9,"
                                 << "9,555-0101";
    // A number that already starts with the prefix must not get it twice, or the line would dial
    // 9,9,555-0101.
    QTest::newRow("dial prefix there") << "9,555-0101"
                                       << ""
                                       << "9,"
                                       << "9,555-0101";
}

void TestPhoneLink::numberToDial() {
    QFETCH(QString, link);
    QFETCH(QString, country);
    QFETCH(QString, prefix);
    QFETCH(QString, dial);
    QCOMPARE(LinkNumberToDial(link, NumberMatchRules{country, prefix}), dial);
}

// The first matching file of the folder, in the folder's order; nothing for no match.
void TestPhoneLink::folderService() {
    QTemporaryDir dir;
    // FindServiceForNumber is given no folder, so the test makes the temporary one current and
    // remembers the old one to go back to.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    writeService(QStringLiteral("bank.svm"), QStringLiteral("555-0142"));
    // This number and the one of doctor.svm have the same digits, 5550101, so the search has two
    // candidates and the expected clinic.svm proves which comes first.
    writeService(QStringLiteral("clinic.svm"), QStringLiteral("(555) 0101"));
    writeService(QStringLiteral("doctor.svm"), QStringLiteral("555 0101"));
    // A service without a number must never be the answer; the search for 5550199 below would show
    // it if an empty number matched.
    writeService(QStringLiteral("empty.svm"), QString());
    const NumberMatchRules rules{QStringLiteral("1"), QString()};
    QCOMPARE(FindServiceForNumber(QStringLiteral("+1-555-0101"), rules),
             QStringLiteral("clinic.svm"));
    QCOMPARE(FindServiceForNumber(QStringLiteral("5550142"), rules), QStringLiteral("bank.svm"));
    QCOMPARE(FindServiceForNumber(QStringLiteral("5550199"), rules), QString());
    // Leaves the temporary folder before dir goes out of scope and deletes it.
    QVERIFY(QDir::setCurrent(before));
}

// Nothing here needs a window system, so the guiless main is enough. The .moc include below is
// needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestPhoneLink)
#include "test_phonelink.moc"
