#pragma once
// What the fuzz targets of this folder check, shared with the regression test that runs their
// kept inputs under CTest. Each check takes one input and returns an empty text when all went
// well, else a description of what went wrong; the fuzz targets abort on it.
//
// Input layouts (chosen so that a kept input can be read and edited by hand):
// - settings file: the file's bytes, then for each write a NUL and "section NUL key NUL value";
// - conversion table: the table file's bytes, then for each command a NUL and the command;
// - modem answer: the bytes the modem sent;
// - modem output: parts cut at the byte 0x1E, alternately bytes from the modem and a command
//   line the program writes ("\x1e" twice in a row: a command line that cannot be echoed);
// - dial filter: a command (Windows-1252), then a NUL and a conversion table's bytes;
// - field reader, phone file: the file's bytes.
#include "core/convert.h"
#include "core/dialfilter.h"
#include "core/answerreader.h"
#include "core/hayes.h"
#include "core/fieldreader.h"
#include "core/phonefile.h"
#include "core/profilefile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstring>
#include <limits>
#include <utility>

namespace fuzzchecks {

inline bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

inline QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ---- settings file ----

struct ProfileName {
    QString section;
    QString key;
};

// The names that lines of the file look like they hold, as a reader with none of the
// program's rules would see them: every "[...]" and every text before an "=".
inline QList<ProfileName> probableNames(const QByteArray& file) {
    QStringList sections{QString()}, keys;
    for (const QByteArray& raw : file.split('\n')) {
        const QByteArray line = raw.trimmed();
        const qsizetype close = line.lastIndexOf(']');
        if (line.startsWith('[') && close > 0)
            sections << QString::fromLatin1(line.mid(1, close - 1).trimmed());
        const qsizetype eq = line.indexOf('=');
        if (eq > 0) keys << QString::fromLatin1(line.left(eq).trimmed());
    }
    sections.removeDuplicates();
    keys.removeDuplicates();
    QList<ProfileName> names;
    for (const QString& s : sections.mid(0, 8))
        for (const QString& k : keys.mid(0, 8))
            names.append({s, k});
    return names;
}

// The blanks the file's names and values lose: ASCII white space only, as in the file's bytes.
inline QString trimBlanks(const QString& s) {
    return QString::fromLatin1(s.toLatin1().trimmed());
}

// Case-insensitive the way the file's names are: only A to Z fold.
inline QString foldName(QString s) {
    s = trimBlanks(s);
    for (QChar& c : s)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
    return s;
}

inline bool sameProfileName(const ProfileName& a, const ProfileName& b) {
    return foldName(a.section) == foldName(b.section) && foldName(a.key) == foldName(b.key);
}

// A file with text on some line but no "[...]" line anywhere: the writer leaves it alone. Lines
// end at LF or CR, and a UTF-8 byte-order mark in front is no text.
inline bool holdsNoSection(QByteArray file) {
    if (file.startsWith("\xEF\xBB\xBF")) file.remove(0, 3);
    bool text = false;
    for (const QByteArray& raw : file.replace('\r', '\n').split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[') && line.lastIndexOf(']') > 0) return false;
        if (!line.isEmpty() && !line.startsWith(';')) text = true;
    }
    return text;
}

// What the writer must store: one line's worth of names and value, and a key line that cannot
// be taken for a comment (";") or a section header ("[").
inline bool storableName(const QString& section, const QString& key, const QString& value) {
    const auto lineEnd = [](const QString& s) { return s.contains(u'\n') || s.contains(u'\r'); };
    const QString k = trimBlanks(key);
    return !lineEnd(section) && !lineEnd(key) && !lineEnd(value) && !k.isEmpty() &&
           !k.startsWith(u';') && !k.startsWith(u'[') && !key.contains(u'=') &&
           !section.contains(u']');
}

inline const QString kMissing = QStringLiteral("\x01missing");

inline QString readAll(const ProfileFile& ini, const ProfileName& n) {
    return ini.readString(n.section, n.key, kMissing, std::numeric_limits<int>::max());
}

// One write: its own key reads back (without the blanks around it), every other key keeps its
// value, a refused write leaves the file as it was, and writing the same value again changes
// no byte.
inline QString checkProfileWrite(ProfileFile& ini, const ProfileName& name, const QString& value) {
    const QByteArray before = readBytes(ini.path());
    QList<ProfileName> probes = probableNames(before);
    probes.append(name);
    QStringList old;
    for (const ProfileName& p : probes) {
        old << readAll(ini, p);
        ini.readInt(p.section, p.key, -1);
    }
    if (!ini.writeString(name.section, name.key, value)) {
        if (storableName(name.section, name.key, value) && !holdsNoSection(before))
            return QStringLiteral("write refused");
        if (readBytes(ini.path()) != before) return QStringLiteral("refused write changed file");
        return QString();
    }
    const QString got = readAll(ini, name);
    if (got != trimBlanks(value))
        return QStringLiteral("wrote [%1] %2=%3, read back %4")
            .arg(name.section, name.key, value, got);
    for (qsizetype i = 0; i < probes.size(); ++i) {
        if (sameProfileName(probes[i], name)) continue;
        const QString now = readAll(ini, probes[i]);
        if (now != old[i])
            return QStringLiteral("writing [%1] %2 changed [%3] %4 from %5 to %6")
                .arg(name.section, name.key, probes[i].section, probes[i].key, old[i], now);
    }
    const QByteArray once = readBytes(ini.path());
    if (!ini.writeString(name.section, name.key, value)) return QStringLiteral("rewrite refused");
    if (readBytes(ini.path()) != once) return QStringLiteral("same value again changed the file");
    return QString();
}

inline QString checkProfileInput(const QByteArray& input, const QString& dir) {
    const QList<QByteArray> parts = input.split('\0');
    const QString path = QDir(dir).filePath(QStringLiteral("CalNst.ini"));
    QFile::remove(path);
    if (!parts[0].isEmpty() && !writeBytes(path, parts[0]))
        return QStringLiteral("cannot make the file");
    ProfileFile ini(path);
    for (qsizetype i = 1; i + 2 < parts.size() && i < 13; i += 3) {
        const ProfileName name{QString::fromLatin1(parts[i]), QString::fromLatin1(parts[i + 1])};
        const QString failure = checkProfileWrite(ini, name, QString::fromLatin1(parts[i + 2]));
        if (!failure.isEmpty()) return failure;
    }
    return QString();
}

// ---- conversion table ----

// A text the table file can hold as a quoted field: no quote, no line end, and every character
// in the file's code page.
inline bool tableText(const QString& s) {
    return !s.contains(u'"') && !s.contains(u'\r') && !s.contains(u'\n') &&
           fromWindows1252(toWindows1252(s)) == s;
}

// The table written the way the file format describes it, one quoted pair a line.
inline QByteArray tableFile(const ConversionTable& table) {
    QByteArray out;
    for (int j = 0; j < table.size(); ++j)
        out += '"' + toWindows1252(table.convertFrom[j]) + "\",\"" +
               toWindows1252(table.convertTo[j]) + "\"\r\n";
    return out;
}

// A command with braces becomes the text inside the braces that end the conversion,
// upper-cased, without "DT"; one without braces is "DT" and the translations.
inline QString checkConversion(const QString& command, const ConversionTable& table) {
    const QString got = ConvertCommand(command, table);
    qsizetype close = command.indexOf(u'}');
    if (close < 0) close = command.size();
    const qsizetype open = command.lastIndexOf(u'{', close == 0 ? 0 : close - 1);
    if (open < 0 || open > close) {
        if (!got.startsWith(QStringLiteral("DT")))
            return QStringLiteral("%1 converted to %2").arg(command, got);
        return QString();
    }
    QString inside;
    for (QChar c : command.mid(open + 1, close - open - 1))
        inside += c.toUpper();
    if (got != inside) return QStringLiteral("%1 converted to %2").arg(command, got);
    return QString();
}

inline QString checkConversionInput(const QByteArray& input, const QString& dir) {
    const QList<QByteArray> parts = input.split('\0');
    const QString name = QStringLiteral("fuzz.abc");
    if (!writeBytes(QDir(dir).filePath(name), parts[0])) return QStringLiteral("cannot write");
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir);
    ConversionTable table;
    const bool loaded = LoadConversionTable(name, table, nullptr);
    QDir::setCurrent(previous);
    if (!loaded) return QStringLiteral("table file not read");
    if (table.convertFrom.size() != table.convertTo.size()) return QStringLiteral("uneven table");
    QString failure;
    for (qsizetype i = 1; i < parts.size() && failure.isEmpty(); ++i)
        failure = checkConversion(fromWindows1252(parts[i]), table);
    if (!failure.isEmpty()) return failure;

