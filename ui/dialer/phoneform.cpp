// Building the dialer window: its controls at their design places, the entry grid in its own
// scroll area, and its menus. What they do when used is in phone.cpp.
#include "ui/dialer/phone.h"
#include "line/sip/sipline.h"
#include "ui/shell/imagecontrol.h"
#include "ui/shell/listtargets.h"
#include "ui/shell/servicelistmodel.h"
#include "ui/shell/menuitem.h"
#include "core/programdirs.h"
#include "ui/shell/twips.h"
#include "ui/dialer/callrecorder.h"
#include "ui/dialer/entrygrid.h"
#include "core/menunav.h"
#include "ui/dialer/phonedesign.h"
#include "ui/dialer/searchpanel.h"
#include "line/line.h"
#include "ui/shell/mainframe.h"
#include "ui/shell/helpcontexts.h"
#include "ui/shell/pictures.h"
#include "core/dialfilter.h"
#include "core/showntext.h"
#include "ui/desktop/dialogs.h"
#include "ui/desktop/keytyper.h"
#include "ui/desktop/screeninfo.h"
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

using namespace phonedesign;

namespace {
// The client area's layout: the grid's column beside the fixed controls, at the design place,
// while the width holds both; below them, from the list's left edge, in a narrower window (a
// tiled one). Either way the column's place starts where the fixed controls end, so nothing
// is drawn over them at any size. The least size is that of the column below the controls.
class ClientLayout : public QHBoxLayout {
public:
    ClientLayout(QWidget* parent, QWidget* fixed, QBoxLayout* column)
        : QHBoxLayout(parent), m_fixed(fixed), m_column(column) {
        setContentsMargins(0, 0, 0, 0);
        setSpacing(0);
        addWidget(fixed, 0, Qt::AlignLeft | Qt::AlignTop);
        addLayout(column, 1);
    }
    void setGeometry(const QRect& r) override {
        QLayout::setGeometry(r);
        const QSize fixed = m_fixed->size();
        const bool beside = r.width() >= fixed.width() + columnWidth();
        m_column->setContentsMargins(beside ? QMargins(0, twips(GridTop), 0, 0)
                                            : QMargins(BelowLeft, 0, 0, 0));
        m_fixed->setGeometry(QRect(r.topLeft(), fixed));
        if (beside)
            m_column->setGeometry(r.adjusted(fixed.width(), 0, 0, 0));
        else
            m_column->setGeometry(QRect(r.left(), r.top() + fixed.height(), r.width(),
                                        std::max(0, r.height() - fixed.height())));
    }
    QSize minimumSize() const override {
        return {std::max(m_fixed->width(), BelowLeft + columnWidth()),
                m_fixed->height() + m_column->minimumSize().height()};
    }

private:
    // Below the controls the column starts where the list does.
    static inline const int BelowLeft = twips(120);
    // The column's least width without its margins.
    int columnWidth() const {
        const QMargins margins = m_column->contentsMargins();
        return m_column->minimumSize().width() - margins.left() - margins.right();
    }

    QWidget* m_fixed;
    QBoxLayout* m_column;
};
} // namespace

// ---- controls ----

void fmPhone::createControls() {
    content = new QWidget;
    content->setObjectName(QStringLiteral("dialerClient"));
    // The fixed controls keep their design places in a panel that reaches to the grid's
    // origin; the grid's column takes the rest of the width.
    fixedControls = new QWidget(content);
    fixedControls->setObjectName(QStringLiteral("fixedControls"));
    fixedControls->setFixedSize(twipsSize(GridLeft, FixedControlsBottom + ClientMargin));

    Label1 = new QLabel(QStringLiteral("&Services"), fixedControls);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(twipsRect(120, 120, 855, 255));
    cbService = new QComboBox(fixedControls);
    cbService->setObjectName(QStringLiteral("cbService"));
    cbService->setGeometry(twipsRect(120, 360, 2895, 300));
    cbService->setAccessibleName(QStringLiteral("Services"));
    cbService->setModel(new ServiceListModel(cbService));
    // The list has its design size; measuring every service name for a size hint would cost
    // the start-up a text layout per phone file.
    cbService->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Label1->setBuddy(cbService);
    connect(cbService, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) cbService_Click();
    });

    createNumberBox();
    createKeypad();
    createEntryGrid();
    setTabOrder(cbService, txNumber);
    setTabOrder(txNumber, picAccept);
    setTabOrder(picAccept, picDelete);
    setTabOrder(picDelete, pbKeyPad[KeyTabOrder[0]]);
    for (int i = 1; i < 12; ++i)
        setTabOrder(pbKeyPad[KeyTabOrder[i - 1]], pbKeyPad[KeyTabOrder[i]]);
    setTabOrder(pbKeyPad[KeyTabOrder[11]], grid);

    entryColumn = new QVBoxLayout;
    entryColumn->setContentsMargins(0, twips(GridTop), 0, 0);
    entryColumn->setSpacing(0);
    entryColumn->addWidget(entryArea, 1);
    new ClientLayout(content, fixedControls, entryColumn);

    clipButtons.setPicture(main()->pictures().imgButtonPlaceholder);
    setWidget(content);
}

