#include "ui/app/mainwindow.h"
#include "ui/app/framemenus.h"
#include "ui/app/startupreadahead.h"

#include "ui/app/linestatus.h"
#include "ui/app/linkopen.h"
#include "ui/shell/sippassword.h"
#include "ui/dialer/callrecorder.h"
#include "ui/dialer/phone.h"
#include "ui/editor/service.h"
#include "line/linekinds.h"
#include "line/linerequest.h"
#include "ui/modem/commdlg.h"
#include "line/modem/modemline.h"
#include "line/sip/sipline.h"
#include "core/clock.h"
#include "ui/desktop/dialogs.h"
#include "platform/instanceguard.h"
#include "core/linkscheme.h"
#include "core/linesettings.h"
#include "core/profilefile.h"
#include "ui/desktop/screeninfo.h"
#include "platform/serialcontrol.h"
#include "ui/shell/childform.h"
#include "ui/shell/imagecontrol.h"
#include "ui/shell/twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <utility>

namespace {
// Control positions in twips, as the toolbar was designed.
constexpr int ButtonWidth = 360, ButtonHeight = 330;
constexpr int FileNewLeft = 120, FileOpenLeft = 480, HookLeft = 960, SpeakerLeft = 1320,
              MenuLeft = 1800;
constexpr int VolumeLeft = 2280, VolumeWidth = 1455, VolumeLabelLeft = 3840;
constexpr int WindowWidth = 6975, WindowHeight = 7140;
constexpr std::chrono::milliseconds HangUpDelay{1000};
} // namespace

fmCalNst::fmCalNst(const Platform& platform, const QString& commandLine, StartupReadAhead* startup,
                   QWidget* parent)
    : QMainWindow(parent), m_platform(platform), m_commandLine(commandLine), m_startup(startup) {
    if (!m_platform.clock) m_platform.clock = &SystemClock();
    setWindowTitle(MainCaption);
    // The status bar comes first: making it sets the fonts up, which takes a few milliseconds,
    // and the pictures read ahead are decoded meanwhile.
    statusBar();
    m_pictures = m_startup ? m_startup->takePictures() : Pictures::load();
    // Every window without an icon of its own (a dialog, a document frame before it gets one)
    // shows the program's, not the toolkit's logo, which a document frame would otherwise
    // decode as it is made.
    if (QApplication::windowIcon().isNull()) QApplication::setWindowIcon(m_pictures.programIcon);
    m_line = lineOfKind(LineKind::Modem);
    m_modem = qobject_cast<ModemLine*>(m_line);
    Q_ASSERT(m_modem);
    m_hangUpTimer = m_platform.clock->createTimer();
    Timer = m_hangUpTimer.get();
    Timer->setObjectName(QStringLiteral("Timer"));
    connect(Timer, &ClockTimer::timeout, this, &fmCalNst::Timer_Timer);
    createControls();
    createMenus();
    connectToolbar();
    connectLine();
}

fmCalNst::~fmCalNst() {
    m_closingDown = true;
    // Destroying the document area reports a last activation change into this half-destroyed
    // window; cut that connection first.
    if (mdiArea) disconnect(mdiArea, nullptr, this, nullptr);
    m_closingDown = true;
    for (const auto& [kind, l] : m_lines) disconnect(l.get(), nullptr, this, nullptr);
    // The children go while this window is whole: going, they still ask it things (a dialer
    // keeps its size in the settings file as it hides).
    if (mdiArea) qDeleteAll(mdiArea->subWindowList());
}

QString fmCalNst::dialPrefix() const {
    return m_modem->settings().dialPrefix;
}

