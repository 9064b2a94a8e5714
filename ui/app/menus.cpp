// The main window's menu bar and F1, its toolbar buttons and volume bar, and the always-on-top
// switch. The main window's own menus are FrameMenus.
#include "line/line.h"
#include "ui/app/framemenus.h"
#include "ui/app/mainwindow.h"
#include "ui/desktop/helpviewer.h"
#include "ui/desktop/keytyper.h"
#include "ui/dialer/phone.h"
#include "ui/editor/service.h"
#include "ui/info/about.h"
#include "ui/modem/commdlg.h"
#include "ui/shell/childform.h"
#include "ui/shell/helpcontexts.h"
#include "ui/shell/imagecontrol.h"
#include "ui/shell/twips.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QWindow>

#include <functional>
#include <memory>

namespace {
// F1 opens the help. With one of the program's menus open it opens that menu's topic; an open
// menu has the keyboard to itself, so the key is caught on its way to the menu, before any
// shortcut sees it. Elsewhere it opens the topic of the window that has the focus, whichever
// window that is: a modal dialog too, which an application-wide shortcut would never reach.
class HelpKeyFilter : public QObject {
public:
    // showTopic opens the help at a context number; atFocus opens it for the key's receiver.
    HelpKeyFilter(fmCalNst* main, std::function<void(int)> showTopic,
                  std::function<void(QObject*)> atFocus)
        : QObject(main), m_main(main), m_showTopic(std::move(showTopic)),
          m_atFocus(std::move(atFocus)) {}

    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::ShortcutOverride && e->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return false;
        // The key reaches the window first, then the control: it is taken where it arrives.
        if (!watched->isWidgetType() && !watched->isWindowType()) return false;
        if (QWidget* popup = QApplication::activePopupWidget()) {
            auto* menu = qobject_cast<QMenu*>(popup);
            if (!menu || !ownedByMain(menu)) return false;
            e->accept();
            if (e->type() == QEvent::KeyPress) {
                const int context = contextOf(menu);
                closePopups();
                m_showTopic(context);
            }
            return true;
        }
        e->accept();
        if (e->type() == QEvent::KeyPress) m_atFocus(watched);
        return true;
    }

private:
    bool ownedByMain(const QObject* o) const {
        for (; o; o = o->parent())
            if (o == m_main) return true;
        return false;
    }

    // The highlighted item's own topic first, then that of its menu and the menus above it.
    static int contextOf(QMenu* menu) {
        if (QAction* item = menu->activeAction())
            if (const int context = item->property("helpContext").toInt()) return context;
        for (QMenu* m = menu; m; m = qobject_cast<QMenu*>(m->parentWidget())) {
            const ChildForm* owner = ownerChild(m);
            const int context =
                owner ? owner->helpContextOf(m) : m->property("helpContext").toInt();
            if (context) return context;
        }
        return 0;
    }

    static const ChildForm* ownerChild(const QObject* o) {
        for (; o; o = o->parent())
            if (auto* child = qobject_cast<const ChildForm*>(o)) return child;
        return nullptr;
    }

    static void closePopups() {
        for (int guard = 0; guard < 16; ++guard) {
            QWidget* popup = QApplication::activePopupWidget();
            if (!popup) return;
            popup->close();
        }
    }

    fmCalNst* m_main;
    std::function<void(int)> m_showTopic;
    std::function<void(QObject*)> m_atFocus;
};
} // namespace

void fmCalNst::createMenus() {
    m_menus = new FrameMenus(*this, this);

    // Ctrl+F6 and Ctrl+Shift+F6 go to the next and the previous child window, as Ctrl+Tab and
    // Ctrl+Shift+Tab do, wherever the focus is in the frame.
    for (const bool next : {true, false}) {
        auto* move = new QAction(this);
        move->setShortcut(next ? QKeySequence(Qt::CTRL | Qt::Key_F6)
                               : QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F6));
        move->setShortcutContext(Qt::WindowShortcut);
        connect(move, &QAction::triggered, this, [this, next] {
            if (next)
                mdiArea->activateNextSubWindow();
            else
                mdiArea->activatePreviousSubWindow();
        });
        addAction(move);
    }

    qApp->installEventFilter(new HelpKeyFilter(
        this, [this](int context) { ShowHelp(context); },
        [this](QObject* receiver) { HelpKeyPressed(receiver); }));
    updateMenuBar();
}