    // What was read can be written and read again.
    for (int j = 0; j < table.size(); ++j)
        if (!tableText(table.convertFrom[j]) || !tableText(table.convertTo[j])) return QString();
    if (!writeBytes(QDir(dir).filePath(name), tableFile(table))) return QStringLiteral("no write");
    QDir::setCurrent(dir);
    ConversionTable again;
    LoadConversionTable(name, again, nullptr);
    QDir::setCurrent(previous);
    if (again.convertFrom != table.convertFrom || again.convertTo != table.convertTo)
        return QStringLiteral("table changed on a second reading");
    return QString();
}

// ---- modem answer ----

// The number at the start of the answer, worked out another way: blanks, tabs and line feeds
// count for nothing before the first other character, then a sign and digits.
inline std::pair<int, bool> expectedCode(const QByteArray& answer) {
    QByteArray text;
    for (char c : answer)
        if (c != ' ' && c != '\t' && c != '\n') text += c;
    qsizetype i = 0;
    const bool negative = text.startsWith('-');
    if (negative || text.startsWith('+')) i = 1;
    while (i < text.size() && text[i] == '0')
        ++i;
    QByteArray digits;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        digits += text[i++];
    if (digits.size() > 6) return {0, false};
    const int value = negative ? -digits.toInt() : digits.toInt();
    if (value < -32768 || value > 32767) return {0, false};
    return {value, true};
}