void fmCalNst::createControls() {
    auto* central = new QWidget(this);
    picToolbar = new QWidget(central);
    picToolbar->setObjectName(QStringLiteral("picToolbar"));
    picToolbar->setAutoFillBackground(true);
    QPalette grey = picToolbar->palette();
    grey.setColor(QPalette::Window, QColor(192, 192, 192));
    picToolbar->setPalette(grey);

    auto makeButton = [this](const char* name, int left, const QPixmap& look, const QString& tip) {
        auto* b = new ImageControl(picToolbar);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(twipsRect(left, 0, ButtonWidth, ButtonHeight));
        b->setPicture(look);
        b->setToolTip(tip);
        b->setAccessibleName(tip);
        return b;
    };
    const Pictures& p = m_pictures;
    imgFileNew = makeButton("imgFileNew", FileNewLeft, p.imgFileNewUp, tr("New phone file"));
    imgFileOpen = makeButton("imgFileOpen", FileOpenLeft, p.imgFileOpenUp, tr("Open phone file"));
    imgHook = makeButton("imgHook", HookLeft, p.imgHookDn, tr("Pick up / hang up"));
    imgSpeaker = makeButton("imgSpeaker", SpeakerLeft, p.imgSpeakerUp, tr("Speaker on / off"));
    imgMenu = makeButton("imgMenu", MenuLeft, p.imgMenuDs, tr("Back to the previous menu"));
    imgMenu->setEnabled(false);

    hscVolume = new QScrollBar(Qt::Horizontal, picToolbar);
    hscVolume->setObjectName(QStringLiteral("hscVolume"));
    hscVolume->setRange(0, 3);
    hscVolume->setPageStep(1);
    hscVolume->setValue(1);
    hscVolume->setAccessibleName(tr("Volume"));
    lblVolume = new QLabel(QStringLiteral("Volume"), picToolbar);
    lblVolume->setObjectName(QStringLiteral("lblVolume"));

    txResult = new ResultBox(QStringLiteral("Text1"), this);
    txResult->setObjectName(QStringLiteral("txResult"));

    Picture1 = new QFrame(central);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFrameShape(QFrame::HLine);
    Picture1->setFrameShadow(QFrame::Sunken);

    mdiArea = new QMdiArea(central);
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    connect(mdiArea, &QMdiArea::subWindowActivated, this, &fmCalNst::onSubWindowActivated);

    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(picToolbar);
    column->addWidget(Picture1);
    column->addWidget(mdiArea, 1);
    setCentralWidget(central);

    m_lineStatus = new LineStatus(*m_modem, *m_platform.clock, statusBar());
    m_recorder = new CallRecorder(*m_line, *m_platform.clock, CallLog(), this);
    // A call that could not be logged is said beside the line state, where it stays until the
    // next call: the result beside it is the line's, which the modem's next answer overwrites.
    connect(m_recorder, &CallRecorder::logFailed, this, [this](const QString& reason) {
        const QString lead = QStringLiteral("The call could not be logged: ");
        QString shown = m_lineStatus->progressText();
        shown.truncate(shown.indexOf(lead) >= 0 ? shown.indexOf(lead) : shown.size());
        while (shown.endsWith(u';') || shown.endsWith(u' '))
            shown.chop(1);
        const QString note = lead + reason;
        m_lineStatus->showProgress(shown.isEmpty() ? note : shown + QStringLiteral("; ") + note);
    });

    setWindowIcon(p.imgOnHook);
    layoutToolbar();
}

// The window shows the line's state; it never keeps a copy of its own.
void fmCalNst::connectLine() {
    Line* l = m_line;
    connect(l, &Line::portStateChanged, this, [this](PortState state) {
        if (state == PortState::Open) m_lineProblemTold = false;
    });
    connect(l, &Line::resultChanged, this,
            [this](int, const QString& text) { txResult->setText(text); });
    connect(l, &Line::problem, this, &fmCalNst::showLineProblem);
    connect(l, &Line::hookStateChanged, this, [this](HookState state) {
        const bool off = state == HookState::OffHook;
        setWindowIcon(off ? m_pictures.imgOffHook : m_pictures.imgOnHook);
        imgHook->setPicture(off ? m_pictures.imgHookUp : m_pictures.imgHookDn);
    });
    connect(l, &Line::callStateChanged, this, [this, l](CallState state, const QString&) {
        // A dial waiting for its answer: the hook button shows pressed and the speaker waits.
        const bool dialing = state == CallState::Dialing;
        if (dialing)
            imgHook->setPicture(m_pictures.imgButtonDn);
        else
            imgHook->setPicture(l->isOffHook() ? m_pictures.imgHookUp : m_pictures.imgHookDn);
        imgSpeaker->setEnabled(!dialing && l->hasSpeaker());
    });
    connect(l, &Line::speakerChanged, this, [this](bool on) {
        imgSpeaker->setPicture(on ? m_pictures.imgSpeakerUp : m_pictures.imgSpeakerDn);
    });
    // The bar reports the move back to the line, which already holds that volume.
    connect(l, &Line::volumeChanged, hscVolume, &QScrollBar::setValue);
}

