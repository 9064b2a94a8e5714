#include "ui/app/commandline.h"
#include "ui/app/firstpaintreport.h"
#include "ui/app/mainwindow.h"
#include "ui/app/startupreadahead.h"
#include "ui/dialer/phone.h"
#include "ui/info/helpwindow.h"
#include "platform/desktopsecretstore.h"
#include "platform/localinstanceguard.h"
#include "platform/portlock.h"
#include "core/profilefile.h"
#include "platform/programsignals.h"
#include "ui/desktop/qtdialogs.h"
#include "ui/desktop/qtkeytyper.h"
#include "ui/desktop/qtscreeninfo.h"
#include "platform/qtserialcontrol.h"
#include "ui/shell/deferredicons.h"

#include <QApplication>
#include <QScopeGuard>

#include <cstdio>

int main(int argc, char** argv) {
    InstallProgramSignals();
    // --help, --version and --print-data-files answer before any window system is touched.
    if (const int code = HandleInfoOptions(argc, argv); code >= 0) return code;
    // Started with no file, the program shows the phone files of the current folder: the
    // first dialer has them read beside its first paint and fills its list once they are in.
    // The pictures are decoded while the windows are built.
    StartupReadAhead startup(argc == 1 ? QStringLiteral("*.svm") : QString());
    QApplication app(argc, argv);
    startup.applicationReady();
    // Its threads are done before the application goes, on every way out of main.
    const auto finishStartup = qScopeGuard([&startup] { startup.finish(); });
    InstallDeferredIconStyle();
    QApplication::setApplicationName(QStringLiteral("callnest"));
    // No display name: the window system would add it to every caption ("Callnest — Call
    // Nest"), and the captions are the program's own.
    QApplication::setApplicationVersion(QStringLiteral(CALLNEST_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("callnest"));

    QString fileArgument;
    const int exitCode = HandleCommandLine(QApplication::arguments(), &fileArgument);
    if (exitCode >= 0) return exitCode;

    ProfileFile ini(ProfileFile::defaultPath());
    InstallPortLockCleanup();
    QtSerialControl comm(&ini);
    QtDialogs dialogs;
    QtKeyTyper keys;
    QtScreenInfo screen;
    LazyHelpViewer help;
    LocalInstanceGuard instance(LocalInstanceGuard::serverNameFor(AppTitle));
    DesktopSecretStore secrets;
    Platform platform{&comm, &dialogs, &ini, &keys, &screen, &help, &instance};
    platform.secrets = &secrets;

    fmCalNst mainWindow(platform, fileArgument, &startup);
    QObject::connect(&mainWindow, &fmCalNst::ended, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    if (!mainWindow.Form_Load()) {
        // The running copy has the file, or comes to the front. A start from a terminal
        // learns why no window came.
        if (fileArgument.isEmpty()) std::fputs("Callnest is already running\n", stderr);
        return 0;
    }
    if (qEnvironmentVariableIsSet("CALLNEST_REPORT_SHOWN") &&
        !mainWindow.dialerWindows().isEmpty() && mainWindow.dialerWindows()[0]) {
        mainWindow.dialerWindows()[0]->installEventFilter(new FirstPaintReport(&mainWindow));
        QObject::connect(mainWindow.dialerWindows()[0], &fmPhone::servicesListed, &mainWindow,
                         ReportListed);
    }
    mainWindow.show();
    mainWindow.activateWindow();
    app.setQuitOnLastWindowClosed(false);
    return app.exec();
}
