/*
 * Splits modem text into single commands, decides from them whether a line may be sent, and words
 * the answer for the user. The gate tests raw characters and length first, then looks for the
 * escape sequence and a second command line, and leaves the rest of a phone file's command to the
 * allow list. A separate reading, of the text as a seven-bit modem gets it, serves the
 * stored-settings check and the search for a dial. Numbers are tested character by character
 * before their letters are translated. Nothing is kept between calls.
 */
#include "core/dialfilter.h"

#include "core/showntext.h"

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>

namespace {

// Stands for a byte a seven-bit modem takes for a control character: the end of the line.
constexpr char LineBreak = '\n';

// The command as the modem reads it (see the header), and the first character of the text
// that turned into a line break there.
QByteArray modemView(const QString& command, QChar* firstBreak) {
    QByteArray out;
    out.reserve(command.size());
    for (const QChar ch : command) {
        const ushort u = ch.unicode();
        // Dropping these joins their neighbours, so "&", a tab and "W" are read as "&W", just as
        // the modem would get them.
        if (u < 32 || u == 127) continue; // never sent
        // Losing the eighth bit can turn a harmless-looking character into a command sign: U+00A6
        // is 0xA6, which becomes 0x26, "&".
        const char b = char((u > 255 ? '?' : u) & 0x7F);
        // Reached by U+0080 to U+009F and U+00FF, whose low seven bits are a control code. Only
        // the first is remembered, in its original form, for the message.
        if (b < 32 || b == 127) {
            if (firstBreak && firstBreak->isNull()) *firstBreak = ch;
            out += LineBreak;
        } else if (b >= 'a' && b <= 'z') {
            out += char(b - 'a' + 'A');
        } else if (b != ' ') {
            out += b;
        }
    }
    return out;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isLetter(char c) {
    return c >= 'A' && c <= 'Z';
}

enum class Kind { Attention, Basic, Ampersand, Prefixed, SRegister, Extended, Dial, LineEnd };

// The text is a view into the buffer given to readCommands, so it must be copied if it is to
// outlive that buffer.
struct Command {
    Kind kind;
    QByteArrayView text;
};

// After a command letter: its digits, then "?" or "=" and a number or "?" ("X3", "&Z0=5551212",
// "S7=60", "S6?").
qsizetype argumentEnd(QByteArrayView s, qsizetype j) {
    // Digits are optional, so a bare letter is a whole command. In "S7=60" with j at 1, the digits
    // end at 2 and the value at 5; in "X3D5" the scan stops at the "D", which then starts a
    // command of its own.
    while (j < s.size() && isDigit(s[j]))
        ++j;
    if (j < s.size() && s[j] == '?') return j + 1;
    if (j < s.size() && s[j] == '=') {
        ++j;
        if (j < s.size() && s[j] == '?') return j + 1;
        while (j < s.size() && isDigit(s[j]))
            ++j;
    }
    return j;
}

// An extended command's name ("+FCLASS") and value: numbers, lists and quoted strings. A
// letter outside quotes ends it, so "+X=1&W" still shows its "&W".
qsizetype extendedEnd(QByteArrayView s, qsizetype j) {
    const QByteArrayView nameChars("!%-./:_");
    while (j < s.size() && (isLetter(s[j]) || isDigit(s[j]) || nameChars.contains(s[j])))
        ++j;
    if (j < s.size() && s[j] == '?') return j + 1;
    if (j >= s.size() || s[j] != '=') return j;
    ++j;
    if (j < s.size() && s[j] == '?') return j + 1;
    const QByteArrayView valueChars(",.-()[]");
    while (j < s.size()) {
        // An unclosed quote runs to the end of the text but never over a line break, so the break
        // still reaches readCommands as a command of its own.
        if (s[j] == '"') {
            ++j;
            while (j < s.size() && s[j] != '"' && s[j] != LineBreak)
                ++j;
            if (j < s.size() && s[j] == '"') ++j;
        } else if (isDigit(s[j]) || valueChars.contains(s[j])) {
            ++j;
        } else {
            break;
        }
    }
    return j;
}

// Calls visit(command) for each command of the text, left to right, until it returns false.
template <typename Visit> void readCommands(QByteArrayView s, Visit visit) {
    // Each pass sets j beyond i, so the loop ends on every input. "DT5;&W" gives the dial "DT5",
    // skips the ";" and then gives "&W".
    qsizetype i = 0;
    while (i < s.size()) {
        const char c = s[i];
        // The zero stands in when c is the last character, so a trailing "A" or "&" is tested
        // without reading past the end.
        const char next = i + 1 < s.size() ? s[i + 1] : '\0';
        qsizetype j = i + 1;
        Kind kind;
        if (c == LineBreak) {
            // "AT", "D" and "S" must be tested before the general letter case below, which would
            // otherwise take them as basic commands.
            kind = Kind::LineEnd;
        } else if (c == 'A' && next == 'T') {
            kind = Kind::Attention;
            j = i + 2;
        } else if (c == 'D') {
            kind = Kind::Dial;
            // The dial string swallows everything up to ";" or a line break, so letters in it,
            // even "AT", are not reported as commands.
            while (j < s.size() && s[j] != ';' && s[j] != LineBreak)
                ++j;
        } else if (c == 'S') {
            kind = Kind::SRegister;
            j = argumentEnd(s, j);
        } else if (isLetter(c)) {
            kind = Kind::Basic;
            j = argumentEnd(s, j);
        } else if ((c == '&' || c == '\\' || c == '%') && isLetter(next)) {
            kind = c == '&' ? Kind::Ampersand : Kind::Prefixed;
            j = argumentEnd(s, i + 2);
        } else if (c == '+' || c == '#') {
            kind = Kind::Extended;
            j = extendedEnd(s, j);
        } else {
            ++i; // separators, stray digits and signs
            continue;
        }
        if (!visit(Command{kind, s.sliced(i, j - i)})) return;
        i = j;
    }
}

bool storesSettings(const Command& command) {
    if (command.kind == Kind::Basic) return command.text[0] == 'Z';
    if (command.kind != Kind::Ampersand) return false;
    // Index 1 exists because readCommands gives the Ampersand kind only when a letter follows the
    // "&".
    const char letter = command.text[1];
    return letter == 'W' || letter == 'F' || letter == 'Z' || letter == 'Y';
}

// Takes either case and the blank, since it sees a number as it was written. The allow list's
// counterpart below sees text already upper-cased and stripped of blanks.
bool isDialCharacter(QChar c) {
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9') return true;
    if (u < 128 && QByteArrayView("*#,@!-()./ ").contains(char(u))) return true;
    const ushort upper = u >= 'a' && u <= 'z' ? ushort(u - 'a' + 'A') : u;
    return upper < 128 && QByteArrayView("ABCDWPT").contains(char(upper));
}

// The translation ConvertCommand would give the character, or nothing when it has none.
std::optional<QString> translation(QChar c, const ConversionTable& table) {
    // Upper-casing and taking the first one-character source must stay in step with
    // ConvertCommand. An empty result means the character is known and becomes nothing, which
    // differs from having no translation.
    const QChar upper = c.toUpper();
    for (int j = 0; j < table.size(); ++j) {
        const QString& from = table.convertFrom[j];
        if (from.size() == 1 && from[0] == upper) return table.convertTo[j];
    }
    return std::nullopt;
}

QString codePoint(QChar c) {
    return QStringLiteral("U+") +
           QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
}

QString describe(QChar c) {
    // Blanks and unprintable characters would be invisible between quotes, so they are named by
    // code point: a no-break space becomes "the character U+00A0".
    if (c.isPrint() && !c.isSpace()) return u'"' + QString(c) + u'"';
    return QStringLiteral("the character ") + codePoint(c);
}

// ---- the allow list ----

struct TimingRegister {
    int number, low, high;
};
// Wait for dial tone, wait for carrier, comma pause, carrier loss delay, tone duration.
constexpr TimingRegister kTimingRegisters[] = {
    {6, 2, 255}, {7, 1, 255}, {8, 0, 255}, {10, 1, 255}, {11, 50, 255}};

bool isAllowedDialCharacter(char c) {
    return isDigit(c) || QByteArrayView("*#ABCD,W@!PT-()./").contains(c);
}

// Digits at j as a number (capped, so a run of them cannot overflow); -1 when there are none.
int numberAt(QByteArrayView s, qsizetype& j) {
    // The -1 lets callers tell a missing number from zero; j then stays where it was.
    if (j >= s.size() || !isDigit(s[j])) return -1;
    int v = 0;
    while (j < s.size() && isDigit(s[j])) {
        // Once v reaches 100000 further digits are consumed but not added, so v stays at or below
        // 999999, still far above every limit it is compared with.
        if (v < 100000) v = v * 10 + (s[j] - '0');
        ++j;
    }
    return v;
}

// Copies the text into the verdict, which outlives the buffer the view points into.
GateVerdict verdict(GateVerdict::Kind kind, GateVerdict::Reason reason, QByteArrayView text) {
    return GateVerdict{kind, reason, QString::fromLatin1(text)};
}

// The commands of s (upper case, no blanks, printable) against the allow list, left to right;
// the first that is not on it decides.
GateVerdict allowListVerdict(QByteArrayView s, bool offHook) {
    using Kind = GateVerdict::Kind;
    using Reason = GateVerdict::Reason;
    qsizetype i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == ';') {
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        if (c == 'D') {
            bool allowed = true;
            // Runs on after a bad character so that the message can show the whole dial string,
            // not just its start.
            while (j < s.size() && s[j] != ';') {
                allowed = allowed && isAllowedDialCharacter(s[j]);
                ++j;
            }
            const QByteArrayView dial = s.sliced(i, j - i);
            // Characters are judged before the hook state, so a dial with a disallowed character
            // is reported as NotAllowed even while the line is on hook.
            if (!allowed) return verdict(Kind::NotAllowed, Reason::Other, dial);
            if (!offHook) return verdict(Kind::OnHookDial, Reason::None, dial);
            i = j;
            continue;
        }
        if (c == 'S') {
            const int reg = numberAt(s, j);
            // A missing value stays -1, below every register's lower bound, so "S7", "S7=" and
            // "S7?" all fail; "S7=60" lies within 1 to 255 and passes.
            int value = -1;
            if (j < s.size() && s[j] == '=') {
                ++j;
                value = numberAt(s, j);
            } else {
                j = argumentEnd(s, j);
            }
            const bool allowed =
                std::any_of(std::begin(kTimingRegisters), std::end(kTimingRegisters),
                            [&](const TimingRegister& r) {
                                return r.number == reg && value >= r.low && value <= r.high;
                            });
            if (!allowed) return verdict(Kind::NotAllowed, Reason::Other, s.sliced(i, j - i));
            i = j;
            continue;
        }
        if (c == 'L' || c == 'M' || c == 'X') {
            const int value = numberAt(s, j);
            const int high = c == 'X' ? 4 : 3;
            const bool plain = j >= s.size() || (s[j] != '=' && s[j] != '?');
            if (!plain) j = argumentEnd(s, j);
            // A letter without digits gives -1 and passes like a low number: "M" and "X4" are
            // allowed, "X5" and "X=1" are not.
            if (!plain || value > high)
                return verdict(Kind::NotAllowed, Reason::Other, s.sliced(i, j - i));
            i = j;
            continue;
        }
        // Anything else: as much of it as makes one command, for the message.
        if (isLetter(c))
            j = argumentEnd(s, j);
        else if ((c == '&' || c == '\\' || c == '%') && j < s.size() && isLetter(s[j]))
            j = argumentEnd(s, j + 1);
        else if (c == '+' || c == '#')
            j = extendedEnd(s, j);
        const QByteArrayView text = s.sliced(i, j - i);
        const bool stored =
            c == 'Z' || (c == '&' && text.size() > 1 && QByteArrayView("WFZY").contains(text[1]));
        return verdict(Kind::NotAllowed, stored ? Reason::StoredSettings : Reason::Other, text);
    }
    // Every command was on the list, or there was none: an empty text passes too.
    return {};
}

} // namespace

