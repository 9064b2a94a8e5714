#pragma once
// The voice modem on a serial port as the program's line. It owns the conversation with the
// modem: command lines go out one at a time through the channel, each waits for its answer, and
// the answers decide the hook and call state.
#include "core/dialfilter.h"
#include "line/line.h"
#include "core/answerreader.h"
#include "core/modemsettings.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>

class Clock;
class ClockTimer;
#include "platform/serialcontrol.h"

// Puts command lines on the wire one at a time. A command asked for while another waits for
// its answer is written only after that answer has arrived (a Hayes modem drops a dial when a
// character arrives during it), and every request gets its own answer, by its Finished step.
// Nothing waits in place: the channel reacts to received characters and its timer.
class ModemChannel : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Answered, TimedOut, PortFailed, Refused };
    struct Result {
        Outcome outcome = Outcome::PortFailed;
        QByteArray answer; // the result line as the modem sent it
        int code = -1;     // its result code, for Answered
        CommError error = CommError::None; // for PortFailed
        GateVerdict verdict;               // why, for Refused
    };
    // Runs as a command finishes, before the next one is written: what it decides (the hook
    // state after a failed dial) holds for every command behind it.
    using Finished = std::function<void(const Result&)>;
    // What the gate is shown of a line about to be written.
    struct Outgoing {
        const QByteArray& line;
        // The command as it was asked for, before the line was made of it: the gate sees a
        // byte the line would have left out.
        const QString& command;
        CommandOrigin origin;
        // The escape from a data call ("+++" between guard times), or a drop of DTR.
        bool leavesDataMode;
    };
    // Asked at the moment a line is written; a verdict that does not pass refuses it
    // (Outcome::Refused), whatever path the line came by.
    using Gate = std::function<GateVerdict(const Outgoing& outgoing)>;

    ModemChannel(SerialControl* comm, Clock& clock, QObject* parent = nullptr);
    ~ModemChannel() override;

    void setGate(Gate gate) { m_gate = std::move(gate); }
    // Queues a line; first puts it ahead of every queued line (but behind the one on the
    // wire). finished runs with its answer, or at once when the gate refuses it or the port
    // cannot take it and nothing is ahead of it. command: the text the line was made of, for
    // the gate (the line without "AT", ";" and the line end when empty).
    void post(const QByteArray& line, int timeoutMs, bool first = false, Finished finished = {},
              CommandOrigin origin = CommandOrigin::User, const QString& command = {});
    // Leaves a data call: guardMs (the modem's guard time, S12) of silence and a little more,
    // "+++", and the modem's OK once its own guard time is over (waited for up to answerMs
    // more). A result before then came from the far end and is not the answer. first as for
    // post().
    void postEscape(int guardMs, int answerMs, bool first, Finished finished = {});
    // Drops DTR for ms, then raises it: a modem that no longer answers hangs up.
    void postDtrDrop(int ms, bool first, Finished finished = {});
    // Writes bytes at once, past the queue: a character that makes a dialling modem give up.
    void interrupt(const QByteArray& bytes);
    // The line on the wire now (empty when none).
    QByteArray lineOnWire() const;
    // Number of commands written or waiting to be written.
    int pending() const { return static_cast<int>(m_queue.size()); }
    bool busy() const { return !m_queue.isEmpty(); }
    // A fresh opening: nothing of what the old one half-read belongs to it.
    void portOpened() { m_reader.reset(); }

signals:
    // The modem reported a ring, asked or not; it is never a command's answer.
    void ringReported();
    // A result nobody asked for (NO CARRIER when the far end hangs up).
    void strayResult(int code);

public:
    // One command line, escape or DTR drop of the queue.
    struct Request;

private:
    // Where the head of the queue is: waiting out a guard time before it is written, on the
    // wire waiting for its answer, or holding DTR down.
    enum class Phase { Idle, Guard, Wire, Dtr };
    void enqueue(std::shared_ptr<Request> request, bool first);
    void startHead();
    void writeHead();
    void onTimer();
    void checkAnswer();
    void finishHead(Outcome outcome, CommError error);
    void onPortLost(CommError error);

    SerialControl* m_comm;
    Clock& m_clock;
    QList<std::shared_ptr<Request>> m_queue; // the head is on the wire
    std::unique_ptr<ClockTimer> m_timer;
    Phase m_phase = Phase::Idle;
    // When the last byte went out, and when the modem last answered a line: the escape's guard
    // time counts from the later. The modem's own silence starts when it has taken our last
    // byte, which its answer proves; a busy modem (or machine) may take it well after we wrote.
    qint64 m_lastWriteMs = 0;
    qint64 m_lastAnswerMs = 0;
    // When the head went on the wire.
    qint64 m_headWrittenMs = 0;
    Gate m_gate;
    // Reads the modem's output whole: echo dropped, results of every framing, rings apart.
    AnswerReader m_reader;
};

