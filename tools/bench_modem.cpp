// Prints how the modem command layer compares with the floor: (a) the round trip of one
// command through SendModemCommand against the simulated modem, over the plain termios write
// and read of the same bytes against the same simulator; (b) the processor time the program
// spends while one command waits two seconds for a slow answer.
//
//   build/bench_modem [rounds]
#include "app/mainwindow.h"
#include "line/line.h"
#include "modem/hayes.h"
#include "modem/modemline.h"
#include "platform/profilefile.h"
#include "platform/qtserialcontrol.h"
#include "support/scripteddialogs.h"
#include "platform/screeninfo.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <csignal>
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

// A simulator of its own, detached: the program under test watches only its serial port, as
// the real program does, not the simulator's output pipes.
struct Sim {
    qint64 pid = 0;
    QString device;
    ~Sim() { stop(); }
    void stop() {
        if (pid > 0) ::kill(pid_t(pid), SIGTERM);
        pid = 0;
    }
};

bool startSim(Sim& sim, const QStringList& args, const QString& outputFile) {
    QProcess process;
    process.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/modemsim"));
    process.setArguments(args);
    process.setStandardOutputFile(outputFile);
    process.setStandardInputFile(QProcess::nullDevice());
    if (!process.startDetached(&sim.pid)) return false;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000) {
        QFile out(outputFile);
        const QByteArray text = out.open(QIODevice::ReadOnly) ? out.readAll() : QByteArray();
        if (text.contains('\n')) {
            sim.device = QString::fromLocal8Bit(text.left(text.indexOf('\n'))).trimmed();
            return !sim.device.isEmpty();
        }
        QThread::msleep(10);
    }
    return false;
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
    Sim floorSim, sim;
    if (!startSim(floorSim, {}, work.filePath(QStringLiteral("floor.out"))) ||
        !startSim(sim, {}, work.filePath(QStringLiteral("sim.out")))) {
        std::fprintf(stderr, "modemsim did not start\n");
        return 1;
    }
    TermiosLine floorLine(floorSim.device);

    ProfileFile ini(work.filePath(QStringLiteral("CalNst.ini")));
    ini.writeString(QStringLiteral("Ports"), QStringLiteral("Com1"), sim.device);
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
        main.line().sendCommand(QStringLiteral("M1"));
        ours.push_back(clock.nsecsElapsed() / 1e6);
    }
    const double a = median(ours), b = median(floor);
    std::printf("round trip: SendModemCommand %.3f ms, termios %.3f ms, ratio %.2f (goal <= 1.5)\n",
                a, b, b > 0 ? a / b : 0.0);
    floorSim.stop();
    comm.setPortOpen(false);
    sim.stop();

    // (b) One command waiting two seconds for its answer.
    Sim slow;
    if (!startSim(slow, {QStringLiteral("--delay"), QStringLiteral("2000")},
                  work.filePath(QStringLiteral("slow.out"))))
        return 1;
    ini.writeString(QStringLiteral("Ports"), QStringLiteral("Com1"), slow.device);
    comm.setPortOpen(true);
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    main.line().sendCommand(QStringLiteral("M1"));
    const double waited = wall.nsecsElapsed() / 1e9;
    const double cpu = processCpuSeconds() - cpuBefore;
    std::printf("slow answer: waited %.2f s, processor time %.4f s, share %.3f %% (goal < 1 %%)\n",
                waited, cpu, 100.0 * cpu / waited);
    comm.setPortOpen(false);
    slow.stop();
    return 0;
}
