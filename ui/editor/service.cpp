#include "ui/editor/service.h"

#include "ui/shell/imagecontrol.h"
#include "ui/shell/listtargets.h"
#include "ui/shell/mainframe.h"
#include "ui/shell/menuprint.h"
#include "ui/shell/pictures.h"
#include "ui/shell/menuitem.h"
#include "ui/shell/twips.h"
#include "ui/editor/buttons.h"
#include "ui/editor/outlinecheck.h"
#include "ui/editor/outlinelist.h"
#include "ui/editor/outlinemodel.h"
#include "core/outlinerules.h"
#include "core/fieldreader.h"
#include "ui/desktop/dialogs.h"
#include "ui/desktop/keytyper.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QUndoStack>

#include <algorithm>
#include <climits>

namespace {
constexpr int FormWidth = 6165, FormHeight = 6030;
// The design width of the room inside the window: the outline's right edge plus its margin.
constexpr int ClientWidth = 6015;
// The outline's left edge and top, and the margin kept around it as it grows.
constexpr int OutlineLeft = 120, OutlineTop = 3480, OutlineMargin = 120;
constexpr int CommandBarTop = 2880, CommandBarHeight = 615;
// Narrower than its design, the form first takes in the labels' spare room, then narrows the
// text boxes, never below this.
constexpr int TextBoxWidth = 2895, LeastTextBoxWidth = 1200;
// The outline is never lower than its design height; a lower window scrolls instead.
constexpr int LeastOutlineHeight = 1980;
// A stored size beyond this (about 6,600 pixels) is taken for a damaged setting.
constexpr int LargestStoredSize = 100000;
const QString NewFileName = QStringLiteral("New");
const QString DesignCaption = QStringLiteral("Services");
const QString SizeSection = QStringLiteral("Editor");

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

ServiceHeader newFileHeader() {
    ServiceHeader header;
    header.FileName = NewFileName;
    header.AlphaFile = QStringLiteral("standard.abc");
    header.ButtonFile = QStringLiteral("buttons.bmp");
    return header;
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

// How a character that cannot be stored is named in the message: itself when it can be seen,
// else its code point.
QString characterName(char32_t c) {
    const QString text = QString::fromUcs4(&c, 1);
    const QChar::Category category = QChar::category(c);
    const bool invisible =
        category == QChar::Other_Control || category == QChar::Other_Format ||
        category == QChar::Other_Surrogate || category == QChar::Other_NotAssigned ||
        category == QChar::Separator_Space || category == QChar::Separator_Line ||
        category == QChar::Separator_Paragraph;
    return invisible ? QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper()
                     : text;
}

void setFieldValue(CommandEntry& entry, EntryField field, const QVariant& value) {
    switch (field) {
    case EntryField::Description:
        entry.Description = value.toString();
        break;
    case EntryField::Command:
        entry.Command = value.toString();
        break;
    case EntryField::HangUp:
        entry.HangUp = qint16(value.toInt());
        break;
    case EntryField::Backup:
        entry.Backup = qint16(value.toInt());
        break;
    case EntryField::UsePrefix:
        entry.UsePrefix = qint16(value.toInt());
        break;
    case EntryField::ButtonIndex:
        entry.ButtonIndex = qint16(value.toInt());
        break;
    }
}

// Whether a file holds nothing after its header line: a file whose entries cannot be read
// holds something there.
bool onlyHeader(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return false;
    FieldReader reader(file.readAll());
    QString ignored;
    for (int i = 0; i < 4; ++i)
        if (!reader.readString(ignored)) return false;
    return reader.atEnd();
}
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
    undoStack = new QUndoStack(this);
    auto* form = new QWidget;
    m_form = form;
    createControls(form);
    for (QWidget* control : std::initializer_list<QWidget*>{
             lbService, txService, lbNumber, txNumber, lbDescription, txDescription, lbCommand,
             txCommand, lbButton, imgButton, ckHangUp, ckBackup, ckUsePrefix, btInsert, btDelete,
             btCancel, btUpdate})
        m_designPlaces.insert(control, control->geometry());
    // Narrower or lower than its controls need (tiled beside other windows, say), the window
    // scrolls: no control is ever out of reach.
    m_scroller = new QScrollArea;
    m_scroller->setObjectName(QStringLiteral("editorScroller"));
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setWidgetResizable(true);
    m_scroller->setFocusPolicy(Qt::NoFocus); // the controls inside have the Tab stops
    m_scroller->setWidget(form);
    setWidget(m_scroller);
    createMenus();
    connectControls();
    setTabOrder();
    headers = {newFileHeader()};
    lsPrimary->outline()->setStore(&entries);
    form->installEventFilter(this);
    // A control that gets the focus in a scrolled window comes into view, however it got it
    // (Tab, its access key, the program).
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && m_form->isAncestorOf(now)) m_scroller->ensureWidgetVisible(now);
    });
    updateLeastSize();
}

