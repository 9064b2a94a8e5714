#include "ui/dialer/phone.h"

#include "core/clock.h"
#include "core/dialfilter.h"
#include "core/menunav.h"
#include "core/programdirs.h"
#include "core/showntext.h"
#include "line/line.h"
#include "line/linerequest.h"
#include "line/sip/sipline.h"
#include "ui/desktop/dialogs.h"
#include "ui/desktop/keytyper.h"
#include "ui/desktop/screeninfo.h"
#include "ui/dialer/callrecorder.h"
#include "ui/dialer/entrygrid.h"
#include "ui/dialer/phonedesign.h"
#include "ui/dialer/searchpanel.h"
#include "ui/shell/helpcontexts.h"
#include "ui/shell/imagecontrol.h"
#include "ui/shell/listtargets.h"
#include "ui/shell/mainframe.h"
#include "ui/shell/menuitem.h"
#include "ui/shell/menuprint.h"
#include "ui/shell/pictures.h"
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
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace phonedesign;

namespace {
// The dialer saves the service it shows, with the entries in file order.
class DialerSaver : public FileOrderSaver {
public:
    explicit DialerSaver(fmPhone* dialer)
        : FileOrderSaver(dialer->controls().cbService->currentData().isValid()
                             ? dialer->controls().cbService->currentData().toInt()
                             : -1),
          m_dialer(dialer) {}
    void beforeWrite() override { m_dialer->controls().pbKeyPad[0]->setFocus(); }

private:
    fmPhone* m_dialer;
};
} // namespace

fmPhone::fmPhone(MainFrame* main, int tag) : ChildForm(main), m_tag(tag), m_document(this) {
    createControls();
    createStraightControls();
    createMenus();
    connectLine();
    // setText() clears the modified flag: a change the user did not type is the program's,
    // and the program only puts a phone file's text there.
    // A user edit that replaced all of it (typing over the selection Enter leaves) leaves
    // nothing of the file's text either. The box reports its new selection only after the
    // change, so the old one is still known here.
    connect(m_ui.txNumber, &QLineEdit::selectionChanged, this, [this] {
        m_numberAllSelected = !m_ui.txNumber->text().isEmpty() &&
                              m_ui.txNumber->selectedText() == m_ui.txNumber->text();
    });
    connect(m_ui.txNumber, &QLineEdit::textChanged, this, [this](const QString& text) {
        const bool userEdit = m_ui.txNumber->isModified() || m_keypadTyping;
        if (text.isEmpty() || m_restoringNumber.has_value())
            m_numberFromFile = text.isEmpty() ? false : m_restoringNumber.value_or(false);
        else if (!userEdit)
            m_numberFromFile = true;
        else if (m_numberAllSelected && !text.startsWith(m_lastNumberText))
            m_numberFromFile = false;
        m_lastNumberText = text;
        m_numberAllSelected = false;
    });
}

// The number box outlives this part of the window: the frame deletes it later, and it reports
// losing the focus as it goes, into handlers that read this window's members.
fmPhone::~fmPhone() {
    disconnect(m_ui.txNumber, nullptr, this, nullptr);
    // The service goes with the window: nothing of it has changed.
    m_document.close();
}

// The menus show the line's state, whichever window changed it.
void fmPhone::connectLine() {
    if (m_line) disconnect(m_line, nullptr, this, nullptr);
    Line& line = main()->line();
    m_line = &line;
    auto showHook = [this, &line] {
        const bool busy = line.isOffHook() || line.callState() == CallState::Dialing;
        m_ui.mnuReceiver->setText(busy ? QStringLiteral("&Hang Up") : QStringLiteral("&Pick Up"));
        m_ui.mnuSpeaker->setEnabled(line.callState() != CallState::Dialing && line.hasSpeaker());
    };
    connect(&line, &Line::hookStateChanged, this, showHook);
    connect(&line, &Line::callStateChanged, this, showHook);
    connect(&line, &Line::speakerChanged, this,
            [this](bool on) { m_ui.mnuSpeaker->setChecked(on); });
    showHook();
    m_ui.mnuSpeaker->setChecked(line.speakerOn());
    // Only a SIP line has a microphone of the program's own.
    auto* sip = qobject_cast<SipLine*>(&line);
    m_ui.mnuMicrophone->setEnabled(sip);
    m_ui.mnuMicrophone->setChecked(sip && sip->microphoneOn());
    if (sip)
        connect(sip, &SipLine::microphoneChanged, this,
                [this](bool on) { m_ui.mnuMicrophone->setChecked(on); });
}

