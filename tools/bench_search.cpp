// How the search over every service of a folder holds up with 10,000 phone files: the time to
// read the folder into the index (wall and processor), the longest pause the reading causes on
// the window's thread, and the time per keystroke while a query is typed letter by letter.
// Prints the figures beside their goals (exit status: bench_goals.h).
//
//   bench_search [--smoke] [files]     (a smoke run: 100 files)
#include "bench_goals.h"
#include "dialer/search.h"
#include "searchfolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include <sys/resource.h>

namespace {

double cpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

long peakRssKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Times every event delivered to one object: the batches the index takes in on the window's
// thread arrive as such events.
class TimingApp : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (receiver != watched) return QCoreApplication::notify(receiver, event);
        QElapsedTimer t;
        t.start();
        const bool result = QCoreApplication::notify(receiver, event);
        longestMs = std::max(longestMs, double(t.nsecsElapsed()) / 1e6);
        return result;
    }
    QObject* watched = nullptr;
    double longestMs = 0;
};

struct Figures {
    double median = 0;
    double max = 0;
    int keystrokes = 0;
};

Figures summarize(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    Figures f;
    f.keystrokes = int(times.size());
    f.median = times[times.size() / 2];
    f.max = times.back();
    return f;
}

const char* verdict(double figure, double goal) {
    return bench::verdict(figure <= goal);
}

} // namespace

int main(int argc, char** argv) {
    bench::readArguments(argc, argv);
    TimingApp app(argc, argv);
    const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : bench::smoke() ? 100 : 10000;

    QTemporaryDir dir;
    if (!dir.isValid() || !searchfolder::Write(dir.path(), files))
        return bench::couldNotRun("bench_search", "cannot write the phone files");

    SearchIndex index;
    app.watched = &index;
    QEventLoop loop;
    QObject::connect(&index, &SearchIndex::ready, &loop, &QEventLoop::quit);
    const double cpuBefore = cpuMs();
    QElapsedTimer wall;
    wall.start();
    index.build(dir.path());
    loop.exec();
    const double buildWall = double(wall.nsecsElapsed()) / 1e6;
    const double buildCpu = cpuMs() - cpuBefore;
    const double longestPause = app.longestMs;
    if (index.fileCount() != files || index.entryCount() == 0)
        return bench::couldNotRun("bench_search", "the index did not take in every file");

    std::printf("%d phone files, %d entries (the files just written, so in the page cache)\n",
                index.fileCount(), index.entryCount());
    std::printf("index build: wall %.0f ms, processor %.0f ms (reading thread and window "
                "thread together)\n",
                buildWall, buildCpu);
    std::printf("longest pause of the window's thread while reading: %.2f ms   goal <= 50 ms  "
                "%s\n",
                longestPause, verdict(longestPause, 50));
    std::printf("peak resident memory: %.1f MiB\n", peakRssKiB() / 1024.0);

    // Queries typed letter by letter, as a user types them; plain letters for accented words.
    const QStringList typed = {"balance",    "reservation",  "transfer payment",
                               "card lost",  "ueberweisung", "opening hours",
                               "informacao", "zzz",          "marine forecast tomorrow"};
    std::vector<double> typing, fresh;
    int hits = 0;
    for (const QString& query : typed) {
        for (qsizetype n = 1; n <= query.size(); ++n) {
            const QString prefix = query.left(n);
            QElapsedTimer t;
            t.start();
            hits += int(index.find(prefix, 50).size());
            typing.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        index.find(QString(), 50);
    }
    // Every query on its own, without the last one to narrow from: a deletion, a paste.
    for (const QString& query : typed) {
        for (qsizetype n = 1; n <= query.size(); ++n) {
            index.find(QString(), 50);
            QElapsedTimer t;
            t.start();
            hits += int(index.find(query.left(n), 50).size());
            fresh.push_back(double(t.nsecsElapsed()) / 1e6);
        }
    }
    const Figures a = summarize(typing);
    const Figures b = summarize(fresh);
    std::printf("per keystroke, typing on (%d keystrokes, at most 50 hits): median %.2f ms, max "
                "%.2f ms   goal <= 50 ms  %s\n",
                a.keystrokes, a.median, a.max, verdict(a.max, 50));
    std::printf("per keystroke, each query afresh (%d queries): median %.2f ms, max %.2f ms   "
                "goal <= 50 ms  %s\n",
                b.keystrokes, b.median, b.max, verdict(b.max, 50));
    std::printf("(hits shown in all: %d)\n", hits);
    if (hits == 0) return bench::couldNotRun("bench_search", "no query found anything");
    return bench::finish("bench_search");
}
