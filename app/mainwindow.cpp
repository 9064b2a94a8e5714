#include "app/mainwindow.h"

#include "app/childform.h"
#include "app/imagecontrol.h"
#include "app/twips.h"
#include "dialer/phone.h"
#include "modem/modem.h"
#include "platform/dialogs.h"
#include "platform/instanceguard.h"
#include "platform/linesettings.h"
#include "platform/profilefile.h"
#include "platform/screeninfo.h"
#include "platform/serialcontrol.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QVBoxLayout>

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

// The pictures live in the library's resources, which the linker keeps only when asked for.
static void initResources() {
    Q_INIT_RESOURCE(resources);
}

namespace {
// Control positions in twips, as the toolbar was designed.
constexpr int ButtonWidth = 360, ButtonHeight = 330;
constexpr int FileNewLeft = 120, FileOpenLeft = 480, HookLeft = 960, SpeakerLeft = 1320,
              MenuLeft = 1800;
constexpr int VolumeLeft = 2280, VolumeWidth = 1455, VolumeLabelLeft = 3840;
constexpr int WindowWidth = 6975, WindowHeight = 7140;

QPixmap picture(const char* name) {
    return QPixmap(QStringLiteral(":/pictures/%1.png").arg(QLatin1String(name)));
}
} // namespace

fmCalNst::fmCalNst(const Platform& platform, const QString& commandLine, QWidget* parent)
    : QMainWindow(parent), m_platform(platform), m_commandLine(commandLine) {
    initResources();
    setWindowTitle(MainCaption);
    Comm = m_platform.comm;
    modemChannel = new ModemChannel(this);
    loadPictures();
    createControls();
    createMenus();
    connectToolbar();
}

fmCalNst::~fmCalNst() {
    // Destroying the document area reports a last activation change into this half-destroyed
    // window; cut that connection first.
    if (mdiArea) disconnect(mdiArea, nullptr, this, nullptr);
    closingDown = true;
}

void fmCalNst::loadPictures() {
    imgFileNewUp = picture("imgFileNewUp");
    imgFileNewDn = picture("imgFileNewDn");
    imgFileOpenUp = picture("imgFileOpenUp");
    imgFileOpenDn = picture("imgFileOpenDn");
    imgHookUp = picture("imgHookUp");
    imgHookDn = picture("imgHookDn");
    imgSpeakerUp = picture("imgSpeakerUp");
    imgSpeakerDn = picture("imgSpeakerDn");
    imgMenuUp = picture("imgMenuUp");
    imgMenuDn = picture("imgMenuDn");
    imgMenuDs = picture("imgMenuDs");
    imgOnHook = picture("imgOnHook");
    imgOffHook = picture("imgOffHook");
    imgAccept = picture("imgAccept");
    imgCancel = picture("imgCancel");
    imgButtonBlank = picture("imgButtonBlank");
    imgButtonDn = picture("imgButtonDn");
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
    imgFileNew = makeButton("imgFileNew", FileNewLeft, imgFileNewUp, tr("New phone file"));
    imgFileOpen = makeButton("imgFileOpen", FileOpenLeft, imgFileOpenUp, tr("Open phone file"));
    imgHook = makeButton("imgHook", HookLeft, imgHookDn, tr("Pick up / hang up"));
    imgSpeaker = makeButton("imgSpeaker", SpeakerLeft, imgSpeakerUp, tr("Speaker on / off"));
    imgMenu = makeButton("imgMenu", MenuLeft, imgMenuDs, tr("Back to the previous menu"));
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

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    connect(Timer, &QTimer::timeout, this, &fmCalNst::Timer_Timer);
    if (Comm) {
        connect(Comm, &SerialControl::onComm, this, &fmCalNst::Comm_OnComm);
        // A device that vanished (a modem unplugged) has closed the port: say so once, and let
        // the next activation open it again.
        connect(Comm, &SerialControl::portLost, this, [this](int) {
            portOpen = false;
            if (!closingDown) ReportPortError(*this, CommError::DeviceUnavailable);
        });
    }

    setWindowIcon(imgOnHook);
    layoutToolbar();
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
        if (m_platform.instance->anotherIsRunning(m_commandLine)) {
            MsgBox(QStringLiteral("Callnest is already running"));
            return false;
        }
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
                    if (closingDown) return;
                    if (QDir::setCurrent(QFileInfo(path).absolutePath())) {
                        fileToOpen = QFileInfo(path).fileName();
                        LoadDialerWindow(FindFreeDialerSlot());
                    }
                    toFront();
                });
    }
    // 2, 3.
    fileToOpen = m_commandLine.isEmpty() ? QStringLiteral("*.svm") : m_commandLine;
    helpFile = QStringLiteral("CalNst.Hlp");
    // 4. The modem settings.
    commPort = ReadIniInt(QStringLiteral("Modem"), QStringLiteral("CommPort"), 1);
    initString = ReadIniString(QStringLiteral("Modem"), QStringLiteral("InitStr"),
                               QStringLiteral("X3EVM1S6=0"));
    baudRate = ReadIniLong(QStringLiteral("Modem"), QStringLiteral("Baud"), 2400);
    parity = ReadIniString(QStringLiteral("Modem"), QStringLiteral("Parity"), QStringLiteral("N"));
    dataBits = ReadIniLong(QStringLiteral("Modem"), QStringLiteral("DataBits"), 8);
    stopBits =
        ReadIniString(QStringLiteral("Modem"), QStringLiteral("StopBits"), QStringLiteral("1"));
    dialPrefix = ReadIniString(QStringLiteral("Modem"), QStringLiteral("Prefix"), QString());
    modemTimeoutSeconds = ReadIniInt(QStringLiteral("Modem"), QStringLiteral("Timeout"), 0);
    // 5, 6.
    speakerOn = true;
    configureComm();
    // 7, 8, 9.
    placeWindow();
    switch (m_platform.screen ? m_platform.screen->screenHeight() : 0) {
    case 480:
        rowsPerColumn = 17;
        break;
    case 600:
        rowsPerColumn = 22;
        break;
    case 768:
        rowsPerColumn = 25;
        break;
    case 1024:
        rowsPerColumn = 42;
        break;
    default:
        rowsPerColumn = 0;
        break;
    }
    layoutToolbar();
    // 10. The dialer pool and its first window, which reads fileToOpen as it loads.
    dialerWindows = {nullptr};
    dialerStates = {DialerState{}};
    m_loaded = true;
    LoadDialerWindow(0);
    return true;
}

