// Prints what showing and walking large menus costs: first with the dialer's entry grid
// (dialer/entrygrid) and the menu navigation of dialer/menunav driven directly, then through
// the real dialer window (fmPhone) in the real main window, on the tests' scripted adapters.
//
// Every figure runs the path a menu takes to the screen: the menu's entries are found by
// menunav's scan, made into grid items (picture cell and description), handed to the grid in a
// shown scroll area, and the event loop runs until the grid has painted. Each measurement checks
// that the grid painted the pairs in view and that the first pair's picture is on the screen, so
// a grid that skipped its work would fail the run instead of looking fast.
//
//   (a) a flat menu of 100, 1,000 and 10,000 entries until painted; the growth from 1,000 to
//       10,000 must stay at most 15 (a linear path gives at most 10, a quadratic one 100), and
//       10,000 entries must show within 150 ms;
//   (b) every pair of a 1,000- and a 10,000-entry menu painted once, scrolling view by view;
//   (c) activating an entry that opens a 1,000-item sub-menu, and Backup from there, in
//       services of 10,000 and 100,000 entries with the path 1, 8 and 64 levels deep;
//   (d) the real dialer, maximised in a 1280 x 800 main window: its ShowMenu of the top menu of
//       a service of 100, 1,000 and 10,000 entries until the window has painted it, with the
//       same goals as (a); then choosing such a service in the list (reading its file, the
//       strip and the conversion table, and showing its menu), and a click on an entry whose
//       sub-menu has 10,000 items, each until painted.
//
//   build-rel/bench_dialer [--smoke] [rounds]     (a smoke run: one round)
#include "ui/app/mainwindow.h"
#include "bench_goals.h"
#include "ui/dialer/entrygrid.h"
#include "core/menunav.h"
#include "ui/dialer/phone.h"
#include "core/phonefile.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
constexpr int Rows = 29; // a 768-pixel screen
constexpr int SubMenuSize = 1000;
constexpr int FillerGroups = 50;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

QColor cellColour(int index) {
    return QColor(QColor::fromHsv((index * 37) % 360, 200, 200).rgb());
}

// The hundred cells of a button strip, each of its own colour.
QVector<QPixmap> makeCells() {
    QVector<QPixmap> cells;
    for (int i = 0; i < 100; ++i) {
        QPixmap cell(24, 24);
        cell.fill(cellColour(i));
        cells.append(cell);
    }
    return cells;
}

CommandEntry entry(int level, const QString& description, int button) {
    CommandEntry e;
    e.Level = static_cast<qint16>(level);
    e.Description = description;
    e.Command = QStringLiteral("1");
    e.ButtonIndex = static_cast<qint16>(button % 100);
    return e;
}

// Every seventh description is too long for its cell, so elision is part of the cost.
QString describe(const QString& stem, int i) {
    return i % 7 == 3 ? QStringLiteral("%1 %2: for the balance of your account and the last "
                                       "five payments, then the hash key")
                            .arg(stem)
                            .arg(i)
                      : QStringLiteral("%1 %2").arg(stem).arg(i);
}

QVector<CommandEntry> flatMenu(int count, const QString& stem) {
    QVector<CommandEntry> entries;
    entries.reserve(count);
    for (int i = 0; i < count; ++i)
        entries.append(entry(0, describe(stem, i), i));
    return entries;
}

// total entries: level-0 groups of filler first (so a scan of the whole file would show), then
// the path T0 (level 0) .. T(depth-1), each after a sibling with a small sub-menu of its own, and
// last the 1,000-item sub-menu of T(depth-1).
struct Service {
    QVector<CommandEntry> entries;
    int target = -1; // T(depth-1)
};

Service deepService(int total, int depth) {
    Service s;
    const int path = 3 * depth;
    const int filler = std::max(total - SubMenuSize - path, FillerGroups);
    s.entries.reserve(filler + path + SubMenuSize);
    for (int i = 0; i < filler; ++i)
        s.entries.append(entry(i % (filler / FillerGroups) == 0 ? 0 : 1, describe("Filler", i), i));
    for (int level = 0; level < depth; ++level) {
        s.entries.append(entry(level, QStringLiteral("Sibling %1").arg(level), level));
        s.entries.append(entry(level + 1, QStringLiteral("Sibling's item %1").arg(level), level));
        s.entries.append(entry(level, QStringLiteral("Path %1").arg(level), level));
    }
    s.target = static_cast<int>(s.entries.size()) - 1;
    for (int i = 0; i < SubMenuSize; ++i)
        s.entries.append(entry(depth, describe("Item", i), i));
    return s;
}

