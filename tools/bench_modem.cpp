// Prints how the modem command layer compares with the floor: (a) the round trip of one
// command through SendModemCommand against the simulated modem, over the plain termios write
// and read of the same bytes against the same simulator; (b) the processor time the program
// spends while one command waits two seconds for a slow answer. Each figure is printed beside
// its goal. Only answered commands count: a call that failed or timed out is not a round trip,
// and a floor read that failed is no time at all; both are dropped and counted.
//
//   build/bench_modem [--smoke] [rounds]
#include "ui/app/mainwindow.h"
#include "bench_goals.h"
#include "line/line.h"
#include "line/linerequest.h"
#include "core/hayes.h"
#include "line/modem/modemline.h"
#include "core/profilefile.h"
#include "platform/qtserialcontrol.h"
#include "ui/desktop/screeninfo.h"
#include "support/scripteddialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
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
    // The time until the two-character answer is in, or -1 when writing or reading failed or
    // no answer came within the program's own time-out.
    double roundTripMs(const QByteArray& line) {
        QElapsedTimer clock;
        clock.start();
        if (::write(m_fd, line.constData(), size_t(line.size())) != line.size()) return -1;
        int got = 0;
        char buf[64];
        while (got < 2) {
            pollfd ready{m_fd, POLLIN, 0};
            const int left = int(TimeoutMs - clock.elapsed());
            if (left <= 0 || ::poll(&ready, 1, left) <= 0) return -1;
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n <= 0) return -1;
            got += int(n);
        }
        return clock.nsecsElapsed() / 1e6;
    }
    static constexpr qint64 TimeoutMs = 5000;

private:
    int m_fd;
};
// SendModemCommand's whole round: asked for, answered, and its end reported. The bench waits
// for it; the program never does.
bool sendAndWait(Line& line, const QString& command) {
    LineRequest* request = line.sendCommand(command);
    bool ok = false;
    QEventLoop loop;
    QObject::connect(request, &LineRequest::finished, &loop, [&](bool answered) {
        ok = answered;
        loop.quit();
    });
    loop.exec();
    return ok;
}
} // namespace

// The port opens once the main window has been painted, as for a user: the window is shown
// and the events run until the line is open, or for at most a few seconds.
bool openPort(fmCalNst& main, QtSerialControl& comm) {
    main.show();
    QElapsedTimer clock;
    clock.start();
    while (!comm.portOpen() && clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (!comm.portOpen()) QThread::msleep(5);
    }
    return comm.portOpen();
}

int main(int argc, char** argv) {
    bench::readArguments(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(10, atoi(argv[1])) : bench::smoke() ? 10 : 400;
    // The slow answer's wait; a smoke run only needs it to be long beside a round trip.
    const int slowMs = bench::smoke() ? 300 : 2000;
    QTemporaryDir work;
    QDir::setCurrent(work.path());

    // Two simulators, one for each side; the rounds alternate so that both sides see the same
    // load on the machine.
    Sim floorSim, sim;
    if (!startSim(floorSim, {}, work.filePath(QStringLiteral("floor.out"))) ||
        !startSim(sim, {}, work.filePath(QStringLiteral("sim.out")))) {
        return bench::couldNotRun("bench_modem", "modemsim did not start");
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
    if (!openPort(main, comm) || !floorLine.ok())
        return bench::couldNotRun("bench_modem", "could not open the simulated modems");
    const QByteArray line = ModemCommandLine(QStringLiteral("M1"));
    std::vector<double> ours, floor;
    int oursFailed = 0, floorFailed = 0;
    for (int i = 0; i < rounds; ++i) {
        const double floorMs = floorLine.roundTripMs(line);
        if (floorMs >= 0)
            floor.push_back(floorMs);
        else
            ++floorFailed;
        QElapsedTimer clock;
        clock.start();
        const bool answered = sendAndWait(main.line(), QStringLiteral("M1"));
        const double oursMs = clock.nsecsElapsed() / 1e6;
        if (answered)
            ours.push_back(oursMs);
        else
            ++oursFailed;
    }
    constexpr double RoundTripGoal = 1.5;
    if (ours.empty() || floor.empty()) {
        std::printf("round trip: no answered rounds (SendModemCommand failed %d, termios failed "
                    "%d of %d); goal <= %.1f: NOT MEASURED\n",
                    oursFailed, floorFailed, rounds, RoundTripGoal);
        return bench::couldNotRun("bench_modem", "no command was answered");
    } else {
        const double a = median(ours), b = median(floor);
        std::printf("round trip, medians of the answered rounds: SendModemCommand %.3f ms "
                    "(%zu of %d; %d failed or timed out, dropped), termios %.3f ms (%zu of %d; "
                    "%d failed reads dropped): ratio %.2f, goal <= %.1f: %s\n",
                    a, ours.size(), rounds, oursFailed, b, floor.size(), rounds, floorFailed, a / b,
                    RoundTripGoal, bench::verdict(a / b <= RoundTripGoal));
    }
    floorSim.stop();
    comm.setPortOpen(false);
    sim.stop();

    // (b) One command waiting for a slow answer.
    Sim slow;
    if (!startSim(slow, {QStringLiteral("--delay"), QString::number(slowMs)},
                  work.filePath(QStringLiteral("slow.out"))))
        return bench::couldNotRun("bench_modem", "the slow modemsim did not start");
    ini.writeString(QStringLiteral("Ports"), QStringLiteral("Com1"), slow.device);
    comm.setPortOpen(true);
    if (!comm.portOpen())
        return bench::couldNotRun("bench_modem", "could not open the slow simulated modem");
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    const bool answered = sendAndWait(main.line(), QStringLiteral("M1"));
    const double waited = wall.nsecsElapsed() / 1e9;
    const double cpu = processCpuSeconds() - cpuBefore;
    constexpr double ShareGoal = 1.0; // per cent of the wait
    const double share = 100.0 * cpu / waited;
    comm.setPortOpen(false);
    slow.stop();
    if (!answered) {
        std::printf("slow answer: the command failed or timed out after %.2f s; goal < %.0f %%: "
                    "NOT MEASURED\n",
                    waited, ShareGoal);
        return bench::couldNotRun("bench_modem", "the slow command was not answered");
    }
    std::printf("slow answer: waited %.2f s, processor time %.4f s, share %.3f %%, goal < "
                "%.0f %%: %s\n",
                waited, cpu, share, ShareGoal, bench::verdict(share < ShareGoal));
    return bench::finish("bench_modem");
}
