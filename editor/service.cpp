/*
 * Holds one phone file in memory while its outline is edited, and moves it between the disk, the
 * store and the controls. Form_Load fills headers and entries, and LoadIntoEditor puts them into
 * the outline and the text boxes. An outline line carries the index of its entry as item data;
 * selecting the line copies that index to currentEntry, and from then on the boxes write what they
 * hold straight back into that entry. What is written to disk, and in which order, is read from
 * the outline and not from the store. Edits set contentChanged, a successful save clears it, and
 * Open and closeEvent consult it before the file is given up.
 */
#include "editor/service.h"

#include "shell/imagecontrol.h"
#include "shell/listtargets.h"
#include "shell/mainframe.h"
#include "shell/pictures.h"
#include "shell/menuitem.h"
#include "shell/twips.h"
#include "editor/buttons.h"
#include "editor/outline.h"
#include "editor/outlinelist.h"
#include "platform/dialogs.h"
#include "platform/keytyper.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>

#include <algorithm>

namespace {
constexpr int FormWidth = 6165, FormHeight = 6030;
// Room for every control: the right and bottom edges of the outline list plus its margin.
constexpr int ClientWidth = 6015, ClientHeight = 5580;
constexpr int OutlineTabStop = 125; // dialog units
// Doubles as a marker: Form_Load starts an empty file when asked for this name, and Save turns to
// SaveAs while the header still bears it.
const QString NewFileName = QStringLiteral("New");
const QString DesignCaption = QStringLiteral("Services");

// The numeric value at the start of a text, as the cell number boxes hold it (" 12" is 12,
// anything unreadable 0), kept inside the 16-bit range of ButtonIndex.
int leadingNumber(const QString& text) {
    const QString t = text.trimmed();
    qsizetype end = 0;
    if (end < t.size() && (t[end] == u'-' || t[end] == u'+')) ++end;
    while (end < t.size() && t[end].isDigit())
        ++end;
    // Without a digit the conversion fails and the result is 0, so an empty text and a lone "-"
    // both give 0. "12abc" stops at end = 2 and gives 12, while "40000" is cut to 32767.
    bool ok = false;
    const qlonglong value = t.left(end).toLongLong(&ok);
    if (!ok) return 0;
    return int(std::clamp<qlonglong>(value, -32768, 32767));
}

// Both the constructor and loadNewFile start from this header, so headers has its element 0 from
// the beginning. The handlers of txService and txNumber rely on that, as they write to headers[0]
// without a check.
ServiceHeader newFileHeader() {
    ServiceHeader header;
    header.FileName = NewFileName;
    header.AlphaFile = QStringLiteral("standard.abc");
    header.ButtonFile = QStringLiteral("buttons.bmp");
    return header;
}

// The editor's shortcuts must beat the text boxes' own key bindings (Ctrl+U clears a line on
// some desktops), as menu accelerators do.
bool isEditorShortcut(const QKeyEvent* e) {
    // The modifiers must match exactly, so Ctrl+Shift+U is left to the text box.
    if (e->modifiers() != Qt::ControlModifier) return false;
    switch (e->key()) {
    // These are the keys createEditMenu hands out. A shortcut added there has to be added here
    // too, or a focused text box may take the key for itself.
    case Qt::Key_U:
    case Qt::Key_D:
    case Qt::Key_P:
    case Qt::Key_M:
    case Qt::Key_B:
        return true;
    default:
        return false;
    }
}
// The form becomes the parent and so the owner of the label, as with the other make functions;
// nothing made here is deleted by hand.
QLabel* makeLabel(QWidget* form, const char* name, const QString& caption, QRect at) {
    auto* l = new QLabel(caption, form);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(at);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QLineEdit* makeTextBox(QWidget* form, const char* name, QRect at, const QString& text = {}) {
    auto* t = new QLineEdit(text, form);
    t->setObjectName(QLatin1String(name));
    t->setGeometry(at);
    return t;
}

// Works for a class whose constructor takes a caption and a parent, such as QPushButton and
// QCheckBox.
template <typename Button>
Button* makeButton(QWidget* form, const char* name, const QString& caption, QRect at) {
    auto* b = new Button(caption, form);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(at);
    return b;
}
} // namespace

fmService::fmService(MainFrame* main) : ChildForm(main) {
    setObjectName(QStringLiteral("fmService"));
    setProperty("helpContext", 400); // F1 in the editor: its own help page
    setWindowTitle(DesignCaption);
    setFont(QFont(QStringLiteral("Arial")));
    auto* form = new QWidget;
    // The outline list ends at 120 + 5775 = 5895 across and 3480 + 1980 = 5460 down; a margin of
    // 120 on each side makes 6015 by 5580. Moving or enlarging the list means changing these
    // constants as well.
    form->setMinimumSize(twipsSize(ClientWidth, ClientHeight));
    createControls(form);
    setWidget(form);
    createMenus();
    // Needs the finished controls. The default texts were given to the boxes before this point, so
    // they raise no handler, and headers can still be filled last.
    connectControls();
    setTabOrder();
    headers = {newFileHeader()};
}

fmService::~fmService() = default;

// ---- controls ----

void fmService::createControls(QWidget* form) {
    lbService =
        makeLabel(form, "lbService", QStringLiteral("&Service:"), twipsRect(120, 240, 1335, 255));
    txService = makeTextBox(form, "txService", twipsRect(1560, 120, 2895, 375));
    lbNumber =
        makeLabel(form, "lbNumber", QStringLiteral("&Number:"), twipsRect(120, 720, 1335, 255));
    txNumber = makeTextBox(form, "txNumber", twipsRect(1560, 600, 2895, 375));
    // An access key in a label's caption moves the focus to its buddy: Alt+S leads to txService.
    lbService->setBuddy(txService);
    lbNumber->setBuddy(txNumber);
    createEntryControls(form);

    btInsert = makeButton<QPushButton>(form, "btInsert", QStringLiteral("&Insert"),
                                       twipsRect(3480, 3000, 1095, 375));
    btInsert->setProperty("helpContext", 421);
    btDelete = makeButton<QPushButton>(form, "btDelete", QStringLiteral("&Delete"),
                                       twipsRect(4680, 3000, 1095, 375));
    btDelete->setProperty("helpContext", 422);
    lsPrimary = new OutlineList(form);
    lsPrimary->setObjectName(QStringLiteral("lsPrimary"));
    lsPrimary->setGeometry(twipsRect(120, 3480, 5775, 1980));
    lsPrimary->setAccessibleName(tr("Outline"));
    createCommandBar(form);
    lsPrimary->raise(); // the list's top edge overlaps the bar, as designed

    btCancel = makeButton<QPushButton>(form, "btCancel", QStringLiteral("&Close"),
                                       twipsRect(4560, 600, 1335, 375));
    btUpdate = makeButton<QPushButton>(form, "btUpdate", QStringLiteral("&OK"),
                                       twipsRect(4560, 120, 1335, 375));
    txAlphaConv = makeTextBox(form, "txAlphaConv", twipsRect(4560, 1440, 1335, 375),
                              QStringLiteral("standard.abc"));
    txButton = makeTextBox(form, "txButton", twipsRect(4560, 1800, 1335, 375),
                           QStringLiteral("buttons.bmp"));
    txBmpIndex =
        makeTextBox(form, "txBmpIndex", twipsRect(5520, 2280, 375, 375), QStringLiteral("0"));
    txFileName = makeTextBox(form, "txFileName", twipsRect(4560, 1080, 1335, 375),
                             QStringLiteral("filename.txt"));
    // These boxes serve as storage, not for typing. A new text in txBmpIndex or txButton still
    // raises textChanged, and that is what redraws the button picture.
    for (QLineEdit* hidden : {txAlphaConv, txButton, txBmpIndex, txFileName})
        hidden->hide();
}

void fmService::createEntryControls(QWidget* form) {
    lbDescription = makeLabel(form, "lbDescription", QStringLiteral("&Description:"),
                              twipsRect(120, 1320, 1335, 255));
    txDescription = makeTextBox(form, "txDescription", twipsRect(1560, 1200, 2895, 375));
    lbCommand =
        makeLabel(form, "lbCommand", QStringLiteral("&Command:"), twipsRect(120, 1800, 1335, 255));
    txCommand = makeTextBox(form, "txCommand", twipsRect(1560, 1680, 2895, 375));
    lbDescription->setBuddy(txDescription);
    lbCommand->setBuddy(txCommand);

    lbButton =
        makeLabel(form, "lbButton", QStringLiteral("&Button:"), twipsRect(480, 2280, 975, 255));
    imgButton = new ImageControl(form);
    imgButton->setObjectName(QStringLiteral("imgButton"));
    imgButton->setGeometry(twipsRect(1560, 2160, 360, 360));
    imgButton->setAccessibleName(tr("Button picture"));
    imgButton->setToolTip(tr("Choose the button picture"));
    imgButton->setCursor(Qt::PointingHandCursor);
    lbButton->setCursor(Qt::PointingHandCursor);
    ckHangUp = makeButton<QCheckBox>(form, "ckHangUp", QStringLiteral("&Hang Up"),
                                     twipsRect(2040, 2160, 1095, 255));
    ckBackup = makeButton<QCheckBox>(form, "ckBackup", QStringLiteral("&Go to previous menu"),
                                     twipsRect(2040, 2400, 2175, 255));
    ckUsePrefix = makeButton<QCheckBox>(form, "ckUsePrefix", QStringLiteral("&Use Prefix"),
                                        twipsRect(3240, 2160, 1215, 255));
    // The label's access key moves on to the next control in the tab order.
    lbButton->setBuddy(ckHangUp);
}

void fmService::createCommandBar(QWidget* form) {
    picCmdBar = new QWidget(form);
    picCmdBar->setObjectName(QStringLiteral("picCmdBar"));
    // The bar reaches down to 2880 + 615 = 3495 while the list starts at 3480, and the Insert and
    // Delete buttons lie inside it from 3000 to 3375. All of them are children of the same form,
    // so only the stacking order decides which one is seen and gets the clicks.
    picCmdBar->setGeometry(twipsRect(120, 2880, 5775, 615));
    picCmdBar->setAutoFillBackground(true);
    QPalette grey = picCmdBar->palette();
    grey.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    picCmdBar->setPalette(grey);
    // The position in these arrays is the number given to OrganizeEntry: 0 promotes, 1 demotes, 2
    // moves up and 3 moves down. The Edit menu passes the same numbers, so the order here cannot
    // change alone.
    static const char* const tags[] = {"Left", "Right", "Up", "Down"};
    static const char* const names[] = {"Promote", "Demote", "Move Up", "Move Down"};
    for (int i = 0; i < 4; ++i) {
        auto* arrow = new ImageControl(picCmdBar);
        arrow->setObjectName(QStringLiteral("picOrg%1").arg(i));
        // The arrows are 390 wide but only 360 apart, so neighbours share 30 twips: the first ends
        // at 510 and the second begins at 480.
        arrow->setGeometry(twipsRect(120 + 360 * i, 120, 390, 390));
        arrow->setPicture(QPixmap(QStringLiteral(":/pictures/picOrg%1.png").arg(i)));
        arrow->tag = QLatin1String(tags[i]);
        arrow->setAccessibleName(tr(names[i]));
        arrow->setToolTip(tr(names[i]));
        picOrg[i] = arrow;
    }
    // The bar sits behind the Insert and Delete buttons that the design places on it.
    picCmdBar->lower();
}

void fmService::setTabOrder() {
    QWidget* order[] = {txService,   txNumber, txDescription, txCommand, ckHangUp, ckBackup,
                        ckUsePrefix, btInsert, btDelete,      lsPrimary, btCancel, btUpdate};
    // Each call places one control directly behind another, so the chain has to be built from
    // front to back.
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

// ---- menus ----

void fmService::createMenus() {
    mnuFile = new QMenu(QStringLiteral("&File"), this);
    mnuFile->setProperty("helpContext", 410);
    mnuNew = mnuFile->addAction(QStringLiteral("&New"));
    mnuOpen = mnuFile->addAction(QStringLiteral("&Open"));
    mnuSave = mnuFile->addAction(QStringLiteral("&Save"));
    mnuSaveAs = mnuFile->addAction(QStringLiteral("Save &As"));
    mnuFile->addSeparator();
    mnuClose = mnuFile->addAction(QStringLiteral("&Close"));
    mnuFile->addSeparator();
    mnuExit = mnuFile->addAction(QStringLiteral("E&xit"));
    // New is handed to the main window, whereas Open loads the chosen file into this window
    // through Form_Load.
    onMenuClick(mnuNew, this, [this] { main()->NewServiceFile(); });
    onMenuClick(mnuOpen, this, [this] { Open(); });
    onMenuClick(mnuSave, this, [this] { Save(); });
    onMenuClick(mnuSaveAs, this, [this] { SaveAs(); });
    onMenuClick(mnuClose, this, [this] { close(); });
    onMenuClick(mnuExit, this, [this] { main()->EndProgram(); });

    createEditMenu();
    createWindowMenu();
    createHelpMenu();
}

void fmService::createEditMenu() {
    mnuEdit = new QMenu(QStringLiteral("&Edit"), this);
    mnuEdit->setProperty("helpContext", 420);
    auto item = [this](const QString& caption, int helpContext, const QKeySequence& keys) {
        QAction* a = mnuEdit->addAction(caption);
        a->setProperty("helpContext", helpContext);
        if (!keys.isEmpty()) {
            a->setShortcut(keys);
            // Only while the focus is in this window: a dialer has Ctrl+B and Ctrl+P too.
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            // The shortcut context is measured from the widgets an action was added to. Adding it
            // to this window, besides the menu, makes the keys work wherever the focus is inside
            // it.
            addAction(a);
        }
        return a;
    };
    mnuInsert = item(QStringLiteral("&Insert"), 421, {});
    mnuDelete = item(QStringLiteral("&Delete"), 422, {});
    mnuMoveUp = item(QStringLiteral("Move &Up"), 423, QKeySequence(Qt::CTRL | Qt::Key_U));
    mnuMoveDown = item(QStringLiteral("Move &Down"), 423, QKeySequence(Qt::CTRL | Qt::Key_D));
    mnuPromote = item(QStringLiteral("&Promote"), 424, QKeySequence(Qt::CTRL | Qt::Key_P));
    mnuDemote = item(QStringLiteral("De&mote"), 425, QKeySequence(Qt::CTRL | Qt::Key_M));
    mnuEditButton = item(QStringLiteral("&Button"), 426, QKeySequence(Qt::CTRL | Qt::Key_B));
    onMenuClick(mnuInsert, this, [this] { Insert(); });
    onMenuClick(mnuDelete, this, [this] { Delete(); });
    onMenuClick(mnuMoveUp, this, [this] { OrganizeEntry(2); });
    onMenuClick(mnuMoveDown, this, [this] { OrganizeEntry(3); });
    onMenuClick(mnuPromote, this, [this] { OrganizeEntry(0); });
    onMenuClick(mnuDemote, this, [this] { OrganizeEntry(1); });
    onMenuClick(mnuEditButton, this, [this] { ShowButtonPicker(); });
}

QList<QMenu*> fmService::formMenus() const {
    return {mnuFile, mnuEdit, mnuWindow, mnuHelp};
}

// ---- events ----

void fmService::connectControls() {
    // Row -1 means that the list has no current line. It is passed over, and currentEntry keeps
    // its last value.
    connect(lsPrimary, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) lsPrimary_Click();
    });
    // With the whole description selected, typing replaces it at once.
    connect(lsPrimary, &QListWidget::itemDoubleClicked, this, [this] {
        txDescription->setFocus();
        txDescription->setSelection(0, int(txDescription->text().size()));
    });
    // textChanged is raised by setText as well as by typing, so filling the boxes for another line
    // also runs these handlers. That is why contentChanged is not set in them but by textEdited,
    // which setText does not raise.
    connect(txDescription, &QLineEdit::textChanged, this, [this] { txDescription_Change(); });
    connect(txCommand, &QLineEdit::textChanged, this, [this] { txCommand_Change(); });
    connect(txService, &QLineEdit::textChanged, this,
            [this](const QString& text) { headers[0].Service = text; });
    connect(txNumber, &QLineEdit::textChanged, this,
            [this](const QString& text) { headers[0].Number = text; });
    connect(txBmpIndex, &QLineEdit::textChanged, this, [this] { txBmpIndex_Change(); });
    connect(txButton, &QLineEdit::textChanged, this,
            [this] { showButtonCell(leadingNumber(txBmpIndex->text())); });

