#pragma once
// fmService: the service editor, the one window in which a phone file is created and changed.
// It shows the file's service name and number, the fields of the selected entry, a bar of
// four arrows that reshape the outline, and the outline itself, one line per entry.
#include "shell/childform.h"
#include "phonefile/phonefile.h"
#include "platform/picturestrip.h"

#include <QPointer>
#include <QVector>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class ImageControl;
class OutlineList;
class fmButtons;

class fmService : public ChildForm, public PhoneFileSaver {
    Q_OBJECT
public:
    explicit fmService(MainFrame* main);
    ~fmService() override;

    // Loading: opens main()->fileToOpen ("New" starts an empty file). Runs again on Open.
    void Form_Load();
    QList<QMenu*> formMenus() const override;
    void Form_Activate() override;

    // ---- the file being edited ----
    QVector<ServiceHeader> headers; // only element 0 is used
    QVector<CommandEntry> entries;  // the store; deleted lines leave their slot behind
    int entryCount = 0;
    int currentEntry = 0;
    bool contentChanged = false;
    int buttonCells = 100;
    PictureStrip clipButtons;

    // ---- controls ----
    QLabel* lbService = nullptr;
    QLineEdit* txService = nullptr;
    QLabel* lbNumber = nullptr;
    QLineEdit* txNumber = nullptr;
    QLabel* lbDescription = nullptr;
    QLineEdit* txDescription = nullptr;
    QLabel* lbCommand = nullptr;
    QLineEdit* txCommand = nullptr;
    QLabel* lbButton = nullptr;
    ImageControl* imgButton = nullptr;
    QCheckBox* ckHangUp = nullptr;
    QCheckBox* ckBackup = nullptr;
    QCheckBox* ckUsePrefix = nullptr;
    QPushButton* btInsert = nullptr;
    QPushButton* btDelete = nullptr;
    OutlineList* lsPrimary = nullptr;
    QWidget* picCmdBar = nullptr;
    ImageControl* picOrg[4] = {};
    QPushButton* btCancel = nullptr;
    QLineEdit* txAlphaConv = nullptr;
    QPushButton* btUpdate = nullptr;
    QLineEdit* txButton = nullptr;
    QLineEdit* txBmpIndex = nullptr;
    QLineEdit* txFileName = nullptr;
    QPointer<fmButtons> buttonPicker;

    // ---- menus ----
    QMenu* mnuFile = nullptr;
    QAction* mnuNew = nullptr;
    QAction* mnuOpen = nullptr;
    QAction* mnuSave = nullptr;
    QAction* mnuSaveAs = nullptr;
    QAction* mnuClose = nullptr;
    QAction* mnuExit = nullptr;
    QMenu* mnuEdit = nullptr;
    QAction* mnuInsert = nullptr;
    QAction* mnuDelete = nullptr;
    QAction* mnuMoveUp = nullptr;
    QAction* mnuMoveDown = nullptr;
    QAction* mnuPromote = nullptr;
    QAction* mnuDemote = nullptr;
    QAction* mnuEditButton = nullptr;

    // ---- procedures ----
    void SetEditState(bool editing);
    // 0 when nothing changed, else the answer: 6 Yes, 7 No, 2 Cancel.
    int AskSaveChanges();
    void LoadIntoEditor();

    enum class SaveResult { Saved, Cancelled, Failed };
    SaveResult Save();
    SaveResult SaveAs();
    void Open();
    void ShowButtonPicker();

    // The outline operations (outline.cpp).
    void AddEntryLine(const CommandEntry& entry, int itemData, int position);
    void Insert();
    void Delete();
    void OrganizeEntry(int i);
    bool ValidateOutline();
    // Selects a line as a click on it would (no line for -1).
    void selectLine(int row);

    // The picker's choice: the cell number as text, applied to the selected entry even when
    // it is the number chosen last.
    void chooseButtonCell(const QString& text);
    // The picture of a cell, limited to the usable cells.
    void showButtonCell(int cell);

    // ---- writing the file ----
    int headerToWrite() const override { return 0; }
    QVector<int> entriesToWrite(int count) const override;
    void afterWrite() override;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void createControls(QWidget* form);
    void createEntryControls(QWidget* form);
    void createCommandBar(QWidget* form);
    void createMenus();
    void createEditMenu();
    void connectControls();
    void setTabOrder();
    void loadFile();
    void loadNewFile();
    // Loads the strip named buttonFile (the text of txButton when empty) from the current
    // folder; with report, a failure is shown and leaves a single cell.
    void loadButtonStrip(bool report, const QString& buttonFile = QString());

    void lsPrimary_Click();
    void txDescription_Change();
    void txCommand_Change();
    void txBmpIndex_Change();
    void rebuildSelectedLine();
    CommandEntry* entryAt(int index);
    int lineItemData(int row) const;

    bool m_closed = false;
    // Where the file being edited was read from: Save writes there even after a file dialog
    // has made another folder the current one.
    QString m_filePath;
};
