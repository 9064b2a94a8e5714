#include "dialer/phone.h"

#include "shell/imagecontrol.h"
#include "shell/listtargets.h"
#include "shell/menuitem.h"
#include "platform/programdirs.h"
#include "shell/twips.h"
#include "dialer/callrecorder.h"
#include "dialer/entrygrid.h"
#include "dialer/menunav.h"
#include "dialer/searchpanel.h"
#include "line/line.h"
#include "shell/mainframe.h"
#include "shell/helpcontexts.h"
#include "shell/pictures.h"
#include "dialer/dialfilter.h"
#include "phonefile/showntext.h"
#include "platform/dialogs.h"
#include "platform/keytyper.h"
#include "platform/screeninfo.h"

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

namespace {
// Design sizes and places, in twips.
constexpr int WindowWidth = 6165, WindowHeight = 5820;
constexpr int KeySize = 375;
// The first entry picture's place: the entry grid's origin. Everything left of it is the
// fixed controls' panel.
constexpr int GridLeft = 3206, GridTop = 360;
constexpr int RowHeight = 360;
// The lowest edge of the fixed controls (the number box's pictures).
constexpr int FixedControlsBottom = 3390;
constexpr int ClientMargin = 60;
// A kept size beyond this is no size a screen has; it counts as not kept.
constexpr int LargestKeptSize = 1000000;

const char* const KeyProperty = "keyIndex";

struct KeyDesign {
    const char* caption;
    int left;
    int top;
};
// By array index: the digits 0 to 9, then "*" and "#".
constexpr KeyDesign KeyPad[12] = {{"0", 1200, 2160}, {"1", 720, 720},  {"2", 1200, 720},
                                  {"3", 1680, 720},  {"4", 720, 1200}, {"5", 1200, 1200},
                                  {"6", 1680, 1200}, {"7", 720, 1680}, {"8", 1200, 1680},
                                  {"9", 1680, 1680}, {"*", 720, 2160}, {"#", 1680, 2160}};
// The keys in tab order: "1" to "9", "0", "*", "#".
constexpr int KeyTabOrder[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 10, 11};

QMenu* newMenu(QWidget* owner, const QString& caption, int helpContext) {
    auto* menu = new QMenu(caption, owner);
    if (helpContext) {
        menu->setProperty("helpContext", helpContext);
        menu->menuAction()->setProperty("helpContext", helpContext);
    }
    return menu;
}

// The dialer saves the service it shows, with the entries in file order.
class DialerSaver : public FileOrderSaver {
public:
    explicit DialerSaver(fmPhone* dialer)
        : FileOrderSaver(dialer->cbService->currentData().isValid()
                             ? dialer->cbService->currentData().toInt()
                             : -1),
          m_dialer(dialer) {}
    void beforeWrite() override { m_dialer->pbKeyPad[0]->setFocus(); }

private:
    fmPhone* m_dialer;
};
} // namespace

fmPhone::fmPhone(MainFrame* main, int tag) : ChildForm(main), tag(tag) {
    setWindowTitle(QStringLiteral("Dialer"));
    createControls();
    createStraightControls();
    createMenus();
    connectLine();
}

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

    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(fixedControls, 0, Qt::AlignLeft | Qt::AlignTop);
    entryColumn = new QVBoxLayout;
    entryColumn->setContentsMargins(0, twips(GridTop), 0, 0);
    entryColumn->setSpacing(0);
    entryColumn->addWidget(entryArea, 1);
    row->addLayout(entryColumn, 1);

    clipButtons.setPicture(QPixmap(QStringLiteral(":/pictures/imgButtonPlaceholder.png")));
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
    // May close this window or show another menu: nothing may follow it here.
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
    mnuSpeaker = mnuModem->addAction(QStringLiteral("&Speaker"));
    mnuSpeaker->setCheckable(true);
    mnuSpeaker->setChecked(true);
    onMenuClick(mnuReceiver, this, [this] { ToggleHook(); });
    onMenuClick(mnuReset, this, [this] { mnuReset_Click(); });
    onMenuClick(mnuSetup, this, [this] { main()->ShowSetupDialog(true); });
    onMenuClick(mnuSpeaker, this, [this] { main()->line().toggleSpeaker(); });

    // The shortcuts belong to this window: with several dialers open, each one's Ctrl+B and
    // Ctrl+P act only while the focus is inside it, that is while it is the active child.
    for (QAction* item : {mnuBackup, mnuReceiver}) {
        item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(item);
    }
}