    // The pointer to member lets one handler serve all three flags, which the entry keeps as the
    // numbers 1 and 0. The entry is looked up at the moment of the toggle, because loading a file
    // replaces the store.
    auto storeCheck = [this](QCheckBox* box, qint16 CommandEntry::*field) {
        connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
            if (CommandEntry* entry = entryAt(currentEntry)) entry->*field = on ? 1 : 0;
        });
        box->installEventFilter(this);
    };
    storeCheck(ckHangUp, &CommandEntry::HangUp);
    storeCheck(ckBackup, &CommandEntry::Backup);
    storeCheck(ckUsePrefix, &CommandEntry::UsePrefix);

    for (QLineEdit* box : {txService, txNumber, txDescription, txCommand}) {
        box->installEventFilter(this);
        // Edits without a character key (the Delete key, the context menu) count as well.
        connect(box, &QLineEdit::textEdited, this, [this] { contentChanged = true; });
    }
    lbButton->installEventFilter(this);
    connect(imgButton, &ImageControl::clicked, this, &fmService::ShowButtonPicker);
    for (int i = 0; i < 4; ++i)
        connect(picOrg[i], &ImageControl::clicked, this, [this, i] { OrganizeEntry(i); });

    connect(btInsert, &QPushButton::clicked, this, &fmService::Insert);
    connect(btDelete, &QPushButton::clicked, this, &fmService::Delete);
    connect(btCancel, &QPushButton::clicked, this, [this] { close(); });
    // Save may also come back Cancelled, when the file dialog of SaveAs was left. The window is
    // then closed as well, but closeEvent still asks, since contentChanged has not been cleared.
    connect(btUpdate, &QPushButton::clicked, this, [this] {
        if (!ValidateOutline()) return;
        if (Save() != SaveResult::Failed) close();
    });
}