inline QString checkModemAnswer(const QByteArray& answer) {
    bool fits = false;
    const int code = ModemResultCode(answer, &fits);
    const auto [want, wantFits] = expectedCode(answer);
    if (fits != wantFits || (fits && code != want))
        return QStringLiteral("answer %1 read as %2 (fits %3), expected %4 (fits %5)")
            .arg(QString::fromLatin1(answer.toHex()))
            .arg(code)
            .arg(fits)
            .arg(want)
            .arg(wantFits);
    if (ModemResultText(code).isEmpty()) return QStringLiteral("no text for %1").arg(code);

    // The same bytes as a command (a phone file's command string) make exactly one line.
    const QByteArray line = ModemCommandLine(fromWindows1252(answer));
    if (!line.startsWith("AT") || !line.endsWith(";\r\n") || line.count('\r') != 1 ||
        line.count('\n') != 1)
        return QStringLiteral("command became %1").arg(QString::fromLatin1(line.toHex()));
    return QString();
}

// ---- modem output ----

inline QString shownEvent(const AnswerReader::Event& e) {
    return QStringLiteral("%1/%2/%3")
        .arg(int(e.kind))
        .arg(e.code)
        .arg(QString::fromLatin1(e.text.toHex()));
}

inline QString shownEvents(const QList<AnswerReader::Event>& events) {
    QStringList out;
    for (const AnswerReader::Event& e : events)
        out << shownEvent(e);
    return out.join(u' ');
}