// The undo stack empties itself when it goes, and would report that to a window whose
// controls are gone by then.
fmService::~fmService() {
    disconnect(undoStack, nullptr, this, nullptr);
    // The controls going give the focus away, to a window that no longer has its form.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

// ---- controls ----

void fmService::createControls(QWidget* form) {
    lbService =
        makeLabel(form, "lbService", QStringLiteral("&Service:"), twipsRect(120, 240, 1335, 255));
    txService = makeTextBox(form, "txService", twipsRect(1560, 120, 2895, 375));
    lbNumber =
        makeLabel(form, "lbNumber", QStringLiteral("&Number:"), twipsRect(120, 720, 1335, 255));
    txNumber = makeTextBox(form, "txNumber", twipsRect(1560, 600, 2895, 375));
    lbService->setBuddy(txService);
    lbNumber->setBuddy(txNumber);
    createEntryControls(form);

    btInsert = makeButton<QPushButton>(form, "btInsert", QStringLiteral("&Insert"),
                                       twipsRect(3480, 3000, 1095, 375));
    btInsert->setProperty("helpContext", 421);
    // Alt+D is the Description's, Alt+C the Command's, Alt+H the Help menu's: Delete, Command
    // and Hang Up have the next letter of their captions.
    btDelete = makeButton<QPushButton>(form, "btDelete", QStringLiteral("De&lete"),
                                       twipsRect(4680, 3000, 1095, 375));
    btDelete->setProperty("helpContext", 422);
    lsPrimary = new OutlineList(form);
    lsPrimary->setObjectName(QStringLiteral("lsPrimary"));
    lsPrimary->setGeometry(twipsRect(OutlineLeft, OutlineTop, 5775, 1980));
    lsPrimary->setAccessibleName(tr("Outline"));
    createCommandBar(form);
    lsPrimary->raise(); // the list's top edge overlaps the bar, as designed
    createFindBar(form);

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
    for (QLineEdit* hidden : {txAlphaConv, txButton, txBmpIndex, txFileName})
        hidden->hide();
}

void fmService::createEntryControls(QWidget* form) {
    lbDescription = makeLabel(form, "lbDescription", QStringLiteral("&Description:"),
                              twipsRect(120, 1320, 1335, 255));
    txDescription = makeTextBox(form, "txDescription", twipsRect(1560, 1200, 2895, 375));
    lbCommand =
        makeLabel(form, "lbCommand", QStringLiteral("Co&mmand:"), twipsRect(120, 1800, 1335, 255));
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
    ckHangUp = makeButton<QCheckBox>(form, "ckHangUp", QStringLiteral("H&ang Up"),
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
    picCmdBar->setGeometry(twipsRect(OutlineLeft, CommandBarTop, 5775, CommandBarHeight));
    picCmdBar->setAutoFillBackground(true);
    QPalette grey = picCmdBar->palette();
    grey.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    picCmdBar->setPalette(grey);
    static const char* const tags[] = {"Left", "Right", "Up", "Down"};
    static const char* const names[] = {"Promote", "Demote", "Move Up", "Move Down"};
    for (int i = 0; i < 4; ++i) {
        auto* arrow = new ImageControl(picCmdBar);
        arrow->setObjectName(QStringLiteral("picOrg%1").arg(i));
        arrow->setGeometry(twipsRect(120 + 360 * i, 120, 390, 390));
        arrow->setPicture(ResourcePicture(QStringLiteral(":/pictures/picOrg%1.png").arg(i)));
        arrow->tag = QLatin1String(tags[i]);
        arrow->setAccessibleName(tr(names[i]));
        arrow->setToolTip(tr(names[i]));
        picOrg[i] = arrow;
    }
    // The bar sits behind the Insert and Delete buttons that the design places on it.
    picCmdBar->lower();
}

void fmService::createFindBar(QWidget* form) {
    findBar = new QWidget(form);
    findBar->setObjectName(QStringLiteral("findBar"));
    auto* layout = new QHBoxLayout(findBar);
    layout->setContentsMargins(0, 0, 0, 0);
    // Every letter of "Find" leads elsewhere in the window (File, Insert, Number,
    // Description), so the key is on a word of its own.
    auto* label = new QLabel(tr("Find &text:"), findBar);
    txFind = new QLineEdit(findBar);
    txFind->setObjectName(QStringLiteral("txFind"));
    txFind->setAccessibleName(tr("Find"));
    label->setBuddy(txFind);
    btFindNext = new QPushButton(tr("Ne&xt"), findBar);
    btFindNext->setObjectName(QStringLiteral("btFindNext"));
    btFindPrevious = new QPushButton(tr("Pre&vious"), findBar);
    btFindPrevious->setObjectName(QStringLiteral("btFindPrevious"));
    btFindClose = new QPushButton(tr("Close"), findBar);
    btFindClose->setObjectName(QStringLiteral("btFindClose"));
    lbFindStatus = new QLabel(findBar);
    lbFindStatus->setObjectName(QStringLiteral("lbFindStatus"));
    layout->addWidget(label);
    layout->addWidget(txFind, 1);
    layout->addWidget(btFindNext);
    layout->addWidget(btFindPrevious);
    layout->addWidget(lbFindStatus);
    layout->addWidget(btFindClose);
    for (QWidget* w : std::initializer_list<QWidget*>{btFindNext, btFindPrevious, btFindClose})
        w->setProperty("helpContext", 431);
    txFind->setProperty("helpContext", 431);
    findBar->hide();
}

void fmService::setTabOrder() {
    QWidget* order[] = {txService,      txNumber,    txDescription, txCommand, ckHangUp, ckBackup,
                        ckUsePrefix,    btInsert,    btDelete,      lsPrimary, txFind,   btFindNext,
                        btFindPrevious, btFindClose, btCancel,      btUpdate};
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

// At its design width the window shows every control where the design puts it. Narrower or
// wider, the OK and Close column and the Insert and Delete buttons keep to the right edge and
// the text boxes take the width between; narrower, the labels first give up the room their
// captions do not need, and the controls right of them move in by as much. The command bar and
// the outline take the width, and the outline all the height, that the window gives (less the
// find bar's). The form never gets smaller than what keeps each control whole; below that the
// window scrolls.
void fmService::layoutForm() {
    if (!m_form) return;
    const QSize room = m_form->size();
    const int shift = room.width() - twips(ClientWidth);
    const int squeeze = qBound(0, -shift, labelSpare());
    for (auto it = m_designPlaces.cbegin(); it != m_designPlaces.cend(); ++it) {
        QWidget* control = it.key();
        QRect at = it.value();
        if (control == btUpdate || control == btCancel || control == btInsert ||
            control == btDelete) {
            at.translate(shift, 0);
        } else if (qobject_cast<QLabel*>(control)) {
            at.setWidth(at.width() - squeeze);
        } else {
            at.translate(-squeeze, 0);
            if (qobject_cast<QLineEdit*>(control))
                at.setWidth(qMax(twips(LeastTextBoxWidth), at.width() + shift + squeeze));
        }
        control->setGeometry(at);
    }

    const int left = twips(OutlineLeft), margin = twips(OutlineMargin);
    const int width = qMax(1, room.width() - left - margin);
    picCmdBar->setGeometry(left, twips(CommandBarTop), width, twips(CommandBarHeight));
    int bottom = room.height() - margin;
    if (!findBar->isHidden()) {
        const int height = findBar->sizeHint().height();
        findBar->setGeometry(left, bottom - height, width, height);
        bottom -= height + margin / 2;
    }
    const int top = twips(OutlineTop);
    lsPrimary->setGeometry(left, top, width, qMax(1, bottom - top));
}

void fmService::updateLeastSize() {
    const QSize least = leastFormSize();
    m_form->setMinimumSize(least);
    const QSize room = m_scroller->viewport()->size().expandedTo(least);
    if (m_form->size() != room)
        m_form->resize(room);
    else
        layoutForm();
}

// The room the labels' captions leave unused: what a narrow window takes first.
int fmService::labelSpare() const {
    int spare = INT_MAX;
    for (QLabel* label : {lbService, lbNumber, lbDescription, lbCommand, lbButton})
        spare = qMin(spare, m_designPlaces.value(label).width() - label->sizeHint().width());
    return qMax(0, spare);
}

// The least form that keeps every control whole: the text boxes at their least width beside
// the button column, the check boxes, and the outline at its design height (with the find bar
// below it when it shows).
QSize fmService::leastFormSize() const {
    const int margin = twips(OutlineMargin);
    int right = 0;
    for (auto it = m_designPlaces.cbegin(); it != m_designPlaces.cend(); ++it) {
        if (!qobject_cast<QLabel*>(it.key()) && !qobject_cast<QLineEdit*>(it.key()) &&
            !qobject_cast<QPushButton*>(it.key()))
            right = qMax(right, it.value().right() + 1 - labelSpare());
    }
    const int boxes = twips(ClientWidth) - twips(TextBoxWidth) + twips(LeastTextBoxWidth);
    int width = qMax(boxes - labelSpare(), right + margin);
    int height = twips(OutlineTop) + twips(LeastOutlineHeight) + margin;
    if (!findBar->isHidden()) {
        height += findBar->sizeHint().height() + margin / 2;
        width = qMax(width, twips(OutlineLeft) + findBar->minimumSizeHint().width() + margin);
    }
    return QSize(width, height);
}

// The size is kept in twips, as the main window keeps its place; the window is never made
// smaller than its design size, except to fit the document area.
void fmService::restoreSize() {
    bool wide = false, high = false;
    const int width =
        main()->ReadIniString(SizeSection, QStringLiteral("Width"), QString()).toInt(&wide);
    const int height =
        main()->ReadIniString(SizeSection, QStringLiteral("Height"), QString()).toInt(&high);
    const bool stored = wide && high && width <= LargestStoredSize && height <= LargestStoredSize;
    QSize size = stored ? twipsSize(qMax(width, FormWidth), qMax(height, FormHeight))
                        : twipsSize(FormWidth, FormHeight);
    // A size kept from a larger main window (or the design size in a small one) is cut to the
    // document area, so that the right-hand buttons and the outline's edge stay in view.
    const QMdiArea* area = mdiArea();
    const QSize room = area && area->isVisible() ? area->viewport()->size() : QSize();
    if (room.isEmpty()) {
        resize(size);
        return;
    }
    size = size.boundedTo(room);
    resize(size);
    move(qBound(0, x(), room.width() - size.width()),
         qBound(0, y(), room.height() - size.height()));
}

void fmService::storeSize() {
    if (!m_sized || windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) return;
    main()->WriteIniString(SizeSection, QStringLiteral("Width"), QString::number(toTwips(width())));
    main()->WriteIniString(SizeSection, QStringLiteral("Height"),
                           QString::number(toTwips(height())));
}

// ---- menus ----

void fmService::createMenus() {
    createFileMenu(410);
    onMenuClick(mnuOpen, this, [this] { Open(); });
    onMenuClick(mnuSave, this, [this] { Save(); });
    onMenuClick(mnuSaveAs, this, [this] { SaveAs(); });
    // The editor's Exit ends the program at once, without asking anything.
    onMenuClick(mnuExit, this, [this] { main()->EndProgram(); });

    createEditMenu();
    createWindowMenu();
    createHelpMenu();
}

void fmService::createEditMenu() {
    mnuEdit = new QMenu(QStringLiteral("&Edit"), this);
    mnuEdit->setProperty("helpContext", 420);
    auto item = [this](const QString& caption, int helpContext, const QList<QKeySequence>& keys) {
        QAction* a = mnuEdit->addAction(caption);
        a->setProperty("helpContext", helpContext);
        if (!keys.isEmpty()) {
            a->setShortcuts(keys);
            // Only while the focus is in this window: a dialer has Ctrl+B and Ctrl+P too.
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(a);
        }
        return a;
    };
    const auto ctrl = [](int key) { return QList<QKeySequence>{QKeySequence(Qt::CTRL | key)}; };
    const auto ctrlShift = [](int key) {
        return QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::SHIFT | key)};
    };
    mnuUndo = item(QStringLiteral("U&ndo"), 430, ctrl(Qt::Key_Z));
    mnuRedo =
        item(QStringLiteral("&Redo"), 430,
             {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    mnuEdit->addSeparator();
    mnuInsert = item(QStringLiteral("&Insert"), 421, {});
    // Alt+D in this menu is Move Down's.
    mnuDelete = item(QStringLiteral("D&elete"), 422, {});
    mnuMoveUp = item(QStringLiteral("Move &Up"), 423, ctrl(Qt::Key_U));
    mnuMoveDown = item(QStringLiteral("Move &Down"), 423, ctrl(Qt::Key_D));
    mnuPromote = item(QStringLiteral("&Promote"), 424, ctrl(Qt::Key_P));
    mnuDemote = item(QStringLiteral("De&mote"), 425, ctrl(Qt::Key_M));
    mnuEditButton = item(QStringLiteral("&Button"), 426, ctrl(Qt::Key_B));
    mnuEdit->addSeparator();
    mnuInsertSub = item(QStringLiteral("Insert &Sub-entry"), 427, ctrlShift(Qt::Key_I));
    mnuMoveBranchUp = item(QStringLiteral("Move Branc&h Up"), 428, ctrlShift(Qt::Key_Up));
    mnuMoveBranchDown = item(QStringLiteral("Move Branch Do&wn"), 428, ctrlShift(Qt::Key_Down));
    mnuDuplicate = item(QStringLiteral("Dup&licate"), 429, ctrlShift(Qt::Key_D));
    mnuEdit->addSeparator();
    mnuCut = item(QStringLiteral("Cu&t"), 429, ctrl(Qt::Key_X));
    mnuCopy = item(QStringLiteral("&Copy"), 429, ctrl(Qt::Key_C));
    mnuPaste = item(QStringLiteral("P&aste"), 429, ctrl(Qt::Key_V));
    mnuEdit->addSeparator();
    mnuFind = item(QStringLiteral("&Find"), 431, ctrl(Qt::Key_F));
    mnuFindNext = item(QStringLiteral("Find Ne&xt"), 431, {QKeySequence(Qt::Key_F3)});
    mnuFindPrevious =
        item(QStringLiteral("Find Pre&vious"), 431, {QKeySequence(Qt::SHIFT | Qt::Key_F3)});
    mnuEdit->addSeparator();
    mnuCheckOutline = item(QStringLiteral("Check &Outline"), 432, {QKeySequence(Qt::Key_F7)});

    onMenuClick(mnuUndo, this, [this] { undoStack->undo(); });
    onMenuClick(mnuRedo, this, [this] { undoStack->redo(); });
    onMenuClick(mnuInsert, this, [this] { Insert(); });
    onMenuClick(mnuDelete, this, [this] { Delete(); });
    onMenuClick(mnuMoveUp, this, [this] { OrganizeEntry(OutlineMove::Up); });
    onMenuClick(mnuMoveDown, this, [this] { OrganizeEntry(OutlineMove::Down); });
    onMenuClick(mnuPromote, this, [this] { OrganizeEntry(OutlineMove::Promote); });
    onMenuClick(mnuDemote, this, [this] { OrganizeEntry(OutlineMove::Demote); });
    onMenuClick(mnuEditButton, this, [this] { ShowButtonPicker(); });
    onMenuClick(mnuInsertSub, this, [this] { InsertSubEntry(); });
    onMenuClick(mnuMoveBranchUp, this, [this] { MoveBranch(true); });
    onMenuClick(mnuMoveBranchDown, this, [this] { MoveBranch(false); });
    onMenuClick(mnuDuplicate, this, [this] { DuplicateBranch(); });
    onMenuClick(mnuCut, this, [this] { CutBranch(); });
    onMenuClick(mnuCopy, this, [this] { CopyBranch(); });
    onMenuClick(mnuPaste, this, [this] { PasteBranch(); });
    onMenuClick(mnuFind, this, [this] { ShowFindBar(); });
    onMenuClick(mnuFindNext, this, [this] { FindEntry(true); });
    onMenuClick(mnuFindPrevious, this, [this] { FindEntry(false); });
    onMenuClick(mnuCheckOutline, this, [this] { CheckOutline(); });
    updateUndoItems();
}

void fmService::updateUndoItems() {
    mnuUndo->setEnabled(undoStack->canUndo());
    mnuRedo->setEnabled(undoStack->canRedo());
    const QString undo = undoStack->undoText(), redo = undoStack->redoText();
    mnuUndo->setText(undo.isEmpty() ? QStringLiteral("U&ndo") : QStringLiteral("U&ndo ") + undo);
    mnuRedo->setText(redo.isEmpty() ? QStringLiteral("&Redo") : QStringLiteral("&Redo ") + redo);
}

QList<QMenu*> fmService::formMenus() const {
    return {mnuFile, mnuEdit, mnuWindow, mnuHelp};
}

// ---- events ----

void fmService::connectControls() {
    connect(lsPrimary, &OutlineList::currentRowChanged, this, [this](int row) {
        if (row >= 0) lsPrimary_Click();
    });
    // A line is edited in the boxes above the outline: a double click, or F2, goes to its
    // description with all of it selected, ready to be typed over.
    const auto editLine = [this] {
        txDescription->setFocus();
        txDescription->setSelection(0, int(txDescription->text().size()));
    };
    connect(lsPrimary, &OutlineList::lineDoubleClicked, this, editLine);
    connect(lsPrimary, &OutlineList::editPressed, this, editLine);
    connect(lsPrimary, &OutlineList::deletePressed, this, &fmService::Delete);
    connect(lsPrimary, &OutlineList::branchDropped, this,
            [this](int source, int lineAbove) { DropBranch(source, lineAbove); });
    connect(txDescription, &QLineEdit::textChanged, this, [this] { txDescription_Change(); });
    connect(txCommand, &QLineEdit::textChanged, this, [this] { txCommand_Change(); });
    connect(txService, &QLineEdit::textChanged, this,
            [this](const QString& text) { headers[0].Service = text; });
    connect(txNumber, &QLineEdit::textChanged, this,
            [this](const QString& text) { headers[0].Number = text; });
    connect(txBmpIndex, &QLineEdit::textChanged, this, [this] { txBmpIndex_Change(); });
    connect(txButton, &QLineEdit::textChanged, this,
            [this] { showButtonCell(leadingNumber(txBmpIndex->text())); });

    for (QLineEdit* box : {txService, txNumber, txDescription, txCommand}) {
        box->installEventFilter(this);
        // Edits without a character key (the Delete key, the context menu) count as well;
        // the undo step recorded next has the last word (an edit typed back to the saved
        // text leaves the file unchanged).
        connect(box, &QLineEdit::textEdited, this, [this] { contentChanged = true; });
    }
    // What the user types becomes an undo step; it reaches the boxes before their change
    // handlers store it, so the entry still holds the old value here.
    connect(txDescription, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (const CommandEntry* entry = entryAt(currentEntry))
            recordEntryEdit(EntryField::Description, entry->Description, text);
    });
    connect(txCommand, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (const CommandEntry* entry = entryAt(currentEntry))
            recordEntryEdit(EntryField::Command, entry->Command, text);
    });
    connect(txService, &QLineEdit::textEdited, this,
            [this](const QString& text) { recordHeaderEdit(HeaderField::Service, text); });
    connect(txNumber, &QLineEdit::textEdited, this,
            [this](const QString& text) { recordHeaderEdit(HeaderField::Number, text); });

    auto storeCheck = [this](QCheckBox* box, qint16 CommandEntry::*field, EntryField which) {
        connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
            if (CommandEntry* entry = entryAt(currentEntry)) entry->*field = on ? 1 : 0;
        });
        // A click has stored its mark already (toggled comes first).
        connect(box, &QCheckBox::clicked, this,
                [this, which](bool on) { recordEntryEdit(which, on ? 0 : 1, on ? 1 : 0); });
        box->installEventFilter(this);
    };
    storeCheck(ckHangUp, &CommandEntry::HangUp, EntryField::HangUp);
    storeCheck(ckBackup, &CommandEntry::Backup, EntryField::Backup);
    storeCheck(ckUsePrefix, &CommandEntry::UsePrefix, EntryField::UsePrefix);

    lbButton->installEventFilter(this);
    connect(imgButton, &ImageControl::clicked, this, &fmService::ShowButtonPicker);
    for (int i = 0; i < 4; ++i)
        connect(picOrg[i], &ImageControl::clicked, this,
                [this, i] { OrganizeEntry(OutlineMove(i)); });

    connect(btInsert, &QPushButton::clicked, this, &fmService::Insert);
    connect(btDelete, &QPushButton::clicked, this, &fmService::Delete);
    connect(btCancel, &QPushButton::clicked, this, [this] { close(); });
    connect(btUpdate, &QPushButton::clicked, this, [this] {
        if (!ValidateOutline()) return;
        // A Save As that was cancelled leaves the window open, with its changes.
        if (Save() == SaveResult::Saved) close();
    });

    connect(txFind, &QLineEdit::returnPressed, this, [this] { FindEntry(true); });
    connect(txFind, &QLineEdit::textEdited, this, [this] { lbFindStatus->clear(); });
    connect(btFindNext, &QPushButton::clicked, this, [this] { FindEntry(true); });
    connect(btFindPrevious, &QPushButton::clicked, this, [this] { FindEntry(false); });
    connect(btFindClose, &QPushButton::clicked, this, &fmService::HideFindBar);
    txFind->installEventFilter(this);

    // The changed flag follows the undo steps: undoing back to the saved state clears it.
    connect(undoStack, &QUndoStack::indexChanged, this, [this] {
        contentChanged = !undoStack->isClean();
        updateUndoItems();
        refreshCheckDialog();
    });
    connect(undoStack, &QUndoStack::cleanChanged, this, [this] { updateUndoItems(); });
}