class ModemLine : public Line {
    Q_OBJECT
public:
    ModemLine(SerialControl* comm, Clock& clock, QObject* parent = nullptr);
    ~ModemLine() override;

    // ---- settings ----
    const ModemSettings& settings() const { return m_settings; }
    // Takes the values; the port number and line settings reach the serial control at the next
    // configure() or choosePort().
    void setSettings(const ModemSettings& settings) { m_settings = settings; }
    void setInitString(const QString& text) { m_settings.initString = text; }
    void setDialPrefix(const QString& text) { m_settings.dialPrefix = text; }
    void setTimeoutSeconds(int seconds) { m_settings.timeoutSeconds = seconds; }
    void setLineValues(int baudRate, const QString& parity, int dataBits, const QString& stopBits);
    // Gives the serial control the port number and line settings (start-up). False when it
    // refuses them: the port then stays closed until the setup dialog chooses a port.
    bool configure();
    bool configFailed() const { return m_configFailed; }
    // The setup dialog's choice: the old port is let go, the new number taken and opened.
    // Returns a CommError code.
    CommError choosePort(int port);

    SerialControl* comm() const { return m_comm; }
    ModemChannel* channel() const { return m_channel; }
    Clock& clock() const { return m_clock; }

    // ---- operations ----
    LineRequest* toggleHook(const QString& number) override;
    LineRequest* hangUp() override;
    void toggleSpeaker() override;
    void setVolume(int position) override;
    void initialise() override;
    void reset() override;
    bool open() override;
    void close() override;
    // The program's end: a call in progress is hung up (a data call left first, then the init
    // string and H0), and the port is closed once the modem has answered.
    LineRequest* shutDown() override;
    // Tells the user about a port that is missing, in use or not permitted; other failures
    // pass silently.
    void reportPortError(CommError error);
    // A line event or error of the serial control, as text in the result.
    void onCommEvent();

private:
    void onPortLost(CommError error);
    // The one gate: every line the channel writes is shown to it at the moment it goes out.
    GateVerdict gate(const ModemChannel::Outgoing& outgoing) const;
    void noteRefusal(const GateVerdict& verdict);
    void startCommand(const QString& command, CommandOrigin origin, LineRequest* request) override;
    // SendModemCommand with a step that runs the moment the answer is in, before any command
    // queued behind it is written. request (if any) ends with the command. False when the
    // command was refused at once and nothing was queued (request has ended then too).
    bool exchange(const QString& command, CommandOrigin origin, ModemChannel::Finished finished,
                  LineRequest* request);
    // Takes the modem out of a data call into its command state: guard time, "+++", guard
    // time, OK. A modem that does not answer is hung up by dropping DTR and set up again
    // (ByDtr: the line is on hook already). Underway while an earlier call of it, or a queued
    // escape, is still at it: nothing more is queued. then runs with the way it went, at once
    // when there is no data call to leave.
    enum class Leaving { CommandState, ByDtr, Underway };
    void leaveDataMode(std::function<void(Leaving)> then);
    // The end of a hang-up: the line on hook, the volume back at its middle.
    void hungUp();
    // The end of a reset: the line on hook, and set up again.
    void endReset();
    // The modem reported the call gone (NO CARRIER): the line goes on hook, nothing more of
    // the call is sent.
    void endCall(const QString& reason);
    // The same for a data call nobody waits on: the escape, then H0 (or DTR), all queued.
    void postLeaveDataMode();
    void onStrayResult(int code);
    void onDialFinished(const ModemChannel::Result& result);
    // A failed or cancelled dial: the line goes on hook (H0 where the modem may hold it).
    void endDial(const QString& reason, bool sendHangUp);
    void cancelDial();
    // A port that is not open (lost, or missing when it was last tried) is opened again by
    // the next action that needs it: the user may have plugged the modem in meanwhile.
    bool reopenIfClosed();
    void postInit();
    void showResult(int code);
    int timeoutFor(const QString& command) const;

    SerialControl* m_comm;
    Clock& m_clock;
    ModemChannel* m_channel;
    ModemSettings m_settings;
    bool m_configFailed = false;
    bool m_dialCancelled = false;
    // The modem is in a data call: everything written goes to the far end.
    bool m_dataMode = false;
    // An escape from the data call is under way: a second one is not queued, and nothing of
    // the far end is taken for the modem's.
    bool m_leavingDataMode = false;
    // A shut-down waits for the modem's answer before it closes the port; an opening
    // meanwhile (the modem chosen again) keeps it open.
    bool m_shuttingDown = false;
};