Line* fmCalNst::lineOfKind(LineKind kind) {
    const LineKindRow& row = LineKindOf(kind);
    auto made = std::find_if(m_lines.begin(), m_lines.end(),
                             [&row](const auto& entry) { return entry.first == row.kind; });
    if (made == m_lines.end()) {
        m_lines.emplace_back(row.kind, row.make({*m_platform.clock, m_platform.comm, m_platform.ini}));
        made = std::prev(m_lines.end());
        if (auto* sip = qobject_cast<SipLine*>(made->second.get()))
            m_sipPassword =
                new SipPasswordKeeper(*sip, *secrets(), m_platform.dialogs, this, m_platform.ini);
    }
    made->second->applyChoice(m_lineChoice);
    return made->second.get();
}

SecretStore* fmCalNst::secrets() {
    return m_platform.secrets ? m_platform.secrets : &m_sessionSecrets;
}

void fmCalNst::sipPasswordStored(const QString& password) {
    if (m_sipPassword) m_sipPassword->passwordStored(password);
}

void fmCalNst::useLine(LineKind kind) {
    Line* next = lineOfKind(kind);
    m_lineChoice.kind = kind;
    if (next == m_line) return;
    disconnect(m_line, nullptr, this, nullptr);
    disconnect(m_line, nullptr, hscVolume, nullptr);
    m_line = next;
    m_lineProblemTold = false; // what was told was about the other line
    connectLine();
    m_lineStatus->setLine(*m_line);
    m_recorder->setLine(*m_line);
    for (const QPointer<fmPhone>& dialer : std::as_const(m_dialerWindows))
        if (dialer) dialer->connectLine();
    showLineState();
}

// The toolbar as the line in use shows it, as if each of its states had just changed.
void fmCalNst::showLineState() {
    const bool off = m_line->isOffHook();
    const bool dialing = m_line->callState() == CallState::Dialing;
    setWindowIcon(off ? m_pictures.imgOffHook : m_pictures.imgOnHook);
    imgHook->setPicture(dialing ? m_pictures.imgButtonDn
                                : (off ? m_pictures.imgHookUp : m_pictures.imgHookDn));
    imgSpeaker->setPicture(m_line->speakerOn() ? m_pictures.imgSpeakerUp : m_pictures.imgSpeakerDn);
    imgSpeaker->setEnabled(!dialing && m_line->hasSpeaker());
    const QSignalBlocker quiet(hscVolume);
    hscVolume->setValue(m_line->volume());
    txResult->setText(QString());
}

void fmCalNst::setLineKind(LineKind kind) {
    WriteIniString(QStringLiteral("Line"), QStringLiteral("Kind"), lineKindName(kind));
    if (kind == m_lineChoice.kind) return;
    m_line->shutDown();
    // Changes made to the file by hand count from the next switch.
    if (m_platform.ini) {
        const QString modem = m_lineChoice.modem;
        m_lineChoice = ReadLineChoice(*m_platform.ini);
        if (m_lineChoice.modem.isEmpty()) m_lineChoice.modem = modem;
    }
    useLine(kind);
    if (kind == LineKind::Modem) {
        // The port number may have been chosen while another line was in use.
        if (m_modem->configure()) OpenPortIfNeeded();
    } else {
        m_line->open();
    }
}

void fmCalNst::setCellularModem(const QString& equipmentId) {
    m_lineChoice.modem = equipmentId;
    WriteIniString(QStringLiteral("Line"), QStringLiteral("Modem"), equipmentId);
    for (const auto& [kind, l] : m_lines) l->applyChoice(m_lineChoice);
}

void fmCalNst::showBackupPicture(bool available) {
    imgMenu->setPicture(available ? m_pictures.imgMenuUp : m_pictures.imgMenuDs);
}

void fmCalNst::showLineProblem(const QString& text) {
    if (m_closingDown) return;
    if (m_openingByItself && m_lineProblemTold) {
        m_lineStatus->showNote(text.section(QLatin1Char('\n'), 0, 0));
        return;
    }
    // Set before the box shows: a window manager activates windows while it is open, too.
    m_lineProblemTold = true;
    MsgBox(text, MsgButtons::Ok, MsgIcon::Stop, AppTitle);
}

