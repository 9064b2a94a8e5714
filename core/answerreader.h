#pragma once
// Reading what a modem sends, byte by byte as it arrives, into whole results and the lines that
// are not results. Real modems frame their answers in several ways ("0" CR, "0" CR LF,
// CR LF "0" CR LF, verbose words), may echo the command line (a modem left in E1), send an
// answer in pieces with gaps between them, and report RING whenever a call comes in. The reader
// holds a partial line until its end, drops the echo of the command it was told about, and
// never takes an unasked line for the answer. QtCore only.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

// The result code a line stands for, the line being one result as a modem sends it without
// its line end (blanks around it are allowed):
// - a number of one to three digits without a leading zero (a modem in V0): its value.
//   Zero-padded numbers ("095") are the information text an S-register query answers;
// - a verbose word, case-insensitive, runs of blanks counting as one: OK 0, CONNECT 1,
//   CONNECT followed by a speed 1 (5 when the speed is 1200, e.g. "CONNECT 1200/ARQ"), RING 2,
//   NO CARRIER 3, ERROR 4, NO DIALTONE or NO DIAL TONE 6, BUSY 7, NO ANSWER 8.
// Nothing for any other line.
std::optional<int> ModemLineCode(QByteArrayView line);

class AnswerReader {
public:
    // A partial line longer than this is line noise: it is dropped, reported once, and the
    // rest of it up to its line end is skipped.
    static constexpr qsizetype kLineCap = 4096;

    enum class Kind {
        // The answer of the command the reader expects (code and the line as it came). The
        // command is then no longer pending.
        Result,
        // A result line while no command is pending: a late answer after a time-out, a modem
        // reporting NO CARRIER by itself. Carries its code.
        Stray,
        // An incoming call ("2" or "RING"), whether a command is pending or not. None of the
        // commands this program sends (dials ending in ";", tones, H0/H1, M, L, the
        // initialisation) has RING as its final answer, so a 2 is never taken as one.
        Ring,
        // The modem's echo of the pending command line (all of it or a leading part of it),
        // dropped from the answer.
        Echo,
        // Any other line: information text, caller-id lines, line noise, an overlong line.
        Noise,
    };

    struct Event {
        Kind kind = Kind::Noise;
        // The result code for Result, Stray and Ring; -1 otherwise.
        int code = -1;
        // The line without its line end and the blanks around it (for Echo, what was echoed;
        // for an overlong line, its first kLineCap bytes).
        QByteArray text;

        bool operator==(const Event&) const = default;
    };

    // A command line ("AT...;" CR LF) has just been written: the next result is its answer, and
    // its echo (with or without line end, in pieces, or only a leading part of it, compared
    // case-insensitively) is dropped. Expecting a new command forgets one still pending: its
    // late answer, if it comes, can no longer be told from the new one's.
    void expect(const QByteArray& sentLine);
    // The command pending is given up (its time-out passed, the port failed): a result that
    // comes for it later is a Stray.
    void abandon();
    // Forgets everything: the partial line and the pending command (the port was reopened).
    void reset();

    // Takes bytes as they arrived and returns what they completed, in order. Bytes of a line
    // not yet ended are kept (at most kLineCap of them) for the next call.
    QList<Event> feed(QByteArrayView bytes);

    bool pending() const { return m_pending; }
    // Bytes held for a line not yet ended.
    qsizetype heldBytes() const { return m_line.size(); }

private:
    void take(char c, QList<Event>& out);
    void lineEnded(QList<Event>& out);
    bool echoGoesOn(char c) const;

    QByteArray m_line;
    // The echo the modem may still send: the pending command line without its line end.
    QByteArray m_echo;
    bool m_pending = false;
    // The current line is the echo so far (every byte in it matched m_echo).
    bool m_inEcho = false;
    // The rest of an overlong line is being skipped up to its line end.
    bool m_skipping = false;
};

// How long a command may wait for its answer. With configuredSeconds > 0 that many seconds;
// otherwise a base of 5 s plus, after the first D, 250 ms a dial character, 2.5 s a comma and
// 10 s a W (the wait for a second dial tone). Either way at most kModemTimeoutCeiling: a
// command that asks for more is still a modem that does not answer. No input overflows.
inline constexpr std::chrono::milliseconds kModemTimeoutCeiling{std::chrono::minutes(3)};
std::chrono::milliseconds ModemTimeout(const QString& command, int configuredSeconds);
