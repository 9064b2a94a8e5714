#include "line/modem/modemline.h"

#include "core/dialfilter.h"
#include "core/hayes.h"
#include "core/clock.h"
#include "core/linesettings.h"
#include "platform/serialcontrol.h"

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
constexpr int NoCarrierCode = 3;
// The modem measures its guard time on its own clock: a little more silence makes sure.
constexpr int GuardMarginMs = 100;
// DTR held down this long makes a modem with &D2 hang up.
constexpr int DtrDropMs = 500;

// Every CONNECT, with or without its speed: 1 and 5 (1200), and from 9 on the codes that X1
// and up report a speed with (10 is 2400, 12 9600, 13 14400; makers go on past 100).
bool isConnect(int code) {
    return code == 1 || code == 5 || (code >= 9 && code != CodeNotResponding);
}

// The command text between "AT" and ";" CR LF of a command line.
QByteArrayView commandPart(const QByteArray& line) {
    if (line.size() < 5 || !line.startsWith("AT")) return QByteArrayView(line);
    return QByteArrayView(line.constData() + 2, line.size() - 5);
}
} // namespace

// ---- ModemChannel ----

struct ModemChannel::Request {
    QByteArray line;
    QString command;
    CommandOrigin origin = CommandOrigin::User;
    int timeoutMs = 0;
    int guardMs = 0;   // silence before the line is written
    int dtrDropMs = 0; // a drop of DTR in place of a line
    // A result sooner than this after the line was written is not its answer. In a data call
    // the modem passes the far end's bytes on until its guard time after "+++" is over, and
    // the far end may well send "OK".
    int answerAfterMs = 0;
    Finished finished;
    Result result;
};

ModemChannel::ModemChannel(SerialControl* comm, Clock& clock, QObject* parent)
    : QObject(parent), m_comm(comm), m_clock(clock), m_timer(clock.createTimer()) {
    connect(m_timer.get(), &ClockTimer::timeout, this, &ModemChannel::onTimer);
    if (m_comm) {
        connect(m_comm, &SerialControl::dataArrived, this, &ModemChannel::checkAnswer);
        connect(m_comm, &SerialControl::portLost, this, &ModemChannel::onPortLost);
    }
}

ModemChannel::~ModemChannel() = default;

namespace {
std::shared_ptr<ModemChannel::Request> escapeRequest(int guardMs, int answerMs,
                                                     ModemChannel::Finished finished) {
    auto request = std::make_shared<ModemChannel::Request>();
    request->line = "+++";
    request->guardMs = guardMs + GuardMarginMs;
    request->answerAfterMs = guardMs;
    request->timeoutMs = guardMs + answerMs;
    request->finished = std::move(finished);
    return request;
}

std::shared_ptr<ModemChannel::Request> dtrRequest(int ms, ModemChannel::Finished finished) {
    auto request = std::make_shared<ModemChannel::Request>();
    request->dtrDropMs = ms;
    request->finished = std::move(finished);
    return request;
}
} // namespace

void ModemChannel::postEscape(int guardMs, int answerMs, bool first, Finished finished) {
    enqueue(escapeRequest(guardMs, answerMs, std::move(finished)), first);
}

void ModemChannel::postDtrDrop(int ms, bool first, Finished finished) {
    enqueue(dtrRequest(ms, std::move(finished)), first);
}

void ModemChannel::post(const QByteArray& line, int timeoutMs, bool first, Finished finished,
                        CommandOrigin origin, const QString& command) {
    auto request = std::make_shared<Request>();
    request->line = line;
    request->command = command.isEmpty() ? QString::fromLatin1(commandPart(line)) : command;
    request->origin = origin;
    request->timeoutMs = timeoutMs;
    request->finished = std::move(finished);
    enqueue(request, first);
}

void ModemChannel::enqueue(std::shared_ptr<Request> request, bool first) {
    const bool started = m_phase != Phase::Idle;
    if (first)
        m_queue.insert(started ? 1 : 0, std::move(request));
    else
        m_queue.append(std::move(request));
    if (!started) startHead();
}

void ModemChannel::interrupt(const QByteArray& bytes) {
    if (!m_comm) return;
    m_comm->output(bytes);
    m_lastWriteMs = m_clock.nowMs();
    // The dialling modem answers the interruption at once; a silent one is not waited for long.
    if (m_phase == Phase::Wire) m_timer->start(std::chrono::milliseconds(AbortWaitMs));
}

