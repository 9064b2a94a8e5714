// Building the dialer window: its controls at their design places, the entry grid in its own
// scroll area, and its menus. What they do when used is in phone.cpp.
#include "core/dialfilter.h"
#include "core/menunav.h"
#include "core/programdirs.h"
#include "core/showntext.h"
#include "line/line.h"
#include "line/sip/sipline.h"
#include "ui/desktop/dialogs.h"
#include "ui/desktop/keytyper.h"
#include "ui/desktop/screeninfo.h"
#include "ui/dialer/callrecorder.h"
#include "ui/dialer/entrygrid.h"
#include "ui/dialer/phone.h"
#include "ui/dialer/phonedesign.h"
#include "ui/dialer/searchpanel.h"
#include "ui/shell/helpcontexts.h"
#include "ui/shell/imagecontrol.h"
#include "ui/shell/listtargets.h"
#include "ui/shell/mainframe.h"
#include "ui/shell/menuitem.h"
#include "ui/shell/pictures.h"
#include "ui/shell/servicelistmodel.h"
#include "ui/shell/twips.h"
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
    m_ui.content = new QWidget;
    m_ui.content->setObjectName(QStringLiteral("dialerClient"));
    // The fixed controls keep their design places in a panel that reaches to the grid's
    // origin; the grid's column takes the rest of the width.
    m_ui.fixedControls = new QWidget(m_ui.content);
    m_ui.fixedControls->setObjectName(QStringLiteral("fixedControls"));
    m_ui.fixedControls->setFixedSize(twipsSize(GridLeft, FixedControlsBottom + ClientMargin));

    m_ui.Label1 = new QLabel(QStringLiteral("&Services"), m_ui.fixedControls);
    m_ui.Label1->setObjectName(QStringLiteral("Label1"));
    m_ui.Label1->setGeometry(twipsRect(120, 120, 855, 255));
    m_ui.cbService = new QComboBox(m_ui.fixedControls);
    m_ui.cbService->setObjectName(QStringLiteral("cbService"));
    m_ui.cbService->setGeometry(twipsRect(120, 360, 2895, 300));
    m_ui.cbService->setAccessibleName(QStringLiteral("Services"));
    m_ui.cbService->setModel(new ServiceListModel(m_ui.cbService));
    // The list has its design size; measuring every service name for a size hint would cost
    // the start-up a text layout per phone file.
    m_ui.cbService->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_ui.Label1->setBuddy(m_ui.cbService);
    connect(m_ui.cbService, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) cbService_Click();
    });

    createNumberBox();
    createKeypad();
    createEntryGrid();
    setTabOrder(m_ui.cbService, m_ui.txNumber);
    setTabOrder(m_ui.txNumber, m_ui.picAccept);
    setTabOrder(m_ui.picAccept, m_ui.picDelete);
    setTabOrder(m_ui.picDelete, m_ui.pbKeyPad[KeyTabOrder[0]]);
    for (int i = 1; i < 12; ++i)
        setTabOrder(m_ui.pbKeyPad[KeyTabOrder[i - 1]], m_ui.pbKeyPad[KeyTabOrder[i]]);
    setTabOrder(m_ui.pbKeyPad[KeyTabOrder[11]], m_ui.grid);

    m_ui.entryColumn = new QVBoxLayout;
    m_ui.entryColumn->setContentsMargins(0, twips(GridTop), 0, 0);
    m_ui.entryColumn->setSpacing(0);
    m_ui.entryColumn->addWidget(m_ui.entryArea, 1);
    new ClientLayout(m_ui.content, m_ui.fixedControls, m_ui.entryColumn);

    m_ui.clipButtons.setPicture(main()->pictures().imgButtonPlaceholder);
    setWidget(m_ui.content);
}

// The entries of the menu shown, one painted widget however many there are, in a scroll area
// whose top left corner is the first entry picture's design place.
void fmPhone::createEntryGrid() {
    m_ui.entryArea = new QScrollArea(m_ui.content);
    m_ui.entryArea->setObjectName(QStringLiteral("entryArea"));
    m_ui.entryArea->setFrameShape(QFrame::NoFrame);
    m_ui.entryArea->setWidgetResizable(true);
    m_ui.entryArea->setFocusPolicy(Qt::NoFocus);
    m_ui.entryArea->installEventFilter(this);
    m_ui.grid = new EntryGrid;
    m_ui.grid->setObjectName(QStringLiteral("grid"));
    m_ui.grid->setAccessibleName(QStringLiteral("Menu"));
    m_ui.grid->setPressedPicture(main()->pictures().imgButtonDn);
    m_ui.entryArea->setWidget(m_ui.grid);
    connect(m_ui.grid, &EntryGrid::entryPressed, this,
            [this](int, EntryGrid::Part, Qt::MouseButton button) {
                m_lastMouseButton = static_cast<int>(button);
            });
    // May show another menu: nothing may follow it here.
    connect(m_ui.grid, &EntryGrid::entryClicked, this,
            [this](int k, EntryGrid::Part, Qt::MouseButton) { ActivateEntry(k); });
}

