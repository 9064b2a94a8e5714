// Faults from outside the program, each over the simulated modem on a pseudo-terminal with the
// real serial control and the real main window: a modem that vanishes in a call, one that
// never answers, one that answers noise, a port another process holds, a device that has
// become a plain file; and saving a phone file into a read-only folder or onto a full disk.
#include "core/hayes.h"
#include "core/profilefile.h"
#include "line/line.h"
#include "line/modem/modemline.h"
#include "platform/qtserialcontrol.h"
#include "support/manualclock.h"
#include "support/scripteddialogs.h"
#include "support/testsupport.h"
#include "ui/app/mainwindow.h"
#include "ui/desktop/dialogs.h"
#include "ui/dialer/phone.h"
#include "ui/editor/service.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPort>
#include <QTest>
#include <QTimer>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>

using testsupport::Harness;
using testsupport::ModemSim;

namespace {

const QString PortMessage =
    QStringLiteral("Com 1 is not available. Please select another port using Modem Setup");
const QByteArray BankFile = "\"Bank\",\"555-0123\",\"standard.abc\",\"buttons.bmp\"\r\n"
                            "0,\"Accounts\",\"1\",0,0,10,0\r\n"
                            "1,\"Balances\",\"2\",0,0,11,0\r\n"
                            "0,\"Branches\",\"2\",0,1,15,0\r\n";

double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// What the program does while it has nothing to do: the CPU time it burns in that second and
// the longest the event loop was away (a 20 ms ticker must keep ticking).
struct IdleFigures {
    double cpuMs = 0;
    qint64 longestGapMs = 0;
};

IdleFigures idleFor(int ms) {
    QElapsedTimer gap;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(20);
    QObject::connect(&ticker, &QTimer::timeout, &ticker,
                     [&] { longest = qMax(longest, gap.restart()); });
    const double before = cpuMs();
    gap.start();
    ticker.start();
    QTest::qWait(ms);
    return {cpuMs() - before, qMax(longest, gap.elapsed())};
}

// Messages whose first line is the text (the port message names the reason on a second line).
int countMessages(const ScriptedDialogs& dialogs, const QString& text) {
    int n = 0;
    for (const MessageBoxRequest& r : dialogs.messages())
        if (r.text.section(QLatin1Char('\n'), 0, 0) == text) ++n;
    return n;
}

// Makes the main window inactive and active again, the way a user clicking elsewhere and back
// does; the activation is what opens a closed port.
void reactivate(fmCalNst* main) {
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main));
}

// The main window on the real serial control; [Ports] Com1 names a path in the working folder
// that the modem simulator links to its device, so a test can take the modem away, bring
// another one, or put a plain file there.
class SerialRig {
public:
    SerialRig() {
        h.writeFile(QStringLiteral("bank.svm"), BankFile);
        h.copyFromSource(QStringLiteral("resources/data/standard.abc"));
        h.copyFromSource(QStringLiteral("resources/data/buttons.bmp"));
    }
    ~SerialRig() { h.stop(); }
    QString link() const { return h.path(QStringLiteral("modem")); }
    QStringList simArgs(QStringList extra) const {
        return extra << QStringLiteral("--speed") << QStringLiteral("1000")
                     << QStringLiteral("--link") << link();
    }
    fmCalNst* start(const QString& device = QString()) {
        h.ini().writeString(QStringLiteral("Ports"), QStringLiteral("Com1"),
                            device.isEmpty() ? link() : device);
        comm = std::make_unique<QtSerialControl>(&h.ini());
        h.platform().comm = comm.get();
        return h.start();
    }
    fmPhone* dialer() const { return h.main()->activeDialer(); }

    std::unique_ptr<QtSerialControl> comm; // outlives the main window (declared first)
    Harness h;
};

