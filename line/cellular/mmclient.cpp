/*
 * Finds a usable modem on the system bus, creates and starts one voice call on it, plays tones
 * into it and takes it down again, all through asynchronous D-Bus requests. A call moves through
 * the phases from Checking and Creating to Calling, each step being started by the answer to the
 * one before. While it is up, the network's state signals drive the tone queue and can end the
 * call. Each way a call can end leads to finishCall(), which resets the shared state and emits the
 * closing signals. A counter, raised when a call is dialed and when it finishes, lets an answer
 * recognize that its call is no longer the current one.
 */
#include "line/cellular/mmclient.h"

#include "core/clock.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusServiceWatcher>

#include <algorithm>
#include <climits>

using MmInterfaces = QMap<QString, QVariantMap>;
using MmObjects = QMap<QDBusObjectPath, MmInterfaces>;
// The nested maps match the answer to GetManagedObjects: object path, then interface name, then
// property name. Both types must be known to Qt's meta-type system before the constructor can
// register them with QtDBus; otherwise QDBusReply could not unpack the listing.
Q_DECLARE_METATYPE(MmInterfaces)
Q_DECLARE_METATYPE(MmObjects)

namespace {
const QString service = QStringLiteral("org.freedesktop.ModemManager1");
const QString managerPath = QStringLiteral("/org/freedesktop/ModemManager1");
const QString objectManagerIface = QStringLiteral("org.freedesktop.DBus.ObjectManager");
const QString modemIface = QStringLiteral("org.freedesktop.ModemManager1.Modem");
const QString voiceIface = QStringLiteral("org.freedesktop.ModemManager1.Modem.Voice");
const QString gppIface = QStringLiteral("org.freedesktop.ModemManager1.Modem.Modem3gpp");
const QString callIface = QStringLiteral("org.freedesktop.ModemManager1.Call");

// MMModemState, MMModemLock and MMModem3gppRegistrationState values that matter here.
constexpr int modemFailed = -1;
constexpr int modemLocked = 2;
// States are compared by order as well as by value: anything below 6 counts as not turned on, and
// 8 or more counts as registered on a modem without the 3GPP interface.
constexpr int modemEnabled = 6;
constexpr int modemRegistered = 8;
constexpr uint lockUnknown = 0, lockNone = 1;

// What one listing says about a modem: the part handed out to callers, and the facts that decide
// whether it can call. The defaults stand for properties that are not reported, so an unreported
// registration does not pass as registered.
struct ModemFacts {
    MmModem info;
    bool voice = false;
    bool has3gpp = false;
    int state = 0;
    uint lock = lockUnknown;
    uint registration = 4; // unknown
};

// Keeps the objects that have the Modem interface and drops the others. The list follows the map's
// key order, which sorts paths as text, so a path ending in /10 comes before one ending in /2;
// that order decides which modem is the first one when none is named.
QList<ModemFacts> modemsOf(const MmObjects& objects) {
    QList<ModemFacts> modems;
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        const MmInterfaces& ifaces = it.value();
        if (!ifaces.contains(modemIface)) continue;
        const QVariantMap& p = ifaces[modemIface];
        ModemFacts m;
        m.info.path = it.key().path();
        m.info.manufacturer = p.value("Manufacturer").toString();
        m.info.model = p.value("Model").toString();
        m.info.ownNumbers = p.value("OwnNumbers").toStringList();
        m.info.equipmentId = p.value("EquipmentIdentifier").toString();
        m.voice = ifaces.contains(voiceIface);
        m.state = p.value("State").toInt();
        m.lock = p.value("UnlockRequired").toUInt();
        m.has3gpp = ifaces.contains(gppIface);
        // A 3GPP modem that leaves RegistrationState out must read as 4 (unknown). A plain
        // toUInt() would give 0 for the missing value.
        if (m.has3gpp) m.registration = ifaces[gppIface].value("RegistrationState", 4u).toUInt();
        modems.append(m);
    }
    return modems;
}

