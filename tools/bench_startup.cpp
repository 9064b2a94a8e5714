// How long Callnest takes to start, against the floor: the time from starting build/callnest
// in a folder of phone files until its first dialer window has been painted, divided by the
// same time for bench_minimal_window (a Qt Widgets program that shows one label), for each
// folder size. The rounds are interleaved: each round starts the label window and the program
// once per folder, in an order turned each round, so a busy moment of the machine hits the
// floor and the program alike; the goal is on the median of each round's ratio of the program
// to the label window. Both say "shown" on their standard output when CALLNEST_REPORT_SHOWN is
// set; the program then says "listed" once its service list, which it fills after that paint,
// is in, and that time is printed too (a run whose list never came did not do the program's
// work: the benchmark cannot run). Also the resident
// memory of each once it is idle, in the first round. Prints the figures (exit status:
// bench_goals.h).
//
//   bench_startup [--smoke] [rounds] [phone files ...]
//
// By default 21 rounds, folders of 1,000 and 10,000 files. A smoke run: one round, 3 files.
//
// The programs run on the display if there is one (xvfb-run -a bench_startup), else on the
// offscreen platform; QT_QPA_PLATFORM overrides both. They get the
// simulated modem as Com1 and configuration, temporary and runtime folders of their own.
#include "bench_goals.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int IdleMs = 1000;

struct Run {
    double shownMs = -1;  // -1: never said "shown"
    double listedMs = -1; // -1: never said "listed" (the label window has no list)
    double idleKiB = -1;
};

double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double residentKiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble();
    return -1;
}

QByteArray readSource(const QString& relative) {
    QFile file(QStringLiteral(CALLNEST_SOURCE_DIR "/") + relative);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
        std::exit(2);
    }
    return file.readAll();
}

// Phone files made from the samples, each with a service name of its own, and the
// conversion table and button strip they name.
void makePhoneFolder(const QString& dir, int count) {
    const QStringList samples = QDir(QStringLiteral(CALLNEST_SOURCE_DIR "/resources/samples"))
                                    .entryList({QStringLiteral("*.svm")}, QDir::Files, QDir::Name);
    std::vector<QByteArray> bodies;
    for (const QString& name : samples) {
        const QByteArray text = readSource(QStringLiteral("resources/samples/") + name);
        bodies.push_back(text.mid(text.indexOf('\n') + 1));
    }
    if (bodies.empty()) bodies.push_back("0,\"Only\",\"1\",0,0,1,0\r\n");
    for (int i = 0; i < count; ++i) {
        QFile file(QDir(dir).filePath(QStringLiteral("service-%1.svm").arg(i, 5, 10, QChar(u'0'))));
        if (!file.open(QIODevice::WriteOnly)) std::exit(2);
        file.write(QStringLiteral("\"Service %1\",\"555-%2\",\"standard.abc\",\"buttons.bmp\"\r\n")
                       .arg(i)
                       .arg(i, 4, 10, QChar(u'0'))
                       .toLatin1());
        file.write(bodies[size_t(i) % bodies.size()]);
    }
    for (const char* data : {"standard.abc", "buttons.bmp"}) {
        QFile file(QDir(dir).filePath(QString::fromLatin1(data)));
        if (!file.open(QIODevice::WriteOnly)) std::exit(2);
        file.write(readSource(QStringLiteral("resources/data/") + QString::fromLatin1(data)));
    }
}

// Starts the program, waits for its "shown" (and its "listed" when listed is set); in the
// first round lets it idle and reads its resident memory; ends it.
Run measure(const QString& program, const QString& workDir, const QProcessEnvironment& env,
            bool listed, bool idle) {
    QProcess process;
    process.setProgram(program);
    process.setWorkingDirectory(workDir);
    process.setProcessEnvironment(env);
    process.setStandardErrorFile(QProcess::nullDevice());
    Run run;
    QElapsedTimer clock;
    clock.start();
    process.start();
    QByteArray out;
    while (clock.elapsed() < 30000 && process.state() != QProcess::NotRunning) {
        if (!process.waitForReadyRead(100)) continue;
        out += process.readAllStandardOutput();
        const double now = clock.nsecsElapsed() / 1e6;
        if (run.shownMs < 0 && out.contains("shown\n")) run.shownMs = now;
        if (run.listedMs < 0 && out.contains("listed\n")) run.listedMs = now;
        if (run.shownMs >= 0 && (!listed || run.listedMs >= 0)) break;
    }
    if (run.shownMs >= 0 && idle) {
        QThread::msleep(IdleMs);
        run.idleKiB = residentKiB(process.processId());
    }
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
    return run;
}

QString startModem(QProcess& modem, const QString& program) {
    modem.setProgram(program);
    modem.start();
    if (!modem.waitForStarted(5000)) return QString();
    while (!modem.canReadLine())
        if (!modem.waitForReadyRead(5000)) return QString();
    return QString::fromLocal8Bit(modem.readLine()).trimmed();
}

double report(const char* what, const std::vector<Run>& runs) {
    std::vector<double> times;
    std::printf("%-30s", what);
    for (const Run& r : runs) {
        std::printf(" %6.1f", r.shownMs);
        times.push_back(r.shownMs);
    }
    const double shown = median(times);
    std::printf("  ms; median %.1f ms\n", shown);
    return shown;
}

} // namespace

