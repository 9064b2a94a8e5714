#pragma once
// fmCalNst: the multiple-document main window. It owns the serial control, the hidden result
// box, the file dialog settings, the hang-up timer, the toolbar with its picture stores, the
// dialer window pool, and the program-wide values every window reads by name.
#include "app/resultbox.h"
#include "platform/platform.h"

#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QVector>

class QMdiArea;
class QMdiSubWindow;
class QFrame;
class QLabel;
class QLineEdit;
class QScrollBar;
class QTimer;
class QMenu;
class QAction;
class ImageControl;

class ChildForm;
class fmPhone;
class fmService;
class fmCommSettings;
class fmButtons;
class ModemChannel;

constexpr int OnHook = 0;
constexpr int OffHook = -1;

inline const QString AppTitle = QStringLiteral("Call Nest");
inline const QString MainCaption = QStringLiteral("Callnest");

// How ArrangeChildren lays out the child windows.
constexpr int ArrangeCascade = 0;
constexpr int ArrangeTileVertical = 2;
constexpr int ArrangeIcons = 3;

struct DialerState {
    bool Free = false;
    bool Dirty = false;
};

// The settings of the shared Open / Save As dialog; the file name chosen last stays preset.
struct FileDialogControl {
    QString FileName;
    QString DefaultExt;
    QString Filter;
    QString DialogTitle;
    int Flags = 0;
    bool CancelError = false;
    int FilterIndex = 1;
};

class fmCalNst : public QMainWindow {
    Q_OBJECT
public:
    // commandLine: the one optional argument (a phone file name or pattern).
    fmCalNst(const Platform& platform, const QString& commandLine = QString(),
             QWidget* parent = nullptr);
    ~fmCalNst() override;

    // Start-up. Returns false when another copy of the program runs; this window must then
    // not be shown and the program ends.
    bool Form_Load();
    const Platform& platform() const { return m_platform; }

    // ---- program-wide values ----
    int commPort = 1;
    int baudRate = 2400;
    QString parity = QStringLiteral("N");
    int dataBits = 8;
    QString stopBits = QStringLiteral("1");
    QString initString = QStringLiteral("X3EVM1S6=0");
    QString dialPrefix;
    int hookState = OnHook;
    bool speakerOn = true;
    bool portOpen = false;
    bool alwaysOnTop = false;
    QString fileToOpen;
    int rowsPerColumn = 0;
    QString helpFile;
    QVector<QPointer<fmPhone>> dialerWindows;
    QVector<DialerState> dialerStates;
    bool dialerLoadFailed = false;
    QPointer<fmService> serviceEditor;
    QPointer<fmCommSettings> commSettings;

    // ---- controls ----
    QMdiArea* mdiArea = nullptr;
    QWidget* picToolbar = nullptr;
    QFrame* Picture1 = nullptr;
    ImageControl* imgFileNew = nullptr;
    ImageControl* imgFileOpen = nullptr;
    ImageControl* imgHook = nullptr;
    ImageControl* imgSpeaker = nullptr;
    ImageControl* imgMenu = nullptr;
    QScrollBar* hscVolume = nullptr;
    QLabel* lblVolume = nullptr;
    ResultBox* txResult = nullptr;
    SerialControl* Comm = nullptr;
    FileDialogControl dlgGetFile;
    QTimer* Timer = nullptr;

    // Picture stores (the released and pressed looks, icons and borrowed pictures).
    QPixmap imgFileNewUp, imgFileNewDn, imgFileOpenUp, imgFileOpenDn, imgHookUp, imgHookDn,
        imgSpeakerUp, imgSpeakerDn, imgMenuUp, imgMenuDn, imgMenuDs;
    QPixmap imgOnHook, imgOffHook;
    QPixmap imgAccept, imgCancel, imgButtonBlank, imgButtonDn;

