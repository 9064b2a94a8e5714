// Prints what walking a large service costs in the dialer window: (a) the median time to
// activate an entry that opens a 1,000-item sub-menu, in a service of 10,000 entries and in one
// of 100,000, and their ratio (the activation scans only the sub-menu, so the ratio should stay
// near 1; the goal is at most 12); (b) the first showing of a 1,000-item menu, which creates the
// entry buttons, against showing it again, which reuses them.
//
//   build/bench_dialer [rounds]
#include "app/mainwindow.h"
#include "dialer/phone.h"
#include "platform/screeninfo.h"
#include "support/scripteddialogs.h"
#include "support/scriptedmodem.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "shell/imagecontrol.h"

namespace {
struct Screen768 : ScreenInfo {
    int screenHeight() const override { return 768; }
};

constexpr int SubMenuSize = 1000;
constexpr int FillerGroups = 50;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// total entries: 50 level-0 groups sharing the filler, then the "Target" entry with its
// 1,000-item sub-menu at the end of the file, so a scan of the whole file would show.
bool writeService(const QString& name, int total) {
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QByteArray text = "\"Big\",\"5550100\",\"standard.abc\",\"buttons.bmp\"\r\n";
    const int filler = total - SubMenuSize - 1;
    const int perGroup = filler / FillerGroups;
    int written = 0;
    for (int g = 0; g < FillerGroups; ++g) {
        const int size = g == FillerGroups - 1 ? filler - written : perGroup;
        for (int i = 0; i < size; ++i, ++written)
            text += i == 0 ? QByteArray("0,\"Group\",\"1\",0,0,1,0\r\n")
                           : QByteArray("1,\"Filler\",\"2\",0,0,2,0\r\n");
    }
    text += "0,\"Target\",\"9\",0,0,3,0\r\n";
    for (int i = 0; i < SubMenuSize; ++i)
        text += "1,\"Item " + QByteArray::number(i) + "\",\"1\",0,0," +
                QByteArray::number(i % 100) + ",0\r\n";
    return file.write(text) == text.size();
}

struct Window {
    ScriptedModem modem;
    ScriptedDialogs dialogs;
    Screen768 screen;
    std::unique_ptr<fmCalNst> main;
    fmPhone* dialer = nullptr;

    bool open(const QString& fileName) {
        Platform platform;
        platform.comm = &modem;
        platform.dialogs = &dialogs;
        platform.screen = &screen;
        main = std::make_unique<fmCalNst>(platform, fileName);
        if (!main->Form_Load()) return false;
        main->show();
        main->activateWindow();
        for (int i = 0; i < 200 && !main->isActiveWindow(); ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        dialer = main->activeDialer();
        if (!dialer) return false;
        dialer->mnuReceiver->trigger(); // off hook, so every activation sends its tones
        return main->line().isOffHook();
    }
    int targetPair() const {
        for (int k = 0; k < dialer->visibleButtons; ++k)
            if (dialer->lblDescription[k]->text() == QLatin1String("Target")) return k;
        return -1;
    }
    // Milliseconds for one activation of the target; goes back to the top menu afterwards.
    double activateTarget() {
        const int k = targetPair();
        if (k < 0) return -1;
        dialer->lastMouseButton = Qt::LeftButton;
        QElapsedTimer clock;
        clock.start();
        dialer->ActivateEntry(k);
        const double ms = clock.nsecsElapsed() / 1e6;
        if (dialer->visibleButtons != SubMenuSize) return -1;
        dialer->Backup();
        return ms;
    }
};

// Times the activations of one service: the first one and the median of the rest.
bool measure(int total, int rounds, double* first, double* typical) {
    const QString name = QStringLiteral("big%1.svm").arg(total);
    if (!writeService(name, total)) return false;
    Window w;
    if (!w.open(name)) return false;
    *first = w.activateTarget();
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i)
        times.push_back(w.activateTarget());
    if (*first < 0 || std::any_of(times.begin(), times.end(), [](double t) { return t < 0; }))
        return false;
    *typical = median(times);
    return true;
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 21;
    QTemporaryDir work;
    QDir::setCurrent(work.path());

    double first10k = 0, median10k = 0, first100k = 0, median100k = 0;
    if (!measure(10000, rounds, &first10k, &median10k) ||
        !measure(100000, rounds, &first100k, &median100k)) {
        std::fprintf(stderr, "bench_dialer: the service could not be set up\n");
        return 1;
    }
    std::printf("Activating an entry that opens a %d-item sub-menu (median of %d, tones sent to "
                "the scripted modem):\n",
                SubMenuSize, rounds);
    std::printf("  service of  10,000 entries: %8.2f ms\n", median10k);
    std::printf("  service of 100,000 entries: %8.2f ms\n", median100k);
    std::printf("  ratio 100,000 / 10,000:     %8.2f (goal: at most 12)\n", median100k / median10k);
    std::printf("First showing of a %d-item menu (creates the buttons): %8.2f ms\n", SubMenuSize,
                first10k);
    std::printf("Showing it again (reuses them, median):             %8.2f ms\n", median10k);
    return 0;
}
