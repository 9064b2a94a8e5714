#pragma once
// The voice modem on a serial port as the program's line. It owns the conversation with the
// modem: command lines go out one at a time through the channel, each waits for its answer, and
// the answers decide the hook and call state.
#include "line/line.h"
#include "modem/answerreader.h"
#include "modem/modemsettings.h"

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
// character arrives during it), and every caller gets its own answer. A waiting caller keeps
// handling the program's events in place, blocked until one arrives (received characters, its
// time-out, a click): nothing polls, and the window stays alive.
class ModemChannel : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Answered, TimedOut, PortFailed, Refused };
    struct Result {
        Outcome outcome = Outcome::PortFailed;
        QByteArray answer; // the result line as the modem sent it
        int code = -1;     // its result code, for Answered
        CommError error = CommError::None; // for PortFailed
    };
    // Runs as a command finishes, before the next one is written: what it decides (the hook
    // state after a failed dial) holds for every command behind it.
    using Finished = std::function<void(const Result&)>;
    // Asked at the moment a line is written; false refuses it (Outcome::Refused).
    using Gate = std::function<bool(const QByteArray& line)>;

    ModemChannel(SerialControl* comm, Clock& clock, QObject* parent = nullptr);
    ~ModemChannel() override;

    void setGate(Gate gate) { m_gate = std::move(gate); }
    // Writes one line and waits for its answer.
    Result transact(const QByteArray& line, int timeoutMs, Finished finished = {});
    // Queues a line nobody waits for; first puts it ahead of every queued line (but behind the
    // one on the wire).
    void post(const QByteArray& line, int timeoutMs, bool first = false, Finished finished = {});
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

private:
    struct Request;
    void enqueue(std::shared_ptr<Request> request, bool first);
    void startHead();
    void checkAnswer();
    void finishHead(Outcome outcome, CommError error);
    void onPortLost(CommError error);

    SerialControl* m_comm;
    QList<std::shared_ptr<Request>> m_queue; // the head is on the wire
    std::unique_ptr<ClockTimer> m_timer;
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
    bool sendCommand(const QString& command) override;
    void toggleHook(const QString& number) override;
    bool hangUp() override;
    void toggleSpeaker() override;
    void setVolume(int position) override;
    void initialise() override;
    void reset() override;
    bool open() override;
    void close() override;
    // The program's end: a call in progress is hung up (the init string, then H0), and the port
    // is closed.
    void shutDown() override;
    // Tells the user about a port that is missing, in use or not permitted; other failures
    // pass silently.
    void reportPortError(CommError error);
    // A line event or error of the serial control, as text in the result.
    void onCommEvent();

private:
    void onPortLost(CommError error);
    bool mayWrite(const QByteArray& line) const;
    // SendModemCommand with a step that runs the moment the answer is in, before any command
    // queued behind it is written.
    bool exchange(const QString& command, ModemChannel::Finished finished);
    void onDialFinished(const ModemChannel::Result& result);
    // A failed or cancelled dial: the line goes on hook (H0 where the modem may hold it).
    void endDial(const QString& reason, bool sendHangUp);
    void cancelDial();
    // A lost port is opened again by the next action that needs it.
    bool reopenIfLost();
    void postInit();
    void showResult(int code);
    int timeoutFor(const QString& command) const;

    SerialControl* m_comm;
    Clock& m_clock;
    ModemChannel* m_channel;
    ModemSettings m_settings;
    bool m_configFailed = false;
    bool m_dialCancelled = false;
};
