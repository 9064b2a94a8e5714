// The dialer's ways to reach an entry in one step: the search bar above the grid, going
// straight to an entry, redialling, the call log and the per-service waits.
#include "ui/dialer/phone.h"

#include "core/clock.h"
#include "core/loggedpath.h"
#include "core/menunav.h"
#include "line/line.h"
#include "ui/dialer/calllogwindow.h"
#include "ui/dialer/callrecorder.h"
#include "ui/dialer/entrygrid.h"
#include "ui/dialer/gostraightrunner.h"
#include "ui/dialer/searchpanel.h"
#include "ui/dialer/timingdialog.h"
#include "ui/shell/mainframe.h"
#include "ui/shell/menuitem.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Takes the one header ReadServiceHeaders reads for a file the dialer did not list.
class OneServiceTarget : public ServiceListTarget {
public:
    // The index argument is ignored: selectService gives the new item the index that addHeader
    // returns, not one counted here.
    void addServiceItem(const QString& text, int) override {
        // Kept apart from the name, so that a service listed with an empty name still counts as
        // read.
        added = true;
        name = text;
    }
    void selectServiceItem(int) override {}
    bool added = false;
    QString name;
};
} // namespace

// Needs the controls of createControls, and must run before createStraightMenus, which adds an
// action to the m_entryMenu made here.
void fmPhone::createStraightControls() {
    m_ui.searchPanel = new SearchPanel(m_ui.content);
    m_ui.entryColumn->insertWidget(0, m_ui.searchPanel);
    // createControls linked key 11, the last in KeyTabOrder, straight to the grid; these four
    // calls put the search bar between the two.
    setTabOrder(m_ui.pbKeyPad[11], m_ui.searchPanel->box());
    setTabOrder(m_ui.searchPanel->box(), m_ui.searchPanel->goButton());
    setTabOrder(m_ui.searchPanel->goButton(), m_ui.searchPanel->results());
    setTabOrder(m_ui.searchPanel->results(), m_ui.grid);
    connect(m_ui.searchPanel, &SearchPanel::hitChosen, this,
            [this](const SearchHit& hit) { ShowSearchHit(hit); });
    connect(m_ui.searchPanel, &SearchPanel::goStraightRequested, this,
            [this](const SearchHit& hit) { GoStraightToHit(hit); });

    // The Menu key and Shift+F10 on the grid offer what can be done with the focused entry; a
    // right-click keeps its own meaning there (a step down without a tone).
    m_entryMenu = new QMenu(this);
    m_entryMenu->setObjectName(QStringLiteral("mnuEntry"));
    m_ui.grid->installEventFilter(this);
}

// Adds to the Edit, Options and Modem menus, so createFileMenu and createOptionsMenus must have
// run before it.
void fmPhone::createStraightMenus() {
    m_ui.mnuFind = new QAction(QStringLiteral("&Find"), this);
    m_ui.mnuFind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    m_ui.mnuEdit->addAction(m_ui.mnuFind);
    m_ui.mnuTiming = new QAction(QStringLiteral("T&iming..."), this);
    m_ui.mnuOptions->addAction(m_ui.mnuTiming);

    m_ui.mnuModem->addSeparator();
    m_ui.mnuGoStraight = m_ui.mnuModem->addAction(QStringLiteral("&Go Straight to Entry"));
    m_ui.mnuGoStraight->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    m_ui.mnuRedial = m_ui.mnuModem->addAction(QStringLiteral("Re&dial"));
    m_ui.mnuRedial->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    // Stays disabled until noteCallStart has a file to remember.
    m_ui.mnuRedial->setEnabled(false);
    m_ui.mnuCallLog = m_ui.mnuModem->addAction(QStringLiteral("Call &Log"));
    // The same action sits in both menus, so its handler, shortcut and enabled state are shared.
    m_entryMenu->addAction(m_ui.mnuGoStraight);

    onMenuClick(m_ui.mnuFind, this, [this] { FindEntry(); });
    onMenuClick(m_ui.mnuTiming, this, [this] { ShowTiming(); });
    onMenuClick(m_ui.mnuGoStraight, this, [this] { GoStraightToFocused(); });
    onMenuClick(m_ui.mnuRedial, this, [this] { Redial(); });
    onMenuClick(m_ui.mnuCallLog, this, [this] { ShowCallLog(); });
    for (QAction* item : {m_ui.mnuFind, m_ui.mnuGoStraight, m_ui.mnuRedial}) {
        item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(item);
    }
}

