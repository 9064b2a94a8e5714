#include "dialer/phone.h"

#include "shell/imagecontrol.h"
#include "shell/listtargets.h"
#include "shell/menuitem.h"
#include "platform/programdirs.h"
#include "shell/twips.h"
#include "dialer/menunav.h"
#include "line/line.h"
#include "shell/mainframe.h"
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
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>

namespace {
// Design sizes and places, in twips.
constexpr int WindowWidth = 6165, WindowHeight = 5820;
constexpr int KeySize = 375;
constexpr int PictureSize = 360;
constexpr int DescriptionWidth = 2775, DescriptionHeight = 315;
// The lowest and rightmost edges of the fixed controls (the number box's pictures, the list).
constexpr int FixedControlsRight = 3015, FixedControlsBottom = 3390;
constexpr int ClientMargin = 60;

const char* const PairProperty = "pairIndex";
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
class DialerSaver : public PhoneFileSaver {
public:
    explicit DialerSaver(fmPhone* dialer) : m_dialer(dialer) {}
    void beforeWrite() override { m_dialer->pbKeyPad[0]->setFocus(); }
    int headerToWrite() const override {
        const QVariant data = m_dialer->cbService->currentData();
        return data.isValid() ? data.toInt() : -1;
    }
    QVector<int> entriesToWrite(int count) const override {
        QVector<int> order(std::max(count, 0));
        for (int i = 0; i < order.size(); ++i)
            order[i] = i;
        return order;
    }

private:
    fmPhone* m_dialer;
};
} // namespace

fmPhone::fmPhone(MainFrame* main, int tag) : ChildForm(main), tag(tag) {
    setWindowTitle(QStringLiteral("Dialer"));
    createControls();
    createMenus();
    connectLine();
}

// ---- controls ----

void fmPhone::createControls() {
    scroller = new QScrollArea(this);
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    content = new QWidget;
    content->setObjectName(QStringLiteral("dialerClient"));

    Label1 = new QLabel(QStringLiteral("&Services"), content);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(twipsRect(120, 120, 855, 255));
    cbService = new QComboBox(content);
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
    setTabOrder(cbService, txNumber);
    setTabOrder(txNumber, picAccept);
    setTabOrder(picAccept, picDelete);
    setTabOrder(picDelete, pbKeyPad[KeyTabOrder[0]]);
    for (int i = 1; i < 12; ++i)
        setTabOrder(pbKeyPad[KeyTabOrder[i - 1]], pbKeyPad[KeyTabOrder[i]]);

    clipButtons.setPicture(QPixmap(QStringLiteral(":/pictures/imgButtonPlaceholder.png")));
    createPair(0);
    updateContentSize();
    scroller->setWidget(content);
    setWidget(scroller);
}

