#include "ui/desktop/qtkeytyper.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

namespace {

struct NamedKey {
    const char* name;
    int key;
    const char* text;
};

constexpr NamedKey NamedKeys[] = {
    {"ENTER", Qt::Key_Return, "\r"},
    {"ESC", Qt::Key_Escape, "\x1b"},
    {"ESCAPE", Qt::Key_Escape, "\x1b"},
    {"TAB", Qt::Key_Tab, "\t"},
    {"BS", Qt::Key_Backspace, "\b"},
    {"BKSP", Qt::Key_Backspace, "\b"},
    {"BACKSPACE", Qt::Key_Backspace, "\b"},
    {"DEL", Qt::Key_Delete, ""},
    {"DELETE", Qt::Key_Delete, ""},
    {"INS", Qt::Key_Insert, ""},
    {"INSERT", Qt::Key_Insert, ""},
    {"HOME", Qt::Key_Home, ""},
    {"END", Qt::Key_End, ""},
    {"PGUP", Qt::Key_PageUp, ""},
    {"PGDN", Qt::Key_PageDown, ""},
    {"UP", Qt::Key_Up, ""},
    {"DOWN", Qt::Key_Down, ""},
    {"LEFT", Qt::Key_Left, ""},
    {"RIGHT", Qt::Key_Right, ""},
};

KeyStroke charStroke(QChar c, Qt::KeyboardModifiers modifiers) {
    if (c == QLatin1Char('~')) return {Qt::Key_Return, modifiers, QStringLiteral("\r")};
    return {int(c.toUpper().unicode()), modifiers, QString(c)};
}

// "F1", "ENTER 3", "+": the key of a braced name, or key 0 for a name we do not know.
KeyStroke namedStroke(const QString& name, Qt::KeyboardModifiers modifiers) {
    if (name.size() == 1) return {int(name[0].toUpper().unicode()), modifiers, name};
    const QString upper = name.toUpper();
    for (const NamedKey& k : NamedKeys)
        if (upper == QLatin1String(k.name)) return {k.key, modifiers, QString::fromLatin1(k.text)};
    bool ok = false;
    const int f = upper.startsWith(QLatin1Char('F')) ? upper.mid(1).toInt(&ok) : 0;
    if (ok && f >= 1 && f <= 24) return {Qt::Key_F1 + f - 1, modifiers, QString()};
    return {0, modifiers, QString()};
}

// Reads "{...}" starting at keys[i]; appends its strokes and returns the index after it.
qsizetype parseBraced(const QString& keys, qsizetype i, Qt::KeyboardModifiers modifiers,
                      QList<KeyStroke>& out) {
    // "{}}" is the closing brace itself.
    qsizetype close = keys.indexOf(QLatin1Char('}'), i + 2);
    if (close < 0) { // no closing brace: the brace is an ordinary character
        out.append(charStroke(keys[i], modifiers));
        return i + 1;
    }
    QString name = keys.mid(i + 1, close - i - 1);
    int count = 1;
    const qsizetype space = name.lastIndexOf(QLatin1Char(' '));
    if (space > 0) {
        bool ok = false;
        const int n = name.mid(space + 1).toInt(&ok);
        if (ok) {
            count = qBound(0, n, 1000);
            name = name.left(space);
        }
    }
    const KeyStroke stroke = namedStroke(name, modifiers);
    for (int n = 0; stroke.key && n < count; ++n)
        out.append(stroke);
    return close + 1;
}

} // namespace

QList<KeyStroke> parseKeys(const QString& keys) {
    QList<KeyStroke> out;
    Qt::KeyboardModifiers pending;
    Qt::KeyboardModifiers group; // modifiers held over "( ... )"
    bool inGroup = false;
    for (qsizetype i = 0; i < keys.size();) {
        const QChar c = keys[i];
        if (c == QLatin1Char('+') || c == QLatin1Char('^') || c == QLatin1Char('%')) {
            pending |= c == QLatin1Char('+')   ? Qt::ShiftModifier
                       : c == QLatin1Char('^') ? Qt::ControlModifier
                                               : Qt::AltModifier;
            ++i;
            continue;
        }
        if (c == QLatin1Char('(') && !inGroup) {
            inGroup = true;
            group = pending;
            pending = {};
            ++i;
            continue;
        }
        if (c == QLatin1Char(')') && inGroup) {
            inGroup = false;
            group = {};
            ++i;
            continue;
        }
        const Qt::KeyboardModifiers modifiers = pending | group;
        pending = {};
        if (c == QLatin1Char('{')) {
            i = parseBraced(keys, i, modifiers, out);
            continue;
        }
        out.append(charStroke(c, modifiers));
        ++i;
    }
    return out;
}

void QtKeyTyper::typeKeys(const QString& keys, bool wait) {
    m_queue += parseKeys(keys);
    if (wait) {
        // Keys typed earlier without waiting go first, as they would from the keyboard.
        drain();
        return;
    }
    if (m_scheduled) return;
    m_scheduled = true;
    QTimer::singleShot(0, &m_context, [this] {
        m_scheduled = false;
        drain();
    });
}

// A key may run a command that opens a dialog and with it an event loop of its own; the
// queue is taken from at each step so that a nested drain keeps the order.
void QtKeyTyper::drain() {
    while (!m_queue.isEmpty())
        deliver(m_queue.takeFirst());
}

QWidget* QtKeyTyper::receiver() const {
    if (QWidget* popup = QApplication::activePopupWidget()) return popup;
    QWidget* window = QApplication::activeWindow();
    if (!window) window = m_window;
    if (!window) return nullptr;
    QWidget* focus = window->focusWidget();
    return focus && focus->isVisible() ? focus : window;
}

void QtKeyTyper::deliver(const KeyStroke& stroke) {
    QPointer<QWidget> target = receiver();
    if (!target) return;
    // A key event that does not come from the window system is first offered to the
    // shortcut map by QApplication::notify, so menu mnemonics and QAction shortcuts of the
    // active window fire as for a real key.
    QKeyEvent press(QEvent::KeyPress, stroke.key, stroke.modifiers, stroke.text);
    QApplication::sendEvent(target, &press);
    if (!target) return;
    QKeyEvent release(QEvent::KeyRelease, stroke.key, stroke.modifiers, stroke.text);
    QApplication::sendEvent(target, &release);
}