bool fmService::eventFilter(QObject* watched, QEvent* e) {
    const bool textBox = watched == txService || watched == txNumber || watched == txDescription ||
                         watched == txCommand;
    // Qt offers a key to the focused widget as ShortcutOverride before it looks for a shortcut,
    // and a box that accepts the offer gets the key as input. Returning true hides the offer from
    // the box, and ignoring the event leaves the key to the menu action.
    if (textBox && e->type() == QEvent::ShortcutOverride &&
        isEditorShortcut(static_cast<QKeyEvent*>(e))) {
        e->ignore();
        return true;
    }
    // Arrow keys and a lone Shift carry no text and do not count as a change. A key that carries
    // text does, even if the box ends up as it was.
    if (textBox && e->type() == QEvent::KeyPress && !static_cast<QKeyEvent*>(e)->text().isEmpty())
        contentChanged = true;
    // Here the focus stands for a change. The toggled signal could not, because lsPrimary_Click
    // raises it too when it fills the boxes for another line.
    if (e->type() == QEvent::FocusIn &&
        (watched == ckHangUp || watched == ckBackup || watched == ckUsePrefix))
        contentChanged = true;
    // A QLabel has no clicked signal, so the release of the left button takes its place. The event
    // still goes on to the base class.
    if (watched == lbButton && e->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
        ShowButtonPicker();
    return ChildForm::eventFilter(watched, e);
}

void fmService::Form_Activate() {
    main()->ShowDialerToolbar(false);
}

void fmService::lsPrimary_Click() {
    // currentEntry has to move before the boxes are filled. The setText calls below store through
    // it, and with the old index they would overwrite the entry just left with the text of the new
    // one.
    currentEntry = lineItemData(lsPrimary->currentRow());
    const CommandEntry* stored = entryAt(currentEntry);
    if (!stored) return;
    // The boxes store what they are given back into the entry: work from a copy.
    const CommandEntry entry = *stored;
    txDescription->setText(entry.Description);
    // Between the two setText calls the outline line may show the new description beside the old
    // command. This call puts it right; if both commands are equal no signal comes, and none is
    // needed.
    txCommand->setText(entry.Command);
    ckHangUp->setChecked(entry.HangUp != 0);
    ckBackup->setChecked(entry.Backup != 0);
    ckUsePrefix->setChecked(entry.UsePrefix != 0);
    // Shows the picture without touching txBmpIndex, so that box keeps the number chosen last,
    // perhaps for another entry. chooseButtonCell allows for this.
    showButtonCell(entry.ButtonIndex);
}

void fmService::txDescription_Change() {
    // Runs for typing and for setText alike. With currentEntry outside the store the text is not
    // kept anywhere.
    if (CommandEntry* entry = entryAt(currentEntry)) entry->Description = txDescription->text();
    rebuildSelectedLine();
}

void fmService::txCommand_Change() {
    if (CommandEntry* entry = entryAt(currentEntry)) entry->Command = txCommand->text();
    rebuildSelectedLine();
}

void fmService::rebuildSelectedLine() {
    QListWidgetItem* line = lsPrimary->currentItem();
    const CommandEntry* entry = entryAt(currentEntry);
    if (!line || !entry) return;
    // The level is in none of the boxes, so it comes from the entry. Only the text of the line
    // changes; its item data still leads to the same entry.
    line->setText(RebuiltLineText(entry->Level, txDescription->text(), txCommand->text()));
}

void fmService::txBmpIndex_Change() {
    const int cell = leadingNumber(txBmpIndex->text());
    showButtonCell(cell);
    // The cast loses nothing, because leadingNumber keeps the value within 16 bits. The entry gets
    // the number as it stands in the box; the limit to usable cells applies to the picture alone.
    if (CommandEntry* entry = entryAt(currentEntry)) entry->ButtonIndex = qint16(cell);
}

void fmService::chooseButtonCell(const QString& text) {
    // Setting a text that is already there raises no textChanged. If cell 7 was picked for one
    // entry and is picked again for the next, the box already says 7 and the second entry would
    // not get it; calling the handler directly stores it.
    if (txBmpIndex->text() == text)
        txBmpIndex_Change();
    else
        txBmpIndex->setText(text);
}

void fmService::showButtonCell(int cell) {
    QPixmap picture = clipButtons.graphicCell(ShownButtonCell(cell, buttonCells));
    const QSize room = imgButton->size();
    // Pictures are only ever shrunk, and a cell that fits is shown in its own size. In a box of 24
    // by 24 pixels, a cell of 48 by 24 would become 24 by 12.
    if (!picture.isNull() && (picture.width() > room.width() || picture.height() > room.height()))
        picture = picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    imgButton->setPicture(picture);
}

// Null for an index outside the store, including the -1 that lineItemData returns for no line. The
// pointer is good only until entries grows or is replaced, so fetch it again instead of keeping
// it.
CommandEntry* fmService::entryAt(int index) {
    return index >= 0 && index < entries.size() ? &entries[index] : nullptr;
}

// Turns a row of the outline into an index into entries. The two are different numbers and must
// not be swapped.
int fmService::lineItemData(int row) const {
    QListWidgetItem* line = row >= 0 ? lsPrimary->item(row) : nullptr;
    return line ? line->data(Qt::UserRole).toInt() : -1;
}

void fmService::SetEditState(bool editing) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{lbDescription, lbCommand, lbButton, txDescription,
                                         txCommand, imgButton, ckBackup, ckUsePrefix, ckHangUp})
        w->setVisible(editing);
    for (ImageControl* arrow : picOrg)
        arrow->setEnabled(editing);
    // mnuInsert is missing from this list because an empty outline must still accept its first
    // entry.
    for (QAction* item : {mnuDelete, mnuMoveUp, mnuMoveDown, mnuPromote, mnuDemote, mnuEditButton})
        item->setEnabled(editing);
}

