/*
 * Splits comma-separated Windows-1252 text into strings and 16-bit integers, and encodes text back
 * to bytes. Every field read goes through readRaw, which skips leading space, marks off one field
 * and moves the read position past it; readString and readInt only convert the bytes it returns.
 * Those bytes are a view into the reader's own buffer, not a copy.
 */
#include "core/fieldreader.h"

#include <limits>
#include <utility>

namespace {

// Bytes 0x80 to 0x9F are the only ones where Windows-1252 and Latin-1 differ.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isLineEnd(char c) {
    return c == '\r' || c == '\n';
}

} // namespace

char windows1252Special(char16_t c) {
    for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] == c) return char(0x80 + i);
    }
    return '?';
}

QString fromWindows1252(QByteArrayView bytes) {
    const char* p = bytes.data();
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    // Latin-1 decodes everything outside 0x80 to 0x9F correctly, so text without such a byte needs
    // no second pass.
    while (i < n && (uchar(p[i]) < 0x80 || uchar(p[i]) > 0x9F))
        ++i;
    QString text = QString::fromLatin1(p, n);
    if (i == n) return text;
    QChar* out = text.data();
    // Latin-1 gives one QChar per byte, so index i means the same place in both: byte 0x80 at i
    // becomes U+20AC there.
    for (; i < n; ++i) {
        const uchar b = uchar(p[i]);
        if (b >= 0x80 && b <= 0x9F) out[i] = QChar(kHighControls[b - 0x80]);
    }
    return text;
}

void appendWindows1252(QByteArray& out, QStringView text) {
    const qsizetype start = out.size();
    // One byte per UTF-16 unit is the upper bound. A surrogate pair yields a single byte, so the
    // final resize cuts the surplus.
    out.resize(start + text.size());
    char* dst = out.data() + start;
    for (qsizetype i = 0; i < text.size(); ++i)
        *dst++ = windows1252At(text, i);
    out.resize(dst - out.constData());
}

QByteArray toWindows1252(QStringView text) {
    QByteArray out;
    appendWindows1252(out, text);
    return out;
}

qint16 parseLeadingInt16(QByteArrayView text) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end && isBlank(*p))
        ++p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    // The limit is 32768, one more than qint16 holds, because -32768 needs that magnitude; a
    // positive value reaching it returns 32767.
    constexpr int limit = std::numeric_limits<qint16>::max() + 1;
    int value = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > limit) value = limit; // saturate; the digits may go on for megabytes
    }
    if (negative) return qint16(-value);
    return qint16(value >= limit ? limit - 1 : value);
}

FieldReader::FieldReader(QByteArray data)
    : m_data(std::move(data)), m_pos(m_data.constData()),
      m_end(m_data.constData() + m_data.size()) {}

void FieldReader::skipSpace() {
    while (m_pos < m_end && (isBlank(*m_pos) || isLineEnd(*m_pos)))
        ++m_pos;
}

bool FieldReader::atEnd() {
    skipSpace();
    return m_pos == m_end;
}

// A successful call consumes at least one byte, so reading loops end. "a,,b" gives "a", an empty
// field and "b", but "a," gives only "a".
bool FieldReader::readRaw(QByteArrayView& out) {
    skipSpace();
    if (m_pos == m_end) return false;
    const char* p = m_pos;
    if (*p == '"') {
        const char* start = ++p;
        while (p < m_end && *p != '"' && !isLineEnd(*p))
            ++p;
        out = QByteArrayView(start, p - start);
        if (p < m_end && *p == '"') ++p;
        while (p < m_end && *p != ',' && !isLineEnd(*p))
            ++p;
    } else {
        const char* start = p;
        while (p < m_end && *p != ',' && !isLineEnd(*p))
            ++p;
        const char* last = p;
        while (last > start && isBlank(last[-1]))
            --last;
        out = QByteArrayView(start, last - start);
    }
    if (p < m_end && *p == ',') ++p;
    m_pos = p;
    return true;
}

bool FieldReader::readString(QString& out) {
    QByteArrayView raw;
    if (!readRaw(raw)) return false;
    out = fromWindows1252(raw);
    return true;
}

bool FieldReader::readInt(qint16& out) {
    QByteArrayView raw;
    if (!readRaw(raw)) return false;
    out = parseLeadingInt16(raw);
    return true;
}
