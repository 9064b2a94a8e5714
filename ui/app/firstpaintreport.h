#pragma once
// For the start-up benchmark: prints "shown" on standard output once the watched window has
// been painted for the first time, and "listed" once the first dialer's list, which follows
// that paint, is in (ReportListed). The program installs it only when CALLNEST_REPORT_SHOWN is
// set; the benchmark's floor window uses it the same way.
//
// "Painted" means the paint is over: the report is posted when the first paint event arrives
// and printed once that paint (the window's text drawn, its fonts loaded) and the flush to the
// screen are done. Printed as the event arrives, it would come before a label had drawn its
// text, and a window whose first paint loads the fonts would seem to start without them.
#include <QEvent>
#include <QMetaObject>
#include <QObject>

#include <cstdio>

class FirstPaintReport : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint && !m_reported) {
            m_reported = true;
            QMetaObject::invokeMethod(
                this,
                [] {
                    std::printf("shown\n");
                    std::fflush(stdout);
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, e);
    }

private:
    bool m_reported = false;
};

inline void ReportListed() {
    std::printf("listed\n");
    std::fflush(stdout);
}