bool fmService::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_form && e->type() == QEvent::Resize) layoutForm();
    const bool textBox = watched == txService || watched == txNumber || watched == txDescription ||
                         watched == txCommand;
    if (textBox && e->type() == QEvent::ShortcutOverride &&
        isEditorShortcut(static_cast<QKeyEvent*>(e))) {
        e->ignore();
        return true;
    }
    if (textBox && e->type() == QEvent::KeyPress && !static_cast<QKeyEvent*>(e)->text().isEmpty() &&
        !static_cast<QLineEdit*>(watched)->isReadOnly())
        contentChanged = true;
    if (watched == txFind && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
        HideFindBar();
        return true;
    }
    if (e->type() == QEvent::FocusIn &&
        (watched == ckHangUp || watched == ckBackup || watched == ckUsePrefix))
        contentChanged = true;
    if (watched == lbButton && e->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
        ShowButtonPicker();
    return ChildForm::eventFilter(watched, e);
}

void fmService::Form_Activate() {
    main()->ShowDialerToolbar(false);
}

void fmService::lsPrimary_Click() {
    currentEntry = lineItemData(lsPrimary->currentRow());
    ++m_editGeneration;
    const CommandEntry* stored = entryAt(currentEntry);
    if (!stored) return;
    // The boxes store what they are given back into the entry: work from a copy.
    const CommandEntry entry = *stored;
    const QScopedValueRollback<bool> loading(m_loadingFields, true);
    showEntryText(txDescription, entry.Description);
    showEntryText(txCommand, entry.Command);
    ckHangUp->setChecked(entry.HangUp != 0);
    ckBackup->setChecked(entry.Backup != 0);
    ckUsePrefix->setChecked(entry.UsePrefix != 0);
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
    if (CommandEntry* entry = entryAt(currentEntry); entry && !m_loadingFields)
        entry->Description = txDescription->text();
    rebuildSelectedLine();
}