QByteArray ModemChannel::lineOnWire() const {
    return !m_queue.isEmpty() && m_phase == Phase::Wire ? m_queue.first()->line : QByteArray();
}

void ModemChannel::startHead() {
    if (m_queue.isEmpty() || m_phase != Phase::Idle) return;
    const std::shared_ptr<Request> head = m_queue.first();
    const bool leaves = head->guardMs > 0 || head->dtrDropMs > 0;
    if (m_gate) {
        const GateVerdict verdict =
            m_gate(Outgoing{head->line, head->command, head->origin, leaves});
        if (!verdict.passes()) {
            head->result.verdict = verdict;
            finishHead(Outcome::Refused, CommError::None);
            return;
        }
    }
    if (head->dtrDropMs > 0) {
        if (m_comm) m_comm->setDataTerminalReady(false);
        m_phase = Phase::Dtr;
        m_timer->start(std::chrono::milliseconds(head->dtrDropMs));
        return;
    }
    if (head->guardMs > 0) {
        // The guard counts from the last byte written, whoever wrote it, or from the modem's
        // answer to it when that came later.
        const qint64 quiet = m_clock.nowMs() - std::max(m_lastWriteMs, m_lastAnswerMs);
        m_phase = Phase::Guard;
        m_timer->start(std::chrono::milliseconds(std::max<qint64>(0, head->guardMs - quiet)));
        return;
    }
    writeHead();
}

void ModemChannel::writeHead() {
    const std::shared_ptr<Request> head = m_queue.first();
    const CommError error = m_comm ? m_comm->output(head->line) : CommError::PortNotOpen;
    if (error != CommError::None) {
        finishHead(Outcome::PortFailed, error);
        return;
    }
    m_lastWriteMs = m_clock.nowMs();
    m_headWrittenMs = m_lastWriteMs;
    m_reader.expect(head->line);
    m_phase = Phase::Wire;
    m_timer->start(std::chrono::milliseconds(head->timeoutMs));
    checkAnswer();
}

void ModemChannel::onTimer() {
    switch (m_phase) {
    case Phase::Guard:
        m_phase = Phase::Idle;
        writeHead();
        return;
    case Phase::Dtr:
        if (m_comm) m_comm->setDataTerminalReady(true);
        m_queue.first()->result.code = 0;
        finishHead(Outcome::Answered, CommError::None);
        return;
    case Phase::Wire:
        m_reader.abandon();
        finishHead(Outcome::TimedOut, CommError::None);
        return;
    case Phase::Idle:
        return;
    }
}

// Everything that arrives is read at once, waited for or not, so nothing piles up and nothing
// unasked is left over to pass for the next command's answer.
void ModemChannel::checkAnswer() {
    if (!m_comm || m_comm->inBufferCount() <= 0) return;
    CommError error = CommError::None;
    const QByteArray bytes = m_comm->input(&error);
    const bool waiting = !m_queue.isEmpty() && m_phase == Phase::Wire;
    if (error != CommError::None) {
        if (waiting) {
            m_reader.abandon();
            finishHead(Outcome::PortFailed, error);
        }
        return;
    }
    for (const AnswerReader::Event& event : m_reader.feed(bytes)) {
        if (event.kind == AnswerReader::Kind::Ring) {
            emit ringReported();
        } else if (event.kind == AnswerReader::Kind::Stray) {
            emit strayResult(event.code);
        } else if (event.kind == AnswerReader::Kind::Result && waiting && !m_queue.isEmpty() &&
                   m_phase == Phase::Wire) {
            const std::shared_ptr<Request>& head = m_queue.first();
            if (m_clock.nowMs() - m_headWrittenMs < head->answerAfterMs) {
                // The far end's, passed on before the modem left the call: still waiting.
                m_reader.expect(head->line);
                continue;
            }
            m_queue.first()->result.answer = event.text;
            m_queue.first()->result.code = event.code;
            finishHead(Outcome::Answered, CommError::None);
            return; // what followed the answer stays with the reader for the next command
        }
    }
}

