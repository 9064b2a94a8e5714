/*
 * Plays a modem behind the SerialControl interface, without a real port. What the program writes
 * goes through output(), which cuts it into lines; answerFor() picks an answer for each line, and
 * deliver() schedules its chunks, which arrive() puts into the input buffer before emitting
 * dataArrived(). Delays go through later(), on the program's clock if one is set. m_generation
 * ties the whole together: shut() raises it, so bytes scheduled before a close never reach a port
 * that was opened again.
 */
#include "support/scriptedmodem.h"

#include <QRandomGenerator>
#include "core/clock.h"

#include <QTimer>

ScriptedModem::Answer ScriptedModem::Answer::text(const QByteArray& bytes, int delayMs) {
    return split({{delayMs, bytes}});
}

ScriptedModem::Answer ScriptedModem::Answer::silence() {
    return {};
}

// The length is also the seed, so the same length gives the same noise in each run. The pool has
// no digit and no line end, so noise cannot pass for a reply such as the default "0\r".
ScriptedModem::Answer ScriptedModem::Answer::garbage(int length, int delayMs) {
    static const QByteArray pool =
        "!\"$%&'()*/:<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[]^_`{|}~\x7f\x80\xfe";
    QRandomGenerator rng(length);
    QByteArray noise;
    for (int k = 0; k < length; ++k)
        noise += pool.at(int(rng.bounded(quint32(pool.size()))));
    return text(noise, delayMs);
}

ScriptedModem::Answer ScriptedModem::Answer::split(const QList<Chunk>& chunks) {
    Answer a;
    a.chunks = chunks;
    return a;
}

ScriptedModem::Answer ScriptedModem::Answer::vanishing() {
    Answer a;
    a.vanish = true;
    return a;
}

ScriptedModem::ScriptedModem(QObject* parent)
    : SerialControl(parent), m_default(Answer::text("0\r")) {}

void ScriptedModem::setAnswer(const QString& line, const Answer& answer) {
    m_exact.insert(line, answer);
}

// Becomes an ordinary rule, so it takes its place among those from addRule() in the order they
// were added.
void ScriptedModem::setPrefixAnswer(const QString& prefix, const Answer& answer) {
    addRule([prefix, answer](const QString& line) -> std::optional<Answer> {
        if (line.startsWith(prefix)) return answer;
        return std::nullopt;
    });
}

void ScriptedModem::addRule(Rule rule) {
    m_rules.append(std::move(rule));
}

void ScriptedModem::setDefaultAnswer(const Answer& answer) {
    m_default = answer;
}

void ScriptedModem::makeUnavailable(int port, bool unavailable) {
    if (unavailable)
        m_unavailable.insert(port);
    else
        m_unavailable.remove(port);
}

void ScriptedModem::inject(const QByteArray& bytes) {
    if (!m_open || bytes.isEmpty()) return;
    // The bytes can be read at once, but the signal waits for the event loop, so a caller never
    // gets dataArrived() from inside its own call.
    m_input += bytes;
    const quint64 generation = m_generation;
    later(0, [this, generation] {
        if (m_open && generation == m_generation) emit dataArrived();
    });
}

void ScriptedModem::injectAfter(int delayMs, const QByteArray& bytes) {
    // Taken now and not when the delay ends, so a close in between discards the bytes even if the
    // port is open again by then.
    const quint64 generation = m_generation;
    later(delayMs, [this, generation, bytes] { arrive(generation, bytes); });
}

// Delays run on the clock the program runs on, so a test that moves time moves the modem too,
// and what is due now comes before anything due later.
void ScriptedModem::later(int delayMs, std::function<void()> action) {
    // Without a clock the delay runs in real time. A negative delay counts as zero on both paths.
    if (!m_clock) {
        QTimer::singleShot(qMax(0, delayMs), this, std::move(action));
        return;
    }
    std::shared_ptr<ClockTimer> timer = m_clock->createTimer();
    m_delays.append(timer);
    connect(timer.get(), &ClockTimer::timeout, this, [this, timer, action = std::move(action)] {
        m_delays.removeOne(timer);
        action();
    });
    timer->start(std::chrono::milliseconds(qMax(0, delayMs)));
}

void ScriptedModem::raiseEvent(CommEventCode code) {
    m_commEvent = code;
    emit onComm();
}

void ScriptedModem::vanish() {
    if (!m_open) return;
    // The port is already closed when portLost() is emitted, so a slot sees the final state.
    shut();
    later(0, [this] { emit portLost(CommError::DeviceLost); });
}

QStringList ScriptedModem::writtenLines() const {
    QStringList lines;
    // Splits at both kinds of line end and drops empty pieces: "ATZ\r\nATI\r" gives ATZ and ATI.
    // Text still without a line end is listed too.
    for (const QByteArray& piece : m_written.split('\n'))
        for (const QByteArray& line : piece.split('\r'))
            if (!line.isEmpty()) lines << QString::fromLatin1(line);
    return lines;
}

void ScriptedModem::clearWritten() {
    m_written.clear();
    m_writes.clear();
    m_linesWhileBusy = 0;
}

// The number can change only while the port is closed, and must lie between 1 and 16.
CommError ScriptedModem::setCommPort(int port) {
    if (m_open) return CommError::PortAlreadyOpen;
    if (port < 1 || port > 16) return CommError::InvalidPortNumber;
    m_commPort = port;
    return CommError::None;
}