QList<QMenu*> fmCalNst::frameMenus() const {
    return m_menus->menus();
}

void fmCalNst::updateMenuBar() {
    QMenuBar* bar = menuBar();
    bar->clear();
    ChildForm* child = activeChild();
    const QList<QMenu*> menus = child ? child->formMenus() : frameMenus();
    for (QMenu* menu : menus)
        bar->addMenu(menu);
}

// The picture buttons fake a push-button: the pressed look while the left button is held over
// them, the released look otherwise. Any button shows the pressed look; only the left one
// drags it and clicks.
static void wireButton(ImageControl* button, const QPixmap* pressed, const QPixmap* released,
                       std::function<bool()> allowed) {
    QObject::connect(button, &ImageControl::mouseDown, button, [=](Qt::MouseButton, QPoint) {
        if (allowed()) button->setPicture(*pressed);
    });
    QObject::connect(button, &ImageControl::mouseMove, button,
                     [=](Qt::MouseButtons buttons, QPoint p) {
                         if (buttons != Qt::LeftButton || !allowed()) return;
                         const int w = toTwipsWidth(button), h = toTwipsHeight(button);
                         const bool outside = p.x() < 0 || p.x() > w || p.y() < 0 || p.y() > h;
                         button->setPicture(outside ? *released : *pressed);
                     });
    QObject::connect(button, &ImageControl::mouseUp, button, [=](Qt::MouseButton, QPoint) {
        if (allowed()) button->setPicture(*released);
    });
}

// A click is a left-button release over the button it was pressed on (or Space / Enter).
static void onLeftClick(ImageControl* button, std::function<void()> action) {
    auto lastButton = std::make_shared<Qt::MouseButton>(Qt::NoButton);
    QObject::connect(button, &ImageControl::mouseUp, button,
                     [lastButton](Qt::MouseButton b, QPoint) { *lastButton = b; });
    QObject::connect(button, &ImageControl::clicked, button, [lastButton, action] {
        if (*lastButton == Qt::LeftButton) action();
    });
}

void fmCalNst::connectToolbar() {
    auto always = [] { return true; };
    const Pictures& p = m_pictures;
    auto backupEnabled = [this] {
        ChildForm* child = activeChild();
        return child && child->backupItem() && child->backupItem()->isEnabled();
    };
    wireButton(imgFileNew, &p.imgFileNewDn, &p.imgFileNewUp, always);
    wireButton(imgFileOpen, &p.imgFileOpenDn, &p.imgFileOpenUp, always);
    wireButton(imgHook, &p.imgHookUp, &p.imgHookDn, always);
    wireButton(imgSpeaker, &p.imgSpeakerDn, &p.imgSpeakerUp, always);
    wireButton(imgMenu, &p.imgMenuDn, &p.imgMenuUp, backupEnabled);

    onLeftClick(imgFileNew, [this] {
        if (m_platform.keys) m_platform.keys->typeKeys(QStringLiteral("%FN"), false);
    });
    onLeftClick(imgFileOpen, [this] {
        if (m_platform.keys) m_platform.keys->typeKeys(QStringLiteral("%FO"), false);
    });
    onLeftClick(imgHook, [this] {
        if (fmPhone* dialer = activeDialer()) dialer->ToggleHook();
    });
    onLeftClick(imgSpeaker, [this] {
        if (activeDialer()) line().toggleSpeaker();
    });
    // The back button acts on every release, dragged off or not.
    connect(imgMenu, &ImageControl::mouseUp, this, [this, backupEnabled](Qt::MouseButton, QPoint) {
        if (backupEnabled() && m_platform.keys)
            m_platform.keys->typeKeys(QStringLiteral("^B"), true);
    });

    connect(hscVolume, &QScrollBar::valueChanged, this,
            [this](int position) { line().setVolume(position); });
}

void fmCalNst::ShowDialerToolbar(bool visible) {
    for (QWidget* w : {static_cast<QWidget*>(imgHook), static_cast<QWidget*>(imgSpeaker),
                       static_cast<QWidget*>(imgMenu), static_cast<QWidget*>(hscVolume),
                       static_cast<QWidget*>(lblVolume)})
        w->setVisible(visible);
}

