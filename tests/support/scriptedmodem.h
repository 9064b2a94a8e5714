#pragma once
// The in-process modem the tests talk to. It behaves like the serial control on a port with a
// modem behind it: command lines (ended by CR, a following LF ignored) get scripted answers,
// which arrive later through the event loop, never inside output(), so that the program's wait
// for the modem runs for real. Every byte written is kept for the checks.
#include "core/linesettings.h"
#include "platform/serialcontrol.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class ClockTimer;

class ScriptedModem : public SerialControl {
    Q_OBJECT
public:
    struct Chunk {
        // Milliseconds after the previous chunk (after the command for the first one).
        int delayMs = 0;
        QByteArray bytes;
    };
    struct Answer {
        QList<Chunk> chunks;
        // The device disappears instead of answering.
        bool vanish = false;

        static Answer text(const QByteArray& bytes, int delayMs = 0);
        static Answer silence();
        // Line noise of the given length that never reads as a number.
        static Answer garbage(int length, int delayMs = 0);
        static Answer split(const QList<Chunk>& chunks);
        static Answer vanishing();
    };
    // Gives the answer for a command line (without CR LF), or nothing to let the next rule try.
    using Rule = std::function<std::optional<Answer>(const QString& line)>;

    explicit ScriptedModem(QObject* parent = nullptr);
    // The clock answers are delayed on; without one, delays take real time.
    void setClock(Clock* clock) { m_clock = clock; }

    // The answer for exactly this line, e.g. setAnswer("ATDT5;", Answer::text("7\r")).
    void setAnswer(const QString& line, const Answer& answer);
    // The answer for every line starting with prefix (case-sensitive), e.g. "ATDT".
    void setPrefixAnswer(const QString& prefix, const Answer& answer);
    // Rules are tried in the order added, after the exact answers and before the default.
    void addRule(Rule rule);
    // The answer for every other line; "0\r" at first.
    void setDefaultAnswer(const Answer& answer);
    // Opening this port number fails with DeviceUnavailable.
    void makeUnavailable(int port, bool unavailable = true);
    // What unavailableReason() says after such a failed opening ("in use by PID 1234
    // (minicom)", "missing", ...); empty at first.
    void setUnavailableReason(const QString& reason) { m_unavailableReason = reason; }

    // Unsolicited bytes (a ring report, noise): waiting at once in the input buffer, with
    // dataArrived on the next pass of the event loop. Dropped while the port is closed.
    void inject(const QByteArray& bytes);
    // The same after delayMs (dropped if the port closes in between).
    void injectAfter(int delayMs, const QByteArray& bytes);
    // Sets commEvent() and emits onComm() now, open port or not.
    void raiseEvent(CommEventCode code);
    // The device disappears: the port closes and portLost(DeviceLost) follows.
    void vanish();

    QByteArray written() const { return m_written; }
    // Each output() with the clock's time (-1 without a clock).
    struct Write {
        qint64 ms;
        QByteArray bytes;
    };
    QList<Write> writes() const { return m_writes; }
    // Every change of DTR, in order: false for each drop, true for each raise.
    QList<bool> dtrChanges() const { return m_dtrChanges; }
    bool dataTerminalReady() const { return m_dtr; }
    // The written bytes cut at CR and LF, empty pieces left out.
    QStringList writtenLines() const;
    void clearWritten();
    // Command lines that arrived while an earlier answer was still on its way: a real modem
    // aborts a dial when that happens.
    int linesWhileBusy() const { return m_linesWhileBusy; }
    int openCount() const { return m_openCount; }

    CommError setCommPort(int port) override;
    int commPort() const override { return m_commPort; }
    CommError setHandshaking(Handshaking mode) override;
    Handshaking handshaking() const override { return m_handshaking; }
    CommError setSettings(const QString& settings) override;
    QString settings() const override { return m_settings; }
    void setInputLen(int len) override { m_inputLen = qMax(0, len); }
    int inputLen() const override { return m_inputLen; }
    CommError setPortOpen(bool open) override;
    bool portOpen() const override { return m_open; }
    CommError output(const QByteArray& data) override;
    CommError setDataTerminalReady(bool on) override;
    int inBufferCount() const override { return m_open ? int(m_input.size()) : 0; }
    QByteArray input(CommError* error = nullptr) override;
    CommEventCode commEvent() const override { return m_commEvent; }
    QString deviceName() const override { return QStringLiteral("COM%1").arg(m_commPort); }
    QString unavailableReason() const override { return m_lastReason; }

private:
    void lineReceived(const QString& line);
    void later(int delayMs, std::function<void()> action);
    Answer answerFor(const QString& line) const;
    void deliver(const Answer& answer);
    void arrive(quint64 generation, const QByteArray& bytes);
    void shut();

    Clock* m_clock = nullptr;
    QList<std::shared_ptr<ClockTimer>> m_delays;
    QHash<QString, Answer> m_exact;
    QList<Rule> m_rules;
    Answer m_default;
    QSet<int> m_unavailable;
    QString m_unavailableReason;
    QString m_lastReason;

    QByteArray m_written;
    QList<bool> m_dtrChanges;
    QList<Write> m_writes;
    bool m_dtr = true;
    QByteArray m_line;
    QByteArray m_input;
    bool m_lastWasCr = false;
    int m_pendingChunks = 0;
    int m_linesWhileBusy = 0;
    int m_openCount = 0;
    // Bumped at every closing, so answers on their way to an earlier opening are dropped.
    quint64 m_generation = 0;

    int m_commPort = 1;
    Handshaking m_handshaking = Handshaking::None;
    QString m_settings = QStringLiteral("2400,n,8,1");
    int m_inputLen = 0;
    bool m_open = false;
    CommEventCode m_commEvent = CommEventCode::None;
};
