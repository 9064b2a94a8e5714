// A Hayes-compatible voice modem on a pseudo-terminal, so that the program and its tests can
// drive the real serial path on a machine without a modem. It prints the device path as its
// first line of output, answers AT command lines with numeric (or verbose) result codes, times
// dial strings like a modem dialing tones, and can be told to misbehave.
//
// Usage: modemsim [options]
//   --link PATH          also make PATH a symbolic link to the device (removed on exit)
//   --speed N            divide the modem's delays by N (tests use 1000; see below)
//   --busy LIST          comma-separated numbers that answer 7 (busy) when dialed
//   --no-dialtone        every dial answers 6 (no dial tone)
//   --connect            a dial without ";" answers 1 (connect) instead of 3 (no carrier)
//   --data-line          every dial that gets through answers 1 (connect), ";" or not, and the
//                        modem goes into data mode: what it receives is data for the far end
//                        (logged as "data <line>") until the escape: S12 fiftieths of a second
//                        (default 50) without a byte, "+++" (S2), the same guard again; it
//                        then logs "+++" and answers 0 in its command state, still off hook
//   --hangup-after MS    the far end hangs up MS after each call got through: an unsolicited
//                        3 (no carrier), the modem back on hook and out of data mode
//   --no-carrier LIST    comma-separated numbers (tones too) that answer 3 (no carrier) when
//                        dialed, the modem going on hook: the far end left during them
//   --delay MS           extra delay before every answer
//   --silent             never answer
//   --silent-after N     answer the first N command lines, then nothing
//   --garbage            answer line noise instead of result codes
//   --long-answer N      answer N bytes of text instead of result codes
//   --vanish-after N     after the N-th command line, close the device and exit
//   --ring MS            send an unsolicited ring report MS ms after start
//   --log FILE           append every received line, as "<ms since start> <line>"
//   --echo, --verbose    start in E1 / V1 (the defaults are E0 V0)
//   --frame F            how every result code is framed, numeric and verbose alike:
//                        cr ("0" CR), lf ("0" LF), crlf ("0" CR LF) or crlf-code-crlf
//                        (CR LF "0" CR LF). Without it: numeric cr, verbose crlf-code-crlf
//   --leading-blank N    N blank lines (CR LF each) before every result code
//   --pieces MS          send every answer one byte at a time, MS ms apart
//   --ring-during        a RING before the result of every command line, while it waits
//   --ring-between MS    a RING every MS ms while no answer is on its way (skipped while
//                        earlier output waits to be read)
//   --init-error         answer ERROR to every line that sets both echo and result form (an
//                        E and a V command, as the initialisation string "X3EVM1S6=0" does);
//                        such a line changes nothing
//   --no-abort           do not abort a dial when a character arrives during it
//   --exit-on-eof        exit when standard input reaches end of file
// --speed divides the modem's own times (dialing, --delay, --ring, --hangup-after) but not the
// MS of --pieces and --ring-between, nor the escape's guard time: those say how bytes travel,
// in real milliseconds. Echo is
// never cut into pieces; RING takes the framing, blank lines and pieces of any result.
// SIGTERM and SIGINT end it cleanly.
#include <pty.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

enum class Frame { Cr, Lf, CrLf, CrLfCodeCrLf };

Frame parseFrame(const std::string& text);

struct Options {
    std::string link;
    double speed = 1.0;
    std::set<std::string> busy;
    bool noDialtone = false;
    bool connect = false;
    bool dataLine = false;
    double hangupAfterMs = -1;
    std::set<std::string> noCarrier;
    double delayMs = 0;
    bool silent = false;
    long silentAfter = -1;
    bool garbage = false;
    long longAnswer = -1;
    long vanishAfter = -1;
    double ringMs = -1;
    std::string logPath;
    bool echo = false;
    bool verbose = false;
    std::optional<Frame> frame;
    long leadingBlank = 0;
    double piecesMs = 0;
    bool ringDuring = false;
    double ringBetweenMs = 0;
    bool initError = false;
    bool abortDial = true;
    bool exitOnEof = false;
};

volatile sig_atomic_t g_stop = 0;
void onSignal(int) {
    g_stop = 1;
}

double nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr, "modemsim: %s\n", why);
    std::exit(2);
}

std::set<std::string> splitList(const std::string& text) {
    std::set<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) out.insert(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

long toNumber(const char* text, const char* option) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (errno || end == text || *end || v < 0)
        usage((std::string("bad number for ") + option).c_str());
    return v;
}

Frame parseFrame(const std::string& text) {
    if (text == "cr") return Frame::Cr;
    if (text == "lf") return Frame::Lf;
    if (text == "crlf") return Frame::CrLf;
    if (text == "crlf-code-crlf") return Frame::CrLfCodeCrLf;
    usage(("unknown framing " + text + " (cr, lf, crlf or crlf-code-crlf)").c_str());
}

Options parseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) usage(("missing value for " + a).c_str());
            return argv[++i];
        };
        if (a == "--link")
            o.link = value();
        else if (a == "--speed")
            o.speed = std::max(1L, toNumber(value(), "--speed"));
        else if (a == "--busy")
            o.busy = splitList(value());
        else if (a == "--no-dialtone")
            o.noDialtone = true;
        else if (a == "--connect")
            o.connect = true;
        else if (a == "--data-line")
            o.dataLine = true;
        else if (a == "--hangup-after")
            o.hangupAfterMs = toNumber(value(), "--hangup-after");
        else if (a == "--no-carrier")
            o.noCarrier = splitList(value());
        else if (a == "--delay")
            o.delayMs = toNumber(value(), "--delay");
        else if (a == "--silent")
            o.silent = true;
        else if (a == "--silent-after")
            o.silentAfter = toNumber(value(), "--silent-after");
        else if (a == "--garbage")
            o.garbage = true;
        else if (a == "--long-answer")
            o.longAnswer = toNumber(value(), "--long-answer");
        else if (a == "--vanish-after")
            o.vanishAfter = toNumber(value(), "--vanish-after");
        else if (a == "--ring")
            o.ringMs = toNumber(value(), "--ring");
        else if (a == "--log")
            o.logPath = value();
        else if (a == "--echo")
            o.echo = true;
        else if (a == "--verbose")
            o.verbose = true;
        else if (a == "--frame")
            o.frame = parseFrame(value());
        else if (a == "--leading-blank") {
            o.leadingBlank = toNumber(value(), "--leading-blank");
            if (o.leadingBlank > 1000) usage("--leading-blank takes at most 1000");
        } else if (a == "--pieces")
            o.piecesMs = toNumber(value(), "--pieces");
        else if (a == "--ring-during")
            o.ringDuring = true;
        else if (a == "--ring-between")
            o.ringBetweenMs = toNumber(value(), "--ring-between");
        else if (a == "--init-error")
            o.initError = true;
        else if (a == "--no-abort")
            o.abortDial = false;
        else if (a == "--exit-on-eof")
            o.exitOnEof = true;
        else
            usage(("unknown option " + a).c_str());
    }
    return o;
}

// The registers and switches a Z or &F puts back.
struct ModemState {
    bool echo = false;
    bool verbose = false;
    bool quiet = false;
    int xLevel = 4;
    int speaker = 1;
    int volume = 1;
    bool offHook = false;
    bool pulse = false;
    std::array<int, 256> s{};
};

ModemState defaultState(const Options& o) {
    ModemState m;
    m.echo = o.echo;
    m.verbose = o.verbose;
    m.s[2] = 43;
    m.s[3] = 13;
    m.s[4] = 10;
    m.s[5] = 8;
    m.s[6] = 2;
    m.s[7] = 50;
    m.s[8] = 2;
    m.s[11] = 95;
    m.s[12] = 50;
    return m;
}

// What a command line produces: optional information text, then a result code, after a delay.
struct Reply {
    std::string info;
    int code = 0;
    double delayMs = 0;
    bool dial = false;
    // The dial got through to the far end (a call is up once the reply is sent).
    bool through = false;
};

const char* verboseWord(int code) {
    switch (code) {
    case 0:
        return "OK";
    case 1:
        return "CONNECT";
    case 2:
        return "RING";
    case 3:
        return "NO CARRIER";
    case 4:
        return "ERROR";
    case 5:
        return "CONNECT 1200";
    case 6:
        return "NO DIALTONE";
    case 7:
        return "BUSY";
    case 8:
        return "NO ANSWER";
    default:
        return "ERROR";
    }
}

