#pragma once
// fmService: the service editor, the one window in which a phone file is created and changed.
// It shows the file's service name and number, the fields of the selected entry, a bar of
// four arrows that reshape the outline, and the outline itself, one line per entry, which
// takes the room the window gives it. Every change of the outline and of the header can be
// undone; a save marks the point at which the file is unchanged.
//
// The file itself is the window's OutlineDocument; the window is in three parts: the form
// (serviceform.cpp: controls, layout, menus), the behaviour (service.cpp: the boxes, the
// selection and the undo steps they record; outline.cpp: the outline operations) and the file
// (servicefile.cpp: loading, saving and when to ask for a save).
#include "ui/desktop/dialogs.h"
#include "ui/desktop/picturestrip.h"
#include "ui/editor/editcommands.h"
#include "ui/editor/outlinedocument.h"
#include "ui/editor/serviceform.h"
#include "ui/shell/childform.h"

#include <QHash>
#include <QPointer>
#include <QRect>

class QScrollArea;
class OutlineCheckDialog;
class fmButtons;

class fmService : public ChildForm {
    Q_OBJECT
public:
    explicit fmService(MainFrame* main);
    ~fmService() override;

    // Loading: opens main()->fileToOpen ("New" starts an empty file). Runs again on Open.
    void Form_Load();
    QList<QMenu*> formMenus() const override;
    void Form_Activate() override;
    std::optional<PrintedMenu> menuToPrint() const override;

    // ---- what the window shows ----
    OutlineDocument* document() const { return m_document; }
    const ServiceControls& controls() const { return m_ui; }
    // The store slot of the selected line's entry.
    int currentEntry() const { return m_currentEntry; }
    // The button strip of the file and how many of its cells can be chosen.
    const PictureStrip& buttonStrip() const { return m_clipButtons; }
    int buttonCells() const { return m_buttonCells; }
    fmButtons* buttonPicker() const;
    OutlineCheckDialog* checkDialog() const;

    // ---- the file ----
    // 0 when nothing changed, else the answer: 6 Yes, 7 No, 2 Cancel.
    MsgAnswer AskSaveChanges();
    enum class SaveResult { Saved, Cancelled, Failed };
    SaveResult Save();
    SaveResult SaveAs();
    void Open();

    // ---- the outline operations (outline.cpp) ----
    // Insert, Delete and the four arrows of OrganizeEntry keep their single-line meaning; the
    // branch operations take a line with its sub-entries.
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

    // ---- the button picture ----
    void ShowButtonPicker();
    // The picker's choice: the cell number as text, applied to the selected entry even when
    // it is the number chosen last.
    void chooseButtonCell(const QString& text);

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // ---- the form (serviceform.cpp) ----
    void createControls(QWidget* form);
    void createEntryControls(QWidget* form);
    void createCommandBar(QWidget* form);
    void createFindBar(QWidget* form);
    void createMenus();
    void createEditMenu();
    void setTabOrder();
    void layoutForm();
    int labelSpare() const;
    QSize leastFormSize() const;
    // The form's least size anew (the find bar shown or hidden), and the form laid out.
    void updateLeastSize();
    void restoreSize();
    void storeSize();
    void updateUndoItems();
    void SetEditState(bool editing);

    // ---- the behaviour (service.cpp) ----
    void connectControls();
    void connectDocument();
    // After a step: the entry area shown or hidden by the line count, and row (limited to
    // the lines there are) selected.
    void afterOutlineChange(int row);
    // Before a step takes lines out: the line to be selected afterwards becomes current.
    void beforeLinesTaken(int row, int count, int selectAfter);
    void showEntryField(int row, EntryField field);
    void showHeaderField(HeaderField field, const QString& value);
    void refreshCheckDialog();
    QVector<CommandEntry> branchEntries(int row) const;
    void recordEntryEdit(EntryField field, const QVariant& oldValue, const QVariant& newValue);
    void recordHeaderEdit(HeaderField field, const QString& newValue);
    // Shows an entry's text in its box; a text longer than the box holds is shown read-only,
    // so that it is never cut by editing.
    void showEntryText(QLineEdit* box, const QString& text);
    // The picture of a cell, limited to the usable cells.
    void showButtonCell(int cell);
    void lsPrimary_Click();
    void txDescription_Change();
    void txCommand_Change();
    void txBmpIndex_Change();
    void rebuildSelectedLine();
    const CommandEntry* entryAt(int slot) const;
    const CommandEntry* entryOfLine(int row) const;
    int lineItemData(int row) const;

    // ---- the file (servicefile.cpp) ----
    void loadFile();
    void loadNewFile();
    // Shows the entries and header just read into the document.
    void LoadIntoEditor();
    // Reads the entries of a listed file; false, with the message to show, when the file
    // cannot be opened or is not a phone file.
    // An exactly written file is read as its lines (raw), any other into read.
    bool readEntries(const QString& fileName, RawCommandEntries& raw, QVector<CommandEntry>& read,
                     QString& problem);
    // WritePhoneFile with its problems shown.
    bool writeFile(const QString& name);
    // Before a save: the characters the file cannot hold, and whether to save them as "?".
    bool confirmUnstorable();
    // The file is as saved (or its changes were let go).
    void markUnchanged();
    // Loads the strip named buttonFile (the text of txButton when empty) from the current
    // folder; with report, a failure is shown and leaves a single cell.
    void loadButtonStrip(bool report, const QString& buttonFile = QString());
    // What a new file starts with.
    static ServiceHeader newFileHeader();
    // "Services", or "Services — " and the file name once the file has one.
    QString caption() const;
    // The file's name, or "Services" for a new file: what the save prompt names.
    QString documentName() const;

    OutlineDocument* m_document;
    ServiceControls m_ui;
    PictureStrip m_clipButtons;
    int m_buttonCells = 100;
    int m_currentEntry = 0;
    QPointer<fmButtons> m_buttonPicker;
    QPointer<OutlineCheckDialog> m_checkDialog;
    bool m_closed = false;
    // Set while a line's fields are put into the boxes: their change handlers then leave the
    // entry alone (a box holds at most 32767 characters, the entry may hold more).
    bool m_loadingFields = false;
    // The outline list's own signals, held while the document changes its lines.
    bool m_listSignalsHeld = false;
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
