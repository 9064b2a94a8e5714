#pragma once
// One thing asked of a line (a command, a dial, a hang-up), or of a window that asks the line
// for several in turn. It reports its end once, by finished(), always after the call that
// asked for it has returned; then it goes (deleteLater). Whoever follows it connects to
// finished() with a context object of its own, so a window that closes meanwhile simply
// stops hearing of it.
#include "core/commandgate.h"

#include <QList>
#include <QObject>

#include <utility>

class LineRequest : public QObject {
    Q_OBJECT
public:
    explicit LineRequest(QObject* parent) : QObject(parent) {}

    // Ends the request: finished(ok) follows on the next pass of the event loop, after the
    // caller's own call has returned. Only the first end counts. refusal: why a command was
    // not written (Pass when it was, or failed for another reason).
    void finish(bool ok, const GateVerdict& refusal = {});

    bool isFinished() const { return m_finishing; }
    // Whether finished() has been emitted (it comes a pass of the event loop after finish()).
    bool hasReported() const { return m_reported; }
    bool ok() const { return m_ok; }
    const GateVerdict& refusal() const { return m_refusal; }

signals:
    void finished(bool ok);

private:
    bool m_finishing = false;
    bool m_reported = false;
    bool m_ok = false;
    GateVerdict m_refusal;
};

// Requests of a line that end together: the tones of each are queued behind the last one's,
// so the end of what plays is the end of every one of them.
class LineRequestQueue {
public:
    void add(LineRequest* request) { m_requests.append(request); }
    // Ends every request, well or not.
    void endAll(bool ok) {
        for (LineRequest* request : std::exchange(m_requests, {}))
            request->finish(ok);
    }

private:
    QList<LineRequest*> m_requests;
};
