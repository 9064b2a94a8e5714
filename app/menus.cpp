// The main window's menus, its toolbar buttons and volume bar, and the always-on-top switch.
#include "app/childform.h"
#include "app/imagecontrol.h"
#include "app/mainwindow.h"
#include "app/menuitem.h"
#include "app/twips.h"
#include "editor/service.h"
#include "modem/modem.h"
#include "platform/helpviewer.h"
#include "platform/keytyper.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QShortcut>

namespace {
// The owner becomes the menu's Qt parent and so deletes it; the menu bar only borrows it. A help
// context of 0 is not stored, and the F1 lookup reads a missing property as 0 and moves on to the
// parent.
QMenu* addMenu(QWidget* owner, const QString& caption, int helpContext) {
    auto* menu = new QMenu(caption, owner);
    if (helpContext) menu->setProperty("helpContext", helpContext);
    return menu;
}
} // namespace

// Runs after createControls, because the closing updateMenuBar asks mdiArea for the active child.
// All four menus must exist by then, since with no child active they go straight into the bar.
void fmCalNst::createMenus() {
    mnuFile = addMenu(this, QStringLiteral("&File"), 210);
    mnuNew = mnuFile->addAction(QStringLiteral("&New"));
    mnuOpen = mnuFile->addAction(QStringLiteral("&Open"));
    mnuFile->addSeparator();
    mnuExit = mnuFile->addAction(QStringLiteral("&Exit"));

    mnuOptions = addMenu(this, QStringLiteral("&Options"), 230);
    mnuToolbar = mnuOptions->addAction(QStringLiteral("&Toolbar"));
    mnuToolbar->setCheckable(true);
    mnuToolbar->setChecked(true);
    mnuAlwaysTop = mnuOptions->addAction(QStringLiteral("&Always on Top"));
    mnuAlwaysTop->setCheckable(true);

    Modem = addMenu(this, QStringLiteral("&Modem"), 240);
    mnuSetup = Modem->addAction(QStringLiteral("&Setup"));

    mnuHelp = addMenu(this, QStringLiteral("&Help"), 0);
    mnuContents = mnuHelp->addAction(QStringLiteral("&Contents"));
    mnuContents->setProperty("helpContext", 1);
    mnuSupport = mnuHelp->addAction(QStringLiteral("&Support"));
    mnuAbout = mnuHelp->addAction(QStringLiteral("&About"));

    onMenuClick(mnuNew, this, [this] { NewServiceFile(); });
    onMenuClick(mnuOpen, this, [this] { NewDialerWindow(); });
    // Exit goes through closeEvent, so a child window that refuses to close keeps the program
    // running.
    onMenuClick(mnuExit, this, [this] { close(); });
    onMenuClick(mnuToolbar, this, [this] { ToggleToolbar(this); });
    onMenuClick(mnuAlwaysTop, this, [this] {
        if (!mnuAlwaysTop->isChecked()) {
            // SetTopmost tells whether the flag took the requested state, so its result can serve
            // as the check mark only when switching on. Switching off successfully also returns
            // true, which is why that branch clears the mark itself.
            mnuAlwaysTop->setChecked(SetTopmost(this, true));
            alwaysOnTop = true;
        } else {
            SetTopmost(this, false);
            mnuAlwaysTop->setChecked(false);
            alwaysOnTop = false;
        }
    });
    onMenuClick(mnuSetup, this, [this] { ShowSetupDialog(false); });
    onMenuClick(mnuContents, this, [this] {
        if (m_platform.keys) m_platform.keys->typeKeys(QStringLiteral("{F1}"), false);
    });
    onMenuClick(mnuSupport, this, [this] { ShowSupport(); });
    onMenuClick(mnuAbout, this, [this] { ShowAbout(); });

    // F1 opens the help at the topic of the open menu or of the control that has the focus.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    // With application scope the key works from the program's other windows too, not just this
    // one.
    f1->setContext(Qt::ApplicationShortcut);
    connect(f1, &QShortcut::activated, this, [this] {
        int context = 0;
        // Climbs from the focused widget through its parents and stops at the first nonzero
        // context. If the widget has none and its parent carries 210, help opens at 210; with no
        // focus or no context on the way up, it stays 0 and the contents open.
        for (QObject* o = QApplication::focusWidget(); o && !context; o = o->parent())
            context = o->property("helpContext").toInt();
        ShowHelp(context);
    });
    updateMenuBar();
}

void fmCalNst::updateMenuBar() {
    QMenuBar* bar = menuBar();
    // Clearing detaches the menus without deleting them, so the same QMenu objects can be added
    // again at the next activation.
    bar->clear();
    ChildForm* child = activeChild();
    const QList<QMenu*> menus =
        child ? child->formMenus() : QList<QMenu*>{mnuFile, mnuOptions, Modem, mnuHelp};
    for (QMenu* menu : menus) bar->addMenu(menu);
}

