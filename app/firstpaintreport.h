#pragma once
// For the start-up benchmark: prints "shown" on standard output once the watched window has
// been painted for the first time. The program installs it only when CALLNEST_REPORT_SHOWN is
// set; the benchmark's floor window uses it the same way.
#include <QEvent>
#include <QObject>

#include <cstdio>

class FirstPaintReport : public QObject {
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
