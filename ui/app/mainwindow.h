#pragma once
// fmCalNst: the multiple-document main window. It holds the line, the hidden result box, the
// file dialog settings, the hang-up timer, the toolbar and the shared pictures, the dialer
// window pool, and the program-wide values. Child windows reach it only as a MainFrame.
#include "line/line.h"
#include "line/modem/modemline.h"
#include "core/clock.h"
#include "platform/secretstore.h"
#include "ui/shell/mainframe.h"
#include "ui/shell/pictures.h"
#include "ui/shell/resultbox.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QVector>

#include <memory>
#include <utility>
#include <vector>

class QMdiArea;
class QMdiSubWindow;
class QFrame;
class QLabel;
class QScrollBar;
class QMenu;
class QAction;
class ImageControl;
class ClockTimer;
class FrameMenus;

class ChildForm;
class fmPhone;
class fmService;
class fmCommSettings;
class ModemLine;
class LineStatus;
class SipPasswordKeeper;
class StartupReadAhead;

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

class fmCalNst : public QMainWindow, public MainFrame {
    Q_OBJECT
public:
    // commandLine: the one optional argument (a phone file name or pattern). startup: what
    // start-up reads on threads of its own for the first windows (not owned); without it the
    // windows read everything themselves.
    fmCalNst(const Platform& platform, const QString& commandLine = QString(),
             StartupReadAhead* startup = nullptr, QWidget* parent = nullptr);
    ~fmCalNst() override;

    // Start-up. Returns false when another copy of the program runs; this window must then
    // not be shown and the program ends.
    bool Form_Load();

    // The child windows reach the frame as a MainFrame, which this window implements in its
    // private part; these few of it are the frame's own face as well, for main() and the tests.
    Line& line() override { return *m_line; }
    const Pictures& pictures() const override { return m_pictures; }
    ChildForm* activeChild() const override;
    QString fileToOpen() const override { return m_fileToOpen; }
    void setFileToOpen(const QString& name) override { m_fileToOpen = name; }
    void NewDialerWindow() override;
    void ShowSetupDialog(bool modal) override;
    // The voice modem's line, always there: its port is set up even while another kind is used.
    ModemLine* modemLine() { return m_modem; }

    // kind 1 Open, 2 Save As (other kinds ask nothing). Returns the chosen full name, or ""
    // when cancelled.
    QString AskFileName(int kind);
    // The shared dialog's settings as the last AskFileName left them.
    const FileDialogControl& fileDialog() const { return dlgGetFile; }

    // ---- the dialer pool ----
    int FindFreeDialerSlot();
    bool AnyDialersLeft() const;
    const QVector<QPointer<fmPhone>>& dialerWindows() const { return m_dialerWindows; }
    const QVector<DialerState>& dialerStates() const { return m_dialerStates; }
    fmPhone* activeDialer() const;
    fmService* serviceEditor() const;
    // Shows the editor (loading it on fileToOpen if it is not open) and returns it.
    fmService* openServiceEditor(Qt::WindowStates state = Qt::WindowNoState) {
        ShowServiceEditor(state);
        return serviceEditor();
    }
    fmCommSettings* commSettings() const;
    // Adds a child window to the document area and shows it.
    void addChild(ChildForm* child);
    const QString& helpFile() const { return m_helpFile; }

    // ---- controls ----
    QMdiArea* documentArea() const { return mdiArea; }
    // The menus of the menu bar while no child window is active: File, Options, Modem, Help.
    QList<QMenu*> frameMenus() const;
    // The toolbar strip and its controls.
    QWidget* toolbar() const { return picToolbar; }
    ImageControl* newButton() const { return imgFileNew; }
    ImageControl* openButton() const { return imgFileOpen; }
    ImageControl* hookButton() const { return imgHook; }
    ImageControl* speakerButton() const { return imgSpeaker; }
    ImageControl* backButton() const { return imgMenu; }
    QScrollBar* volumeBar() const { return hscVolume; }
    QLabel* volumeLabel() const { return lblVolume; }
    // The text of the last modem result or serial event; never shown.
    ResultBox* resultBox() const { return txResult; }
    // The hang-up a second after an entry that ends the call is pending.
    bool hangUpArmed() const { return Timer->isActive(); }
    // The status bar's account of the line.
    LineStatus* lineStatus() const { return m_lineStatus; }

signals:
    // The program has ended (main() quits the event loop on it).
    void ended();

protected:
    void changeEvent(QEvent* e) override;
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    // Opening a phone link picks or loads a dialer of the pool as start-up does (linkopen.cpp).
    friend fmPhone* OpenPhoneLink(fmCalNst& frame, const QString& link);