// The number box with its cancel and accept pictures, which show while it is being edited.
void fmPhone::createNumberBox() {
    m_ui.txNumber = new QLineEdit(m_ui.fixedControls);
    m_ui.txNumber->setObjectName(QStringLiteral("txNumber"));
    m_ui.txNumber->setGeometry(twipsRect(120, 2640, 2535, 375));
    m_ui.txNumber->setAccessibleName(QStringLiteral("Number"));
    m_ui.txNumber->installEventFilter(this);
    connect(m_ui.txNumber, &QLineEdit::returnPressed, this, [this] { picAccept_Click(); });

    auto makePicture = [this](const char* name, int left, const QPixmap* look,
                              const QString& text) {
        auto* picture = new ImageControl(m_ui.fixedControls);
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
    m_ui.picDelete =
        makePicture("picDelete", 120, &main()->pictures().imgCancel, QStringLiteral("Cancel"));
    m_ui.picAccept =
        makePicture("picAccept", 480, &main()->pictures().imgAccept, QStringLiteral("Accept"));
    connect(m_ui.picDelete, &ImageControl::clicked, this, [this] { picDelete_Click(); });
    connect(m_ui.picAccept, &ImageControl::clicked, this, [this] { picAccept_Click(); });
}

void fmPhone::createKeypad() {
    m_ui.pbKeyPad.resize(12);
    for (int x = 0; x < 12; ++x) {
        const QString caption = QLatin1String(KeyPad[x].caption);
        auto* key = new QPushButton(caption, m_ui.fixedControls);
        key->setObjectName(QStringLiteral("pbKeyPad%1").arg(x));
        key->setGeometry(twipsRect(KeyPad[x].left, KeyPad[x].top, KeySize, KeySize));
        key->setAccessibleName(caption);
        key->setAutoDefault(false);
        key->setFocusPolicy(Qt::StrongFocus);
        key->setProperty(KeyProperty, x);
        key->installEventFilter(this);
        connect(key, &QPushButton::clicked, this, [this, x] { pbKeyPad_Click(x); });
        m_ui.pbKeyPad[x] = key;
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

    m_ui.mnuEdit = newMenu(this, QStringLiteral("&Edit"), 220);
    m_ui.mnuCurrent = m_ui.mnuEdit->addAction(QStringLiteral("&Dialer"));
    onMenuClick(m_ui.mnuCurrent, this, [this] { EditCurrent(); });
}

void fmPhone::createOptionsMenus() {
    m_ui.mnuOptions = newMenu(this, QStringLiteral("&Options"), 230);
    m_ui.mnuToolbar = m_ui.mnuOptions->addAction(QStringLiteral("&Toolbar"));
    m_ui.mnuToolbar->setCheckable(true);
    m_ui.mnuToolbar->setChecked(true);
    m_ui.mnuBackup = m_ui.mnuOptions->addAction(QStringLiteral("&Backup"));
    m_ui.mnuBackup->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    m_ui.mnuBackup->setEnabled(false);
    m_ui.mnuAlwaysTop = m_ui.mnuOptions->addAction(QStringLiteral("&Always on Top"));
    m_ui.mnuAlwaysTop->setCheckable(true);
    m_ui.mnuAlwaysTop->setChecked(true);
    m_ui.mnuStatusBar = m_ui.mnuOptions->addAction(QStringLiteral("&Status Bar"));
    m_ui.mnuStatusBar->setCheckable(true);
    onMenuClick(m_ui.mnuToolbar, this, [this] { main()->ToggleToolbar(this); });
    onMenuClick(m_ui.mnuStatusBar, this, [this] {
        main()->ToggleStatusBar();
        m_ui.mnuStatusBar->setChecked(main()->statusBarShown());
    });
    connect(m_ui.mnuOptions, &QMenu::aboutToShow, this,
            [this] { m_ui.mnuStatusBar->setChecked(main()->statusBarShown()); });
    onMenuClick(m_ui.mnuBackup, this, [this] { Backup(); });
    onMenuClick(m_ui.mnuAlwaysTop, this, [this] { AlwaysOnTop(); });

    m_ui.mnuModem = newMenu(this, QStringLiteral("&Modem"), 240);
    m_ui.mnuReceiver = m_ui.mnuModem->addAction(QStringLiteral("&Pick Up"));
    m_ui.mnuReceiver->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    m_ui.mnuReset = m_ui.mnuModem->addAction(QStringLiteral("&Reset"));
    m_ui.mnuSetup = m_ui.mnuModem->addAction(QStringLiteral("&Setup"));
    // Alt+S in this menu is Setup's.
    m_ui.mnuSpeaker = m_ui.mnuModem->addAction(QStringLiteral("Sp&eaker"));
    m_ui.mnuSpeaker->setCheckable(true);
    m_ui.mnuSpeaker->setChecked(true);
    m_ui.mnuMicrophone = m_ui.mnuModem->addAction(QStringLiteral("&Microphone"));
    m_ui.mnuMicrophone->setCheckable(true);
    m_ui.mnuMicrophone->setEnabled(false);
    onMenuClick(m_ui.mnuReceiver, this, [this] { ToggleHook(); });
    onMenuClick(m_ui.mnuReset, this, [this] { mnuReset_Click(); });
    onMenuClick(m_ui.mnuSetup, this, [this] { main()->ShowSetupDialog(true); });
    onMenuClick(m_ui.mnuSpeaker, this, [this] { main()->line().toggleSpeaker(); });
    onMenuClick(m_ui.mnuMicrophone, this, [this] {
        if (auto* sip = qobject_cast<SipLine*>(&main()->line()))
            sip->setMicrophoneOn(!sip->microphoneOn());
    });

    // The shortcuts belong to this window: with several dialers open, each one's Ctrl+B and
    // Ctrl+P act only while the focus is inside it, that is while it is the active child.
    for (QAction* item : {m_ui.mnuBackup, m_ui.mnuReceiver}) {
        item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(item);
    }
}

QList<QMenu*> fmPhone::formMenus() const {
    return {mnuFile, m_ui.mnuEdit, m_ui.mnuOptions, m_ui.mnuModem, mnuWindow, mnuHelp};
}
