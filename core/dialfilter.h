#pragma once
// What a phone file may make the modem do. Phone files are shared between people, so their
// commands, numbers and conversion tables are untrusted: a brace command goes to the modem as
// it is, and must not be able to reset the modem, store its settings or start another
// command line. The checks read a command the way a Hayes modem does: a letter or "&letter"
// command with its digits, "=value" or "?"; S registers as "Sn=v" and "Sn?"; extended
// commands ("+FCLASS=8", "#CLS=8") up to their value; a dial string from "D" to the end of the
// line or the next ";".
//
// The text is first taken as the modem gets it: control characters are removed (the command
// line is made without them), characters beyond Latin-1 become "?", and the eighth bit is
// dropped, since many modems read seven-bit characters; blanks count for nothing.
#include "core/convert.h"
#include "core/commandgate.h"

#include <QChar>
#include <QString>

#include <optional>

enum class CommandRefusal {
    None,
    // &W, &F, Z, &Z, &Y: the modem's stored profile or numbers would change, or be reloaded.
    StoredSettings,
    // A second "AT", or a byte that a seven-bit modem reads as a line end: whatever follows
    // would be a command line of its own.
    SecondCommandLine,
    // "+++", which takes a modem in a call back to its command state.
    EscapeSequence,
};

struct CommandCheck {
    CommandRefusal refusal = CommandRefusal::None;
    // The command that was refused, as the modem would read it ("&W", "Z0", "+++", "AT").
    QString refused;
    bool ok() const { return refusal == CommandRefusal::None; }
};

// command: the text that goes between "AT" and ";", such as ConvertCommand gives it (the
// literal text of a brace command, or "DT" and the converted number). The first command found
// that would store or reset the modem's settings or start another command line, reading from
// the left; ok() when there is none. The gate refuses all of these and far more; this reading
// of them is kept apart so the checks can hold the gate to it.
CommandCheck CheckModemCommand(const QString& command);

// Whether the command line holds a dial command ("D", with or without T or P). The line may
// start with "AT" or not ("ATX3D5" and "X3D5" both dial); "S7=60" does not.
bool CommandDials(const QString& commandLine);

// The first character of a number or dial prefix that is not a dial character, or nothing.
// Dial characters are the digits, * # A B C D, the modifiers , W @ ! P T (in either case), the
// separators - ( ) . / and the blank. Another letter from A to Z (in either case) passes only
// when the conversion table translates it, and translates it into dial characters only
// (1-800-FLOWERS with a keypad table). Everything else (";" and "&" above all) is refused.
// Only the number's own characters are looked at: a table that turns a digit into ";&W" is
// caught by the gate (CheckOutgoingCommand) on the converted command.
std::optional<QChar> FirstNonDialCharacter(const QString& number, const ConversionTable& table);

// The number as it is dialled: letters that are no dial characters go through the conversion
// table (S, L and R would mean something else in a dial string), the rest stays as it is. Only
// for a number FirstNonDialCharacter accepts.
QString DialableNumber(const QString& number, const ConversionTable& table);

// ---- the gate every line to the modem passes ----

// The gate's rule for one command (the text between "AT" and the closing ";", as the line
// writes it). From the user everything passes but a dial on hook. From a phone file (or
// confirmed, which skips the allow list only) the command must be printable ASCII, fit the
// command buffer, start no second command line and hold no "+++"; from a phone file each of
// its commands must also be on the allow list: a dial of 0-9 * # A-D , W @ ! P T (and the
// separators - ( ) . / and blanks, which the modem ignores) while off hook; S6, S7, S8, S10
// and S11 set within their documented ranges; L0-L3, M0-M3 and X0-X4.
GateVerdict CheckOutgoingCommand(const QString& command, CommandOrigin origin, bool offHook,
                                 int commandBuffer = kDefaultCommandBuffer);

// The message for a verdict that does not pass, naming the command as the user sees it (the
// entry's text) and its file. For an offered one it ends with the question
// "Send {S0=1} to the modem?". Empty for Pass and DataCall.
QString GateMessage(const GateVerdict& verdict, const QString& command, const QString& fileName);

// The program's messages for a refusal; the windows show them as they are.
// "The command {&F&W} in Bank.svm would change the modem's stored settings and was not sent."
QString RefusedCommandMessage(const QString& command, const QString& fileName,
                              const CommandCheck& check);
// "The command {D5551212} in Bank.svm would dial while the line is on hook and was not sent."
QString OnHookDialMessage(const QString& command, const QString& fileName);
// "The number 555;&F&W contains ";", which is not a dial character."
QString NonDialNumberMessage(const QString& number, QChar bad);
// "The dial prefix 9;&W contains ";", which is not a dial character."
QString NonDialPrefixMessage(const QString& prefix, QChar bad);
