// Phone links opened in the program: at start-up, and handed over to the running copy. The
// service whose number matches becomes the chosen one, else the number waits in a dialer's
// number box; nothing is dialled before Pick Up; a link holding modem commands is refused.
#include "ui/app/mainwindow.h"
#include "core/dialfilter.h"
#include "ui/dialer/phone.h"
#include "line/line.h"
#include "platform/localinstanceguard.h"
#include "core/profilefile.h"
#include "support/scripteddialogs.h"
#include "support/scriptedmodem.h"
#include "support/testsupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using testsupport::Harness;
using testsupport::PhoneEntry;

namespace {

void writeFolder(Harness& h) {
    const QList<PhoneEntry> menu{{0, "Main menu", "1"}};
    h.writeFile("bank.svm", testsupport::phoneFile("Riverside Bank", "555-0142", menu));
    h.writeFile("clinic.svm", testsupport::phoneFile("Clinic", "(555) 0101", menu));
    h.writeFile("library.svm", testsupport::phoneFile("Library", "555 0199", menu));
    h.ini().writeString("Modem", "CountryCode", "1");
}

// The lines sent to the modem that would dial.
QStringList dialLines(Harness& h) {
    QStringList dials;
    for (const QString& line : h.modem().writtenLines())
        if (CommandDials(line)) dials << line;
    return dials;
}

QStringList messages(Harness& h) {
    QStringList texts;
    for (const MessageBoxRequest& m : h.dialogs().messages())
        texts << m.text;
    return texts;
}

} // namespace

class TestLinkOpen : public QObject {
    Q_OBJECT
private slots:
    void atStartUp_data();
    void atStartUp();
    void pickUpDialsTheLinksNumber();
    void runningCopy_data();
    void runningCopy();
    void inACallANewDialerOpens();
    void desktopHandsTheLinkToTheRunningCopy();
    void folderWithoutPhoneFiles();
    void fileNamedLikeALink();
};

void TestLinkOpen::atStartUp_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("service"); // the chosen service
    QTest::addColumn<QString>("number");  // what the number box shows
    QTest::addColumn<QString>("message"); // a part of the one message; empty: none

    QTest::newRow("own country code") << "tel:+1-555-0101"
                                      << "Clinic"
                                      << "(555) 0101"
                                      << "";
    QTest::newRow("national, blanks") << "tel:555%200199"
                                      << "Library"
                                      << "555 0199"
                                      << "";
    QTest::newRow("callto") << "callto:5550142"
                            << "Riverside Bank"
                            << "555-0142"
                            << "";
    QTest::newRow("no match") << "tel:+1-555-0177"
                              << "Riverside Bank"
                              << "555-0177"
                              << "";
    QTest::newRow("another country") << "tel:+44-20-7946-0000"
                                     << "Riverside Bank"
                                     << "+44-20-7946-0000"
                                     << "";
    QTest::newRow("modem commands")
        << "tel:555;&F&W"
        << "Riverside Bank"
        << "555-0142"
        << "The link tel:555;&F&W was not opened: the number 555;&F&W contains \";\", "
           "which is not a dial character.";
}

void TestLinkOpen::atStartUp() {
    QFETCH(QString, link);
    QFETCH(QString, service);
    QFETCH(QString, number);
    QFETCH(QString, message);
    Harness h;
    writeFolder(h);
    fmCalNst* m = h.start(link);
    QVERIFY(m);
    testsupport::drainEvents();
    QCOMPARE(m->dialerWindows().size(), 1);
    fmPhone* dialer = m->dialerWindows()[0];
    QVERIFY(dialer);
    QCOMPARE(dialer->controls().cbService->currentText(), service);
    QCOMPARE(dialer->controls().cbService->count(), 3);
    QCOMPARE(dialer->controls().txNumber->text(), number);
    const QStringList shown = messages(h);
    if (message.isEmpty())
        QVERIFY2(shown.isEmpty(), qPrintable(shown.join('\n')));
    else
        QCOMPARE(shown, QStringList{message});
    QCOMPARE(dialLines(h), QStringList());
    QVERIFY(!m->line().isOffHook());
}