void fmService::txCommand_Change() {
    if (CommandEntry* entry = entryAt(currentEntry); entry && !m_loadingFields)
        entry->Command = txCommand->text();
    rebuildSelectedLine();
}

// From the entry rather than the boxes: a box may show only the start of a long text.
void fmService::rebuildSelectedLine() {
    const int row = lsPrimary->currentRow();
    const CommandEntry* entry = entryAt(currentEntry);
    if (row < 0 || !entry) return;
    lsPrimary->outline()->setLineText(
        row, RebuiltLineText(entry->Level, entry->Description, entry->Command));
}

void fmService::recordEntryEdit(EntryField field, const QVariant& oldValue,
                                const QVariant& newValue) {
    const int row = lsPrimary->currentRow();
    const CommandEntry* entry = entryAt(currentEntry);
    if (row < 0 || !entry || oldValue == newValue) return;
    CommandEntry changed = *entry;
    setFieldValue(changed, field, newValue);
    const QString oldText = lsPrimary->lineText(row);
    const bool text = field == EntryField::Description || field == EntryField::Command;
    const QString newText =
        text ? RebuiltLineText(changed.Level, changed.Description, changed.Command) : oldText;
    undoStack->push(new EntryFieldCommand(this, row, field, oldValue, newValue, oldText, newText,
                                          m_editGeneration));
}