// Only asks; saving after a Yes is left to the caller. The 0 for an unchanged file equals none of
// the answers, so callers go on as they do after No.
int fmService::AskSaveChanges() {
    if (!contentChanged) return 0;
    const QString caption = windowTitle();
    const int answer = main()->MsgBox(
        QStringLiteral("The text in [") + caption + QStringLiteral("] has changed.") +
            QStringLiteral("\n\r") + QStringLiteral("Do you want to save the changes?"),
        MsgButtons::YesNoCancel, MsgIcon::Exclamation, caption);
    // A box closed some other way keeps the changes, as Cancel does.
    return answer == MsgAnswer::Yes || answer == MsgAnswer::No ? answer : MsgAnswer::Cancel;
}

// ---- loading ----

void fmService::Form_Load() {
    // A minimized window comes up maximized and a maximized one stays so. Any other is set to the
    // design size, also when Open runs this again after the user has resized it.
    if (windowState() & Qt::WindowMinimized)
        setWindowState(Qt::WindowMaximized);
    else if (!(windowState() & Qt::WindowMaximized))
        resize(twipsSize(FormWidth, FormHeight));
    lsPrimary->setTabStop(OutlineTabStop);
    contentChanged = false;
    if (main()->fileToOpen() == NewFileName)
        loadNewFile();
    else
        loadFile();
    // Silent this time, since loadFile has already reported a strip that would not load. The name
    // comes from txButton, which LoadIntoEditor has just filled, or which still names the earlier
    // strip if the file could not be read.
    loadButtonStrip(false);
    // The strip may have changed under the selected entry; show its cell from the new strip.
    if (lsPrimary->count() == 0)
        SetEditState(false);
    else if (const CommandEntry* entry = entryAt(lineItemData(lsPrimary->currentRow())))
        showButtonCell(entry->ButtonIndex);
}