// Turns a bus error into words for the user. An empty result means the error is none of the usual
// ones, and the callers then build a text from the error's own message.
QString busProblem(const QDBusError& error) {
    // QDBusError has no type of its own for this error, so it is told apart by name before the
    // switch looks at the type.
    if (error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return QStringLiteral("ModemManager is not running");
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::Disconnected:
        return QStringLiteral("ModemManager is not running");
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
        return QStringLiteral("ModemManager does not answer");
    case QDBusError::AccessDenied:
        return QStringLiteral("ModemManager does not let this program use the modem");
    default:
        return {};
    }
}

QString lockName(uint lock) {
    switch (lock) {
    case 2:
        return QStringLiteral("SIM PIN");
    case 3:
        return QStringLiteral("SIM PIN2");
    case 4:
        return QStringLiteral("SIM PUK");
    case 5:
        return QStringLiteral("SIM PUK2");
    default:
        return QStringLiteral("an unlock code");
    }
}

// What stops a voice call on this modem; empty when nothing does.
QString modemProblem(const ModemFacts& m) {
    // The order matters, because the first match is what the user reads. A failed modem (-1) and a
    // locked one (2) are both below modemEnabled as well, so testing for that first would report
    // them as merely not turned on.
    if (!m.voice) return QStringLiteral("The modem cannot make voice calls");
    if (m.state == modemFailed) return QStringLiteral("The modem has failed");
    // Either sign of a lock is enough. With state 2 and lock 2 the text names the SIM PIN; with
    // state 2 and lock 0 it falls back to "an unlock code". An unknown lock alone does not stop
    // the call.
    if (m.state == modemLocked || (m.lock != lockUnknown && m.lock != lockNone))
        return QStringLiteral("The SIM card is locked (%1 needed)").arg(lockName(m.lock));
    if (m.state < modemEnabled) return QStringLiteral("The modem is not turned on");
    // Registered for calls: home, roaming, and both of those with CSFB not preferred. Text
    // messages only, emergency calls only, searching, denied and idle are not.
    const bool registered = m.has3gpp ? (m.registration == 1 || m.registration == 5 ||
                                         m.registration == 9 || m.registration == 10)
                                      : m.state >= modemRegistered;
    // On a 3GPP modem the registration value alone decides: state 8 with registration 4 still ends
    // here, while registration 5 passes.
    if (!registered) {
        if (m.has3gpp && m.registration == 3)
            return QStringLiteral("The network refused to register the modem");
        return QStringLiteral("The modem is not registered on a network");
    }
    return {};
}

// The failure text for a call that ended without hangUp(). It is never empty, so finishCall()
// emits failed() before callEnded() even when the far end simply hung up.
QString endedText(MmCallStateReason reason) {
    switch (reason) {
    case MmCallStateReason::RefusedOrBusy:
        return QStringLiteral("The number is busy or the call was refused");
    case MmCallStateReason::Error:
        return QStringLiteral("The call failed: wrong number or network error");
    case MmCallStateReason::AudioSetupFailed:
        return QStringLiteral("The call's sound could not be set up");
    default:
        return QStringLiteral("The call was ended by the network");
    }
}
} // namespace

// The number comes straight from the bus and may lie outside the enum. Such a value passes through
// the switch and is shown as a number, for example "State 9".
QString callStateText(MmCallState state) {
    switch (state) {
    case MmCallState::Unknown:
        return QStringLiteral("Starting");
    case MmCallState::Dialing:
        return QStringLiteral("Dialing");
    case MmCallState::RingingOut:
        return QStringLiteral("Ringing");
    case MmCallState::RingingIn:
        return QStringLiteral("Incoming call");
    case MmCallState::Active:
        return QStringLiteral("Connected");
    case MmCallState::Held:
        return QStringLiteral("On hold");
    case MmCallState::Waiting:
        return QStringLiteral("Waiting");
    case MmCallState::Terminated:
        return QStringLiteral("Ended");
    }
    return QStringLiteral("State %1").arg(static_cast<int>(state));
}

