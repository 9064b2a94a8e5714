// Prints how the modem command layer compares with the floor: (a) the round trip of one
// command through SendModemCommand against the simulated modem, over the plain termios write
// and read of the same bytes against the same simulator; (b) the processor time the program
// spends while one command waits two seconds for a slow answer.
//
//   build/bench_modem [rounds]
#include "app/mainwindow.h"
#include "modem/modem.h"
#include "platform/profilefile.h"
#include "platform/qtserialcontrol.h"
#include "platform/scripteddialogs.h"
#include "platform/screeninfo.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {
struct Screen768 : ScreenInfo {
    int screenHeight() const override { return 768; }
};

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

bool startSim(QProcess& sim, const QStringList& args, QString* device) {
    sim.start(QCoreApplication::applicationDirPath() + QStringLiteral("/modemsim"), args);
    if (!sim.waitForStarted(5000)) return false;
    while (!sim.canReadLine())
        if (!sim.waitForReadyRead(5000)) return false;
    *device = QString::fromLocal8Bit(sim.readLine()).trimmed();
    return !device->isEmpty();
}

// The floor: the same line written and its two-character answer read with plain termios.
class TermiosLine {
public:
    explicit TermiosLine(const QString& device)
        : m_fd(::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY)) {
        if (m_fd < 0) return;
        termios tio{};
        tcgetattr(m_fd, &tio);
        cfmakeraw(&tio);
        tcsetattr(m_fd, TCSANOW, &tio);
    }
    ~TermiosLine() {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool ok() const { return m_fd >= 0; }
    double roundTripMs(const QByteArray& line) {
        QElapsedTimer clock;
        clock.start();
        if (::write(m_fd, line.constData(), size_t(line.size())) != line.size()) return -1;
        int got = 0;
        char buf[64];
        while (got < 2) {
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n <= 0) return -1;
            got += int(n);
        }
        return clock.nsecsElapsed() / 1e6;
    }

private:
    int m_fd;
};
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(10, atoi(argv[1])) : 400;
    QTemporaryDir work;
    QDir::setCurrent(work.path());

    // Two simulators, one for each side; the rounds alternate so that both sides see the same
    // load on the machine.
    QProcess floorSim, sim;
    QString floorDevice, device;
    if (!startSim(floorSim, {}, &floorDevice) || !startSim(sim, {}, &device)) {
        std::fprintf(stderr, "modemsim did not start\n");
        return 1;
    }
    TermiosLine floorLine(floorDevice);

    ProfileFile ini(work.filePath(QStringLiteral("CalNst.ini")));
    ini.writeString(QStringLiteral("Ports"), QStringLiteral("Com1"), device);
    QtSerialControl comm(&ini);
    ScriptedDialogs dialogs;
    Screen768 screen;
    Platform platform{&comm, &dialogs, &ini, nullptr, &screen, nullptr, nullptr};
    fmCalNst main(platform, QStringLiteral("none.svm"));
    main.Form_Load();
    main.OpenPortIfNeeded();
    if (!comm.portOpen() || !floorLine.ok()) {
        std::fprintf(stderr, "could not open the simulated modems\n");
        return 1;
    }
    const QByteArray line = ModemCommandLine(QStringLiteral("M1"));
    std::vector<double> ours, floor;
    for (int i = 0; i < rounds; ++i) {
        floor.push_back(floorLine.roundTripMs(line));
        QElapsedTimer clock;
        clock.start();
        SendModemCommand(main, QStringLiteral("M1"));
        ours.push_back(clock.nsecsElapsed() / 1e6);
    }
    const double a = median(ours), b = median(floor);
    std::printf("round trip: SendModemCommand %.3f ms, termios %.3f ms, ratio %.2f (goal <= 1.5)\n",
                a, b, b > 0 ? a / b : 0.0);
    floorSim.kill();
    floorSim.waitForFinished();
    comm.setPortOpen(false);
    sim.kill();
    sim.waitForFinished();

    // (b) One command waiting two seconds for its answer.
    QProcess slow;
    if (!startSim(slow, {QStringLiteral("--delay"), QStringLiteral("2000")}, &device)) return 1;
    ini.writeString(QStringLiteral("Ports"), QStringLiteral("Com1"), device);
    comm.setPortOpen(true);
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    SendModemCommand(main, QStringLiteral("M1"));
    const double waited = wall.nsecsElapsed() / 1e9;
    const double cpu = processCpuSeconds() - cpuBefore;
    std::printf("slow answer: waited %.2f s, processor time %.4f s, share %.3f %% (goal < 1 %%)\n",
                waited, cpu, 100.0 * cpu / waited);
    comm.setPortOpen(false);
    slow.kill();
    slow.waitForFinished();
    main.closingDown = true;
    return 0;
}
