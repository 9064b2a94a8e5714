/*
 * Plans the route to a deep entry, converts its waits to and from settings text, and runs the
 * route as a state machine driven by a timer and the dialer's answers. EntryPath supplies the
 * indexes that become steps. The sequence then goes from Dialing to alternating Waiting and
 * Sending until end sets Finished or Stopped. Handlers may call back during a signal, so the state
 * is set before each emit and checked again after progress.
 */
#include "core/gostraight.h"

#include "core/entrypath.h"
#include "core/clock.h"

#include <algorithm>
#include <cmath>

QVector<GoStraightStep> GoStraightPlan(const QVector<CommandEntry>& entries, int target) {
    return GoStraightSteps(entries, EntryPath(entries, target));
}

QVector<GoStraightStep> GoStraightSteps(const QVector<CommandEntry>& entries,
                                        const QVector<int>& indexes) {
    QVector<GoStraightStep> steps;
    for (int i : indexes) {
        if (i < 0 || i >= entries.size()) continue;
        const CommandEntry& e = entries[i];
        GoStraightStep step;
        // The outline index is stored because a step's position differs from it, and the dialer
        // needs both.
        step.entryIndex = i;
        step.description = e.Description;
        step.command = e.Command;
        step.usePrefix = e.UsePrefix != 0;
        step.hangUp = e.HangUp != 0;
        steps.append(step);
    }
    return steps;
}

// ---- per-service waits ----

QString TimingSection() {
    return QStringLiteral("Timing");
}

// Encoding "%" itself keeps keys distinct: "a=b" becomes "a%3Db", while a file really named
// "a%3Db" becomes "a%253Db".
QString TimingKey(const QString& phoneFileName) {
    QString name = phoneFileName;
    // The later of the two separators wins, so paths mixing both styles are cut correctly; with
    // neither, both searches give -1 and the name stays whole.
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    if (slash >= 0) name = name.mid(slash + 1);
    const QByteArray bytes = name.toUtf8();
    QString key;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar c = uchar(bytes[i]);
        const bool edge = i == 0 || i == bytes.size() - 1;
        const bool keep = c > 0x20 && c < 0x7F && c != '%' && c != '=' &&
                          !(i == 0 && (c == ';' || c == '[')) && !(edge && c == ' ');
        // A blank inside the name is kept only between other characters: the settings file
        // trims the blanks around a key.
        if (keep || (c == ' ' && !edge))
            key += QChar(c);
        else
            key += QStringLiteral("%%1").arg(uint(c), 2, 16, QChar(u'0')).toUpper();
    }
    return key;
}

namespace {

using std::chrono::milliseconds;

milliseconds parseSeconds(QStringView text, milliseconds def) {
    text = text.trimmed();
    if (text.isEmpty()) return def;
    bool ok = false;
    // QString's own conversion is locale-independent: the decimal point is always ".".
    const double seconds = text.toDouble(&ok);
    // The conversion also accepts words such as "inf" and "nan", which must give the default
    // rather than reach the rounding.
    if (!ok || !std::isfinite(seconds)) return def;
    const double ms = std::round(seconds * 1000.0);
    // Far beyond any bound, so that the conversion to an integer cannot overflow.
    return milliseconds(qint64(std::clamp(ms, -1e12, 1e12)));
}

// Expects a value that is not negative, which bounding in FormatServiceTiming ensures. Padding to
// three digits keeps the place value: 2050 ms gives "050", trimmed to "05", so "2.05".
QString formatSeconds(milliseconds ms) {
    const qint64 n = ms.count();
    QString text = QString::number(n / 1000);
    if (const qint64 frac = n % 1000) {
        QString digits = QStringLiteral("%1").arg(frac, 3, 10, QChar(u'0'));
        while (digits.endsWith(u'0'))
            digits.chop(1);
        text += u'.' + digits;
    }
    return text;
}

} // namespace

ServiceTiming BoundedServiceTiming(const ServiceTiming& timing) {
    ServiceTiming t;
    t.firstDelay = std::clamp(timing.firstDelay, MinFirstDelay, MaxFirstDelay);
    t.betweenDelay = std::clamp(timing.betweenDelay, MinBetweenDelay, MaxBetweenDelay);
    return t;
}

