/*
 * Builds outline lines, computes block moves, turns entries into text and back, and compares and
 * checks characters. EntriesToText and LineParser share one line layout, so a change to the field
 * order in one must be made in the other. SearchPattern folds its needle once and folds a searched
 * text only when that is not plain ASCII. CollectUnstorable joins surrogate pairs into code points
 * and leaves the less common ones to IsStorableCharacter.
 */
#include "core/outlinerules.h"

#include "core/fieldreader.h"

#include <QList>

#include <limits>

QString OutlineIndent(int level) {
    return level > 0 ? OutlineIndentUnit.repeated(level) : QString();
}

QString EntryLineText(const CommandEntry& entry) {
    // right keeps the end, so indentation is lost first: level 2 (6 characters) with a
    // 58-character description drops the first 4 of 64. The command is added after the cut and
    // stays whole.
    return (OutlineIndent(entry.Level) + entry.Description).right(OutlineLineCut) + u'\t' +
           entry.Command;
}

QString RebuiltLineText(int level, const QString& description, const QString& command) {
    return OutlineIndent(level) + description + u'\t' + command;
}

bool PromoteLine(QString& text, qint16& level) {
    if (!text.contains(OutlineIndentUnit) || level <= 0) return false;
    text = text.mid(OutlineIndentUnit.size());
    --level;
    return true;
}

bool DemoteLine(QString& text, qint16& level) {
    if (level >= OutlineMaxLevel) return false;
    text = OutlineIndentUnit + text;
    ++level;
    return true;
}

// ---- branches ----

LineMove InverseMove(const LineMove& move) {
    // A move down lands count rows before destination, since the block itself was taken out above
    // it: {1, 2, 5} lands at row 3, and its inverse is {3, 2, 1}.
    if (move.destination > move.first)
        return {move.destination - move.count, move.count, move.first};
    // After a move up, the old place is counted with the block still above it: {4, 2, 1} is undone
    // by {1, 2, 6}.
    return {move.destination, move.count, move.first + move.count};
}

int MovedFirst(const LineMove& move) {
    return move.destination > move.first ? move.destination - move.count : move.destination;
}

std::optional<int> LevelShift(const QVector<CommandEntry>& lines, int level) {
    if (lines.isEmpty()) return 0;
    const int shift = level - lines.first().Level;
    // Every line is tested, as any of them may leave the range: levels 1, 2, 3 put at level 5
    // become 5, 6, 7, and the 7 refuses them all.
    for (const CommandEntry& line : lines) {
        const int shifted = line.Level + shift;
        if (shifted < 0 || shifted > OutlineMaxLevel) return std::nullopt;
    }
    return shift;
}

// ---- the clipboard text of entries ----

namespace {

// As the phone-file writer stores a text field.
void appendQuotedText(QString& out, QString text) {
    // The layout has no escape for a double quote, and LineParser ends a text at the next one, so
    // none may remain inside. Line ends are replaced before the trailing blanks are cut, so a
    // final line end disappears as well.
    text.replace(u'\r', u' ').replace(u'\n', u' ').replace(u'"', u'\'');
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    text.truncate(end);
    out += u'"';
    out += text;
    out += u'"';
}

// Reads one entry line; the cursor walks the line and every step must find what the layout
// puts there.
class LineParser {
public:
    explicit LineParser(QStringView line) : m_line(line) {}

    // Fields are written into e as they are read, so after false it may be partly filled and must
    // be dropped.
    bool parse(CommandEntry& e) {
        // The order here is the order of the numbers on the line, the same as in EntriesToText.
        qint16* numbers[] = {&e.Backup, &e.HangUp, &e.ButtonIndex, &e.UsePrefix};
        if (!number(e.Level) || !comma() || !quoted(e.Description) || !comma() ||
            !quoted(e.Command))
            return false;
        for (qint16* value : numbers) {
            if (!comma() || !number(*value)) return false;
        }
        blanks();
        // Anything left after the last number makes the line invalid.
        return m_pos == m_line.size();
    }

private:
    void blanks() {
        while (m_pos < m_line.size() && (m_line[m_pos] == u' ' || m_line[m_pos] == u'\t'))
            ++m_pos;
    }
    bool comma() {
        blanks();
        if (m_pos >= m_line.size() || m_line[m_pos] != u',') return false;
        ++m_pos;
        return true;
    }
    bool number(qint16& out) {
        blanks();
        qsizetype p = m_pos;
        bool negative = false;
        if (p < m_line.size() && (m_line[p] == u'-' || m_line[p] == u'+'))
            negative = m_line[p++] == u'-';
        const qsizetype digits = p;
        qint64 value = 0;
        while (p < m_line.size() && m_line[p] >= u'0' && m_line[p] <= u'9') {
            value = value * 10 + (m_line[p++].unicode() - u'0');
            // Checked at each digit, so value cannot overflow however long the number is. The
            // exact range is tested after the sign is applied, which lets -32768 through.
            if (value > 0x10000) return false;
        }
        if (p == digits) return false;
        if (negative) value = -value;
        if (value < std::numeric_limits<qint16>::min() ||
            value > std::numeric_limits<qint16>::max())
            return false;
        out = qint16(value);
        m_pos = p;
        return true;
    }
    bool quoted(QString& out) {
        blanks();
        if (m_pos >= m_line.size() || m_line[m_pos] != u'"') return false;
        const qsizetype end = m_line.indexOf(u'"', m_pos + 1);
        if (end < 0) return false;
        out = m_line.mid(m_pos + 1, end - m_pos - 1).toString();
        m_pos = end + 1;
        return true;
    }

