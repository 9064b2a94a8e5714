/*
 * Turns a line's signals into the texts of the status bar labels. Changes of call or port state,
 * and a one-second timer during a call, end in refresh, which touches the state label only when
 * its text differs. Results and the microphone have handlers of their own, while notes and
 * progress are pushed in by the caller. The connections to the line are made in connectLine, so
 * that setLine can drop them together and make them anew.
 */
#include "ui/app/linestatus.h"

#include "line/line.h"
#include "line/sip/sipline.h"
#include "core/clock.h"

#include <QAccessible>
#include <QLabel>
#include <QStatusBar>

#include <chrono>

LineStatus::LineStatus(Line& line, Clock& clock, QStatusBar* bar)
    : QObject(bar), m_line(&line), m_clock(clock), m_state(new QLabel(bar)),
      m_result(new QLabel(bar)), m_progress(new QLabel(bar)), m_microphone(new QLabel(bar)),
      m_tick(clock.createTimer()) {
    m_state->setObjectName(QStringLiteral("lblLineState"));
    m_result->setObjectName(QStringLiteral("lblLastResult"));
    m_progress->setObjectName(QStringLiteral("lblProgress"));
    m_progress->hide();
    m_microphone->setObjectName(QStringLiteral("lblMicrophone"));
    m_microphone->hide();
    bar->addWidget(m_state, 1);
    bar->addWidget(m_progress);
    bar->addPermanentWidget(m_microphone);
    bar->addPermanentWidget(m_result);
    connectLine();
    showMicrophone(false);
    // The call's length counts on by the second.
    connect(m_tick.get(), &ClockTimer::timeout, this, [this] { refresh(false); });
    refresh(false);
}

void LineStatus::connectLine() {
    connect(m_line, &Line::callStateChanged, this, [this] { refresh(true); });
    connect(m_line, &Line::portStateChanged, this, [this] { refresh(true); });
    connect(m_line, &Line::resultChanged, this, [this](int, const QString& text) {
        // The box is cleared before each command; the status keeps the last real answer.
        if (text.isEmpty()) return;
        m_result->setText(text);
        m_result->setAccessibleName(text);
    });
    if (auto* sip = qobject_cast<SipLine*>(m_line))
        connect(sip, &SipLine::microphoneChanged, this, [this] { showMicrophone(true); });
}

void LineStatus::showMicrophone(bool announce) {
    const auto* sip = qobject_cast<const SipLine*>(m_line);
    const QString text = sip && sip->microphoneOn() ? QStringLiteral("Microphone on") : QString();
    if (text == m_microphone->text()) return;
    m_microphone->setText(text);
    m_microphone->setAccessibleName(text);
    m_microphone->setVisible(!text.isEmpty());
    // Only switching on raises an alert; switching off just hides the label.
    if (!announce || text.isEmpty()) return;
    QAccessibleEvent alert(m_microphone, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

QString LineStatus::microphoneText() const {
    return m_microphone->text();
}

// The last result was the old line's; the state is the new one's from the start.
void LineStatus::setLine(Line& line) {
    // The same line given again keeps its last result, which the steps below would clear.
    if (&line == m_line) return;
    // Works on the old pointer, so the old line must still exist here. This also drops the
    // microphone connection, which was made on the same object.
    disconnect(m_line, nullptr, this, nullptr);
    m_line = &line;
    connectLine();
    m_result->clear();
    m_result->setAccessibleName(QString());
    showMicrophone(false);
    refresh(true);
}

// Defined here, where ClockTimer is a complete type, which the unique_ptr needs to delete the
// timer.
LineStatus::~LineStatus() = default;

// Whole seconds, cut and not rounded: 754321 ms gives 754 s, shown as 12:34. A negative span shows
// 00:00, and minutes run on past 59, so an hour reads 60:00.
QString LineStatus::lengthText(qint64 ms) {
    const qint64 seconds = std::max<qint64>(0, ms / 1000);
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The call state goes before the port state: a lost port shows only when the line is idle, or when
// a call ended without a detail.
QString LineStatus::stateText() const {
    switch (m_line->callState()) {
    case CallState::Dialing:
        return m_line->callDetail().isEmpty() ? QStringLiteral("Taking the line")
                                              : QStringLiteral("Dialling ") + m_line->callDetail();
    case CallState::InCall:
        if (m_line->isDataCall()) return QStringLiteral("Connected (data)");
        return QStringLiteral("In call ") + lengthText(m_clock.nowMs() - m_line->callStateSince());
    case CallState::Ended:
        if (!m_line->callDetail().isEmpty())
            return QStringLiteral("Ended: ") + m_line->callDetail();
        break;
    case CallState::Idle:
        break;
    }
    if (m_line->portState() == PortState::Lost) return QStringLiteral("Port not available");
    return QStringLiteral("On hook");
}

QString LineStatus::resultText() const {
    return m_result->text();
}

// Shares its label with the line's results, so the next result that is not empty replaces the
// note.
void LineStatus::showNote(const QString& text) {
    m_result->setText(text);
    m_result->setAccessibleName(text);
    QAccessibleEvent event(m_result, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void LineStatus::showProgress(const QString& text) {
    if (text == m_progress->text()) return;
    m_progress->setText(text);
    m_progress->setAccessibleName(text);
    m_progress->setVisible(!text.isEmpty());
    if (text.isEmpty()) return;
    QAccessibleEvent event(m_progress, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

QString LineStatus::progressText() const {
    return m_progress->text();
}

// announce decides only about the alert. The timer passes false, so the running length updates the
// accessible name each second without an alert.
void LineStatus::refresh(bool announce) {
    const QString text = stateText();
    if (text != m_state->text()) {
        m_state->setText(text);
        m_state->setAccessibleName(text);
        QAccessibleEvent changed(m_state, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
        if (announce) {
            QAccessibleEvent alert(m_state, QAccessible::Alert);
            QAccessible::updateAccessibility(&alert);
        }
    }
    if (m_line->callState() == CallState::InCall) {
        // A timer already running is left alone, so a signal during the call does not put off the
        // next tick.
        if (!m_tick->isActive()) m_tick->start(std::chrono::seconds(1));
    } else {
        m_tick->stop();
    }
}
