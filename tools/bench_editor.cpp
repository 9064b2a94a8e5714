// Times the service editor on large phone files (100,000 and 1,000,000 entries): opening a
// file, selecting a line (a click on a shown line and a jump to any line), every outline
// operation and its Undo and Redo, folding, and saving. Each time includes the window catching
// up (layout and painting, offscreen). The goals judge the program against itself: each step
// may grow at most twofold from the smaller file to the ten times larger one, and opening and
// saving may take at most twice a floor measured in the same rounds (reading the file's bytes
// and splitting its lines; writing the same bytes the way every save does).
//
//   build/bench_editor [--smoke] [rounds]     (a smoke run: one round, 2,000 and 20,000 entries)
//   build/bench_editor [rounds] --accessibility   (the bridge on against off, 100,000 entries)
#include "bench_goals.h"
#include "core/safesave.h"
#include "support/scripteddialogs.h"
#include "support/scriptedmodem.h"
#include "support/testsupport.h"
#include "ui/app/mainwindow.h"
#include "ui/desktop/dialogs.h"
#include "ui/desktop/screeninfo.h"
#include "ui/editor/outlinelist.h"
#include "ui/editor/outlinemodel.h"
#include "ui/editor/service.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUndoStack>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {
// Reports a fixed screen height, so the layout does not depend on the machine that runs the
// benchmark.
struct Screen768 : ScreenInfo {
    int screenHeight() const override { return 768; }
};

constexpr double GrowthGoal = 2, FloorGoal = 2;

