// The dialer's search bar as the user sees it, over 10,000 phone files: the time from a key
// typed into the box to the results list filled and painted, letter by letter. Prints the
// figures beside their goal (exit status: bench_goals.h). Run headless: QT_QPA_PLATFORM=offscreen.
//
//   bench_searchpanel [--smoke] [files]     (a smoke run: 100 files)
#include "bench_goals.h"
#include "dialer/searchpanel.h"
#include "searchfolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

int main(int argc, char** argv) {
    bench::readArguments(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : bench::smoke() ? 100 : 10000;
    QTemporaryDir dir;
    if (!dir.isValid() || !searchfolder::Write(dir.path(), files))
        return bench::couldNotRun("bench_searchpanel", "cannot write the phone files");

    SearchPanel panel;
    panel.resize(600, 300);
    panel.show();
    panel.setFolder(dir.path());
    QSignalSpy ready(&panel.index(), &SearchIndex::ready);
    panel.focusSearch();
    if ((!panel.index().isReady() && ready.isEmpty() && !ready.wait(120000)) ||
        panel.index().fileCount() != files)
        return bench::couldNotRun("bench_searchpanel", "the folder was not read");

    const QStringList typed = {"balance",    "reservation", "transfer payment",        "card lost",
                               "informacao", "zzz",         "marine forecast tomorrow"};
    std::vector<double> times;
    int shown = 0;
    for (const QString& query : typed) {
        panel.box()->clear();
        for (QChar c : query) {
            QElapsedTimer t;
            t.start();
            QTest::keyClick(panel.box(), c.toLatin1());
            panel.repaint();
            times.push_back(double(t.nsecsElapsed()) / 1e6);
            shown += panel.results()->count();
        }
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const double max = times.back();
    std::printf("%d phone files, %d entries\n", panel.index().fileCount(),
                panel.index().entryCount());
    std::printf("search bar, per keystroke to the results painted (%d keystrokes, at most %d "
                "results listed): median %.2f ms, max %.2f ms   goal <= 50 ms  %s\n",
                int(times.size()), SearchPanel::MaxResults, median, max, bench::verdict(max <= 50));
    std::printf("(results listed in all: %d)\n", shown);
    if (shown == 0) return bench::couldNotRun("bench_searchpanel", "no key listed a result");
    return bench::finish("bench_searchpanel");
}