void fmService::loadNewFile() {
    headers = {newFileHeader()};
    // The store gets one blank slot although entryCount is 0, so the size of entries says nothing
    // about the number of lines.
    entries = QVector<CommandEntry>(1);
    entryCount = 0;
    m_filePath.clear();
    {
        // Keeps lsPrimary_Click from running while the lines are being removed.
        const QSignalBlocker blocker(lsPrimary);
        lsPrimary->clear();
    }
    txService->setFocus();
    SetEditState(false);
    buttonCells = 100;
}

// A file that cannot be listed or read leaves the window as it was (its entries, their count
// and its name); a fresh window then edits a new file, so that Save asks for a name instead
// of writing over the unreadable one. The strip checked is the file's own.
void fmService::loadFile() {
    Dialogs* messages = main()->platform().dialogs;
    QVector<ServiceHeader> listed;
    if (ListPhoneFiles(main()->fileToOpen(), listed, messages) == 0) return;
    // ReadServiceHeaders works on headers itself, so the old ones are kept to be put back. The
    // entries are read into a local vector instead and replace the store only after success.
    const QVector<ServiceHeader> previous = headers;
    headers = listed;
    LineEditTarget target(txService);
    ReadServiceHeaders(target, headers, 0, messages);
    // The name is passed along because txButton still holds that of the file edited before;
    // LoadIntoEditor changes it later.
    loadButtonStrip(true, headers[0].ButtonFile);
    bool failed = false;
    QVector<CommandEntry> read;
    const int count = ReadCommandEntries(headers[0].FileName, read, messages, &failed);
    if (failed) {
        headers = previous;
        return;
    }
    entryCount = count;
    entries = read;
    m_filePath = QFileInfo(headers[0].FileName).absoluteFilePath();
    LoadIntoEditor();
}

