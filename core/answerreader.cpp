#include "core/answerreader.h"

namespace {

// What a modem may put around a result besides its line ends. A NUL counts among them: some
// devices send one when their line comes up.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\0';
}

bool isLineEnd(char c) {
    return c == '\r' || c == '\n';
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

QByteArrayView trimmed(QByteArrayView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.sliced(b, e - b);
}

// Upper case, blanks around removed, every run of blanks inside made one blank.
QByteArray normalisedWords(QByteArrayView line) {
    QByteArray out;
    out.reserve(line.size());
    bool blank = false;
    for (char c : trimmed(line)) {
        if (isBlank(c)) {
            blank = true;
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += upper(c);
    }
    return out;
}

std::optional<int> numericCode(QByteArrayView s) {
    if (s.isEmpty() || s.size() > 3) return std::nullopt;
    for (char c : s)
        if (!isDigit(c)) return std::nullopt;
    if (s.size() > 1 && s[0] == '0') return std::nullopt;
    int value = 0;
    for (char c : s)
        value = value * 10 + (c - '0');
    return value;
}

std::optional<int> verboseCode(const QByteArray& words) {
    static const struct {
        const char* word;
        int code;
    } table[] = {{"OK", 0},    {"RING", 2},        {"NO CARRIER", 3},
                 {"ERROR", 4}, {"NO DIALTONE", 6}, {"NO DIAL TONE", 6},
                 {"BUSY", 7},  {"NO ANSWER", 8},   {"CONNECT", 1}};
    for (const auto& entry : table)
        if (words == entry.word) return entry.code;
    if (!words.startsWith("CONNECT ")) return std::nullopt;
    // The speed may carry the protocol after it ("CONNECT 1200/ARQ").
    QByteArrayView speed = QByteArrayView(words).sliced(8);
    qsizetype n = 0;
    while (n < speed.size() && isDigit(speed[n]))
        ++n;
    return speed.first(n) == "1200" ? 5 : 1;
}

} // namespace

std::optional<int> ModemLineCode(QByteArrayView line) {
    const QByteArrayView text = trimmed(line);
    if (const std::optional<int> code = numericCode(text)) return code;
    return verboseCode(normalisedWords(text));
}

void AnswerReader::expect(const QByteArray& sentLine) {
    qsizetype end = 0;
    while (end < sentLine.size() && !isLineEnd(sentLine[end]))
        ++end;
    m_echo = trimmed(QByteArrayView(sentLine).first(end)).toByteArray().left(kLineCap);
    m_pending = true;
    // A line already begun is no echo of a line not yet sent.
    m_inEcho = false;
}

void AnswerReader::abandon() {
    m_pending = false;
    m_echo.clear();
    m_inEcho = false;
}

void AnswerReader::reset() {
    abandon();
    m_line.clear();
    m_skipping = false;
}

QList<AnswerReader::Event> AnswerReader::feed(QByteArrayView bytes) {
    QList<Event> out;
    for (char c : bytes)
        take(c, out);
    return out;
}

bool AnswerReader::echoGoesOn(char c) const {
    return m_line.size() < m_echo.size() && upper(c) == upper(m_echo[m_line.size()]);
}

void AnswerReader::take(char c, QList<Event>& out) {
    if (m_skipping) {
        m_skipping = !isLineEnd(c);
        return;
    }
    if (isLineEnd(c)) return lineEnded(out);
    if (m_line.isEmpty()) {
        if (isBlank(c)) return;
        m_inEcho = m_pending && echoGoesOn(c);
    } else if (m_inEcho && !echoGoesOn(c)) {
        // The modem echoed only the start of the line and went on with something else: what
        // was echoed is dropped, and the rest begins a line of its own.
        lineEnded(out);
        return take(c, out);
    }
    if (m_line.size() == kLineCap) {
        out.append({Kind::Noise, -1, m_line});
        m_line.clear();
        m_inEcho = false;
        m_skipping = true;
        return;
    }
    m_line += c;
    if (m_inEcho && m_line.size() == m_echo.size()) {
        // The whole line came back: whatever follows, even without a line end, is the answer.
        lineEnded(out);
    }
}

void AnswerReader::lineEnded(QList<Event>& out) {
    if (m_line.isEmpty()) return;
    const QByteArray text = trimmed(m_line).toByteArray();
    m_line.clear();
    if (m_inEcho) {
        m_inEcho = false;
        m_echo.clear();
        out.append({Kind::Echo, -1, text});
        return;
    }
    const std::optional<int> code = ModemLineCode(text);
    if (!code) {
        out.append({Kind::Noise, -1, text});
    } else if (*code == 2) {
        out.append({Kind::Ring, 2, text});
    } else if (m_pending) {
        abandon();
        out.append({Kind::Result, *code, text});
    } else {
        out.append({Kind::Stray, *code, text});
    }
}

std::chrono::milliseconds ModemTimeout(const QString& command, int configuredSeconds) {
    using std::chrono::milliseconds;
    const qint64 ceiling = kModemTimeoutCeiling.count();
    if (configuredSeconds > 0) return milliseconds(qMin(qint64(configuredSeconds) * 1000, ceiling));
    // A tone takes about a tenth of a second with its gap, a comma the modem's pause (two
    // seconds by default), a W the wait for a second dial tone; the base covers a slow answer.
    qint64 ms = 5000;
    const qsizetype dial = command.indexOf(QLatin1Char('D'), 0, Qt::CaseInsensitive);
    if (dial < 0) return milliseconds(ms);
    for (qsizetype i = dial + 1; i < command.size() && ms < ceiling; ++i) {
        const QChar c = command[i].toUpper();
        if (c == QLatin1Char(','))
            ms += 2500;
        else if (c == QLatin1Char('W'))
            ms += 10000;
        else
            ms += 250;
    }
    return milliseconds(qMin(ms, ceiling));
}
