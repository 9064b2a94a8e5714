#pragma once
// fmPhone: a dialer window. It lists the services of the phone files it was opened on, shows
// the chosen service's number with a telephone keypad, and shows one menu of the service at a
// time as picture buttons; clicking them sends the entries' touch tones.
#include "shell/childform.h"
#include "dialer/convert.h"
#include "phonefile/phonefile.h"
#include "platform/picturestrip.h"

#include <QPixmap>
#include <QPointer>
#include <QVector>

class QLineEdit;
class QMenu;
class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class ImageControl;
class Line;

class fmPhone : public ChildForm {
    Q_OBJECT
public:
    fmPhone(MainFrame* main, int tag);
    // Loading: runs once the window has been added to the main window.
    void Form_Load();
    QList<QMenu*> formMenus() const override;
    void Form_Activate() override;
    QAction* toolbarItem() const override { return mnuToolbar; }
    QAction* backupItem() const override { return mnuBackup; }

    // ---- procedures ----
    // Loads the service of the item chosen in cbService.
    void cbService_Click();
    // Makes exactly n entry-button pairs available; pairs are created on demand and kept.
    void SetButtonCount(int n);
    // Shows entry e in pair k at the pair's place in the columns.
    void PlaceEntry(int e, int k);
    // Lays the menu reached from entry p in direction d out in the entry buttons.
    void ShowMenu(int p, int d);
    // One menu level up (Options > Backup, Ctrl+B, the toolbar's back button).
    void Backup();
    // A click on the entry button of pair k.
    void ActivateEntry(int k);
    void pbKeyPad_Click(int x);
    // A character typed while a keypad key has the focus.
    void pbKeyPad_KeyPress(QChar key);
    void picAccept_Click();
    void picDelete_Click();
    void mnuReset_Click();
    // Pick Up / Hang Up: dials the number box, or ends the call.
    void ToggleHook();
    void SaveAs();
    void EditCurrent();
    void AlwaysOnTop();
    // Follows the main window's line: its menus show that line's state. Run again when the
    // main window takes another line.
    void connectLine();

    // ---- data ----
    int tag;
    QVector<ServiceHeader> headers;
    int currentHeader = 0;
    QVector<CommandEntry> entries;
    int entryCount = 0;
    ConversionTable conversion;
    int loadedButtons = 1;
    int visibleButtons = 0;
    int lastShownEntry = 0;
    int lastMouseButton = 0;
    QString savedNumber;

    // ---- controls ----
    QLabel* Label1 = nullptr;
    QComboBox* cbService = nullptr;
    QVector<QPushButton*> pbKeyPad;
    QLineEdit* txNumber = nullptr;
    ImageControl* picDelete = nullptr;
    ImageControl* picAccept = nullptr;
    QVector<ImageControl*> picButton;
    QVector<QLabel*> lblDescription;
    PictureStrip clipButtons;
    // The client area; it scrolls when the entry buttons do not fit.
    QScrollArea* scroller = nullptr;
    QWidget* content = nullptr;

    // ---- menus ----
    QMenu* mnuEdit = nullptr;
    QAction* mnuCurrent = nullptr;
    QMenu* mnuOptions = nullptr;
    QAction* mnuToolbar = nullptr;
    QAction* mnuBackup = nullptr;
    QAction* mnuAlwaysTop = nullptr;
    QAction* mnuStatusBar = nullptr;
    QMenu* mnuModem = nullptr;
    QAction* mnuReceiver = nullptr;
    QAction* mnuReset = nullptr;
    QAction* mnuSetup = nullptr;
    QAction* mnuSpeaker = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void createControls();
    void createNumberBox();
    void createKeypad();
    void createMenus();
    void createFileMenu();
    void createOptionsMenus();
    void createPair(int k);
    void loadButtonStrip(const QString& buttonFile);
    void updateContentSize();
    QPixmap cellPicture(int index) const;
    // The entry index a picture's tag names, or -1.
    int entryOfPair(int k) const;
    void picButton_MouseDown(int k, Qt::MouseButton button);
    void picButton_MouseUp(int k);
    void txNumber_GotFocus();
    bool descriptionEvent(int k, QEvent* e);
    bool keypadEvent(int x, QEvent* e);

    // The line the menus follow.
    QPointer<Line> m_line;
    // The cells of clipButtons, cut once per strip so that placing a button copies nothing.
    QVector<QPixmap> m_cells;
    // Bumped whenever another service is loaded: an activation that waited for the modem
    // while the service changed must not go on with the old service's entries.
    quint64 m_serviceGeneration = 0;
    // Width and height the placed entry buttons need, in twips.
    int m_pairsRight = 0;
    int m_pairsBottom = 0;
    // The description pressed last (a release over it clicks), -1 after a double-click.
    int m_pressedDescription = -1;
};