// The number a link leaves in the box is what Pick Up dials, and only then.
void TestLinkOpen::pickUpDialsTheLinksNumber() {
    Harness h;
    writeFolder(h);
    h.ini().writeString("Modem", "Prefix", "9,");
    fmCalNst* m = h.start("tel:+1 555 0177");
    QVERIFY(m);
    fmPhone* dialer = m->dialerWindows()[0];
    QVERIFY(dialer);
    QCOMPARE(dialer->controls().txNumber->text(), QStringLiteral("9,555 0177"));
    QCOMPARE(dialLines(h), QStringList());
    dialer->ToggleHook();
    testsupport::drainEvents();
    const QStringList dials = dialLines(h);
    QCOMPARE(dials.size(), 1);
    QCOMPARE(dials[0], QStringLiteral("ATDT9,555 0177;"));
}

void TestLinkOpen::runningCopy_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("refused");
    QTest::newRow("match") << "tel:+1-555-0101"
                           << "Clinic"
                           << "(555) 0101" << false;
    QTest::newRow("no match") << "callto://5550177"
                              << "Riverside Bank"
                              << "5550177" << false;
    QTest::newRow("refused") << "tel:5550101%3BZ"
                             << "Riverside Bank"
                             << "555-0142" << true;
}

// A later copy hands its link to the running one, whose active dialer takes it.
void TestLinkOpen::runningCopy() {
    QFETCH(QString, link);
    QFETCH(QString, service);
    QFETCH(QString, number);
    QFETCH(bool, refused);
    Harness h;
    writeFolder(h);
    fmCalNst* m = h.start();
    QVERIFY(m);
    fmPhone* dialer = m->dialerWindows()[0];
    QVERIFY(dialer);
    QCOMPARE(dialer->controls().cbService->currentText(), QStringLiteral("Riverside Bank"));

    LocalInstanceGuard later(h.instanceName());
    QVERIFY(later.anotherIsRunning(link));
    if (refused) {
        QTRY_COMPARE(h.dialogs().messages().size(), 1);
        QVERIFY2(messages(h)[0].startsWith(
                     "The link tel:5550101%3BZ was not opened: the number 5550101;Z"),
                 qPrintable(messages(h)[0]));
    } else {
        QTRY_COMPARE(dialer->controls().txNumber->text(), number);
        QVERIFY2(messages(h).isEmpty(), qPrintable(messages(h).join('\n')));
    }
    QCOMPARE(dialer->controls().cbService->currentText(), service);
    QCOMPARE(m->dialerWindows().size(), 1);
    QCOMPARE(dialLines(h), QStringList());
}

// A dialer in a call keeps its service: the link's goes to a dialer of its own.
void TestLinkOpen::inACallANewDialerOpens() {
    Harness h;
    writeFolder(h);
    fmCalNst* m = h.start();
    QVERIFY(m);
    fmPhone* first = m->dialerWindows()[0];
    first->ToggleHook();
    testsupport::drainEvents();
    QVERIFY(m->line().isOffHook());
    const qsizetype dialled = dialLines(h).size();

    LocalInstanceGuard later(h.instanceName());
    QVERIFY(later.anotherIsRunning("tel:5550101"));
    QTRY_COMPARE(m->dialerWindows().size(), 2);
    fmPhone* second = m->dialerWindows()[1];
    QVERIFY(second);
    QTRY_COMPARE(second->controls().cbService->currentText(), QStringLiteral("Clinic"));
    QCOMPARE(first->controls().cbService->currentText(), QStringLiteral("Riverside Bank"));
    QCOMPARE(m->activeDialer(), second);
    QCOMPARE(dialLines(h).size(), dialled);
}

