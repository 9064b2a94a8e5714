/*
 * Holds the state that the windows follow. Apart from setResult(), the setters drop a value equal
 * to the stored one and store a new one before they emit, so a slot that reads the getters already
 * sees the change. sendCommand() leaves it to the kind's startCommand() to finish the request.
 */
#include "line/line.h"

void Line::setPortState(PortState state) {
    if (state == m_port) return;
    m_port = state;
    emit portStateChanged(state);
}

void Line::setHookState(HookState state) {
    if (state == m_hook) return;
    m_hook = state;
    emit hookStateChanged(state);
}

void Line::setSpeakerState(bool on) {
    if (on == m_speaker) return;
    m_speaker = on;
    emit speakerChanged(on);
}

void Line::setVolumeState(int position) {
    if (position == m_volume) return;
    m_volume = position;
    emit volumeChanged(position);
}

void Line::setCallState(CallState state, const QString& detail, qint64 nowMs) {
    // Comes before the equality test, so a repeated Idle or Ended clears the flag too; one set
    // just before InCall is kept.
    if (state != CallState::InCall) m_dataCall = false;
    // The same state with a new detail counts as a change and restarts the call's time.
    if (state == m_call && detail == m_callDetail) return;
    m_call = state;
    m_callDetail = detail;
    m_callSince = nowMs;
    emit callStateChanged(state, detail);
}

// Every result is reported, a repeated one too: the hidden box is cleared before each command
// and shows the answer again.
void Line::setResult(int code, const QString& text) {
    m_resultCode = code;
    m_resultText = text;
    emit resultChanged(code, text);
}

std::optional<QString> Line::toneCommand(const QString& command, bool* noted,
                                         const QString& notSent) {
    setResult(0, QString());
    // "dt123" gives "123"; a bare "DT" gives an empty string, which is not nullopt.
    if (command.startsWith(QLatin1String("DT"), Qt::CaseInsensitive)) return command.mid(2);
    if (!*noted) {
        *noted = true;
        setResult(0, notSent);
    }
    return std::nullopt;
}

LineRequest* Line::sendCommand(const QString& command, CommandOrigin origin) {
    LineRequest* request = newRequest();
    startCommand(command, origin, request);
    return request;
}

LineRequest* Line::endedRequest(bool ok, const GateVerdict& refusal) {
    LineRequest* request = newRequest();
    request->finish(ok, refusal);
    return request;
}

LineRequest* Line::shutDown() {
    if (isOffHook() || callState() == CallState::Dialing) hangUp();
    // The hang-up's request is not waited for: a line that needs its answer before closing must
    // override this.
    close();
    return endedRequest(true);
}
