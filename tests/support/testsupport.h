#pragma once
// Shared helpers of the window tests: a fresh main window on scripted adapters in a private
// working folder.
#include "support/linesupport.h"
#include "ui/desktop/platform.h"

#include <QByteArray>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class fmCalNst;
class MainFrame;
class fmPhone;
class MainFrame;
class ScriptedModem;
class ScriptedDialogs;
class ProfileFile;
class RecordingHelpViewer;
class FixedScreenInfo;
class QtKeyTyper;
class LocalInstanceGuard;
class ManualClock;
class StartupReadAhead;
class QtSerialControl;
class QAction;
class QMenu;

namespace testsupport {

// The item of a menu by its caption, mnemonic included ("Save &As"), as the user picks it; the
// test ends with a message naming the caption when the menu has no such item.
QAction* menuItem(const QMenu* menu, const QString& caption);
// The main window's own menu by its caption ("&Options"), and an item of it.
QMenu* frameMenu(const fmCalNst* main, const QString& caption);
QAction* frameItem(const fmCalNst* main, const QString& menu, const QString& caption);
// The main window as its child windows see it.
MainFrame& frameOf(fmCalNst* main);

// The pair of a dialer's entry grid whose whole description is the text, or -1.
int entryPair(const fmPhone* dialer, const QString& description);
// Scrolls the dialer's grid until the picture (or the description) of pair k is in view and
// returns the centre of that part in the grid's coordinates.
QPoint showEntryPart(fmPhone* dialer, int k, bool description = false);
// Whether the program has asked the line for something it is not done with yet: a request of
// the line or of a window, or a command of the modem's queue.
bool underWay(MainFrame* frame);
// Lets the program finish what it has started, as a user would wait for it: handles events
// until nothing is under way (time jumping to the next deadline on the manual clock, real
// time passing with a real process), then handles what the ends posted. On a manual clock
// the test moves itself (auto-advance off) it only handles what is due now.
void settle(MainFrame* frame);
// Clicks the picture of the shown entry of a dialer whose description is the text, and lets
// what the click started finish; false when the menu shown has no such entry.
bool clickEntry(fmPhone* dialer, const QString& description,
                Qt::MouseButton button = Qt::LeftButton);


// Everything a main window needs, made fresh for one test: a temporary working folder that is
// the current directory while the harness lives, a temporary configuration folder holding
// CalNst.ini, a temporary data folder (XDG_DATA_HOME, where the call log goes), the scripted modem
// (answering "0\r" to every line), scripted dialogs, a recording help viewer, a fixed screen height
// and an instance guard of its own name.
class Harness {
public:
    explicit Harness(int screenHeight = 768);
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    ScriptedModem& modem() { return *m_modem; }
    ScriptedDialogs& dialogs() { return *m_dialogs; }
    ProfileFile& ini() { return *m_ini; }
    RecordingHelpViewer& help() { return *m_help; }
    // The clock the program and the scripted modem run on: time moves when the test moves it,
    // and jumps ahead whenever nothing else is left to happen. A test that talks to a real
    // process sets platform().clock to the system clock instead.
    ManualClock& clock() { return *m_clock; }
    QString dir() const { return m_work.path(); }
    QString path(const QString& name) const { return m_work.filePath(name); }
    // The data folder standing in for XDG_DATA_HOME.
    QString dataDir() const { return m_data.path(); }

    // Writes a file into the working folder.
    void writeFile(const QString& name, const QByteArray& bytes);
    // Copies a file of the sources into the working folder (under its bare name).
    void copyFromSource(const QString& relative);
    // Plugs the real serial control in, on Com1 pointing at the simulated modem's device (call
    // before start()); the program then runs on the system clock. The control lives as long
    // as the harness.
    QtSerialControl& connectTo(const ModemSim& sim);
    // The platform bundle; a test may swap an adapter before start().
    Platform& platform() { return m_platform; }
    // The name of this harness's single-instance guard.
    QString instanceName() const { return m_instanceName; }

    // Creates the main window, runs its start-up, shows and activates it (the port opens).
    // Returns nullptr when start-up refused (another copy running). startup: what the program
    // reads ahead at start-up, as main() hands it over.
    fmCalNst* start(const QString& commandLine = QString(), StartupReadAhead* startup = nullptr);
    fmCalNst* main() const { return m_main.get(); }
    // Closes and destroys the main window.
    void stop();

private:
    QTemporaryDir m_work;
    QTemporaryDir m_config;
    QTemporaryDir m_data;
    QString m_oldCurrent;
    QByteArray m_oldXdg;
    QByteArray m_oldXdgData;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<ScriptedModem> m_modem;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<ProfileFile> m_ini;
    std::unique_ptr<RecordingHelpViewer> m_help;
    std::unique_ptr<FixedScreenInfo> m_screen;
    std::unique_ptr<QtKeyTyper> m_keys;
    std::unique_ptr<LocalInstanceGuard> m_instance;
    QString m_instanceName;
    std::unique_ptr<QtSerialControl> m_serial; // outlives the main window
    Platform m_platform;
    std::unique_ptr<fmCalNst> m_main;
};


} // namespace testsupport