// The menus show the line's state, whichever window changed it.
void fmPhone::connectLine() {
    if (m_line) disconnect(m_line, nullptr, this, nullptr);
    Line& line = main()->line();
    m_line = &line;
    auto showHook = [this, &line] {
        const bool busy = line.isOffHook() || line.callState() == CallState::Dialing;
        mnuReceiver->setText(busy ? QStringLiteral("&Hang Up") : QStringLiteral("&Pick Up"));
        mnuSpeaker->setEnabled(line.callState() != CallState::Dialing && line.hasSpeaker());
    };
    connect(&line, &Line::hookStateChanged, this, showHook);
    connect(&line, &Line::callStateChanged, this, showHook);
    connect(&line, &Line::speakerChanged, this, [this](bool on) { mnuSpeaker->setChecked(on); });
    showHook();
    mnuSpeaker->setChecked(line.speakerOn());
}

QList<QMenu*> fmPhone::formMenus() const {
    return {mnuFile, mnuEdit, mnuOptions, mnuModem, mnuWindow, mnuHelp};
}

// ---- loading, activation, closing ----

void fmPhone::Form_Load() {
    resize(keptSize());
    m_sized = true;
    updateGridRows();
    main()->setDialerLoadFailed(false);
    mnuAlwaysTop->setChecked(main()->alwaysOnTop());
    mnuSpeaker->setChecked(main()->line().speakerOn());
    main()->ShowDialerToolbar(true);

    // Each procedure's problems are shown as soon as it returns, in the order they arose.
    const auto list = [this](const QString& pattern) {
        PhoneFileProblems problems;
        const int count = ListPhoneFiles(pattern, headers, &problems);
        main()->showProblems(problems);
        return count;
    };
    auto takeFiles = [this] {
        ComboBoxTarget target(cbService);
        PhoneFileProblems problems;
        ReadServiceHeaders(target, headers, 0, &problems);
        main()->showProblems(problems);
        main()->dialerLoaded(tag);
        // The search covers the folder the services were listed from.
        searchPanel->setFolder(QDir::currentPath());
    };
    if (main()->fileToOpen().isEmpty()) {
        show();
        const QString answer = main()->AskFileName(FileDialogKind::Open);
        if (list(answer) > 0)
            takeFiles();
        else
            main()->setDialerLoadFailed(true);
    } else if (list(main()->fileToOpen()) > 0) {
        takeFiles();
    } else {
        show();
        main()->setFileToOpen(main()->AskFileName(FileDialogKind::Open));
        const bool listed = list(main()->fileToOpen()) > 0;
        if (listed) takeFiles();
        mnuCurrent->setEnabled(listed);
    }
    main()->line().initialise();
}

void fmPhone::Form_Activate() {
    mnuAlwaysTop->setChecked(main()->alwaysOnTop());
    mnuSpeaker->setChecked(main()->line().speakerOn());
    main()->ShowDialerToolbar(true);
    main()->showBackupPicture(mnuBackup->isEnabled());
}

void fmPhone::closeEvent(QCloseEvent* e) {
    main()->dialerClosed(tag);
    ChildForm::closeEvent(e);
}

// Hidden as it closes, and as the program ends without closing its windows: the size the user
// gave the window is kept either way.
void fmPhone::hideEvent(QHideEvent* e) {
    keepSize();
    ChildForm::hideEvent(e);
}

int fmPhone::helpContext() const {
    return HelpContext::DialerWindow;
}

// ---- the window's size ----

// Kept in twips like the rest of the settings file. A value that is no number, not positive
// or larger than any screen is not a kept size; a kept size smaller than the fixed controls
// gives way to the window's minimum.
QSize fmPhone::keptSize() const {
    auto read = [this](const char* key, int fallback) {
        bool ok = false;
        const int value =
            main()
                ->ReadIniString(QStringLiteral("Dialer"), QLatin1String(key), QString())
                .trimmed()
                .toInt(&ok);
        return ok && value > 0 && value <= LargestKeptSize ? value : fallback;
    };
    return twipsSize(read("Width", WindowWidth), read("Height", WindowHeight));
}

