#pragma once
// fmPhone: a dialer window. It lists the services of the phone files it was opened on, shows
// the chosen service's number with a telephone keypad, and shows one menu of the service at a
// time as picture buttons; clicking them sends the entries' touch tones.
//
// The list, the keypad and the number box keep their places at the left; the menu's entries
// are one painted grid in a scroll area of its own to their right, which takes whatever room
// the window gives it. The grid's column is a vertical layout with the search bar above the
// grid (dialer/searchpanel.h). A window too narrow for both side by side (a tiled one) has the
// column below the fixed controls; the window is never smaller than that.
#include "core/clock.h"
#include "core/convert.h"
#include "core/phonefile.h"
#include "ui/dialer/dialerdocument.h"
#include "ui/dialer/phonecontrols.h"
#include "ui/shell/childform.h"

#include <QPixmap>
#include <QPointer>
#include <QVector>

#include <memory>
#include <optional>

class QLineEdit;
class QMenu;
class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class ImageControl;
class EntryGrid;
class Line;
class LineRequest;
class SearchPanel;
class GoStraightRunner;
class fmTiming;
class fmCallLog;
struct SearchHit;
struct CallRecord;
struct GoStraightStep;

class fmPhone : public ChildForm {
    Q_OBJECT
public:
    fmPhone(MainFrame* main, int tag);
    ~fmPhone() override;
    // Loading: runs once the window has been added to the main window.
    void Form_Load();
    QList<QMenu*> formMenus() const override;
    void Form_Activate() override;
    QAction* toolbarItem() const override { return m_ui.mnuToolbar; }
    QAction* backupItem() const override { return m_ui.mnuBackup; }
    int helpContext() const override;
    // The window's slot in the main window's list of dialers.
    int tag() const { return m_tag; }
    // The services listed, the one shown and the menu of it on the grid.
    const DialerDocument& document() const { return m_document; }
    const PhoneControls& controls() const { return m_ui; }
    std::optional<PrintedMenu> menuToPrint() const override;

    // ---- procedures ----
    // Loads the service of the item chosen in cbService.
    void cbService_Click();
    // Shows the menu reached from entry p in direction d in the entry grid.
    void ShowMenu(int p, int d);
    // One menu level up (Options > Backup, Ctrl+B, the toolbar's back button).
    void Backup();
    // A click on pair k of the entry grid: starts its entry's work (SendEntry).
    void ActivateEntry(int k);
    // Pick Up / Hang Up: dials the number box, or ends the call.
    void ToggleHook();
    void SaveAs();
    // Follows the main window's line: its menus show that line's state. Run again when the
    // main window takes another line.
    void connectLine();
    // Makes the service of phone file fileName (a bare name in the current folder) the chosen
    // one, adding it to the list when this dialer did not list it. False when the file cannot
    // be read.
    bool selectService(const QString& fileName);

    // ---- reaching an entry in one step (phonestraight.cpp) ----
    // A left click's work on entry e: its command (prefix and conversion, as always) when send
    // is set, then, once the line is done with it, the hang-up it arms and the menu it leads
    // to; the call log hears of a command sent. The request ends after all that, not ok when
    // the command was to go out and did not. Without a command to send the menu moves at once.
    LineRequest* SendEntry(int e, bool send);
    // Edit > Find (Ctrl+F): the search bar's box.
    void FindEntry();
    // Chooses the hit's service (adding it to the list when this dialer did not list it) and
    // shows the menu that holds the entry, as clicks down to it would, with the focus mark on
    // it. False when the file cannot be read or no longer holds the entry.
    bool ShowSearchHit(const SearchHit& hit);
    void GoStraightToHit(const SearchHit& hit);
    // Dials the service shown and goes straight to entry e (the line must be on hook).
    void GoStraightToEntry(int e);
    // Modem > Go Straight to Entry (Ctrl+G, or the Menu key on the grid): the focused entry.
    void GoStraightToFocused();
    // Modem > Redial (Ctrl+R): the service this dialer called last.
    void Redial();
    // The call log window's requests: the call's service again; its entries again.
    void RedialCall(const CallRecord& call);
    void RepeatCall(const CallRecord& call);
    // Options > Timing; Modem > Call Log.
    void ShowTiming();
    void ShowCallLog();
    GoStraightRunner* goStraight() const;
    fmTiming* timingDialog() const;
    fmCallLog* callLogWindow() const;
    // The grid's keyboard menu (the Menu key, Shift+F10).
    QMenu* entryMenu() const { return m_entryMenu; }

