// The service editor's form: its controls, where they go as the window is sized, and its
// menus.
#include "ui/editor/service.h"

#include "ui/editor/outlinedocument.h"
#include "ui/editor/outlinelist.h"
#include "ui/editor/outlinemodel.h"
#include "ui/shell/imagecontrol.h"
#include "ui/shell/mainframe.h"
#include "ui/shell/menuitem.h"
#include "ui/shell/pictures.h"
#include "ui/shell/twips.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QUndoStack>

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
const QString SizeSection = QStringLiteral("Editor");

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
    setFont(QFont(QStringLiteral("Arial")));
    m_document = new OutlineDocument(this);
    m_document->startNew(newFileHeader());
    setWindowTitle(caption());
    auto* form = new QWidget;
    m_form = form;
    createControls(form);
    for (QWidget* control : std::initializer_list<QWidget*>{
             m_ui.lbService, m_ui.txService, m_ui.lbNumber, m_ui.txNumber, m_ui.lbDescription,
             m_ui.txDescription, m_ui.lbCommand, m_ui.txCommand, m_ui.lbButton, m_ui.imgButton,
             m_ui.ckHangUp, m_ui.ckBackup, m_ui.ckUsePrefix, m_ui.btInsert, m_ui.btDelete,
             m_ui.btCancel, m_ui.btUpdate})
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
    connectDocument();
    form->installEventFilter(this);
    // A control that gets the focus in a scrolled window comes into view, however it got it
    // (Tab, its access key, the program).
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && m_form->isAncestorOf(now)) m_scroller->ensureWidgetVisible(now);
    });
    updateLeastSize();
}