// An empty text for Unknown lets onCallStateChanged() show the state alone, without a colon and an
// empty reason. Numbers outside the enum give, for example, "reason 12".
QString callReasonText(MmCallStateReason reason) {
    switch (reason) {
    case MmCallStateReason::Unknown:
        return {};
    case MmCallStateReason::OutgoingStarted:
        return QStringLiteral("call started");
    case MmCallStateReason::IncomingNew:
        return QStringLiteral("new incoming call");
    case MmCallStateReason::Accepted:
        return QStringLiteral("answered");
    case MmCallStateReason::Terminated:
        return QStringLiteral("hung up");
    case MmCallStateReason::RefusedOrBusy:
        return QStringLiteral("busy or refused");
    case MmCallStateReason::Error:
        return QStringLiteral("wrong number or network error");
    case MmCallStateReason::AudioSetupFailed:
        return QStringLiteral("no sound channel");
    case MmCallStateReason::Transferred:
        return QStringLiteral("transferred");
    case MmCallStateReason::Deflected:
        return QStringLiteral("deflected");
    }
    return QStringLiteral("reason %1").arg(static_cast<int>(reason));
}

// The map types are registered here because no listing can be unpacked before that. The service is
// watched only for its disappearance; a ModemManager that is not running shows up as an error on
// the next request.
MmClient::MmClient(Clock& clock, const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_clock(clock), m_bus(bus),
      m_serviceWatcher(new QDBusServiceWatcher(service, m_bus,
                                               QDBusServiceWatcher::WatchForUnregistration, this)),
      m_toneTimer(clock.createTimer()) {
    qDBusRegisterMetaType<MmInterfaces>();
    qDBusRegisterMetaType<MmObjects>();
    connect(m_serviceWatcher, &QDBusServiceWatcher::serviceUnregistered, this,
            [this] { onServiceGone(); });
    connect(m_toneTimer.get(), &ClockTimer::timeout, this, [this] { nextTone(); });
}

// The requests go straight to the bus rather than through send(), whose watcher would be a child
// of the object being destroyed. DeleteCall is queued behind Hangup without waiting for its
// answer.
MmClient::~MmClient() {
    if (m_call.isEmpty()) return;
    if (m_state != MmCallState::Terminated)
        m_bus.asyncCall(method(m_call, callIface, QStringLiteral("Hangup")));
    // The path is wrapped as QDBusObjectPath because D-Bus has a separate type for object paths; a
    // plain QString would go out as a string and not match the method's signature.
    m_bus.asyncCall(method(m_modem, voiceIface, QStringLiteral("DeleteCall"),
                           {QVariant::fromValue(QDBusObjectPath(m_call))}));
}

QDBusMessage MmClient::method(const QString& path, const QString& interface, const QString& name,
                              const QVariantList& args) const {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, name);
    message.setArguments(args);
    return message;
}