// The toolbar's height follows the button pictures; the buttons sit centred in it.
void fmCalNst::layoutToolbar() {
    const int toolbarHeight = ButtonHeight + 100;
    picToolbar->setFixedHeight(twips(toolbarHeight));
    Picture1->setFixedHeight(1);
    const int top = toolbarHeight / 2 - ButtonHeight / 2;
    imgFileNew->move(twipsPoint(FileNewLeft, top));
    imgFileOpen->move(twipsPoint(FileNewLeft + ButtonWidth, top));
    imgHook->move(twipsPoint(HookLeft, top));
    imgSpeaker->move(twipsPoint(HookLeft + ButtonWidth, top));
    imgMenu->move(twipsPoint(MenuLeft, top));
    hscVolume->setGeometry(twipsRect(VolumeLeft, top + 30, VolumeWidth, 255));
    lblVolume->setGeometry(twipsRect(VolumeLabelLeft, top + 30, 735, 255));
}

bool fmCalNst::Form_Load() {
    // 1. One copy of the program at a time.
    if (m_platform.instance) {
        // The running copy takes the file (or, without one, comes to the front), and this
        // copy ends at once. A message box here would wait behind the running copy's window
        // for an OK nobody sees, and keep the file manager that started this copy waiting.
        if (m_platform.instance->anotherIsRunning(m_commandLine)) return false;
        m_platform.instance->listen();
        if (!m_platform.instance->problem().isEmpty())
            MsgBox(m_platform.instance->problem(), MsgButtons::Ok, MsgIcon::Exclamation);
        const auto toFront = [this] {
            if (isMinimized()) showNormal();
            raise();
            activateWindow();
        };
        connect(m_platform.instance, &InstanceGuard::raiseRequested, this, toFront);
        // A later copy's file opens in a new dialer, by its bare name in its folder, as a file
        // chosen in the Open dialog does.
        connect(m_platform.instance, &InstanceGuard::openRequested, this,
                [this, toFront](const QString& path) {
                    if (m_closingDown) return;
                    if (QDir::setCurrent(QFileInfo(path).absolutePath())) {
                        m_fileToOpen = QFileInfo(path).fileName();
                        LoadDialerWindow(FindFreeDialerSlot());
                    }
                    toFront();
                });
        connect(m_platform.instance, &InstanceGuard::linkRequested, this,
                [this, toFront](const QString& link) {
                    if (m_closingDown) return;
                    OpenPhoneLink(*this, link);
                    toFront();
                });
    }
    // 2, 3.
    m_fileToOpen = m_commandLine.isEmpty() || IsPhoneLink(m_commandLine) ? QStringLiteral("*.svm")
                                                                         : m_commandLine;
    m_helpFile = QStringLiteral("CalNst.Hlp");
    // 4, 5, 6. The modem settings; the serial control takes them now, the port opens on the
    // first activation.
    if (m_platform.ini) m_modem->setSettings(ReadModemSettings(*m_platform.ini));
    // A settings file that is no regular file is read as missing and never written over; the
    // user is told which file it is.
    if (m_platform.ini && !m_platform.ini->problem().isEmpty())
        MsgBox(m_platform.ini->problem() +
                   QStringLiteral(". Callnest uses its default settings and leaves the file as "
                                  "it is."),
               MsgButtons::Ok, MsgIcon::Exclamation);
    // The kind of line; the modem's port is set up only when the modem is the line in use.
    if (m_platform.ini) m_lineChoice = ReadLineChoice(*m_platform.ini);
    if (m_lineChoice.kind == LineKind::Modem) {
        m_modem->configure();
    } else {
        const LineKind kind = m_lineChoice.kind;
        m_lineChoice.kind = LineKind::Modem;
        useLine(kind);
    }
    // 7, 8, 9.
    const bool status = ReadIniInt(QStringLiteral("General"), QStringLiteral("StatusBar"), 1) != 0;
    m_menus->statusBarItem()->setChecked(status);
    statusBar()->setVisible(status);
    placeWindow();
    switch (m_platform.screen ? m_platform.screen->screenHeight() : 0) {
    case 480:
        m_rowsPerColumn = 17;
        break;
    case 600:
        m_rowsPerColumn = 22;
        break;
    case 768:
        m_rowsPerColumn = 25;
        break;
    case 1024:
        m_rowsPerColumn = 42;
        break;
    default:
        m_rowsPerColumn = 0;
        break;
    }
    layoutToolbar();
    // 10. The dialer pool and its first window, which reads fileToOpen as it loads.
    m_dialerWindows = {nullptr};
    m_dialerStates = {DialerState{}};
    m_loaded = true;
    LoadDialerWindow(0);
    if (IsPhoneLink(m_commandLine)) OpenPhoneLink(*this, m_commandLine);
    return true;
}