void fmService::recordHeaderEdit(HeaderField field, const QString& newValue) {
    const QString& old = field == HeaderField::Service ? headers[0].Service : headers[0].Number;
    if (old == newValue) return;
    undoStack->push(new HeaderFieldCommand(this, field, old, newValue, m_editGeneration));
}

void fmService::setEntryField(int row, EntryField field, const QVariant& value,
                              const QString& text) {
    CommandEntry* entry = entryAt(lineItemData(row));
    if (!entry) return;
    setFieldValue(*entry, field, value);
    if (row != lsPrimary->currentRow()) {
        selectLine(row);
    } else {
        // Only a box that differs is set: setting a box moves its cursor to the end.
        const QScopedValueRollback<bool> loading(m_loadingFields, true);
        switch (field) {
        case EntryField::Description:
            if (txDescription->text() != entry->Description)
                showEntryText(txDescription, entry->Description);
            break;
        case EntryField::Command:
            if (txCommand->text() != entry->Command) showEntryText(txCommand, entry->Command);
            break;
        case EntryField::HangUp:
            ckHangUp->setChecked(entry->HangUp != 0);
            break;
        case EntryField::Backup:
            ckBackup->setChecked(entry->Backup != 0);
            break;
        case EntryField::UsePrefix:
            ckUsePrefix->setChecked(entry->UsePrefix != 0);
            break;
        case EntryField::ButtonIndex:
            showButtonCell(entry->ButtonIndex);
            break;
        }
    }
    lsPrimary->outline()->setLineText(row, text);
}