// A runner is deleted by deleteLater after it ends, so the one returned may already have finished;
// noteCallStart asks isRunning as well.
GoStraightRunner* fmPhone::goStraight() const {
    return m_runner;
}

fmTiming* fmPhone::timingDialog() const {
    return m_timing;
}

fmCallLog* fmPhone::callLogWindow() const {
    return m_callLog;
}

// ---- search ----

void fmPhone::FindEntry() {
    m_ui.searchPanel->focusSearch();
}

// Two kinds of index meet here: the document's header index, and the row in cbService, whose item
// data holds the header index. False means the service is not the one now shown.
bool fmPhone::selectService(const QString& fileName) {
    int index = m_document.indexOfFile(fileName);
    if (index < 0) {
        // A service of the folder this dialer was not opened on: it joins the list.
        QVector<ServiceHeader> found;
        // Only a single file listed under exactly this name is taken; otherwise the call fails
        // before the document or the list has changed.
        if (fileName.isEmpty() || ListPhoneFiles(fileName, found, nullptr) != 1 ||
            found[0].FileName != fileName)
            return false;
        OneServiceTarget target;
        ReadServiceHeaders(target, found, 0, nullptr);
        if (!target.added) return false;
        index = m_document.addHeader(found[0]);
        m_ui.cbService->addItem(target.name, index);
    }
    // The row may differ from the header index, so it is looked up by the item's data.
    const int item = m_ui.cbService->findData(index);
    if (item < 0) return false;
    // Setting the index a combo box already has emits no signal, so the click handler is called
    // directly; in the other case the connection made in createControls calls it.
    if (m_ui.cbService->currentIndex() == item)
        cbService_Click(); // read again: the file may have changed
    else
        m_ui.cbService->setCurrentIndex(item);
    // The click handler's result is judged by what the document now holds, since a chosen row
    // alone does not prove that its file was loaded.
    return m_document.currentHeader() == index;
}

// Shows the menu holding the hit and focuses its entry. With a path of 4, 9, 12 the sub-menu of
// entry 9 is shown and entry 12 focused; a path of one entry leads to the top menu. On false the
// panel carries a remark with the reason.
bool fmPhone::ShowSearchHit(const SearchHit& hit) {
    if (!selectService(hit.fileName)) {
        m_ui.searchPanel->showRemark(QStringLiteral("Can't open file: ") + hit.fileName);
        return false;
    }
    // The hit's indexes come from an earlier reading of the file, so they are compared with the
    // entries just loaded before any of them is used.
    if (!HitMatchesEntries(hit, m_document.entries())) {
        m_ui.searchPanel->showRemark(
            QStringLiteral("%1 has changed since it was read; it is read again").arg(hit.fileName));
        // The remark outlives this: rebuild ends in showStatus, which puts a remark before any
        // other text until the search text changes.
        m_ui.searchPanel->rebuild();
        return false;
    }
    // The menu that holds the entry, reached as clicks reach it: its parent's sub-menu.
    if (hit.path.size() >= 2)
        ShowMenu(hit.path[hit.path.size() - 2], NextLevel);
    else
        ShowMenu(0, SameLevel);
    // k counts the items of the menu shown, while entryIndex counts the whole service's entries;
    // entryOf leads from one to the other.
    for (int k = 0; k < m_ui.grid->count(); ++k) {
        if (m_ui.grid->entryOf(k) != hit.entryIndex) continue;
        m_ui.grid->setFocusedItem(k);
        const QRect place = m_ui.grid->itemRect(k);
        // Half the item's size plus 8 pixels as margins around its centre brings the whole item
        // into view with a small border: an item 100 wide and 24 high gets margins of 58 and 20.
        m_ui.entryArea->ensureVisible(place.center().x(), place.center().y(), place.width() / 2 + 8,
                                      place.height() / 2 + 8);
        break;
    }
    return true;
}

void fmPhone::GoStraightToHit(const SearchHit& hit) {
    if (ShowSearchHit(hit)) GoStraightToEntry(hit.entryIndex);
}

// ---- going straight ----

void fmPhone::GoStraightToFocused() {
    const int e = entryOfPair(m_ui.grid->focusedItem());
    if (e >= 0) GoStraightToEntry(e);
}

// Takes an index into the document's entries, not a grid position; one out of range does nothing.
void fmPhone::GoStraightToEntry(int e) {
    if (e < 0 || e >= m_document.entries().size()) return;
    startGoStraight(GoStraightPlan(m_document.entries(), e), m_document.entries()[e].Description);
}