// The grid in a shown scroll area of a maximised dialer's size beside the keypad.
class View {
public:
    View() : m_cells(makeCells()) {
        m_grid = new EntryGrid;
        m_grid->setRows(Rows);
        m_area.setWidgetResizable(true);
        m_area.setWidget(m_grid);
        m_area.resize(810, Rows * 24 + 20);
        m_area.show();
        m_grid->installEventFilter(&m_paints);
        settle();
    }

    // Shows the menu reached from entry p in direction d, as the dialer's ShowMenu will, and
    // returns the milliseconds until it is painted, or -1 when the check fails.
    double show(const QVector<CommandEntry>& entries, int p, int d, int* lastShown = nullptr) {
        QElapsedTimer clock;
        clock.start();
        QVector<EntryGridItem> items;
        items.reserve(CountMenuItems(entries, p, d));
        int last = -1;
        ForEachMenuItem(entries, p, d, [&](int, int i) {
            const CommandEntry& e = entries[i];
            items.append({m_cells[e.ButtonIndex], e.Description, i});
            last = i;
        });
        m_grid->setItems(std::move(items));
        if (!paintNow()) return -1;
        const double ms = clock.nsecsElapsed() / 1e6;
        m_lastPainted = m_grid->paintedItems();
        if (lastShown) *lastShown = last;
        return checkPainted(entries) ? ms : -1;
    }

    // Scrolls view by view over the whole menu; milliseconds until every pair has been
    // painted once, or -1.
    double paintEveryPair() {
        QScrollBar* bar = m_area.horizontalScrollBar();
        std::vector<char> seen(m_grid->count(), 0);
        bar->setValue(0);
        settle();
        QElapsedTimer clock;
        clock.start();
        for (int value = 0;; value += m_area.viewport()->width()) {
            if (value == 0)
                m_grid->update();
            else
                bar->setValue(std::min(value, bar->maximum()));
            if (!paintNow()) return -1;
            for (int k : m_grid->paintedItems())
                seen[k] = 1;
            if (value >= bar->maximum()) break;
        }
        const double ms = clock.nsecsElapsed() / 1e6;
        return std::all_of(seen.begin(), seen.end(), [](char c) { return c; }) ? ms : -1;
    }

    // The pairs the last showing painted.
    int paintedPairs() const { return static_cast<int>(m_lastPainted.size()); }
    int count() const { return m_grid->count(); }

private:
    struct PaintWatch : QObject {
        bool painted = false;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) painted = true;
            return false;
        }
    };

    void settle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // Runs the event loop until the grid has painted (the scroll area lays the grid out and
    // the window paints what changed, as on the screen).
    bool paintNow() {
        m_paints.painted = false;
        for (int i = 0; i < 100 && !m_paints.painted; ++i)
            QCoreApplication::processEvents();
        return m_paints.painted;
    }
    // The pairs in view were drawn, and the first pair's picture shows in the window.
    bool checkPainted(const QVector<CommandEntry>& entries) {
        const QVector<int>& painted = m_lastPainted;
        if (m_grid->count() == 0) return painted.isEmpty();
        if (painted.isEmpty() || !painted.contains(0)) return false;
        const QPoint centre = m_grid->mapTo(&m_area, m_grid->pictureRect(0).center());
        const QImage shot = m_area.grab(QRect(centre, QSize(1, 1))).toImage();
        const int e = m_grid->entryOf(0);
        return e >= 0 && shot.pixelColor(0, 0) == cellColour(entries[e].ButtonIndex);
    }

    QVector<QPixmap> m_cells;
    QScrollArea m_area;
    EntryGrid* m_grid = nullptr;
    PaintWatch m_paints;
    QVector<int> m_lastPainted;
};

const char* verdict(bool met) {
    return bench::verdict(met);
}

bool failed(const char* what) {
    std::fprintf(stderr, "bench_dialer: %s: the grid did not paint what it shows\n", what);
    return false;
}