int main(int argc, char** argv) {
    bench::readArguments(argc, argv);
    QCoreApplication app(argc, argv);
    const bool smoke = bench::smoke();
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : smoke ? 1 : 21;
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i)
        sizes.push_back(std::max(1, atoi(argv[i])));
    if (sizes.empty()) sizes = smoke ? std::vector<int>{3} : std::vector<int>{1000, 10000};
    const QString bin = QCoreApplication::applicationDirPath();
    QTemporaryDir scratch;
    const QString config = scratch.filePath(QStringLiteral("config"));
    const QString temp = scratch.filePath(QStringLiteral("tmp"));
    for (const QString& dir : {config, temp})
        QDir().mkpath(dir);
    QStringList folders;
    for (int files : sizes) {
        folders << scratch.filePath(QStringLiteral("phones-%1").arg(files));
        QDir().mkpath(folders.back());
        makePhoneFolder(folders.back(), files);
    }

    QProcess modem;
    const QString device = startModem(modem, bin + QStringLiteral("/modemsim"));
    if (device.isEmpty())
        return bench::couldNotRun("bench_startup", "the simulated modem did not start");
    QFile ini(QDir(config).filePath(QStringLiteral("CalNst.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        return bench::couldNotRun("bench_startup", "cannot write CalNst.ini");
    ini.write("[Ports]\nCom1=" + device.toLocal8Bit() + "\n");
    ini.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const bool display =
        env.contains(QStringLiteral("DISPLAY")) || env.contains(QStringLiteral("WAYLAND_DISPLAY"));
    if (!display && !env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("CALLNEST_REPORT_SHOWN"), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), temp);
    env.insert(QStringLiteral("TMPDIR"), temp);

    std::vector<Run> floor;
    std::vector<std::vector<Run>> program(sizes.size());
    // Each round starts every program once, the order turned by one each round: a start right
    // after one of the program's own is slower than one after the label window (measured with
    // a fixed order: whichever folder came second took 10 to 30 % longer), and no program may
    // get that place more often than another.
    const int programs = int(sizes.size()) + 1;
    for (int i = 0; i < rounds; ++i) {
        for (int k = 0; k < programs; ++k) {
            const int which = (i + k) % programs;
            if (which == 0)
                floor.push_back(measure(bin + QStringLiteral("/bench_minimal_window"), folders[0],
                                        env, false, i == 0));
            else
                program[size_t(which - 1)].push_back(measure(
                    bin + QStringLiteral("/callnest"), folders[which - 1], env, true, i == 0));
        }
    }
    modem.terminate();
    modem.waitForFinished(3000);

    const auto all = [](const std::vector<Run>& runs, double Run::*field) {
        return std::all_of(runs.begin(), runs.end(),
                           [field](const Run& r) { return r.*field >= 0; });
    };
    if (!all(floor, &Run::shownMs))
        return bench::couldNotRun("bench_startup", "bench_minimal_window did not say \"shown\"");
    for (const std::vector<Run>& runs : program) {
        if (!all(runs, &Run::shownMs))
            return bench::couldNotRun(
                "bench_startup", "callnest did not say \"shown\": it needs its "
                                 "CALLNEST_REPORT_SHOWN report of the first painted dialer window");
        if (!all(runs, &Run::listedMs))
            return bench::couldNotRun(
                "bench_startup", "callnest did not say \"listed\": its service list never came");
    }
    std::printf(
        "start-up until the first window is painted, %d interleaved rounds (%s platform)\n", rounds,
        qPrintable(env.value(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("default"))));
    const double floorMs = report("minimal Qt Widgets label", floor);
    // Each round's start of the program over the same round's label window: the two ran
    // within a second of each other, so a slow spell of the machine that spans a few rounds
    // weighs on both sides of those ratios alike. The goal is on the median of these pairs.
    std::vector<double> paired(sizes.size());
    std::vector<double> ofMedians(sizes.size());
    for (size_t s = 0; s < sizes.size(); ++s) {
        const QByteArray label = QStringLiteral("callnest, %1 files").arg(sizes[s]).toLatin1();
        ofMedians[s] = report(label.constData(), program[s]) / floorMs;
        std::vector<double> listed, ratios;
        for (size_t i = 0; i < program[s].size(); ++i) {
            listed.push_back(program[s][i].listedMs);
            ratios.push_back(program[s][i].shownMs / floor[i].shownMs);
        }
        paired[s] = median(ratios);
        std::printf("%-30s median %.1f ms until its list is in\n", "", median(listed));
    }
    constexpr double Goal = 1.5;
    for (size_t s = 0; s < sizes.size(); ++s)
        std::printf("with %d phone files: median of the %d paired ratios %.2f (ratio of the "
                    "medians %.2f), goal <= %.1f: %s\n",
                    sizes[s], rounds, paired[s], ofMedians[s], Goal,
                    bench::verdict(paired[s] <= Goal));
    std::printf("resident memory at idle: minimal window %.1f MiB", floor[0].idleKiB / 1024);
    for (size_t s = 0; s < sizes.size(); ++s)
        std::printf(", callnest with %d files %.1f MiB", sizes[s], program[s][0].idleKiB / 1024);
    std::printf("\n");
    return bench::finish("bench_startup");
}