    // The services of the start-up folder are still to come (the window was shown first).
    bool servicesPending() const;
    // How long a window that is never painted (minimised) waits before its folder is read.
    static constexpr int UnpaintedListDelayMs = 500;

signals:
    // The list that came after the window's first paint is in.
    void servicesListed();

protected:
    void closeEvent(QCloseEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Only the window's own controls call these.
    void pbKeyPad_Click(int x);
    // A character typed while a keypad key has the focus.
    void pbKeyPad_KeyPress(QChar key);
    void picAccept_Click();
    void picDelete_Click();
    void mnuReset_Click();
    void EditCurrent();
    void AlwaysOnTop();
    // Pairs per column for a grid area of the given height in pixels: the screen's rows
    // (rowsPerColumn, or the rows a screen of unknown height holds) at the least; a taller
    // area gets as many rows as fit in it whole, room for a horizontal scroll bar kept free.
    int rowsForHeight(int areaHeight) const;

    // The first dialer's list: files matching pattern, read now or taken as read ahead; then
    // their items, the one at selectIndex chosen (-1: none).
    int listFiles(const QString& pattern);
    void takeFiles(int selectIndex);
    void askForFiles();
    // The list of pattern filled after the window's first paint, when the folder is being
    // read ahead; false when it is not.
    bool listLater(const QString& pattern);
    void readLater();
    void fillLater();
    void createControls();
    void createNumberBox();
    void createKeypad();
    void createMenus();
    void createFileMenu();
    void createOptionsMenus();
    void createEntryGrid();
    void loadButtonStrip(const QString& buttonFile);
    QPixmap cellPicture(int index) const;
    // The entry index pair k of the grid shows, or -1.
    int entryOfPair(int k) const;
    void updateGridRows();
    // The size of a new dialer: the one kept in CalNst.ini, else the design size.
    QSize keptSize() const;
    void keepSize();
    void txNumber_GotFocus();
    bool keypadEvent(int x, QEvent* e);
    // Sends a command of this service's phone file (converted: as ConvertCommand gives it;
    // shown: as the file or the number box has it). What the line's gate refuses is said in a
    // message, and a command that is only not on the list a phone file may send is offered
    // to the user to send this once. The request (the main window's: it ends even when this
    // window has closed meanwhile) ends with the command sent or not.
    LineRequest* sendFromFile(const QString& converted, const QString& shown);
    // phonestraight.cpp
    void createStraightControls();
    void createStraightMenus();
    // backups: for each step, the Backup steps taken just before it.
    void startGoStraight(QVector<GoStraightStep> steps, const QString& target,
                         QVector<int> backups = {});
    void dialService();
    void noteCallStart();
    bool entryMenuEvent(QEvent* e);

    int m_tag;
    PhoneControls m_ui;
    DialerDocument m_document;
    // The button the latest press on the grid was made with: a left click sends the entry's
    // command, another button only moves the menu.
    int m_lastMouseButton = 0;
    // What the number box held when it got the focus; the cross puts it back.
    QString m_savedNumber;
    // The line the menus follow.
    QPointer<Line> m_line;
    // The cells of clipButtons, cut once per strip so that placing a button copies nothing.
    QVector<QPixmap> m_cells;
    // The size is kept only once the window has taken its first size.
    bool m_sized = false;
    QPointer<GoStraightRunner> m_runner;
    QPointer<fmTiming> m_timing;
    QPointer<fmCallLog> m_callLog;
    QMenu* m_entryMenu = nullptr;
    // The phone file of the service this dialer dialled last (Redial).
    QString m_lastCalledFile;
    // The number box holds text the program put there (an entry's command, a header's
    // number): it is a phone file's until the user empties the box.
    bool m_numberFromFile = false;
    // Whose savedNumber is.
    bool m_savedNumberFromFile = false;
    // Set while picDelete_Click puts the saved text back: whose it is.
    std::optional<bool> m_restoringNumber;
    // What the box held before its latest change, and whether all of it was selected.
    QString m_lastNumberText;
    bool m_numberAllSelected = false;
    // The keypad is adding the user's own key to the box.
    bool m_keypadTyping = false;
    // The list that follows the first paint: its pattern until it is in, and whether its
    // folder is being read.
    std::optional<ServiceFolderRead> m_readAhead;
    QString m_laterPattern;
    bool m_laterStarted = false;
    std::unique_ptr<ClockTimer> m_laterTimer;
};