// The document's undo stack empties itself when it goes, and would report that to a window
// whose controls are gone by then.
fmService::~fmService() {
    disconnect(m_document->undoStack(), nullptr, this, nullptr);
    disconnect(m_document, nullptr, this, nullptr);
    // The controls going give the focus away, to a window that no longer has its form.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

// ---- controls ----

void fmService::createControls(QWidget* form) {
    m_ui.lbService =
        makeLabel(form, "lbService", QStringLiteral("&Service:"), twipsRect(120, 240, 1335, 255));
    m_ui.txService = makeTextBox(form, "txService", twipsRect(1560, 120, 2895, 375));
    m_ui.lbNumber =
        makeLabel(form, "lbNumber", QStringLiteral("&Number:"), twipsRect(120, 720, 1335, 255));
    m_ui.txNumber = makeTextBox(form, "txNumber", twipsRect(1560, 600, 2895, 375));
    m_ui.lbService->setBuddy(m_ui.txService);
    m_ui.lbNumber->setBuddy(m_ui.txNumber);
    createEntryControls(form);

    m_ui.btInsert = makeButton<QPushButton>(form, "btInsert", QStringLiteral("&Insert"),
                                            twipsRect(3480, 3000, 1095, 375));
    m_ui.btInsert->setProperty("helpContext", 421);
    // Alt+D is the Description's, Alt+C the Command's, Alt+H the Help menu's: Delete, Command
    // and Hang Up have the next letter of their captions.
    m_ui.btDelete = makeButton<QPushButton>(form, "btDelete", QStringLiteral("De&lete"),
                                            twipsRect(4680, 3000, 1095, 375));
    m_ui.btDelete->setProperty("helpContext", 422);
    m_ui.lsPrimary = new OutlineList(m_document->outline(), form);
    m_ui.lsPrimary->setObjectName(QStringLiteral("lsPrimary"));
    m_ui.lsPrimary->setGeometry(twipsRect(OutlineLeft, OutlineTop, 5775, 1980));
    m_ui.lsPrimary->setAccessibleName(tr("Outline"));
    createCommandBar(form);
    m_ui.lsPrimary->raise(); // the list's top edge overlaps the bar, as designed
    createFindBar(form);

    m_ui.btCancel = makeButton<QPushButton>(form, "btCancel", QStringLiteral("&Close"),
                                            twipsRect(4560, 600, 1335, 375));
    m_ui.btUpdate = makeButton<QPushButton>(form, "btUpdate", QStringLiteral("&OK"),
                                            twipsRect(4560, 120, 1335, 375));
    m_ui.txAlphaConv = makeTextBox(form, "txAlphaConv", twipsRect(4560, 1440, 1335, 375),
                                   QStringLiteral("standard.abc"));
    m_ui.txButton = makeTextBox(form, "txButton", twipsRect(4560, 1800, 1335, 375),
                                QStringLiteral("buttons.bmp"));
    m_ui.txBmpIndex =
        makeTextBox(form, "txBmpIndex", twipsRect(5520, 2280, 375, 375), QStringLiteral("0"));
    m_ui.txFileName = makeTextBox(form, "txFileName", twipsRect(4560, 1080, 1335, 375),
                                  QStringLiteral("filename.txt"));
    for (QLineEdit* hidden : {m_ui.txAlphaConv, m_ui.txButton, m_ui.txBmpIndex, m_ui.txFileName})
        hidden->hide();
}

void fmService::createEntryControls(QWidget* form) {
    m_ui.lbDescription = makeLabel(form, "lbDescription", QStringLiteral("&Description:"),
                                   twipsRect(120, 1320, 1335, 255));
    m_ui.txDescription = makeTextBox(form, "txDescription", twipsRect(1560, 1200, 2895, 375));
    m_ui.lbCommand =
        makeLabel(form, "lbCommand", QStringLiteral("Co&mmand:"), twipsRect(120, 1800, 1335, 255));
    m_ui.txCommand = makeTextBox(form, "txCommand", twipsRect(1560, 1680, 2895, 375));
    m_ui.lbDescription->setBuddy(m_ui.txDescription);
    m_ui.lbCommand->setBuddy(m_ui.txCommand);

    m_ui.lbButton =
        makeLabel(form, "lbButton", QStringLiteral("&Button:"), twipsRect(480, 2280, 975, 255));
    m_ui.imgButton = new ImageControl(form);
    m_ui.imgButton->setObjectName(QStringLiteral("imgButton"));
    m_ui.imgButton->setGeometry(twipsRect(1560, 2160, 360, 360));
    m_ui.imgButton->setAccessibleName(tr("Button picture"));
    m_ui.imgButton->setToolTip(tr("Choose the button picture"));
    m_ui.imgButton->setCursor(Qt::PointingHandCursor);
    m_ui.lbButton->setCursor(Qt::PointingHandCursor);
    m_ui.ckHangUp = makeButton<QCheckBox>(form, "ckHangUp", QStringLiteral("H&ang Up"),
                                          twipsRect(2040, 2160, 1095, 255));
    m_ui.ckBackup = makeButton<QCheckBox>(form, "ckBackup", QStringLiteral("&Go to previous menu"),
                                          twipsRect(2040, 2400, 2175, 255));
    m_ui.ckUsePrefix = makeButton<QCheckBox>(form, "ckUsePrefix", QStringLiteral("&Use Prefix"),
                                             twipsRect(3240, 2160, 1215, 255));
    // The label's access key moves on to the next control in the tab order.
    m_ui.lbButton->setBuddy(m_ui.ckHangUp);
}

void fmService::createCommandBar(QWidget* form) {
    m_ui.picCmdBar = new QWidget(form);
    m_ui.picCmdBar->setObjectName(QStringLiteral("picCmdBar"));
    m_ui.picCmdBar->setGeometry(twipsRect(OutlineLeft, CommandBarTop, 5775, CommandBarHeight));
    m_ui.picCmdBar->setAutoFillBackground(true);
    QPalette grey = m_ui.picCmdBar->palette();
    grey.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    m_ui.picCmdBar->setPalette(grey);
    static const char* const names[] = {"Promote", "Demote", "Move Up", "Move Down"};
    for (int i = 0; i < 4; ++i) {
        auto* arrow = new ImageControl(m_ui.picCmdBar);
        arrow->setObjectName(QStringLiteral("picOrg%1").arg(i));
        arrow->setGeometry(twipsRect(120 + 360 * i, 120, 390, 390));
        arrow->setPicture(ResourcePicture(QStringLiteral(":/pictures/picOrg%1.png").arg(i)));
        arrow->setAccessibleName(tr(names[i]));
        arrow->setToolTip(tr(names[i]));
        m_ui.picOrg[i] = arrow;
    }
    // The bar sits behind the Insert and Delete buttons that the design places on it.
    m_ui.picCmdBar->lower();
}

void fmService::createFindBar(QWidget* form) {
    m_ui.findBar = new QWidget(form);
    m_ui.findBar->setObjectName(QStringLiteral("findBar"));
    auto* layout = new QHBoxLayout(m_ui.findBar);
    layout->setContentsMargins(0, 0, 0, 0);
    // Every letter of "Find" leads elsewhere in the window (File, Insert, Number,
    // Description), so the key is on a word of its own.
    auto* label = new QLabel(tr("Find &text:"), m_ui.findBar);
    m_ui.txFind = new QLineEdit(m_ui.findBar);
    m_ui.txFind->setObjectName(QStringLiteral("txFind"));
    m_ui.txFind->setAccessibleName(tr("Find"));
    label->setBuddy(m_ui.txFind);
    m_ui.btFindNext = new QPushButton(tr("Ne&xt"), m_ui.findBar);
    m_ui.btFindNext->setObjectName(QStringLiteral("btFindNext"));
    m_ui.btFindPrevious = new QPushButton(tr("Pre&vious"), m_ui.findBar);
    m_ui.btFindPrevious->setObjectName(QStringLiteral("btFindPrevious"));
    m_ui.btFindClose = new QPushButton(tr("Close"), m_ui.findBar);
    m_ui.btFindClose->setObjectName(QStringLiteral("btFindClose"));
    m_ui.lbFindStatus = new QLabel(m_ui.findBar);
    m_ui.lbFindStatus->setObjectName(QStringLiteral("lbFindStatus"));
    layout->addWidget(label);
    layout->addWidget(m_ui.txFind, 1);
    layout->addWidget(m_ui.btFindNext);
    layout->addWidget(m_ui.btFindPrevious);
    layout->addWidget(m_ui.lbFindStatus);
    layout->addWidget(m_ui.btFindClose);
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_ui.btFindNext, m_ui.btFindPrevious, m_ui.btFindClose})
        w->setProperty("helpContext", 431);
    m_ui.txFind->setProperty("helpContext", 431);
    m_ui.findBar->hide();
}

