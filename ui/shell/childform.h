#pragma once
// A child window of the main window's document area. While it is the active child its menus
// replace the main window's; the toolbar stays and acts on it.
#include <QList>
#include <QMdiSubWindow>

#include <optional>

struct PrintedMenu;

class MainFrame;
class QMenu;
class QAction;

class ChildForm : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit ChildForm(MainFrame* main);
    // The frame this child lives in.
    MainFrame* main() const { return m_main; }
    // The menus shown in the main window's menu bar while this child is active.
    virtual QList<QMenu*> formMenus() const = 0;
    // Runs when the child becomes the active child.
    virtual void Form_Activate() {}
    // The child's own Options > Toolbar item, if it has one.
    virtual QAction* toolbarItem() const { return nullptr; }
    // The child's Backup item (go back one menu level), if it has one; the toolbar's back
    // button works only while it is enabled.
    virtual QAction* backupItem() const { return nullptr; }
    // The help context number of a menu of this child (0 when it has none).
    virtual int helpContextOf(const QMenu* menu) const;
    // The help page of the window itself, for F1 anywhere inside it whose control has no page
    // of its own: the window's "helpContext" property unless the window says otherwise (0: the
    // contents).
    virtual int helpContext() const;
    // What File > Print… and File > Export as PDF… put on paper (shell/menuprint.h): the
    // service the window shows; nothing when it shows none.
    virtual std::optional<PrintedMenu> menuToPrint() const;

    // The File, Window and Help menus, the same in every child window.
    QMenu* fileMenu() const { return mnuFile; }
    QMenu* windowMenu() const { return mnuWindow; }
    QMenu* helpMenu() const { return mnuHelp; }

protected:
    // The File menu's items, the same in the dialer and the editor; each window connects the
    // ones whose meaning is its own (Open, Save, Save As, Exit).
    QMenu* mnuFile = nullptr;
    QAction* mnuNew = nullptr;
    QAction* mnuOpen = nullptr;
    QAction* mnuSave = nullptr;
    QAction* mnuSaveAs = nullptr;
    QAction* mnuPrint = nullptr;
    QAction* mnuExportPdf = nullptr;
    QAction* mnuClose = nullptr;
    QAction* mnuExit = nullptr;
    // The Window and Help menus, the same in every child window.
    QMenu* mnuWindow = nullptr;
    QAction* mnuCascade = nullptr;
    QAction* mnuArrange = nullptr;
    QAction* mnuTile = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction* mnuContents = nullptr;
    QAction* mnuSupport = nullptr;
    QAction* mnuAbout = nullptr;

    // New starts a phone file in the editor and Close closes this window, in every child.
    void createFileMenu(int helpContext);
    void createWindowMenu();
    void createHelpMenu();

private:
    // File > Export as PDF…: asks where, writes, tells when it could not.
    void exportPdf(const PrintedMenu& menu);
    // The list of open children below the Window menu's arrangement items.
    void fillWindowList();

    MainFrame* m_main;
    QList<QAction*> m_windowListItems;
};