void fmService::loadButtonStrip(bool report, const QString& buttonFile) {
    const QString name = buttonFile.isEmpty() ? txButton->text() : buttonFile;
    const QString path = QDir::toNativeSeparators(QDir::currentPath() + u'/' + name);
    const QString problem = clipButtons.loadPicture(path);
    // Without report only the picture is exchanged; the grid and buttonCells stay as the last
    // reported load left them.
    if (!report) return;
    if (problem.isEmpty()) {
        // A good strip is cut ten by ten again after a file whose strip was missing.
        clipButtons.setRows(10);
        clipButtons.setCols(10);
        // buttonCells has to equal rows times columns: 10 x 10 = 100 here, and 1 x 1 = 1 for a
        // strip that did not load.
        buttonCells = 100;
        return;
    }
    main()->MsgBox(problem);
    clipButtons.setRows(1);
    clipButtons.setCols(1);
    buttonCells = 1;
}

// Shows the entries and header just read: entries and entryCount hold them already.
void fmService::LoadIntoEditor() {
    {
        // The inner braces end the blocker early, so that a row change made by selectLine below
        // can reach lsPrimary_Click and fill the boxes.
        const QSignalBlocker blocker(lsPrimary);
        lsPrimary->clear();
    }
    if (entryCount != 0) {
        // isHidden asks whether the label itself was hidden, so the answer holds even while the
        // window has not been shown yet.
        if (lbDescription->isHidden()) SetEditState(true);
        // Right after loading, row and slot are the same number. They drift apart once a line is
        // deleted, as its slot stays behind.
        for (int i = 0; i < entryCount; ++i)
            AddEntryLine(entries[i], i, i);
        selectLine(0);
    } else {
        SetEditState(false);
    }
    const ServiceHeader& header = headers[0];
    txService->setText(header.Service);
    txNumber->setText(header.Number);
    txAlphaConv->setText(header.AlphaFile);
    txButton->setText(header.ButtonFile);
    txFileName->setText(header.FileName);
    // AskSaveChanges takes the name in its question from this title.
    setWindowTitle(header.FileName);
}