// The order matters: the printable test comes first, so the later steps can take each character as
// one plain byte. The length counts blanks and one place for the closing ";": with a buffer of 40,
// 39 characters fit and 40 are refused.
GateVerdict CheckOutgoingCommand(const QString& command, CommandOrigin origin, bool offHook,
                                 int commandBuffer) {
    using Kind = GateVerdict::Kind;
    using Reason = GateVerdict::Reason;
    if (origin == CommandOrigin::User) {
        if (!offHook && CommandDials(command))
            return GateVerdict{Kind::OnHookDial, Reason::None, command};
        return {};
    }
    for (const QChar ch : command) {
        const ushort u = ch.unicode();
        if (u < 0x20 || u > 0x7E)
            return GateVerdict{Kind::Refused, Reason::NotPrintable, codePoint(ch)};
    }
    // The closing ";" the line adds takes a place in the buffer as well.
    if (command.size() + 1 > commandBuffer)
        return GateVerdict{Kind::Refused, Reason::TooLong, {}, commandBuffer};
    QByteArray s;
    s.reserve(command.size());
    for (const QChar ch : command) {
        const char b = char(ch.unicode());
        if (b != ' ') s += b >= 'a' && b <= 'z' ? char(b - 'a' + 'A') : b;
    }
    // Blanks are already gone from s, so "+ + +" is caught as well, wherever it stands.
    if (s.contains("+++"))
        return GateVerdict{Kind::Refused, Reason::EscapeSequence, QStringLiteral("+++")};
    bool secondLine = false;
    readCommands(s, [&](const Command& c) {
        // The leading "::" is needed because the alias above hides the parser's own Kind in this
        // function.
        secondLine = c.kind == ::Kind::Attention;
        return !secondLine;
    });
    if (secondLine)
        return GateVerdict{Kind::Refused, Reason::SecondCommandLine, QStringLiteral("AT")};
    if (origin == CommandOrigin::Confirmed) {
        // The user's agreement lifts the allow list only; a dial while on hook is still stopped.
        if (!offHook && CommandDials(command))
            return GateVerdict{Kind::OnHookDial, Reason::None, command};
        return {};
    }
    return allowListVerdict(s, offHook);
}