void fmService::setTabOrder() {
    QWidget* order[] = {m_ui.txService,      m_ui.txNumber,    m_ui.txDescription, m_ui.txCommand,
                        m_ui.ckHangUp,       m_ui.ckBackup,    m_ui.ckUsePrefix,   m_ui.btInsert,
                        m_ui.btDelete,       m_ui.lsPrimary,   m_ui.txFind,        m_ui.btFindNext,
                        m_ui.btFindPrevious, m_ui.btFindClose, m_ui.btCancel,      m_ui.btUpdate};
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
        if (control == m_ui.btUpdate || control == m_ui.btCancel || control == m_ui.btInsert ||
            control == m_ui.btDelete) {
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
    m_ui.picCmdBar->setGeometry(left, twips(CommandBarTop), width, twips(CommandBarHeight));
    int bottom = room.height() - margin;
    if (!m_ui.findBar->isHidden()) {
        const int height = m_ui.findBar->sizeHint().height();
        m_ui.findBar->setGeometry(left, bottom - height, width, height);
        bottom -= height + margin / 2;
    }
    const int top = twips(OutlineTop);
    m_ui.lsPrimary->setGeometry(left, top, width, qMax(1, bottom - top));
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
    for (QLabel* label :
         {m_ui.lbService, m_ui.lbNumber, m_ui.lbDescription, m_ui.lbCommand, m_ui.lbButton})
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
    if (!m_ui.findBar->isHidden()) {
        height += m_ui.findBar->sizeHint().height() + margin / 2;
        width = qMax(width, twips(OutlineLeft) + m_ui.findBar->minimumSizeHint().width() + margin);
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
    m_ui.mnuEdit = new QMenu(QStringLiteral("&Edit"), this);
    m_ui.mnuEdit->setProperty("helpContext", 420);
    auto item = [this](const QString& caption, int helpContext, const QList<QKeySequence>& keys) {
        QAction* a = m_ui.mnuEdit->addAction(caption);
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
    m_ui.mnuUndo = item(QStringLiteral("U&ndo"), 430, ctrl(Qt::Key_Z));
    m_ui.mnuRedo =
        item(QStringLiteral("&Redo"), 430,
             {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    m_ui.mnuEdit->addSeparator();
    m_ui.mnuInsert = item(QStringLiteral("&Insert"), 421, {});
    // Alt+D in this menu is Move Down's.
    m_ui.mnuDelete = item(QStringLiteral("D&elete"), 422, {});
    m_ui.mnuMoveUp = item(QStringLiteral("Move &Up"), 423, ctrl(Qt::Key_U));
    m_ui.mnuMoveDown = item(QStringLiteral("Move &Down"), 423, ctrl(Qt::Key_D));
    m_ui.mnuPromote = item(QStringLiteral("&Promote"), 424, ctrl(Qt::Key_P));
    m_ui.mnuDemote = item(QStringLiteral("De&mote"), 425, ctrl(Qt::Key_M));
    m_ui.mnuEditButton = item(QStringLiteral("&Button"), 426, ctrl(Qt::Key_B));
    m_ui.mnuEdit->addSeparator();
    m_ui.mnuInsertSub = item(QStringLiteral("Insert &Sub-entry"), 427, ctrlShift(Qt::Key_I));
    m_ui.mnuMoveBranchUp = item(QStringLiteral("Move Branc&h Up"), 428, ctrlShift(Qt::Key_Up));
    m_ui.mnuMoveBranchDown =
        item(QStringLiteral("Move Branch Do&wn"), 428, ctrlShift(Qt::Key_Down));
    m_ui.mnuDuplicate = item(QStringLiteral("Dup&licate"), 429, ctrlShift(Qt::Key_D));
    m_ui.mnuEdit->addSeparator();
    m_ui.mnuCut = item(QStringLiteral("Cu&t"), 429, ctrl(Qt::Key_X));
    m_ui.mnuCopy = item(QStringLiteral("&Copy"), 429, ctrl(Qt::Key_C));
    m_ui.mnuPaste = item(QStringLiteral("P&aste"), 429, ctrl(Qt::Key_V));
    m_ui.mnuEdit->addSeparator();
    m_ui.mnuFind = item(QStringLiteral("&Find"), 431, ctrl(Qt::Key_F));
    m_ui.mnuFindNext = item(QStringLiteral("Find Ne&xt"), 431, {QKeySequence(Qt::Key_F3)});
    m_ui.mnuFindPrevious =
        item(QStringLiteral("Find Pre&vious"), 431, {QKeySequence(Qt::SHIFT | Qt::Key_F3)});
    m_ui.mnuEdit->addSeparator();
    m_ui.mnuCheckOutline = item(QStringLiteral("Check &Outline"), 432, {QKeySequence(Qt::Key_F7)});

    onMenuClick(m_ui.mnuUndo, this, [this] { m_document->undoStack()->undo(); });
    onMenuClick(m_ui.mnuRedo, this, [this] { m_document->undoStack()->redo(); });
    onMenuClick(m_ui.mnuInsert, this, [this] { Insert(); });
    onMenuClick(m_ui.mnuDelete, this, [this] { Delete(); });
    onMenuClick(m_ui.mnuMoveUp, this, [this] { OrganizeEntry(OutlineMove::Up); });
    onMenuClick(m_ui.mnuMoveDown, this, [this] { OrganizeEntry(OutlineMove::Down); });
    onMenuClick(m_ui.mnuPromote, this, [this] { OrganizeEntry(OutlineMove::Promote); });
    onMenuClick(m_ui.mnuDemote, this, [this] { OrganizeEntry(OutlineMove::Demote); });
    onMenuClick(m_ui.mnuEditButton, this, [this] { ShowButtonPicker(); });
    onMenuClick(m_ui.mnuInsertSub, this, [this] { InsertSubEntry(); });
    onMenuClick(m_ui.mnuMoveBranchUp, this, [this] { MoveBranch(true); });
    onMenuClick(m_ui.mnuMoveBranchDown, this, [this] { MoveBranch(false); });
    onMenuClick(m_ui.mnuDuplicate, this, [this] { DuplicateBranch(); });
    onMenuClick(m_ui.mnuCut, this, [this] { CutBranch(); });
    onMenuClick(m_ui.mnuCopy, this, [this] { CopyBranch(); });
    onMenuClick(m_ui.mnuPaste, this, [this] { PasteBranch(); });
    onMenuClick(m_ui.mnuFind, this, [this] { ShowFindBar(); });
    onMenuClick(m_ui.mnuFindNext, this, [this] { FindEntry(true); });
    onMenuClick(m_ui.mnuFindPrevious, this, [this] { FindEntry(false); });
    onMenuClick(m_ui.mnuCheckOutline, this, [this] { CheckOutline(); });
    updateUndoItems();
}

void fmService::updateUndoItems() {
    m_ui.mnuUndo->setEnabled(m_document->undoStack()->canUndo());
    m_ui.mnuRedo->setEnabled(m_document->undoStack()->canRedo());
    const QString undo = m_document->undoStack()->undoText(),
                  redo = m_document->undoStack()->redoText();
    m_ui.mnuUndo->setText(undo.isEmpty() ? QStringLiteral("U&ndo")
                                         : QStringLiteral("U&ndo ") + undo);
    m_ui.mnuRedo->setText(redo.isEmpty() ? QStringLiteral("&Redo")
                                         : QStringLiteral("&Redo ") + redo);
}

QList<QMenu*> fmService::formMenus() const {
    return {mnuFile, m_ui.mnuEdit, mnuWindow, mnuHelp};
}

void fmService::SetEditState(bool editing) {
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_ui.lbDescription, m_ui.lbCommand, m_ui.lbButton, m_ui.txDescription, m_ui.txCommand,
             m_ui.imgButton, m_ui.ckBackup, m_ui.ckUsePrefix, m_ui.ckHangUp})
        w->setVisible(editing);
    for (ImageControl* arrow : m_ui.picOrg)
        arrow->setEnabled(editing);
    for (QAction* item : {m_ui.mnuDelete, m_ui.mnuMoveUp, m_ui.mnuMoveDown, m_ui.mnuPromote,
                          m_ui.mnuDemote, m_ui.mnuEditButton, m_ui.mnuMoveBranchUp,
                          m_ui.mnuMoveBranchDown, m_ui.mnuDuplicate, m_ui.mnuCut, m_ui.mnuCopy})
        item->setEnabled(editing);
}