const char* infoText(int n) {
    switch (n) {
    case 0:
        return "2400";
    case 1:
        return "255";
    case 2:
        return "OK";
    case 3:
        return "Callnest simulated voice modem 1.0";
    case 4:
        return "a007080284C6002F";
    default:
        return "modemsim";
    }
}

class Modem {
public:
    Modem(Options o, int master, int slave)
        : m_opt(std::move(o)), m_master(master), m_slave(slave), m_state(defaultState(m_opt)),
          m_start(nowMs()), m_rng(12345) {
        if (!m_opt.logPath.empty()) {
            m_log = std::fopen(m_opt.logPath.c_str(), "a");
            if (!m_log) usage(("cannot open log file " + m_opt.logPath).c_str());
        }
        if (m_opt.ringMs >= 0) m_ringDue = m_start + scaled(m_opt.ringMs);
        if (m_opt.ringBetweenMs > 0) m_ringBetweenDue = m_start + m_opt.ringBetweenMs;
    }
    ~Modem() {
        if (m_log) std::fclose(m_log);
    }

    int run();

private:
    double scaled(double ms) const { return ms / m_opt.speed; }
    void feed(unsigned char c);
    void feedData(unsigned char c);
    double guardMs() const { return m_state.s[12] * 20.0; }
    void farEndHangsUp();
    void lineEnded();
    void logLine(const std::string& line);
    std::optional<Reply> execute(const std::string& line);
    bool command(const std::string& up, size_t& i, Reply& r);
    bool dial(const std::string& up, size_t& i, Reply& r);
    bool sRegister(const std::string& up, size_t& i, Reply& r);
    void sendReply(const Reply& r);
    void sendCode(int code);
    std::string framed(const std::string& code) const;
    // Bytes of an answer: sent at once, or queued to go out one at a time (--pieces).
    void answer(const std::string& bytes);
    void sendPiece(double now);
    void ringWhileIdle(double now);
    bool idle() const { return !m_pending && m_pieces.empty(); }
    std::string garbage();
    std::string longAnswer() const;
    void send(const std::string& bytes) { m_out += bytes; }
    void flushOutput();
    void readInput();
    void firePending();
    void replayDeferred();
    int pollTimeout() const;
    bool answering() const;
    [[noreturn]] void vanish();

    Options m_opt;
    int m_master;
    int m_slave;
    ModemState m_state;
    double m_start;
    unsigned m_rng;
    FILE* m_log = nullptr;
    std::string m_line;
    std::string m_out;
    std::string m_deferred;
    std::optional<Reply> m_pending;
    double m_pendingDue = 0;
    double m_ringDue = -1;
    double m_ringBetweenDue = -1;
    std::string m_pieces;
    double m_pieceDue = 0;
    // E and V commands seen on the line being executed (--init-error).
    bool m_sawEcho = false;
    bool m_sawVerbose = false;
    long m_lines = 0;
    bool m_lastWasCr = false;
    double m_hangupUntil = 0;
    // Data mode: bytes are the far end's, only the escape is read.
    bool m_dataMode = false;
    std::string m_dataLine;
    double m_lastByteMs = -1;
    int m_plusCount = 0;
    double m_escapeDue = -1;
    double m_farEndHangupDue = -1;
};

bool Modem::answering() const {
    if (m_opt.silent) return false;
    return m_opt.silentAfter < 0 || m_lines <= m_opt.silentAfter;
}

void Modem::logLine(const std::string& line) {
    if (!m_log) return;
    std::fprintf(m_log, "%.3f %s\n", nowMs() - m_start, line.c_str());
    std::fflush(m_log);
}