// A minimised or maximised window has no size of its own to keep.
void fmPhone::keepSize() {
    if (!m_sized ||
        (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QSize kept = keptSize();
    if (kept == size()) return;
    if (kept.width() != width())
        main()->WriteIniString(QStringLiteral("Dialer"), QStringLiteral("Width"),
                               QString::number(toTwips(width())));
    if (kept.height() != height())
        main()->WriteIniString(QStringLiteral("Dialer"), QStringLiteral("Height"),
                               QString::number(toTwips(height())));
}

// ---- choosing a service ----

void fmPhone::cbService_Click() {
    bool ok = false;
    const int chosen = cbService->currentData().toInt(&ok);
    if (!ok || chosen < 0 || chosen >= headers.size()) return;
    currentHeader = chosen;
    ++m_serviceGeneration;
    const ServiceHeader header = headers[chosen];
    setWindowTitle(header.FileName);
    bool failed = false;
    PhoneFileProblems problems;
    entryCount = ReadCommandEntries(header.FileName, entries, &problems, &failed);
    if (entryCount != entries.size()) entryCount = static_cast<int>(entries.size());
    LoadConversionTable(header.AlphaFile, conversion, &problems);
    main()->showProblems(problems);
    loadButtonStrip(header.ButtonFile);
    txNumber->setText(header.Number.isEmpty() ? QString() : main()->dialPrefix() + header.Number);

    lastShownEntry = 0;
    if (entryCount != 0) {
        ShowMenu(0, SameLevel);
    } else {
        grid->setItems({});
        // Nothing to go back to: the back command must not stay available from the last file.
        mnuBackup->setEnabled(false);
        main()->showBackupPicture(false);
    }
}

// The strip named by the phone file, from the current directory; the program's own strip when
// the folder has none. A strip that cannot be loaded leaves one cell, the previous picture;
// a later good strip brings the ten by ten grid back.
void fmPhone::loadButtonStrip(const QString& buttonFile) {
    QString error = QStringLiteral("no name");
    if (!buttonFile.isEmpty()) {
        error = clipButtons.loadPicture(QDir::current().filePath(buttonFile));
        if (!error.isEmpty()) {
            const QString shipped = FindProgramFile(buttonFile);
            if (!shipped.isEmpty()) error = clipButtons.loadPicture(shipped);
        }
    }
    const int cells = error.isEmpty() ? 10 : 1;
    clipButtons.setRows(cells);
    clipButtons.setCols(cells);
    m_cells.clear();
    m_cells.reserve(cells * cells);
    for (int n = 0; n < cells * cells; ++n)
        m_cells.append(clipButtons.graphicCell(n));
}

// A cell the strip does not have shows the blank button, so the entry can still be seen and
// clicked.
QPixmap fmPhone::cellPicture(int index) const {
    if (index >= 0 && index < m_cells.size() && !m_cells[index].isNull()) return m_cells[index];
    return main()->pictures().imgButtonBlank;
}

// ---- entry buttons ----

int fmPhone::rowsForHeight(int areaHeight) const {
    int rows = main()->rowsPerColumn();
    if (rows <= 0) {
        const ScreenInfo* screen = main()->platform().screen;
        rows = RowsForScreenHeight(screen ? screen->screenHeight() : 768);
    }
    const int room = areaHeight - entryArea->horizontalScrollBar()->sizeHint().height();
    return std::max(rows, room / twips(RowHeight));
}

// The rows follow the height of the grid's area, which the window gives it.
void fmPhone::updateGridRows() {
    grid->setRows(rowsForHeight(entryArea->maximumViewportSize().height()));
}

// Descriptions go to the grid whole: it cuts what does not fit, shows the whole text as the
// tool tip and gives it to screen readers.
void fmPhone::ShowMenu(int p, int d) {
    if (p < 0 || p >= entries.size()) return;
    const int level = FindMenuStart(entries, p, d).level;
    mnuBackup->setEnabled(level > 0);
    main()->setBackupAvailable(level > 0);
    QVector<EntryGridItem> rows;
    rows.reserve(CountMenuItems(entries, p, d));
    ForEachMenuItem(entries, p, d, [this, &rows](int, int i) {
        const CommandEntry& e = entries[i];
        rows.append({cellPicture(e.ButtonIndex), e.Description, i});
        lastShownEntry = i;
    });
    updateGridRows();
    grid->setItems(std::move(rows));
}

void fmPhone::Backup() {
    if (lastShownEntry < 0 || lastShownEntry >= entries.size()) return;
    if (entries[lastShownEntry].Level == 0) return;
    ShowMenu(lastShownEntry, PreviousLevel);
}

int fmPhone::entryOfPair(int k) const {
    const int e = grid->entryOf(k);
    return e >= 0 && e < entries.size() ? e : -1;
}

void fmPhone::ActivateEntry(int k) {
    const int e = entryOfPair(k);
    if (e >= 0) SendEntry(e, lastMouseButton == Qt::LeftButton);
}

bool fmPhone::SendEntry(int e, bool send) {
    if (e < 0 || e >= entries.size()) return false;
    // A copy: the wait for the modem runs other handlers, which may load another service.
    const CommandEntry entry = entries[e];
    const quint64 service = m_serviceGeneration;
    const QString command = entry.UsePrefix ? main()->dialPrefix() + entry.Command : entry.Command;
    txNumber->setText(command);
    MainFrame* m = main();
    QPointer<fmPhone> self(this);
    bool sent = true;
    if (send && !entry.Command.isEmpty()) {
        sent = false;
        // A shared phone file must not reprogram the modem; a refused command goes on like a
        // command the modem did not take.
        const QString converted = ConvertCommand(command, conversion);
        const CommandCheck check = CheckModemCommand(converted);
        if (!check.ok())
            m->MsgBox(RefusedCommandMessage(command, windowTitle(), check), MsgButtons::Ok,
                      MsgIcon::Exclamation);
        else if (command.contains(u'{') && !m->line().isOffHook() && CommandDials(converted))
            // A brace command that dials would take the line behind the window's back; an
            // entry's own tones on hook are simply not sent, as always.
            m->MsgBox(OnHookDialMessage(command, windowTitle()), MsgButtons::Ok,
                      MsgIcon::Exclamation);
        else
            sent = m->line().sendCommand(converted);
        if (sent) m->callRecorder().entrySent(entry.Description, command, entry.Secret);
    }
    // The call ends as the entry asks even if this window closed or changed its service while
    // the modem answered; only the menu steps below need the window as it was.
    if (entry.HangUp && m->line().isOffHook()) m->armHangUp();
    if (!self || service != m_serviceGeneration) return sent;
    if (CountMenuItems(entries, e, NextLevel) != 0) ShowMenu(e, NextLevel);
    if (entry.Backup && entry.Level > 0) {
        ShowMenu(e, PreviousLevel);
    } else if (entry.HangUp && entry.Level == 0 && currentHeader < headers.size()) {
        // Ready for the next call, written as choosing the service writes it.
        const QString number = headers[currentHeader].Number;
        txNumber->setText(number.isEmpty() ? QString() : main()->dialPrefix() + number);
    }
    return sent;
}

// ---- keypad and number box ----

void fmPhone::pbKeyPad_Click(int x) {
    if (x < 0 || x > 11) return;
    const QString key = QLatin1String(KeyPad[x].caption);
    QPointer<fmPhone> self(this);
    main()->line().sendCommand(QStringLiteral("DT") + key);
    if (!self) return;
    txNumber->setText(txNumber->text() + key);
    cbService->setFocus();
}

void fmPhone::pbKeyPad_KeyPress(QChar key) {
    txNumber->setText(txNumber->text() + key);
    int target = -1;
    if (key >= QLatin1Char('0') && key <= QLatin1Char('9'))
        target = key.digitValue();
    else if (key == QLatin1Char('*'))
        target = 10;
    else if (key == QLatin1Char('#'))
        target = 11;
    if (target >= 0) pbKeyPad[target]->setFocus();
}

void fmPhone::txNumber_GotFocus() {
    savedNumber = txNumber->text();
    picDelete->show();
    picAccept->show();
    picAccept->move(picDelete->x() + picDelete->width(), picAccept->y());
}

void fmPhone::picAccept_Click() {
    QPointer<fmPhone> self(this);
    main()->line().sendCommand(ConvertCommand(txNumber->text(), conversion));
    if (!self) return;
    txNumber->setSelection(0, static_cast<int>(txNumber->text().size()));
    picAccept->hide();
    picDelete->hide();
}

void fmPhone::picDelete_Click() {
    txNumber->setText(savedNumber);
    picAccept->hide();
    picDelete->hide();
}

// The modem starts over; the windows and the toolbar follow the line on hook.
void fmPhone::mnuReset_Click() {
    main()->line().reset();
}

// A number from a shared phone file may only dial: anything else in it is refused before
// the line is taken.
void fmPhone::ToggleHook() {
    Line& line = main()->line();
    if (line.isOffHook() || line.callState() == CallState::Dialing) {
        line.toggleHook(QString());
        return;
    }
    const QString number = txNumber->text();
    if (const std::optional<QChar> bad = FirstNonDialCharacter(number, conversion)) {
        main()->MsgBox(NonDialNumberMessage(ShownText(number, 200), *bad), MsgButtons::Ok,
                       MsgIcon::Exclamation);
        return;
    }
    noteCallStart();
    line.toggleHook(DialableNumber(number, conversion));
}

// ---- other menu commands ----

void fmPhone::SaveAs() {
    const QString name = main()->AskFileName(FileDialogKind::SaveAs, windowTitle());
    main()->setFileToOpen(name);
    if (name.isEmpty()) return;
    DialerSaver saver(this);
    PhoneFileProblems problems;
    const bool written = WritePhoneFile(name, headers, entries, entryCount, saver, &problems);
    main()->showProblems(problems);
    // The caption names the file as loading names it: without its folder, which is the
    // current directory now.
    if (written) setWindowTitle(QFileInfo(name).fileName());
}

void fmPhone::EditCurrent() {
    if (currentHeader < 0 || currentHeader >= headers.size()) return;
    main()->setFileToOpen(headers[currentHeader].FileName);
    ChildForm* active = main()->activeChild();
    main()->ShowServiceEditor(active ? active->windowState() : windowState());
}

void fmPhone::AlwaysOnTop() {
    mnuAlwaysTop->setChecked(main()->setAlwaysOnTop(!mnuAlwaysTop->isChecked()));
}

// ---- events of the controls ----

bool fmPhone::eventFilter(QObject* watched, QEvent* e) {
    if (watched == txNumber) {
        if (e->type() == QEvent::FocusIn) txNumber_GotFocus();
        if (e->type() == QEvent::FocusOut) {
            picDelete->show();
            picAccept->show();
        }
        return false;
    }
    if (watched == entryArea) {
        if (e->type() == QEvent::Resize) updateGridRows();
        return false;
    }
    if (watched == grid && entryMenuEvent(e)) return true;
    if (e->type() == QEvent::KeyPress) {
        const QVariant key = watched->property(KeyProperty);
        if (key.isValid()) return keypadEvent(key.toInt(), e);
    }
    return ChildForm::eventFilter(watched, e);
}

// A character typed on a keypad key goes into the number box and moves the focus to its key;
// no tone is sent. Space and Enter click the key, as they do on any button.
bool fmPhone::keypadEvent(int x, QEvent* e) {
    if (e->type() != QEvent::KeyPress) return false;
    auto* press = static_cast<QKeyEvent*>(e);
    if (press->key() == Qt::Key_Return || press->key() == Qt::Key_Enter) {
        if (x >= 0 && x < pbKeyPad.size()) pbKeyPad[x]->click();
        return true;
    }
    if (press->key() == Qt::Key_Space) return false;
    const QString text = press->text();
    if (text.isEmpty() || !text[0].isPrint()) return false;
    pbKeyPad_KeyPress(text[0]);
    return true;
}
