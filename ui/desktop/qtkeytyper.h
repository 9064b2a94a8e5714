#pragma once
// Typed keys as Qt key events. Each key goes where a key from the keyboard would: to the open
// popup menu if there is one, else to the focus widget of the active window (the window given
// at construction when no window is active). Sending the events directly, instead of
// through the window system, gives the same menu and shortcut handling offscreen.
#include "ui/desktop/keytyper.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

struct KeyStroke {
    int key = 0; // Qt::Key
    Qt::KeyboardModifiers modifiers;
    QString text;
    bool operator==(const KeyStroke&) const = default;
};

// Reads the key notation: "+" Shift, "^" Ctrl, "%" Alt for the next key or the keys in
// parentheses after it; "{name}" or "{name n}" for named keys (F1 to F24, ENTER, ESC, TAB,
// BS, DEL, INS, HOME, END, PGUP, PGDN, UP, DOWN, LEFT, RIGHT) and for the characters the
// notation uses ("{+}", "{%}", "{{}", ...); "~" for Enter; other characters stand for
// themselves. Unknown names are left out.
QList<KeyStroke> parseKeys(const QString& keys);

class QtKeyTyper : public KeyTyper {
public:
    explicit QtKeyTyper(QWidget* window = nullptr) : m_window(window) {}
    void typeKeys(const QString& keys, bool wait) override;

private:
    void drain();
    void deliver(const KeyStroke& stroke);
    QWidget* receiver() const;

    QPointer<QWidget> m_window;
    QList<KeyStroke> m_queue;
    bool m_scheduled = false;
    QObject m_context; // owns the pending timer, so a typer destroyed first cancels it
};
