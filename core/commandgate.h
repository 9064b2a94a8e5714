#pragma once
// Where a line to the modem comes from, and what the gate that every such line passes decided
// about it. The rule itself is CheckOutgoingCommand (dialer/dialfilter.h); the line (line/)
// and the windows share these types. QtCore only.
#include <QString>

// Where a command line comes from. The user's own settings (the init string, Setup, the
// keypad, what the user typed) and the line's own procedures are the user's; a phone file and
// its conversion table are not, and neither is the number box once an entry or a header put
// text in it. Confirmed is an untrusted command the user has agreed to send this once.
enum class CommandOrigin { User, PhoneFile, Confirmed };

// The modem's command buffer: characters after "AT" a line may hold (the closing ";" counts).
inline constexpr int kDefaultCommandBuffer = 40;

struct GateVerdict {
    enum class Kind {
        Pass,
        // Not among the commands a phone file may send: the user may send it once.
        NotAllowed,
        // A dial while the line is on hook: only Pick Up takes the line.
        OnHookDial,
        // Never sent, never offered: a second command line, the escape sequence, a byte that
        // is not printable ASCII, a line longer than the modem's command buffer.
        Refused,
        // The modem is in a data call: whatever is written goes to the far end as data.
        DataCall,
    };
    enum class Reason {
        None,
        StoredSettings,
        Other,
        SecondCommandLine,
        EscapeSequence,
        NotPrintable,
        TooLong
    };
    Kind kind = Kind::Pass;
    Reason reason = Reason::None;
    // The command the verdict is about, as the modem reads it ("S0=1", "&W", "AT", "+++"),
    // or the character ("U+00A6") for NotPrintable.
    QString command;
    // The command buffer's size, for TooLong.
    int limit = 0;
    bool passes() const { return kind == Kind::Pass; }
    // Whether the user is asked to send it once.
    bool offered() const { return kind == Kind::NotAllowed; }
};
