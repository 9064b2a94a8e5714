/*
 * Turns hook, speaker and dial actions into Hayes command lines, sends them over the serial port
 * one at a time and shows the modem's numeric answer in the main window. An action goes through
 * SendModemCommand, which builds the line and hands it to ModemChannel; the channel writes it,
 * waits while the event loop runs, and returns an outcome that is decoded into a result code. Hook
 * and speaker state live in the main window object, which the procedures share. Because events are
 * handled during the wait, windows can close and further commands can be asked for before a call
 * returns.
 */
#include "modem/modem.h"

#include "app/imagecontrol.h"
#include "app/mainwindow.h"
#include "dialer/phone.h"
#include "platform/dialogs.h"
#include "platform/serialcontrol.h"

#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include <limits>

QString ModemResultText(int code) {
    switch (code) {
    case 0:
        return QStringLiteral("ok");
    case 1:
        return QStringLiteral("Connect");
    case 2:
        return QStringLiteral("Ring");
    case 3:
        return QStringLiteral("No Carrier");
    case 4:
        return QStringLiteral("Error");
    case 5:
        return QStringLiteral("Connect 1200");
    case 6:
        return QStringLiteral("No Dialtone");
    case 7:
        return QStringLiteral("Busy");
    case 8:
        return QStringLiteral("No Answer");
    case 99:
        return QStringLiteral("Modem is not responding");
    default:
        return QStringLiteral("Who Knows");
    }
}

// Reading stops at the carriage return, so "3\r\n" gives 3, while "1 2" gives 12 because the blank
// between the digits is skipped.
int ModemResultCode(const QByteArray& answer, bool* fits) {
    auto skippable = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
    qsizetype i = 0;
    const qsizetype n = answer.size();
    while (i < n && skippable(answer[i]))
        ++i;
    bool negative = false;
    if (i < n && (answer[i] == '-' || answer[i] == '+')) {
        negative = answer[i] == '-';
        ++i;
    }
    // Digits may be broken up by the same blanks, tabs and line feeds; the value saturates
    // once it is out of range so a long run of digits cannot overflow.
    long long value = 0;
    bool inRange = true;
    for (; i < n; ++i) {
        const char c = answer[i];
        if (skippable(c)) continue;
        if (c < '0' || c > '9') break;
        // The guard lets value grow to at most 10,000,009, so the multiplication cannot overflow.
        // With "12345678" the value stops at 1234567 and the last digit only clears inRange.
        if (value <= 1'000'000)
            value = value * 10 + (c - '0');
        else
            inRange = false;
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<qint16>::min() || value > std::numeric_limits<qint16>::max())
        inRange = false;
    if (fits) *fits = inRange;
    return inRange ? static_cast<int>(value) : 0;
}

QByteArray ModemCommandLine(const QString& command) {
    QByteArray line = "AT";
    // The five extra bytes are "AT" and ";\r\n"; each character of the command adds at most one
    // byte.
    line.reserve(command.size() + 5);
    for (QChar c : command) {
        const ushort u = c.unicode();
        if (u < 32 || u == 127) continue;
        line.append(u < 256 ? static_cast<char>(u) : '?');
    }
    // On a Hayes modem the semicolon after a dial string returns the modem to command state, so it
    // can take further commands during the call.
    line.append(";\r\n");
    return line;
}

// A number as the program's number-to-text conversion writes it: a blank in the sign position
// of a number that is not negative.
static QString signedText(int n) {
    return n < 0 ? QString::number(n) : QStringLiteral(" ") + QString::number(n);
}

// For 9600, "N", 8 and "1" the text is " 9600,N, 8,1".
QString LineSettingsText(int baud, const QString& parity, int dataBits, const QString& stopBits) {
    return signedText(baud) + QLatin1Char(',') + parity + QLatin1Char(',') + signedText(dataBits) +
           QLatin1Char(',') + stopBits;
}

// A tone takes about a tenth of a second with its gap, a comma the modem's pause (two seconds
// by default), a W the wait for a second dial tone; the base covers a slow answer.
int ModemTimeoutMs(const QString& command) {
    // "DT555,1" gets 5000 for the base, 5 x 250 for T and the four digits, and 2500 for the comma:
    // 8750 ms. A command without a D keeps the base alone.
    int ms = 5000;
    const qsizetype dial = command.indexOf(QLatin1Char('D'), 0, Qt::CaseInsensitive);
    if (dial < 0) return ms;
    for (qsizetype i = dial + 1; i < command.size(); ++i) {
        const QChar c = command[i].toUpper();
        if (c == QLatin1Char(','))
            ms += 2500;
        else if (c == QLatin1Char('W'))
            ms += 10000;
        else
            ms += 250;
    }
    return ms;
}