ServiceTiming ParseServiceTiming(const QString& value) {
    const qsizetype comma = value.indexOf(u',');
    const QStringView text(value);
    ServiceTiming t;
    // An empty first part keeps its default, so ",3" gives 6 and 3 seconds. Bounds are applied
    // only at the end: "0.2,90" gives 1 and 60 seconds.
    t.firstDelay = parseSeconds(comma < 0 ? text : text.first(comma), DefaultFirstDelay);
    if (comma >= 0) {
        // Anything after a second comma is left for later additions to the value.
        QStringView rest = text.sliced(comma + 1);
        const qsizetype next = rest.indexOf(u',');
        if (next >= 0) rest = rest.first(next);
        t.betweenDelay = parseSeconds(rest, DefaultBetweenDelay);
    }
    return BoundedServiceTiming(t);
}

QString FormatServiceTiming(const ServiceTiming& timing) {
    const ServiceTiming t = BoundedServiceTiming(timing);
    return formatSeconds(t.firstDelay) + u',' + formatSeconds(t.betweenDelay);
}

// ---- the sequence ----

GoStraightSequence::GoStraightSequence(Clock& clock, QVector<GoStraightStep> steps,
                                       ServiceTiming timing, QObject* parent)
    : QObject(parent), m_steps(std::move(steps)), m_timing(BoundedServiceTiming(timing)),
      m_timer(clock.createTimer()) {
    connect(m_timer.get(), &ClockTimer::timeout, this, [this] {
        // A timeout arriving in any state but Waiting is dropped, so it cannot request a step
        // after a stop.
        if (m_state == State::Waiting) requestStep();
    });
}

GoStraightSequence::~GoStraightSequence() = default;

bool GoStraightSequence::isRunning() const {
    return m_state == State::Dialing || m_state == State::Waiting || m_state == State::Sending;
}

void GoStraightSequence::start() {
    if (m_state != State::Idle) return;
    if (m_steps.isEmpty()) {
        end(State::Stopped, QStringLiteral("No entry to go to"));
        return;
    }
    m_state = State::Dialing;
    emit progress(0, stepCount());
    // A progress handler may have stopped the sequence, and dialing must not begin then.
    if (m_state != State::Dialing) return;
    emit dialRequested();
}

void GoStraightSequence::dialed() {
    if (m_state != State::Dialing) return;
    waitForStep(0);
}

void GoStraightSequence::dialFailed(const QString& reason) {
    if (isRunning()) end(State::Stopped, reason);
}

void GoStraightSequence::stepSent() {
    if (m_state != State::Sending) return;
    const GoStraightStep& sent = m_steps[m_step];
    // Steps without a command leave this unset, so the first real tone still gets the longer wait
    // for the call to be answered.
    if (!sent.command.isEmpty()) m_toneSent = true;
    // Checked before hangUp, so a last step that ends the call counts as finished, not as stopped.
    if (m_step + 1 == stepCount()) {
        end(State::Finished, QString());
    } else if (sent.hangUp) {
        end(State::Stopped, QStringLiteral("The call ended at step %1 of %2: %3")
                                .arg(m_step + 1)
                                .arg(stepCount())
                                .arg(sent.description));
    } else {
        waitForStep(m_step + 1);
    }
}

void GoStraightSequence::stop(const QString& reason) {
    if (isRunning()) end(State::Stopped, reason);
}

// Requires a valid step index. A step without a command is requested at once, so if the handler
// answers directly with stepSent, a run of such steps nests calls instead of returning to the
// event loop.
void GoStraightSequence::waitForStep(int step) {
    m_step = step;
    m_state = State::Waiting;
    if (m_steps[step].command.isEmpty()) {
        requestStep();
        return;
    }
    m_timer->start(m_toneSent ? m_timing.betweenDelay : m_timing.firstDelay);
}

void GoStraightSequence::requestStep() {
    // Set before the signals so that stepSent called from within a stepRequested handler is
    // accepted.
    m_state = State::Sending;
    const int step = m_step;
    emit progress(step + 1, stepCount());
    // A handler of progress may have stopped the sequence.
    if (m_state != State::Sending || m_step != step) return;
    emit stepRequested(step, m_steps[step].entryIndex);
}

void GoStraightSequence::end(State state, const QString& reason) {
    // Stopping the timer and setting the final state come before the signal, so a handler that
    // calls stop again finds nothing running and no second ending is emitted.
    m_timer->stop();
    m_state = state;
    if (state == State::Finished)
        emit finished();
    else
        emit stopped(reason);
}
