#pragma once
// A cellular modem reached through ModemManager on the system bus: the modems that can make
// voice calls, one call at a time, touch tones sent in it one character at a time, and the
// call's state as it changes. Every bus call is asynchronous; nothing here waits.
#include "core/tones.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

class Clock;
class ClockTimer;
class QDBusServiceWatcher;

struct MmModem {
    QString path;
    QString manufacturer;
    QString model;
    QStringList ownNumbers;
    QString equipmentId; // IMEI or the like: what a remembered choice is kept by
    bool operator==(const MmModem&) const = default;
};

// ModemManager's call states and reasons, numbered as on the bus.
enum class MmCallState {
    Unknown = 0,
    Dialing = 1,
    RingingOut = 2,
    RingingIn = 3,
    Active = 4,
    Held = 5,
    Waiting = 6,
    Terminated = 7,
};
enum class MmCallStateReason {
    Unknown = 0,
    OutgoingStarted = 1,
    IncomingNew = 2,
    Accepted = 3,
    Terminated = 4,
    RefusedOrBusy = 5,
    Error = 6,
    AudioSetupFailed = 7,
    Transferred = 8,
    Deflected = 9,
};
QString callStateText(MmCallState state);         // "Dialing", "Ringing", "Connected", ...
QString callReasonText(MmCallStateReason reason); // "" for Unknown, else e.g. "busy or refused"

class MmClient : public QObject {
    Q_OBJECT
public:
    // The clock paces the tones and times ModemManager's answers.
    explicit MmClient(Clock& clock, const QDBusConnection& bus = QDBusConnection::systemBus(),
                      QObject* parent = nullptr);
    // A call still up is hung up and deleted (without waiting for the answers).
    ~MmClient() override;

    // Pacing of sendTones(): a tone every tone + gap, pauses as planned.
    void setTiming(const ToneTiming& timing) { m_timing = timing; }
    // How long ModemManager may take to answer one request; a request it leaves unanswered
    // that long fails as "ModemManager does not answer".
    void setReplyTimeout(std::chrono::milliseconds timeout) { m_replyTimeout = timeout; }

    // Answers with modemsListed().
    void listModems();
    // Calls number on the voice modem whose equipment identifier is equipmentId (the first
    // voice modem when it is empty). Progress comes as callStateChanged(), a failure as
    // failed(). Ignored while a call is in progress.
    void dial(const QString& equipmentId, const QString& number);
    // Queues the dial string's tones; they are sent once the call is connected, one at a
    // time. Ignored without a call.
    void sendTones(const QString& dial);
    // Ends the call (Hangup, then DeleteCall); callEnded() follows. Harmless without a call.
    void hangUp();

    bool inCall() const { return m_phase != Phase::Idle; }
    MmCallState callState() const { return m_state; }

signals:
    // The voice modems; when there is none, problem says why ("ModemManager is not
    // running", "No modem found", "No modem can make voice calls", ...), else it is empty.
    void modemsListed(const QList<MmModem>& modems, const QString& problem);
    // text is the state with its reason, e.g. "Ringing" or "Ended: busy or refused".
    void callStateChanged(MmCallState state, MmCallStateReason reason, const QString& text);
    void toneSent(const DialStep& tone);
    void pauseStarted(const DialStep& pause);
    // Every queued tone has been sent (also when the call ends while the last one's pacing
    // runs, just before callEnded()).
    void tonesFinished();
    // The call is over and ModemManager has been told to forget it (or is gone).
    void callEnded();
    // The call could not be made or broke off; it has been ended.
    void failed(const QString& message);

private Q_SLOTS:
    void onCallStateChanged(int oldState, int newState, uint reason);
    void onInterfacesRemoved(const QDBusObjectPath& path, const QStringList& interfaces);
    void onCallDeleted(const QDBusObjectPath& path);

private:
    enum class Phase { Idle, Checking, Creating, Calling, HangingUp };

    QDBusMessage method(const QString& path, const QString& interface, const QString& name,
                        const QVariantList& args = {}) const;
    using ReplyHandler = std::function<void(const QDBusMessage& reply)>;
    // Sends a request; onReply gets ModemManager's answer, or an error when there is none
    // within the reply time-out. Nothing arrives once the client is gone.
    void send(const QDBusMessage& message, ReplyHandler onReply = {});
    void onModemsForDial(const QDBusMessage& reply, const QString& equipmentId,
                         const QString& number);
    void onCallCreated(const QDBusMessage& reply);
    void onStarted(const QDBusMessage& reply);
    void onServiceGone();
    void nextTone();
    void finishCall(const QString& failure);
    void deleteCall();
    void subscribe(bool on);

    Clock& m_clock;
    QDBusConnection m_bus;
    QDBusServiceWatcher* m_serviceWatcher;
    ToneTiming m_timing;
    std::chrono::milliseconds m_replyTimeout{30000};

    Phase m_phase = Phase::Idle;
    quint64 m_attempt = 0; // answers that belong to an earlier call are dropped
    QString m_modem;       // path of the modem of the call
    QString m_call;        // path of the call object once created
    MmCallState m_state = MmCallState::Unknown;
    bool m_hangUpAsked = false;

    QList<DialStep> m_tones;
    bool m_tonesQueued = false;
    bool m_toneInFlight = false;             // SendDtmf sent, no answer yet
    std::unique_ptr<ClockTimer> m_toneTimer; // the pacing of the next tone
};