// What the reader must make of modem output when no command can be echoed, worked out another
// way: the stream cut at every CR and LF, blanks dropped at the start of a line; a line past
// the cap is noise as soon as it passes it, a line without an end is nothing yet, and a result
// answers a command written (at the offsets in `expects`) before the line's end arrived.
inline QList<AnswerReader::Event> linesWithoutEcho(const QByteArray& bytes,
                                                   const QList<qsizetype>& expects) {
    using Kind = AnswerReader::Kind;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\0'; };
    QList<AnswerReader::Event> out;
    bool pending = false;
    qsizetype nextExpect = 0;
    const auto catchUp = [&](qsizetype at) {
        for (; nextExpect < expects.size() && expects[nextExpect] <= at; ++nextExpect)
            pending = true;
    };
    for (qsizetype start = 0; start < bytes.size();) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        qsizetype b = start;
        while (b < end && blank(bytes[b]))
            ++b;
        QByteArray text = bytes.mid(b, end - b);
        start = end + 1;
        if (text.size() > AnswerReader::kLineCap) {
            out.append({Kind::Noise, -1, text.left(AnswerReader::kLineCap)});
            continue;
        }
        if (end == bytes.size() || text.isEmpty()) continue;
        while (!text.isEmpty() && blank(text.back()))
            text.chop(1);
        catchUp(end);
        const std::optional<int> code = ModemLineCode(text);
        if (!code)
            out.append({Kind::Noise, -1, text});
        else if (*code == 2)
            out.append({Kind::Ring, 2, text});
        else if (std::exchange(pending, false))
            out.append({Kind::Result, *code, text});
        else
            out.append({Kind::Stray, *code, text});
    }
    return out;
}

inline bool echoOf(const QByteArray& text, const QByteArray& line) {
    return !text.isEmpty() && text.size() <= line.size() &&
           line.left(text.size()).toUpper() == text.toUpper();
}