void fmService::setHeaderField(HeaderField field, const QString& value) {
    QLineEdit* box = field == HeaderField::Service ? txService : txNumber;
    (field == HeaderField::Service ? headers[0].Service : headers[0].Number) = value;
    if (box->text() != value) box->setText(value);
}

void fmService::txBmpIndex_Change() {
    const int cell = leadingNumber(txBmpIndex->text());
    showButtonCell(cell);
    if (CommandEntry* entry = entryAt(currentEntry)) entry->ButtonIndex = qint16(cell);
}

void fmService::chooseButtonCell(const QString& text) {
    const CommandEntry* entry = entryAt(currentEntry);
    const int old = entry ? entry->ButtonIndex : 0;
    if (txBmpIndex->text() == text)
        txBmpIndex_Change();
    else
        txBmpIndex->setText(text);
    if (entry) recordEntryEdit(EntryField::ButtonIndex, old, int(entry->ButtonIndex));
}

void fmService::showButtonCell(int cell) {
    QPixmap picture = clipButtons.graphicCell(ShownButtonCell(cell, buttonCells));
    const QSize room = imgButton->size();
    if (!picture.isNull() && (picture.width() > room.width() || picture.height() > room.height()))
        picture = picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    imgButton->setPicture(picture);
}

CommandEntry* fmService::entryAt(int index) {
    return index >= 0 && index < entries.size() ? &entries[index] : nullptr;
}

int fmService::lineItemData(int row) const {
    return lsPrimary->itemData(row);
}