QString GateMessage(const GateVerdict& verdict, const QString& command, const QString& fileName) {
    using Reason = GateVerdict::Reason;
    const QString shown = ShownText(command, 200);
    switch (verdict.kind) {
    case GateVerdict::Kind::Pass:
    case GateVerdict::Kind::DataCall:
        return QString();
    case GateVerdict::Kind::OnHookDial:
        return OnHookDialMessage(command, fileName);
    case GateVerdict::Kind::NotAllowed: {
        // Both strings go in through one arg call, which fills the places in a single pass, so a
        // "%2" inside the command is left as it is.
        const QString why =
            verdict.reason == Reason::StoredSettings
                ? QStringLiteral("The command %1 in %2 would change the modem's stored settings.")
                      .arg(shown, fileName)
                : QStringLiteral("The command %1 in %2 holds %3, which is not among the commands "
                                 "a phone file may send to the modem.")
                      .arg(shown, fileName, ShownText(verdict.command, 60));
        // Here arg fills only the question, before the two parts are joined, so percent signs in
        // the first part are untouched.
        return why + QStringLiteral("\n\nSend %1 to the modem?").arg(shown);
    }
    case GateVerdict::Kind::Refused:
        break;
    }
    switch (verdict.reason) {
    case Reason::SecondCommandLine:
        return QStringLiteral("The command %1 in %2 would start another modem command line "
                              "(%3) and was not sent.")
            .arg(shown, fileName, verdict.command);
    case Reason::EscapeSequence:
        return QStringLiteral("The command %1 in %2 holds the modem's escape sequence +++ and "
                              "was not sent.")
            .arg(shown, fileName);
    case Reason::NotPrintable:
        return QStringLiteral("The command %1 in %2 holds the character %3, which is not "
                              "printable ASCII, and was not sent.")
            .arg(shown, fileName, verdict.command);
    case Reason::TooLong:
        return QStringLiteral("The command %1 in %2 is longer than the modem's command buffer "
                              "(%3 characters after AT) and was not sent.")
            .arg(shown, fileName)
            .arg(verdict.limit);
    // The gate gives Refused only with the four reasons above, so the other reasons yield an empty
    // message.
    default:
        return QString();
    }
}