// backups[i] is how many times Backup is taken before step i. It is left empty for a planned way
// down and filled by RepeatCall.
void fmPhone::startGoStraight(QVector<GoStraightStep> steps, const QString& target,
                              QVector<int> backups) {
    Line& line = main()->line();
    // Going straight places a call of its own, so it starts only from an idle line.
    if (line.isOffHook() || line.callState() == CallState::Dialing) {
        main()->showProgress(QStringLiteral("Hang up before going straight to an entry"));
        return;
    }
    if (!m_document.current()) return;
    // The earlier runner is stopped before the menu changes and the new one is made, so that two
    // do not send on the same line.
    if (m_runner) {
        m_runner->stop(QStringLiteral("another one started"));
        m_runner->deleteLater();
    }
    // The way down starts at the top menu, as a call does.
    if (!m_document.entries().isEmpty()) ShowMenu(0, SameLevel);
    const ServiceTiming timing = ReadServiceTiming(*main(), (*m_document.current()).FileName);
    // The runner is this window's: it cannot outlive it. A step comes from the runner's own
    // timer, and finds the service it was planned on: another one loaded stops the runner.
    auto* runner = new GoStraightRunner(
        line, *main()->platform().clock, std::move(steps), timing, target,
        [this] { dialService(); },
        [this, backups = std::move(backups)](int step) {
            // value() gives 0 beyond the end of the list. With backups 0, 2 the second step goes
            // back twice before its entry is sent, and later steps not at all.
            for (int n = backups.value(step); n > 0; --n)
                Backup();
            return SendEntry(m_runner->sequence().steps()[step].entryIndex, true);
        },
        this);
    connect(m_document.shownService(), &QObject::destroyed, runner,
            [runner] { runner->stop(QStringLiteral("the command could not be sent")); });
    // Must be set before start(), because the step callback finds its steps through m_runner.
    m_runner = runner;
    MainFrame* m = main();
    connect(runner, &GoStraightRunner::progress, this,
            [m](const QString& text) { m->showProgress(text); });
    // The outcome stays in the status bar until this dialer's next call.
    connect(runner, &GoStraightRunner::finished, this, [m, runner] {
        m->showProgress(QStringLiteral("Reached ") + runner->target());
        // Deleted later, not at once: the runner is still emitting this signal.
        runner->deleteLater();
    });
    connect(runner, &GoStraightRunner::stopped, this, [m, runner](const QString& text) {
        m->showProgress(text);
        runner->deleteLater();
    });
    // Last, so that a signal sent during start already finds its receivers.
    runner->start();
}

// The service's number as choosing the service writes it, dialled as Pick Up dials it.
void fmPhone::dialService() {
    // Asked again here because the runner calls this after startGoStraight made its own check.
    if (!m_document.current()) return;
    const QString number = (*m_document.current()).Number;
    // Without a number the box is emptied and not left with a bare prefix. A prefix of 0 and a
    // number of 1234 give 01234.
    m_ui.txNumber->setText(number.isEmpty() ? QString() : main()->dialPrefix() + number);
    ToggleHook();
}

void fmPhone::noteCallStart() {
    // A call made by hand clears the last outcome from the status bar; one made by a running
    // runner leaves its progress text there.
    if (!m_runner || !m_runner->isRunning()) main()->showProgress(QString());
    if (!m_document.current()) return;
    const ServiceHeader& header = (*m_document.current());
    main()->callRecorder().beginCall(header.Service, header.FileName);
    // The file is remembered, not the number, so Redial dials what the file holds by then.
    m_lastCalledFile = header.FileName;
    m_ui.mnuRedial->setEnabled(true);
}

// ---- redial and the call log ----

void fmPhone::Redial() {
    if (m_lastCalledFile.isEmpty()) return;
    Line& line = main()->line();
    // Tested before selectService, which would load a service and change the menu shown during a
    // call.
    if (line.isOffHook() || line.callState() == CallState::Dialing) {
        main()->showProgress(QStringLiteral("Hang up before redialling"));
        return;
    }
    if (!selectService(m_lastCalledFile)) {
        main()->MsgBox(QStringLiteral("Can't open file: ") + m_lastCalledFile);
        return;
    }
    dialService();
}