// ---- loading, activation, closing ----

void fmPhone::Form_Load() {
    // The caption comes once the window is in the document area: the frame measures and cuts
    // its caption for every part of its title bar it places, some hundred and fifty times while
    // it is added, and an empty one costs nothing to measure.
    setWindowTitle(QStringLiteral("Dialer"));
    // Window > Tile gives a child its share of the document area whatever the child holds:
    // never less than the fixed controls and a column of the grid below them.
    setMinimumSize(minimumSizeHint());
    resize(keptSize());
    m_sized = true;
    updateGridRows();
    main()->setDialerLoadFailed(false);
    m_ui.mnuAlwaysTop->setChecked(main()->alwaysOnTop());
    m_ui.mnuSpeaker->setChecked(main()->line().speakerOn());
    main()->ShowDialerToolbar(true);

    // Each procedure's problems are shown as soon as it returns, in the order they arose.
    if (main()->fileToOpen().isEmpty()) {
        show();
        const QString answer = main()->AskFileName(FileDialogKind::Open);
        if (listFiles(answer) > 0)
            takeFiles(0);
        else
            main()->setDialerLoadFailed(true);
    } else if (listLater(main()->fileToOpen())) {
        // The window is there, its list follows: the slot is taken from now on.
        main()->dialerLoaded(m_tag);
    } else if (listFiles(main()->fileToOpen()) > 0) {
        takeFiles(0);
    } else {
        askForFiles();
    }
    main()->line().initialise();
}

int fmPhone::listFiles(const QString& pattern) {
    PhoneFileProblems problems;
    m_readAhead = main()->takeFolderReadAhead(pattern);
    const int count = m_readAhead
                          ? ListPhoneFiles(*m_readAhead, m_document.listedHeaders(), &problems)
                          : ListPhoneFiles(pattern, m_document.listedHeaders(), &problems);
    main()->showProblems(problems);
    return count;
}

void fmPhone::takeFiles(int selectIndex) {
    ComboBoxTarget target(m_ui.cbService);
    PhoneFileProblems problems;
    if (m_readAhead)
        ReadServiceHeaders(*m_readAhead, target, m_document.listedHeaders(), selectIndex,
                           &problems);
    else
        ReadServiceHeaders(target, m_document.listedHeaders(), selectIndex, &problems);
    m_readAhead.reset();
    main()->showProblems(problems);
    main()->dialerLoaded(m_tag);
    // The search covers the folder the services were listed from.
    m_ui.searchPanel->setFolder(QDir::currentPath());
}

// Nothing to show in the file or pattern given: the user picks a file.
void fmPhone::askForFiles() {
    show();
    main()->setFileToOpen(main()->AskFileName(FileDialogKind::Open));
    const bool listed = listFiles(main()->fileToOpen()) > 0;
    if (listed) takeFiles(0);
    m_ui.mnuCurrent->setEnabled(listed);
}

// A folder of ten thousand phone files takes several times as long to read as the window takes
// to appear, and its threads would slow the window down, so the window is drawn first: the
// folder is read once the first paint is over, and the list fills in when it has been read. A
// window that is not painted (minimised at start-up) has it read a moment later.
bool fmPhone::listLater(const QString& pattern) {
    if (!main()->folderReadAheadFor(pattern)) return false;
    m_laterPattern = pattern;
    installEventFilter(this);
    Clock* clock = main()->platform().clock;
    m_laterTimer = (clock ? *clock : SystemClock()).createTimer();
    connect(m_laterTimer.get(), &ClockTimer::timeout, this, &fmPhone::readLater);
    m_laterTimer->start(std::chrono::milliseconds(UnpaintedListDelayMs));
    return true;
}

void fmPhone::readLater() {
    if (m_laterPattern.isEmpty() || m_laterStarted) return;
    m_laterStarted = true;
    m_laterTimer.reset();
    removeEventFilter(this);
    // Taken by another window meanwhile: this one reads the folder itself, now.
    if (!main()->whenFolderReadAhead(m_laterPattern, this, [this] { fillLater(); }))
        fillLater();
}