// The escape is three escape characters with the guard time of silence before and after them
// and less than the guard time between them; anything else is data.
void Modem::feedData(unsigned char c) {
    const double now = nowMs();
    const double quiet = m_lastByteMs < 0 ? 1e18 : now - m_lastByteMs;
    m_lastByteMs = now;
    const bool plus = c == static_cast<unsigned char>(m_state.s[2]);
    if (plus && m_escapeDue < 0 &&
        ((m_plusCount == 0 && quiet >= guardMs()) || (m_plusCount > 0 && quiet < guardMs()))) {
        if (++m_plusCount == 3) m_escapeDue = now + guardMs();
        return;
    }
    // Not the escape after all: the held characters were data as well.
    m_dataLine.append(static_cast<size_t>(m_plusCount), static_cast<char>(m_state.s[2]));
    m_plusCount = 0;
    m_escapeDue = -1;
    if (c == '\r') {
        logLine("data " + m_dataLine);
        m_dataLine.clear();
    } else if (c != '\n' && m_dataLine.size() < 1024) {
        m_dataLine.push_back(static_cast<char>(c));
    }
}

void Modem::farEndHangsUp() {
    m_farEndHangupDue = -1;
    if (!m_state.offHook) return;
    m_state.offHook = false;
    m_dataMode = false;
    m_escapeDue = -1;
    m_plusCount = 0;
    if (answering()) sendCode(3);
}

void Modem::feed(unsigned char c) {
    if (m_dataMode) return feedData(c);
    if (m_pending) {
        // A modem stops dialing at the first character it receives; the character is lost.
        if (m_pending->dial && m_opt.abortDial && c != '\n' && c != '\r') {
            m_pending.reset();
            if (answering()) sendCode(3);
            replayDeferred();
            return;
        }
        m_deferred.push_back(static_cast<char>(c));
        return;
    }
    if (m_state.echo && answering()) send(std::string(1, static_cast<char>(c)));
    bool afterCr = m_lastWasCr;
    m_lastWasCr = false;
    if (c == m_state.s[3]) {
        m_lastWasCr = true;
        lineEnded();
    } else if (c == '\n' && (afterCr || m_line.empty())) {
        // The LF of a CR LF pair ends nothing.
    } else if (c == m_state.s[5] && m_state.s[5] != 0) {
        if (!m_line.empty()) m_line.pop_back();
    } else if (m_line.size() < 1024) {
        m_line.push_back(static_cast<char>(c));
    }
}

void Modem::lineEnded() {
    std::string line;
    line.swap(m_line);
    if (line.empty()) return;
    logLine(line);
    ++m_lines;
    if (m_opt.vanishAfter >= 0 && m_lines >= m_opt.vanishAfter) vanish();
    std::optional<Reply> reply = execute(line);
    if (!reply || !answering()) return;
    if (m_opt.ringDuring) sendCode(2);
    reply->delayMs += scaled(m_opt.delayMs);
    m_pending = reply;
    m_pendingDue = nowMs() + reply->delayMs;
    if (reply->delayMs <= 0) firePending();
}

std::optional<Reply> Modem::execute(const std::string& line) {
    std::string up = line;
    for (char& ch : up)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // A modem waits for "AT": whatever came before it (an escape sent after the call had gone
    // already) is dropped, and a line without it is ignored.
    size_t at = up.find("AT");
    if (at == std::string::npos) return std::nullopt;
    Reply r;
    size_t i = at + 2;
    const ModemState before = m_state;
    m_sawEcho = m_sawVerbose = false;
    while (i < up.size()) {
        if (!command(up, i, r)) {
            r.code = 4;
            r.info.clear();
            return r;
        }
    }
    if (m_opt.initError && m_sawEcho && m_sawVerbose) {
        m_state = before;
        return Reply{.info = {}, .code = 4, .delayMs = 0, .dial = false};
    }
    return r;
}

int digitsAt(const std::string& up, size_t& i, int def) {
    if (i >= up.size() || !std::isdigit(static_cast<unsigned char>(up[i]))) return def;
    int v = 0;
    while (i < up.size() && std::isdigit(static_cast<unsigned char>(up[i])) && v < 100000)
        v = v * 10 + (up[i++] - '0');
    return v;
}