void MmClient::send(const QDBusMessage& message, ReplyHandler onReply) {
    // The client's clock decides when ModemManager is too slow. The bus's own time-out, well
    // past it, only lets go of an answer that never comes.
    const qint64 backstop = std::min<qint64>(2 * m_replyTimeout.count() + 5000, INT_MAX);
    auto* watcher =
        new QDBusPendingCallWatcher(m_bus.asyncCall(message, static_cast<int>(backstop)), this);
    // Ownership passes from the unique_ptr to the watcher, and the watcher belongs to the client.
    // Destroying the client therefore removes both, along with their connections, so no handler
    // runs on a dead object.
    ClockTimer* limit = m_clock.createTimer().release();
    limit->setParent(watcher);
    // Whichever comes first, the answer or the time-out, is the only one handled.
    const auto settle = [watcher, limit, onReply](const QDBusMessage& reply) {
        limit->stop();
        limit->disconnect();
        watcher->disconnect();
        watcher->deleteLater();
        if (onReply) onReply(reply);
    };
    connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
            [watcher, settle] { settle(watcher->reply()); });
    // The time-out is delivered as an ordinary error reply, so handlers need no separate path for
    // it; busProblem() turns NoReply into "ModemManager does not answer".
    connect(limit, &ClockTimer::timeout, watcher, [message, settle] {
        settle(message.createErrorReply(QDBusError::NoReply,
                                        QStringLiteral("ModemManager did not answer in time")));
    });
    // Without a bus at all the call never goes out and its watcher would wait for ever: it is
    // answered as a disconnection once the caller has gone back to the event loop.
    if (!m_bus.isConnected()) {
        QMetaObject::invokeMethod(
            watcher,
            [message, settle] {
                settle(message.createErrorReply(QDBusError::Disconnected,
                                                QStringLiteral("Not connected to D-Bus server")));
            },
            Qt::QueuedConnection);
        return;
    }
    limit->start(m_replyTimeout);
}

// Independent of the call phase, so it may run during a call and changes none of its state. Modems
// without voice are left out of the list but still decide the wording: no modem at all and no
// voice modem are reported differently.
void MmClient::listModems() {
    send(method(managerPath, objectManagerIface, "GetManagedObjects"),
         [this](const QDBusMessage& m) {
             const QDBusReply<MmObjects> reply(m);
             if (!reply.isValid()) {
                 QString problem = busProblem(reply.error());
                 if (problem.isEmpty()) problem = "ModemManager: " + reply.error().message();
                 emit modemsListed({}, problem);
                 return;
             }
             const QList<ModemFacts> all = modemsOf(reply.value());
             QList<MmModem> voice;
             for (const ModemFacts& m : all)
                 if (m.voice) voice.append(m.info);
             QString problem;
             if (all.isEmpty())
                 problem = QStringLiteral("No modem found");
             else if (voice.isEmpty())
                 problem = QStringLiteral("No modem can make voice calls");
             emit modemsListed(voice, problem);
         });
}

void MmClient::dial(const QString& equipmentId, const QString& number) {
    // Leaving Idle before the first request goes out is what makes a second dial() a no-op while
    // this one is still looking for a modem.
    if (m_phase != Phase::Idle) return;
    m_phase = Phase::Checking;
    // Each later answer carries this number and is dropped when m_attempt has moved on. If this
    // call is attempt 5 and the user hangs up during the check, finishCall() makes it 6 and the
    // listing that arrives afterwards is ignored.
    const quint64 attempt = ++m_attempt;
    m_state = MmCallState::Unknown;
    m_tones.clear();
    m_call.clear();
    m_modem.clear();
    send(method(managerPath, objectManagerIface, "GetManagedObjects"),
         [this, attempt, equipmentId, number](const QDBusMessage& reply) {
             if (attempt == m_attempt) onModemsForDial(reply, equipmentId, number);
         });
}

// The listing is fetched anew for each call, so lock, power and registration are judged as they
// are now and not as they were when the modems were last shown.
void MmClient::onModemsForDial(const QDBusMessage& message, const QString& equipmentId,
                               const QString& number) {
    const QDBusReply<MmObjects> reply(message);
    if (!reply.isValid()) {
        const QString problem = busProblem(reply.error());
        finishCall(problem.isEmpty() ? "ModemManager: " + reply.error().message() : problem);
        return;
    }
    const QList<ModemFacts> modems = modemsOf(reply.value());
    if (modems.isEmpty()) return finishCall(QStringLiteral("No modem found"));
    const ModemFacts* chosen = nullptr;
    for (const ModemFacts& m : modems) {
        // A named modem is taken even if it has no voice interface; modemProblem() then explains
        // why it cannot call. Without a name, modems that lack voice are skipped.
        if (equipmentId.isEmpty() ? m.voice : m.info.equipmentId == equipmentId) {
            chosen = &m;
            break;
        }
    }
    if (!chosen) {
        finishCall(equipmentId.isEmpty()
                       ? QStringLiteral("No modem can make voice calls")
                       : QStringLiteral("The modem %1 is not connected").arg(equipmentId));
        return;
    }
    if (const QString problem = modemProblem(*chosen); !problem.isEmpty())
        return finishCall(problem);

    m_modem = chosen->info.path;
    // This needs m_modem, which was set just before. Subscribing ahead of CreateCall means that a
    // modem unplugged while the call is being created is noticed too.
    subscribe(true);
    m_phase = Phase::Creating;
    const quint64 attempt = m_attempt;
    QVariantMap properties{{QStringLiteral("number"), number}};
    send(method(m_modem, voiceIface, "CreateCall", {properties}),
         [this, attempt](const QDBusMessage& reply) {
             if (attempt == m_attempt) onCallCreated(reply);
         });
}