bool fmPhone::servicesPending() const {
    return !m_laterPattern.isEmpty();
}

// Whatever the user did while the folder was read stays as it was: a number typed in the box,
// a service chosen (Go Straight, a search result, a file handed over) with the place in its
// menu. Only with nothing chosen does the first service come up, as on a start-up that read
// the folder first.
void fmPhone::fillLater() {
    if (m_laterPattern.isEmpty()) return;
    const QString pattern = std::exchange(m_laterPattern, QString());

    const bool typed = m_ui.txNumber->isModified();
    const QString typedText = m_ui.txNumber->text();
    struct Chosen {
        QString text;
        ServiceHeader header;
    };
    QVector<Chosen> chosen;
    int chosenRow = -1;
    for (int row = 0; row < m_ui.cbService->count(); ++row) {
        bool ok = false;
        const int index = m_ui.cbService->itemData(row).toInt(&ok);
        if (!ok || index < 0 || index >= m_document.headers().size()) continue;
        if (row == m_ui.cbService->currentIndex()) chosenRow = int(chosen.size());
        chosen.append({m_ui.cbService->itemText(row), m_document.headers()[index]});
    }
    {
        const QSignalBlocker blocker(m_ui.cbService);
        m_ui.cbService->clear();
    }

    const int count = listFiles(pattern);
    if (count > 0)
        takeFiles(chosen.isEmpty() ? 0 : -1);
    else
        m_readAhead.reset();
    // The services chosen before join the folder's list, each once; the one shown stays shown
    // without being read again.
    int current = -1;
    for (int i = 0; i < chosen.size(); ++i) {
        int index = m_document.indexOfFile(chosen[i].header.FileName);
        if (index < 0) index = m_document.addHeader(chosen[i].header);
        const QSignalBlocker blocker(m_ui.cbService);
        if (m_ui.cbService->findData(index) < 0) m_ui.cbService->addItem(chosen[i].text, index);
        if (i == chosenRow) current = index;
    }
    if (current >= 0) {
        const QSignalBlocker blocker(m_ui.cbService);
        m_ui.cbService->setCurrentIndex(m_ui.cbService->findData(current));
        m_document.setCurrentHeader(current);
    }
    if (typed) {
        m_ui.txNumber->setText(typedText);
        m_ui.txNumber->setModified(true);
    }
    if (count <= 0 && chosen.isEmpty()) askForFiles();
    emit servicesListed();
}

void fmPhone::Form_Activate() {
    m_ui.mnuAlwaysTop->setChecked(main()->alwaysOnTop());
    m_ui.mnuSpeaker->setChecked(main()->line().speakerOn());
    main()->ShowDialerToolbar(true);
    main()->showBackupPicture(m_ui.mnuBackup->isEnabled());
}