bool Modem::command(const std::string& up, size_t& i, Reply& r) {
    char c = up[i++];
    auto param = [&](int max) {
        int v = digitsAt(up, i, 0);
        return v <= max ? v : -1;
    };
    int v = 0;
    switch (c) {
    case ' ':
    case ';':
        return true;
    case 'E':
        m_sawEcho = true;
        return (v = param(1)) >= 0 && ((m_state.echo = v == 1), true);
    case 'V':
        m_sawVerbose = true;
        return (v = param(1)) >= 0 && ((m_state.verbose = v == 1), true);
    case 'Q':
        return (v = param(1)) >= 0 && ((m_state.quiet = v == 1), true);
    case 'X':
        return (v = param(4)) >= 0 && ((m_state.xLevel = v), true);
    case 'M':
        return (v = param(3)) >= 0 && ((m_state.speaker = v), true);
    case 'L':
        return (v = param(3)) >= 0 && ((m_state.volume = v), true);
    case 'H':
        if ((v = param(1)) < 0) return false;
        m_state.offHook = v == 1;
        // The call is over: the far end has nobody left to hang up on.
        if (v == 0) m_farEndHangupDue = -1;
        return true;
    case 'P':
    case 'T':
        m_state.pulse = c == 'P';
        return true;
    case 'Z':
        if (param(1) < 0) return false;
        m_state = defaultState(m_opt);
        return true;
    case 'I':
        if ((v = param(9)) < 0) return false;
        r.info += m_state.verbose ? std::string("\r\n") + infoText(v) + "\r\n"
                                  : std::string(infoText(v)) + "\r\n";
        return true;
    case '&':
        if (i >= up.size() || !std::isalpha(static_cast<unsigned char>(up[i]))) return false;
        if (up[i++] == 'F') m_state = defaultState(m_opt);
        digitsAt(up, i, 0);
        return true;
    case 'S':
        return sRegister(up, i, r);
    case 'D':
        return dial(up, i, r);
    case 'A':
        r.code = 3;
        r.delayMs += scaled(m_state.s[7] * 1000.0);
        return true;
    case 'O':
        r.code = 3;
        return true;
    default:
        return false;
    }
}

bool Modem::sRegister(const std::string& up, size_t& i, Reply& r) {
    int reg = digitsAt(up, i, -1);
    if (reg < 0 || reg > 255) return false;
    if (i < up.size() && up[i] == '=') {
        ++i;
        int v = digitsAt(up, i, 0);
        if (v > 255) return false;
        m_state.s[reg] = v;
    } else if (i < up.size() && up[i] == '?') {
        ++i;
        char text[8];
        std::snprintf(text, sizeof text, "%03d", m_state.s[reg]);
        r.info +=
            m_state.verbose ? std::string("\r\n") + text + "\r\n" : std::string(text) + "\r\n";
    }
    return true;
}

// The rest of the line up to ";" is the dial string; its characters take the time a modem
// takes to dial them.
bool Modem::dial(const std::string& up, size_t& i, Reply& r) {
    std::string number;
    bool stay = false;
    double ms = 0;
    for (; i < up.size(); ++i) {
        char c = up[i];
        if (c == ';') {
            stay = true;
            ++i;
            break;
        }
        if (c == 'T' || c == 'P') {
            m_state.pulse = c == 'P';
        } else if (std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'D') ||
                   c == '*' || c == '#') {
            number.push_back(c);
            if (m_state.pulse && std::isdigit(static_cast<unsigned char>(c)))
                ms += ((c == '0' ? 10 : c - '0') * 100.0 + 700.0);
            else
                ms += m_state.s[11];
        } else if (c == ',' || c == 'W') {
            ms += m_state.s[8] * 1000.0;
        } else if (std::string(" -()!@").find(c) == std::string::npos) {
            return false;
        }
    }
    m_state.offHook = true;
    r.dial = true;
    r.delayMs += scaled(ms);
    if (m_opt.noDialtone) {
        r.code = 6;
    } else if (m_opt.busy.count(number)) {
        r.code = 7;
    } else if (m_opt.noCarrier.count(number)) {
        r.code = 3;
        m_state.offHook = false;
    } else if (m_opt.dataLine) {
        r.code = 1;
        r.through = true;
    } else if (!stay) {
        r.code = m_opt.connect ? 1 : 3;
        r.through = m_opt.connect;
    } else {
        r.through = true;
    }
    // Commands after the ";" are ignored, the way the modem ends the line there.
    if (stay) i = up.size();
    return true;
}