// The number box with its cancel and accept pictures, which show while it is being edited.
void fmPhone::createNumberBox() {
    txNumber = new QLineEdit(content);
    txNumber->setObjectName(QStringLiteral("txNumber"));
    txNumber->setGeometry(twipsRect(120, 2640, 2535, 375));
    txNumber->setAccessibleName(QStringLiteral("Number"));
    txNumber->installEventFilter(this);
    connect(txNumber, &QLineEdit::returnPressed, this, [this] { picAccept_Click(); });

    auto makePicture = [this](const char* name, int left, const QPixmap* look,
                              const QString& text) {
        auto* picture = new ImageControl(content);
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
        auto* key = new QPushButton(caption, content);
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

// A new pair looks like pair 0: the same size, picture and font, hidden until placed.
void fmPhone::createPair(int k) {
    auto* picture = new ImageControl(content);
    picture->setObjectName(QStringLiteral("picButton%1").arg(k));
    picture->setGeometry(twipsRect(3240, 360, PictureSize, PictureSize));
    picture->setPicture(k == 0 ? clipButtons.picture() : picButton[0]->picture());
    picture->setKeyboardActivation(true);
    picture->hide();
    connect(picture, &ImageControl::mouseDown, this,
            [this, k](Qt::MouseButton button, QPoint) { picButton_MouseDown(k, button); });
    connect(picture, &ImageControl::mouseUp, this,
            [this, k](Qt::MouseButton, QPoint) { picButton_MouseUp(k); });
    connect(picture, &ImageControl::clicked, this, [this, k] { ActivateEntry(k); });

    auto* description = new QLabel(content);
    description->setObjectName(QStringLiteral("lblDescription%1").arg(k));
    description->setGeometry(twipsRect(3720, 360, DescriptionWidth, DescriptionHeight));
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(8.25);
    description->setFont(font);
    description->setTextFormat(Qt::PlainText);
    description->setProperty(PairProperty, k);
    description->installEventFilter(this);
    description->hide();

    // Entry buttons follow the keypad in the tab order, in pair order.
    setTabOrder(k == 0 ? pbKeyPad[KeyTabOrder[11]] : static_cast<QWidget*>(picButton[k - 1]),
                picture);
    picButton.append(picture);
    lblDescription.append(description);
}

// The client area grows to hold every placed button, so the scroll bars reach them all.
void fmPhone::updateContentSize() {
    const int right = std::max(FixedControlsRight, m_pairsRight) + ClientMargin;
    const int bottom = std::max(FixedControlsBottom, m_pairsBottom) + ClientMargin;
    content->setMinimumSize(twipsSize(right, bottom));
}

// ---- menus ----

void fmPhone::createMenus() {
    createFileMenu();
    createOptionsMenus();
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
    Line& line = main()->line();
    auto showHook = [this, &line] {
        const bool busy = line.isOffHook() || line.callState() == CallState::Dialing;
        mnuReceiver->setText(busy ? QStringLiteral("&Hang Up") : QStringLiteral("&Pick Up"));
        mnuSpeaker->setEnabled(line.callState() != CallState::Dialing);
    };
    connect(&line, &Line::hookStateChanged, this, showHook);
    connect(&line, &Line::callStateChanged, this, showHook);
    connect(&line, &Line::speakerChanged, this, [this](bool on) { mnuSpeaker->setChecked(on); });
    showHook();
}

QList<QMenu*> fmPhone::formMenus() const {
    return {mnuFile, mnuEdit, mnuOptions, mnuModem, mnuWindow, mnuHelp};
}

// ---- loading, activation, closing ----

void fmPhone::Form_Load() {
    resize(twipsSize(WindowWidth, WindowHeight));
    loadedButtons = static_cast<int>(picButton.size());
    visibleButtons = 0;
    main()->setDialerLoadFailed(false);
    mnuAlwaysTop->setChecked(main()->alwaysOnTop());
    mnuSpeaker->setChecked(main()->line().speakerOn());
    main()->ShowDialerToolbar(true);

    Dialogs* dialogs = main()->platform().dialogs;
    auto takeFiles = [this, dialogs] {
        ComboBoxTarget target(cbService);
        ReadServiceHeaders(target, headers, 0, dialogs);
        main()->dialerLoaded(tag);
    };
    if (main()->fileToOpen().isEmpty()) {
        show();
        const QString answer = main()->AskFileName(FileDialogKind::Open);
        if (ListPhoneFiles(answer, headers, dialogs) > 0)
            takeFiles();
        else
            main()->setDialerLoadFailed(true);
    } else if (ListPhoneFiles(main()->fileToOpen(), headers, dialogs) > 0) {
        takeFiles();
    } else {
        show();
        main()->setFileToOpen(main()->AskFileName(FileDialogKind::Open));
        const bool listed = ListPhoneFiles(main()->fileToOpen(), headers, dialogs) > 0;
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

// ---- choosing a service ----

void fmPhone::cbService_Click() {
    bool ok = false;
    const int chosen = cbService->currentData().toInt(&ok);
    if (!ok || chosen < 0 || chosen >= headers.size()) return;
    currentHeader = chosen;
    ++m_serviceGeneration;
    const ServiceHeader header = headers[chosen];
    Dialogs* dialogs = main()->platform().dialogs;

    setWindowTitle(header.FileName);
    bool failed = false;
    entryCount = ReadCommandEntries(header.FileName, entries, dialogs, &failed);
    if (entryCount != entries.size()) entryCount = static_cast<int>(entries.size());
    LoadConversionTable(header.AlphaFile, conversion, dialogs);
    loadButtonStrip(header.ButtonFile);
    txNumber->setText(header.Number.isEmpty() ? QString() : main()->dialPrefix() + header.Number);

    lastShownEntry = 0;
    if (entryCount != 0) {
        SetButtonCount(CountMenuItems(entries, 0, SameLevel));
        ShowMenu(0, SameLevel);
    } else {
        SetButtonCount(0);
        m_pairsRight = m_pairsBottom = 0;
        updateContentSize();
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

void fmPhone::SetButtonCount(int n) {
    n = std::max(n, 0);
    if (n > visibleButtons) {
        for (int i = visibleButtons; i < n; ++i) {
            if (i < loadedButtons) {
                ++visibleButtons;
            } else {
                createPair(i);
                ++loadedButtons;
                visibleButtons = loadedButtons;
            }
        }
    } else if (n < visibleButtons) {
        for (int i = n; i < visibleButtons; ++i) {
            picButton[i]->hide();
            lblDescription[i]->hide();
        }
        visibleButtons = n;
    }
}

void fmPhone::PlaceEntry(int e, int k) {
    if (k < 0 || k >= picButton.size() || e < 0 || e >= entries.size()) return;
    const CommandEntry& entry = entries[e];
    ImageControl* picture = picButton[k];
    QLabel* description = lblDescription[k];
    picture->setPicture(cellPicture(entry.ButtonIndex));
    picture->tag = QString::number(e);
    const QString shown = ShownText(entry.Description);
    picture->setAccessibleName(shown);
    description->setText(shown);

    int rows = main()->rowsPerColumn();
    if (rows <= 0) {
        const ScreenInfo* screen = main()->platform().screen;
        rows = RowsForScreenHeight(screen ? screen->screenHeight() : 768);
    }
    const PairPlace place = EntryPairPlace(k, rows);
    picture->move(twipsPoint(place.pictureLeft, place.top));
    picture->show();
    description->move(twipsPoint(place.descriptionLeft, place.top));
    description->show();
    // The area reaches as far as the text does (at most the label's fixed width), so a short
    // description does not bring up a scroll bar for the label's empty part.
    const int textWidth = toTwips(description->fontMetrics().horizontalAdvance(shown));
    m_pairsRight =
        std::max(m_pairsRight, place.descriptionLeft + std::min(textWidth, DescriptionWidth));
    m_pairsBottom = std::max(m_pairsBottom, place.top + PictureSize);
    lastShownEntry = e;
}

void fmPhone::ShowMenu(int p, int d) {
    if (p < 0 || p >= entries.size()) return;
    const int level = FindMenuStart(entries, p, d).level;
    mnuBackup->setEnabled(level > 0);
    main()->setBackupAvailable(level > 0);
    m_pairsRight = m_pairsBottom = 0;
    ForEachMenuItem(entries, p, d, [this](int k, int i) { PlaceEntry(i, k); });
    updateContentSize();
}

void fmPhone::Backup() {
    if (lastShownEntry < 0 || lastShownEntry >= entries.size()) return;
    if (entries[lastShownEntry].Level == 0) return;
    SetButtonCount(CountMenuItems(entries, lastShownEntry, PreviousLevel));
    ShowMenu(lastShownEntry, PreviousLevel);
}

int fmPhone::entryOfPair(int k) const {
    if (k < 0 || k >= picButton.size()) return -1;
    bool ok = false;
    const int e = picButton[k]->tag.toInt(&ok);
    return ok && e >= 0 && e < entries.size() ? e : -1;
}

void fmPhone::picButton_MouseDown(int k, Qt::MouseButton button) {
    if (k < 0 || k >= picButton.size()) return;
    picButton[k]->setPicture(main()->pictures().imgButtonDn);
    lastMouseButton = static_cast<int>(button);
}

void fmPhone::picButton_MouseUp(int k) {
    if (k < 0 || k >= picButton.size()) return;
    picButton[k]->setPicture(main()->pictures().imgButtonBlank);
    const int e = entryOfPair(k);
    if (e >= 0) picButton[k]->setPicture(cellPicture(entries[e].ButtonIndex));
}

void fmPhone::ActivateEntry(int k) {
    const int e = entryOfPair(k);
    if (e < 0) return;
    // A copy: the wait for the modem runs other handlers, which may load another service.
    const CommandEntry entry = entries[e];
    const quint64 service = m_serviceGeneration;
    const QString command = entry.UsePrefix ? main()->dialPrefix() + entry.Command : entry.Command;
    txNumber->setText(command);
    MainFrame* m = main();
    QPointer<fmPhone> self(this);
    if (lastMouseButton == Qt::LeftButton && !entry.Command.isEmpty()) {
        // A shared phone file must not reprogram the modem; a refused command goes on like a
        // command the modem did not take.
        const QString converted = ConvertCommand(command, conversion);
        const CommandCheck check = CheckModemCommand(converted);
        if (!check.ok())
            m->MsgBox(RefusedCommandMessage(command, windowTitle(), check), MsgButtons::Ok,
                      MsgIcon::Exclamation);
        else if (!m->line().isOffHook() && CommandDials(converted))
            m->MsgBox(OnHookDialMessage(command, windowTitle()), MsgButtons::Ok,
                      MsgIcon::Exclamation);
        else
            m->line().sendCommand(converted);
    }
    // The call ends as the entry asks even if this window closed or changed its service while
    // the modem answered; only the menu steps below need the window as it was.
    if (entry.HangUp && m->line().isOffHook()) m->armHangUp();
    if (!self || service != m_serviceGeneration) return;
    const int subItems = CountMenuItems(entries, e, NextLevel);
    if (subItems != 0) {
        SetButtonCount(subItems);
        ShowMenu(e, NextLevel);
    }
    if (entry.Backup && entry.Level > 0) {
        SetButtonCount(CountMenuItems(entries, e, PreviousLevel));
        ShowMenu(e, PreviousLevel);
    } else if (entry.HangUp && entry.Level == 0 && currentHeader < headers.size()) {
        // Ready for the next call, written as choosing the service writes it.
        const QString number = headers[currentHeader].Number;
        txNumber->setText(number.isEmpty() ? QString() : main()->dialPrefix() + number);
    }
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
    line.toggleHook(DialableNumber(number, conversion));
}

// ---- other menu commands ----

void fmPhone::SaveAs() {
    const QString name = main()->AskFileName(FileDialogKind::SaveAs, windowTitle());
    main()->setFileToOpen(name);
    if (name.isEmpty()) return;
    DialerSaver saver(this);
    if (WritePhoneFile(name, headers, entries, entryCount, saver, main()->platform().dialogs))
        setWindowTitle(name);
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
    // Placing buttons sends the labels many events; only clicks and keys matter here.
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
        break;
    default:
        return ChildForm::eventFilter(watched, e);
    }
    const QVariant pair = watched->property(PairProperty);
    if (pair.isValid()) return descriptionEvent(pair.toInt(), e);
    const QVariant key = watched->property(KeyProperty);
    if (key.isValid()) return keypadEvent(key.toInt(), e);
    return ChildForm::eventFilter(watched, e);
}

// A description passes its presses and clicks on to its picture.
bool fmPhone::descriptionEvent(int k, QEvent* e) {
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) {
        // The second press of a double-click is no new click (the entry shown may have
        // changed since the first).
        m_pressedDescription = e->type() == QEvent::MouseButtonPress ? k : -1;
        picButton_MouseDown(k, static_cast<QMouseEvent*>(e)->button());
        return true;
    }
    if (e->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(e);
        const bool click = m_pressedDescription == k && k < lblDescription.size() &&
                           lblDescription[k]->rect().contains(mouse->position().toPoint());
        m_pressedDescription = -1;
        picButton_MouseUp(k);
        if (click) ActivateEntry(k); // may close this window: nothing may follow
        return true;
    }
    return false;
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