// For a call with a service the number is read from its file again, so it may differ from the
// logged one.
void fmPhone::RedialCall(const CallRecord& call) {
    Line& line = main()->line();
    if (line.isOffHook() || line.callState() == CallState::Dialing) {
        main()->showProgress(QStringLiteral("Hang up before redialling"));
        return;
    }
    if (call.fileName.isEmpty()) {
        // A call made without a service: its number is all there is.
        m_ui.txNumber->setText(call.number);
        ToggleHook();
        return;
    }
    if (!selectService(call.fileName)) {
        main()->MsgBox(QStringLiteral("Can't open file: ") + call.fileName);
        return;
    }
    dialService();
}

void fmPhone::RepeatCall(const CallRecord& call) {
    if (!selectService(call.fileName)) {
        main()->MsgBox(QStringLiteral("Can't open file: ") + call.fileName);
        return;
    }
    // match.missing is a position in call.entries, negative when each logged entry was found; the
    // message names the entry at that position.
    const LoggedPathMatch match = FindLoggedPath(m_document.entries(), call.entries);
    if (match.missing >= 0) {
        main()->MsgBox(QStringLiteral("The entries of this call are no longer in %1: \"%2\" is "
                                      "not where the call found it")
                           .arg(call.fileName, call.entries[match.missing].description));
        return;
    }
    // No entries were sent in that call, so repeating it is only dialling it again.
    if (match.entries.isEmpty()) {
        RedialCall(call);
        return;
    }
    // The Backup steps are taken again, so that this call can be repeated in its turn.
    startGoStraight(GoStraightSteps(m_document.entries(), match.entries),
                    m_document.entries()[match.entries.last()].Description, match.backups);
}

void fmPhone::ShowCallLog() {
    if (!m_callLog) {
        auto* window = new fmCallLog(main()->callRecorder().log(), this);
        window->setAttribute(Qt::WA_DeleteOnClose);
        connect(window, &fmCallLog::redialRequested, this,
                [this](const CallRecord& call) { RedialCall(call); });
        connect(window, &fmCallLog::repeatRequested, this,
                [this](const CallRecord& call) { RepeatCall(call); });
        CallRecorder& recorder = main()->callRecorder();
        // The window is the receiver, so the connection ends when the window is deleted on
        // closing, while the recorder lives on. A call that was logged clears an earlier failure.
        connect(&recorder, &CallRecorder::logged, window, [window] {
            window->setWriteFailure(QString());
            window->reload();
        });
        connect(&recorder, &CallRecorder::logFailed, window, &fmCallLog::setWriteFailure);
        // Shows a failure that happened before the window was opened, whose signal it could not
        // receive.
        window->setWriteFailure(recorder.lastFailure());
        m_callLog = window;
    } else {
        m_callLog->reload();
    }
    m_callLog->show();
    m_callLog->raise();
}

// ---- the waits ----

void fmPhone::ShowTiming() {
    if (!m_document.current()) return;
    const ServiceHeader header = (*m_document.current());
    // Closing a dialog rejects it, so waits typed into the earlier one are not kept.
    if (m_timing) m_timing->close();
    auto* dialog = new fmTiming(header.Service, header.FileName,
                                ReadServiceTiming(*main(), header.FileName), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once and another service may be chosen meanwhile, so the file name is
    // captured: the waits go to the service the dialog was opened for.
    connect(dialog, &QDialog::accepted, this, [this, dialog, file = header.FileName] {
        if (!WriteServiceTiming(*main(), file, dialog->timing()))
            main()->MsgBox(QStringLiteral("The waits could not be kept in the settings file"));
    });
    m_timing = dialog;
    dialog->open();
}

// ---- the grid's keyboard menu ----

bool fmPhone::entryMenuEvent(QEvent* e) {
    bool keyboard = false;
    // A right-click also arrives as a ContextMenu event, but with the mouse as its reason, and is
    // passed on by returning false.
    if (e->type() == QEvent::ContextMenu)
        keyboard = static_cast<QContextMenuEvent*>(e)->reason() == QContextMenuEvent::Keyboard;
    else if (e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        keyboard = key->key() == Qt::Key_Menu ||
                   (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier);
    }
    if (!keyboard) return false;
    const int k = m_ui.grid->focusedItem();
    // The key is used up even when no entry has the focus, so it does not go on to open some other
    // menu.
    if (entryOfPair(k) < 0) return true;
    const QRect place = m_ui.grid->itemRect(k);
    // popup() returns at once; the action chosen later asks the grid again which item has the
    // focus.
    m_entryMenu->popup(m_ui.grid->mapToGlobal(place.bottomLeft()));
    return true;
}
