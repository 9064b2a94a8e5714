#pragma once
// Typing keys into the program itself, so that a toolbar button runs the command of whichever
// menu bar is showing. Sequences use the usual notation: "%F" is Alt+F, "^B" is Ctrl+B,
// "{F1}" is the F1 key, other characters stand for themselves.
#include <QString>

class QWidget;

class KeyTyper {
public:
    virtual ~KeyTyper() = default;
    // Delivers the keys to the active window of the program. With wait, they have been
    // delivered when it returns (the commands they run have run; what those post follows
    // on the event loop); without, they are delivered after the caller returns.
    virtual void typeKeys(const QString& keys, bool wait) = 0;
};