void ModemChannel::finishHead(Outcome outcome, CommError error) {
    if (m_queue.isEmpty()) return;
    m_timer->stop();
    if (m_phase == Phase::Wire) m_lastAnswerMs = m_clock.nowMs();
    m_phase = Phase::Idle;
    const std::shared_ptr<Request> head = m_queue.takeFirst();
    head->result.outcome = outcome;
    head->result.error = error;
    if (head->finished) head->finished(head->result);
    startHead();
}

void ModemChannel::onPortLost(CommError error) {
    m_reader.reset();
    if (!m_queue.isEmpty() && m_phase != Phase::Idle) finishHead(Outcome::PortFailed, error);
}

// ---- ModemLine ----

ModemLine::ModemLine(SerialControl* comm, Clock& clock, QObject* parent)
    : Line(parent), m_comm(comm), m_clock(clock), m_channel(new ModemChannel(comm, clock, this)) {
    m_channel->setGate([this](const ModemChannel::Outgoing& out) { return gate(out); });
    // Unasked lines are never an answer; a ring report is passed on as what it is.
    // In a data call every line is the far end's: it is no ring.
    connect(m_channel, &ModemChannel::ringReported, this, [this] {
        if (!m_dataMode) emit ring();
    });
    connect(m_channel, &ModemChannel::strayResult, this, &ModemLine::onStrayResult);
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
    CommError error = m_comm->setCommPort(m_settings.commPort);
    m_comm->setHandshaking(Handshaking::RtsCts);
    if (error == CommError::None) error = m_comm->setSettings(m_settings.lineSettingsText());
    m_comm->setInputLen(0);
    if (error == CommError::InvalidSettings) {
        // The settings name themselves: the port may well be free.
        m_configFailed = true;
        emit problem(RefusedLineSettingsMessage(m_settings.lineSettingsText(), m_comm->deviceName()));
        return false;
    }
    if (error != CommError::None) {
        m_configFailed = true;
        reportPortError(CommError::DeviceUnavailable);
        return false;
    }
    return true;
}

CommError ModemLine::choosePort(int port) {
    m_shuttingDown = false;
    if (!m_comm) return CommError::PortNotOpen;
    CommError error = m_comm->portOpen() ? m_comm->setPortOpen(false) : CommError::None;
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
        m_channel->portOpened();
        postInit();
    }
    return error;
}

int ModemLine::timeoutFor(const QString& command) const {
    return int(ModemTimeout(command, m_settings.timeoutSeconds).count());
}

// Checked when a line goes on the wire, not when it was asked for: a dial that failed while a
// tone waited behind it has put the line on hook by then, and a call may have become a data
// call. Every dial counts, with or without T or P, in any case, after other commands.
GateVerdict ModemLine::gate(const ModemChannel::Outgoing& out) const {
    if (out.leavesDataMode) return {};
    if (m_dataMode)
        return GateVerdict{GateVerdict::Kind::DataCall, GateVerdict::Reason::None, out.command};
    return CheckOutgoingCommand(out.command, out.origin, isOffHook(), m_settings.commandBuffer);
}

void ModemLine::noteRefusal(const GateVerdict& verdict) {
    if (verdict.kind == GateVerdict::Kind::DataCall)
        setResult(0, QStringLiteral("Not sent: the line is in a data call"));
}

void ModemLine::showResult(int code) {
    setResult(code, ModemResultText(code));
}

void ModemLine::startCommand(const QString& command, CommandOrigin origin, LineRequest* request) {
    exchange(command, origin, {}, request);
}

bool ModemLine::exchange(const QString& command, CommandOrigin origin,
                         ModemChannel::Finished finished, LineRequest* request) {
    setResult(0, QString());
    const QByteArray line = ModemCommandLine(command);
    // Asked now so that nothing waits in the queue for a refusal; the gate asks again when
    // the line goes out.
    const GateVerdict now = gate(ModemChannel::Outgoing{line, command, origin, false});
    if (!now.passes()) {
        noteRefusal(now);
        if (request) request->finish(false, now);
        return false;
    }
    // The checks look at what goes out: a control character removed from the line must not
    // hide an "M0" from them.
    if (commandPart(line).contains("M0")) setSpeakerState(false);
    m_channel->post(
        line, timeoutFor(command), false,
        [this, finished = std::move(finished), request](const ModemChannel::Result& result) {
            if (finished) finished(result);
            bool ok = false;
            GateVerdict refusal;
            switch (result.outcome) {
            case ModemChannel::Outcome::TimedOut:
                showResult(CodeNotResponding);
                break;
            case ModemChannel::Outcome::PortFailed:
                reportPortError(result.error);
                break;
            case ModemChannel::Outcome::Refused:
                noteRefusal(result.verdict);
                refusal = result.verdict;
                break;
            case ModemChannel::Outcome::Answered:
                ok = true;
                showResult(result.code);
                // The tones reached a line the far end has left.
                if (result.code == NoCarrierCode && callState() == CallState::InCall)
                    endCall(ModemResultText(NoCarrierCode));
                break;
            }
            if (request) request->finish(ok, refusal);
        },
        origin, command);
    return true;
}