void fmCalNst::placeWindow() {
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) return;
    const int top = ReadIniInt(QStringLiteral("General"), QStringLiteral("Top"), 10);
    const int left = ReadIniInt(QStringLiteral("General"), QStringLiteral("Left"), 10);
    move(twips(left), twips(top));
    resize(twips(WindowWidth), twips(WindowHeight));
}

// ---- the dialer pool ----

int fmCalNst::FindFreeDialerSlot() {
    for (int i = 0; i < m_dialerStates.size(); ++i) {
        if (m_dialerStates[i].Free) {
            m_dialerStates[i].Free = false;
            return i;
        }
    }
    m_dialerStates.append(DialerState{});
    m_dialerWindows.append(nullptr);
    return static_cast<int>(m_dialerStates.size()) - 1;
}

bool fmCalNst::AnyDialersLeft() const {
    for (const DialerState& state : m_dialerStates)
        if (!state.Free) return true;
    return false;
}

void fmCalNst::NewDialerWindow() {
    m_fileToOpen.clear();
    const int k = FindFreeDialerSlot();
    // Loading may ask for a file in a dialog of its own; the window may be gone by then.
    QPointer<fmPhone> dialer = LoadDialerWindow(k);
    if (m_dialerLoadFailed && dialer) dialer->close();
}

fmPhone* fmCalNst::LoadDialerWindow(int k) {
    if (k < 0) return nullptr;
    while (m_dialerWindows.size() <= k)
        m_dialerWindows.append(nullptr);
    while (m_dialerStates.size() <= k)
        m_dialerStates.append(DialerState{});
    QPointer<fmPhone> dialer = new fmPhone(this, k);
    m_dialerWindows[k] = dialer;
    addChild(dialer);
    dialer->Form_Load();
    return dialer; // null when the window closed while it loaded
}

void fmCalNst::dialerLoaded(int tag) {
    if (tag >= 0 && tag < m_dialerStates.size()) m_dialerStates[tag] = DialerState{false, false};
}

void fmCalNst::dialerClosed(int tag) {
    if (tag >= 0 && tag < m_dialerStates.size()) m_dialerStates[tag].Free = true;
    if (AnyDialersLeft()) return;
    ShowDialerToolbar(false);
    // With the last dialer gone nothing could hang the line up any more.
    if (!m_closingDown && (m_line->isOffHook() || m_line->callState() == CallState::Dialing)) {
        // Said once the line is on hook, after the modem's own answer.
        connect(m_line->hangUp(), &LineRequest::finished, this, [this] {
            m_lineStatus->showNote(QStringLiteral("Hung up: the last dialer was closed"));
        });
    }
}

std::optional<ServiceFolderRead> fmCalNst::takeFolderReadAhead(const QString& pattern) {
    return m_startup ? m_startup->takeFolder(pattern) : std::nullopt;
}

bool fmCalNst::folderReadAheadFor(const QString& pattern) const {
    return m_startup && m_startup->canReadFolder(pattern);
}

bool fmCalNst::whenFolderReadAhead(const QString& pattern, QObject* context,
                                   std::function<void()> ready) {
    return m_startup && m_startup->whenFolderRead(pattern, context, std::move(ready));
}

std::optional<DecodedBitmap> fmCalNst::takeReadAheadBitmap(const QString& path) {
    return m_startup ? m_startup->takeBitmap(path) : std::nullopt;
}

bool fmCalNst::statusBarShown() const {
    return m_menus->statusBarItem()->isChecked();
}

void fmCalNst::ToggleStatusBar() {
    const bool shown = !m_menus->statusBarItem()->isChecked();
    m_menus->statusBarItem()->setChecked(shown);
    statusBar()->setVisible(shown);
    WriteIniString(QStringLiteral("General"), QStringLiteral("StatusBar"),
                   shown ? QStringLiteral("1") : QStringLiteral("0"));
}