void fmPhone::closeEvent(QCloseEvent* e) {
    main()->dialerClosed(m_tag);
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

std::optional<PrintedMenu> fmPhone::menuToPrint() const {
    if (m_ui.cbService->count() == 0 || !m_document.current()) return std::nullopt;
    PrintedMenu menu;
    menu.service = (*m_document.current()).Service;
    menu.number = (*m_document.current()).Number;
    menu.entries = m_document.entries().mid(0, m_document.entryCount());
    menu.buttons = m_ui.clipButtons;
    return menu;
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
    const int chosen = m_ui.cbService->currentData().toInt(&ok);
    if (!ok || chosen < 0 || chosen >= m_document.headers().size()) return;
    PhoneFileProblems problems;
    m_document.load(chosen, &problems);
    const ServiceHeader header = *m_document.current();
    setWindowTitle(header.FileName);
    main()->showProblems(problems);
    loadButtonStrip(header.ButtonFile);
    m_ui.txNumber->setText(header.Number.isEmpty() ? QString()
                                                   : main()->dialPrefix() + header.Number);

    if (m_document.entryCount() != 0) {
        ShowMenu(0, SameLevel);
    } else {
        m_ui.grid->setItems({});
        // Nothing to go back to: the back command must not stay available from the last file.
        m_ui.mnuBackup->setEnabled(false);
        main()->showBackupPicture(false);
    }
}

// The strip named by the phone file, from the current directory; the program's own strip when
// the folder has none. A strip that cannot be loaded leaves one cell, the previous picture;
// a later good strip brings the ten by ten grid back.
void fmPhone::loadButtonStrip(const QString& buttonFile) {
    QString error = QStringLiteral("no name");
    if (!buttonFile.isEmpty()) {
        const QString path = QDir::current().filePath(buttonFile);
        if (const std::optional<DecodedBitmap> ahead = main()->takeReadAheadBitmap(path)) {
            QPixmap picture;
            error =
                ahead->problem.isEmpty() ? BitmapPicture(ahead->image, picture) : ahead->problem;
            if (error.isEmpty()) m_ui.clipButtons.setPicture(picture);
        } else {
            error = m_ui.clipButtons.loadPicture(path);
        }
        if (!error.isEmpty()) {
            const QString shipped = FindProgramFile(buttonFile);
            if (!shipped.isEmpty()) error = m_ui.clipButtons.loadPicture(shipped);
        }
    }
    const int cells = error.isEmpty() ? 10 : 1;
    m_ui.clipButtons.setRows(cells);
    m_ui.clipButtons.setCols(cells);
    m_cells.clear();
    m_cells.reserve(cells * cells);
    for (int n = 0; n < cells * cells; ++n)
        m_cells.append(m_ui.clipButtons.graphicCell(n));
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
    const int room = areaHeight - m_ui.entryArea->horizontalScrollBar()->sizeHint().height();
    return std::max(rows, room / twips(RowHeight));
}

// The rows follow the height of the grid's area, which the window gives it.
void fmPhone::updateGridRows() {
    m_ui.grid->setRows(rowsForHeight(m_ui.entryArea->maximumViewportSize().height()));
}

// Descriptions go to the grid whole: it cuts what does not fit, shows the whole text as the
// tool tip and gives it to screen readers.
void fmPhone::ShowMenu(int p, int d) {
    if (p < 0 || p >= m_document.entries().size()) return;
    const int level = FindMenuStart(m_document.entries(), p, d).level;
    m_ui.mnuBackup->setEnabled(level > 0);
    main()->setBackupAvailable(level > 0);
    QVector<EntryGridItem> rows;
    rows.reserve(CountMenuItems(m_document.entries(), p, d));
    ForEachMenuItem(m_document.entries(), p, d, [this, &rows](int, int i) {
        const CommandEntry& e = m_document.entries()[i];
        rows.append({cellPicture(e.ButtonIndex), e.Description, i});
        m_document.setLastShownEntry(i);
    });
    updateGridRows();
    m_ui.grid->setItems(std::move(rows));
}

void fmPhone::Backup() {
    if (m_document.lastShownEntry() < 0 ||
        m_document.lastShownEntry() >= m_document.entries().size())
        return;
    if (m_document.entries()[m_document.lastShownEntry()].Level == 0) return;
    ShowMenu(m_document.lastShownEntry(), PreviousLevel);
    main()->callRecorder().backupTaken();
}

int fmPhone::entryOfPair(int k) const {
    const int e = m_ui.grid->entryOf(k);
    return e >= 0 && e < m_document.entries().size() ? e : -1;
}

void fmPhone::ActivateEntry(int k) {
    const int e = entryOfPair(k);
    if (e >= 0) SendEntry(e, m_lastMouseButton == Qt::LeftButton);
}

LineRequest* fmPhone::SendEntry(int e, bool send) {
    MainFrame* m = main();
    // The main window's: the call ends as the entry asks even if this window closes or
    // changes its service before the line is done.
    auto* request = new LineRequest(m->frameWidget());
    if (e < 0 || e >= m_document.entries().size()) {
        request->finish(false);
        return request;
    }
    const CommandEntry entry = m_document.entries()[e];
    const QString command = entry.UsePrefix ? main()->dialPrefix() + entry.Command : entry.Command;
    m_ui.txNumber->setText(command);
    // Only the menu steps need the window, and the service, as they were.
    auto followEntry = [this, e, entry] {
        if (CountMenuItems(m_document.entries(), e, NextLevel) != 0) ShowMenu(e, NextLevel);
        if (entry.Backup && entry.Level > 0) {
            ShowMenu(e, PreviousLevel);
        } else if (entry.HangUp && entry.Level == 0 && m_document.current()) {
            // Ready for the next call, written as choosing the service writes it.
            const QString number = (*m_document.current()).Number;
            m_ui.txNumber->setText(number.isEmpty() ? QString() : main()->dialPrefix() + number);
        }
    };
    if (!send || entry.Command.isEmpty()) {
        if (entry.HangUp && m->line().isOffHook()) m->armHangUp();
        followEntry();
        request->finish(true);
        return request;
    }
    connect(request, &LineRequest::finished, m_document.shownService(), followEntry);
    const ServiceHeader* header = m_document.current();
    CallRecorder& recorder = m->callRecorder();
    recorder.entryGoingOut(header ? header->Service : QString(),
                           header ? header->FileName : QString());
    // A shared phone file must not reprogram the modem; a refused command goes on like a
    // command the modem did not take.
    LineRequest* sent = sendFromFile(ConvertCommand(command, m_document.conversion()), command);
    connect(sent, &LineRequest::finished, &recorder,
            [m, &recorder, request, entry, command](bool ok) {
                if (ok) recorder.entrySent(entry.Description, command, entry.Secret);
                recorder.entryDone();
                if (entry.HangUp && m->line().isOffHook()) m->armHangUp();
                request->finish(ok);
            });
    return request;
}

LineRequest* fmPhone::sendFromFile(const QString& converted, const QString& shown) {
    MainFrame* m = main();
    const QString file = windowTitle();
    auto* request = new LineRequest(m->frameWidget());
    LineRequest* first = m->line().sendCommand(converted, CommandOrigin::PhoneFile);
    connect(first, &LineRequest::finished, request,
            [m, request, first, converted, shown, file](bool ok) {
                if (ok) {
                    request->finish(true);
                    return;
                }
                const GateVerdict verdict = first->refusal();
                // An entry's own tones on hook are simply not sent, as always; a brace command that
                // dials would take the line behind the window's back, and is refused with a word.
                const QString text =
                    verdict.kind == GateVerdict::Kind::OnHookDial && !shown.contains(u'{')
                        ? QString()
                        : GateMessage(verdict, shown, file);
                if (text.isEmpty()) {
                    request->finish(false);
                    return;
                }
                if (!verdict.offered()) {
                    m->MsgBox(text, MsgButtons::Ok, MsgIcon::Exclamation);
                    request->finish(false);
                    return;
                }
                if (m->MsgBox(text, MsgButtons::YesNoDefaultNo, MsgIcon::Exclamation) !=
                    MsgAnswer::Yes) {
                    request->finish(false);
                    return;
                }
                LineRequest* confirmed = m->line().sendCommand(converted, CommandOrigin::Confirmed);
                connect(confirmed, &LineRequest::finished, request,
                        [m, request, confirmed, shown, file](bool sent) {
                            // The line may have changed while the question was open (a call that
                            // ended).
                            const QString again = GateMessage(confirmed->refusal(), shown, file);
                            if (!sent && !again.isEmpty() && !confirmed->refusal().offered())
                                m->MsgBox(again, MsgButtons::Ok, MsgIcon::Exclamation);
                            request->finish(sent);
                        });
            });
    return request;
}

// ---- keypad and number box ----

void fmPhone::pbKeyPad_Click(int x) {
    if (x < 0 || x > 11) return;
    const QString key = QLatin1String(KeyPad[x].caption);
    main()->line().sendCommand(QStringLiteral("DT") + key);
    m_keypadTyping = true;
    m_ui.txNumber->setText(m_ui.txNumber->text() + key);
    m_keypadTyping = false;
    m_ui.cbService->setFocus();
}

void fmPhone::pbKeyPad_KeyPress(QChar key) {
    m_keypadTyping = true;
    m_ui.txNumber->setText(m_ui.txNumber->text() + key);
    m_keypadTyping = false;
    int target = -1;
    if (key >= QLatin1Char('0') && key <= QLatin1Char('9'))
        target = key.digitValue();
    else if (key == QLatin1Char('*'))
        target = 10;
    else if (key == QLatin1Char('#'))
        target = 11;
    if (target >= 0) m_ui.pbKeyPad[target]->setFocus();
}

void fmPhone::txNumber_GotFocus() {
    m_savedNumber = m_ui.txNumber->text();
    m_savedNumberFromFile = m_numberFromFile;
    m_ui.picDelete->show();
    m_ui.picAccept->show();
    m_ui.picAccept->move(m_ui.picDelete->x() + m_ui.picDelete->width(), m_ui.picAccept->y());
}

void fmPhone::picAccept_Click() {
    const QString text = m_ui.txNumber->text();
    const QString converted = ConvertCommand(text, m_document.conversion());
    // What an entry or a header put in the box is the phone file's, typed on or not.
    LineRequest* request = m_numberFromFile
                               ? sendFromFile(converted, text)
                               : main()->line().sendCommand(converted, CommandOrigin::User);
    // The box stays open for editing until the line is done with what it held.
    connect(request, &LineRequest::finished, this, [this] {
        m_ui.txNumber->setSelection(0, static_cast<int>(m_ui.txNumber->text().size()));
        m_ui.picAccept->hide();
        m_ui.picDelete->hide();
    });
}

void fmPhone::picDelete_Click() {
    // The text put back is whoever's it was when the box got the focus.
    m_restoringNumber = m_savedNumberFromFile;
    m_ui.txNumber->setText(m_savedNumber);
    m_restoringNumber.reset();
    m_ui.picAccept->hide();
    m_ui.picDelete->hide();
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
    const QString number = m_ui.txNumber->text();
    if (const std::optional<QChar> bad = FirstNonDialCharacter(number, m_document.conversion())) {
        main()->MsgBox(NonDialNumberMessage(ShownText(number, 200), *bad), MsgButtons::Ok,
                       MsgIcon::Exclamation);
        return;
    }
    noteCallStart();
    MainFrame* m = main();
    const QString file = windowTitle();
    LineRequest* dial = line.toggleHook(DialableNumber(number, m_document.conversion()));
    // The line's gate has the last word on a number (one longer than the modem takes). The
    // main window tells it, whether this window is still there or not.
    connect(dial, &LineRequest::finished, m->frameWidget(), [m, dial, number, file] {
        const GateVerdict& refusal = dial->refusal();
        if (!refusal.passes() && refusal.kind != GateVerdict::Kind::DataCall)
            m->MsgBox(GateMessage(refusal, number, file), MsgButtons::Ok, MsgIcon::Exclamation);
    });
}

// ---- other menu commands ----

void fmPhone::SaveAs() {
    const QString name = main()->AskFileName(FileDialogKind::SaveAs, windowTitle());
    main()->setFileToOpen(name);
    if (name.isEmpty()) return;
    DialerSaver saver(this);
    PhoneFileProblems problems;
    const bool written = WritePhoneFile(name, m_document.headers(), m_document.entries(),
                                        m_document.entryCount(), saver, &problems);
    main()->showProblems(problems);
    // The caption names the file as loading names it: without its folder, which is the
    // current directory now.
    if (written) setWindowTitle(QFileInfo(name).fileName());
}

void fmPhone::EditCurrent() {
    if (!m_document.current()) return;
    main()->setFileToOpen((*m_document.current()).FileName);
    ChildForm* active = main()->activeChild();
    main()->ShowServiceEditor(active ? active->windowState() : windowState());
}

void fmPhone::AlwaysOnTop() {
    m_ui.mnuAlwaysTop->setChecked(main()->setAlwaysOnTop(!m_ui.mnuAlwaysTop->isChecked()));
}

// ---- events of the controls ----

bool fmPhone::eventFilter(QObject* watched, QEvent* e) {
    if (watched == this) {
        // The first paint with the list still to come: its folder is read once it is over.
        if (e->type() == QEvent::Paint && !m_laterStarted)
            QMetaObject::invokeMethod(this, &fmPhone::readLater, Qt::QueuedConnection);
        return ChildForm::eventFilter(watched, e);
    }
    if (watched == m_ui.txNumber) {
        if (e->type() == QEvent::FocusIn) txNumber_GotFocus();
        if (e->type() == QEvent::FocusOut) {
            m_ui.picDelete->show();
            m_ui.picAccept->show();
        }
        return false;
    }
    if (watched == m_ui.entryArea) {
        if (e->type() == QEvent::Resize) updateGridRows();
        return false;
    }
    if (watched == m_ui.grid && entryMenuEvent(e)) return true;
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
        if (x >= 0 && x < m_ui.pbKeyPad.size()) m_ui.pbKeyPad[x]->click();
        return true;
    }
    if (press->key() == Qt::Key_Space) return false;
    const QString text = press->text();
    if (text.isEmpty() || !text[0].isPrint()) return false;
    pbKeyPad_KeyPress(text[0]);
    return true;
}
