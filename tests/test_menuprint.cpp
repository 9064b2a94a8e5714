// A menu on paper: the PDF the dialer, the editor and --export-pdf write, read back by its
// text (pdftotext) as a reader of the paper would read it.
#include "support/scripteddialogs.h"
#include "support/testsupport.h"
#include "ui/app/mainwindow.h"
#include "ui/dialer/phone.h"
#include "ui/editor/service.h"

#include <QAction>
#include <QTimer>
#include <QDialog>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using testsupport::Harness;
using testsupport::PhoneEntry;

namespace {

const QList<PhoneEntry> BankMenu{
    {0, "Account services", "1", 0, 0, 66},
    {1, "Enter card number", "1,,40213579#", 0, 0, 67},
    {1, "Enter PIN", "2468#", 0, 0, 70, 0, true},
    {2, "Available balance", "1", 0, 0, 19},
    {2, "Previous menu", "9", 1, 0, 14},
    {1, "Transfer between accounts", "2", 0, 0, 34},
    {0, "Speak to a representative", "0", 0, 0, 24},
    // Ligatures would turn "ffi" into one sign that neither search nor copying can read.
    {0, "Office hours, first floor", "3", 0, 0, 25},
    {0, "Goodbye", "#", 0, 1, 50},
};

QString toolPath(const char* name) {
    return QStandardPaths::findExecutable(QLatin1String(name));
}

// The PDF's text, line by line, in reading order; empty lines dropped.
QStringList pdfLines(const QString& pdf) {
    QProcess tool;
    tool.start(toolPath("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0) return {};
    QStringList lines;
    for (const QString& line : QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n'))
        if (!line.trimmed().isEmpty()) lines << line.simplified();
    return lines;
}

// What pdfinfo or pdfimages says about the file.
QString pdfTool(const char* name, const QString& pdf, const QStringList& options = {}) {
    QProcess tool;
    tool.start(toolPath(name), options + QStringList{pdf});
    tool.waitForFinished(30000);
    return QString::fromUtf8(tool.readAllStandardOutput());
}

struct Run {
    int exitCode = -1;
    QString errors;
};

Run exportPdf(const QString& folder, const QStringList& arguments,
              const QString& locale = QStringLiteral("C")) {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No display and no platform chosen: the export must not need either.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("LC_ALL"), locale);
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(folder);
    program.start(qEnvironmentVariable("CALLNEST_BIN"),
                  QStringList{QStringLiteral("--export-pdf")} + arguments);
    if (!program.waitForFinished(60000)) program.kill();
    return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
            QString::fromLocal8Bit(program.readAllStandardError())};
}

// The line of lines that holds the description, from index from on; -1 when none does.
int lineOf(const QStringList& lines, const QString& description, int from = 0) {
    for (int i = from; i < lines.size(); ++i)
        if (lines[i].contains(description)) return i;
    return -1;
}

// Every entry in outline order, each on its own line with its keys, the secret one with
// "••••" and its digits nowhere; the header before them.
void checkBankText(const QStringList& lines, const QString& service) {
    QVERIFY2(!lines.isEmpty(), "no text in the PDF (is pdftotext from poppler-utils there?)");
    QCOMPARE(lines.value(0), service);
    QVERIFY2(lines.value(1).contains(QStringLiteral("Number: 555-0142")),
             qPrintable(lines.join('\n')));
    int at = 1;
    for (const PhoneEntry& entry : BankMenu) {
        const int line = lineOf(lines, entry.description, at + 1);
        QVERIFY2(line > at,
                 qPrintable(entry.description + " out of order in\n" + lines.join('\n')));
        const QString keys = entry.secret ? QStringLiteral("••••") : entry.command;
        QVERIFY2(lines[line].contains(entry.description + QLatin1Char(' ') + keys),
                 qPrintable(lines[line]));
        at = line;
    }
    const QString text = lines.join(u'\n');
    QVERIFY2(!text.contains(QStringLiteral("2468")), qPrintable(text));
    // The path from the top menu: the secret step hidden in it too.
    QVERIFY2(lines[lineOf(lines, "Available balance")].endsWith(QStringLiteral("1 › •••• › 1")),
             qPrintable(lines[lineOf(lines, "Available balance")]));
    QVERIFY(lines[lineOf(lines, "Previous menu")].contains(QStringLiteral("(back)")));
    QVERIFY(lines[lineOf(lines, "Goodbye")].contains(QStringLiteral("(hangs up)")));
}

} // namespace

class TestMenuPrint : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void commandLineWritesTheMenu();
    void pageSizeFollowsTheLocale_data();
    void pageSizeFollowsTheLocale();
    void commandLineFailures_data();
    void commandLineFailures();
    void dialerExportsItsService();
    void editorExportsWhatItShows();
    void printGoesThroughThePlugIn();
};