// ---- ModemChannel ----

struct ModemChannel::Request {
    QByteArray line;
    int timeoutMs = 0;
    bool done = false;
    Outcome outcome = Outcome::PortFailed;
    QByteArray answer;
    int error = CommError::None;
};

ModemChannel::ModemChannel(fmCalNst* main)
    : QObject(main), m_main(main), m_timer(new QTimer(this)) {
    // A running timer also marks that the head has been written and awaits its answer; checkAnswer
    // and onPortLost rely on this.
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this,
            [this] { finishHead(Outcome::TimedOut, CommError::None); });
    if (SerialControl* comm = m_main->Comm) {
        connect(comm, &SerialControl::dataArrived, this, &ModemChannel::checkAnswer);
        connect(comm, &SerialControl::portLost, this, &ModemChannel::onPortLost);
    }
}

ModemChannel::~ModemChannel() {
    // Wake every waiting caller; they see a failed port.
    for (Request* r : std::as_const(m_queue))
        r->done = true;
}

ModemChannel::Outcome ModemChannel::transact(const QByteArray& line, int timeoutMs,
                                             QByteArray* answer, int* error) {
    Request request;
    request.line = line;
    request.timeoutMs = timeoutMs;
    // A handler run during the wait may delete the channel, so members are touched afterwards only
    // if it still exists.
    QPointer<ModemChannel> alive(this);
    m_queue.append(&request);
    // With others ahead, the request just waits: finishHead starts it when its turn comes.
    if (m_queue.size() == 1) startHead();
    // Wait in place: each pass blocks until an event arrives (received characters, the
    // time-out, any window event) and handles it. Ending the wait needs no wake-up of its own.
    while (!request.done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (alive) m_queue.removeOne(&request); // only still there if the channel was torn down
    if (answer) *answer = request.answer;
    if (error) *error = request.error;
    return request.outcome;
}

void ModemChannel::startHead() {
    while (!m_queue.isEmpty()) {
        Request* head = m_queue.first();
        SerialControl* comm = m_main->Comm;
        const int error = comm ? comm->output(head->line) : CommError::PortNotOpen;
        if (error != CommError::None) {
            // finishHead goes on to the next request itself, so after a failed write each queued
            // command gets its own attempt and its own error.
            finishHead(Outcome::PortFailed, error);
            return;
        }
        // Must start before checkAnswer, which ignores characters while the timer is stopped.
        m_timer->start(head->timeoutMs);
        // Characters that were already waiting count: they may end the wait at once.
        checkAnswer();
        return;
    }
}

void ModemChannel::checkAnswer() {
    if (m_queue.isEmpty() || !m_timer->isActive()) return;
    SerialControl* comm = m_main->Comm;
    // A single character is not yet an answer; the wait goes on until a second one arrives or the
    // time runs out.
    if (!comm || comm->inBufferCount() < 2) return;
    int error = CommError::None;
    Request* head = m_queue.first();
    head->answer = comm->input(&error);
    finishHead(error == CommError::None ? Outcome::Answered : Outcome::PortFailed, error);
}

void ModemChannel::finishHead(Outcome outcome, int error) {
    if (m_queue.isEmpty()) return;
    m_timer->stop();
    Request* head = m_queue.takeFirst();
    head->outcome = outcome;
    head->error = error;
    head->done = true;
    // The next line may go out before the finished caller resumes, since its loop looks at done
    // only after the current event handlers return.
    if (!m_queue.isEmpty()) startHead();
}

void ModemChannel::onPortLost(int error) {
    if (!m_queue.isEmpty() && m_timer->isActive()) finishHead(Outcome::PortFailed, error);
}

// ---- the procedures ----

bool SendModemCommand(fmCalNst& main, const QString& command) {
    main.txResult->clear();
    // The checks look at what goes out: a control character removed from the line must not
    // hide a "DT" or an "M0" from them.
    const QByteArray line = ModemCommandLine(command);
    // The view points into line and is valid only as long as it. For "DT55" the line has 9 bytes
    // and the view covers 4 from offset 2.
    const QByteArrayView sent(line.constData() + 2, line.size() - 5); // between "AT" and ";\r\n"
    if (main.hookState == OnHook && sent.contains("DT")) return false;
    if (sent.contains("M0")) {
        main.speakerOn = false;
        main.imgSpeaker->setPicture(main.imgSpeakerDn);
    }
    // A positive setting, in seconds, replaces the estimate: 30 gives 30000 ms.
    const int timeout =
        main.modemTimeoutSeconds > 0 ? main.modemTimeoutSeconds * 1000 : ModemTimeoutMs(command);
    QPointer<fmCalNst> alive(&main);
    QByteArray answer;
    int error = CommError::None;
    const ModemChannel::Outcome outcome =
        main.modemChannel->transact(line, timeout, &answer, &error);
    if (!alive) return false;
    switch (outcome) {
    case ModemChannel::Outcome::TimedOut:
        ShowModemResult(main, 99);
        return false;
    case ModemChannel::Outcome::PortFailed:
        ReportPortError(main, error);
        return false;
    case ModemChannel::Outcome::Answered:
        break;
    }
    bool fits = true;
    const int code = ModemResultCode(answer, &fits);
    if (!fits) return false;
    ShowModemResult(main, code);
    return true;
}

void ShowModemResult(fmCalNst& main, int code) {
    main.txResult->setText(ModemResultText(code));
}

bool HangUp(fmCalNst& main) {
    // State and pictures change only after an answer, so a failed command leaves the line marked
    // as it was.
    if (!SendModemCommand(main, QStringLiteral("H0"))) return false;
    main.hookState = OnHook;
    main.setWindowIcon(main.imgOnHook);
    main.imgHook->setPicture(main.imgHookDn);
    main.hscVolume->setValue(2);
    return true;
}

void ToggleHook(fmCalNst& main) {
    // The dialer can close while a command waits, so it is checked again after each send.
    QPointer<fmPhone> dialer = main.activeDialer();
    if (!dialer) return;
    if (dialer->mnuReceiver->text() == QLatin1String("&Hang Up")) {
        if (HangUp(main) && dialer) dialer->mnuReceiver->setText(QStringLiteral("&Pick Up"));
        return;
    }
    main.imgSpeaker->setEnabled(false);
    dialer->mnuSpeaker->setEnabled(false);
    // Set before sending, because SendModemCommand refuses a "DT" while the line is on hook.
    main.hookState = OffHook;
    const QString number = dialer->txNumber->text();
    const QString command = number.isEmpty() ? QStringLiteral("H1") : QStringLiteral("DT") + number;
    main.imgHook->setPicture(main.imgButtonDn);
    if (SendModemCommand(main, command)) {
        if (dialer) dialer->mnuReceiver->setText(QStringLiteral("&Hang Up"));
        main.setWindowIcon(main.imgOffHook);
        main.imgHook->setPicture(main.imgHookUp);
        main.imgSpeaker->setEnabled(true);
        if (dialer) dialer->mnuSpeaker->setEnabled(true);
    } else {
        main.hookState = OnHook;
    }
}

void ToggleSpeaker(fmCalNst& main) {
    fmPhone* dialer = main.activeDialer();
    if (!dialer) return;
    if (dialer->mnuSpeaker->isChecked()) {
        // Flipped before the send: a second click handled during the wait then sees the new state.
        dialer->mnuSpeaker->setChecked(false);
        SendModemCommand(main, QStringLiteral("M0"));
        main.speakerOn = false;
        main.imgSpeaker->setPicture(main.imgSpeakerDn);
    } else {
        dialer->mnuSpeaker->setChecked(true);
        SendModemCommand(main, QStringLiteral("M1"));
        main.speakerOn = true;
        main.imgSpeaker->setPicture(main.imgSpeakerUp);
    }
}

void ReportPortError(fmCalNst& main, int error) {
    // Other errors, such as a port that is not open, end here without a message.
    if (error != CommError::DeviceUnavailable) return;
    main.MsgBox(
        QStringLiteral("Com %1 is not available. Please select another port using Modem Setup")
            .arg(main.commPort),
        MsgButtons::Ok, MsgIcon::Stop, AppTitle);
}