const CommandEntry* fmService::entryOfLine(int row) {
    return entryAt(lineItemData(row));
}

QString fmService::lsPrimaryLineText(int row) const {
    return lsPrimary->lineText(row);
}

int fmService::lsPrimaryCount() const {
    return lsPrimary->count();
}

void fmService::SetEditState(bool editing) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{lbDescription, lbCommand, lbButton, txDescription,
                                         txCommand, imgButton, ckBackup, ckUsePrefix, ckHangUp})
        w->setVisible(editing);
    for (ImageControl* arrow : picOrg)
        arrow->setEnabled(editing);
    for (QAction* item : {mnuDelete, mnuMoveUp, mnuMoveDown, mnuPromote, mnuDemote, mnuEditButton,
                          mnuMoveBranchUp, mnuMoveBranchDown, mnuDuplicate, mnuCut, mnuCopy})
        item->setEnabled(editing);
}

MsgAnswer fmService::AskSaveChanges() {
    if (!contentChanged) return MsgAnswer::No; // nothing to save: go on as after No
    const QString caption = documentName();
    const MsgAnswer answer = main()->MsgBox(
        QStringLiteral("The text in [") + caption + QStringLiteral("] has changed.") +
            QStringLiteral("\n\r") + QStringLiteral("Do you want to save the changes?"),
        MsgButtons::YesNoCancel, MsgIcon::Exclamation, caption);
    // A box closed some other way keeps the changes, as Cancel does.
    return answer == MsgAnswer::Yes || answer == MsgAnswer::No ? answer : MsgAnswer::Cancel;
}

QString fmService::caption() const {
    const QString& name = headers[0].FileName;
    return name == NewFileName ? DesignCaption : DesignCaption + QStringLiteral(" \u2014 ") + name;
}

QString fmService::documentName() const {
    const QString& name = headers[0].FileName;
    return name == NewFileName ? DesignCaption : name;
}

void fmService::markUnchanged() {
    contentChanged = false;
    undoStack->setClean();
}

// ---- loading ----

void fmService::Form_Load() {
    if (windowState() & Qt::WindowMinimized)
        setWindowState(Qt::WindowMaximized);
    else if (!(windowState() & Qt::WindowMaximized) && !m_sized)
        restoreSize();
    // Open loads into the window again; the size the user gave it stays.
    m_sized = true;
    contentChanged = false;
    if (main()->fileToOpen() == NewFileName)
        loadNewFile();
    else
        loadFile();
    loadButtonStrip(false);
    // The strip may have changed under the selected entry; show its cell from the new strip.
    if (lsPrimary->count() == 0)
        SetEditState(false);
    else if (const CommandEntry* entry = entryAt(lineItemData(lsPrimary->currentRow())))
        showButtonCell(entry->ButtonIndex);
}

void fmService::loadNewFile() {
    headers = {newFileHeader()};
    entries = QVector<CommandEntry>(1);
    entryCount = 0;
    m_filePath.clear();
    {
        const QSignalBlocker blocker(lsPrimary);
        lsPrimary->outline()->resetLines({});
    }
    undoStack->clear();
    txService->setFocus();
    SetEditState(false);
    buttonCells = 100;
    setWindowTitle(caption());
}

bool fmService::readEntries(const QString& fileName, QVector<CommandEntry>& read,
                            QString& problem) {
    bool failed = false;
    const int count = ReadCommandEntries(fileName, read, nullptr, &failed);
    if (!failed && (count > 0 || onlyHeader(fileName))) return true;
    QFile file(fileName);
    problem = file.open(QIODevice::ReadOnly)
                  ? QStringLiteral("Can't read file: ") + fileName
                  : QStringLiteral("Can't open file: ") +
                        QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
    return false;
}

// A file that cannot be listed or read leaves the window as it was (its entries, their count,
// its name, its strip and its undo steps); a fresh window then edits a new file, so that Save
// asks for a name instead of writing over the unreadable one. A file whose header or entries
bool fmService::writeFile(const QString& name) {
    PhoneFileProblems problems;
    const bool written = WritePhoneFile(name, headers, entries, entryCount, *this, &problems);
    main()->showProblems(problems);
    return written;
}

// cannot be read is named in a message. The strip checked is the file's own.
void fmService::loadFile() {
    PhoneFileProblems problems;
    QVector<ServiceHeader> listed;
    const int count = ListPhoneFiles(main()->fileToOpen(), listed, &problems);
    main()->showProblems(std::exchange(problems, {}));
    if (count == 0) return;
    QVector<CommandEntry> read;
    QString problem;
    if (!readEntries(listed[0].FileName, read, problem)) {
        main()->MsgBox(problem);
        return;
    }
    headers = listed;
    LineEditTarget target(txService);
    ReadServiceHeaders(target, headers, 0, &problems);
    main()->showProblems(std::exchange(problems, {}));
    loadButtonStrip(true, headers[0].ButtonFile);
    entryCount = int(read.size());
    entries = std::move(read);
    m_filePath = QFileInfo(headers[0].FileName).absoluteFilePath();
    LoadIntoEditor();
    undoStack->clear();
}

void fmService::loadButtonStrip(bool report, const QString& buttonFile) {
    const QString name = buttonFile.isEmpty() ? txButton->text() : buttonFile;
    const QString path = QDir::toNativeSeparators(QDir::currentPath() + u'/' + name);
    const QString problem = clipButtons.loadPicture(path);
    if (!report) return;
    if (problem.isEmpty()) {
        // A good strip is cut ten by ten again after a file whose strip was missing.
        clipButtons.setRows(10);
        clipButtons.setCols(10);
        buttonCells = 100;
        return;
    }
    main()->MsgBox(QStringLiteral("Can't read file: ") + path + QStringLiteral(" (") + problem +
                   u')');
    clipButtons.setRows(1);
    clipButtons.setCols(1);
    buttonCells = 1;
}

