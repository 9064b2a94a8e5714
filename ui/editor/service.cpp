// The service editor's behaviour: what the boxes, check boxes and the outline do, and the
// undo steps they record. The outline operations themselves are in outline.cpp.
#include "ui/editor/service.h"

#include "core/outlinerules.h"
#include "ui/editor/buttons.h"
#include "ui/editor/outlinecheck.h"
#include "ui/editor/outlinedocument.h"
#include "ui/editor/outlinelist.h"
#include "ui/editor/outlinemodel.h"
#include "ui/shell/imagecontrol.h"
#include "ui/shell/mainframe.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QUndoStack>

#include <algorithm>

namespace {
// The numeric value at the start of a text, as the cell number boxes hold it (" 12" is 12,
// anything unreadable 0), kept inside the 16-bit range of ButtonIndex.
int leadingNumber(const QString& text) {
    const QString t = text.trimmed();
    qsizetype end = 0;
    if (end < t.size() && (t[end] == u'-' || t[end] == u'+')) ++end;
    while (end < t.size() && t[end].isDigit())
        ++end;
    bool ok = false;
    const qlonglong value = t.left(end).toLongLong(&ok);
    if (!ok) return 0;
    return int(std::clamp<qlonglong>(value, -32768, 32767));
}

// The editor's shortcuts must beat the text boxes' own key bindings (Ctrl+U clears a line on
// some desktops), as menu accelerators do. Undo and Redo too: the editor's undo covers what
// was typed into the boxes. Cut, Copy and Paste stay the boxes' own while one has the focus.
bool isEditorShortcut(const QKeyEvent* e) {
    const Qt::KeyboardModifiers modifiers = e->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::ControlModifier) {
        switch (e->key()) {
        case Qt::Key_U:
        case Qt::Key_D:
        case Qt::Key_P:
        case Qt::Key_M:
        case Qt::Key_B:
        case Qt::Key_Z:
        case Qt::Key_Y:
            return true;
        default:
            return false;
        }
    }
    if (modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) {
        switch (e->key()) {
        case Qt::Key_Z:
        case Qt::Key_I:
        case Qt::Key_D:
        case Qt::Key_Up:
        case Qt::Key_Down:
            return true;
        default:
            return false;
        }
    }
    return false;
}


// Whether a file holds nothing after its header line: a file whose entries cannot be read
} // namespace

// ---- events ----