// The entries of the menu shown, one painted widget however many there are, in a scroll area
// whose top left corner is the first entry picture's design place.
void fmPhone::createEntryGrid() {
    entryArea = new QScrollArea(content);
    entryArea->setObjectName(QStringLiteral("entryArea"));
    entryArea->setFrameShape(QFrame::NoFrame);
    entryArea->setWidgetResizable(true);
    entryArea->setFocusPolicy(Qt::NoFocus);
    entryArea->installEventFilter(this);
    grid = new EntryGrid;
    grid->setObjectName(QStringLiteral("grid"));
    grid->setAccessibleName(QStringLiteral("Menu"));
    grid->setPressedPicture(main()->pictures().imgButtonDn);
    entryArea->setWidget(grid);
    connect(grid, &EntryGrid::entryPressed, this,
            [this](int, EntryGrid::Part, Qt::MouseButton button) {
                lastMouseButton = static_cast<int>(button);
            });
    // May show another menu: nothing may follow it here.
    connect(grid, &EntryGrid::entryClicked, this,
            [this](int k, EntryGrid::Part, Qt::MouseButton) { ActivateEntry(k); });
}

// The number box with its cancel and accept pictures, which show while it is being edited.
void fmPhone::createNumberBox() {
    txNumber = new QLineEdit(fixedControls);
    txNumber->setObjectName(QStringLiteral("txNumber"));
    txNumber->setGeometry(twipsRect(120, 2640, 2535, 375));
    txNumber->setAccessibleName(QStringLiteral("Number"));
    txNumber->installEventFilter(this);
    connect(txNumber, &QLineEdit::returnPressed, this, [this] { picAccept_Click(); });

    auto makePicture = [this](const char* name, int left, const QPixmap* look,
                              const QString& text) {
        auto* picture = new ImageControl(fixedControls);
        picture->setObjectName(QLatin1String(name));
        picture->setGeometry(twipsRect(left, 3000, 390, 390));
        picture->setPicture(*look);
        picture->setAccessibleName(text);
        picture->setToolTip(text);
        picture->setKeyboardActivation(true);
        picture->hide();
        connect(picture, &ImageControl::mouseDown, this, [this, picture](Qt::MouseButton, QPoint) {
            picture->setPicture(main()->pictures().imgButtonDn);
        });
        connect(picture, &ImageControl::mouseUp, this,
                [picture, look](Qt::MouseButton, QPoint) { picture->setPicture(*look); });
        return picture;
    };
    picDelete =
        makePicture("picDelete", 120, &main()->pictures().imgCancel, QStringLiteral("Cancel"));
    picAccept =
        makePicture("picAccept", 480, &main()->pictures().imgAccept, QStringLiteral("Accept"));
    connect(picDelete, &ImageControl::clicked, this, [this] { picDelete_Click(); });
    connect(picAccept, &ImageControl::clicked, this, [this] { picAccept_Click(); });
}

void fmPhone::createKeypad() {
    pbKeyPad.resize(12);
    for (int x = 0; x < 12; ++x) {
        const QString caption = QLatin1String(KeyPad[x].caption);
        auto* key = new QPushButton(caption, fixedControls);
        key->setObjectName(QStringLiteral("pbKeyPad%1").arg(x));
        key->setGeometry(twipsRect(KeyPad[x].left, KeyPad[x].top, KeySize, KeySize));
        key->setAccessibleName(caption);
        key->setAutoDefault(false);
        key->setFocusPolicy(Qt::StrongFocus);
        key->setProperty(KeyProperty, x);
        key->installEventFilter(this);
        connect(key, &QPushButton::clicked, this, [this, x] { pbKeyPad_Click(x); });
        pbKeyPad[x] = key;
    }
}