void fmCalNst::showProgress(const QString& text) {
    m_lineStatus->showProgress(text);
}

void fmCalNst::serviceEditorClosed(ChildForm* editor) {
    if (m_serviceEditor == editor) m_serviceEditor = nullptr;
}

fmService* fmCalNst::serviceEditor() const {
    return qobject_cast<fmService*>(m_serviceEditor.data());
}

fmCommSettings* fmCalNst::commSettings() const {
    return m_commSettings.data();
}

// A child that joins the area with the active flag in its state takes itself for the active
// child, and the area then never activates it: the menus and the toolbar stay with the child
// behind it. The flag is the area's to give.
void fmCalNst::addChild(ChildForm* child) {
    child->setWindowState(child->windowState() & ~Qt::WindowActive);
    mdiArea->addSubWindow(child);
    child->show();
}

// The state is another child's (the dialer's Edit > Dialer passes the active child's): its size
// state is taken, its active flag is not.
void fmCalNst::ShowServiceEditor(Qt::WindowStates state) {
    state &= ~Qt::WindowActive;
    if (!m_serviceEditor) {
        auto* editor = new fmService(this);
        m_serviceEditor = editor;
        editor->setWindowState(state);
        addChild(editor);
        editor->Form_Load();
    } else {
        m_serviceEditor->setWindowState(state);
    }
    if (!m_serviceEditor) return;
    m_serviceEditor->show();
    mdiArea->setActiveSubWindow(m_serviceEditor);
}

void fmCalNst::ArrangeChildren(Arrangement arrangement) {
    const QList<QMdiSubWindow*> children = mdiArea->subWindowList();
    if (arrangement == Arrangement::Cascade) {
        mdiArea->cascadeSubWindows();
    } else if (arrangement == Arrangement::Icons) {
        // Minimised children line up along the bottom of the document area, left to right.
        const int bottom = mdiArea->viewport()->height();
        int left = 0;
        for (QMdiSubWindow* child : children) {
            if (!child->isMinimized() || child->isHidden()) continue;
            child->move(left, bottom - child->height());
            left += child->width();
        }
    } else if (arrangement == Arrangement::TileVertical) {
        // Side by side, each child the full height of the document area.
        QList<QMdiSubWindow*> shown;
        for (QMdiSubWindow* child : children)
            if (!child->isHidden() && !child->isMinimized()) shown.append(child);
        if (shown.isEmpty()) return;
        const QSize area = mdiArea->viewport()->size();
        const int width = area.width() / int(shown.size());
        for (int i = 0; i < shown.size(); ++i) {
            shown[i]->showNormal();
            shown[i]->setGeometry(i * width, 0, width, area.height());
        }
    }
}

ChildForm* fmCalNst::activeChild() const {
    return qobject_cast<ChildForm*>(mdiArea->activeSubWindow());
}

fmPhone* fmCalNst::activeDialer() const {
    return qobject_cast<fmPhone*>(mdiArea->activeSubWindow());
}

void fmCalNst::onSubWindowActivated(QMdiSubWindow* window) {
    if (m_closingDown) return;
    updateMenuBar();
    if (auto* child = qobject_cast<ChildForm*>(window)) child->Form_Activate();
}

// ---- settings file ----

int fmCalNst::ReadIniInt(const QString& section, const QString& key, int def) const {
    if (!m_platform.ini) return def;
    return static_cast<qint16>(m_platform.ini->readInt(section, key, def));
}

QString fmCalNst::ReadIniString(const QString& section, const QString& key,
                                const QString& def) const {
    return m_platform.ini ? m_platform.ini->readString(section, key, def, 254) : def;
}

bool fmCalNst::WriteIniString(const QString& section, const QString& key, const QString& value) {
    return m_platform.ini && m_platform.ini->writeString(section, key, value);
}

MsgAnswer fmCalNst::MsgBox(const QString& text, MsgButtons buttons, MsgIcon icon,
                           const QString& title) {
    if (!m_platform.dialogs) return MsgAnswer::Ok;
    return m_platform.dialogs->messageBox(this, text, title, buttons, icon);
}

void fmCalNst::showProblems(const PhoneFileProblems& problems) {
    for (const PhoneFileProblem& problem : problems)
        MsgBox(problem.text());
}

// ---- lifecycle ----