// Three readers: each modem part fed whole, byte by byte, and in two pieces. They must report
// the same events, each a line as the reader's rules say, never hold more than the cap, and
// agree with the model above when no command can be echoed.
inline QString checkModemOutput(const QByteArray& input) {
    using Kind = AnswerReader::Kind;
    const QList<QByteArray> parts = input.split('\x1e');
    AnswerReader whole, bytewise, halves;
    QList<AnswerReader::Event> all;
    QByteArray stream;
    QList<qsizetype> expects;
    bool echoPossible = false;
    bool pending = false;
    bool echoed = false;
    QByteArray sent;
    for (qsizetype p = 0; p < parts.size(); ++p) {
        const QByteArray& part = parts[p];
        if (p % 2 == 1) {
            const QByteArray line = part.isEmpty() ? QByteArray() : "AT" + part + ";\r\n";
            for (AnswerReader* r : {&whole, &bytewise, &halves})
                r->expect(line);
            pending = true;
            echoed = false;
            sent = line.left(line.size() - 2);
            echoPossible = echoPossible || !line.isEmpty();
            expects << stream.size();
            continue;
        }
        const QList<AnswerReader::Event> got = whole.feed(part);
        QList<AnswerReader::Event> byByte, inTwo;
        for (qsizetype k = 0; k < part.size(); ++k)
            byByte += bytewise.feed(QByteArrayView(part).sliced(k, 1));
        const qsizetype cut = part.isEmpty() ? 0 : qsizetype(uchar(part[0])) % part.size();
        inTwo += halves.feed(QByteArrayView(part).first(cut));
        inTwo += halves.feed(QByteArrayView(part).sliced(cut));
        if (got != byByte || got != inTwo)
            return QStringLiteral("events depend on the pieces: %1 / %2 / %3")
                .arg(shownEvents(got), shownEvents(byByte), shownEvents(inTwo));
        for (const AnswerReader* r : {&whole, &bytewise, &halves})
            if (r->heldBytes() > AnswerReader::kLineCap)
                return QStringLiteral("holds %1 bytes").arg(r->heldBytes());
        for (const AnswerReader::Event& e : got) {
            if (e.text.isEmpty() || e.text.size() > AnswerReader::kLineCap ||
                e.text.contains('\r') || e.text.contains('\n'))
                return QStringLiteral("event text %1").arg(shownEvent(e));
            const std::optional<int> code = ModemLineCode(e.text);
            switch (e.kind) {
            case Kind::Result:
                if (!pending) return QStringLiteral("a result with no command waiting");
                pending = false;
                [[fallthrough]];
            case Kind::Stray:
                if (code != e.code || e.code == 2) return QStringLiteral("bad code %1").arg(e.code);
                break;
            case Kind::Ring:
                if (code != 2 || e.code != 2) return QStringLiteral("ring %1").arg(shownEvent(e));
                break;
            case Kind::Echo:
                if (!pending || echoed || !echoOf(e.text, sent))
                    return QStringLiteral("echo %1 of %2")
                        .arg(shownEvent(e), QString::fromLatin1(sent.toHex()));
                echoed = true;
                break;
            case Kind::Noise:
                // An overlong line is noise whatever it begins with ("CONNECT ...").
                if (code && e.text.size() < AnswerReader::kLineCap)
                    return QStringLiteral("a result taken for noise: %1").arg(shownEvent(e));
                break;
            }
        }
        if (whole.pending() != pending) return QStringLiteral("pending state wrong");
        all += got;
        stream += part;
    }
    if (!echoPossible) {
        const QList<AnswerReader::Event> model = linesWithoutEcho(stream, expects);
        if (all != model)
            return QStringLiteral("events %1, expected %2")
                .arg(shownEvents(all), shownEvents(model));
    }

    // The time-out for the same bytes as a command stays within its bounds.
    int seconds = 0;
    if (input.size() >= 4) std::memcpy(&seconds, input.constData(), sizeof seconds);
    const qint64 ms = ModemTimeout(QString::fromLatin1(input), seconds).count();
    const qint64 ceiling = kModemTimeoutCeiling.count();
    if (ms <= 0 || ms > ceiling || (seconds <= 0 && ms < 5000) ||
        (seconds > 0 && ms != qMin(qint64(seconds) * 1000, ceiling)))
        return QStringLiteral("time-out %1 ms for %2 s").arg(ms).arg(seconds);
    return QString();
}

// ---- dial filter ----

// The command with a blank and a control character (which the command line never carries)
// between its characters, and ASCII letters in the other case: the modem reads the same.
inline QString spreadOut(const QString& command) {
    QString out;
    for (QChar c : command) {
        const ushort u = c.unicode();
        if (u >= 'a' && u <= 'z')
            c = QChar(u - 32);
        else if (u >= 'A' && u <= 'Z')
            c = QChar(u + 32);
        out += c;
        out += QStringLiteral(" \x01");
    }
    return out;
}

inline QString refusalText(const CommandCheck& check) {
    return QStringLiteral("%1 %2").arg(int(check.refusal)).arg(check.refused);
}

inline ConversionTable tableFrom(const QByteArray& bytes) {
    ConversionTable table;
    FieldReader reader(bytes);
    while (!reader.atEnd() && table.size() < 64) {
        QString from, to;
        reader.readString(from);
        reader.readString(to);
        table.convertFrom << from;
        table.convertTo << to;
    }
    return table;
}

