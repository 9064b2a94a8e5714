#include "modem/modemline.h"

#include "modem/hayes.h"
#include "platform/clock.h"
#include "platform/serialcontrol.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>

#include <chrono>

namespace {
// Codes that mean the dial did not reach the service: the line must go back on hook.
bool isFailedDial(int code) {
    return code == 3 || code == 4 || code == 6 || code == 7 || code == 8;
}
constexpr int CodeNotResponding = 99;
// A lone carriage return makes a dialling modem give up; it answers at once.
constexpr int AbortWaitMs = 2000;
// Not in the result table: shown as "Who Knows".
constexpr int UnknownResultCode = -32768;

// The command text between "AT" and ";" CR LF of a command line.
QByteArrayView commandPart(const QByteArray& line) {
    if (line.size() < 5 || !line.startsWith("AT")) return QByteArrayView(line);
    return QByteArrayView(line.constData() + 2, line.size() - 5);
}
} // namespace

// ---- ModemChannel ----

struct ModemChannel::Request {
    QByteArray line;
    int timeoutMs = 0;
    Finished finished;
    bool done = false;
    Result result;
};

ModemChannel::ModemChannel(SerialControl* comm, Clock& clock, QObject* parent)
    : QObject(parent), m_comm(comm), m_timer(clock.createTimer()) {
    connect(m_timer.get(), &ClockTimer::timeout, this,
            [this] { finishHead(Outcome::TimedOut, CommError::None); });
    if (m_comm) {
        connect(m_comm, &SerialControl::dataArrived, this, &ModemChannel::checkAnswer);
        connect(m_comm, &SerialControl::portLost, this, &ModemChannel::onPortLost);
    }
}

ModemChannel::~ModemChannel() {
    // Wake every waiting caller; they see a failed port.
    for (const auto& r : std::as_const(m_queue))
        r->done = true;
}