LineRequest* ModemLine::toggleHook(const QString& number) {
    // A second Pick Up while the dial waits cancels it; it never queues another dial.
    if (callState() == CallState::Dialing) {
        cancelDial();
        return endedRequest(true);
    }
    if (isOffHook()) return hangUp();
    reopenIfClosed();
    m_dialCancelled = false;
    setHookState(HookState::OffHook);
    setCallState(CallState::Dialing, number, m_clock.nowMs());
    // A number is dial characters only, wherever it came from: the gate holds it to that.
    const QString command = number.isEmpty() ? QStringLiteral("H1") : QStringLiteral("DT") + number;
    const CommandOrigin origin = number.isEmpty() ? CommandOrigin::User : CommandOrigin::PhoneFile;
    LineRequest* request = newRequest();
    if (!exchange(
            command, origin, [this](const ModemChannel::Result& result) { onDialFinished(result); },
            request))
        endDial(QString(), false);
    return request;
}

// Decided the moment the dial's answer is in: a tone clicked during the wait is written after
// this, and finds the line on hook if the dial failed.
void ModemLine::onDialFinished(const ModemChannel::Result& result) {
    if (m_dialCancelled) {
        // The far end answered before the modem gave up: it is in data mode now, and H0 would
        // go to the far end as data.
        if (result.outcome == ModemChannel::Outcome::Answered && isConnect(result.code)) {
            m_dataMode = true;
            postLeaveDataMode();
            endDial(QStringLiteral("Cancelled"), false);
            return;
        }
        endDial(QStringLiteral("Cancelled"), true);
        return;
    }
    switch (result.outcome) {
    case ModemChannel::Outcome::Answered: {
        const int code = result.code;
        if (isFailedDial(code)) {
            endDial(ModemResultText(code), true);
        } else {
            // CONNECT: the modem has gone into data mode with the far end.
            m_dataMode = isConnect(code);
            setDataCall(m_dataMode);
            setCallState(CallState::InCall, QString(), m_clock.nowMs());
        }
        return;
    }
    case ModemChannel::Outcome::TimedOut:
        // The modem may still be dialling: a lone character makes it give up, then H0.
        m_channel->post(ModemCommandLine(QStringLiteral("H0")), timeoutFor(QStringLiteral("H0")),
                        true);
        m_channel->post("\r", AbortWaitMs, true);
        endDial(ModemResultText(CodeNotResponding), false);
        return;
    case ModemChannel::Outcome::PortFailed:
        endDial(QStringLiteral("Port not available"), false);
        return;
    case ModemChannel::Outcome::Refused:
        endDial(QString(), false);
        return;
    }
}

void ModemLine::endDial(const QString& reason, bool sendHangUp) {
    if (sendHangUp)
        m_channel->post(ModemCommandLine(QStringLiteral("H0")), timeoutFor(QStringLiteral("H0")),
                        true);
    setHookState(HookState::OnHook);
    setCallState(CallState::Ended, reason, m_clock.nowMs());
}

// As on a Hayes modem, any character stops a dial in progress; the dial's own answer then
// ends it, and H0 follows. A dial still waiting in the queue is simply never written.
void ModemLine::cancelDial() {
    m_dialCancelled = true;
    if (commandPart(m_channel->lineOnWire()).contains("D")) {
        m_channel->interrupt("\r");
        return;
    }
    endDial(QStringLiteral("Cancelled"), false);
}

bool ModemLine::reopenIfClosed() {
    return isOpen() || open();
}