// Root passes every permission check; a read-only folder needs the file-permission
// capabilities out of the effective set while the test saves, and back afterwards.
class WithoutPermissionOverride {
public:
    WithoutPermissionOverride() {
        if (geteuid() != 0) return;
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        if (syscall(SYS_capget, &m_header, m_saved) != 0) return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        const unsigned drop =
            (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);
        reduced[0].effective &= ~drop;
        m_active = syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~WithoutPermissionOverride() {
        if (m_active) syscall(SYS_capset, &m_header, m_saved);
    }

private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    bool m_active = false;
};

// A full disk for this process: files cannot grow past a few bytes, and the write that tries
// fails with EFBIG instead of the process being killed by SIGXFSZ.
class WithFullDisk {
public:
    WithFullDisk() {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit tiny = m_old;
        tiny.rlim_cur = 100;
        setrlimit(RLIMIT_FSIZE, &tiny);
    }
    ~WithFullDisk() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestFaults : public QObject {
    Q_OBJECT
private slots:
    void modemVanishesInACall();
    void silentModem_data();
    void silentModem();
    void noisyAnswers_data();
    void noisyAnswers();
    void portHeldByAnotherProcess();
    void deviceReplacedByAPlainFile();
    void failedSaveKeepsTheOldFile_data();
    void failedSaveKeepsTheOldFile();
};

void TestFaults::modemVanishesInACall() {
    ModemSim sim; // outlives the window
    SerialRig rig;
    QVERIFY(sim.start(rig.simArgs({"--vanish-after", "3"})));
    fmCalNst* m = rig.start();
    QVERIFY(m);
    QTRY_VERIFY(rig.comm->portOpen());
    fmPhone* d = rig.dialer();
    QVERIFY(d);
    d->controls().mnuReceiver->trigger();
    testsupport::settle(m);
    QCOMPARE(d->controls().mnuReceiver->text(), QStringLiteral("&Hang Up"));

    // The second line is the last the modem hears: the tone's wait ends when the port goes.
    QElapsedTimer t;
    t.start();
    QTest::mouseClick(d->controls().pbKeyPad[5], Qt::LeftButton);
    testsupport::settle(m);
    QVERIFY2(t.elapsed() < 2000, qPrintable(QString::number(t.elapsed())));
    QTRY_VERIFY(!rig.comm->portOpen());
    QVERIFY(!m->line().isOpen());
    QCOMPARE(countMessages(rig.h.dialogs(), PortMessage), 1);
    // The call went with the device: the window says so and offers Pick Up again.
    QCOMPARE(m->line().hookState(), HookState::OnHook);
    QCOMPARE(d->controls().mnuReceiver->text(), QStringLiteral("&Pick Up"));

    const IdleFigures idle = idleFor(1000);
    qInfo("after the modem vanished: %.0f ms CPU in 1 s, longest event-loop gap %lld ms",
          idle.cpuMs, idle.longestGapMs);
    QVERIFY2(idle.cpuMs < 300, "the program spins");
    QVERIFY(idle.longestGapMs < 300);

    // Without a modem the keys still answer at once and nothing more is said.
    t.restart();
    QTest::mouseClick(d->controls().pbKeyPad[1], Qt::LeftButton);
    testsupport::settle(m);
    QVERIFY(t.elapsed() < 1000);
    QCOMPARE(countMessages(rig.h.dialogs(), PortMessage), 1);

    // The modem is back: the next activation opens the port, and a new call can be made and
    // ended.
    ModemSim again;
    QVERIFY(again.start(rig.simArgs({})));
    reactivate(m);
    QTRY_VERIFY(rig.comm->portOpen());
    QVERIFY(m->line().isOpen());
    d->controls().mnuReceiver->trigger();
    testsupport::settle(m);
    QCOMPARE(m->line().hookState(), HookState::OffHook);
    d->controls().mnuReceiver->trigger();
    testsupport::settle(m);
    QCOMPARE(m->line().hookState(), HookState::OnHook);
    QCOMPARE(d->controls().mnuReceiver->text(), QStringLiteral("&Pick Up"));
    QTRY_VERIFY(again.logLines().contains(QStringLiteral("ATH0;")));
}

void TestFaults::silentModem_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("answered");
    QTest::newRow("silent from the start") << QStringList{"--silent"} << 0;
    // The first answered line is the set-up as the port opens.
    QTest::newRow("falls silent") << QStringList{"--silent-after", "3"} << 2;
}

void TestFaults::silentModem() {
    QFETCH(QStringList, args);
    QFETCH(int, answered);
    ModemSim sim; // outlives the window
    SerialRig rig;
    QVERIFY(sim.start(rig.simArgs(args)));
    rig.h.ini().writeString(QStringLiteral("Modem"), QStringLiteral("Timeout"),
                            QStringLiteral("1"));
    fmCalNst* m = rig.start();
    QVERIFY(m);
    QTRY_VERIFY(rig.comm->portOpen());
    fmPhone* d = rig.dialer();
    for (int i = 0; i < answered; ++i) {
        d->controls().mnuReset->trigger();
        testsupport::settle(m);
        QCOMPARE(m->resultBox()->text(), QStringLiteral("ok"));
    }
    for (int round = 0; round < 2; ++round) { // and it stays usable after the first time-out
        QElapsedTimer t;
        t.start();
        const double cpu = cpuMs();
        d->controls().mnuReset->trigger();
        testsupport::settle(m);
        const qint64 waited = t.elapsed();
        const double used = cpuMs() - cpu;
        qInfo("time-out after %lld ms, %.0f ms CPU", waited, used);
        QCOMPARE(m->resultBox()->text(), QStringLiteral("Modem is not responding"));
        QVERIFY2(waited >= 900 && waited < 3000, qPrintable(QString::number(waited)));
        QVERIFY2(used < 300, "the wait spins");
    }
    QVERIFY(rig.h.dialogs().messages().isEmpty());
    QVERIFY(rig.comm->portOpen());
}

void TestFaults::noisyAnswers_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("sample"); // an answer of that kind
    QTest::newRow("line noise") << QStringList{"--garbage"} << QByteArray("!$%&'()*ABC\x7f\xfe");
    QTest::newRow("long answers") << QStringList{"--long-answer", "300"}
                                  << QByteArray("LONG ANSWER TEXT");
    QTest::newRow("a megabyte an answer")
        << QStringList{"--long-answer", "1000000"} << QByteArray("LONG ANSWER TEXT");
    QTest::newRow("verbose") << QStringList{"--verbose"} << QByteArray("\r\nOK\r\n");
}

