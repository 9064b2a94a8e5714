#pragma once
// What a child window may ask of the frame it lives in. The dialer, the editor and the dialogs
// know the main window only through this: they read the shared values and ask for the shared
// commands, and the frame keeps its own state to itself.
#include "core/phonefile.h"
#include "line/linechoice.h"
#include "ui/desktop/dialogs.h"
#include "ui/desktop/platform.h"
#include "ui/shell/pictures.h"

#include <QString>

#include <Qt>
#include <functional>
#include <optional>

class CallRecorder;
class ChildForm;
class Line;
struct Pictures;
class QWidget;
class SecretStore;

inline const QString AppTitle = QStringLiteral("Call Nest");
inline const QString MainCaption = QStringLiteral("Callnest");

// How ArrangeChildren lays out the child windows (the numbers the program has always used).
enum class Arrangement { Cascade = 0, TileVertical = 2, Icons = 3 };

// The two kinds of file-name dialog.
enum class FileDialogKind { Open = 1, SaveAs = 2 };

class MainFrame {
public:
    virtual ~MainFrame() = default;

    // The frame as a window: the parent of message boxes and dialogs.
    virtual QWidget* frameWidget() = 0;
    virtual const Platform& platform() const = 0;
    virtual const Pictures& pictures() const = 0;

    // ---- the line ----
    virtual Line& line() = 0;
    // The line of a kind, made the first time it is asked for with the stored options; the
    // setup dialog reaches the voice modem's this way whichever kind is in use.
    virtual Line* lineOfKind(LineKind kind) = 0;
    // The kind of line in use, as the setup dialog's Line choice shows it.
    virtual LineKind lineKind() const = 0;
    // Stores the kind in CalNst.ini; if it is another kind, the line in use is hung up and
    // closed, a line of the new kind takes its place and every window follows that one.
    virtual void setLineKind(LineKind kind) = 0;
    // The cellular modem to call with, by its equipment identifier (empty: the first voice
    // modem); stored too.
    virtual QString cellularModem() const = 0;
    virtual void setCellularModem(const QString& equipmentId) = 0;
    // Put in front of a service's number and of entries that ask for it.
    virtual QString dialPrefix() const = 0;
    // Writes the call log as the line's calls end; the dialers tell it what they dial and send.
    virtual CallRecorder& callRecorder() = 0;
    // Where the SIP account's password is kept: the desktop's secret store, or memory only.
    virtual SecretStore* secrets() = 0;
    // Setup kept a new password: the SIP line uses it from now on.
    virtual void sipPasswordStored(const QString& password) = 0;

    // ---- settings file ----
    virtual int ReadIniInt(const QString& section, const QString& key, int def) const = 0;
    virtual QString ReadIniString(const QString& section, const QString& key,
                                  const QString& def) const = 0;
    virtual bool WriteIniString(const QString& section, const QString& key,
                                const QString& value) = 0;

    // ---- messages and file names ----
    virtual MsgAnswer MsgBox(const QString& text, MsgButtons buttons = MsgButtons::Ok,
                             MsgIcon icon = MsgIcon::None, const QString& title = AppTitle) = 0;
    // Shows each problem a phone-file procedure reported, in order.
    virtual void showProblems(const PhoneFileProblems& problems) = 0;
    // The chosen full name, or "" when cancelled. preset is the name the dialog starts with.
    virtual QString AskFileName(FileDialogKind kind, const QString& preset = QString()) = 0;

    // ---- program-wide values ----
    // The file name or pattern the next dialer or editor opens as it loads ("New": an empty
    // editor; "": a dialer asks with the Open dialog).
    virtual QString fileToOpen() const = 0;
    virtual void setFileToOpen(const QString& name) = 0;
    // The folder read ahead at start-up, handed over once if it is of pattern in the current
    // folder; otherwise nothing and the dialer reads the files itself.
    virtual std::optional<ServiceFolderRead> takeFolderReadAhead(const QString& pattern) = 0;
    // The first dialer of a start-up: whether the folder of pattern can be read away from the
    // window thread; whenFolderReadAhead starts that reading and returns at once, ready runs
    // on the window thread once it is read, and takeFolderReadAhead then hands it over without
    // waiting. False: nothing is read ahead for pattern, and the dialer reads the files itself.
    // ready is not run once context is gone.
    virtual bool folderReadAheadFor(const QString& pattern) const = 0;
    virtual bool whenFolderReadAhead(const QString& pattern, QObject* context,
                                     std::function<void()> ready) = 0;
    // The button strip read ahead at start-up with that folder, if it is the file at path;
    // otherwise nothing and the dialer reads it itself. Only the first asking can get it.
    virtual std::optional<DecodedBitmap> takeReadAheadBitmap(const QString& path) = 0;
    // Entry buttons per dialer column; 0 when the screen height is not one the program knows.
    virtual int rowsPerColumn() const = 0;
    virtual bool alwaysOnTop() const = 0;
    // Keeps the frame above other windows or not; returns whether it now is.
    virtual bool setAlwaysOnTop(bool on) = 0;
    virtual bool SetTopmost(QWidget* window, bool on) = 0;

    // ---- shared commands ----
    virtual void NewServiceFile() = 0;
    virtual void NewDialerWindow() = 0;
    // A new dialer window on fileToOpen().
    virtual void OpenDialerWindow() = 0;
    virtual void ShowServiceEditor(Qt::WindowStates state) = 0;
    virtual void ShowSetupDialog(bool modal) = 0;
    virtual void ShowAbout() = 0;
    virtual void ShowSupport() = 0;
    // Opens the help at a context number; 0 opens its contents.
    virtual void ShowHelp(int context) = 0;
    // Help > Contents: types F1, which then opens the contents whatever window has the focus.
    virtual void HelpContents() = 0;
    virtual void ToggleToolbar(QWidget* window) = 0;
    virtual void ArrangeChildren(Arrangement arrangement) = 0;
    // The whole program closes as if its close box were clicked (windows may still object).
    virtual void closeProgram() = 0;
    // Ends the program at once: no window is asked anything (the editor's File > Exit).
    virtual void EndProgram() = 0;
    virtual ChildForm* activeChild() const = 0;

    // Hangs up a second from now (an entry that ends the call).
    virtual void armHangUp() = 0;

    // The status bar with the line's state, shown or not (kept in CalNst.ini).
    virtual bool statusBarShown() const = 0;
    virtual void ToggleStatusBar() = 0;

    // Beside the line state in the status bar: what a sequence of the program's own is doing
    // or how it ended ("Going straight to Savings: step 2 of 4"); empty shows nothing.
    virtual void showProgress(const QString& text) = 0;

    // ---- the toolbar's dialer part ----
    virtual void ShowDialerToolbar(bool visible) = 0;
    // The back button: available (its up look) when the shown menu has one above it.
    virtual void setBackupAvailable(bool available) = 0;
    // Only the back button's look, as a window shows its own state again.
    virtual void showBackupPicture(bool available) = 0;

    // ---- the dialer pool ----
    // A dialer's files are listed (its pool entry is taken and clean).
    virtual void dialerLoaded(int tag) = 0;
    // A dialer closes: its pool entry is free again.
    virtual void dialerClosed(int tag) = 0;
    // Set by a dialer whose loading found no phone file to show.
    virtual void setDialerLoadFailed(bool failed) = 0;
    // The editor closes: asking for it again makes a new one.
    virtual void serviceEditorClosed(ChildForm* editor) = 0;
};