// "H0", and once the modem has answered the line is on hook and the volume back at its middle.
LineRequest* ModemLine::hangUp() {
    if (callState() == CallState::Dialing) {
        cancelDial();
        return endedRequest(true);
    }
    LineRequest* request = newRequest();
    const bool dataCall = m_dataMode;
    leaveDataMode([this, request, dataCall](Leaving leaving) {
        switch (leaving) {
        case Leaving::Underway:
            // An earlier Hang Up is leaving the call already; it ends it.
            request->finish(true);
            return;
        case Leaving::ByDtr:
            // Hung up by DTR, and set up again.
            hungUp();
            request->finish(true);
            return;
        case Leaving::CommandState:
            break;
        }
        exchange(
            QStringLiteral("H0"), CommandOrigin::User,
            [this, dataCall](const ModemChannel::Result& result) {
                if (result.outcome != ModemChannel::Outcome::Answered) return;
                hungUp();
                // A data call may have left the modem in settings of its own.
                if (dataCall) postInit();
            },
            request);
    });
    return request;
}

void ModemLine::hungUp() {
    setHookState(HookState::OnHook);
    setCallState(CallState::Ended, QStringLiteral("Hung up"), m_clock.nowMs());
    setVolume(2);
}

void ModemLine::leaveDataMode(std::function<void(Leaving)> then) {
    if (m_leavingDataMode) {
        then(Leaving::Underway);
        return;
    }
    if (!m_dataMode) {
        then(Leaving::CommandState);
        return;
    }
    m_leavingDataMode = true;
    // OK is the command state; NO CARRIER means the call went meanwhile, which leaves the
    // modem in its command state as well.
    m_channel->postEscape(m_settings.escapeGuardMs(), AbortWaitMs, false,
                          [this, then = std::move(then)](const ModemChannel::Result& result) {
                              if (result.outcome == ModemChannel::Outcome::Answered &&
                                  (result.code == 0 || result.code == NoCarrierCode)) {
                                  m_dataMode = false;
                                  m_leavingDataMode = false;
                                  then(Leaving::CommandState);
                                  return;
                              }
                              m_channel->postDtrDrop(DtrDropMs, true,
                                                     [this, then](const ModemChannel::Result&) {
                                                         m_dataMode = false;
                                                         m_leavingDataMode = false;
                                                         postInit();
                                                         then(Leaving::ByDtr);
                                                     });
                          });
}

// Queued ahead of everything else, in order: the escape, then H0 once the modem is in its
// command state again, or DTR dropped and the modem set up again when it does not answer.
void ModemLine::postLeaveDataMode() {
    if (m_leavingDataMode) return;
    m_leavingDataMode = true;
    const int guard = m_settings.escapeGuardMs();
    m_channel->postEscape(guard, AbortWaitMs, true,
                          [this](const ModemChannel::Result& result) {
                              const bool left = result.outcome == ModemChannel::Outcome::Answered &&
                                                (result.code == 0 || result.code == NoCarrierCode);
                              if (left) {
                                  m_dataMode = false;
                                  m_leavingDataMode = false;
                                  m_channel->post(ModemCommandLine(QStringLiteral("H0")),
                                                  timeoutFor(QStringLiteral("H0")), true);
                                  return;
                              }
                              m_channel->postDtrDrop(DtrDropMs, true,
                                                     [this](const ModemChannel::Result&) {
                                                         m_dataMode = false;
                                                         m_leavingDataMode = false;
                                                         postInit();
                                                     });
                          });
}

void ModemLine::endCall(const QString& reason) {
    m_dataMode = false;
    if (isOffHook())
        m_channel->post(ModemCommandLine(QStringLiteral("H0")), timeoutFor(QStringLiteral("H0")),
                        true);
    setHookState(HookState::OnHook);
    setCallState(CallState::Ended, reason, m_clock.nowMs());
}

