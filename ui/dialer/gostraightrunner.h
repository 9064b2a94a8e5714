#pragma once
// Carries a go-straight sequence out on a line: dials through the dialer, moves the sequence on
// as the line's call state changes, has each step sent by the dialer, and gives up when the
// call ends or the user does anything (a click or a key anywhere in the program, Hang Up).
// Widget-free: the dialer supplies the two actions and shows the texts.
#include "core/gostraight.h"

#include <QObject>
#include <QString>
#include <QVector>

#include <functional>

class Clock;
class Line;
class LineRequest;

class GoStraightRunner : public QObject {
    Q_OBJECT
public:
    // Dials the service as Pick Up does.
    using Dial = std::function<void()>;
    // Sends step i as a left click on its entry does (its command, the menu it leads to, the
    // hang-up it arms); the request ends not ok when the command could not be sent.
    using Send = std::function<LineRequest*(int step)>;

    // target names the entry gone to in the texts.
    GoStraightRunner(Line& line, Clock& clock, QVector<GoStraightStep> steps, ServiceTiming timing,
                     QString target, Dial dial, Send send, QObject* parent = nullptr);
    ~GoStraightRunner() override;

    // Starts the sequence; without steps it stops at once.
    void start();
    // Stops what is left (the call goes on); reason is shown in the stopped text.
    void stop(const QString& reason);
    bool isRunning() const { return m_sequence.isRunning(); }
    const GoStraightSequence& sequence() const { return m_sequence; }
    const QString& target() const { return m_target; }

    // "Going straight to Savings: dialling", "Going straight to Savings: step 2 of 4".
    static QString progressText(const QString& target, int step, int total);
    // "Go straight stopped after 2 of 4 steps (Hung up)"; "Go straight stopped while dialling
    // (Busy)".
    static QString stoppedText(int sent, int total, bool dialling, const QString& reason);

signals:
    // The progress to show while it runs (progressText).
    void progress(const QString& text);
    void finished();
    // stoppedText of the stage it stopped at: a click or a key ("a click", "a key"), the end of
    // the call (its reason: "Hung up", "Busy"), a step that could not be sent.
    void stopped(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void onCallState();
    void listen(bool on);

    Line& m_line;
    GoStraightSequence m_sequence;
    QString m_target;
    Dial m_dial;
    Send m_send;
    bool m_listening = false;
    int m_sent = 0;
    bool m_dialling = false;
    bool m_callChanged = false;
};