void TestFaults::noisyAnswers() {
    QFETCH(QStringList, args);
    QFETCH(QByteArray, sample);
    ModemSim sim; // outlives the window
    SerialRig rig;
    QVERIFY(sim.start(rig.simArgs(args)));
    rig.h.ini().writeString(QStringLiteral("Modem"), QStringLiteral("Timeout"),
                            QStringLiteral("1"));
    fmCalNst* m = rig.start();
    QVERIFY(m);
    QTRY_VERIFY(rig.comm->portOpen());
    m->modemLine()->setInitString(
        QStringLiteral("X3")); // leaves echo and verbose answers as the modem has them
    fmPhone* d = rig.dialer();
    // Noise is no result: the command waits its time and the program goes on as before.
    const QString expected =
        sample.contains("OK") ? QStringLiteral("ok") : QStringLiteral("Modem is not responding");
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        d->controls().mnuReset->trigger();
        testsupport::settle(m);
        QCOMPARE(m->resultBox()->text(), expected);
        QVERIFY(t.elapsed() < 3000);
    }
    // A dial that gets only noise back is no call: the line goes back on hook.
    const bool answered = sample.contains("OK");
    d->controls().mnuReceiver->trigger();
    testsupport::settle(m);
    QCOMPARE(m->line().hookState(), answered ? HookState::OffHook : HookState::OnHook);
    if (answered) {
        QTest::mouseClick(d->controls().pbKeyPad[3], Qt::LeftButton);
        testsupport::settle(m);
        QCOMPARE(m->resultBox()->text(), expected);
    }
    QVERIFY(rig.comm->portOpen());
    QVERIFY(rig.h.dialogs().messages().isEmpty());
}

void TestFaults::portHeldByAnotherProcess() {
    ModemSim sim; // outlives the window
    SerialRig rig;
    QVERIFY(sim.start({"--speed", "1000"}));
    QProcess holder;
    holder.start(QCoreApplication::applicationFilePath(), {"--hold-port", sim.devicePath()});
    QVERIFY(holder.waitForStarted(5000));
    while (!holder.canReadLine())
        QVERIFY(holder.waitForReadyRead(5000));
    QCOMPARE(holder.readLine(), QByteArray("held\n"));

    fmCalNst* m = rig.start(sim.devicePath());
    QVERIFY(m);
    QTRY_COMPARE(countMessages(rig.h.dialogs(), PortMessage), 1);
    const MessageBoxRequest& box = rig.h.dialogs().messages().constLast();
    QCOMPARE(box.title, QStringLiteral("Call Nest"));
    // The holder is named.
    QVERIFY2(box.text.contains(QStringLiteral("in use by PID %1").arg(holder.processId())),
             qPrintable(box.text));
    QCOMPARE(box.icon, MsgIcon::Stop);
    QCOMPARE(box.buttons, MsgButtons::Ok);
    QVERIFY(!m->line().isOpen());
    QVERIFY(!rig.comm->portOpen());

    // Once the other program lets go, the next activation takes the port.
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(5000));
    reactivate(m);
    QTRY_VERIFY(rig.comm->portOpen());
    rig.dialer()->controls().mnuReset->trigger();
    testsupport::settle(m);
    QCOMPARE(m->resultBox()->text(), QStringLiteral("ok"));
}

