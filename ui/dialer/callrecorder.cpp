#include "ui/dialer/callrecorder.h"

#include "core/clock.h"

CallRecorder::CallRecorder(Line& line, Clock& clock, CallLog log, QObject* parent,
                           std::function<QDateTime()> now)
    : QObject(parent), m_line(&line), m_clock(clock), m_log(std::move(log)), m_now(std::move(now)) {
    if (!m_now) m_now = [] { return QDateTime::currentDateTimeUtc(); };
    connect(m_line, &Line::callStateChanged, this, &CallRecorder::onCallState);
}

void CallRecorder::setLine(Line& line) {
    if (&line == m_line) return;
    disconnect(m_line, nullptr, this, nullptr);
    // A call the old line never reported ended is logged as it stands.
    if (m_recording) onCallState(CallState::Ended, QString());
    m_line = &line;
    connect(m_line, &Line::callStateChanged, this, &CallRecorder::onCallState);
}

void CallRecorder::beginCall(const QString& service, const QString& fileName) {
    m_nextService = service;
    m_nextFile = fileName;
    m_haveNext = true;
    m_nextFromEntry = false;
}

void CallRecorder::entryGoingOut(const QString& service, const QString& fileName) {
    ++m_entriesInFlight;
    if (!m_recording && !m_haveNext) {
        beginCall(service, fileName);
        m_nextFromEntry = true;
    }
}

void CallRecorder::entryDone() {
    if (m_entriesInFlight > 0) --m_entriesInFlight;
    if (m_entriesInFlight > 0) return;
    // An entry that started no call leaves no service behind for a later one.
    if (m_nextFromEntry) {
        m_haveNext = false;
        m_nextFromEntry = false;
    }
    if (m_writePending) write();
}

void CallRecorder::entrySent(const QString& description, const QString& command, bool secret) {
    if (!m_recording && !m_writePending) return;
    m_call.entries.append(LoggedEntry{description, command, secret});
}

void CallRecorder::backupTaken() {
    if (!m_recording) return;
    LoggedEntry step;
    step.backup = true;
    m_call.entries.append(step);
}

void CallRecorder::startRecording(const QString& number) {
    // A call that ended while its last entry was in flight is logged before the next begins.
    if (m_writePending) write();
    m_call = CallRecord();
    m_call.service = m_haveNext ? m_nextService : QString();
    m_call.fileName = m_haveNext ? m_nextFile : QString();
    m_call.number = number;
    m_call.start = m_now();
    m_haveNext = false;
    m_nextFromEntry = false;
    m_recording = true;
    m_connected = false;
}

void CallRecorder::onCallState(CallState state, const QString& detail) {
    switch (state) {
    case CallState::Dialing:
        // A call still being recorded never ended as far as the line said: log it as it was.
        if (m_recording) onCallState(CallState::Ended, QString());
        startRecording(detail);
        return;
    case CallState::InCall:
        // A line that takes the line for tones goes into the call without dialling.
        if (!m_recording) startRecording(QString());
        m_connected = true;
        m_connectedAt = m_clock.nowMs();
        return;
    case CallState::Ended:
    case CallState::Idle: {
        if (!m_recording) return;
        m_recording = false;
        // The length of the conversation: a dial that never got through lasted nothing.
        m_call.durationSeconds = m_connected ? (m_clock.nowMs() - m_connectedAt) / 1000 : 0;
        m_call.result = detail.isEmpty() ? QStringLiteral("Ended") : detail;
        m_writePending = true;
        if (m_entriesInFlight == 0) write();
        return;
    }
    }
}

void CallRecorder::write() {
    m_writePending = false;
    QString error;
    if (m_log.append(m_call, &error)) {
        m_lastFailure.clear();
        emit logged(m_call);
    } else {
        m_lastFailure = error.isEmpty() ? QStringLiteral("unknown error") : error;
        emit logFailed(m_lastFailure);
    }
}