// The serial control takes the stored settings now; the port opens on the first activation.
// A port number or line settings it refuses are reported like a port that is not there, and
// the port stays closed until the setup dialog chooses one.
void fmCalNst::configureComm() {
    if (!Comm) return;
    int error = Comm->setCommPort(commPort);
    Comm->setHandshaking(2);
    const QString settings = LineSettingsText(baudRate, parity, dataBits, stopBits);
    if (error == CommError::None) error = Comm->setSettings(settings);
    Comm->setInputLen(0);
    if (error == CommError::InvalidSettings) {
        commConfigFailed = true;
        MsgBox(RefusedLineSettingsMessage(settings, Comm->deviceName()), MsgButtons::Ok,
               MsgIcon::Stop, AppTitle);
    } else if (error != CommError::None) {
        commConfigFailed = true;
        ReportPortError(*this, CommError::DeviceUnavailable);
    }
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
    for (int i = 0; i < dialerStates.size(); ++i) {
        if (dialerStates[i].Free) {
            dialerStates[i].Free = false;
            return i;
        }
    }
    dialerStates.append(DialerState{});
    dialerWindows.append(nullptr);
    return static_cast<int>(dialerStates.size()) - 1;
}

bool fmCalNst::AnyDialersLeft() const {
    for (const DialerState& state : dialerStates)
        if (!state.Free) return true;
    return false;
}

void fmCalNst::NewDialerWindow() {
    fileToOpen.clear();
    const int k = FindFreeDialerSlot();
    // Loading waits for the modem; the window may be gone by the time it returns.
    QPointer<fmPhone> dialer = LoadDialerWindow(k);
    if (dialerLoadFailed && dialer) dialer->close();
}

fmPhone* fmCalNst::LoadDialerWindow(int k) {
    if (k < 0) return nullptr;
    while (dialerWindows.size() <= k)
        dialerWindows.append(nullptr);
    while (dialerStates.size() <= k)
        dialerStates.append(DialerState{});
    QPointer<fmPhone> dialer = new fmPhone(this, k);
    dialerWindows[k] = dialer;
    addChild(dialer);
    dialer->Form_Load();
    return dialer; // null when the window closed while it loaded
}

void fmCalNst::addChild(ChildForm* child) {
    mdiArea->addSubWindow(child);
    child->show();
}