    // ---- menus ----
    QMenu* mnuFile = nullptr;
    QAction* mnuNew = nullptr;
    QAction* mnuOpen = nullptr;
    QAction* mnuExit = nullptr;
    QMenu* mnuOptions = nullptr;
    QAction* mnuToolbar = nullptr;
    QAction* mnuAlwaysTop = nullptr;
    QMenu* Modem = nullptr;
    QAction* mnuSetup = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction* mnuContents = nullptr;
    QAction* mnuSupport = nullptr;
    QAction* mnuAbout = nullptr;

    // ---- dialer pool ----
    int FindFreeDialerSlot();
    bool AnyDialersLeft() const;
    void NewDialerWindow();
    // Creates and loads the dialer window of pool entry k (it reads fileToOpen as it loads).
    fmPhone* LoadDialerWindow(int k);

    // The active child window, and the active child if it is a dialer.
    ChildForm* activeChild() const;
    fmPhone* activeDialer() const;
    // Adds a child window to the document area and shows it.
    void addChild(ChildForm* child);
    // Cascades the children, tiles them side by side, or lines up the minimised ones.
    void ArrangeChildren(int arrangement);
    // Loads the service editor if it is not loaded (it opens fileToOpen) and shows it with
    // the given window state.
    fmService* ShowServiceEditor(Qt::WindowStates state = Qt::WindowNoState);

    // ---- settings file ----
    int ReadIniInt(const QString& section, const QString& key, int def) const;
    // The same as a 32-bit number: line speeds such as 38400 do not fit in 16 bits.
    int ReadIniLong(const QString& section, const QString& key, int def) const;
    QString ReadIniString(const QString& section, const QString& key, const QString& def) const;
    bool WriteIniString(const QString& section, const QString& key, const QString& value);

    // ---- messages ----
    int MsgBox(const QString& text, int buttons = 0, int icon = 0,
               const QString& title = AppTitle);

    // ---- menus and toolbar (menus.cpp) ----
    void NewServiceFile();
    void ToggleToolbar(QWidget* window);
    bool SetTopmost(QWidget* window, bool on);
    void ShowSetupDialog(bool modal);
    void ShowAbout();
    void ShowSupport();
    // Opens the help file at a context number; 0 opens its contents.
    void ShowHelp(int context);
    // Shows or hides the dialer's part of the toolbar (hook, speaker, menu, volume).
    void ShowDialerToolbar(bool visible);
    // Rebuilds the menu bar from the active child's menus, or the main window's own.
    void updateMenuBar();

    // ---- serial event reporting (commevents.cpp) ----
    void Comm_OnComm();

    // ---- file-name dialogs (filedialogs.cpp) ----
    // kind 1 Open, 2 Save As. Returns the chosen full name, or "" when cancelled.
    QString AskFileName(int kind);

    // Opens the port if it is not open; reports a failure. Used by activation and restore.
    void OpenPortIfNeeded();

    // Ends the program at once: no window is asked anything (the editor's File > Exit).
    void EndProgram();
    // True once the program has ended or is ending without prompts.
    bool closingDown = false;

protected:
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void createControls();
    void loadPictures();
    void createMenus(); // menus.cpp
    void connectToolbar(); // menus.cpp
    void layoutToolbar();
    void configureComm();
    void placeWindow();
    void onSubWindowActivated(QMdiSubWindow* window);
    void Form_Resize();
    bool Form_QueryUnload();
    void Form_Unload();
    void Timer_Timer();

    Platform m_platform;
    QString m_commandLine;
    bool m_loaded = false;
    bool m_unloaded = false;

public:
    // Puts modem commands on the wire one at a time (modem.cpp).
    ModemChannel* modemChannel = nullptr;
    // Seconds a command may wait for its answer before "Modem is not responding"; 0 derives
    // it from the command. [Modem] Timeout sets it.
    int modemTimeoutSeconds = 0;
    // Set when the serial control refused the stored port number or line settings at start-up:
    // the port then stays closed until the setup dialog chooses a port.
    bool commConfigFailed = false;

signals:
    // The program has ended (main() quits the event loop on it).
    void ended();
};