inline QString checkCommandFilter(const QString& command) {
    const CommandCheck check = CheckModemCommand(command);
    const QString spread = spreadOut(command);
    if (refusalText(CheckModemCommand(spread)) != refusalText(check))
        return QStringLiteral("blanks, controls or case changed the verdict on %1").arg(command);
    if (CommandDials(spread) != CommandDials(command))
        return QStringLiteral("blanks, controls or case changed the dial of %1").arg(command);
    if (CommandDials(QStringLiteral("AT") + command) != CommandDials(command))
        return QStringLiteral("a leading AT changed the dial of %1").arg(command);
    if (!check.ok()) {
        if (check.refused.isEmpty() || RefusedCommandMessage(command, "x.svm", check).isEmpty())
            return QStringLiteral("refusal of %1 names nothing").arg(command);
        // What follows a refused command cannot make it harmless.
        for (const char* tail : {"5", ";X", "=1", "\"", "D"})
            if (CheckModemCommand(command + QLatin1String(tail)).ok())
                return QStringLiteral("%1 refused, but not with %2 after it").arg(command, tail);
    }
    if (CommandDials(command) && !CommandDials(command + QStringLiteral("0")))
        return QStringLiteral("%1 dials, but not with a digit after it").arg(command);
    return QString();
}

inline QString checkNumberFilter(const QString& number, const ConversionTable& table) {
    const std::optional<QChar> bad = FirstNonDialCharacter(number, table);
    if (bad) {
        const qsizetype at = number.indexOf(*bad);
        if (at < 0) return QStringLiteral("%1: the bad character is not in it").arg(number);
        if (FirstNonDialCharacter(number.left(at), table))
            return QStringLiteral("%1: the bad character is not the first").arg(number);
        if (NonDialNumberMessage(number, *bad).isEmpty()) return QStringLiteral("no message");
        return QString();
    }
    // A number taken as dial characters dials as it is, and through the table when the table
    // itself only gives dial characters.
    const QString dial = QStringLiteral("DT") + number;
    if (!CheckModemCommand(dial).ok() || !CommandDials(dial) || number.contains(u';') ||
        number.contains(u'&'))
        return QStringLiteral("number %1 accepted, but %2")
            .arg(number, refusalText(CheckModemCommand(dial)));
    for (const QString& to : table.convertTo)
        if (FirstNonDialCharacter(to, ConversionTable())) return QString();
    const QString converted = ConvertCommand(number, table);
    if (!number.contains(u'{') && !CheckModemCommand(converted).ok())
        return QStringLiteral("number %1 accepted, converted %2 refused").arg(number, converted);
    return QString();
}

inline QString checkDialFilterInput(const QByteArray& input) {
    const qsizetype nul = input.indexOf('\0');
    const QString command = fromWindows1252(nul < 0 ? input : input.left(nul));
    const ConversionTable table = nul < 0 ? ConversionTable() : tableFrom(input.mid(nul + 1));
    const QString failure = checkCommandFilter(command);
    if (!failure.isEmpty()) return failure;
    return checkNumberFilter(command, table);
}

// ---- the gate ----