std::string Modem::framed(const std::string& code) const {
    const Frame frame = m_opt.frame.value_or(m_state.verbose ? Frame::CrLfCodeCrLf : Frame::Cr);
    switch (frame) {
    case Frame::Cr:
        return code + "\r";
    case Frame::Lf:
        return code + "\n";
    case Frame::CrLf:
        return code + "\r\n";
    case Frame::CrLfCodeCrLf:
        break;
    }
    return "\r\n" + code + "\r\n";
}

void Modem::sendCode(int code) {
    if (m_state.quiet) return;
    std::string out;
    for (long k = 0; k < m_opt.leadingBlank; ++k)
        out += "\r\n";
    out += framed(m_state.verbose ? std::string(verboseWord(code)) : std::to_string(code));
    answer(out);
}

void Modem::answer(const std::string& bytes) {
    if (m_opt.piecesMs <= 0) return send(bytes);
    if (m_pieces.empty()) m_pieceDue = nowMs();
    m_pieces += bytes;
}

void Modem::sendPiece(double now) {
    if (m_pieces.empty() || now < m_pieceDue) return;
    send(m_pieces.substr(0, 1));
    m_pieces.erase(0, 1);
    m_pieceDue = now + m_opt.piecesMs;
}

void Modem::ringWhileIdle(double now) {
    if (m_ringBetweenDue < 0 || now < m_ringBetweenDue) return;
    m_ringBetweenDue = now + m_opt.ringBetweenMs;
    // Rings for a reader that is not there would pile up without end.
    if (idle() && m_out.empty() && answering()) sendCode(2);
}

std::string Modem::garbage() {
    // Noise that never reads as a number, so a reader can tell it from a result code.
    static const std::string pool =
        "!\"$%&'()*/:<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[]^_`{|}~\x7f\x80\xfe\xff";
    m_rng = m_rng * 1103515245u + 12345u;
    size_t n = 4 + (m_rng >> 16) % 12;
    std::string out;
    for (size_t k = 0; k < n; ++k) {
        m_rng = m_rng * 1103515245u + 12345u;
        out.push_back(pool[(m_rng >> 16) % pool.size()]);
    }
    return out;
}

std::string Modem::longAnswer() const {
    static const std::string text = "LONG ANSWER TEXT FROM THE SIMULATED MODEM ";
    std::string out;
    out.reserve(m_opt.longAnswer);
    for (long k = 0; k < m_opt.longAnswer; ++k)
        out.push_back(text[k % text.size()]);
    return out;
}

void Modem::sendReply(const Reply& r) {
    if (m_opt.garbage) return answer(garbage());
    if (m_opt.longAnswer >= 0) return answer(longAnswer());
    answer(r.info);
    sendCode(r.code);
}

void Modem::firePending() {
    Reply r = *m_pending;
    m_pending.reset();
    sendReply(r);
    if (r.through && m_state.offHook) {
        if (r.code == 1) {
            m_dataMode = true;
            m_lastByteMs = nowMs();
            m_plusCount = 0;
        }
        if (m_opt.hangupAfterMs >= 0 && m_farEndHangupDue < 0)
            m_farEndHangupDue = nowMs() + scaled(m_opt.hangupAfterMs);
    }
    // Bytes that came during the dial are data now.
    replayDeferred();
}

// Bytes that came while the modem was busy are read now, in order.
void Modem::replayDeferred() {
    std::string later;
    later.swap(m_deferred);
    for (unsigned char c : later)
        feed(c);
}

