#include "support/testsupport.h"

#include "ui/shell/imagecontrol.h"
#include "ui/app/mainwindow.h"
#include "ui/dialer/entrygrid.h"
#include "ui/dialer/phone.h"
#include "line/linerequest.h"
#include "line/modem/modemline.h"
#include "ui/shell/mainframe.h"
#include "core/clock.h"
#include "platform/localinstanceguard.h"
#include "platform/portlock.h"
#include "core/profilefile.h"
#include "ui/desktop/qtkeytyper.h"
#include "platform/qtserialcontrol.h"
#include "support/recordinghelpviewer.h"
#include "ui/desktop/screeninfo.h"
#include "support/scripteddialogs.h"
#include "support/manualclock.h"
#include "support/scriptedmodem.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QSerialPort>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <unistd.h>

namespace testsupport {


Harness::Harness(int screenHeight) {
    m_oldCurrent = QDir::currentPath();
    // qgetenv() gives a null array for an unset variable and an empty, non-null one for a variable
    // set to nothing; the destructor needs this difference to restore either state.
    m_oldXdg = qgetenv("XDG_CONFIG_HOME");
    m_oldXdgData = qgetenv("XDG_DATA_HOME");
    // Directory and environment belong to the whole process, so harnesses that overlap must be
    // destroyed in reverse order of creation.
    QDir::setCurrent(m_work.path());
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    // The call log of a test's calls must not reach the user's own.
    qputenv("XDG_DATA_HOME", m_data.path().toLocal8Bit());
    m_clock = std::make_unique<ManualClock>();
    m_clock->setAutoAdvance(true);
    m_modem = std::make_unique<ScriptedModem>();
    // Modem and window must share one clock, or time moved by the test would reach just one of
    // them.
    m_modem->setClock(m_clock.get());
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_ini = std::make_unique<ProfileFile>(m_config.filePath(QStringLiteral("CalNst.ini")));
    m_help = std::make_unique<RecordingHelpViewer>();
    m_screen = std::make_unique<FixedScreenInfo>(screenHeight);
    m_keys = std::make_unique<QtKeyTyper>();
    m_instanceName = QStringLiteral("callnest-test-") + QUuid::createUuid().toString(QUuid::Id128);
    m_instance = std::make_unique<LocalInstanceGuard>(m_instanceName);
    // The initialisers go by position, so their order must match the members of Platform. The
    // bundle does not own the adapters; the harness does.
    m_platform = Platform{m_modem.get(),  m_dialogs.get(),   m_ini.get(),  m_keys.get(),
                          m_screen.get(), m_help.get(),      m_instance.get(), m_clock.get()};
}

Harness::~Harness() {
    // The window goes first, while its folders, environment and adapters still exist. The current
    // directory is then moved back before the members' destructors delete the temporary folder it
    // pointed to.
    stop();
    QDir::setCurrent(m_oldCurrent);
    if (m_oldXdg.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", m_oldXdg);
    if (m_oldXdgData.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", m_oldXdgData);
}

void Harness::writeFile(const QString& name, const QByteArray& bytes) {
    QFile file(m_work.filePath(name));
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(file.fileName()));
    file.write(bytes);
}

void Harness::copyFromSource(const QString& relative) {
    QFile source(sourcePath(relative));
    if (!source.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(source.fileName()));
    writeFile(QFileInfo(relative).fileName(), source.readAll());
}

QtSerialControl& Harness::connectTo(const ModemSim& sim) {
    // The simulator must have started, since devicePath() is empty until then. The entry ties Com1
    // to that path in the ini file the new control is given.
    m_ini->writeString(QStringLiteral("Ports"), QStringLiteral("Com1"), sim.devicePath());
    m_serial = std::make_unique<QtSerialControl>(m_ini.get());
    m_platform.comm = m_serial.get();
    return *m_serial;
}

fmCalNst* Harness::start(const QString& commandLine, StartupReadAhead* startup) {
    // A real port has a real process on the other end, which answers in real time.
    if (m_platform.comm != m_modem.get() && m_platform.clock == m_clock.get())
        m_platform.clock = &SystemClock();
    m_main = std::make_unique<fmCalNst>(m_platform, commandLine, startup);
    if (!m_main->Form_Load()) return nullptr;
    m_main->show();
    m_main->activateWindow();
    if (!QTest::qWaitForWindowActive(m_main.get())) qWarning("main window did not become active");
    // The port opens once the window has been drawn, behind the events already waiting.
    if (!QTest::qWaitForWindowExposed(m_main.get())) qWarning("main window was not drawn");
    QCoreApplication::sendPostedEvents();
    // The modem set up, as the user sees it before the first click.
    settle(m_main.get());
    return m_main.get();
}

void Harness::stop() {
    m_main.reset();
}

QAction* menuItem(const QMenu* menu, const QString& caption) {
    if (!menu) qFatal("no menu to find \"%s\" in", qPrintable(caption));
    for (QAction* item : menu->actions())
        if (item->text() == caption) return item;
    qFatal("the menu \"%s\" has no item \"%s\"", qPrintable(menu->title()), qPrintable(caption));
}

QMenu* frameMenu(const fmCalNst* main, const QString& caption) {
    for (QMenu* menu : main->frameMenus())
        if (menu->title() == caption) return menu;
    qFatal("the main window has no menu \"%s\"", qPrintable(caption));
}

QAction* frameItem(const fmCalNst* main, const QString& menu, const QString& caption) {
    return menuItem(frameMenu(main, menu), caption);
}

MainFrame& frameOf(fmCalNst* main) {
    return *main;
}

int entryPair(const fmPhone* dialer, const QString& description) {
    for (int k = 0; k < dialer->controls().grid->count(); ++k)
        if (dialer->controls().grid->fullText(k) == description) return k;
    return -1;
}

QPoint showEntryPart(fmPhone* dialer, int k, bool description) {
    const QRect r = description ? dialer->controls().grid->descriptionRect(k)
                                : dialer->controls().grid->pictureRect(k);
    if (r.isEmpty()) return QPoint(-1, -1);
    dialer->controls().entryArea->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 1,
                                                r.height() / 2 + 1);
    return r.center();
}

bool clickEntry(fmPhone* dialer, const QString& description, Qt::MouseButton button) {
    const int k = entryPair(dialer, description);
    if (k < 0) return false;
    MainFrame* frame = dialer->main();
    QTest::mouseClick(dialer->controls().grid, button, {}, showEntryPart(dialer, k, false));
    settle(frame);
    return true;
}

namespace {
bool anyUnderWay(const QObject* owner) {
    const QList<LineRequest*> requests = owner->findChildren<LineRequest*>();
    return std::any_of(requests.begin(), requests.end(),
                       [](const LineRequest* r) { return !r->hasReported(); });
}
} // namespace

bool underWay(MainFrame* frame) {
    if (anyUnderWay(frame->frameWidget()) || anyUnderWay(&frame->line())) return true;
    // The modem goes on hanging up after another line took over.
    auto* main = dynamic_cast<fmCalNst*>(frame);
    const ModemLine* modem =
        main ? main->modemLine() : qobject_cast<const ModemLine*>(&frame->line());
    return modem && (anyUnderWay(modem) || modem->channel()->busy());
}

void settle(MainFrame* frame) {
    auto* manual = dynamic_cast<ManualClock*>(frame->platform().clock);
    QDeadlineTimer limit(20000);
    for (;;) {
        drainEvents();
        // Time the test moves itself moves only when the test says.
        if (limit.hasExpired() || (manual && !manual->autoAdvance())) return;
        // What a request's end set going (the menu it leads to) is handled too.
        if (!underWay(frame)) {
            drainEvents();
            if (!underWay(frame)) return;
        }
        // On the manual clock time jumps to what the line waits for (the modem's answer, a
        // time-out), as it would when nothing else is left to happen; a real process takes
        // real time.
        if (manual && manual->advanceToNext()) continue;
        // Whatever comes first: the port's bytes, a real timer, or a short look again.
        QTimer wake;
        wake.start(20);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

} // namespace testsupport