void fmService::connectControls() {
    connect(m_ui.lsPrimary, &OutlineList::currentRowChanged, this, [this](int row) {
        if (row >= 0) lsPrimary_Click();
    });
    // A line is edited in the boxes above the outline: a double click, or F2, goes to its
    // description with all of it selected, ready to be typed over.
    const auto editLine = [this] {
        m_ui.txDescription->setFocus();
        m_ui.txDescription->setSelection(0, int(m_ui.txDescription->text().size()));
    };
    connect(m_ui.lsPrimary, &OutlineList::lineDoubleClicked, this, editLine);
    connect(m_ui.lsPrimary, &OutlineList::editPressed, this, editLine);
    connect(m_ui.lsPrimary, &OutlineList::deletePressed, this, &fmService::Delete);
    connect(m_ui.lsPrimary, &OutlineList::branchDropped, this,
            [this](int source, int lineAbove) { DropBranch(source, lineAbove); });
    connect(m_ui.txDescription, &QLineEdit::textChanged, this, [this] { txDescription_Change(); });
    connect(m_ui.txCommand, &QLineEdit::textChanged, this, [this] { txCommand_Change(); });
    connect(m_ui.txService, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_document->storeHeaderValue(HeaderField::Service, text);
    });
    connect(m_ui.txNumber, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_document->storeHeaderValue(HeaderField::Number, text);
    });
    connect(m_ui.txBmpIndex, &QLineEdit::textChanged, this, [this] { txBmpIndex_Change(); });
    connect(m_ui.txButton, &QLineEdit::textChanged, this,
            [this] { showButtonCell(leadingNumber(m_ui.txBmpIndex->text())); });

    for (QLineEdit* box : {m_ui.txService, m_ui.txNumber, m_ui.txDescription, m_ui.txCommand}) {
        box->installEventFilter(this);
        // Edits without a character key (the Delete key, the context menu) count as well;
        // the undo step recorded next has the last word (an edit typed back to the saved
        // text leaves the file unchanged).
        connect(box, &QLineEdit::textEdited, this, [this] { m_document->setModified(true); });
    }
    // What the user types becomes an undo step; it reaches the boxes before their change
    // handlers store it, so the entry still holds the old value here.
    connect(m_ui.txDescription, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (const CommandEntry* entry = entryAt(m_currentEntry))
            recordEntryEdit(EntryField::Description, entry->Description, text);
    });
    connect(m_ui.txCommand, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (const CommandEntry* entry = entryAt(m_currentEntry))
            recordEntryEdit(EntryField::Command, entry->Command, text);
    });
    connect(m_ui.txService, &QLineEdit::textEdited, this,
            [this](const QString& text) { recordHeaderEdit(HeaderField::Service, text); });
    connect(m_ui.txNumber, &QLineEdit::textEdited, this,
            [this](const QString& text) { recordHeaderEdit(HeaderField::Number, text); });

    auto storeCheck = [this](QCheckBox* box, EntryField which) {
        connect(box, &QCheckBox::toggled, this, [this, which](bool on) {
            m_document->storeEntryValue(m_currentEntry, which, on ? 1 : 0);
        });
        // A click has stored its mark already (toggled comes first).
        connect(box, &QCheckBox::clicked, this,
                [this, which](bool on) { recordEntryEdit(which, on ? 0 : 1, on ? 1 : 0); });
        box->installEventFilter(this);
    };
    storeCheck(m_ui.ckHangUp, EntryField::HangUp);
    storeCheck(m_ui.ckBackup, EntryField::Backup);
    storeCheck(m_ui.ckUsePrefix, EntryField::UsePrefix);

    m_ui.lbButton->installEventFilter(this);
    connect(m_ui.imgButton, &ImageControl::clicked, this, &fmService::ShowButtonPicker);
    for (int i = 0; i < 4; ++i)
        connect(m_ui.picOrg[i], &ImageControl::clicked, this,
                [this, i] { OrganizeEntry(OutlineMove(i)); });

    connect(m_ui.btInsert, &QPushButton::clicked, this, &fmService::Insert);
    connect(m_ui.btDelete, &QPushButton::clicked, this, &fmService::Delete);
    connect(m_ui.btCancel, &QPushButton::clicked, this, [this] { close(); });
    connect(m_ui.btUpdate, &QPushButton::clicked, this, [this] {
        if (!ValidateOutline()) return;
        // A Save As that was cancelled leaves the window open, with its changes.
        if (Save() == SaveResult::Saved) close();
    });

    connect(m_ui.txFind, &QLineEdit::returnPressed, this, [this] { FindEntry(true); });
    connect(m_ui.txFind, &QLineEdit::textEdited, this, [this] { m_ui.lbFindStatus->clear(); });
    connect(m_ui.btFindNext, &QPushButton::clicked, this, [this] { FindEntry(true); });
    connect(m_ui.btFindPrevious, &QPushButton::clicked, this, [this] { FindEntry(false); });
    connect(m_ui.btFindClose, &QPushButton::clicked, this, &fmService::HideFindBar);
    m_ui.txFind->installEventFilter(this);

    // The changed flag follows the undo steps: undoing back to the saved state clears it.
    QUndoStack* undoStack = m_document->undoStack();
    connect(undoStack, &QUndoStack::indexChanged, this, [this, undoStack] {
        m_document->setModified(!undoStack->isClean());
        updateUndoItems();
        refreshCheckDialog();
    });
    connect(undoStack, &QUndoStack::cleanChanged, this, [this] { updateUndoItems(); });
}

// The document's changes come from undo steps; the window follows them.
void fmService::connectDocument() {
    connect(m_document, &OutlineDocument::linesAboutToChange, this,
            [this] { m_listSignalsHeld = m_ui.lsPrimary->blockSignals(true); });
    connect(m_document, &OutlineDocument::linesChanged, this,
            [this] { m_ui.lsPrimary->blockSignals(m_listSignalsHeld); });
    connect(m_document, &OutlineDocument::aboutToTakeLines, this, &fmService::beforeLinesTaken);
    connect(m_document, &OutlineDocument::outlineChanged, this, &fmService::afterOutlineChange);
    connect(m_document, &OutlineDocument::entryFieldChanged, this, &fmService::showEntryField);
    connect(m_document, &OutlineDocument::headerFieldChanged, this, &fmService::showHeaderField);
}