// NO CARRIER nobody asked for: the far end hung up.
void ModemLine::onStrayResult(int code) {
    if (code != NoCarrierCode || callState() != CallState::InCall) return;
    if (!m_dataMode) {
        endCall(ModemResultText(NoCarrierCode));
        return;
    }
    // An escape under way decides how the call ends.
    if (m_leavingDataMode) return;
    // In a data call the words may be the far end's data, and the port does not show carrier
    // detect. Whichever they are, the call ends the way that holds for both: the escape, then
    // H0 if the modem was still connected, or DTR dropped if it has gone back to its command
    // state. Nothing is written as data meanwhile, and the window is not shown on hook while
    // the modem holds the line.
    postLeaveDataMode();
    setHookState(HookState::OnHook);
    setCallState(CallState::Ended, ModemResultText(NoCarrierCode), m_clock.nowMs());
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

// A call in progress is hung up first: Reset must never leave the line off hook.
void ModemLine::reset() {
    reopenIfClosed();
    if (callState() == CallState::Dialing) {
        cancelDial();
    } else if (isOffHook()) {
        leaveDataMode([this](Leaving leaving) {
            if (leaving == Leaving::CommandState &&
                exchange(
                    QStringLiteral("H0"), CommandOrigin::User,
                    [this](const ModemChannel::Result&) { endReset(); }, nullptr))
                return;
            endReset();
        });
        return;
    }
    endReset();
}

void ModemLine::endReset() {
    setHookState(HookState::OnHook);
    if (callState() == CallState::Dialing || callState() == CallState::InCall)
        setCallState(CallState::Ended, QStringLiteral("Reset"), m_clock.nowMs());
    sendCommand(m_settings.initString);
}

bool ModemLine::open() {
    m_shuttingDown = false;
    if (!m_comm || m_configFailed) return false;
    // The setup dialog may have opened it meanwhile.
    if (m_comm->portOpen()) {
        setPortState(PortState::Open);
        return true;
    }
    const CommError error = m_comm->setPortOpen(true);
    if (error != CommError::None) {
        reportPortError(error);
        return false;
    }
    setPortState(PortState::Open);
    m_channel->portOpened();
    postInit();
    return true;
}

// Every opening sets the modem up: it may have been switched on, reset or left in another
// program's settings since the last one.
void ModemLine::postInit() {
    const QByteArray line = ModemCommandLine(m_settings.initString);
    m_channel->post(line, timeoutFor(m_settings.initString), false,
                    [this](const ModemChannel::Result& result) {
                        // A command asked for meanwhile has its own result coming.
                        if (result.outcome != ModemChannel::Outcome::Answered ||
                            m_channel->pending() > 0)
                            return;
                        showResult(result.code);
                    });
}

void ModemLine::close() {
    m_shuttingDown = false;
    m_dataMode = false;
    if (m_comm && m_comm->portOpen()) m_comm->setPortOpen(false);
    setPortState(PortState::Closed);
}

LineRequest* ModemLine::shutDown() {
    LineRequest* request = newRequest();
    if (!(m_comm && m_comm->portOpen() && isOffHook())) {
        close();
        request->finish(true);
        return request;
    }
    if (callState() == CallState::Dialing) {
        m_dialCancelled = true;
        m_channel->interrupt("\r");
    }
    m_shuttingDown = true;
    leaveDataMode([this, request](Leaving leaving) {
        auto done = [this, request] {
            setHookState(HookState::OnHook);
            if (m_shuttingDown) close();
            request->finish(true);
        };
        if (leaving == Leaving::CommandState &&
            exchange(
                m_settings.initString + QStringLiteral("H0"), CommandOrigin::User,
                [done](const ModemChannel::Result&) { done(); }, nullptr))
            return;
        done();
    });
    return request;
}

void ModemLine::reportPortError(CommError error) {
    if (error != CommError::DeviceUnavailable) return;
    QString text =
        QStringLiteral("Com %1 is not available. Please select another port using Modem Setup")
            .arg(m_settings.commPort);
    // Why, where the control could tell: the user can then do something about it.
    const QString reason = m_comm ? m_comm->unavailableReason() : QString();
    if (!reason.isEmpty())
        text += QStringLiteral("\n") + (m_comm->deviceName().isEmpty()
                                            ? QString()
                                            : m_comm->deviceName() + QStringLiteral(": ")) +
                reason;
    emit problem(text);
}

// A device that vanished (a modem unplugged) has closed the port and taken the call with it:
// say so once, and let the next action open it again.
void ModemLine::onPortLost(CommError) {
    m_dataMode = false;
    setPortState(PortState::Lost);
    setHookState(HookState::OnHook);
    if (callState() == CallState::Dialing || callState() == CallState::InCall)
        setCallState(CallState::Ended, QStringLiteral("Port not available"), m_clock.nowMs());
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
