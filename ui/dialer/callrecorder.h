#pragma once
// Writes the call log: follows the line's call state and appends one line per call to the log
// when the call ends. The dialer says which service it dials and which entries it sends; a
// call made some other way is logged with what the line knows (its number). A call the line
// starts without a dial (the sound line takes the line for an entry's tones) is logged too.
#include "core/calllog.h"
#include "line/line.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <utility>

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
    // From entryGoingOut() to entryDone(), an entry's command is on its way to the line: a
    // call that ends meanwhile (the far end hangs up right after the last tone) is logged once
    // the entry's outcome is known, with the entry when entrySent() says it went out. A call
    // the entry itself starts is the given service's. Each entryGoingOut() has its entryDone().
    void entryGoingOut(const QString& service, const QString& fileName);
    void entryDone();
    // An entry's command went out during the call (as shown: the prefix in front when the
    // entry uses it). Ignored while no call is in progress.
    void entrySent(const QString& description, const QString& command, bool secret);
    // The dialer went one menu up (Options > Backup) during the call, so that the path can be
    // followed again.
    void backupTaken();
    // A call is being recorded (dialling or in the call).
    bool recording() const { return m_recording; }
    // The call being recorded, as it would be logged now.
    const CallRecord& current() const { return m_call; }

    // Why the last call could not be logged; empty once a call has been.
    const QString& lastFailure() const { return m_lastFailure; }

signals:
    // The call's line was appended.
    void logged(const CallRecord& call);
    // The call's line could not be written; reason says why.
    void logFailed(const QString& reason);

private:
    void onCallState(CallState state, const QString& detail);
    void startRecording(const QString& number);
    void write();

    Line* m_line;
    Clock& m_clock;
    CallLog m_log;
    std::function<QDateTime()> m_now;
    QString m_nextService;
    QString m_nextFile;
    bool m_haveNext = false;
    bool m_nextFromEntry = false; // the next call's service came with an entry going out
    int m_entriesInFlight = 0;
    bool m_writePending = false; // the call ended while an entry was in flight
    bool m_recording = false;
    bool m_connected = false;
    qint64 m_connectedAt = 0;
    CallRecord m_call;
    QString m_lastFailure;
};