// Also reached when hangUp() was called while the path was still unknown; the new call is then
// deleted without ever being started.
void MmClient::onCallCreated(const QDBusMessage& message) {
    const QDBusReply<QDBusObjectPath> reply(message);
    if (!reply.isValid()) {
        const QString problem = busProblem(reply.error());
        finishCall(problem.isEmpty() ? "The modem refused the call: " + reply.error().message()
                                     : problem);
        return;
    }
    m_call = reply.value().path();
    // Connected before Start is sent, so that the first state change is not missed.
    m_bus.connect(service, m_call, callIface, "StateChanged", this,
                  SLOT(onCallStateChanged(int, int, uint)));
    if (m_phase == Phase::HangingUp) return deleteCall();
    m_phase = Phase::Calling;
    const quint64 attempt = m_attempt;
    send(method(m_call, callIface, "Start"), [this, attempt](const QDBusMessage& reply) {
        if (attempt == m_attempt) onStarted(reply);
    });
}

// Success needs no action, since progress arrives as StateChanged. A refusal matters only while
// the call is still wanted; once hangUp() has been called, its own answers finish the call.
void MmClient::onStarted(const QDBusMessage& message) {
    const QDBusReply<void> reply(message);
    if (reply.isValid() || m_phase != Phase::Calling) return;
    const QString problem = busProblem(reply.error());
    finishCall(problem.isEmpty() ? "The call could not be started: " + reply.error().message()
                                 : problem);
}

void MmClient::onCallStateChanged(int, int newState, uint reason) {
    // Signals that arrive after the call has finished must not alter m_state. While hanging up
    // they are still passed on, so listeners see the call end.
    if (m_phase != Phase::Calling && m_phase != Phase::HangingUp) return;
    m_state = static_cast<MmCallState>(newState);
    const auto why = static_cast<MmCallStateReason>(reason);
    const QString reasonText = callReasonText(why);
    emit callStateChanged(m_state, why,
                          reasonText.isEmpty() ? callStateText(m_state)
                                               : callStateText(m_state) + ": " + reasonText);
    // A slot connected to callStateChanged() may have called hangUp() just now, so the phase is
    // checked again. While hanging up, the answer to Hangup finishes the call, not the Terminated
    // state.
    if (m_phase != Phase::Calling) return;
    // Starts tones queued before the connection, and resumes them when a held call becomes active
    // again.
    if (m_state == MmCallState::Active) nextTone();
    if (m_state == MmCallState::Terminated) finishCall(endedText(why));
}

// Accepted from the modem check onwards, so tones may be queued long before anyone answers. A
// string that plans to no steps leaves the queue alone and causes no tonesFinished().
void MmClient::sendTones(const QString& dial) {
    if (m_phase == Phase::Idle || m_phase == Phase::HangingUp) return;
    const QList<DialStep> steps = planDialString(dial, m_timing);
    if (steps.isEmpty()) return;
    m_tones.append(steps);
    m_tonesQueued = true;
    nextTone();
}