    // ---- MainFrame, for the child windows ----
    QWidget* frameWidget() override { return this; }
    const Platform& platform() const override { return m_platform; }
    Line* lineOfKind(LineKind kind) override;
    LineKind lineKind() const override { return m_lineChoice.kind; }
    void setLineKind(LineKind kind) override;
    QString cellularModem() const override { return m_lineChoice.modem; }
    void setCellularModem(const QString& equipmentId) override;
    QString dialPrefix() const override;
    CallRecorder& callRecorder() override { return *m_recorder; }
    SecretStore* secrets() override;
    void sipPasswordStored(const QString& password) override;
    int ReadIniInt(const QString& section, const QString& key, int def) const override;
    QString ReadIniString(const QString& section, const QString& key,
                          const QString& def) const override;
    bool WriteIniString(const QString& section, const QString& key, const QString& value) override;
    MsgAnswer MsgBox(const QString& text, MsgButtons buttons = MsgButtons::Ok,
                     MsgIcon icon = MsgIcon::None, const QString& title = AppTitle) override;
    QString AskFileName(FileDialogKind kind, const QString& preset = QString()) override;
    void showProblems(const PhoneFileProblems& problems) override;
    std::optional<ServiceFolderRead> takeFolderReadAhead(const QString& pattern) override;
    bool folderReadAheadFor(const QString& pattern) const override;
    bool whenFolderReadAhead(const QString& pattern, QObject* context,
                             std::function<void()> ready) override;
    std::optional<DecodedBitmap> takeReadAheadBitmap(const QString& path) override;
    int rowsPerColumn() const override { return m_rowsPerColumn; }
    bool alwaysOnTop() const override { return m_alwaysOnTop; }
    bool setAlwaysOnTop(bool on) override;
    bool SetTopmost(QWidget* window, bool on) override;
    void NewServiceFile() override;
    void OpenDialerWindow() override { LoadDialerWindow(FindFreeDialerSlot()); }
    void ShowServiceEditor(Qt::WindowStates state) override;
    void ShowAbout() override;
    void ShowSupport() override;
    void ShowHelp(int context) override;
    void HelpContents() override;
    void ToggleToolbar(QWidget* window) override;
    void ArrangeChildren(Arrangement arrangement) override;
    void closeProgram() override { close(); }
    void EndProgram() override;
    void ShowDialerToolbar(bool visible) override;
    void setBackupAvailable(bool available) override;
    void showBackupPicture(bool available) override;
    void dialerLoaded(int tag) override;
    void dialerClosed(int tag) override;
    void setDialerLoadFailed(bool failed) override { m_dialerLoadFailed = failed; }
    void serviceEditorClosed(ChildForm* editor) override;
    void armHangUp() override;
    bool statusBarShown() const override;
    void ToggleStatusBar() override;
    void showProgress(const QString& text) override;

    // Creates and loads the dialer window of pool entry k (it reads fileToOpen as it loads).
    fmPhone* LoadDialerWindow(int k);
    bool dialerLoadFailed() const { return m_dialerLoadFailed; }
    // Opens the port if it is not open; reports a failure. Used by activation and restore.
    // Once a failure has been told in a message box, and until the line opens, a failure here
    // shows in the status bar only: closing the box activates this window again, and a box
    // each time would keep the user from ever reaching Modem Setup.
    void OpenPortIfNeeded();
    // True once the program has ended or is ending without prompts.
    bool closingDown() const { return m_closingDown; }
    // Rebuilds the menu bar from the active child's menus, or the main window's own.
    void updateMenuBar();
    // The help topic for F1 with the focus on w: the nearest "helpContext" of w and the
    // widgets holding it, a child window's own page counting as its own (0: the contents).
    static int HelpContextAt(const QObject* w);
    // F1 pressed outside the menus: the help at the topic of the focus, or the contents when
    // Help > Contents typed the key.
    void HelpKeyPressed(QObject* receiver);

    void createControls();
    void createMenus();    // menus.cpp
    void connectToolbar(); // menus.cpp
    void connectLine();
    // Makes the line of the kind the one every window uses, and shows its state.
    void useLine(LineKind kind);
    void showLineState();
    void layoutToolbar();
    void placeWindow();
    void onSubWindowActivated(QMdiSubWindow* window);
    void Form_Resize();
    bool Form_QueryUnload();
    void Form_Unload();
    // Closes the line and ends the program.
    void endWithLine();
    void Timer_Timer();
    void showLineProblem(const QString& text);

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
    FileDialogControl dlgGetFile;
    // Hangs up one second after an entry that ends the call.
    ClockTimer* Timer = nullptr;

    // File, Options, Modem and Help.
    FrameMenus* m_menus = nullptr;

    Platform m_platform;
    Pictures m_pictures;
    // Each kind of line made so far, kept once made: a window may still be waiting inside one
    // when the user switches away from it.
    std::vector<std::pair<LineKind, std::unique_ptr<Line>>> m_lines;
    // The voice modem's line, among m_lines from the start.
    ModemLine* m_modem = nullptr;
    // The line in use; one of m_lines.
    Line* m_line = nullptr;
    LineChoice m_lineChoice;
    std::unique_ptr<ClockTimer> m_hangUpTimer;
    CallRecorder* m_recorder = nullptr;
    // The SIP password's store where the platform gives none: this session's memory.
    MemorySecretStore m_sessionSecrets;
    QPointer<SipPasswordKeeper> m_sipPassword;
    LineStatus* m_lineStatus = nullptr;
    QString m_commandLine;
    QString m_fileToOpen;
    StartupReadAhead* m_startup = nullptr;
    QString m_helpFile;
    int m_rowsPerColumn = 0;
    bool m_alwaysOnTop = false;
    QVector<QPointer<fmPhone>> m_dialerWindows;
    QVector<DialerState> m_dialerStates;
    bool m_dialerLoadFailed = false;
    QPointer<ChildForm> m_serviceEditor;
    QPointer<fmCommSettings> m_commSettings;
    bool m_loaded = false;
    bool m_painted = false;         // the window has been drawn once
    bool m_openWhenPainted = false; // the port was asked for before that
    bool m_unloaded = false;
    bool m_closingDown = false;
    // The line has let go of its call (or was never asked to): the program may end.
    bool m_lineDown = true;
    QMetaObject::Connection m_lineShutDown;
    // A problem of the line was shown in a box, and the line has not opened since.
    bool m_lineProblemTold = false;
    // OpenPortIfNeeded is opening the line (not an action of the user's).
    bool m_openingByItself = false;
    // Help > Contents typed F1, which has not arrived yet.
    bool m_contentsAsked = false;
};
