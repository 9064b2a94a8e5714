// How long Callnest takes to start, against the floor: the time from starting build/callnest
// in a folder of 1,000 phone files until its first dialer window has been painted, divided by
// the same time for bench_minimal_window (a Qt Widgets program that shows one label). Both
// say "shown" on their standard output when CALLNEST_REPORT_SHOWN is set. Also the resident
// memory of both once they are idle. Prints the figures (exit status: bench_goals.h).
//
//   bench_startup [--smoke] [runs] [phone files]
//
// By default 9 runs of each and 1,000 files; the medians are printed. A smoke run: one run of
// each, 3 files.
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
    double shownMs = -1; // -1: never said "shown"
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

// 1,000 phone files made from the samples, each with a service name of its own, and the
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
        QFile file(QDir(dir).filePath(QStringLiteral("service-%1.svm").arg(i, 4, 10, QChar(u'0'))));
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

// Starts the program, waits for its "shown", lets it idle, reads its resident memory, ends it.
Run measure(const QString& program, const QString& workDir, const QProcessEnvironment& env) {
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
        if (out.contains("shown\n")) {
            run.shownMs = clock.nsecsElapsed() / 1e6;
            break;
        }
    }
    if (run.shownMs >= 0) {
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

void report(const char* what, const std::vector<Run>& runs, double* shown, double* idle) {
    std::vector<double> times, memory;
    std::printf("%-34s", what);
    for (const Run& r : runs) {
        std::printf(" %7.1f", r.shownMs);
        times.push_back(r.shownMs);
        memory.push_back(r.idleKiB);
    }
    *shown = median(times);
    *idle = median(memory);
    std::printf("  ms; median %.1f ms, idle %.1f MiB\n", *shown, *idle / 1024);
}

} // namespace

int main(int argc, char** argv) {
    bench::readArguments(argc, argv);
    QCoreApplication app(argc, argv);
    const bool smoke = bench::smoke();
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : smoke ? 1 : 9;
    const int files = argc > 2 ? std::max(1, atoi(argv[2])) : smoke ? 3 : 1000;
    const QString bin = QCoreApplication::applicationDirPath();
    QTemporaryDir scratch;
    const QString phones = scratch.filePath(QStringLiteral("phones"));
    const QString config = scratch.filePath(QStringLiteral("config"));
    const QString temp = scratch.filePath(QStringLiteral("tmp"));
    for (const QString& dir : {phones, config, temp})
        QDir().mkpath(dir);
    makePhoneFolder(phones, files);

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

    std::vector<Run> floor, program;
    for (int i = 0; i < runs; ++i) { // alternating, so that a busy moment hits both alike
        floor.push_back(measure(bin + QStringLiteral("/bench_minimal_window"), phones, env));
        program.push_back(measure(bin + QStringLiteral("/callnest"), phones, env));
    }
    modem.terminate();
    modem.waitForFinished(3000);

    const auto shown = [](const std::vector<Run>& runs) {
        return std::all_of(runs.begin(), runs.end(), [](const Run& r) { return r.shownMs >= 0; });
    };
    if (!shown(program))
        return bench::couldNotRun(
            "bench_startup", "callnest did not say \"shown\": it needs its "
                             "CALLNEST_REPORT_SHOWN report of the first painted dialer window");
    if (!shown(floor))
        return bench::couldNotRun("bench_startup", "bench_minimal_window did not say \"shown\"");
    std::printf(
        "start-up until the first window is painted, %d runs each (%s platform)\n", runs,
        qPrintable(env.value(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("default"))));
    double floorMs = 0, floorKiB = 0, programMs = 0, programKiB = 0;
    report("minimal Qt Widgets label", floor, &floorMs, &floorKiB);
    const QByteArray label = QStringLiteral("callnest, %1 phone files").arg(files).toLatin1();
    report(label.constData(), program, &programMs, &programKiB);
    constexpr double Goal = 1.5;
    const double ratio = programMs / floorMs;
    std::printf("ratio of the medians: %.2f, goal <= %.1f: %s\n", ratio, Goal,
                bench::verdict(ratio <= Goal));
    std::printf("resident memory at idle: callnest %.1f MiB, minimal window %.1f MiB\n",
                programKiB / 1024, floorKiB / 1024);
    return bench::finish("bench_startup");
}
