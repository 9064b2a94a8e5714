/*
 * Makes calls through MmClient and turns what the client reports into the hook and call states of
 * a Line. toggleHook splits the number, goes off hook and dials; onCallState, onFailed and
 * onCallEnded then carry the state on. While the client still has an earlier call, the new one
 * waits in m_pending until onCallEnded dials it. Dial requests end through endDialRequest, waiting
 * tone requests through m_waits, and the shutdown request through endShutDown.
 */
#include "line/cellular/cellularline.h"

#include "line/linechoice.h"

#include "core/clock.h"

#include <utility>

namespace {
const QString BraceText = QStringLiteral("Brace commands are not sent on the cellular line");
const QString NotRunning = QStringLiteral("ModemManager is not running");
} // namespace

CellularLine::CellularLine(Clock& clock, const QDBusConnection& bus, QObject* parent)
    : Line(parent), m_clock(clock), m_client(new MmClient(clock, bus, this)) {
    connect(m_client, &MmClient::callStateChanged, this,
            [this](MmCallState state, MmCallStateReason, const QString& text) {
                onCallState(state, text);
            });
    connect(m_client, &MmClient::failed, this, &CellularLine::onFailed);
    connect(m_client, &MmClient::callEnded, this, &CellularLine::onCallEnded);
    connect(m_client, &MmClient::tonesFinished, this, [this] { m_waits.endAll(true); });
}

CellularLine::~CellularLine() = default;

void CellularLine::setTiming(const ToneTiming& timing) {
    m_timing = timing;
    m_client->setTiming(timing);
}

// The first comma, @ or W in either case ends the number to call; it and the rest become tones.
// Before that, other characters are dropped, and a + counts only at the very front: "+1 (555)
// 010,,12#" gives the call "+1555010" and the tones ",,12#".
CellularLine::SplitNumber CellularLine::splitNumber(const QString& number) {
    SplitNumber split;
    qsizetype i = 0;
    for (; i < number.size(); ++i) {
        const QChar c = number[i];
        if (c == QLatin1Char(',') || c == QLatin1Char('@') || c.toUpper() == QLatin1Char('W'))
            break;
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('*') ||
            c == QLatin1Char('#') || (c == QLatin1Char('+') && split.call.isEmpty()))
            split.call += c;
    }
    split.tones = number.mid(i);
    return split;
}

void CellularLine::startCommand(const QString& command, CommandOrigin, LineRequest* request) {
    const std::optional<QString> tones = toneCommand(command, &m_braceNoted, BraceText);
    if (!tones) {
        request->finish(false);
        return;
    }
    const QString dial = *tones;
    // A command with nothing to send succeeds even without a call, which is why this test precedes
    // the one for the hook.
    if (planDialString(dial, m_timing).isEmpty()) {
        request->finish(true);
        return;
    }
    if (!isOffHook()) {
        setResult(0, QStringLiteral("There is no call to send tones in: Pick Up first"));
        request->finish(false);
        return;
    }
    m_waits.add(request);
    // A call that still waits for the old one to end cannot take tones yet. They are added behind
    // its own, and dial sends them together.
    if (m_dialPending) {
        m_pending.tones += dial;
    } else {
        m_client->sendTones(dial);
    }
}

LineRequest* CellularLine::toggleHook(const QString& number) {
    if (isOffHook() || callState() == CallState::Dialing) return hangUp();
    const SplitNumber split = splitNumber(number);
    if (split.call.isEmpty()) {
        setResult(0, QStringLiteral("There is no number to call"));
        return endedRequest(false);
    }
    m_braceNoted = false;
    endDialRequest(false);
    m_dialRequest = newRequest();
    // The local copy is what gets returned, since a failure during dial would already clear
    // m_dialRequest.
    LineRequest* request = m_dialRequest;
    setHookState(HookState::OffHook);
    setCallState(CallState::Dialing, number, m_clock.nowMs());
    if (m_client->inCall()) {
        m_dialPending = true;
        m_pending = split;
        return request;
    }
    dial(split);
    return request;
}