CommError ScriptedModem::setHandshaking(Handshaking mode) {
    if (int(mode) < 0 || int(mode) > 3) return CommError::InvalidSettings;
    m_handshaking = mode;
    return CommError::None;
}

CommError ScriptedModem::setSettings(const QString& settings) {
    // The text is kept as given once it parses; after a failure the former settings stay.
    if (!parseLineSettings(settings)) return CommError::InvalidSettings;
    m_settings = settings;
    return CommError::None;
}

CommError ScriptedModem::setPortOpen(bool open) {
    if (!open) {
        shut();
        return CommError::None;
    }
    if (m_open) return CommError::PortAlreadyOpen;
    // The reason belongs to the latest attempt, so an older one must not survive into this one.
    m_lastReason.clear();
    if (m_unavailable.contains(m_commPort)) {
        m_lastReason = m_unavailableReason;
        return CommError::DeviceUnavailable;
    }
    m_open = true;
    ++m_openCount;
    return CommError::None;
}

void ScriptedModem::shut() {
    m_open = false;
    // Actions already scheduled compare their generation with this one and do nothing. As old
    // chunks then return before counting down, m_pendingChunks can be set to zero below without
    // falling under it later.
    ++m_generation;
    m_input.clear();
    m_line.clear();
    m_lastWasCr = false;
    m_pendingChunks = 0;
}

CommError ScriptedModem::setDataTerminalReady(bool on) {
    if (!m_open) return CommError::PortNotOpen;
    // Just real changes are recorded; setting the same level twice adds one entry at most.
    if (on != m_dtr) m_dtrChanges.append(on);
    m_dtr = on;
    return CommError::None;
}

CommError ScriptedModem::output(const QByteArray& data) {
    if (!m_open) return CommError::PortNotOpen;
    m_written += data;
    m_writes.append({m_clock ? m_clock->nowMs() : -1, data});
    // The escape has no line end: the modem knows it by itself, between its guard times.
    if (data == "+++" && m_line.isEmpty()) {
        lineReceived(QStringLiteral("+++"));
        return CommError::None;
    }
    // A rule runs inside lineReceived() and may close the port; the rest of the data then belongs
    // to no connection and is dropped.
    const quint64 generation = m_generation;
    for (char c : data) {
        if (!m_open || generation != m_generation) break;
        // A line feed is skipped after a carriage return or at the start of a line: "ATZ\r\nATI\r"
        // gives ATZ and ATI, with no stray character before ATI. m_lastWasCr is a member, so this
        // also works when the pair is split over two writes.
        const bool afterCr = m_lastWasCr;
        m_lastWasCr = c == '\r';
        if (c == '\r') {
            // m_line is emptied before the line is handled, so anything written from within starts
            // on a fresh line.
            lineReceived(QString::fromLatin1(std::exchange(m_line, {})));
        } else if (c != '\n' || !(afterCr || m_line.isEmpty())) {
            m_line += c;
        }
    }
    return CommError::None;
}

QByteArray ScriptedModem::input(CommError* error) {
    if (error) *error = m_open ? CommError::None : CommError::PortNotOpen;
    if (!m_open) return {};
    // A length of zero or less takes the whole buffer. With a length of 4 and ten bytes waiting,
    // three calls return 4, 4 and 2 bytes.
    if (m_inputLen <= 0 || m_inputLen >= m_input.size()) return std::exchange(m_input, {});
    QByteArray head = m_input.left(m_inputLen);
    m_input.remove(0, m_inputLen);
    return head;
}

void ScriptedModem::lineReceived(const QString& line) {
    if (line.isEmpty()) return;
    // Counts lines written while chunks of an earlier answer are still due, which shows a program
    // that does not wait for its reply.
    if (m_pendingChunks > 0) ++m_linesWhileBusy;
    deliver(answerFor(line));
}

ScriptedModem::Answer ScriptedModem::answerFor(const QString& line) const {
    // An exact match beats the rules; among these the first that gives an answer wins, and the
    // default takes what is left.
    if (auto it = m_exact.constFind(line); it != m_exact.cend()) return *it;
    for (const Rule& rule : m_rules)
        if (std::optional<Answer> answer = rule(line)) return *answer;
    return m_default;
}

void ScriptedModem::deliver(const Answer& answer) {
    const quint64 generation = m_generation;
    if (answer.vanish) {
        // Not inside output(): the caller is still in the middle of writing.
        later(0, [this, generation] {
            if (generation == m_generation) vanish();
        });
        return;
    }
    int at = 0;
    for (const Chunk& chunk : answer.chunks) {
        // Each delay counts from the chunk before it: delays of 100 and 50 ms make the chunks
        // arrive after 100 and 150 ms.
        at += qMax(0, chunk.delayMs);
        ++m_pendingChunks;
        later(at, [this, generation, bytes = chunk.bytes] {
            // Must come before the count goes down, since shut() has already reset it for chunks
            // of an earlier connection.
            if (generation != m_generation) return;
            --m_pendingChunks;
            arrive(generation, bytes);
        });
    }
}

void ScriptedModem::arrive(quint64 generation, const QByteArray& bytes) {
    // An empty chunk gives no signal, though deliver() has counted it as pending until its time
    // came.
    if (!m_open || generation != m_generation || bytes.isEmpty()) return;
    m_input += bytes;
    emit dataArrived();
}