// Shows the entries and header just read: entries and entryCount hold them already.
void fmService::LoadIntoEditor() {
    QVector<OutlineLine> lines(entryCount);
    for (int i = 0; i < entryCount; ++i)
        lines[i] = OutlineLine{i, EntryLineText(entries[i])};
    {
        const QSignalBlocker blocker(lsPrimary);
        lsPrimary->outline()->resetLines(std::move(lines));
    }
    if (entryCount != 0) {
        if (lbDescription->isHidden()) SetEditState(true);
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
    setWindowTitle(caption());
}

// ---- saving ----

// The file as it would be saved now, edits not yet saved included.
std::optional<PrintedMenu> fmService::menuToPrint() const {
    PrintedMenu menu;
    menu.service = txService->text();
    menu.number = txNumber->text();
    for (const int i : entriesToWrite(entryCount))
        if (i >= 0 && i < entries.size()) menu.entries.append(entries[i]);
    menu.buttons = clipButtons;
    return menu;
}

QVector<int> fmService::entriesToWrite(int) const {
    QVector<int> order;
    const int lines = lsPrimary->count();
    order.reserve(lines);
    for (int row = 0; row < lines; ++row)
        order.append(lineItemData(row));
    return order;
}

void fmService::afterWrite() {
    txService->setFocus();
}

// Nothing is turned into "?" without the user's word: the characters outside the file's code
// page are listed, and No goes back to the first entry holding one.
bool fmService::confirmUnstorable() {
    constexpr int Listed = 20;
    QVector<char32_t> found;
    QLineEdit* firstBox = nullptr;
    for (QLineEdit* box : {txService, txNumber}) {
        const QString& text = box == txService ? headers[0].Service : headers[0].Number;
        if (CollectUnstorable(text, found, Listed + 1) && !firstBox) firstBox = box;
    }
    int firstRow = -1;
    for (int row = 0, lines = lsPrimary->count(); row < lines; ++row) {
        const CommandEntry* entry = entryAt(lineItemData(row));
        if (!entry) continue;
        const bool description = CollectUnstorable(entry->Description, found, Listed + 1);
        const bool command = CollectUnstorable(entry->Command, found, Listed + 1);
        if ((description || command) && firstRow < 0) firstRow = row;
    }
    if (found.isEmpty()) return true;
    QStringList names;
    for (qsizetype i = 0; i < found.size() && i < Listed; ++i)
        names << characterName(found[i]);
    if (found.size() > Listed) names << QString(QChar(0x2026));
    const MsgAnswer answer = main()->MsgBox(
        QStringLiteral("These characters can't be stored in a phone file: ") + names.join(u' ') +
            QStringLiteral("\n\r") + QStringLiteral("Do you want to save them as \"?\"?"),
        MsgButtons::YesNo, MsgIcon::Exclamation, documentName());
    if (answer == MsgAnswer::Yes) return true;
    if (firstRow >= 0 && !firstBox) {
        selectLine(firstRow);
        lsPrimary->setFocus();
    } else if (firstBox) {
        firstBox->setFocus();
    }
    return false;
}

fmService::SaveResult fmService::Save() {
    if (headers[0].FileName == NewFileName) return SaveAs();
    if (!confirmUnstorable()) return SaveResult::Cancelled;
    const QString target =
        m_filePath.isEmpty() ? headers[0].FileName : QDir::current().relativeFilePath(m_filePath);
    if (!writeFile(target))
        return SaveResult::Failed;
    markUnchanged();
    return SaveResult::Saved;
}

// The editor keeps its own name; the new file opens in a dialer window of its own.
fmService::SaveResult fmService::SaveAs() {
    if (!ValidateOutline()) return SaveResult::Cancelled;
    if (!confirmUnstorable()) return SaveResult::Cancelled;
    MainFrame* m = main();
    m->setFileToOpen(m->AskFileName(FileDialogKind::SaveAs));
    if (m->fileToOpen().isEmpty()) return SaveResult::Cancelled;
    if (!writeFile(m->fileToOpen()))
        return SaveResult::Failed;
    markUnchanged();
    m->OpenDialerWindow();
    return SaveResult::Saved;
}

void fmService::Open() {
    const MsgAnswer answer = AskSaveChanges();
    if (answer == MsgAnswer::Cancel) return;
    if (answer == MsgAnswer::Yes && (!ValidateOutline() || Save() != SaveResult::Saved)) return;
    main()->setFileToOpen(main()->AskFileName(FileDialogKind::Open));
    if (!main()->fileToOpen().isEmpty()) Form_Load();
    markUnchanged();
}

void fmService::ShowButtonPicker() {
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
    if (m_closed) {
        e->accept();
        return;
    }
    if (buttonPicker) buttonPicker->close();
    switch (AskSaveChanges()) {
    case MsgAnswer::Yes:
        // A save that was not made (cancelled, refused or failed) keeps the window, and with
        // it the changes.
        if (!ValidateOutline() || Save() != SaveResult::Saved) {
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
    ChildForm::closeEvent(e);
    if (!e->isAccepted()) return;
    m_closed = true;
    // File > Exit runs no close handler, and keeps the size stored before.
    storeSize();
    if (checkDialog) checkDialog->close();
    main()->serviceEditorClosed(this);
}