void CellularLine::endDialRequest(bool ok) {
    // The member is emptied before finish runs, so a request started from there is not lost.
    if (m_dialRequest) std::exchange(m_dialRequest, nullptr)->finish(ok);
}

void CellularLine::dial(const SplitNumber& number) {
    m_client->dial(m_modem, number.call);
    if (!number.tones.isEmpty()) m_client->sendTones(number.tones);
}

void CellularLine::onCallState(MmCallState state, const QString& text) {
    if (!isOffHook()) return; // the end of a call already hung up
    setResult(0, text);
    // Only the step from Dialing to Active answers the dial request; later reports just change the
    // status text.
    if (state == MmCallState::Active && callState() == CallState::Dialing) {
        setCallState(CallState::InCall, QString(), m_clock.nowMs());
        endDialRequest(true);
    }
}

// Whatever broke the call off is the reason the status bar gives; only a ModemManager that
// is not there at all needs a box, as the user must start it or choose another line.
void CellularLine::onFailed(const QString& message) {
    if (!isOffHook()) return;
    m_dialPending = false;
    m_waits.endAll(false);
    setResult(0, message);
    endCall(message);
    // Compared by its wording, so NotRunning must match the client's message exactly or the box
    // does not appear.
    if (message == NotRunning)
        emit problem(
            NotRunning +
            QStringLiteral(". Start ModemManager or choose another line using Modem Setup"));
}

void CellularLine::onCallEnded() {
    endShutDown();
    // The call that ended is the earlier one, so the line stays off hook and dials the waiting
    // number.
    if (m_dialPending) {
        m_dialPending = false;
        dial(std::exchange(m_pending, {}));
        return;
    }
    m_waits.endAll(false);
    if (isOffHook()) endCall(QStringLiteral("Hung up"));
}

void CellularLine::endCall(const QString& reason) {
    endDialRequest(false);
    setHookState(HookState::OnHook);
    setCallState(CallState::Ended, reason, m_clock.nowMs());
}

LineRequest* CellularLine::hangUp() {
    const bool dialing = callState() == CallState::Dialing;
    // Cleared before the client hangs up; otherwise onCallEnded would dial the waiting number.
    m_dialPending = false;
    m_braceNoted = false;
    m_waits.endAll(false);
    m_client->hangUp();
    if (isOffHook() || dialing)
        endCall(dialing ? QStringLiteral("Cancelled") : QStringLiteral("Hung up"));
    return endedRequest(true);
}

void CellularLine::setVolume(int position) {
    if (position >= 0 && position <= 3) setVolumeState(position);
}

void CellularLine::reset() {
    const bool inCall = isOffHook() || callState() == CallState::Dialing;
    m_dialPending = false;
    m_waits.endAll(false);
    m_client->hangUp();
    if (inCall) endCall(QStringLiteral("Reset"));
}

bool CellularLine::open() {
    setPortState(PortState::Open);
    return true;
}

void CellularLine::close() {
    setPortState(PortState::Closed);
}

void CellularLine::applyChoice(const LineChoice& choice) {
    setTiming(choice.timing);
    setModem(choice.modem);
}

LineRequest* CellularLine::shutDown(std::chrono::milliseconds patience) {
    // A second call while one is running gets the same request.
    if (m_shutDown) return m_shutDown;
    if (isOffHook() || callState() == CallState::Dialing) hangUp();
    m_shutDown = newRequest();
    LineRequest* request = m_shutDown;
    if (!m_client->inCall()) {
        endShutDown();
        return request;
    }
    if (!m_shutDownLimit) {
        m_shutDownLimit = m_clock.createTimer();
        connect(m_shutDownLimit.get(), &ClockTimer::timeout, this, &CellularLine::endShutDown);
    }
    // The end of the call or this time limit, whichever comes first, finishes the request; both
    // count as success.
    m_shutDownLimit->start(patience);
    return request;
}

void CellularLine::endShutDown() {
    if (!m_shutDown) return;
    if (m_shutDownLimit) m_shutDownLimit->stop();
    // The port is closed before the request finishes, so whoever waited for it finds the line
    // closed.
    close();
    std::exchange(m_shutDown, nullptr)->finish(true);
}