// The line to be selected afterwards becomes current first: a current line taken out would
// otherwise pass to a neighbour and then on to it, each change announced to a screen reader.
void fmService::beforeLinesTaken(int row, int count, int selectAfter) {
    OutlineList* list = m_ui.lsPrimary;
    const int current = list->currentRow();
    const int kept = selectAfter < row ? selectAfter : selectAfter + count;
    if (current >= row && current < row + count && kept >= 0 && kept < list->count() &&
        !list->isFoldedAway(kept))
        list->setCurrentRow(kept);
}

void fmService::afterOutlineChange(int row) {
    if (m_document->entryCount() == 0) {
        SetEditState(false);
        selectLine(-1);
        return;
    }
    if (m_ui.lbDescription->isHidden()) SetEditState(true);
    selectLine(qBound(0, row, m_ui.lsPrimary->count() - 1));
}

bool fmService::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_form && e->type() == QEvent::Resize) layoutForm();
    const bool textBox = watched == m_ui.txService || watched == m_ui.txNumber ||
                         watched == m_ui.txDescription || watched == m_ui.txCommand;
    if (textBox && e->type() == QEvent::ShortcutOverride &&
        isEditorShortcut(static_cast<QKeyEvent*>(e))) {
        e->ignore();
        return true;
    }
    if (textBox && e->type() == QEvent::KeyPress && !static_cast<QKeyEvent*>(e)->text().isEmpty() &&
        !static_cast<QLineEdit*>(watched)->isReadOnly())
        m_document->setModified(true);
    if (watched == m_ui.txFind && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
        HideFindBar();
        return true;
    }
    if (e->type() == QEvent::FocusIn &&
        (watched == m_ui.ckHangUp || watched == m_ui.ckBackup || watched == m_ui.ckUsePrefix))
        m_document->setModified(true);
    if (watched == m_ui.lbButton && e->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
        ShowButtonPicker();
    return ChildForm::eventFilter(watched, e);
}

void fmService::Form_Activate() {
    main()->ShowDialerToolbar(false);
}

void fmService::lsPrimary_Click() {
    m_currentEntry = lineItemData(m_ui.lsPrimary->currentRow());
    ++m_editGeneration;
    const CommandEntry* stored = entryAt(m_currentEntry);
    if (!stored) return;
    // The boxes store what they are given back into the entry: work from a copy.
    const CommandEntry entry = *stored;
    const QScopedValueRollback<bool> loading(m_loadingFields, true);
    showEntryText(m_ui.txDescription, entry.Description);
    showEntryText(m_ui.txCommand, entry.Command);
    m_ui.ckHangUp->setChecked(entry.HangUp != 0);
    m_ui.ckBackup->setChecked(entry.Backup != 0);
    m_ui.ckUsePrefix->setChecked(entry.UsePrefix != 0);
    showButtonCell(entry.ButtonIndex);
}

void fmService::showEntryText(QLineEdit* box, const QString& text) {
    const bool tooLong = text.size() > box->maxLength();
    box->setReadOnly(tooLong);
    box->setToolTip(tooLong
                        ? tr("This text is too long to be changed here; the file keeps it whole.")
                        : QString());
    box->setText(tooLong ? text.left(box->maxLength()) : text);
}

void fmService::txDescription_Change() {
    if (!m_loadingFields)
        m_document->storeEntryValue(m_currentEntry, EntryField::Description,
                                    m_ui.txDescription->text());
    rebuildSelectedLine();
}

void fmService::txCommand_Change() {
    if (!m_loadingFields)
        m_document->storeEntryValue(m_currentEntry, EntryField::Command, m_ui.txCommand->text());
    rebuildSelectedLine();
}

// From the entry rather than the boxes: a box may show only the start of a long text.
void fmService::rebuildSelectedLine() {
    const int row = m_ui.lsPrimary->currentRow();
    const CommandEntry* entry = entryAt(m_currentEntry);
    if (row < 0 || !entry) return;
    m_ui.lsPrimary->outline()->setLineText(
        row, RebuiltLineText(entry->Level, entry->Description, entry->Command));
}