CommandCheck CheckModemCommand(const QString& command) {
    QChar firstBreak;
    const QByteArray s = modemView(command, &firstBreak);
    CommandCheck check;
    // Anywhere, even in a dial string: the modem may hear it whatever it takes it for.
    if (s.contains("+++")) {
        check = {CommandRefusal::EscapeSequence, QStringLiteral("+++")};
        return check;
    }
    readCommands(s, [&](const Command& c) {
        if (c.kind == Kind::Attention) {
            check = {CommandRefusal::SecondCommandLine, QStringLiteral("AT")};
        } else if (c.kind == Kind::LineEnd) {
            // Neither a dial string nor a quoted value runs over a line break, so the first
            // LineEnd visited belongs to the character modemView remembered.
            check = {CommandRefusal::SecondCommandLine, codePoint(firstBreak)};
        } else if (storesSettings(c)) {
            check = {CommandRefusal::StoredSettings, QString::fromLatin1(c.text)};
        }
        return check.ok();
    });
    return check;
}

bool CommandDials(const QString& commandLine) {
    bool dials = false;
    // The temporary buffer lives until readCommands returns, which is as long as the views into it
    // are used. "ATX3D5" is visited as "AT", "X3" and "D5" and dials; "&D2" is one ampersand
    // command and does not.
    readCommands(modemView(commandLine, nullptr), [&](const Command& c) {
        dials = c.kind == Kind::Dial;
        return !dials;
    });
    return dials;
}