// ---- menus ----

void fmPhone::createMenus() {
    createFileMenu();
    createOptionsMenus();
    createStraightMenus();
    createWindowMenu();
    createHelpMenu();
}

void fmPhone::createFileMenu() {
    ChildForm::createFileMenu(210);
    mnuSave->setEnabled(false);
    onMenuClick(mnuOpen, this, [this] { main()->NewDialerWindow(); });
    onMenuClick(mnuSaveAs, this, [this] { SaveAs(); });
    onMenuClick(mnuExit, this, [this] { main()->closeProgram(); });

    mnuEdit = newMenu(this, QStringLiteral("&Edit"), 220);
    mnuCurrent = mnuEdit->addAction(QStringLiteral("&Dialer"));
    onMenuClick(mnuCurrent, this, [this] { EditCurrent(); });
}

void fmPhone::createOptionsMenus() {
    mnuOptions = newMenu(this, QStringLiteral("&Options"), 230);
    mnuToolbar = mnuOptions->addAction(QStringLiteral("&Toolbar"));
    mnuToolbar->setCheckable(true);
    mnuToolbar->setChecked(true);
    mnuBackup = mnuOptions->addAction(QStringLiteral("&Backup"));
    mnuBackup->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    mnuBackup->setEnabled(false);
    mnuAlwaysTop = mnuOptions->addAction(QStringLiteral("&Always on Top"));
    mnuAlwaysTop->setCheckable(true);
    mnuAlwaysTop->setChecked(true);
    mnuStatusBar = mnuOptions->addAction(QStringLiteral("&Status Bar"));
    mnuStatusBar->setCheckable(true);
    onMenuClick(mnuToolbar, this, [this] { main()->ToggleToolbar(this); });
    onMenuClick(mnuStatusBar, this, [this] {
        main()->ToggleStatusBar();
        mnuStatusBar->setChecked(main()->statusBarShown());
    });
    connect(mnuOptions, &QMenu::aboutToShow, this,
            [this] { mnuStatusBar->setChecked(main()->statusBarShown()); });
    onMenuClick(mnuBackup, this, [this] { Backup(); });
    onMenuClick(mnuAlwaysTop, this, [this] { AlwaysOnTop(); });

    mnuModem = newMenu(this, QStringLiteral("&Modem"), 240);
    mnuReceiver = mnuModem->addAction(QStringLiteral("&Pick Up"));
    mnuReceiver->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    mnuReset = mnuModem->addAction(QStringLiteral("&Reset"));
    mnuSetup = mnuModem->addAction(QStringLiteral("&Setup"));
    // Alt+S in this menu is Setup's.
    mnuSpeaker = mnuModem->addAction(QStringLiteral("Sp&eaker"));
    mnuSpeaker->setCheckable(true);
    mnuSpeaker->setChecked(true);
    mnuMicrophone = mnuModem->addAction(QStringLiteral("&Microphone"));
    mnuMicrophone->setCheckable(true);
    mnuMicrophone->setEnabled(false);
    onMenuClick(mnuReceiver, this, [this] { ToggleHook(); });
    onMenuClick(mnuReset, this, [this] { mnuReset_Click(); });
    onMenuClick(mnuSetup, this, [this] { main()->ShowSetupDialog(true); });
    onMenuClick(mnuSpeaker, this, [this] { main()->line().toggleSpeaker(); });
    onMenuClick(mnuMicrophone, this, [this] {
        if (auto* sip = qobject_cast<SipLine*>(&main()->line()))
            sip->setMicrophoneOn(!sip->microphoneOn());
    });

    // The shortcuts belong to this window: with several dialers open, each one's Ctrl+B and
    // Ctrl+P act only while the focus is inside it, that is while it is the active child.
    for (QAction* item : {mnuBackup, mnuReceiver}) {
        item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(item);
    }
}

QList<QMenu*> fmPhone::formMenus() const {
    return {mnuFile, mnuEdit, mnuOptions, mnuModem, mnuWindow, mnuHelp};
}