ModemChannel::Result ModemChannel::transact(const QByteArray& line, int timeoutMs,
                                            Finished finished) {
    auto request = std::make_shared<Request>();
    request->line = line;
    request->timeoutMs = timeoutMs;
    request->finished = std::move(finished);
    enqueue(request, false);
    // Wait in place: each pass blocks until an event arrives (received characters, the
    // time-out, any window event) and handles it. Ending the wait needs no wake-up of its own.
    while (!request->done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return request->result;
}

void ModemChannel::post(const QByteArray& line, int timeoutMs, bool first, Finished finished) {
    auto request = std::make_shared<Request>();
    request->line = line;
    request->timeoutMs = timeoutMs;
    request->finished = std::move(finished);
    enqueue(request, first);
}

void ModemChannel::enqueue(std::shared_ptr<Request> request, bool first) {
    const bool onWire = m_timer->isActive();
    if (first)
        m_queue.insert(onWire ? 1 : 0, std::move(request));
    else
        m_queue.append(std::move(request));
    if (!onWire) startHead();
}

void ModemChannel::interrupt(const QByteArray& bytes) {
    if (!m_comm) return;
    m_comm->output(bytes);
    // The dialling modem answers the interruption at once; a silent one is not waited for long.
    if (m_timer->isActive()) m_timer->start(std::chrono::milliseconds(AbortWaitMs));
}

void ModemChannel::startHead() {
    while (!m_queue.isEmpty() && !m_timer->isActive()) {
        const std::shared_ptr<Request> head = m_queue.first();
        if (m_gate && !m_gate(head->line)) {
            finishHead(Outcome::Refused, CommError::None);
            return;
        }
        const int error = m_comm ? m_comm->output(head->line) : CommError::PortNotOpen;
        if (error != CommError::None) {
            finishHead(Outcome::PortFailed, error);
            return;
        }
        m_timer->start(std::chrono::milliseconds(head->timeoutMs));
        // Characters that were already waiting count: they may end the wait at once.
        checkAnswer();
        return;
    }
}

void ModemChannel::checkAnswer() {
    if (!m_comm) return;
    if (m_queue.isEmpty() || !m_timer->isActive()) {
        // Nobody waits: what arrives now is no command's answer, and it must not pile up.
        if (m_comm->inBufferCount() > 0) {
            const QByteArray bytes = m_comm->input();
            if (!bytes.isEmpty()) emit unsolicited(bytes);
        }
        return;
    }
    if (m_comm->inBufferCount() < 2) return;
    int error = CommError::None;
    m_queue.first()->result.answer = m_comm->input(&error);
    finishHead(error == CommError::None ? Outcome::Answered : Outcome::PortFailed, error);
}

void ModemChannel::finishHead(Outcome outcome, int error) {
    if (m_queue.isEmpty()) return;
    m_timer->stop();
    const std::shared_ptr<Request> head = m_queue.takeFirst();
    head->result.outcome = outcome;
    head->result.error = error;
    QPointer<ModemChannel> alive(this);
    if (head->finished) head->finished(head->result);
    head->done = true;
    if (alive) startHead();
}

void ModemChannel::onPortLost(int error) {
    if (!m_queue.isEmpty() && m_timer->isActive()) finishHead(Outcome::PortFailed, error);
}

// ---- ModemLine ----

ModemLine::ModemLine(SerialControl* comm, Clock& clock, QObject* parent)
    : Line(parent), m_comm(comm), m_clock(clock), m_channel(new ModemChannel(comm, clock, this)) {
    m_channel->setGate([this](const QByteArray& line) { return mayWrite(line); });
    if (m_comm) {
        connect(m_comm, &SerialControl::onComm, this, &ModemLine::onCommEvent);
        connect(m_comm, &SerialControl::portLost, this, &ModemLine::onPortLost);
    }
}

ModemLine::~ModemLine() = default;

void ModemLine::setLineValues(int baudRate, const QString& parity, int dataBits,
                              const QString& stopBits) {
    m_settings.baudRate = baudRate;
    m_settings.parity = parity;
    m_settings.dataBits = dataBits;
    m_settings.stopBits = stopBits;
}

// A port number or line settings the control refuses are reported like a port that is not
// there, and the port stays closed until the setup dialog chooses one.
bool ModemLine::configure() {
    if (!m_comm) return false;
    int error = m_comm->setCommPort(m_settings.commPort);
    m_comm->setHandshaking(2);
    if (error == CommError::None) error = m_comm->setSettings(m_settings.lineSettingsText());
    m_comm->setInputLen(0);
    if (error != CommError::None) {
        m_configFailed = true;
        reportPortError(CommError::DeviceUnavailable);
        return false;
    }
    return true;
}

int ModemLine::choosePort(int port) {
    if (!m_comm) return CommError::PortNotOpen;
    int error = m_comm->portOpen() ? m_comm->setPortOpen(false) : CommError::None;
    if (error == CommError::None) {
        setPortState(PortState::Closed);
        m_settings.commPort = port;
        error = m_comm->setCommPort(port);
    }
    if (error == CommError::None) error = m_comm->setPortOpen(true);
    if (error == CommError::None) {
        // The port the user chose works: start-up's refusal of the stored one no longer holds.
        m_configFailed = false;
        setPortState(PortState::Open);
    }
    return error;
}

int ModemLine::timeoutFor(const QString& command) const {
    return m_settings.timeoutSeconds > 0 ? m_settings.timeoutSeconds * 1000
                                         : ModemTimeoutMs(command);
}

// Checked when a line goes on the wire, not when it was asked for: a dial that failed while a
// tone waited behind it has put the line on hook by then.
bool ModemLine::mayWrite(const QByteArray& line) const {
    return isOffHook() || !commandPart(line).contains("DT");
}

void ModemLine::showResult(int code) {
    setResult(code, ModemResultText(code));
}

bool ModemLine::sendCommand(const QString& command) {
    setResult(0, QString());
    // The checks look at what goes out: a control character removed from the line must not
    // hide a "DT" or an "M0" from them.
    const QByteArray line = ModemCommandLine(command);
    if (!mayWrite(line)) return false;
    if (commandPart(line).contains("M0")) setSpeakerState(false);
    QPointer<ModemLine> alive(this);
    const ModemChannel::Result result = m_channel->transact(line, timeoutFor(command));
    if (!alive) return false;
    switch (result.outcome) {
    case ModemChannel::Outcome::TimedOut:
        showResult(CodeNotResponding);
        return false;
    case ModemChannel::Outcome::PortFailed:
        reportPortError(result.error);
        return false;
    case ModemChannel::Outcome::Refused:
        return false;
    case ModemChannel::Outcome::Answered:
        break;
    }
    bool fits = true;
    const int code = ModemResultCode(result.answer, &fits);
    if (!fits) return false;
    showResult(code);
    return true;
}

void ModemLine::toggleHook(const QString& number) {
    if (isOffHook()) {
        hangUp();
        return;
    }
    setHookState(HookState::OffHook);
    setCallState(CallState::Dialing, number, m_clock.nowMs());
    const QString command = number.isEmpty() ? QStringLiteral("H1") : QStringLiteral("DT") + number;
    if (sendCommand(command)) {
        setCallState(CallState::InCall, QString(), m_clock.nowMs());
    } else {
        setHookState(HookState::OnHook);
        setCallState(CallState::Ended, lastResultText(), m_clock.nowMs());
    }
}

// "H0", and once the modem has answered the line is on hook and the volume back at its middle.
bool ModemLine::hangUp() {
    if (!sendCommand(QStringLiteral("H0"))) return false;
    setHookState(HookState::OnHook);
    setCallState(CallState::Ended, QStringLiteral("Hung up"), m_clock.nowMs());
    setVolume(2);
    return true;
}

void ModemLine::toggleSpeaker() {
    if (speakerOn()) {
        sendCommand(QStringLiteral("M0"));
        setSpeakerState(false);
    } else {
        sendCommand(QStringLiteral("M1"));
        setSpeakerState(true);
    }
}

void ModemLine::setVolume(int position) {
    static const char* const commands[] = {"L", "L1", "L2", "L3"};
    if (position < 0 || position > 3 || position == volume()) return;
    setVolumeState(position);
    sendCommand(QLatin1String(commands[position]));
}

void ModemLine::initialise() {
    sendCommand(m_settings.initString);
}

void ModemLine::reset() {
    setHookState(HookState::OnHook);
    if (callState() == CallState::Dialing || callState() == CallState::InCall)
        setCallState(CallState::Ended, QStringLiteral("Reset"), m_clock.nowMs());
    sendCommand(m_settings.initString);
}

bool ModemLine::open() {
    if (!m_comm || m_configFailed) return false;
    // The setup dialog may have opened it meanwhile.
    if (m_comm->portOpen()) {
        setPortState(PortState::Open);
        return true;
    }
    const int error = m_comm->setPortOpen(true);
    if (error != CommError::None) {
        reportPortError(error);
        return false;
    }
    setPortState(PortState::Open);
    return true;
}

void ModemLine::close() {
    if (m_comm && m_comm->portOpen()) m_comm->setPortOpen(false);
    setPortState(PortState::Closed);
}

void ModemLine::shutDown() {
    if (m_comm && m_comm->portOpen() && isOffHook())
        sendCommand(m_settings.initString + QStringLiteral("H0"));
    close();
}

void ModemLine::reportPortError(int error) {
    if (error != CommError::DeviceUnavailable) return;
    emit problem(
        QStringLiteral("Com %1 is not available. Please select another port using Modem Setup")
            .arg(m_settings.commPort));
}

// A device that vanished (a modem unplugged) has closed the port: say so once, and let the
// next activation open it again.
void ModemLine::onPortLost(int) {
    setPortState(PortState::Lost);
    reportPortError(CommError::DeviceUnavailable);
}

void ModemLine::onCommEvent() {
    if (!m_comm || !m_comm->portOpen()) return;
    QString text;
    switch (m_comm->commEvent()) {
    case CommEventCode::Break:
        text = QStringLiteral("A Break was received.");
        break;
    case CommEventCode::CdTimeout:
        text = QStringLiteral(" CD (RLSD) Timeout.");
        break;
    case CommEventCode::CtsTimeout:
        text = QStringLiteral(" CTS Timeout.");
        break;
    case CommEventCode::DsrTimeout:
        text = QStringLiteral(" DSR Timeout.");
        break;
    case CommEventCode::Frame:
        text = QStringLiteral(" Framing Error");
        break;
    case CommEventCode::Overrun:
        text = QStringLiteral(" Data Lost.");
        break;
    case CommEventCode::RxOverflow:
        text = QStringLiteral(" Receive buffer overflow.");
        break;
    case CommEventCode::RxParity:
        text = QStringLiteral(" Parity Error.");
        break;
    case CommEventCode::TxFull:
        text = QStringLiteral(" Transmit buffer full.");
        break;
    case CommEventCode::CdChanged: {
        // The modem reports a call's progress when carrier detect changes: its answer is
        // waiting. A number past the 16-bit range is no code the modem has; it must not wrap
        // round onto one, so it reads as an unknown code.
        bool fits = true;
        const int code = ModemResultCode(m_comm->input(), &fits);
        showResult(fits ? code : UnknownResultCode);
        return;
    }
    case CommEventCode::CtsChanged:
        text = QStringLiteral("CTS changed");
        break;
    case CommEventCode::DsrChanged:
        text = QStringLiteral(" Change in the DSR line.");
        break;
    case CommEventCode::RingChanged:
        text = QStringLiteral(" Change in the Ring Indicator.");
        break;
    case CommEventCode::ReceiveThreshold:
        text = QStringLiteral(" Received RThreshold # of chars.");
        break;
    case CommEventCode::SendThreshold:
        text = QStringLiteral(" There are SThreshold number of characters in the transmit buffer.");
        break;
    default:
        return;
    }
    setResult(0, text);
}