// The first byte chooses the origin (bits 0-1: user, phone file, confirmed, phone file), the
// hook (bit 2: off hook) and the command buffer (bits 3-7: 0 for the default of 40, else 8 a
// step from 16); the rest is the command, read as Windows-1252.
inline QString checkGateInput(const QByteArray& input) {
    if (input.isEmpty()) return QString();
    const uchar flags = uchar(input[0]);
    const CommandOrigin origins[] = {CommandOrigin::User, CommandOrigin::PhoneFile,
                                     CommandOrigin::Confirmed, CommandOrigin::PhoneFile};
    const CommandOrigin origin = origins[flags & 3];
    const bool offHook = flags & 4;
    const int buffer = (flags >> 3) == 0 ? kDefaultCommandBuffer : 8 + (flags >> 3) * 8;
    const QString command = fromWindows1252(input.mid(1));
    using Kind = GateVerdict::Kind;
    const GateVerdict v = CheckOutgoingCommand(command, origin, offHook, buffer);
    const GateVerdict confirmed =
        CheckOutgoingCommand(command, CommandOrigin::Confirmed, offHook, buffer);
    const GateVerdict user = CheckOutgoingCommand(command, CommandOrigin::User, offHook, buffer);
    if (v.kind == Kind::DataCall) return QStringLiteral("a data call without one");
    if (user.kind != Kind::Pass && user.kind != Kind::OnHookDial)
        return QStringLiteral("the user's command %1 refused").arg(command);
    if (confirmed.kind == Kind::NotAllowed)
        return QStringLiteral("a confirmed command is offered again: %1").arg(command);
    if (!v.passes() && v.kind != Kind::DataCall && GateMessage(v, command, "f.svm").isEmpty())
        return QStringLiteral("no message for a refusal of %1").arg(command);
    if (v.offered() && confirmed.kind == Kind::Refused)
        return QStringLiteral("%1 is offered but can never be sent").arg(command);
    if (origin == CommandOrigin::User || !v.passes()) return QString();
    // Passed from a phone file or confirmed: one printable line that fits the buffer.
    for (const QChar c : command)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return QStringLiteral("%1 passed with U+%2").arg(command).arg(c.unicode(), 4, 16);
    if (command.size() + 1 > buffer)
        return QStringLiteral("%1 passed, longer than %2").arg(command).arg(buffer);
    const QByteArray line = ModemCommandLine(command);
    if (line != "AT" + command.toLatin1() + ";\r\n")
        return QStringLiteral("%1 passed and changed on the way out").arg(command);
    const CommandCheck old = CheckModemCommand(command);
    if (old.refusal == CommandRefusal::SecondCommandLine ||
        old.refusal == CommandRefusal::EscapeSequence)
        return QStringLiteral("%1 passed: %2").arg(command, old.refused);
    if (!offHook && CommandDials(command))
        return QStringLiteral("%1 passed and dials on hook").arg(command);
    if (origin != CommandOrigin::PhoneFile) return QString();
    // The allow list, read another way: only its characters, nothing that stores settings,
    // and outside a dial no letter but S, L, M and X.
    if (!old.ok()) return QStringLiteral("%1 passed: %2").arg(command, old.refused);
    QString bare = command.toUpper();
    bare.remove(u' ');
    bool inDial = false;
    for (const QChar c : std::as_const(bare)) {
        const char b = char(c.unicode());
        if (b == 'D')
            inDial = true;
        else if (b == ';')
            inDial = false;
        const bool ok = inDial ? std::strchr("0123456789*#ABCDWPT,@!-()./", b) != nullptr
                               : std::strchr("0123456789SLMX=;", b) != nullptr;
        if (!ok) return QStringLiteral("%1 passed with %2").arg(command, c);
    }
    return QString();
}

// ---- phone files ----

// The field reader over the bytes, then the bytes as a phone file in dir through the three
// readers: nothing may crash or hang, and the count ReadCommandEntries returns is the number of
// entries it gives.
inline QString checkPhoneFileInput(const QByteArray& input, const QString& dir) {
    FieldReader reader(input);
    QString field;
    while (reader.readString(field)) {
    }
    const QString name = dir + QStringLiteral("/input.svm");
    if (!writeBytes(name, input)) return QStringLiteral("cannot write %1").arg(name);
    PhoneFileProblems problems;
    QVector<CommandEntry> entries;
    const int count = ReadCommandEntries(name, entries, &problems);
    if (count != entries.size())
        return QStringLiteral("%1 entries counted, %2 read").arg(count).arg(entries.size());
    QVector<ServiceHeader> headers;
    if (ListPhoneFiles(dir + QStringLiteral("/*.svm"), headers, &problems) != 1)
        return QStringLiteral("the file is not listed");
    struct : ServiceListTarget {
        void addServiceItem(const QString&, int) override {}
        void selectServiceItem(int) override {}
    } target;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir);
    ReadServiceHeaders(target, headers, 0, &problems);
    QDir::setCurrent(previous);
    return QString();
}

} // namespace fuzzchecks
