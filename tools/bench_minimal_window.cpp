// The floor for the start-up benchmark (bench_startup): the plainest Qt Widgets program that
// shows one window. With CALLNEST_REPORT_SHOWN set it prints "shown" once the window has been
// painted, the same signal the program gives for its first dialer window.
#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <cstdio>

namespace {
class FirstPaint : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint && !m_reported) {
            m_reported = true;
            std::printf("shown\n");
            std::fflush(stdout);
        }
        return QObject::eventFilter(watched, e);
    }

private:
    bool m_reported = false;
};
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal window"));
    window.resize(640, 480);
    if (qEnvironmentVariableIsSet("CALLNEST_REPORT_SHOWN"))
        window.installEventFilter(new FirstPaint(&window));
    window.show();
    return app.exec();
}