void fmCalNst::ArrangeChildren(int arrangement) {
    const QList<QMdiSubWindow*> children = mdiArea->subWindowList();
    if (arrangement == ArrangeCascade) {
        mdiArea->cascadeSubWindows();
    } else if (arrangement == ArrangeIcons) {
        // Minimised children line up along the bottom of the document area, left to right.
        const int bottom = mdiArea->viewport()->height();
        int left = 0;
        for (QMdiSubWindow* child : children) {
            if (!child->isMinimized() || child->isHidden()) continue;
            child->move(left, bottom - child->height());
            left += child->width();
        }
    } else if (arrangement == ArrangeTileVertical) {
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
    if (closingDown) return;
    updateMenuBar();
    if (auto* child = qobject_cast<ChildForm*>(window)) child->Form_Activate();
}

// ---- settings file ----

int fmCalNst::ReadIniInt(const QString& section, const QString& key, int def) const {
    if (!m_platform.ini) return def;
    return static_cast<qint16>(m_platform.ini->readInt(section, key, def));
}

int fmCalNst::ReadIniLong(const QString& section, const QString& key, int def) const {
    return m_platform.ini ? m_platform.ini->readInt(section, key, def) : def;
}

QString fmCalNst::ReadIniString(const QString& section, const QString& key,
                                const QString& def) const {
    return m_platform.ini ? m_platform.ini->readString(section, key, def, 254) : def;
}

bool fmCalNst::WriteIniString(const QString& section, const QString& key, const QString& value) {
    return m_platform.ini && m_platform.ini->writeString(section, key, value);
}

int fmCalNst::MsgBox(const QString& text, int buttons, int icon, const QString& title) {
    if (!m_platform.dialogs) return MsgAnswer::Ok;
    return m_platform.dialogs->messageBox(this, text, title, buttons, icon);
}

// ---- lifecycle ----

void fmCalNst::OpenPortIfNeeded() {
    if (!Comm || portOpen || commConfigFailed || isMinimized() || closingDown || !m_loaded) return;
    // The setup dialog may have opened it meanwhile.
    if (Comm->portOpen()) {
        portOpen = true;
        return;
    }
    const int error = Comm->setPortOpen(true);
    if (error == CommError::None)
        portOpen = true;
    else
        ReportPortError(*this, error);
}

void fmCalNst::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) OpenPortIfNeeded();
    if (e->type() == QEvent::WindowStateChange) Form_Resize();
}

void fmCalNst::Form_Resize() {
    if (!m_loaded || closingDown) return;
    if (isMinimized()) {
        // A call in progress keeps the port; otherwise another program may have it meanwhile.
        if (portOpen && hookState == OnHook) {
            if (Comm) Comm->setPortOpen(false);
            portOpen = false;
        }
    } else {
        OpenPortIfNeeded();
    }
}

bool fmCalNst::Form_QueryUnload() {
    if (Comm && Comm->portOpen()) {
        if (hookState == OffHook) SendModemCommand(*this, initString + QStringLiteral("H0"));
        if (Comm) Comm->setPortOpen(false);
    }
    return true;
}

void fmCalNst::closeEvent(QCloseEvent* e) {
    if (m_unloaded || !m_loaded) {
        e->accept();
        return;
    }
    if (!closingDown) {
        Form_QueryUnload();
        // The editor may ask to save and cancel the whole close; ask it before the dialers go.
        QList<QMdiSubWindow*> children = mdiArea->subWindowList();
        std::stable_partition(children.begin(), children.end(), [](QMdiSubWindow* w) {
            return qobject_cast<fmPhone*>(w) == nullptr;
        });
        for (QMdiSubWindow* child : children) {
            if (!child->close()) {
                // The port was closed above; clear the flag so the next activation reopens it.
                portOpen = false;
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
    closingDown = true;
    if (Comm && Comm->portOpen()) Comm->setPortOpen(false);
    portOpen = false;
    if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
        const QRect frame = frameGeometry();
        WriteIniString(QStringLiteral("General"), QStringLiteral("Top"),
                       QString::number(toTwips(frame.top())));
        WriteIniString(QStringLiteral("General"), QStringLiteral("Left"),
                       QString::number(toTwips(frame.left())));
    }
    for (QMdiSubWindow* child : mdiArea->subWindowList())
        child->close();
    emit ended();
}

void fmCalNst::EndProgram() {
    closingDown = true;
    m_unloaded = true;
    Timer->stop();
    if (Comm && Comm->portOpen()) Comm->setPortOpen(false);
    portOpen = false;
    for (QMdiSubWindow* child : mdiArea->subWindowList()) {
        child->setAttribute(Qt::WA_DeleteOnClose);
        child->deleteLater();
        child->hide();
    }
    hide();
    emit ended();
}

// The hang-up delay of an entry that ends the call. It only ever hangs up: a line already put
// on hook during that second stays on hook. The call ends even when no dialer is the active
// window by then (the editor is, or the dialer was closed); every dialer then shows it.
void fmCalNst::Timer_Timer() {
    Timer->stop();
    if (hookState != OffHook) return;
    if (activeDialer()) {
        ToggleHook(*this);
        return;
    }
    if (!HangUp(*this)) return;
    for (const QPointer<fmPhone>& dialer : std::as_const(dialerWindows))
        if (dialer) dialer->mnuReceiver->setText(QStringLiteral("&Pick Up"));
}
