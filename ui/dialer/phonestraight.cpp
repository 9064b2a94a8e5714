// The dialer's ways to reach an entry in one step: the search bar above the grid, going
// straight to an entry, redialling, the call log and the per-service waits.
#include "ui/dialer/phone.h"

#include "ui/dialer/calllogwindow.h"
#include "ui/dialer/callrecorder.h"
#include "ui/dialer/entrygrid.h"
#include "ui/dialer/gostraightrunner.h"
#include "core/loggedpath.h"
#include "core/menunav.h"
#include "ui/dialer/searchpanel.h"
#include "ui/dialer/timingdialog.h"
#include "line/line.h"
#include "core/clock.h"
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
    void addServiceItem(const QString& text, int) override {
        added = true;
        name = text;
    }
    void selectServiceItem(int) override {}
    bool added = false;
    QString name;
};
} // namespace

void fmPhone::createStraightControls() {
    searchPanel = new SearchPanel(content);
    entryColumn->insertWidget(0, searchPanel);
    setTabOrder(pbKeyPad[11], searchPanel->box());
    setTabOrder(searchPanel->box(), searchPanel->goButton());
    setTabOrder(searchPanel->goButton(), searchPanel->results());
    setTabOrder(searchPanel->results(), grid);
    connect(searchPanel, &SearchPanel::hitChosen, this,
            [this](const SearchHit& hit) { ShowSearchHit(hit); });
    connect(searchPanel, &SearchPanel::goStraightRequested, this,
            [this](const SearchHit& hit) { GoStraightToHit(hit); });

    // The Menu key and Shift+F10 on the grid offer what can be done with the focused entry; a
    // right-click keeps its own meaning there (a step down without a tone).
    m_entryMenu = new QMenu(this);
    m_entryMenu->setObjectName(QStringLiteral("mnuEntry"));
    grid->installEventFilter(this);
}

void fmPhone::createStraightMenus() {
    mnuFind = new QAction(QStringLiteral("&Find"), this);
    mnuFind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    mnuEdit->addAction(mnuFind);
    mnuTiming = new QAction(QStringLiteral("T&iming..."), this);
    mnuOptions->addAction(mnuTiming);

    mnuModem->addSeparator();
    mnuGoStraight = mnuModem->addAction(QStringLiteral("&Go Straight to Entry"));
    mnuGoStraight->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    mnuRedial = mnuModem->addAction(QStringLiteral("Re&dial"));
    mnuRedial->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    mnuRedial->setEnabled(false);
    mnuCallLog = mnuModem->addAction(QStringLiteral("Call &Log"));
    m_entryMenu->addAction(mnuGoStraight);

    onMenuClick(mnuFind, this, [this] { FindEntry(); });
    onMenuClick(mnuTiming, this, [this] { ShowTiming(); });
    onMenuClick(mnuGoStraight, this, [this] { GoStraightToFocused(); });
    onMenuClick(mnuRedial, this, [this] { Redial(); });
    onMenuClick(mnuCallLog, this, [this] { ShowCallLog(); });
    for (QAction* item : {mnuFind, mnuGoStraight, mnuRedial}) {
        item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(item);
    }
}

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
    searchPanel->focusSearch();
}

bool fmPhone::selectService(const QString& fileName) {
    int index = -1;
    for (int i = 0; i < headers.size() && index < 0; ++i)
        if (headers[i].FileName == fileName) index = i;
    if (index < 0) {
        // A service of the folder this dialer was not opened on: it joins the list.
        QVector<ServiceHeader> found;
        if (fileName.isEmpty() || ListPhoneFiles(fileName, found, nullptr) != 1 ||
            found[0].FileName != fileName)
            return false;
        OneServiceTarget target;
        ReadServiceHeaders(target, found, 0, nullptr);
        if (!target.added) return false;
        headers.append(found[0]);
        index = int(headers.size()) - 1;
        cbService->addItem(target.name, index);
    }
    const int item = cbService->findData(index);
    if (item < 0) return false;
    if (cbService->currentIndex() == item)
        cbService_Click(); // read again: the file may have changed
    else
        cbService->setCurrentIndex(item);
    return currentHeader == index;
}

