#pragma once
// Writes the call log: follows the line's call state and appends one line per call to the log
// when the call ends. The dialer says which service it dials and which entries it sends; a
// call made some other way is logged with what the line knows (its number).
#include "dialer/calllog.h"
#include "line/line.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

class Clock;

class CallRecorder : public QObject {
    Q_OBJECT
public:
    // now gives the wall-clock time a call starts at (the current time when empty).
    CallRecorder(Line& line, Clock& clock, CallLog log, QObject* parent = nullptr,
                 std::function<QDateTime()> now = {});

    const CallLog& log() const { return m_log; }
    // Follows another line from now on (the program switched lines; the old one's call was
    // ended, and logged, first).
    void setLine(Line& line);

    // The next call the line dials is to this service. Say it just before asking the line to
    // dial; it holds for that one call.
    void beginCall(const QString& service, const QString& fileName);
    // An entry's command went out during the call (as shown: the prefix in front when the
    // entry uses it). Ignored while no call is in progress.
    void entrySent(const QString& description, const QString& command, bool secret);
    // A call is being recorded (dialling or in the call).
    bool recording() const { return m_recording; }
    // The call being recorded, as it would be logged now.
    const CallRecord& current() const { return m_call; }

signals:
    // The call's line was appended.
    void logged(const CallRecord& call);
    // The call's line could not be written; reason says why.
    void logFailed(const QString& reason);

private:
    void onCallState(CallState state, const QString& detail);

    Line* m_line;
    Clock& m_clock;
    CallLog m_log;
    std::function<QDateTime()> m_now;
    QString m_nextService;
    QString m_nextFile;
    bool m_haveNext = false;
    bool m_recording = false;
    bool m_connected = false;
    qint64 m_connectedAt = 0;
    CallRecord m_call;
};