// The picture buttons fake a push-button: the pressed look while the left button is held over
// them, the released look otherwise, and a click only when released over the button.
static void wireButton(ImageControl* button, const QPixmap* pressed, const QPixmap* released,
                       std::function<bool()> allowed) {
    // The handlers keep the picture pointers, not copies, so both pictures must outlive the
    // button's mouse events. The allowed test runs again at each event because its answer can
    // change between press and release.
    QObject::connect(button, &ImageControl::mouseDown, button, [=](Qt::MouseButton, QPoint) {
        if (allowed()) button->setPicture(*pressed);
    });
    QObject::connect(button, &ImageControl::mouseMove, button, [=](Qt::MouseButtons buttons, QPoint p) {
        if (buttons != Qt::LeftButton || !allowed()) return;
        // The pointer position is compared in twips, hence the converted size. The edges count as
        // inside: with a width of 360, x = 360 keeps the pressed look and 361 shows the released
        // one.
        const int w = toTwipsWidth(button), h = toTwipsHeight(button);
        const bool outside = p.x() < 0 || p.x() > w || p.y() < 0 || p.y() > h;
        button->setPicture(outside ? *released : *pressed);
    });
    QObject::connect(button, &ImageControl::mouseUp, button, [=](Qt::MouseButton, QPoint) {
        if (allowed()) button->setPicture(*released);
    });
}

void fmCalNst::connectToolbar() {
    auto always = [] { return true; };
    // Looked up at each call, since the active child and the state of its item change; no child,
    // or a child without such an item, counts as disabled.
    auto backupEnabled = [this] {
        ChildForm* child = activeChild();
        return child && child->backupItem() && child->backupItem()->isEnabled();
    };
    wireButton(imgFileNew, &imgFileNewDn, &imgFileNewUp, always);
    wireButton(imgFileOpen, &imgFileOpenDn, &imgFileOpenUp, always);
    // The hook's pictures run the other way round from its neighbours: imgHookDn is the resting
    // look, as createControls sets it.
    wireButton(imgHook, &imgHookUp, &imgHookDn, always);
    wireButton(imgSpeaker, &imgSpeakerDn, &imgSpeakerUp, always);
    wireButton(imgMenu, &imgMenuDn, &imgMenuUp, backupEnabled);

    connect(imgFileNew, &ImageControl::clicked, this, [this] {
        // Typed as Alt+F, N, the keys reach the File menu of whichever menu bar is showing, so an
        // active child's own New command answers.
        if (m_platform.keys) m_platform.keys->typeKeys(QStringLiteral("%FN"), false);
    });
    connect(imgFileOpen, &ImageControl::clicked, this, [this] {
        if (m_platform.keys) m_platform.keys->typeKeys(QStringLiteral("%FO"), false);
    });
    connect(imgHook, &ImageControl::clicked, this, [this] { ToggleHook(*this); });
    connect(imgSpeaker, &ImageControl::clicked, this, [this] { ToggleSpeaker(*this); });
    // The back button acts on every release, dragged off or not.
    connect(imgMenu, &ImageControl::mouseUp, this, [this, backupEnabled](Qt::MouseButton, QPoint) {
        if (backupEnabled() && m_platform.keys) m_platform.keys->typeKeys(QStringLiteral("^B"), true);
    });

    // Connected after createControls has set the starting value of 1, so that setting sends
    // nothing to the modem.
    connect(hscVolume, &QScrollBar::valueChanged, this, [this](int position) {
        static const char* const commands[] = {"L", "L1", "L2", "L3"};
        // The position indexes the table directly: 0 sends L and 3 sends L3. The check keeps the
        // index inside the four entries should the bar's range change.
        if (position >= 0 && position <= 3) SendModemCommand(*this, QLatin1String(commands[position]));
    });
}

void fmCalNst::ShowDialerToolbar(bool visible) {
    for (QWidget* w : {static_cast<QWidget*>(imgHook), static_cast<QWidget*>(imgSpeaker),
                       static_cast<QWidget*>(imgMenu), static_cast<QWidget*>(hscVolume),
                       static_cast<QWidget*>(lblVolume)})
        w->setVisible(visible);
}

// A child window toggles its own item, which is then copied to the main window's so both menus
// agree about the one shared toolbar. A null window, or a child without a toolbar item, changes
// nothing.
void fmCalNst::ToggleToolbar(QWidget* window) {
    QAction* item = mnuToolbar;
    if (window != this) {
        auto* child = qobject_cast<ChildForm*>(window);
        item = child ? child->toolbarItem() : nullptr;
        if (!item) return;
    }
    item->setChecked(!item->isChecked());
    if (window != this) mnuToolbar->setChecked(item->isChecked());
    picToolbar->setVisible(item->isChecked());
}

// Acts on the top-level window, so passing a child in the document area affects the whole main
// window. The result only says that Qt holds the requested flag.
bool fmCalNst::SetTopmost(QWidget* window, bool on) {
    if (!window) return false;
    QWidget* top = window->window();
    const bool wasVisible = top->isVisible();
    top->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (wasVisible) top->show(); // changing the flags hides a window
    return top->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on;
}

void fmCalNst::NewServiceFile() {
    if (serviceEditor) serviceEditor->close();
    // Set before the editor is shown, because the editor reads fileToOpen as it loads.
    fileToOpen = QStringLiteral("New");
    ShowServiceEditor();
}

// Does nothing when the platform supplies no help viewer. Form_Load sets helpFile.
void fmCalNst::ShowHelp(int context) {
    if (m_platform.help) m_platform.help->showHelp(helpFile, context);
}

void fmCalNst::ShowSetupDialog(bool) {}
void fmCalNst::ShowAbout() {}
void fmCalNst::ShowSupport() {}
