/*
 * Builds the main window's menus once, in the constructor, and ties each command to a call on the
 * MainFrame it was given. Nothing is kept here beyond the menu and action pointers, and the click
 * handlers set no check mark themselves. The marks given at creation are starting values:
 * fmCalNst::Form_Load sets the status bar item's again from the settings file.
 */
#include "ui/app/framemenus.h"

#include "ui/shell/mainframe.h"
#include "ui/shell/menuitem.h"

#include <QAction>
#include <QMenu>

namespace {
// A helpContext of 0 means none: the property is then left unset, as for the Help menu, whose
// Contents item carries one of its own.
QMenu* addMenu(QWidget* owner, const QString& caption, int helpContext) {
    auto* menu = new QMenu(caption, owner);
    if (helpContext) menu->setProperty("helpContext", helpContext);
    return menu;
}
} // namespace

FrameMenus::FrameMenus(MainFrame& frame, QWidget* owner) : QObject(owner) {
    mnuFile = addMenu(owner, QStringLiteral("&File"), 210);
    mnuNew = mnuFile->addAction(QStringLiteral("&New"));
    mnuOpen = mnuFile->addAction(QStringLiteral("&Open"));
    mnuFile->addSeparator();
    mnuExit = mnuFile->addAction(QStringLiteral("&Exit"));

    mnuOptions = addMenu(owner, QStringLiteral("&Options"), 230);
    mnuToolbar = mnuOptions->addAction(QStringLiteral("&Toolbar"));
    mnuToolbar->setCheckable(true);
    mnuToolbar->setChecked(true);
    mnuAlwaysTop = mnuOptions->addAction(QStringLiteral("&Always on Top"));
    mnuAlwaysTop->setCheckable(true);
    mnuStatusBar = mnuOptions->addAction(QStringLiteral("&Status Bar"));
    mnuStatusBar->setCheckable(true);
    mnuStatusBar->setChecked(true);

    Modem = addMenu(owner, QStringLiteral("&Modem"), 240);
    mnuSetup = Modem->addAction(QStringLiteral("&Setup"));

    mnuHelp = addMenu(owner, QStringLiteral("&Help"), 0);
    mnuContents = mnuHelp->addAction(QStringLiteral("&Contents"));
    mnuContents->setProperty("helpContext", 1);
    mnuSupport = mnuHelp->addAction(QStringLiteral("&Support"));
    mnuAbout = mnuHelp->addAction(QStringLiteral("&About"));

    MainFrame* f = &frame;
    onMenuClick(mnuNew, this, [f] { f->NewServiceFile(); });
    onMenuClick(mnuOpen, this, [f] { f->NewDialerWindow(); });
    onMenuClick(mnuExit, this, [f] { f->closeProgram(); });
    onMenuClick(mnuToolbar, this, [f] { f->ToggleToolbar(f->frameWidget()); });
    // Asks for the opposite of the mark as read at click time, so an unchecked item passes true.
    // The mark must still show the old setting when this runs.
    onMenuClick(mnuAlwaysTop, this, [this, f] { f->setAlwaysOnTop(!mnuAlwaysTop->isChecked()); });
    onMenuClick(mnuStatusBar, this, [f] { f->ToggleStatusBar(); });
    onMenuClick(mnuSetup, this, [f] { f->ShowSetupDialog(false); });
    onMenuClick(mnuContents, this, [f] { f->HelpContents(); });
    onMenuClick(mnuSupport, this, [f] { f->ShowSupport(); });
    onMenuClick(mnuAbout, this, [f] { f->ShowAbout(); });
}
