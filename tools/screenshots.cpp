// Renders the pictures of the program that the help pages and the README show, from the sample
// phone files, through the real windows on the tests' scripted modem and the offscreen
// platform, the child window tiled in a main window of a fixed size. Made from the program, they
// follow it: the test test_screenshots renders them again and fails when those in the sources
// differ.
//
//   build/screenshots resources/help/images             writes them
//   build/screenshots --compare resources/help/images   exits 1 when one there is not the
//                                                        picture the program draws now
//
// Each picture is the whole main window: its menus, its toolbar and the child window.
#include "support/testsupport.h"
#include "ui/app/mainwindow.h"
#include "ui/dialer/entrygrid.h"
#include "ui/dialer/phone.h"
#include "ui/dialer/searchpanel.h"
#include "ui/editor/service.h"
#include "ui/modem/commdlg.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <functional>

using namespace testsupport;

namespace {

// One picture: what the window shows, made from a fresh start in a folder of the samples.
struct Shot {
    const char* file;
    const char* startWith; // the command line: a sample phone file, or none
    // Brings the windows where the picture shows them; returns the window to draw, the main
    // window or a dialog, or nullptr when they did not get there.
    std::function<QWidget*(fmCalNst&)> arrange;
};

void copySamples(Harness& h) {
    for (const char* data : {"resources/data/standard.abc", "resources/data/buttons.bmp"})
        h.copyFromSource(QString::fromLatin1(data));
    const QDir samples(QStringLiteral(CALLNEST_SOURCE_DIR "/resources/samples"));
    for (const QString& name : samples.entryList({QStringLiteral("*.svm")}, QDir::Files))
        h.copyFromSource(QStringLiteral("resources/samples/") + name);
}

constexpr QSize PictureSize(680, 560);

// Lets layout, deferred loading and painting finish, so the picture is what a user sees.
void settle() {
    for (int i = 0; i < 5; ++i) {
        drainEvents();
        QTest::qWait(0);
    }
}

// The pixels, whatever the file's colour format: a picture saved by an image editor is the
// same picture.
bool samePicture(const QString& a, const QString& b) {
    const QImage x(a), y(b);
    return !x.isNull() && !y.isNull() &&
           x.convertToFormat(QImage::Format_ARGB32) == y.convertToFormat(QImage::Format_ARGB32);
}

bool render(const Shot& shot, const QString& outDir) {
    Harness h;
    copySamples(h);
    fmCalNst* main = h.start(QString::fromLatin1(shot.startWith));
    if (!main) return false;
    // Large enough for the child window to show whole, which fills the document area as a
    // user would tile it.
    main->resize(PictureSize);
    settle();
    QWidget* window = shot.arrange(*main);
    if (!window) {
        std::fprintf(stderr, "screenshots: %s: the window did not show what it should\n",
                     shot.file);
        return false;
    }
    settle();
    testsupport::frameOf(main).ArrangeChildren(Arrangement::TileVertical);
    // Past the end of the toolkit's short fades (a line edit's clear button fades in once
    // text is typed), which a loaded machine would otherwise catch half way.
    QTest::qWait(500);
    settle();
    const QImage image = window->grab().toImage();
    const QString path = QDir(outDir).filePath(QString::fromLatin1(shot.file));
    if (image.isNull() || !image.save(path, "PNG")) {
        std::fprintf(stderr, "screenshots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s (%d x %d)\n", qPrintable(path), image.width(), image.height());
    h.stop();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A blinking text cursor would be in one picture and not in the next.
    QApplication::setCursorFlashTime(0);
    const bool compare = argc == 3 && qstrcmp(argv[1], "--compare") == 0;
    if (argc != 2 && !compare) {
        std::fprintf(stderr, "usage: screenshots [--compare] FOLDER\n");
        return 2;
    }
    // Absolute: each picture is made in a working folder of its own.
    const QString folder = QDir(QString::fromLocal8Bit(argv[argc - 1])).absolutePath();
    QTemporaryDir scratch;
    const QString outDir = compare ? scratch.path() : folder;
    if (!scratch.isValid() || !QDir().mkpath(outDir)) {
        std::fprintf(stderr, "screenshots: cannot make %s\n", qPrintable(outDir));
        return 2;
    }

    const Shot shots[] = {
        // The dialer on the bank's top menu, on hook.
        {"dialer.png", "riverside-bank.svm",
         [](fmCalNst& main) -> QWidget* {
             fmPhone* dialer = main.activeDialer();
             return dialer && dialer->controls().grid->count() > 0 ? &main : nullptr;
         }},
        // Find: a word typed, the results of every service listed.
        {"search.png", "riverside-bank.svm",
         [](fmCalNst& main) -> QWidget* {
             fmPhone* dialer = main.activeDialer();
             if (!dialer) return nullptr;
             SearchPanel* panel = dialer->controls().searchPanel;
             QSignalSpy ready(&panel->index(), &SearchIndex::ready);
             panel->focusSearch();
             if (!panel->index().isReady() && ready.isEmpty() && !ready.wait(10000)) return nullptr;
             QTest::keyClicks(panel->box(), QStringLiteral("card"));
             settle();
             return panel->results()->count() > 1 ? &main : nullptr;
         }},
        // The editor on the same file, its first sub-menu open and its first entry chosen.
        {"editor.png", "",
         [](fmCalNst& main) -> QWidget* {
             for (fmPhone* dialer : main.dialerWindows())
                 if (dialer) dialer->close();
             settle();
             main.setFileToOpen(QStringLiteral("riverside-bank.svm"));
             fmService* editor = main.openServiceEditor();
             if (!editor || editor->document()->entryCount() == 0) return nullptr;
             editor->selectLine(0);
             return &main;
         }},
        // Modem > Setup, as it opens on the simulated modem's settings.
        {"setup.png", "riverside-bank.svm",
         [](fmCalNst& main) -> QWidget* {
             main.ShowSetupDialog(false);
             return main.commSettings();
         }},
    };
    for (const Shot& shot : shots)
        if (!render(shot, outDir)) return 2;
    if (!compare) return 0;
    int stale = 0;
    for (const Shot& shot : shots) {
        const QString name = QString::fromLatin1(shot.file);
        if (samePicture(QDir(folder).filePath(name), QDir(outDir).filePath(name))) continue;
        std::fprintf(stderr, "screenshots: %s is not the window as the program draws it now\n",
                     qPrintable(QDir(folder).filePath(name)));
        ++stale;
    }
    if (stale)
        std::fprintf(stderr,
                     "Draw them again and look at them before committing:\n"
                     "  %s %s\n",
                     qPrintable(QCoreApplication::applicationFilePath()), qPrintable(folder));
    return stale ? 1 : 0;
}
