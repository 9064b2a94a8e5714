// A long session: 10,000 modem commands (set CALLNEST_SOAK_COMMANDS for another number)
// through the real dialer window and the real serial port code against the simulated modem:
// pick up, walk down a service's menus and back, press every keypad key, hang up, over and
// over. Every command must reach the modem and be answered, nothing may be reported, and the
// resident memory at the end must be within 10 % of what it was after the first 500 commands.
#include "ui/app/mainwindow.h"
#include "ui/dialer/phone.h"
#include "core/profilefile.h"
#include "platform/qtserialcontrol.h"
#include "support/scripteddialogs.h"
#include "support/manualclock.h"
#include "support/testsupport.h"

#include "ui/shell/imagecontrol.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <unistd.h>

#include <memory>

#if defined(__SANITIZE_ADDRESS__)
#define CALLNEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CALLNEST_ASAN 1
#endif
#endif
#ifdef CALLNEST_ASAN
// From the sanitizer runtime (its header is not shipped with every compiler).
extern "C" void __sanitizer_purge_allocator();
// Freed memory waits in AddressSanitizer's quarantine (256 MB by default) before it is used
// again, which would show here as growth of several tens of megabytes. A small quarantine
// fills within the first 500 commands and still catches a use after free; ASAN_OPTIONS
// overrides it.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=1";
}
#endif

using testsupport::clickEntry;
using testsupport::Harness;
using testsupport::ModemSim;

namespace {

const QByteArray SoakFile = "\"Soak line\",\"555-0123\",\"standard.abc\",\"buttons.bmp\"\r\n"
                            "0,\"Accounts\",\"1\",0,0,10,0\r\n"
                            "1,\"Balances\",\"2\",0,0,11,0\r\n"
                            "2,\"Savings\",\"3#\",1,0,12,0\r\n"
                            "2,\"Checking\",\"4#\",0,0,13,0\r\n"
                            "1,\"Transfers\",\"5\",0,0,14,0\r\n"
                            "0,\"Branches\",\"6\",0,0,15,0\r\n";

// Resident memory in KiB. Under AddressSanitizer freed memory first waits in its quarantine;
// it is handed back before measuring so that the figure shows what the program holds.
long residentKiB() {
#ifdef CALLNEST_ASAN
    __sanitizer_purge_allocator();
#endif
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

int soakCommands() {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("CALLNEST_SOAK_COMMANDS", &ok);
    return ok && n > 0 ? n : 10000;
}

} // namespace

class TestSoak : public QObject {
    Q_OBJECT
private slots:
    void tenThousandCommands();
};

void TestSoak::tenThousandCommands() {
    ModemSim sim;
    QVERIFY(sim.start({"--speed", "1000"}));
    std::unique_ptr<QtSerialControl> comm; // outlives the main window
    Harness h;
    h.writeFile(QStringLiteral("soak.svm"), SoakFile);
    h.copyFromSource(QStringLiteral("resources/data/standard.abc"));
    h.copyFromSource(QStringLiteral("resources/data/buttons.bmp"));
    h.ini().writeString(QStringLiteral("Ports"), QStringLiteral("Com1"), sim.devicePath());
    comm = std::make_unique<QtSerialControl>(&h.ini());
    h.platform().comm = comm.get();
    fmCalNst* m = h.start();
    QVERIFY(m);
    QTRY_VERIFY(comm->portOpen());
    // The set-up string of the opening has reached the modem before counting starts.
    QTRY_COMPARE(sim.logLines().size(), 1);
    fmPhone* d = m->activeDialer();
    QVERIFY(d);
    // The volume bar's "L2" comes with some hang-ups; it is not one of the commands counted.
    const auto modemLines = [&sim] {
        QStringList lines = sim.logLines();
        lines.removeAll(QStringLiteral("ATL2;"));
        return lines.size();
    };
    const int linesBefore = modemLines();

    const int wanted = soakCommands();
    int sent = 0;
    long afterFirst500 = -1;
    // One command, answered with "ok".
    const auto answered = [&](const char* what) {
        ++sent;
        if (m->resultBox()->text() != u"ok")
            qFatal("command %d (%s) got \"%s\"", sent, what, qPrintable(m->resultBox()->text()));
    };
    QElapsedTimer clock;
    clock.start();
    while (sent < wanted) {
        d->controls().mnuReceiver->trigger();
        testsupport::settle(m);
        answered("pick up");
        QCOMPARE(m->line().hookState(), HookState::OffHook);
        for (const char* entry : {"Accounts", "Balances", "Savings", "Transfers"}) {
            QVERIFY2(clickEntry(d, QString::fromLatin1(entry)), entry);
            answered(entry);
        }
        d->controls().mnuBackup->trigger(); // back to the top menu: no command
        for (QPushButton* key : std::as_const(d->controls().pbKeyPad)) {
            QTest::mouseClick(key, Qt::LeftButton);
            testsupport::settle(m);
            answered("keypad");
        }
        d->controls().mnuReceiver->trigger();
        testsupport::settle(m);
        answered("hang up");
        QCOMPARE(m->line().hookState(), HookState::OnHook);
        if (afterFirst500 < 0 && sent >= 500) afterFirst500 = residentKiB();
    }
    const qint64 ms = clock.elapsed();
    const long atEnd = residentKiB();

    qInfo("%d commands in %lld ms (%.2f ms each)", sent, ms, double(ms) / sent);
    qInfo("resident memory after the first 500 commands: %ld KiB, at the end: %ld KiB (%+.1f %%)",
          afterFirst500, atEnd, 100.0 * (atEnd - afterFirst500) / afterFirst500);
    QVERIFY(h.dialogs().messages().isEmpty());
    // Every command reached the modem, each in its own line.
    QTRY_COMPARE_WITH_TIMEOUT(modemLines() - linesBefore, sent, 10000);
    QVERIFY(afterFirst500 > 0);
    QVERIFY2(atEnd <= afterFirst500 * 1.10, "resident memory grew by more than 10 %");
    h.stop();
}

QTEST_MAIN(TestSoak)
#include "test_soak.moc"