// The package's menu entry makes the program the handler of tel: links, and xdg-open then
// starts a second copy (the real program) that hands the link to the running one and ends.
// The running copy is the harness's main window under the program's own guard name, in a
// runtime folder of the test's, so that the real program finds it.
void TestLinkOpen::desktopHandsTheLinkToTheRunningCopy() {
    const QString xdgOpen = QStandardPaths::findExecutable("xdg-open");
    const QString xdgMime = QStandardPaths::findExecutable("xdg-mime");
    const QString database = QStandardPaths::findExecutable("update-desktop-database");
    QVERIFY2(!xdgOpen.isEmpty() && !xdgMime.isEmpty() && !database.isEmpty(),
             "xdg-utils and desktop-file-utils are needed (tools/setup.sh)");
    QTemporaryDir data, config, runtime, bin, none, work;
    QVERIFY(QDir(data.path()).mkpath("applications"));
    const QString entry = data.filePath("applications/callnest.desktop");
    QVERIFY(QFile::copy(testsupport::sourcePath("resources/callnest.desktop"), entry));
    QVERIFY(QFile::link(qEnvironmentVariable("CALLNEST_BIN"), bin.filePath("callnest")));
    QVERIFY(QFile::setPermissions(runtime.path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", data.path());
    env.insert("XDG_DATA_DIRS", none.path()); // no handler of the system's in the way
    env.insert("XDG_CONFIG_HOME", config.path());
    env.insert("XDG_CONFIG_DIRS", none.path());
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.remove("XDG_CURRENT_DESKTOP");
    env.remove("DESKTOP_SESSION");
    env.insert("DISPLAY", ":0"); // xdg-open looks for handlers only with a display
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("PATH", bin.path() + ":" + env.value("PATH"));
    const auto run = [&](const QString& program, const QStringList& args) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(work.path());
        process.start(program, args);
        // The copy hands the link over and ends; a copy that waited would fail here.
        if (!process.waitForFinished(20000)) {
            process.kill();
            process.waitForFinished();
            return QStringLiteral("(did not end)");
        }
        return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed() +
               (process.exitCode() ? QStringLiteral(" (exit %1)").arg(process.exitCode())
                                   : QString());
    };
    // What the package's installation does with the menu entry.
    QCOMPARE(run(database, {data.filePath("applications")}), QString());
    QCOMPARE(run(xdgMime, {"query", "default", "x-scheme-handler/tel"}),
             QStringLiteral("callnest.desktop"));
    QCOMPARE(run(xdgMime, {"query", "default", "x-scheme-handler/callto"}),
             QStringLiteral("callnest.desktop"));

    Harness h;
    writeFolder(h);
    LocalInstanceGuard running(LocalInstanceGuard::serverNameFor(AppTitle));
    h.platform().instance = &running;
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    fmCalNst* m = h.start();
    qputenv("XDG_RUNTIME_DIR", oldRuntime);
    QVERIFY(m);
    QVERIFY(running.isListening());
    fmPhone* dialer = m->dialerWindows()[0];
    QVERIFY(dialer);
    QSignalSpy links(&running, &InstanceGuard::linkRequested);

    QCOMPARE(run(xdgOpen, {"tel:+1-555-0101"}), QString());
    QTRY_COMPARE(links.size(), 1);
    QCOMPARE(links[0][0].toString(), QStringLiteral("tel:+1-555-0101"));
    QCOMPARE(dialer->controls().cbService->currentText(), QStringLiteral("Clinic"));
    QCOMPARE(m->dialerWindows().size(), 1);
    QCOMPARE(dialLines(h), QStringList());
    QVERIFY(!m->line().isOffHook());
    h.stop();
}

// Nothing to match: the number still waits in the dialer, after the folder's usual message.
void TestLinkOpen::folderWithoutPhoneFiles() {
    Harness h;
    fmCalNst* m = h.start("tel:+1-555-0101");
    QVERIFY(m);
    testsupport::drainEvents();
    QCOMPARE(messages(h), QStringList{"No Callnest files exist in the current directory"});
    QCOMPARE(m->dialerWindows().size(), 1);
    fmPhone* dialer = m->dialerWindows()[0];
    QVERIFY(dialer);
    QCOMPARE(dialer->controls().txNumber->text(), QStringLiteral("+1-555-0101"));
    QCOMPARE(dialLines(h), QStringList());
}

// The command line gives such a file with a folder part (app/commandline.h): it opens as a file.
void TestLinkOpen::fileNamedLikeALink() {
    Harness h;
    h.writeFile("tel:5550101.svm",
                testsupport::phoneFile("Odd Name", "555-0199", {{0, "Main menu", "1"}}));
    fmCalNst* m = h.start("./tel:5550101.svm");
    QVERIFY(m);
    testsupport::drainEvents();
    QVERIFY2(messages(h).isEmpty(), qPrintable(messages(h).join('\n')));
    QCOMPARE(m->dialerWindows()[0]->controls().cbService->currentText(),
             QStringLiteral("Odd Name"));
}

QTEST_MAIN(TestLinkOpen)
#include "test_linkopen.moc"
