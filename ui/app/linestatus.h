#pragma once
// The main window's status bar: what the line is doing (on hook, dialling a number, in a call
// with its running length, or how the last call ended), the text of the last result, and the
// SIP line's microphone while it is on. Screen readers can read each, and are told when the
// call state or the microphone changes.
#include <QObject>
#include <QString>

#include <memory>

class Clock;
class ClockTimer;
class Line;
class QLabel;
class QStatusBar;

class LineStatus : public QObject {
    Q_OBJECT
public:
    LineStatus(Line& line, Clock& clock, QStatusBar* bar);
    ~LineStatus() override;
    // Follows another line from now on (the setup dialog switched the kind of line).
    void setLine(Line& line);

    // The line state as the status shows it now.
    QString stateText() const;
    QString resultText() const;
    // A remark of the program's own in place of the last result ("Hung up: the last dialer
    // was closed").
    void showNote(const QString& text);
    // What a sequence of the program's own is doing now ("Going straight to Savings: step 2 of
    // 4") or how it ended, beside the line state, until the next text; an empty one hides it.
    void showProgress(const QString& text);
    QString progressText() const;
    // "Microphone on" while the SIP line's microphone is on; empty otherwise.
    QString microphoneText() const;

private:
    void connectLine();
    void refresh(bool announce);
    void showMicrophone(bool announce);
    static QString lengthText(qint64 ms);

    Line* m_line;
    Clock& m_clock;
    QLabel* m_state;
    QLabel* m_result;
    QLabel* m_progress;
    QLabel* m_microphone;
    std::unique_ptr<ClockTimer> m_tick;
};