// ---- saving ----

QVector<int> fmService::entriesToWrite(int) const {
    QVector<int> order;
    for (int row = 0; row < lsPrimary->count(); ++row)
        order.append(lineItemData(row));
    return order;
}

void fmService::afterWrite() {
    txService->setFocus();
}

fmService::SaveResult fmService::Save() {
    if (headers[0].FileName == NewFileName) return SaveAs();
    const QString target =
        m_filePath.isEmpty() ? headers[0].FileName : QDir::current().relativeFilePath(m_filePath);
    if (!WritePhoneFile(target, headers, entries, entryCount, *this, main()->platform().dialogs))
        return SaveResult::Failed;
    contentChanged = false;
    return SaveResult::Saved;
}

// The editor keeps its own name; the new file opens in a dialer window of its own.
fmService::SaveResult fmService::SaveAs() {
    if (!ValidateOutline()) return SaveResult::Cancelled;
    MainFrame* m = main();
    // The name travels through the main window's fileToOpen, which is therefore set before
    // OpenDialerWindow is called. An empty name counts as a cancelled dialog.
    m->setFileToOpen(m->AskFileName(FileDialogKind::SaveAs));
    if (m->fileToOpen().isEmpty()) return SaveResult::Cancelled;
    if (!WritePhoneFile(m->fileToOpen(), headers, entries, entryCount, *this, m->platform().dialogs))
        return SaveResult::Failed;
    contentChanged = false;
    m->OpenDialerWindow();
    return SaveResult::Saved;
}

