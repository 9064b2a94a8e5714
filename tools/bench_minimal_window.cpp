// The floor for the start-up benchmark (bench_startup): the plainest Qt Widgets program that
// shows a window with one label. The label matters: the first widget that shows text makes Qt
// and fontconfig load the fonts, which every real program pays for and a blank window does
// not. With CALLNEST_REPORT_SHOWN set it prints "shown" once the window has been painted, the
// same signal the program gives for its first dialer window.
#include "ui/app/firstpaintreport.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Minimal window"));
    window.setWindowTitle(QStringLiteral("Minimal window"));
    window.resize(640, 480);
    if (qEnvironmentVariableIsSet("CALLNEST_REPORT_SHOWN"))
        window.installEventFilter(new FirstPaintReport(&window));
    window.show();
    return app.exec();
}