// The single pump for the queue, called on new tones, on a state change, on a SendDtmf answer and
// on the timer. It returns at once unless the call is active and nothing is pending, so an extra
// call does no harm.
void MmClient::nextTone() {
    if (m_phase != Phase::Calling || m_state != MmCallState::Active) return;
    if (m_toneInFlight || m_toneTimer->isActive()) return;
    if (m_tones.isEmpty()) {
        // The flag makes tonesFinished() come once for each time the queue runs empty, however
        // many sendTones() calls filled it. Without it, becoming active with no tones queued would
        // also emit it.
        if (m_tonesQueued) {
            m_tonesQueued = false;
            emit tonesFinished();
        }
        return;
    }
    const DialStep step = m_tones.takeFirst();
    if (step.isPause()) {
        emit pauseStarted(step);
        m_toneTimer->start(step.length);
        return;
    }
    // The next tone goes when the modem has taken this one and its time is up, so the
    // modem's own tone length never runs two tones together.
    m_toneInFlight = true;
    // The later of timer and answer releases the next tone. With a 100 ms tone and a 100 ms gap
    // the timer runs 200 ms: an answer after 50 ms still waits for the timer, while one after 350
    // ms sends the next tone at 350 ms.
    m_toneTimer->start(step.length + step.gap);
    const quint64 attempt = m_attempt;
    send(method(m_call, callIface, "SendDtmf", {QString(step.symbol)}),
         [this, attempt, step](const QDBusMessage& message) {
             // This must come before the flag is cleared: a late answer from an earlier call would
             // otherwise release a tone of the present call while one is still in flight.
             if (attempt != m_attempt) return;
             m_toneInFlight = false;
             const QDBusReply<void> reply(message);
             if (!reply.isValid()) {
                 finishCall(QStringLiteral("The tone %1 could not be sent: %2")
                                .arg(step.symbol)
                                .arg(reply.error().message()));
                 return;
             }
             emit toneSent(step);
             nextTone();
         });
}

void MmClient::hangUp() {
    switch (m_phase) {
    case Phase::Idle:
    case Phase::HangingUp:
        return;
    // Nothing exists on the modem yet, so the call ends at once and callEnded() is emitted before
    // hangUp() returns. In the later phases it follows once ModemManager has answered.
    case Phase::Checking:
        return finishCall({});
    case Phase::Creating:
        // The call is deleted as soon as its path is known.
        m_phase = Phase::HangingUp;
        return;
    case Phase::Calling:
        break;
    }
    m_phase = Phase::HangingUp;
    // Dropping the queue and its flag together keeps finishCall() from reporting tones as finished
    // that were in fact cut off.
    m_tones.clear();
    m_tonesQueued = false;
    m_toneTimer->stop();
    // Reached when a slot calls hangUp() from within the callStateChanged() that reports the end;
    // there is nothing left to hang up.
    if (m_state == MmCallState::Terminated) return deleteCall();
    const quint64 attempt = m_attempt;
    // Deleted whatever Hangup answers: a call ended meanwhile refuses to hang up.
    send(method(m_call, callIface, "Hangup"), [this, attempt](const QDBusMessage&) {
        if (attempt == m_attempt) deleteCall();
    });
}

// The last step of a requested hang-up. An error or a time-out counts like success, so callEnded()
// comes even if ModemManager stays silent.
void MmClient::deleteCall() {
    const quint64 attempt = m_attempt;
    send(method(m_modem, voiceIface, "DeleteCall", {QVariant::fromValue(QDBusObjectPath(m_call))}),
         [this, attempt](const QDBusMessage&) {
             if (attempt != m_attempt) return;
             // Cleared first, because finishCall() would otherwise take the call for one that
             // broke off and delete it a second time.
             m_call.clear();
             finishCall({});
         });
}

