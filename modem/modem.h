#pragma once
// The modem command layer: every command line that goes to the modem, the wait for its answer,
// the result texts, and the hook and speaker state.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class fmCalNst;
class QTimer;

// ---- widget-free helpers ----

// The text shown for a numeric result code ("Who Knows" for codes the table lacks).
QString ModemResultText(int code);
// The number at the start of a modem answer: blanks, tabs and line feeds are passed over,
// reading stops at the first other character that cannot belong to the number, and a text
// without a leading number gives 0. *fits is false when the value leaves the 16-bit range.
int ModemResultCode(const QByteArray& answer, bool* fits = nullptr);
// "AT" + command + ";" + CR + LF. Control characters are removed from the command first, so
// a command taken from a phone file can never become several command lines.
QByteArray ModemCommandLine(const QString& command);
// The line settings text: each number with its sign position (a blank when not negative).
QString LineSettingsText(int baud, const QString& parity, int dataBits, const QString& stopBits);
// How long a command may wait for its answer: a base plus the time its dial characters and
// pauses can take on the line.
int ModemTimeoutMs(const QString& command);

// ---- the procedures ----
bool SendModemCommand(fmCalNst& main, const QString& command);
void ShowModemResult(fmCalNst& main, int code);
void ToggleHook(fmCalNst& main);
// The hang-up half of ToggleHook without a dialer: "H0", and once the modem has answered the
// line state, the icon, the hook picture and the volume. Returns whether the modem answered.
bool HangUp(fmCalNst& main);
void ToggleSpeaker(fmCalNst& main);
void ReportPortError(fmCalNst& main, int error);

// Puts command lines on the wire one at a time. A command asked for while another waits for
// its answer is written only after that answer has arrived (a Hayes modem drops a dial when a
// character arrives during it), and every caller gets its own answer. A waiting caller keeps
// handling the program's events in place, blocked until one arrives (received characters, its
// time-out, a click): nothing polls, and the window stays alive.
class ModemChannel : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Answered, TimedOut, PortFailed };
    explicit ModemChannel(fmCalNst* main);
    ~ModemChannel() override;

    // Writes one line and waits for its answer (at least two characters).
    Outcome transact(const QByteArray& line, int timeoutMs, QByteArray* answer, int* error);
    // Number of commands written or waiting to be written.
    int pending() const { return static_cast<int>(m_queue.size()); }

private:
    struct Request;
    void startHead();
    void checkAnswer();
    void finishHead(Outcome outcome, int error);
    void onPortLost(int error);

    fmCalNst* m_main;
    QList<Request*> m_queue; // the head is on the wire
    QTimer* m_timer;
};