// (a) Flat menus: the median of rounds showings, alternating two menus of the same size so
// that every showing replaces the pairs.
bool measureFlat(View& view, int rounds, double* ms10k, double* ms1k) {
    std::printf("(a) A menu of N entries until painted (scan, items, grid, event loop to the "
                "painted window; median of %d, the first showing in brackets):\n",
                rounds);
    double last = 0;
    for (const int n : {100, 1000, 10000}) {
        const QVector<CommandEntry> a = flatMenu(n, QStringLiteral("Entry")),
                                    b = flatMenu(n, QStringLiteral("Choice"));
        const double first = view.show(a, 0, SameLevel);
        std::vector<double> times;
        for (int r = 0; r < rounds; ++r)
            times.push_back(view.show(r % 2 ? a : b, 0, SameLevel));
        if (first < 0 || std::any_of(times.begin(), times.end(), [](double t) { return t < 0; }) ||
            view.count() != n)
            return failed("flat menu");
        last = median(times);
        std::printf("  %6d entries: %8.2f ms  (first %7.2f ms)  pairs painted: %d", n, last, first,
                    view.paintedPairs());
        if (n == 1000) *ms1k = last;
        if (n == 10000) std::printf("   goal <= 150 ms: %s", verdict(last <= 150));
        std::printf("\n");
    }
    *ms10k = last;
    const double growth = *ms10k / *ms1k;
    std::printf("  growth 10,000 / 1,000 entries: %6.2f   goal <= 15 (linear <= 10, quadratic "
                "~100): %s\n",
                growth, verdict(growth <= 15));
    return true;
}

// (b) Every pair painted once, view by view.
bool measureEveryPair(View& view, int rounds) {
    std::printf("(b) Every pair of the menu painted once, scrolling view by view (median of "
                "%d):\n",
                std::max(1, rounds / 4));
    double ms[2] = {0, 0};
    int i = 0;
    for (const int n : {1000, 10000}) {
        if (view.show(flatMenu(n, QStringLiteral("Entry")), 0, SameLevel) < 0)
            return failed("every pair");
        std::vector<double> times;
        for (int r = 0; r < std::max(1, rounds / 4); ++r)
            times.push_back(view.paintEveryPair());
        if (std::any_of(times.begin(), times.end(), [](double t) { return t < 0; }))
            return failed("every pair");
        ms[i++] = median(times);
        std::printf("  %6d entries: %8.2f ms  (%.4f ms a pair)\n", n, ms[i - 1], ms[i - 1] / n);
    }
    const double growth = ms[1] / ms[0];
    std::printf("  growth 10,000 / 1,000 entries: %6.2f   goal <= 15: %s\n", growth,
                verdict(growth <= 15));
    return true;
}

// (c) Activation and Backup: from the menu holding the target, activate it (its 1,000-item
// sub-menu shows), then Backup from the last item shown (the target's menu shows again).
bool measureWalk(View& view, int rounds) {
    std::printf("(c) Activating an entry that opens a %d-item sub-menu, then Backup (median of "
                "%d; until painted):\n",
                SubMenuSize, rounds);
    std::printf("  %8s %6s %12s %12s\n", "entries", "depth", "activate ms", "backup ms");
    const int sizes[] = {10000, 100000};
    const int depths[] = {1, 8, 64};
    double activate[2][3], backup[2][3];
    for (int si = 0; si < 2; ++si) {
        for (int di = 0; di < 3; ++di) {
            const Service s = deepService(sizes[si], depths[di]);
            // Reach the target's menu as a user would: down the path from the top.
            int lastShown = -1;
            if (depths[di] == 1) {
                if (view.show(s.entries, 0, SameLevel, &lastShown) < 0) return failed("walk");
            } else if (view.show(s.entries, s.target - 3, NextLevel, &lastShown) < 0) {
                return failed("walk");
            }
            std::vector<double> down, up;
            for (int r = 0; r < rounds; ++r) {
                const int items = CountMenuItems(s.entries, s.target, NextLevel);
                down.push_back(view.show(s.entries, s.target, NextLevel, &lastShown));
                if (items != SubMenuSize || view.count() != SubMenuSize) return failed("walk");
                // Backup goes up from the last entry shown.
                up.push_back(view.show(s.entries, lastShown, PreviousLevel, &lastShown));
                if (s.entries[lastShown].Level != depths[di] - 1) return failed("walk");
            }
            if (std::any_of(down.begin(), down.end(), [](double t) { return t < 0; }) ||
                std::any_of(up.begin(), up.end(), [](double t) { return t < 0; }))
                return failed("walk");
            activate[si][di] = median(down);
            backup[si][di] = median(up);
            std::printf("  %8d %6d %12.2f %12.2f\n", sizes[si], depths[di], activate[si][di],
                        backup[si][di]);
        }
    }
    for (int di = 0; di < 3; ++di) {
        const double a = activate[1][di] / activate[0][di], b = backup[1][di] / backup[0][di];
        std::printf("  growth 100,000 / 10,000 entries at depth %2d: activate %5.2f, backup %5.2f"
                    "   goal <= 15: %s\n",
                    depths[di], a, b, verdict(a <= 15 && b <= 15));
    }
    const double a = activate[1][2] / activate[1][0], b = backup[1][2] / backup[1][0];
    std::printf("  growth depth 64 / depth 1 at 100,000 entries: activate %5.2f, backup %5.2f"
                "   goal <= 15: %s\n",
                a, b, verdict(a <= 15 && b <= 15));
    return true;
}
// ---- the real dialer window ----