// Puts the client back to Idle and then tells the listeners. An empty failure means a requested
// end, for which only callEnded() is due. Callers clear m_call beforehand when the call object is
// already gone, which skips the requests to the modem.
void MmClient::finishCall(const QString& failure) {
    // A call that broke off is still on the modem's list (and may still be up): end it, but
    // report now, not when ModemManager gets round to answering.
    if (!m_call.isEmpty()) {
        // Copies, because the members are cleared below and a new dial() may set them to another
        // call before Hangup is answered. These requests carry no attempt number, as their answers
        // touch no state.
        const QString call = m_call, modem = m_modem;
        m_bus.disconnect(service, call, callIface, "StateChanged", this,
                         SLOT(onCallStateChanged(int, int, uint)));
        auto remove = [this, call, modem] {
            send(method(modem, voiceIface, "DeleteCall",
                        {QVariant::fromValue(QDBusObjectPath(call))}));
        };
        if (m_state != MmCallState::Terminated) {
            send(method(call, callIface, "Hangup"), [remove](const QDBusMessage&) { remove(); });
        } else {
            remove();
        }
    }
    // The far end often hangs up while the last tone's pacing still runs: every tone has gone
    // out, and whoever waits for them is told so before the end.
    const bool allSent = m_tonesQueued && m_tones.isEmpty() && !m_toneInFlight;
    subscribe(false);
    ++m_attempt;
    m_phase = Phase::Idle;
    m_call.clear();
    m_tones.clear();
    m_tonesQueued = false;
    m_toneTimer->stop();
    m_toneInFlight = false;
    // The signals come after the reset, so that a slot which asks inCall() gets false.
    if (allSent) emit tonesFinished();
    if (!failure.isEmpty()) emit failed(failure);
    emit callEnded();
}

void MmClient::onServiceGone() {
    if (m_phase == Phase::Idle) return;
    // Read before finishCall() sets the phase to Idle. If the user was already hanging up, losing
    // the service simply completes that and is no failure.
    const bool asked = m_phase == Phase::HangingUp;
    m_call.clear(); // nobody is left to delete it
    finishCall(asked ? QString() : QStringLiteral("ModemManager stopped during the call"));
}

void MmClient::onInterfacesRemoved(const QDBusObjectPath& path, const QStringList& interfaces) {
    // InterfacesRemoved is sent by the object manager for any of its objects, so calls and other
    // modems must be filtered out by path.
    if (m_phase == Phase::Idle || path.path() != m_modem) return;
    if (!interfaces.contains(modemIface) && !interfaces.contains(voiceIface)) return;
    const bool asked = m_phase == Phase::HangingUp;
    m_call.clear();
    finishCall(asked ? QString() : QStringLiteral("The modem was disconnected during the call"));
}

void MmClient::onCallDeleted(const QDBusObjectPath& path) {
    // The client's own DeleteCall goes out only while hanging up or after the call has finished,
    // so a deletion seen in Calling was asked for elsewhere.
    if (m_phase != Phase::Calling || path.path() != m_call) return;
    m_call.clear();
    finishCall(QStringLiteral("The call was ended by another program"));
}

void MmClient::subscribe(bool on) {
    // Empty when the call ended before a modem was chosen; nothing was connected then. Otherwise
    // m_modem must still hold the path used when subscribing, since a disconnect only matches the
    // same arguments; finishCall() therefore leaves it set, and dial() clears it.
    if (m_modem.isEmpty()) return;
    if (on) {
        m_bus.connect(service, managerPath, objectManagerIface, "InterfacesRemoved", this,
                      SLOT(onInterfacesRemoved(QDBusObjectPath, QStringList)));
        m_bus.connect(service, m_modem, voiceIface, "CallDeleted", this,
                      SLOT(onCallDeleted(QDBusObjectPath)));
    } else {
        m_bus.disconnect(service, managerPath, objectManagerIface, "InterfacesRemoved", this,
                         SLOT(onInterfacesRemoved(QDBusObjectPath, QStringList)));
        m_bus.disconnect(service, m_modem, voiceIface, "CallDeleted", this,
                         SLOT(onCallDeleted(QDBusObjectPath)));
    }
}