std::optional<QChar> FirstNonDialCharacter(const QString& number, const ConversionTable& table) {
    for (const QChar c : number) {
        if (isDialCharacter(c)) continue;
        // Only the letters of the keypad: a seven-bit modem would read others, which the
        // number dialled as it is carries, as other characters (or as a line end).
        const ushort u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')) {
            const std::optional<QString> to = translation(c, table);
            // Each character of the translation must be a dial character, so a letter that becomes
            // "5;" is returned as bad. One that becomes nothing passes, and DialableNumber then
            // drops it.
            if (to && std::all_of(to->cbegin(), to->cend(), isDialCharacter)) continue;
        }
        return c;
    }
    return std::nullopt;
}

QString DialableNumber(const QString& number, const ConversionTable& table) {
    QString out;
    out.reserve(number.size());
    for (const QChar c : number) {
        // Dial characters skip the table even when it has an entry for them: with a keypad table
        // "F" becomes "3", while "A" stays "A".
        if (!isDialCharacter(c))
            if (const std::optional<QString> to = translation(c, table)) {
                out += *to;
                continue;
            }
        out += c;
    }
    return out;
}

QString OnHookDialMessage(const QString& command, const QString& fileName) {
    return QStringLiteral("The command %1 in %2 would dial while the line is on hook and was "
                          "not sent.")
        .arg(ShownText(command, 200), fileName);
}

QString RefusedCommandMessage(const QString& command, const QString& fileName,
                              const CommandCheck& check) {
    const QString shown = ShownText(command, 200);
    switch (check.refusal) {
    case CommandRefusal::StoredSettings:
        return QStringLiteral("The command %1 in %2 would change the modem's stored settings "
                              "and was not sent.")
            .arg(shown, fileName);
    case CommandRefusal::SecondCommandLine:
        return QStringLiteral("The command %1 in %2 would start another modem command line "
                              "(%3) and was not sent.")
            .arg(shown, fileName, check.refused);
    case CommandRefusal::EscapeSequence:
        return QStringLiteral("The command %1 in %2 holds the modem's escape sequence +++ and "
                              "was not sent.")
            .arg(shown, fileName);
    // With no refusal there is nothing to report, and the result is an empty string.
    case CommandRefusal::None:
        break;
    }
    return QString();
}

// Expects the character FirstNonDialCharacter returned for this same number.
QString NonDialNumberMessage(const QString& number, QChar bad) {
    return QStringLiteral("The number %1 contains %2, which is not a dial character.")
        .arg(ShownText(number, 200), describe(bad));
}

QString NonDialPrefixMessage(const QString& prefix, QChar bad) {
    return QStringLiteral("The dial prefix %1 contains %2, which is not a dial character.")
        .arg(ShownText(prefix, 200), describe(bad));
}