void fmCalNst::ToggleToolbar(QWidget* window) {
    QAction* item = m_menus->toolbarItem();
    if (window != this) {
        auto* child = qobject_cast<ChildForm*>(window);
        item = child ? child->toolbarItem() : nullptr;
        if (!item) return;
    }
    item->setChecked(!item->isChecked());
    if (window != this) m_menus->toolbarItem()->setChecked(item->isChecked());
    picToolbar->setVisible(item->isChecked());
}

// Only the z-order changes. A shown window takes the new flag in place: setting window flags
// the usual way re-creates the window hidden, which would flicker and end a modal loop.
bool fmCalNst::SetTopmost(QWidget* window, bool on) {
    if (!window) return false;
    QWidget* top = window->window();
    Qt::WindowFlags flags = top->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    QWindow* handle = top->windowHandle();
    if (!handle) {
        top->setWindowFlags(flags);
        return top->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on;
    }
    top->overrideWindowFlags(flags);
    handle->setFlags(flags);
    return handle->flags().testFlag(Qt::WindowStaysOnTopHint) == on;
}

// The editor asks to save before it closes; if the user cancels, the open editor is only
// brought to the front, its content untouched.
void fmCalNst::NewServiceFile() {
    Qt::WindowStates state = Qt::WindowNoState;
    if (m_serviceEditor) {
        if (m_serviceEditor->close())
            m_serviceEditor = nullptr; // it is deleted later; a fresh one opens "New"
        else
            state = m_serviceEditor->windowState() & ~Qt::WindowMinimized;
    }
    m_fileToOpen = QStringLiteral("New");
    ShowServiceEditor(state);
}

bool fmCalNst::setAlwaysOnTop(bool on) {
    const bool done = SetTopmost(this, on);
    m_alwaysOnTop = on;
    m_menus->alwaysOnTopItem()->setChecked(on && done);
    return on && done;
}

void fmCalNst::setBackupAvailable(bool available) {
    imgMenu->setEnabled(true);
    showBackupPicture(available);
}

void fmCalNst::ShowHelp(int context) {
    if (m_platform.help) m_platform.help->showHelp(m_helpFile, context);
}

void fmCalNst::HelpContents() {
    if (!m_platform.keys) {
        ShowHelp(0);
        return;
    }
    m_contentsAsked = true;
    m_platform.keys->typeKeys(QStringLiteral("{F1}"), false);
}

int fmCalNst::HelpContextAt(const QObject* w) {
    for (const QObject* o = w; o; o = o->parent()) {
        const auto* child = qobject_cast<const ChildForm*>(o);
        if (const int context = child ? child->helpContext() : o->property("helpContext").toInt())
            return context;
    }
    return 0;
}

// The key goes to the control that has the keyboard in the window in front, and that control
// decides. A key caught on its way in, at the window, stands for the window's focus widget.
void fmCalNst::HelpKeyPressed(QObject* receiver) {
    if (m_contentsAsked) {
        m_contentsAsked = false;
        ShowHelp(0);
        return;
    }
    QObject* at = receiver;
    if (receiver->isWindowType()) {
        at = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->windowHandle() == receiver)
                at = window->focusWidget() ? window->focusWidget() : window;
    }
    ShowHelp(HelpContextAt(at));
}

// One setup dialog at a time: asking again brings the open one forward, modal or not.
void fmCalNst::ShowSetupDialog(bool modal) {
    if (m_commSettings) {
        m_commSettings->show();
        m_commSettings->raise();
        m_commSettings->activateWindow();
        return;
    }
    auto* dialog = new fmCommSettings(this);
    m_commSettings = dialog;
    dialog->setProperty("helpContext", HelpContext::SetupDialog);
    // Ending the program closes the dialog like any other way, so its settings are kept.
    connect(this, &fmCalNst::ended, dialog, [dialog] { dialog->close(); });
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        // Asking for the dialog again from now on opens a fresh one, not this closing one.
        if (m_commSettings == dialog) m_commSettings = nullptr;
    });
    dialog->Form_Load();
    if (modal) {
        dialog->exec();
    } else {
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    }
}

void fmCalNst::ShowAbout() {
    ShowAboutBox(this);
}
void fmCalNst::ShowSupport() {
    ShowSupportBox(this);
}