    QStringView m_line;
    qsizetype m_pos = 0;
};

bool isBlankLine(QStringView line) {
    for (QChar c : line)
        if (c != u' ' && c != u'\t') return false;
    return true;
}

} // namespace

QString EntriesToText(const QVector<CommandEntry>& entries) {
    QString out;
    for (const CommandEntry& e : entries) {
        out += QString::number(e.Level);
        out += u',';
        appendQuotedText(out, e.Description);
        out += u',';
        appendQuotedText(out, e.Command);
        for (qint16 value : {e.Backup, e.HangUp, e.ButtonIndex, e.UsePrefix}) {
            out += u',';
            out += QString::number(value);
        }
        out += QStringLiteral("\r\n");
    }
    return out;
}

EntryTextRead EntriesFromText(QStringView text) {
    EntryTextRead result;
    int lineNumber = 0;
    qsizetype start = 0;
    // start may equal the size: a text ending in a line feed gives one last empty line, which is
    // skipped as blank. The next start is then past the size and ends the loop.
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0) end = text.size();
        QStringView line = text.mid(start, end - start);
        if (line.endsWith(u'\r')) line.chop(1);
        // Blank lines are counted too, so the number in a message matches the line in the text.
        ++lineNumber;
        start = end + 1;
        if (isBlankLine(line)) continue;
        CommandEntry entry;
        if (!LineParser(line).parse(entry)) {
            result.problem = QStringLiteral("line %1 is not an entry line").arg(lineNumber);
            result.entries.clear();
            return result;
        }
        if (!result.entries.isEmpty() && entry.Level > result.entries.last().Level + 1) {
            result.problem = QStringLiteral("line %1 is indented too far").arg(lineNumber);
            result.entries.clear();
            return result;
        }
        result.entries.append(entry);
    }
    if (result.entries.isEmpty()) result.problem = QStringLiteral("there are no entry lines");
    return result;
}

// ---- searching ----

namespace {

bool isAscii(QStringView text) {
    for (QChar c : text)
        if (c.unicode() >= 0x80) return false;
    return true;
}

// Letters that carry a stroke or are ligatures have no decomposition; they are matched by
// the letters they are read as.
const char* plainLetters(char32_t c) {
    switch (c) {
    case 0x00C6:
    case 0x00E6:
        return "ae"; // Æ æ
    case 0x0152:
    case 0x0153:
        return "oe"; // Œ œ
    case 0x00DF:
    case 0x1E9E:
        return "ss"; // ß ẞ
    case 0x00D8:
    case 0x00F8:
        return "o"; // Ø ø
    case 0x0141:
    case 0x0142:
        return "l"; // Ł ł
    case 0x0110:
    case 0x0111:
        return "d"; // Đ đ
    case 0x0126:
    case 0x0127:
        return "h"; // Ħ ħ
    case 0x0166:
    case 0x0167:
        return "t"; // Ŧ ŧ
    case 0x0131:
        return "i"; // ı
    default:
        return nullptr;
    }
}

} // namespace

SearchPattern::SearchPattern(QStringView needle) : m_folded(fold(needle)) {
    m_ascii = isAscii(m_folded);
}

QString SearchPattern::fold(QStringView text) {
    // For ASCII, lower case is already the folded form, so the decomposition can be skipped.
    if (isAscii(text)) return text.toString().toLower();
    // Decomposing splits "é" into "e" and a combining accent; the loop then drops the accent as a
    // mark.
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (char32_t c : decomposed.toUcs4()) {
        switch (QChar::category(c)) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
            continue;
        default:
            break;
        }
        // Looked up before case folding: the table lists both cases and answers in lower case.
        if (const char* plain = plainLetters(c)) {
            out += QLatin1String(plain);
            continue;
        }
        const char32_t folded = QChar::toCaseFolded(c);
        // A code point above 0xFFFF takes two UTF-16 units in a QString.
        if (QChar::requiresSurrogates(folded)) {
            out += QChar(QChar::highSurrogate(folded));
            out += QChar(QChar::lowSurrogate(folded));
        } else {
            out += QChar(char16_t(folded));
        }
    }
    return out;
}

bool SearchPattern::matches(QStringView text) const {
    // Without this an empty needle would match every text, as contains finds an empty string
    // anywhere.
    if (m_folded.isEmpty()) return false;
    // An ASCII text cannot hold a needle that is still non-ASCII after folding, so m_ascii settles
    // that at once. The needle "Café" folds to "cafe" and is still looked for here.
    if (isAscii(text)) return m_ascii && text.contains(m_folded, Qt::CaseInsensitive);
    return fold(text).contains(m_folded);
}

// ---- the code page of phone files ----

bool IsStorableCharacter(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return true;
    // Must come before the cast to char16_t, which would cut 0x10041 down to 0x41, a plain "A".
    if (c > 0xFFFF) return false;
    // The few others the code page holds (€, „, Š, ...) and the five bytes it leaves
    // undefined, which stand for themselves.
    const QChar ch{char16_t(c)};
    return fromWindows1252(toWindows1252(QStringView(&ch, 1))) == QStringView(&ch, 1);
}

bool CollectUnstorable(QStringView text, QVector<char32_t>& found, int limit) {
    bool any = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) continue;
        char32_t c = u;
        // A proper pair is tested as one character and the ++i steps over its second half; a lone
        // surrogate is tested by itself.
        if (QChar::isHighSurrogate(u) && i + 1 < n && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(u, text[++i].unicode());
        if (IsStorableCharacter(c)) continue;
        // Set apart from the list, so the answer is right even when found is full or already holds
        // the character.
        any = true;
        if (found.size() < limit && !found.contains(c)) found.append(c);
    }
    return any;
}