// Sorts its own copy, so the caller's samples keep their order. An even count gives the upper of
// the two middle values: 1, 2, 3, 4 gives index 2, which is 3. No samples gives 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The window catches up: posted events, the outline's delayed layout, painting.
void settle() {
    // One pass is not enough, because handling an event can post others, such as a layout that
    // then asks for a repaint.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// A click and a key as the window gets them from the system.
void click(QWidget* widget, QPoint at) {
    // sendEvent delivers at once and does not take ownership, so the events can live on the stack
    // and the widget has handled both when this returns. The release names the left button as its
    // cause but lists no button as still held, as Qt expects.
    const QPointF local(at), global(widget->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QCoreApplication::sendEvent(widget, &release);
}

void type(QWidget* widget, Qt::Key key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &press);
    QCoreApplication::sendEvent(widget, &release);
}

// Runs the step and then settle() before reading the clock, so work the step only posted is
// counted too. Anything a caller must prepare without timing it has to be done, and settled,
// before the call.
template <typename F> double timed(F&& step) {
    QElapsedTimer clock;
    clock.start();
    step();
    settle();
    return clock.nsecsElapsed() / 1e6;
}

// Groups of 100 entries: a top-level entry, 9 sub-entries with 10 entries below each.
constexpr int GroupSize = 100;
bool writeService(const QString& name, int total) {
    QByteArray text = "\"Big\",\"5550100\",\"standard.abc\",\"buttons.bmp\"\r\n";
    for (int i = 0; i < total; ++i) {
        const int inGroup = i % GroupSize;
        const int level = inGroup == 0 ? 0 : ((inGroup - 1) % 11 == 0 ? 1 : 2);
        text += QByteArray::number(level) + ",\"Entry " + QByteArray::number(i) + "\",\"" +
                QByteArray::number(i % 10) + "#\",0,0," + QByteArray::number(i % 100) + ",0\r\n";
    }
    QFile file(name);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// A step's median; growth is judged only for the steps that touch one line or one branch
// (finding text and checking the outline read every line by their nature).
struct Row {
    std::string name;
    double figure;
    bool judged = true;
};

// The open and save floors: what any program must do with the file's bytes.
double readFloor(const QString& name) {
    QElapsedTimer clock;
    clock.start();
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const QByteArray bytes = file.readAll();
    const QList<QByteArray> lines = bytes.split('\n');
    volatile qsizetype keep = lines.size();
    (void)keep;
    return clock.nsecsElapsed() / 1e6;
}

// The same bytes written as every save writes a file: beside it, flushed to the disk, then put
// in its place.
double writeFloor(const QString& name, const QByteArray& bytes) {
    QElapsedTimer clock;
    clock.start();
    if (!SaveFileSafely(name, bytes)) return 0;
    return clock.nsecsElapsed() / 1e6;
}

struct Ratio {
    double program = 0;
    double floor = 0;
};

class Bench {
public:
    bool start() {
        Platform platform;
        platform.comm = &m_modem;
        platform.dialogs = &m_dialogs;
        platform.screen = &m_screen;
        m_main = std::make_unique<fmCalNst>(platform, QString());
        if (!m_main->Form_Load()) return false;
        m_main->show();
        m_main->activateWindow();
        // Waits up to about a second (200 turns of 5 ms) for the window to become active, because
        // a widget gets keyboard focus only in an active window and the typing step sets the
        // focus. If the time runs out, the run goes on regardless.
        for (int i = 0; i < 200 && !m_main->isActiveWindow(); ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        // The save prompt is answered No; nothing else asks.
        m_dialogs.setDefaultAnswer(MsgAnswer::No);
        m_main->setFileToOpen(QStringLiteral("New"));
        m_editor = m_main->openServiceEditor(Qt::WindowMaximized);
        settle();
        return m_editor != nullptr;
    }

    QAction* fileItem(const QString& caption) const {
        return testsupport::menuItem(m_editor->fileMenu(), caption);
    }

    bool measure(int total, int rounds, std::vector<Row>& rows, Ratio& openRatio,
                 Ratio& saveRatio) {
        const QString name = QStringLiteral("big%1.svm").arg(total);
        if (!writeService(name, total)) return false;
        // The program's rounds and the floor's alternate, so that both meet the same machine.
        std::vector<double> open, openFloor;
        for (int i = 0; i < std::max(3, rounds / 3); ++i) {
            m_dialogs.queueFile(QDir::current().absoluteFilePath(name));
            open.push_back(timed([&] { fileItem(QStringLiteral("&Open"))->trigger(); }));
            openFloor.push_back(readFloor(name));
        }
        if (m_editor->document()->entryCount() != total) return false;
        openRatio = {median(open), median(openFloor)};

        OutlineList* list = m_editor->controls().lsPrimary;
        std::vector<double> jump, clicks;
        for (int i = 0; i < rounds; ++i) {
            const int row = int((qint64(i) * 7919 + 13) % total);
            jump.push_back(timed([&] { list->setCurrentRow(row); }));
            // A shown line next to the one jumped to (the jump may leave it at the bottom).
            int next = list->currentRow() + 1;
            QRect line = list->lineRect(next);
            if (!list->viewport()->rect().contains(line.center()))
                line = list->lineRect(next = list->currentRow() - 1);
            if (!list->viewport()->rect().contains(line.center())) continue;
            clicks.push_back(timed([&] { click(list->viewport(), line.center()); }));
            if (list->currentRow() != next || m_editor->currentEntry() != list->itemData(next))
                return false;
        }
        rows.push_back({"select: jump to a line", median(jump)});
        rows.push_back({"select: click on a line", median(clicks)});

        // Each step on lines spread over the outline, then undone and made again; the
        // outline is the same after every round.
        struct Step {
            const char* name;
            int inGroup; // the line of a group the step starts on
            std::function<void()> run;
        };
        QClipboard* clipboard = QGuiApplication::clipboard();
        const QString pasted =
            QStringLiteral("0,\"Pasted\",\"1\",0,0,0,0\r\n1,\"Below\",\"2\",0,0,0,0\r\n");
        const std::vector<Step> steps = {
            {"promote", 2, [&] { m_editor->controls().mnuPromote->trigger(); }},
            {"demote", 3, [&] { m_editor->controls().mnuDemote->trigger(); }},
            {"move up", 3, [&] { m_editor->controls().mnuMoveUp->trigger(); }},
            {"move down", 3, [&] { m_editor->controls().mnuMoveDown->trigger(); }},
            {"delete", 3, [&] { m_editor->controls().mnuDelete->trigger(); }},
            {"insert", 3, [&] { m_editor->controls().mnuInsert->trigger(); }},
            {"insert sub-entry", 3, [&] { m_editor->controls().mnuInsertSub->trigger(); }},
            {"move branch up", 12, [&] { m_editor->controls().mnuMoveBranchUp->trigger(); }},
            {"move branch down", 12, [&] { m_editor->controls().mnuMoveBranchDown->trigger(); }},
            {"duplicate (100 lines)", 0, [&] { m_editor->controls().mnuDuplicate->trigger(); }},
            {"cut (100 lines)", 0, [&] { m_editor->controls().mnuCut->trigger(); }},
            {"paste", 1,
             [&] {
                 clipboard->setText(pasted);
                 m_editor->controls().mnuPaste->trigger();
             }},
            {"drag a branch", 12,
             [&] { m_editor->DropBranch(list->currentRow(), list->currentRow() - 12); }},
            {"type a character", 3,
             [&] {
                 m_editor->controls().txDescription->setFocus();
                 type(m_editor->controls().txDescription, Qt::Key_X, QStringLiteral("x"));
             }},
        };
        for (const Step& step : steps) {
            std::vector<double> done, undone, redone;
            for (int i = 0; i < rounds; ++i) {
                const int group = int((qint64(i) * 7907 + 5) % (total / GroupSize));
                m_editor->selectLine(group * GroupSize + step.inGroup);
                settle();
                const int before = m_editor->document()->undoStack()->index();
                done.push_back(timed(step.run));
                if (m_editor->document()->undoStack()->index() == before)
                    return false; // nothing happened
                undone.push_back(timed([&] { m_editor->controls().mnuUndo->trigger(); }));
                redone.push_back(timed([&] { m_editor->controls().mnuRedo->trigger(); }));
                m_editor->controls().mnuUndo->trigger();
                settle();
            }
            rows.push_back({step.name, median(done)});
            rows.push_back({std::string(step.name) + ", undo", median(undone)});
            rows.push_back({std::string(step.name) + ", redo", median(redone)});
        }
        if (m_editor->document()->entryCount() != total) return false;

        std::vector<double> find, check;
        m_editor->controls().txFind->setText(QStringLiteral("entry %1").arg(total - 7));
        for (int i = 0; i < rounds; ++i) {
            m_editor->selectLine(0);
            settle();
            find.push_back(timed([&] { m_editor->controls().mnuFindNext->trigger(); }));
            check.push_back(timed([&] { m_editor->controls().mnuCheckOutline->trigger(); }));
        }
        if (m_editor->controls().lsPrimary->currentRow() != total - 7) return false;
        rows.push_back({"find next (a line near the end)", median(find), false});
        rows.push_back({"check outline", median(check), false});

        // Folding a group (the arrow) and unfolding it again, in the outline as it is, then
        // with every group folded (the view then shows one line in a hundred).
        const int groups = total / GroupSize;
        const auto spreadGroup = [&](int i) { return int((qint64(i) * 7907 + 5) % groups); };
        std::vector<double> fold, unfold, foldedFold, foldedUnfold, folded, foldedUndo;
        for (int i = 0; i < rounds; ++i) {
            const int row = spreadGroup(i) * GroupSize;
            fold.push_back(timed([&] { list->setCollapsed(row, true); }));
            unfold.push_back(timed([&] { list->setCollapsed(row, false); }));
        }
        for (int g = 0; g < groups; ++g)
            list->setCollapsed(g * GroupSize, true);
        settle();
        if (m_editor->controls().lsPrimary->outline()->shownCount() != groups) return false;
        for (int i = 0; i < rounds; ++i) {
            const int row = spreadGroup(i) * GroupSize;
            foldedUnfold.push_back(timed([&] { list->setCollapsed(row, false); }));
            foldedFold.push_back(timed([&] { list->setCollapsed(row, true); }));
            m_editor->selectLine(row);
            settle();
            folded.push_back(timed([&] { m_editor->controls().mnuMoveBranchDown->trigger(); }));
            foldedUndo.push_back(timed([&] { m_editor->controls().mnuUndo->trigger(); }));
        }
        for (int g = 0; g < groups; ++g)
            list->setCollapsed(g * GroupSize, false);
        settle();
        if (m_editor->controls().lsPrimary->outline()->shownCount() != total) return false;
        rows.push_back({"fold a group", median(fold)});
        rows.push_back({"unfold a group", median(unfold)});
        rows.push_back({"all folded: unfold a group", median(foldedUnfold)});
        rows.push_back({"all folded: fold a group", median(foldedFold)});
        rows.push_back({"all folded: move branch down", median(folded)});
        rows.push_back({"all folded: move branch down, undo", median(foldedUndo)});

        std::vector<double> save, saveFloor;
        QByteArray saved;
        for (int i = 0; i < std::max(3, rounds / 3); ++i) {
            m_editor->document()->setModified(true);
            save.push_back(timed([&] { testsupport::menuItem(m_editor->fileMenu(), QStringLiteral("&Save"))->trigger(); }));
            if (saved.isEmpty()) {
                QFile file(name);
                if (!file.open(QIODevice::ReadOnly)) return false;
                saved = file.readAll();
            }
            saveFloor.push_back(writeFloor(QStringLiteral("floor.svm"), saved));
        }
        if (m_editor->document()->isModified()) return false;
        saveRatio = {median(save), median(saveFloor)};
        return true;
    }

private:
    // The window holds pointers to these three adapters. Members are destroyed in reverse order,
    // so they must stay declared before m_main to outlive it.
    ScriptedModem m_modem;
    ScriptedDialogs m_dialogs;
    Screen768 m_screen;
    std::unique_ptr<fmCalNst> m_main;
    fmService* m_editor = nullptr;
};
} // namespace

// --accessibility: the steps at 100,000 entries with the accessibility bridge on against the
// same steps with it off, each in a run of its own, the runs alternating. Needs an AT-SPI bus
// (run it under dbus-run-session with at-spi-bus-launcher started).
int compareAccessibility(const QString& program, int rounds) {
    constexpr int Runs = 3;
    constexpr double AccessibilityGoal = 2;
    std::vector<std::string> names;
    std::vector<std::vector<double>> off, on;
    for (int run = 0; run < 2 * Runs; ++run) {
        const bool bridge = run % 2 == 1;
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"));
        if (bridge) environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), "1");
        child.setProcessEnvironment(environment);
        child.start(program, {QString::number(rounds), QStringLiteral("--size"),
                              QStringLiteral("100000"), QStringLiteral("--table")});
        if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit)
            return bench::couldNotRun("bench_editor", "a run at 100,000 entries did not end");
        const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
        if (!lines.contains(bridge ? "accessibility on" : "accessibility off"))
            return bench::couldNotRun("bench_editor",
                                      "the accessibility bridge was not on in the run meant to "
                                      "have it (no AT-SPI bus?)");
        std::vector<double> figures;
        for (const QByteArray& line : lines) {
            const QList<QByteArray> fields = line.split('\t');
            if (fields.size() != 2) continue;
            if (run == 0) names.push_back(fields[0].toStdString());
            figures.push_back(fields[1].toDouble());
        }
        if (figures.size() != names.size() || names.empty())
            return bench::couldNotRun("bench_editor", "a run gave no figures");
        (bridge ? on : off).push_back(std::move(figures));
    }
    std::printf("Service editor, 100,000 entries, accessibility bridge on against off (medians of "
                "%d runs each, alternating; ms):\n",
                Runs);
    for (size_t i = 0; i < names.size(); ++i) {
        std::vector<double> withOff, withOn;
        for (int run = 0; run < Runs; ++run) {
            withOff.push_back(off[size_t(run)][i]);
            withOn.push_back(on[size_t(run)][i]);
        }
        const double a = median(withOff), b = median(withOn);
        const double ratio = b / std::max(a, 1e-3);
        std::printf("  %-40s %8.3f on, %8.3f off: ratio %5.2f   goal <= %.0f  %s\n",
                    names[i].c_str(), b, a, ratio, AccessibilityGoal,
                    bench::verdict(ratio <= AccessibilityGoal));
    }
    return bench::finish("bench_editor");
}