bool fmPhone::ShowSearchHit(const SearchHit& hit) {
    if (!selectService(hit.fileName)) {
        searchPanel->showRemark(QStringLiteral("Can't open file: ") + hit.fileName);
        return false;
    }
    if (!HitMatchesEntries(hit, entries)) {
        searchPanel->showRemark(
            QStringLiteral("%1 has changed since it was read; it is read again").arg(hit.fileName));
        searchPanel->rebuild();
        return false;
    }
    // The menu that holds the entry, reached as clicks reach it: its parent's sub-menu.
    if (hit.path.size() >= 2)
        ShowMenu(hit.path[hit.path.size() - 2], NextLevel);
    else
        ShowMenu(0, SameLevel);
    for (int k = 0; k < grid->count(); ++k) {
        if (grid->entryOf(k) != hit.entryIndex) continue;
        grid->setFocusedItem(k);
        const QRect place = grid->itemRect(k);
        entryArea->ensureVisible(place.center().x(), place.center().y(), place.width() / 2 + 8,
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
    const int e = entryOfPair(grid->focusedItem());
    if (e >= 0) GoStraightToEntry(e);
}

void fmPhone::GoStraightToEntry(int e) {
    if (e < 0 || e >= entries.size()) return;
    startGoStraight(GoStraightPlan(entries, e), entries[e].Description);
}

void fmPhone::startGoStraight(QVector<GoStraightStep> steps, const QString& target,
                              QVector<int> backups) {
    Line& line = main()->line();
    if (line.isOffHook() || line.callState() == CallState::Dialing) {
        main()->showProgress(QStringLiteral("Hang up before going straight to an entry"));
        return;
    }
    if (currentHeader < 0 || currentHeader >= headers.size()) return;
    if (m_runner) {
        m_runner->stop(QStringLiteral("another one started"));
        m_runner->deleteLater();
    }
    // The way down starts at the top menu, as a call does.
    if (!entries.isEmpty()) ShowMenu(0, SameLevel);
    const ServiceTiming timing = ReadServiceTiming(*main(), headers[currentHeader].FileName);
    // The runner is this window's: it cannot outlive it. A step comes from the runner's own
    // timer, and finds the service it was planned on: another one loaded stops the runner.
    auto* runner = new GoStraightRunner(
        line, *main()->platform().clock, std::move(steps), timing, target,
        [this] { dialService(); },
        [this, backups = std::move(backups)](int step) {
            for (int n = backups.value(step); n > 0; --n)
                Backup();
            return SendEntry(m_runner->sequence().steps()[step].entryIndex, true);
        },
        this);
    connect(m_shownService, &QObject::destroyed, runner,
            [runner] { runner->stop(QStringLiteral("the command could not be sent")); });
    m_runner = runner;
    MainFrame* m = main();
    connect(runner, &GoStraightRunner::progress, this,
            [m](const QString& text) { m->showProgress(text); });
    // The outcome stays in the status bar until this dialer's next call.
    connect(runner, &GoStraightRunner::finished, this, [m, runner] {
        m->showProgress(QStringLiteral("Reached ") + runner->target());
        runner->deleteLater();
    });
    connect(runner, &GoStraightRunner::stopped, this, [m, runner](const QString& text) {
        m->showProgress(text);
        runner->deleteLater();
    });
    runner->start();
}

// The service's number as choosing the service writes it, dialled as Pick Up dials it.
void fmPhone::dialService() {
    if (currentHeader < 0 || currentHeader >= headers.size()) return;
    const QString number = headers[currentHeader].Number;
    txNumber->setText(number.isEmpty() ? QString() : main()->dialPrefix() + number);
    ToggleHook();
}

void fmPhone::noteCallStart() {
    if (!m_runner || !m_runner->isRunning()) main()->showProgress(QString());
    if (currentHeader < 0 || currentHeader >= headers.size()) return;
    const ServiceHeader& header = headers[currentHeader];
    main()->callRecorder().beginCall(header.Service, header.FileName);
    m_lastCalledFile = header.FileName;
    mnuRedial->setEnabled(true);
}

// ---- redial and the call log ----

void fmPhone::Redial() {
    if (m_lastCalledFile.isEmpty()) return;
    Line& line = main()->line();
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

void fmPhone::RedialCall(const CallRecord& call) {
    Line& line = main()->line();
    if (line.isOffHook() || line.callState() == CallState::Dialing) {
        main()->showProgress(QStringLiteral("Hang up before redialling"));
        return;
    }
    if (call.fileName.isEmpty()) {
        // A call made without a service: its number is all there is.
        txNumber->setText(call.number);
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
    const LoggedPathMatch match = FindLoggedPath(entries, call.entries);
    if (match.missing >= 0) {
        main()->MsgBox(QStringLiteral("The entries of this call are no longer in %1: \"%2\" is "
                                      "not where the call found it")
                           .arg(call.fileName, call.entries[match.missing].description));
        return;
    }
    if (match.entries.isEmpty()) {
        RedialCall(call);
        return;
    }
    // The Backup steps are taken again, so that this call can be repeated in its turn.
    startGoStraight(GoStraightSteps(entries, match.entries),
                    entries[match.entries.last()].Description, match.backups);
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
        connect(&recorder, &CallRecorder::logged, window, [window] {
            window->setWriteFailure(QString());
            window->reload();
        });
        connect(&recorder, &CallRecorder::logFailed, window, &fmCallLog::setWriteFailure);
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
    if (currentHeader < 0 || currentHeader >= headers.size()) return;
    const ServiceHeader header = headers[currentHeader];
    if (m_timing) m_timing->close();
    auto* dialog = new fmTiming(header.Service, header.FileName,
                                ReadServiceTiming(*main(), header.FileName), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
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
    if (e->type() == QEvent::ContextMenu)
        keyboard = static_cast<QContextMenuEvent*>(e)->reason() == QContextMenuEvent::Keyboard;
    else if (e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        keyboard = key->key() == Qt::Key_Menu ||
                   (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier);
    }
    if (!keyboard) return false;
    const int k = grid->focusedItem();
    if (entryOfPair(k) < 0) return true;
    const QRect place = grid->itemRect(k);
    m_entryMenu->popup(grid->mapToGlobal(place.bottomLeft()));
    return true;
}
