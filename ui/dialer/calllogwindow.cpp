/*
 * Shows logged calls in a list and lets the user ask for one to be dialled again, with or without
 * the entries sent in it. The window places no call itself: it emits a signal with the chosen
 * record and leaves the rest to the receiver. Reloading reads the log into m_contents and adds one
 * row per call in the same order, so a row number is also an index into the records; selection,
 * buttons and requests all rest on that.
 */
#include "ui/dialer/calllogwindow.h"

#include "ui/shell/dialogframe.h"
#include "ui/shell/helpcontexts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The values are column indexes and must stay in the order of the header labels. ColumnCount has
// to stay last to be the number of columns.
enum Column { Started, Service, Number, Length, Result, Entries, ColumnCount };
}

fmCallLog::fmCallLog(CallLog log, QWidget* parent) : QDialog(parent), m_log(std::move(log)) {
    UseDialogFrame(this);
    setObjectName(QStringLiteral("fmCallLog"));
    setWindowTitle(QStringLiteral("Call Log"));
    // Without a topic of its own F1 would find the dialer's, which leads it.
    setProperty("helpContext", HelpContext::CallLog);
    lvCalls = new QTreeWidget(this);
    lvCalls->setObjectName(QStringLiteral("lvCalls"));
    lvCalls->setAccessibleName(QStringLiteral("Calls, newest first"));
    lvCalls->setColumnCount(ColumnCount);
    lvCalls->setHeaderLabels({QStringLiteral("Started"), QStringLiteral("Service"),
                              QStringLiteral("Number"), QStringLiteral("Length"),
                              QStringLiteral("Result"), QStringLiteral("Entries sent")});
    lvCalls->setRootIsDecorated(false);
    lvCalls->setUniformRowHeights(true);
    lvCalls->setSelectionMode(QAbstractItemView::SingleSelection);
    lvCalls->header()->setStretchLastSection(true);
    lblInfo = new QLabel(this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    // Failure reasons and error texts go into this label; as plain text they are shown literally
    // and not read as markup.
    lblInfo->setTextFormat(Qt::PlainText);
    lblInfo->setWordWrap(true);

    btRedial = new QPushButton(QStringLiteral("&Redial"), this);
    btRepeat = new QPushButton(QStringLiteral("Repeat &Path"), this);
    btClose = new QPushButton(QStringLiteral("&Close"), this);
    btRepeat->setToolTip(QStringLiteral("Dial the service and send the same entries again"));
    // QDialog lets Enter press an auto-default button; with that off, Enter in the list does not
    // set off a button as well.
    for (QPushButton* b : {btRedial, btRepeat, btClose})
        b->setAutoDefault(false);
    connect(btRedial, &QPushButton::clicked, this, [this] { request(false); });
    connect(btRepeat, &QPushButton::clicked, this, [this] { request(true); });
    connect(btClose, &QPushButton::clicked, this, &QDialog::close);
    connect(lvCalls, &QTreeWidget::currentItemChanged, this, [this] { updateButtons(); });
    connect(lvCalls, &QTreeWidget::itemActivated, this, [this] { request(false); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btRedial);
    buttons->addWidget(btRepeat);
    buttons->addStretch(1);
    buttons->addWidget(btClose);
    auto* column = new QVBoxLayout(this);
    column->addWidget(lvCalls, 1);
    column->addWidget(lblInfo);
    column->addLayout(buttons);
    resize(720, 360);
    // Comes last because it fills the list, the label and the button states, whose widgets must
    // all exist by then.
    reload();
}

// Hours appear from 3600 seconds on: 3725 gives 1 hour, 62 % 60 = 2 minutes and 5 seconds, so
// "1:02:05", while 65 gives "1:05". A negative length counts as 0 and reads "0:00".
QString fmCallLog::lengthText(qint64 seconds) {
    seconds = std::max<qint64>(0, seconds);
    const auto two = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    if (seconds >= 3600)
        return QString::number(seconds / 3600) + u':' + two(seconds / 60 % 60) + u':' +
               two(seconds % 60);
    return QString::number(seconds / 60) + u':' + two(seconds % 60);
}

// A backup shows as one word; another entry shows its description, followed by the command in
// parentheses when it has one.
QString fmCallLog::entriesText(const QVector<LoggedEntry>& entries) {
    QStringList parts;
    for (const LoggedEntry& e : entries) {
        if (e.backup) {
            parts << QStringLiteral("Backup");
            continue;
        }
        // The log holds a secret command masked already; masked again for a log written by
        // hand.
        const QString command = e.secret ? MaskSecret(e.command) : e.command;
        parts << (command.isEmpty() ? e.description
                                    : e.description + QStringLiteral(" (") + command + u')');
    }
    return parts.join(QStringLiteral(", "));
}

void fmCallLog::reload() {
    const int selected = currentCall();
    // Taken before the read replaces m_contents. Row numbers shift when a new call joins the list,
    // so the start time is what finds the selected call again.
    const QDateTime selectedStart = selected >= 0 ? m_contents.calls[selected].start : QDateTime();
    m_contents = m_log.read(MaxCalls);
    lvCalls->clear();
    QList<QTreeWidgetItem*> items;
    int keep = -1;
    for (int i = 0; i < m_contents.calls.size(); ++i) {
        const CallRecord& call = m_contents.calls[i];
        auto* item = new QTreeWidgetItem;
        item->setText(Started, QLocale::c().toString(call.start.toLocalTime(),
                                                     QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        item->setText(Service, call.service.isEmpty() ? call.fileName : call.service);
        item->setText(Number, call.number);
        item->setText(Length, lengthText(call.durationSeconds));
        item->setText(Result, call.result);
        item->setText(Entries, entriesText(call.entries));
        item->setToolTip(Entries, item->text(Entries));
        items.append(item);
        if (keep < 0 && selected >= 0 && call.start == selectedStart) keep = i;
    }
    lvCalls->addTopLevelItems(items);
    for (int c = 0; c < Entries; ++c)
        lvCalls->resizeColumnToContents(c);
    // The first row is chosen when nothing was selected or the call is no longer among those read.
    if (!items.isEmpty()) lvCalls->setCurrentItem(items[keep >= 0 ? keep : 0]);
    showInfo();
    updateButtons();
}

// The reason is kept over later reloads, which show it again; an empty one takes the message away.
void fmCallLog::setWriteFailure(const QString& reason) {
    m_writeFailure = reason;
    showInfo();
}

void fmCallLog::showInfo() {
    QStringList info;
    // A log that cannot be written is often one that is not there to read: "No calls yet"
    // alone would hide every call the user made.
    if (!m_writeFailure.isEmpty())
        info << QStringLiteral("The last call could not be logged: %1.").arg(m_writeFailure);
    if (!m_contents.error.isEmpty())
        info << QStringLiteral("The call log could not be read: ") + m_contents.error;
    else if (m_contents.calls.isEmpty() && m_contents.skippedLines == 0 && m_writeFailure.isEmpty())
        info << QStringLiteral("No calls yet");
    // Also shown when the log holds exactly MaxCalls calls, since the count alone does not tell
    // whether there are more.
    if (m_contents.calls.size() >= MaxCalls)
        info << QStringLiteral("The newest %1 calls are shown.")
                    .arg(QLocale::c().toString(MaxCalls));
    if (m_contents.skippedLines == 1)
        info << QStringLiteral("1 line of the log could not be read and was skipped.");
    else if (m_contents.skippedLines > 1)
        info << QStringLiteral("%1 lines of the log could not be read and were skipped.")
                    .arg(m_contents.skippedLines);
    lblInfo->setText(info.join(u' '));
    lblInfo->setAccessibleName(lblInfo->text());
    lblInfo->setToolTip(m_log.path());
    lblInfo->setVisible(!info.isEmpty());
}

// Gives -1 when there is no current row. The upper bound matters during reload, when m_contents is
// already new while the list still holds the old rows.
int fmCallLog::currentCall() const {
    QTreeWidgetItem* item = lvCalls->currentItem();
    const int row = item ? lvCalls->indexOfTopLevelItem(item) : -1;
    return row >= 0 && row < m_contents.calls.size() ? row : -1;
}

// Redialling needs a file name or a number; repeating needs the file name and at least one entry
// that is not a backup.
void fmCallLog::updateButtons() {
    const int row = currentCall();
    const CallRecord* call = row >= 0 ? &m_contents.calls[row] : nullptr;
    btRedial->setEnabled(call && (!call->fileName.isEmpty() || !call->number.isEmpty()));
    btRepeat->setEnabled(call && !call->fileName.isEmpty() &&
                         std::any_of(call->entries.begin(), call->entries.end(),
                                     [](const LoggedEntry& e) { return !e.backup; }));
}

// Activating a row comes here without passing a button, so the enabled states set by updateButtons
// are checked for both ways in.
void fmCallLog::request(bool repeat) {
    const int row = currentCall();
    if (row < 0) return;
    if (repeat && !btRepeat->isEnabled()) return;
    if (!repeat && !btRedial->isEnabled()) return;
    // A copy: the receiver may make a call, whose end reloads this list.
    const CallRecord call = m_contents.calls[row];
    if (repeat)
        emit repeatRequested(call);
    else
        emit redialRequested(call);
}
