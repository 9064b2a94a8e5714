#pragma once
// Callers waiting in place for the end of what they asked a line for (their tones heard or
// sent). Each waits in a nested event loop that handles the program's events meanwhile (clicks,
// the player's or ModemManager's reports); a later request queues behind an earlier one and
// waits nested inside it, so the end of everything queued is every waiting caller's end.
#include <QCoreApplication>
#include <QEventLoop>
#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>
#include <utility>

class WaitsInPlace {
public:
    // Returns true when the wait ended well; false when it ended otherwise, or the owner went.
    bool wait(QObject* owner) {
        auto waiting = std::make_shared<Waiting>();
        m_waiting.append(waiting);
        QPointer<QObject> alive(owner);
        while (!waiting->done && alive)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return waiting->ok;
    }
    // Ends every wait now, well or not.
    void endAll(bool ok) {
        for (const std::shared_ptr<Waiting>& waiting : std::exchange(m_waiting, {})) {
            waiting->done = true;
            waiting->ok = ok;
        }
    }

private:
    struct Waiting {
        bool done = false;
        bool ok = false;
    };
    QList<std::shared_ptr<Waiting>> m_waiting;
};