void Modem::flushOutput() {
    while (!m_out.empty()) {
        ssize_t n = write(m_master, m_out.data(), m_out.size());
        if (n > 0) {
            m_out.erase(0, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return; // EAGAIN: the reader is slow; poll for POLLOUT
    }
}

void Modem::readInput() {
    unsigned char buf[512];
    for (;;) {
        ssize_t n = read(m_master, buf, sizeof buf);
        if (n > 0) {
            for (ssize_t k = 0; k < n; ++k)
                feed(buf[k]);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EIO) m_hangupUntil = nowMs() + 50; // no slave open: wait, don't spin
        return;
    }
}

int Modem::pollTimeout() const {
    double now = nowMs();
    double due = -1;
    auto consider = [&](double t) {
        if (t >= 0 && (due < 0 || t < due)) due = t;
    };
    if (m_pending) consider(m_pendingDue);
    if (!m_pieces.empty()) consider(m_pieceDue);
    consider(m_ringDue);
    consider(m_ringBetweenDue);
    if (m_hangupUntil > now) consider(m_hangupUntil);
    consider(m_escapeDue);
    consider(m_farEndHangupDue);
    if (due < 0) return -1;
    return static_cast<int>(std::ceil(std::max(0.0, due - now)));
}

void Modem::vanish() {
    close(m_master);
    close(m_slave);
    if (!m_opt.link.empty()) unlink(m_opt.link.c_str());
    if (m_log) std::fflush(m_log);
    std::_Exit(0);
}

int Modem::run() {
    sigset_t blocked, empty;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGINT);
    sigprocmask(SIG_BLOCK, &blocked, nullptr);
    sigemptyset(&empty);
    bool stdinOpen = m_opt.exitOnEof;
    while (!g_stop) {
        pollfd fds[2] = {};
        int nfds = 0;
        bool hungUp = m_hangupUntil > nowMs();
        fds[nfds++] = {hungUp ? -1 : m_master,
                       static_cast<short>(POLLIN | (m_out.empty() ? 0 : POLLOUT)), 0};
        if (stdinOpen) fds[nfds++] = {STDIN_FILENO, POLLIN, 0};
        int timeout = pollTimeout();
        timespec ts{timeout / 1000, (timeout % 1000) * 1000000L};
        int rc = ppoll(fds, nfds, timeout < 0 ? nullptr : &ts, &empty);
        if (rc < 0 && errno != EINTR) return 1;
        if (rc > 0 && (fds[0].revents & POLLIN))
            readInput();
        else if (rc > 0 && (fds[0].revents & (POLLHUP | POLLERR)))
            m_hangupUntil = nowMs() + 50;
        if (stdinOpen && rc > 0 && fds[1].revents) {
            char buf[256];
            if (read(STDIN_FILENO, buf, sizeof buf) <= 0) break;
        }
        double now = nowMs();
        if (m_pending && now >= m_pendingDue) firePending();
        if (m_ringDue >= 0 && now >= m_ringDue) {
            m_ringDue = -1;
            if (answering()) sendCode(2);
        }
        if (m_escapeDue >= 0 && now >= m_escapeDue) {
            m_escapeDue = -1;
            m_plusCount = 0;
            m_dataMode = false;
            logLine("+++");
            if (answering()) sendCode(0);
        }
        if (m_farEndHangupDue >= 0 && now >= m_farEndHangupDue) farEndHangsUp();
        sendPiece(now);
        ringWhileIdle(now);
        flushOutput();
    }
    if (!m_opt.link.empty()) unlink(m_opt.link.c_str());
    return 0;
}

bool makeLink(const std::string& link, const char* target) {
    struct stat st {};
    if (lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) return false;
        unlink(link.c_str());
    }
    return symlink(target, link.c_str()) == 0;
}

} // namespace

int main(int argc, char** argv) {
    Options opt = parseOptions(argc, argv);
    int master = -1, slave = -1;
    char name[256] = {};
    termios raw{};
    cfmakeraw(&raw);
    cfsetispeed(&raw, B2400);
    cfsetospeed(&raw, B2400);
    if (openpty(&master, &slave, name, &raw, nullptr) != 0) {
        std::perror("modemsim: openpty");
        return 1;
    }
    // The slave stays open here as well, so the device survives the program closing and
    // reopening it: without it every read of the master fails until the next opening.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    if (!opt.link.empty() && !makeLink(opt.link, name)) {
        std::fprintf(stderr, "modemsim: cannot create link %s\n", opt.link.c_str());
        return 1;
    }
    std::signal(SIGPIPE, SIG_IGN);
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    std::printf("%s\n", name);
    std::fflush(stdout);
    Modem modem(opt, master, slave);
    return modem.run();
}
