/*
 * Connects a GoStraightSequence, which decides when to dial and when to send a step, to the Line
 * and to the two callbacks that do the work. Requests from the sequence go out through m_dial and
 * m_send, and their results come back as call state changes and finished line requests. While the
 * sequence runs, an event filter on the whole application turns a click or key into a stop.
 * However the sequence ends, the filter comes off before the runner's own signal goes out.
 */
#include "ui/dialer/gostraightrunner.h"

#include "line/line.h"
#include "line/linerequest.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

GoStraightRunner::GoStraightRunner(Line& line, Clock& clock, QVector<GoStraightStep> steps,
                                   ServiceTiming timing, QString target, Dial dial, Send send,
                                   QObject* parent)
    : QObject(parent), m_line(line), m_sequence(clock, std::move(steps), timing),
      m_target(std::move(target)), m_dial(std::move(dial)), m_send(std::move(send)) {
    connect(&m_sequence, &GoStraightSequence::dialRequested, this, [this] {
        m_dialling = true;
        // Cleared before the dial because the line may change state while m_dial is still running;
        // the callStateChanged handler below sets it again.
        m_callChanged = false;
        m_dial();
        // A dial the line never took up leaves nothing to wait for.
        if (m_sequence.state() == GoStraightSequence::State::Dialing && !m_callChanged)
            m_sequence.dialFailed(QStringLiteral("the call could not be made"));
    });
    // The sequence moves on only when the step's request has finished. One that finishes after the
    // sequence has ended changes nothing but m_sent.
    connect(&m_sequence, &GoStraightSequence::stepRequested, this, [this](int step, int) {
        connect(m_send(step), &LineRequest::finished, this, [this](bool sent) {
            if (sent) ++m_sent;
            // The call ended or the user stopped it meanwhile.
            if (!m_sequence.isRunning()) return;
            if (sent)
                m_sequence.stepSent();
            else
                m_sequence.stop(QStringLiteral("the command could not be sent"));
        });
    });
    connect(&m_sequence, &GoStraightSequence::progress, this,
            [this](int step, int total) { emit progress(progressText(m_target, step, total)); });
    connect(&m_sequence, &GoStraightSequence::finished, this, [this] {
        listen(false);
        emit finished();
    });
    connect(&m_sequence, &GoStraightSequence::stopped, this, [this](const QString& reason) {
        listen(false);
        emit stopped(stoppedText(m_sent, m_sequence.stepCount(), m_dialling, reason));
    });
    connect(&line, &Line::callStateChanged, this, [this] {
        m_callChanged = true;
        onCallState();
    });
}

GoStraightRunner::~GoStraightRunner() {
    listen(false);
}

QString GoStraightRunner::progressText(const QString& target, int step, int total) {
    const QString head = QStringLiteral("Going straight to %1: ").arg(target);
    if (step <= 0) return head + QStringLiteral("dialling");
    // The numbers are filled in before head is joined on, so a "%1" inside the target's name stays
    // as it is.
    return head + QStringLiteral("step %1 of %2").arg(step).arg(total);
}

QString GoStraightRunner::stoppedText(int sent, int total, bool dialling, const QString& reason) {
    if (dialling) return QStringLiteral("Go straight stopped while dialling (%1)").arg(reason);
    return QStringLiteral("Go straight stopped after %1 of %2 steps (%3)")
        .arg(sent)
        .arg(total)
        .arg(reason);
}

// The filter goes in first, so a sequence that ends inside start() finds it there to remove. The
// check afterwards covers one that never began to run; a second listen(false) does nothing.
void GoStraightRunner::start() {
    listen(true);
    m_sequence.start();
    if (!m_sequence.isRunning()) listen(false);
}

void GoStraightRunner::stop(const QString& reason) {
    m_sequence.stop(reason);
}

void GoStraightRunner::onCallState() {
    if (!m_sequence.isRunning()) return;
    switch (m_line.callState()) {
    case CallState::InCall:
        // From here a stop is reported by steps sent, not as a failure while dialling.
        m_dialling = false;
        m_sequence.dialed();
        return;
    case CallState::Ended:
    case CallState::Idle: {
        const QString detail =
            m_line.callDetail().isEmpty() ? QStringLiteral("the call ended") : m_line.callDetail();
        if (m_sequence.state() == GoStraightSequence::State::Dialing)
            m_sequence.dialFailed(detail);
        else
            m_sequence.stop(detail);
        return;
    }
    case CallState::Dialing:
        return;
    }
}

// Repeated calls with the same value are ignored, so each way of ending may call listen(false).
void GoStraightRunner::listen(bool on) {
    if (on == m_listening || !QCoreApplication::instance()) return;
    m_listening = on;
    if (on)
        QCoreApplication::instance()->installEventFilter(this);
    else
        QCoreApplication::instance()->removeEventFilter(this);
}

// The user takes over with any click or key, wherever it goes; the press that started the
// sequence has been handled by then. A modifier alone is no key: it may begin a shortcut. A
// click or key that answers a question the program put up (a command a phone file may not
// send) is the answer, not a sign of taking over: the step's own outcome then decides.
bool GoStraightRunner::eventFilter(QObject* watched, QEvent* e) {
    if (QApplication::activeModalWidget()) return QObject::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        stop(QStringLiteral("a click"));
        break;
    case QEvent::KeyPress:
    // Qt sends ShortcutOverride before it tries shortcuts, so a key that a shortcut then swallows,
    // with no KeyPress, still stops the sequence.
    case QEvent::ShortcutOverride: {
        const auto* key = static_cast<QKeyEvent*>(e);
        switch (key->key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
        case Qt::Key_AltGr:
        case Qt::Key_unknown:
            break;
        default:
            // A key still held down from before the start only repeats, and does not count.
            if (!key->isAutoRepeat()) stop(QStringLiteral("a key"));
        }
        break;
    }
    default:
        break;
    }
    // The event is not consumed: the click or key that stops the sequence still does its usual
    // work.
    return QObject::eventFilter(watched, e);
}
