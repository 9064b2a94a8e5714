#pragma once
// Reading and writing the sequential text files of the program (phone files, conversion
// tables): comma-separated fields, quoted strings, CR LF line ends, 8-bit text in the Windows
// ANSI code page (Windows-1252).
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Windows-1252, both ways. The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) decode to the C1 controls of the same value, as Windows does, so that they
// survive a round trip. A character outside the code page encodes as "?" (one per character,
// also for characters outside the Basic Multilingual Plane).
QString fromWindows1252(QByteArrayView bytes);
QByteArray toWindows1252(QStringView text);
void appendWindows1252(QByteArray& out, QStringView text);

// The byte of the character at text[i] (for a surrogate pair, one "?" for both halves, and i
// is moved onto its second half). Inline, for the writer that encodes a million fields.
char windows1252Special(char16_t c);
inline char windows1252At(QStringView text, qsizetype& i) {
    const char16_t c = text[i].unicode();
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return char(c);
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    return windows1252Special(c);
}

// Takes the fields of a text one after the other, not line by line:
// - blanks (space, tab) and line ends (CR LF, LF or a lone CR) before a field are skipped, so
//   the fields of one record may spread over several lines and blank lines are ignored;
// - an unquoted field runs to the next comma or line end; its trailing blanks are cut;
// - a quoted field is the text between its quotes, commas included, with no escaping; what
//   follows the closing quote up to the next comma or line end is ignored, so a text with a
//   double quote in it does not read back as it was written;
// - a quoted field whose closing quote is missing ends at the line end, so one damaged line
//   cannot swallow the rest of the file;
// - one comma after a field belongs to that field.
// Reading fails only when no field is left.
class FieldReader {
public:
    explicit FieldReader(QByteArray data);

    // True when only blanks and line ends are left.
    bool atEnd();
    bool readString(QString& out);
    // An integer field reads as its leading decimal number (blanks, an optional sign, digits)
    // and as 0 when it does not start with one ("12abc" is 12, "abc" is 0). The value is
    // clamped to the 16-bit range: "99999" reads as 32767, "-99999" as -32768, which keeps a
    // damaged level out of the way instead of wrapping it to some other small number.
    bool readInt(qint16& out);
    // The field's bytes as they are in the file (without quotes), not decoded.
    bool readRaw(QByteArrayView& out);

    // Bytes consumed so far.
    qsizetype position() const { return m_pos - m_data.constData(); }

private:
    void skipSpace();

    QByteArray m_data;
    const char* m_pos;
    const char* m_end;
};

// The leading decimal number of a field text, clamped to the 16-bit range (see readInt).
qint16 parseLeadingInt16(QByteArrayView text);