void fmCalNst::OpenPortIfNeeded() {
    if (m_line->isOpen() || isMinimized() || m_closingDown || !m_loaded) return;
    // Opening can take its time (a Bluetooth or USB modem connects as it opens, a lock file is
    // written): the window is drawn first.
    if (!m_painted) {
        m_openWhenPainted = true;
        return;
    }
    // A port that came back is found on the next activation, without a word when it is
    // still missing: the user was told, and can choose another in Modem Setup.
    const bool wasOpening = std::exchange(m_openingByItself, true);
    m_line->open();
    m_openingByItself = wasOpening;
}

// The port opening asked for before the first paint, posted behind the events already waiting.
static const QEvent::Type OpenPortEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

bool fmCalNst::event(QEvent* e) {
    if (e->type() == OpenPortEvent) {
        OpenPortIfNeeded();
        return true;
    }
    const bool handled = QMainWindow::event(e);
    if (e->type() == QEvent::Paint && !m_painted) {
        m_painted = true;
        // After the rest of this paint (the children are drawn after their parent) and what
        // it has posted.
        if (m_openWhenPainted)
            QCoreApplication::postEvent(this, new QEvent(OpenPortEvent), Qt::LowEventPriority);
    }
    return handled;
}

void fmCalNst::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) OpenPortIfNeeded();
    if (e->type() == QEvent::WindowStateChange) Form_Resize();
}

void fmCalNst::Form_Resize() {
    if (!m_loaded || m_closingDown) return;
    if (isMinimized()) {
        // A call in progress keeps the port; otherwise another program may have it meanwhile.
        if (m_line->isOpen() && !m_line->isOffHook()) m_line->close();
    } else {
        OpenPortIfNeeded();
    }
}

// The program ends once the line has let go of its call (the modem has answered its hang-up).
bool fmCalNst::Form_QueryUnload() {
    m_lineDown = false;
    // Only the latest shut-down counts: a close the editor cancelled may have asked before.
    disconnect(m_lineShutDown);
    m_lineShutDown = connect(m_line->shutDown(), &LineRequest::finished, this, [this] {
        m_lineDown = true;
        if (m_unloaded) endWithLine();
    });
    return true;
}

void fmCalNst::endWithLine() {
    m_line->close();
    emit ended();
}

void fmCalNst::closeEvent(QCloseEvent* e) {
    if (m_unloaded || !m_loaded) {
        e->accept();
        return;
    }
    if (!m_closingDown) {
        Form_QueryUnload();
        // The editor may ask to save and cancel the whole close; ask it before the dialers go.
        QList<QMdiSubWindow*> children = mdiArea->subWindowList();
        std::stable_partition(children.begin(), children.end(), [](QMdiSubWindow* w) {
            return qobject_cast<fmPhone*>(w) == nullptr;
        });
        for (QMdiSubWindow* child : children) {
            if (!child->close()) {
                e->ignore();
                return;
            }
        }
    }
    Form_Unload();
    e->accept();
}

void fmCalNst::Form_Unload() {
    m_unloaded = true;
    m_closingDown = true;
    if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
        const QRect frame = frameGeometry();
        WriteIniString(QStringLiteral("General"), QStringLiteral("Top"),
                       QString::number(toTwips(frame.top())));
        WriteIniString(QStringLiteral("General"), QStringLiteral("Left"),
                       QString::number(toTwips(frame.left())));
    }
    for (QMdiSubWindow* child : mdiArea->subWindowList())
        child->close();
    if (m_lineDown) endWithLine();
}

void fmCalNst::EndProgram() {
    m_closingDown = true;
    m_unloaded = true;
    Timer->stop();
    m_line->close();
    for (QMdiSubWindow* child : mdiArea->subWindowList()) {
        child->setAttribute(Qt::WA_DeleteOnClose);
        child->deleteLater();
        child->hide();
    }
    hide();
    emit ended();
}

void fmCalNst::armHangUp() {
    Timer->start(HangUpDelay);
}

// The hang-up delay of an entry that ends the call. It only ever hangs up: a line already put
// on hook during that second stays on hook. The call ends even when no dialer is the active
// window by then (the editor is, or the dialer was closed); every dialer shows it.
void fmCalNst::Timer_Timer() {
    Timer->stop();
    if (!m_line->isOffHook()) return;
    m_line->hangUp();
}