// A phone file line per entry, as the editor writes them.
QByteArray phoneFileText(const QString& service, const QVector<CommandEntry>& entries) {
    QByteArray text = QStringLiteral("\"%1\",\"5550100\",\"standard.abc\",\"buttons.bmp\"\r\n")
                          .arg(service)
                          .toLatin1();
    text.reserve(text.size() + entries.size() * 48);
    for (const CommandEntry& e : entries)
        text += QStringLiteral("%1,\"%2\",\"1\",0,0,%3,0\r\n")
                    .arg(e.Level)
                    .arg(e.Description)
                    .arg(e.ButtonIndex)
                    .toLatin1();
    return text;
}

// The main window on the tests' adapters, its first dialer maximised, with one service per
// menu size and one whose first entry opens a sub-menu of 10,000 items.
class DialerRun {
public:
    bool start() {
        m_h.copyFromSource(QStringLiteral("resources/data/standard.abc"));
        m_h.copyFromSource(QStringLiteral("resources/data/buttons.bmp"));
        for (const int n : {100, 1000, 10000})
            m_h.writeFile(QStringLiteral("flat%1.svm").arg(n, 5, 10, QLatin1Char('0')),
                          phoneFileText(QStringLiteral("Flat %1").arg(n),
                                        flatMenu(n, QStringLiteral("Entry"))));
        QVector<CommandEntry> deep{entry(0, QStringLiteral("Everything"), 1)};
        for (const CommandEntry& e : flatMenu(10000, QStringLiteral("Item"))) {
            deep.append(e);
            deep.back().Level = 1;
        }
        m_h.writeFile(QStringLiteral("deep.svm"), phoneFileText(QStringLiteral("Deep"), deep));
        m_main = m_h.start();
        if (!m_main || !m_main->activeDialer()) return false;
        m_dialer = m_main->activeDialer();
        m_main->resize(1280, 800);
        m_dialer->showMaximized();
        m_dialer->controls().grid->installEventFilter(&m_paints);
        settle();
        return true;
    }
    fmPhone* dialer() const { return m_dialer; }
    bool choose(const QString& service) {
        const int index = m_dialer->controls().cbService->findText(service);
        if (index < 0) return false;
        m_dialer->controls().cbService->setCurrentIndex(index);
        return paintNow();
    }
    // Milliseconds from the step until the dialer has painted the menu it shows, or -1.
    double measure(const std::function<void()>& step) {
        settle();
        QElapsedTimer clock;
        clock.start();
        m_paints.painted = false;
        step();
        if (!paintNow()) return -1;
        const double ms = clock.nsecsElapsed() / 1e6;
        return checkPainted() ? ms : -1;
    }
    int paintedPairs() const { return static_cast<int>(m_lastPainted.size()); }

private:
    struct PaintWatch : QObject {
        bool painted = false;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) painted = true;
            return false;
        }
    };
    void settle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    bool paintNow() {
        for (int i = 0; i < 100 && !m_paints.painted; ++i)
            QCoreApplication::processEvents();
        return m_paints.painted;
    }
    // The first pair was drawn, and its picture shows in the main window where the grid put it.
    bool checkPainted() {
        EntryGrid* grid = m_dialer->controls().grid;
        m_lastPainted = grid->paintedItems();
        if (grid->count() == 0 || !m_lastPainted.contains(0)) return false;
        const QImage cell = grid->item(0).picture.toImage();
        if (cell.isNull()) return false;
        const QPoint inCell(cell.width() / 2, cell.height() / 2);
        const QPoint at = grid->mapTo(m_main, grid->pictureRect(0).topLeft() + inCell);
        const QImage shot = m_main->grab(QRect(at, QSize(1, 1))).toImage();
        return shot.pixelColor(0, 0) == cell.pixelColor(inCell);
    }

    testsupport::Harness m_h;
    fmCalNst* m_main = nullptr;
    fmPhone* m_dialer = nullptr;
    PaintWatch m_paints;
    QVector<int> m_lastPainted;
};