int main(int argc, char** argv) {
    bench::readArguments(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool smoke = bench::smoke();
    const QStringList arguments = app.arguments();
    const int rounds = argc > 1 && argv[1][0] != '-' ? std::max(1, atoi(argv[1])) : smoke ? 1 : 11;
    if (arguments.contains(QStringLiteral("--accessibility")))
        return compareAccessibility(QCoreApplication::applicationFilePath(), rounds);
    const bool table = arguments.contains(QStringLiteral("--table"));
    QTemporaryDir work;
    QDir::setCurrent(work.path());

    Bench bench;
    if (!bench.start())
        return bench::couldNotRun("bench_editor", "the editor could not be started");
    std::vector<int> sizes =
        smoke ? std::vector<int>{2000, 20000} : std::vector<int>{100000, 1000000};
    // One size alone (--size N): its figures, for a run beside another (the accessibility
    // bridge on and off); no growth is judged.
    const qsizetype sizeAt = arguments.indexOf(QStringLiteral("--size"));
    if (sizeAt > 0 && sizeAt + 1 < arguments.size()) sizes = {arguments[sizeAt + 1].toInt()};
    std::vector<std::vector<Row>> measured;
    for (int total : sizes) {
        std::vector<Row> rows;
        Ratio open, save;
        if (!bench.measure(total, rounds, rows, open, save)) {
            std::fprintf(stderr, "bench_editor: a step did not do its work at %d entries\n", total);
            return bench::CouldNotRun;
        }
        if (table) {
            // For the run that compares: the steps, a tab and the figure.
            std::printf("accessibility %s\n", QAccessible::isActive() ? "on" : "off");
            for (const Row& row : rows)
                if (row.judged) std::printf("%s\t%.4f\n", row.name.c_str(), row.figure);
            return 0;
        }
        std::printf("Service editor, %d entries (medians of %d, ms):\n", total, rounds);
        for (const Row& row : rows)
            std::printf("  %-40s %9.3f\n", row.name.c_str(), row.figure);
        for (const auto& [what, ratio] : {std::pair{"open", open}, std::pair{"save", save}}) {
            const double r = ratio.floor > 0 ? ratio.program / ratio.floor : 1e9;
            std::printf("  %-40s %9.2f against the floor's %.2f: ratio %.2f   goal <= %.0f  %s\n",
                        what, ratio.program, ratio.floor, r, FloorGoal,
                        bench::verdict(r <= FloorGoal));
        }
        measured.push_back(std::move(rows));
    }
    if (sizes.size() < 2) return bench::finish("bench_editor");
    std::printf("Growth from %d to %d entries (each step's median over the smaller file's):\n",
                sizes.front(), sizes.back());
    for (size_t i = 0; i < measured.front().size(); ++i) {
        const Row& small = measured.front()[i];
        const Row& large = measured.back()[i];
        const double growth = large.figure / std::max(small.figure, 1e-3);
        if (small.judged)
            std::printf("  %-40s %7.2f   goal <= %.0f  %s\n", small.name.c_str(), growth,
                        GrowthGoal, bench::verdict(growth <= GrowthGoal));
        else
            std::printf("  %-40s %7.2f   (reads every line: not judged)\n", small.name.c_str(),
                        growth);
    }
    return bench::finish("bench_editor");
}
