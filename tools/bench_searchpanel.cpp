// The dialer's search bar as the user sees it, over two folder sizes side by side: the time
// from a key typed into the box to the results list filled and painted, letter by letter, and
// each prefix of a query afresh (a paste, a deletion). The two sizes take their keystrokes in
// turns. Prints the figures beside their goals (exit status: bench_goals.h). Run headless:
// QT_QPA_PLATFORM=offscreen.
//
//   bench_searchpanel [--smoke] [small large]     (default 5,000 and 50,000 files; smoke: 100,
//   1,000)
#include "bench_goals.h"
#include "ui/dialer/searchpanel.h"
#include "searchfolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Takes a copy, so sorting leaves the caller's samples in the order they were measured. An even
// count gives the upper of the two middle values, not their mean: with 80 samples, v[40], the 41st
// smallest. The vector must not be empty.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Needs at least one sample, as the end iterator of an empty vector cannot be dereferenced.
double maxOf(const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
}

} // namespace

int main(int argc, char** argv) {
    bench::readArguments(argc, argv);
    // Has to come before QApplication, which picks its platform plugin while it is constructed. A
    // value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool smoke = bench::smoke();
    // Both counts must be given to replace the defaults; a single number is ignored. Text that is
    // not a number reads as 0 and is raised to 1 or 2.
    const int sizes[2] = {argc > 2 ? std::max(1, std::atoi(argv[1]))
                          : smoke  ? 100
                                   : 5000,
                          argc > 2 ? std::max(2, std::atoi(argv[2]))
                          : smoke  ? 1000
                                   : 50000};
    // Declared before the panels so that it is destroyed after them: each panel is gone before its
    // folder is removed.
    QTemporaryDir dirs[2];
    std::unique_ptr<SearchPanel> panels[2];
    for (int s = 0; s < 2; ++s) {
        if (!dirs[s].isValid() || !searchfolder::Write(dirs[s].path(), sizes[s]))
            return bench::couldNotRun("bench_searchpanel", "cannot write the phone files");
        panels[s] = std::make_unique<SearchPanel>();
        SearchPanel& panel = *panels[s];
        panel.resize(600, 300);
        panel.show();
        panel.setFolder(dirs[s].path());
        QSignalSpy ready(&panel.index(), &SearchIndex::ready);
        panel.focusSearch();
        // The index may have become ready before the spy was connected, so its state is asked
        // first; only then does the wait run the event loop, for up to ten minutes. The file count
        // must match exactly, or the figures would belong to another size.
        if ((!panel.index().isReady() && ready.isEmpty() && !ready.wait(600000)) ||
            panel.index().fileCount() != sizes[s])
            return bench::couldNotRun("bench_searchpanel", "the folder was not read");
    }

    // Keep these to plain ASCII, since the typing pass turns each character into a single char for
    // keyClick. Their lengths add up to 80, so each pass yields 80 samples per size.
    const QStringList typed = {"balance",    "reservation", "transfer payment",        "card lost",
                               "informacao", "zzz",         "marine forecast tomorrow"};
    std::vector<double> typing[2], fresh[2];
    int shown = 0;
    // repaint() paints before it returns, where update() would only queue the work, so painting
    // falls inside the measured time. The results are counted after the clock is read.
    const auto timed = [&](SearchPanel& panel, const std::function<void()>& action) {
        QElapsedTimer t;
        t.start();
        action();
        panel.repaint();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        shown += panel.results()->count();
        return ms;
    };
    for (const QString& query : typed) {
        for (auto& p : panels)
            p->box()->clear();
        // The size is the inner loop, so a slow spell of the machine weighs on both medians alike.
        for (QChar c : query) {
            for (int s = 0; s < 2; ++s) {
                SearchPanel& panel = *panels[s];
                typing[s].push_back(
                    timed(panel, [&] { QTest::keyClick(panel.box(), c.toLatin1()); }));
            }
        }
        for (qsizetype n = 1; n <= query.size(); ++n) {
            for (int s = 0; s < 2; ++s) {
                SearchPanel& panel = *panels[s];
                // Cleared outside the timing, so each prefix starts from an empty box instead of
                // extending the one before.
                panel.box()->clear();
                fresh[s].push_back(timed(panel, [&] { panel.box()->setText(query.left(n)); }));
            }
        }
    }
    std::printf("%d and %d phone files, %d and %d entries\n", sizes[0], sizes[1],
                panels[0]->index().entryCount(), panels[1]->index().entryCount());
    for (const auto& [name, times] :
         {std::pair{"typing on", typing}, std::pair{"each prefix afresh", fresh}}) {
        // With medians of 0.5 ms and 1.2 ms the growth is 2.4, which meets the goal of 3, while
        // ten times the files would give 10 if time grew linearly.
        const double growth = median(times[1]) / median(times[0]);
        std::printf("search bar, key to the results painted, %s (%d keystrokes, at most %d "
                    "results listed):\n",
                    name, int(times[0].size()), SearchPanel::MaxResults);
        std::printf("  %d files median %.2f ms, max %.2f ms; %d files median %.2f ms, max %.2f "
                    "ms\n",
                    sizes[0], median(times[0]), maxOf(times[0]), sizes[1], median(times[1]),
                    maxOf(times[1]));
        std::printf("  growth of the median from %d to %d files: %.2f (linear: %.0f)   goal <= "
                    "3  %s\n",
                    sizes[0], sizes[1], growth, double(sizes[1]) / sizes[0],
                    bench::verdict(growth <= 3));
        std::printf("  at %d files: median %.2f ms   goal <= 16 ms  %s; longest %.2f ms   goal "
                    "<= 50 ms  %s\n",
                    sizes[1], median(times[1]), bench::verdict(median(times[1]) <= 16),
                    maxOf(times[1]), bench::verdict(maxOf(times[1]) <= 50));
    }
    std::printf("(results listed in all: %d)\n", shown);
    // A search that lists nothing could meet every time goal, so a run without a single result
    // counts as not run.
    if (shown == 0) return bench::couldNotRun("bench_searchpanel", "no key listed a result");
    return bench::finish("bench_searchpanel");
}