void fmService::Open() {
    const int answer = AskSaveChanges();
    if (answer == MsgAnswer::Cancel) return;
    if (answer == MsgAnswer::Yes && (!ValidateOutline() || Save() == SaveResult::Failed)) return;
    main()->setFileToOpen(main()->AskFileName(FileDialogKind::Open));
    // Form_Load takes the file from fileToOpen, so the name must be set first. An empty name
    // leaves the present file in the window.
    if (!main()->fileToOpen().isEmpty()) Form_Load();
    contentChanged = false;
}

void fmService::ShowButtonPicker() {
    // The picker is made and loaded once and then shown again as it is. buttonPicker is a QPointer
    // and turns null when the picker is destroyed, in which case a new one is made.
    if (!buttonPicker) {
        buttonPicker = new fmButtons(this);
        buttonPicker->Form_Load();
    }
    buttonPicker->show();
    buttonPicker->raise();
    buttonPicker->activateWindow();
    main()->SetTopmost(buttonPicker, true);
    contentChanged = true;
}

// ---- closing ----

void fmService::closeEvent(QCloseEvent* e) {
    // A window that has already agreed to close is let through, so neither the question nor the
    // notice to the main window comes twice.
    if (m_closed) {
        e->accept();
        return;
    }
    // Happens before the question, so the picker stays closed even if the user then cancels.
    if (buttonPicker) buttonPicker->close();
    switch (AskSaveChanges()) {
    case MsgAnswer::Yes:
        // A save that could not be written keeps the window, and with it the changes.
        if (!ValidateOutline() || Save() == SaveResult::Failed) {
            e->ignore();
            return;
        }
        break;
    case MsgAnswer::Cancel:
        e->ignore();
        return;
    default:
        break;
    }
    // The base class can still refuse, so m_closed is set only after an accepted event. It is set
    // before the main window is told, so that a further close arriving from there ends at the top.
    ChildForm::closeEvent(e);
    if (!e->isAccepted()) return;
    m_closed = true;
    main()->serviceEditorClosed(this);
}