void TestMenuPrint::initTestCase() {
    for (const char* tool : {"pdftotext", "pdfinfo", "pdfimages"})
        QVERIFY2(!toolPath(tool).isEmpty(), "poppler-utils is needed (tools/setup.sh)");
}

void TestMenuPrint::commandLineWritesTheMenu() {
    QTemporaryDir dir;
    QFile file(dir.filePath("bank.svm"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(testsupport::phoneFile("Riverside Bank", "555-0142", BankMenu));
    file.close();
    // The strip comes from the program's folders when the phone file's folder has none.
    const Run run = exportPdf(dir.path(), {"menu.pdf", "bank.svm"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    checkBankText(pdfLines(dir.filePath("menu.pdf")), "Riverside Bank");
    // Each entry's button picture (the list has two heading lines).
    const QStringList images =
        pdfTool("pdfimages", dir.filePath("menu.pdf"), {"-list"}).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(images.size() - 2, int(BankMenu.size()));
}

void TestMenuPrint::pageSizeFollowsTheLocale_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("size");
    QTest::newRow("United States") << "en_US.UTF-8"
                                   << "(letter)";
    QTest::newRow("Germany") << "de_DE.UTF-8"
                             << "(A4)";
}

void TestMenuPrint::pageSizeFollowsTheLocale() {
    QFETCH(QString, locale);
    QFETCH(QString, size);
    QTemporaryDir dir;
    QFile file(dir.filePath("bank.svm"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(testsupport::phoneFile("Riverside Bank", "555-0142", BankMenu));
    file.close();
    QCOMPARE(exportPdf(dir.path(), {"menu.pdf", "bank.svm"}, locale).exitCode, 0);
    const QString info = pdfTool("pdfinfo", dir.filePath("menu.pdf"));
    QVERIFY2(info.contains(QRegularExpression("Page size:.*" + QRegularExpression::escape(size))),
             qPrintable(info));
}

void TestMenuPrint::commandLineFailures_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("no phone file")
        << QStringList{"menu.pdf", "absent.svm"} << 1 << "Can't open file: absent.svm";
    QTest::newRow("a folder for the phone file")
        << QStringList{"menu.pdf", "."} << 1 << "Can't open file: .";
    QTest::newRow("no such folder for the PDF")
        << QStringList{"no/such/menu.pdf", "bank.svm"} << 1 << "Can't write file: no/such/menu.pdf";
    QTest::newRow("the phone file missing")
        << QStringList{"menu.pdf"} << 2 << "needs the PDF file and the phone file";
}

// A failure says why and leaves an earlier PDF as it was.
void TestMenuPrint::commandLineFailures() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QFile file(dir.filePath("bank.svm"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(testsupport::phoneFile("Riverside Bank", "555-0142", BankMenu));
    file.close();
    QFile old(dir.filePath("menu.pdf"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("earlier");
    old.close();
    const Run run = exportPdf(dir.path(), arguments);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("earlier"));
}

void TestMenuPrint::dialerExportsItsService() {
    Harness h;
    h.writeFile("bank.svm", testsupport::phoneFile("Riverside Bank", "555-0142", BankMenu));
    h.copyFromSource("resources/data/buttons.bmp");
    fmCalNst* m = h.start("bank.svm");
    QVERIFY(m);
    fmPhone* dialer = m->dialerWindows()[0];
    QVERIFY(dialer);
    emit dialer->fileMenu()->aboutToShow();
    QVERIFY(testsupport::menuItem(dialer->fileMenu(), QStringLiteral("&Print…"))->isEnabled());
    QVERIFY(
        testsupport::menuItem(dialer->fileMenu(), QStringLiteral("&Export as PDF…"))->isEnabled());

    h.dialogs().queueFile(h.path("paper.pdf"));
    testsupport::menuItem(dialer->fileMenu(), QStringLiteral("&Export as PDF…"))->trigger();
    QCOMPARE(h.dialogs().fileRequests().size(), 1);
    const FileDialogRequest asked = h.dialogs().fileRequests()[0];
    QCOMPARE(asked.fileName, QStringLiteral("bank.pdf"));
    QCOMPARE(asked.defaultExt, QStringLiteral("pdf"));
    checkBankText(pdfLines(h.path("paper.pdf")), "Riverside Bank");

    // A PDF that cannot be written is a message, not a lost file.
    h.dialogs().queueFile(h.path("no/such/paper.pdf"));
    testsupport::menuItem(dialer->fileMenu(), QStringLiteral("&Export as PDF…"))->trigger();
    QCOMPARE(h.dialogs().messages().size(), 1);
    QVERIFY2(h.dialogs().messages()[0].text.startsWith(
                 "Can't write file: " + h.path("no/such/paper.pdf") + " ("),
             qPrintable(h.dialogs().messages()[0].text));
}

// The editor prints the file as it would save it now: the edits not yet saved.
void TestMenuPrint::editorExportsWhatItShows() {
    Harness h;
    h.writeFile("bank.svm", testsupport::phoneFile("Riverside Bank", "555-0142", BankMenu));
    fmCalNst* m = h.start("bank.svm");
    QVERIFY(m);
    m->setFileToOpen(QStringLiteral("bank.svm"));
    fmService* editor = m->openServiceEditor();
    QVERIFY(editor);
    editor->controls().txService->setText(QStringLiteral("Riverside Bank (new menu)"));
    h.dialogs().queueFile(h.path("edited.pdf"));
    testsupport::menuItem(editor->fileMenu(), QStringLiteral("&Export as PDF…"))->trigger();
    checkBankText(pdfLines(h.path("edited.pdf")), "Riverside Bank (new menu)");
}

// File > Print loads the print plug-in and shows its dialog (cancelled here); a program
// installed without the plug-in says so in a message. The missing one first: once loaded, the
// plug-in stays.
void TestMenuPrint::printGoesThroughThePlugIn() {
    Harness h;
    h.writeFile("bank.svm", testsupport::phoneFile("Riverside Bank", "555-0142", BankMenu));
    fmCalNst* m = h.start("bank.svm");
    QVERIFY(m);
    fmPhone* dialer = m->dialerWindows()[0];
    QVERIFY(dialer);
    QAction* print = testsupport::menuItem(dialer->fileMenu(), QStringLiteral("&Print…"));

    const QByteArray plugin = qgetenv("CALLNEST_PRINT_PLUGIN");
    QVERIFY2(!plugin.isEmpty(), "the tests name the plug-in they load");
    qputenv("CALLNEST_PRINT_PLUGIN", "/nonexistent/libcallnest-print.so");
    print->trigger();
    qputenv("CALLNEST_PRINT_PLUGIN", plugin);
    QCOMPARE(h.dialogs().messages().size(), 1);
    QCOMPARE(h.dialogs().messages()[0].text,
             QStringLiteral("Printing is not installed (libcallnest-print.so)"));

    QString shown;
    QTimer::singleShot(0, this, [&shown] {
        QTRY_VERIFY(qobject_cast<QDialog*>(QApplication::activeModalWidget()));
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        shown = QString::fromLatin1(dialog->metaObject()->className()) + u' ' +
                dialog->windowTitle();
        dialog->reject();
    });
    print->trigger();
    QCOMPARE(shown, QStringLiteral("QPrintDialog Print"));
    QCOMPARE(h.dialogs().messages().size(), 1);
}

QTEST_MAIN(TestMenuPrint)
#include "test_menuprint.moc"
