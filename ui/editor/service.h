#pragma once
// fmService: the service editor, the one window in which a phone file is created and changed.
// It shows the file's service name and number, the fields of the selected entry, a bar of
// four arrows that reshape the outline, and the outline itself, one line per entry, which
// takes the room the window gives it. Every change of the outline and of the header can be
// undone; a save marks the point at which the file is unchanged.
#include "ui/desktop/dialogs.h"
#include "ui/shell/childform.h"
#include "ui/editor/editcommands.h"
#include "core/phonefile.h"
#include "ui/desktop/picturestrip.h"

#include <QHash>
#include <QPointer>
#include <QRect>
#include <QVector>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QUndoStack;
class ImageControl;
class OutlineCheckDialog;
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
    std::optional<PrintedMenu> menuToPrint() const override;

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
    // The find bar below the outline, shown by Edit > Find.
    QWidget* findBar = nullptr;
    QLineEdit* txFind = nullptr;
    QPushButton* btFindNext = nullptr;
    QPushButton* btFindPrevious = nullptr;
    QPushButton* btFindClose = nullptr;
    QLabel* lbFindStatus = nullptr;
    QPointer<OutlineCheckDialog> checkDialog;
    QUndoStack* undoStack = nullptr;

    // ---- menus ----
    QMenu* mnuEdit = nullptr;
    QAction* mnuInsert = nullptr;
    QAction* mnuDelete = nullptr;
    QAction* mnuMoveUp = nullptr;
    QAction* mnuMoveDown = nullptr;
    QAction* mnuPromote = nullptr;
    QAction* mnuDemote = nullptr;
    QAction* mnuEditButton = nullptr;
    QAction* mnuUndo = nullptr;
    QAction* mnuRedo = nullptr;
    QAction* mnuInsertSub = nullptr;
    QAction* mnuMoveBranchUp = nullptr;
    QAction* mnuMoveBranchDown = nullptr;
    QAction* mnuDuplicate = nullptr;
    QAction* mnuCut = nullptr;
    QAction* mnuCopy = nullptr;
    QAction* mnuPaste = nullptr;
    QAction* mnuFind = nullptr;
    QAction* mnuFindNext = nullptr;
    QAction* mnuFindPrevious = nullptr;
    QAction* mnuCheckOutline = nullptr;

    // ---- procedures ----
    void SetEditState(bool editing);
    // 0 when nothing changed, else the answer: 6 Yes, 7 No, 2 Cancel.
    MsgAnswer AskSaveChanges();
    void LoadIntoEditor();

    enum class SaveResult { Saved, Cancelled, Failed };
    SaveResult Save();
    SaveResult SaveAs();
    void Open();
    void ShowButtonPicker();

    // The outline operations (outline.cpp). Insert, Delete and the four arrows of
    // OrganizeEntry keep their single-line meaning; the branch operations take a line with
    // its sub-entries.
    void Insert();
    void Delete();
    void OrganizeEntry(OutlineMove move);
    bool ValidateOutline();
    // A "New Command" line one level below the selected one, directly after it.
    void InsertSubEntry();
    // The selected branch past the neighbouring branch of its level, within its parent.
    void MoveBranch(bool up);
    // A copy of the selected branch directly after it.
    void DuplicateBranch();
    // The selected branch onto the clipboard as phone-file entry lines (Cut takes it out).
    void CopyBranch();
    void CutBranch();
    // The clipboard's entry lines directly after the selected line, the first at its level.
    // Text that is not entry lines gives a message and changes nothing.
    void PasteBranch();
    // The branch dragged from sourceRow goes into the gap below the shown line lineAbove
    // (after its folded sub-entries if it is folded; -1 is the top): as a sub-entry of
    // lineAbove when the line below the gap is one, else at lineAbove's level. A drop into
    // its own branch or into the gap next to it changes nothing.
    void DropBranch(int sourceRow, int lineAbove);
    // The next (or previous) line whose description or command holds the find text,
    // ignoring case and accents, going round the end. False when none does.
    bool FindEntry(bool forward);
    void ShowFindBar();
    void HideFindBar();
    // Lists every entry that is indented too far in the Check Outline window.
    void CheckOutline();
    // Selects a line as a click on it would (no line for -1).
    void selectLine(int row);
    // "Services", or "Services — " and the file name once the file has one.
    QString caption() const;
    // The file's name, or "Services" for a new file: what the save prompt names.
    QString documentName() const;

    // ---- the changes the undo steps make (editcommands.cpp) ----
    // Puts lines in at row; each entry takes a new store slot.
    void insertRecords(int row, const QVector<OutlineRecord>& records);
    // Takes count lines out at row; their entries stay in the store. selectAfter is the line
    // (counted after the change) that the step selects next.
    QVector<OutlineRecord> takeRecords(int row, int count, int selectAfter);
    void moveLines(const LineMove& move);
    // New levels and line texts for the lines from first on.
    void setLineLevels(int first, const QVector<qint16>& levels, const QStringList& texts);
    void setEntryField(int row, EntryField field, const QVariant& value, const QString& text);
    void setHeaderField(HeaderField field, const QString& value);
    // After a step: the entry area shown or hidden by the line count, and row (limited to
    // the lines there are) selected.
    void afterOutlineChange(int row);
    const CommandEntry* entryOfLine(int row);
    QString lsPrimaryLineText(int row) const;
    int lsPrimaryCount() const;

    // The picker's choice: the cell number as text, applied to the selected entry even when
    // it is the number chosen last.
    void chooseButtonCell(const QString& text);
    // The picture of a cell, limited to the usable cells.
    void showButtonCell(int cell);

    // ---- writing the file ----
    int headerToWrite() const override { return 0; }
    QVector<int> entriesToWrite(int count) const override;
    // WritePhoneFile with its problems shown.
    bool writeFile(const QString& name);
    void afterWrite() override;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void createControls(QWidget* form);
    void createEntryControls(QWidget* form);
    void createCommandBar(QWidget* form);
    void createFindBar(QWidget* form);
    void createMenus();
    void createEditMenu();
    void connectControls();
    void setTabOrder();
    void loadFile();
    void loadNewFile();
    // Reads the entries of a listed file; false, with the message to show, when the file
    // cannot be opened or is not a phone file.
    bool readEntries(const QString& fileName, QVector<CommandEntry>& read, QString& problem);
    // Before a save: the characters the file cannot hold, and whether to save them as "?".
    bool confirmUnstorable();
    // The file is as saved (or its changes were let go).
    void markUnchanged();
    void layoutForm();
    int labelSpare() const;
    QSize leastFormSize() const;
    // The form's least size anew (the find bar shown or hidden), and the form laid out.
    void updateLeastSize();
    void restoreSize();
    void storeSize();
    void updateUndoItems();
    void refreshCheckDialog();
    QVector<CommandEntry> branchEntries(int row);
    void recordEntryEdit(EntryField field, const QVariant& oldValue, const QVariant& newValue);
    void recordHeaderEdit(HeaderField field, const QString& newValue);
    // Shows an entry's text in its box; a text longer than the box holds is shown read-only,
    // so that it is never cut by editing.
    void showEntryText(QLineEdit* box, const QString& text);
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
    // Set while a line's fields are put into the boxes: their change handlers then leave the
    // entry alone (a box holds at most 32767 characters, the entry may hold more).
    bool m_loadingFields = false;
    // Grows with every selection: typing merges into one undo step only on the same line.
    int m_editGeneration = 0;
    bool m_sized = false;
    QWidget* m_form = nullptr;
    QScrollArea* m_scroller = nullptr;
    // Where the design puts the controls that move as the window is narrowed or widened.
    QHash<QWidget*, QRect> m_designPlaces;
    // Where the file being edited was read from: Save writes there even after a file dialog
    // has made another folder the current one.
    QString m_filePath;
};