void TestFaults::deviceReplacedByAPlainFile() {
    SerialRig rig;
    auto sim = std::make_unique<ModemSim>();
    QVERIFY(sim->start(rig.simArgs({})));
    fmCalNst* m = rig.start();
    QVERIFY(m);
    QTRY_VERIFY(rig.comm->portOpen());
    fmPhone* d = rig.dialer();
    d->controls().mnuReset->trigger();
    testsupport::settle(m);
    QCOMPARE(m->resultBox()->text(), QStringLiteral("ok"));

    // Minimised on hook, the program lets the port go; meanwhile the device becomes a file.
    m->showMinimized();
    QTRY_VERIFY(!rig.comm->portOpen());
    sim.reset();
    QTRY_VERIFY(!QFileInfo::exists(rig.link()));
    const QByteArray contents = "not a modem\n";
    rig.h.writeFile(QStringLiteral("modem"), contents);

    QElapsedTimer t;
    t.start();
    m->showNormal();
    QTRY_COMPARE(countMessages(rig.h.dialogs(), PortMessage), 1);
    QVERIFY(t.elapsed() < 2000);
    QVERIFY(!m->line().isOpen());
    m->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m));
    t.restart();
    d->controls().mnuReset->trigger();
    testsupport::settle(m);
    QVERIFY(t.elapsed() < 1000);
    QCOMPARE(m->resultBox()->text(), QString());
    QCOMPARE(readFile(rig.link()), contents);
}

void TestFaults::failedSaveKeepsTheOldFile_data() {
    QTest::addColumn<bool>("fullDisk");
    QTest::newRow("read-only folder") << false;
    QTest::newRow("full disk") << true;
}

void TestFaults::failedSaveKeepsTheOldFile() {
    QFETCH(bool, fullDisk);
    Harness h;
    h.writeFile(QStringLiteral("bank.svm"), BankFile);
    h.copyFromSource(QStringLiteral("resources/data/standard.abc"));
    h.copyFromSource(QStringLiteral("resources/data/buttons.bmp"));
    fmCalNst* m = h.start();
    QVERIFY(m);
    m->setFileToOpen(QStringLiteral("bank.svm"));
    fmService* editor = m->openServiceEditor();
    QVERIFY(editor);
    editor->controls().txService->setText(QStringLiteral("Bank with a much longer name ") +
                                          QString(200, u'x'));
    h.dialogs().clearRecords();
    const QStringList filesBefore = QDir(h.dir()).entryList(QDir::Files);

    const QFile::Permissions permissions = QFile(h.dir()).permissions();
    {
        std::unique_ptr<WithoutPermissionOverride> rootless;
        std::unique_ptr<WithFullDisk> full;
        if (fullDisk) {
            full = std::make_unique<WithFullDisk>();
        } else {
            QVERIFY(QFile(h.dir()).setPermissions(QFile::ReadOwner | QFile::ExeOwner));
            rootless = std::make_unique<WithoutPermissionOverride>();
            QFile probe(h.path(QStringLiteral("probe")));
            if (probe.open(QIODevice::WriteOnly)) {
                probe.remove();
                QFile(h.dir()).setPermissions(permissions);
                QSKIP("this process writes into read-only folders");
            }
        }
        testsupport::menuItem(editor->fileMenu(), QStringLiteral("&Save"))->trigger();
    }
    QFile(h.dir()).setPermissions(permissions);

    QCOMPARE(readFile(h.path(QStringLiteral("bank.svm"))), BankFile);
    QCOMPARE(QDir(h.dir()).entryList(QDir::Files), filesBefore); // no half-written file left
    QCOMPARE(h.dialogs().messages().size(), 1);
    const QString text = h.dialogs().messages().constFirst().text;
    QVERIFY2(text.startsWith(QStringLiteral("Can't write file: bank.svm")), qPrintable(text));

    // The fault gone, the same Save writes the file.
    testsupport::menuItem(editor->fileMenu(), QStringLiteral("&Save"))->trigger();
    QVERIFY(readFile(h.path(QStringLiteral("bank.svm"))).startsWith("\"Bank with a much longer"));
}

int main(int argc, char** argv) {
    if (argc == 3 && qstrcmp(argv[1], "--hold-port") == 0) return testsupport::holdPort(argc, argv);
    QApplication app(argc, argv);
    TestFaults test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_faults.moc"