bool measureDialer(int rounds) {
    DialerRun run;
    if (!run.start()) {
        std::fprintf(stderr, "bench_dialer: the dialer window did not start\n");
        return false;
    }
    fmPhone* dialer = run.dialer();
    std::printf("(d) The real dialer window (fmPhone), maximised in a 1280 x 800 main window, %d "
                "pairs a column;\n    its ShowMenu of the top menu until painted (median of %d, "
                "the first showing in brackets):\n",
                dialer->controls().grid->rows(), rounds);
    double ms1k = 0, ms10k = 0;
    for (const int n : {100, 1000, 10000}) {
        const QString service = QStringLiteral("Flat %1").arg(n);
        if (!run.choose(service) || dialer->controls().grid->count() != n)
            return failed("the dialer");
        auto show = [dialer] { dialer->ShowMenu(0, SameLevel); };
        const double first = run.measure(show);
        std::vector<double> times;
        for (int r = 0; r < rounds; ++r)
            times.push_back(run.measure(show));
        if (first < 0 || std::any_of(times.begin(), times.end(), [](double t) { return t < 0; }) ||
            dialer->controls().grid->count() != n)
            return failed("the dialer");
        const double ms = median(times);
        std::printf("  %6d entries: %8.2f ms  (first %7.2f ms)  pairs painted: %d", n, ms, first,
                    run.paintedPairs());
        if (n == 1000) ms1k = ms;
        if (n == 10000) {
            ms10k = ms;
            std::printf("   goal <= 150 ms: %s", verdict(ms <= 150));
        }
        std::printf("\n");
    }
    const double growth = ms10k / ms1k;
    std::printf("  growth 10,000 / 1,000 entries: %6.2f   goal <= 15 (linear <= 10, quadratic "
                "~100): %s\n",
                growth, verdict(growth <= 15));

    std::printf("    choosing the service in the list (file, strip, table and menu) until "
                "painted (median of %d):\n",
                std::max(1, rounds / 4));
    for (const int n : {100, 1000, 10000}) {
        const QString service = QStringLiteral("Flat %1").arg(n);
        std::vector<double> times;
        for (int r = 0; r < std::max(1, rounds / 4); ++r) {
            // From another service, so that each choice loads the file.
            if (!run.choose(QStringLiteral("Deep"))) return failed("choosing a service");
            times.push_back(run.measure([&] {
                dialer->controls().cbService->setCurrentIndex(
                    dialer->controls().cbService->findText(service));
            }));
            if (times.back() < 0 || dialer->controls().grid->count() != n)
                return failed("choosing a service");
        }
        std::printf("  %6d entries: %8.2f ms\n", n, median(times));
    }

    std::printf("    a click on an entry whose sub-menu has 10,000 items (right button: no tone), "
                "until painted (median of %d):\n",
                rounds);
    if (!run.choose(QStringLiteral("Deep"))) return failed("the sub-menu");
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r) {
        dialer->ShowMenu(0, SameLevel);
        times.push_back(run.measure([dialer] {
            const QPoint at = dialer->controls().grid->pictureRect(0).center();
            QTest::mouseClick(dialer->controls().grid, Qt::RightButton, {}, at);
        }));
        if (times.back() < 0 || dialer->controls().grid->count() != 10000)
            return failed("the sub-menu");
    }
    std::printf("  %6d items: %8.2f ms   goal <= 150 ms: %s\n", 10000, median(times),
                verdict(median(times) <= 150));
    return true;
}
} // namespace

int main(int argc, char** argv) {
    bench::readArguments(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : bench::smoke() ? 1 : 21;
    std::printf("bench_dialer: (a) to (c) drive the entry grid (dialer/entrygrid) and the menu "
                "navigation (dialer/menunav) directly;\n(d) runs the real dialer window (fmPhone) "
                "in the real main window.\n");
    std::printf("View: a %d x %d px scroll area, %d pairs a column (a 768-pixel screen), "
                "platform %s.\n\n",
                810, Rows * 24 + 20, Rows, qPrintable(QGuiApplication::platformName()));
    View view;
    double ms10k = 0, ms1k = 0;
    if (!measureFlat(view, rounds, &ms10k, &ms1k) || !measureEveryPair(view, rounds) ||
        !measureWalk(view, rounds))
        return bench::CouldNotRun;
    std::printf("\n");
    if (!measureDialer(rounds)) return bench::CouldNotRun;
    return bench::finish("bench_dialer");
}
