#pragma once
// The main window's own menus (File, Options, Modem, Help), in the menu bar while no child
// window is active. Each item asks the frame for its command through MainFrame, as a child
// window's menus do; the frame sets the check marks of the items that mirror its settings.
#include <QList>
#include <QObject>

class MainFrame;
class QAction;
class QMenu;
class QWidget;

class FrameMenus : public QObject {
    Q_OBJECT
public:
    // owner: the frame's window, which holds the menus (F1 on an open menu looks for it there).
    FrameMenus(MainFrame& frame, QWidget* owner);

    QList<QMenu*> menus() const { return {mnuFile, mnuOptions, Modem, mnuHelp}; }
    QAction* toolbarItem() const { return mnuToolbar; }
    QAction* alwaysOnTopItem() const { return mnuAlwaysTop; }
    QAction* statusBarItem() const { return mnuStatusBar; }

private:
    QMenu* mnuFile = nullptr;
    QAction* mnuNew = nullptr;
    QAction* mnuOpen = nullptr;
    QAction* mnuExit = nullptr;
    QMenu* mnuOptions = nullptr;
    QAction* mnuToolbar = nullptr;
    QAction* mnuAlwaysTop = nullptr;
    QAction* mnuStatusBar = nullptr;
    QMenu* Modem = nullptr;
    QAction* mnuSetup = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction* mnuContents = nullptr;
    QAction* mnuSupport = nullptr;
    QAction* mnuAbout = nullptr;
};