void fmService::recordEntryEdit(EntryField field, const QVariant& oldValue,
                                const QVariant& newValue) {
    const int row = m_ui.lsPrimary->currentRow();
    const CommandEntry* entry = entryAt(m_currentEntry);
    if (row < 0 || !entry || oldValue == newValue) return;
    CommandEntry changed = *entry;
    SetEntryField(changed, field, newValue);
    const QString oldText = m_ui.lsPrimary->lineText(row);
    const bool text = field == EntryField::Description || field == EntryField::Command;
    const QString newText =
        text ? RebuiltLineText(changed.Level, changed.Description, changed.Command) : oldText;
    m_document->undoStack()->push(new EntryFieldCommand(m_document, row, field, oldValue, newValue,
                                                        oldText, newText, m_editGeneration));
}

void fmService::recordHeaderEdit(HeaderField field, const QString& newValue) {
    const ServiceHeader& header = m_document->header();
    const QString& old = field == HeaderField::Service ? header.Service : header.Number;
    if (old == newValue) return;
    m_document->undoStack()->push(
        new HeaderFieldCommand(m_document, field, old, newValue, m_editGeneration));
}

void fmService::showEntryField(int row, EntryField field) {
    const CommandEntry* entry = entryOfLine(row);
    if (!entry) return;
    if (row != m_ui.lsPrimary->currentRow()) {
        selectLine(row);
        return;
    }
    // Only a box that differs is set: setting a box moves its cursor to the end.
    const QScopedValueRollback<bool> loading(m_loadingFields, true);
    switch (field) {
    case EntryField::Description:
        if (m_ui.txDescription->text() != entry->Description)
            showEntryText(m_ui.txDescription, entry->Description);
        break;
    case EntryField::Command:
        if (m_ui.txCommand->text() != entry->Command) showEntryText(m_ui.txCommand, entry->Command);
        break;
    case EntryField::HangUp:
        m_ui.ckHangUp->setChecked(entry->HangUp != 0);
        break;
    case EntryField::Backup:
        m_ui.ckBackup->setChecked(entry->Backup != 0);
        break;
    case EntryField::UsePrefix:
        m_ui.ckUsePrefix->setChecked(entry->UsePrefix != 0);
        break;
    case EntryField::ButtonIndex:
        showButtonCell(entry->ButtonIndex);
        break;
    }
}

void fmService::showHeaderField(HeaderField field, const QString& value) {
    QLineEdit* box = field == HeaderField::Service ? m_ui.txService : m_ui.txNumber;
    if (box->text() != value) box->setText(value);
}

void fmService::txBmpIndex_Change() {
    const int cell = leadingNumber(m_ui.txBmpIndex->text());
    showButtonCell(cell);
    m_document->storeEntryValue(m_currentEntry, EntryField::ButtonIndex, cell);
}

void fmService::chooseButtonCell(const QString& text) {
    const CommandEntry* entry = entryAt(m_currentEntry);
    const int old = entry ? entry->ButtonIndex : 0;
    if (m_ui.txBmpIndex->text() == text)
        txBmpIndex_Change();
    else
        m_ui.txBmpIndex->setText(text);
    if (entry) recordEntryEdit(EntryField::ButtonIndex, old, int(entry->ButtonIndex));
}

void fmService::showButtonCell(int cell) {
    QPixmap picture = m_clipButtons.graphicCell(ShownButtonCell(cell, m_buttonCells));
    const QSize room = m_ui.imgButton->size();
    if (!picture.isNull() && (picture.width() > room.width() || picture.height() > room.height()))
        picture = picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_ui.imgButton->setPicture(picture);
}

fmButtons* fmService::buttonPicker() const {
    return m_buttonPicker;
}

OutlineCheckDialog* fmService::checkDialog() const {
    return m_checkDialog;
}

const CommandEntry* fmService::entryAt(int slot) const {
    return m_document->entryAt(slot);
}

int fmService::lineItemData(int row) const {
    return m_ui.lsPrimary->itemData(row);
}

const CommandEntry* fmService::entryOfLine(int row) const {
    return entryAt(lineItemData(row));
}

void fmService::ShowButtonPicker() {
    if (!m_buttonPicker) {
        m_buttonPicker = new fmButtons(this);
        m_buttonPicker->Form_Load();
    }
    m_buttonPicker->show();
    m_buttonPicker->raise();
    m_buttonPicker->activateWindow();
    main()->SetTopmost(m_buttonPicker, true);
    m_document->setModified(true);
}
