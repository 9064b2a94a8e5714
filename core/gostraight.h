#pragma once
// Going straight to a deep entry of a service: dial, then send the command of every entry on
// the way down from the top menu, waiting after the call starts and between the commands for
// the service to speak its menu. Widget-free: the dialer window carries out the requests.
#include "core/phonefile.h"

#include <QObject>
#include <QString>
#include <QVector>

#include <chrono>
#include <memory>

class Clock;
class ClockTimer;

// One entry on the way to the target: what the dialer sends when the sequence asks for it.
struct GoStraightStep {
    int entryIndex = -1;
    QString description;
    QString command; // as in the file: the dialer adds the prefix when usePrefix is set
    bool usePrefix = false;
    bool hangUp = false; // the entry ends the call after its command
};

// The steps from the top menu down to target (target last); empty for an index outside the
// outline. The parents are found from the levels (dialer/entrypath.h).
QVector<GoStraightStep> GoStraightPlan(const QVector<CommandEntry>& entries, int target);
// The steps that send the given entries in that order (indexes outside the outline are left
// out).
QVector<GoStraightStep> GoStraightSteps(const QVector<CommandEntry>& entries,
                                        const QVector<int>& indexes);

// ---- per-service waits ----
//
// Kept in CalNst.ini, one key per phone file in the section [Timing]:
//     [Timing]
//     bank.svm=6,4
//     slow line.svm=12.5,5
// The key is the phone file's bare name (see TimingKey for the characters that are encoded);
// the value is "first,between" in seconds, each with an optional decimal fraction ("6",
// "2.5"): first is the wait from the dial's success (dialed()) to the first command, between
// the wait from one command having gone out to the next. A missing key, a missing or
// unreadable part gives that part's default; a value out of bounds is brought to the nearest
// bound.

inline constexpr std::chrono::milliseconds DefaultFirstDelay{6000};
inline constexpr std::chrono::milliseconds DefaultBetweenDelay{4000};
// A first command sent sooner than a second after the call starts falls into the ringing; a
// wait of minutes is a typing error, not a slow service.
inline constexpr std::chrono::milliseconds MinFirstDelay{1000};
inline constexpr std::chrono::milliseconds MaxFirstDelay{120000};
inline constexpr std::chrono::milliseconds MinBetweenDelay{500};
inline constexpr std::chrono::milliseconds MaxBetweenDelay{60000};

struct ServiceTiming {
    std::chrono::milliseconds firstDelay = DefaultFirstDelay;
    std::chrono::milliseconds betweenDelay = DefaultBetweenDelay;
    bool operator==(const ServiceTiming&) const = default;
};

// "Timing".
QString TimingSection();
// The key of a phone file: its bare name (any folder part dropped) with "%", "=", control
// characters, characters outside ASCII, a leading ";" or "[" and a blank at either end written
// as %XX of their UTF-8 bytes, so that every name makes a key the settings file can hold and
// read back ("Café=1.svm" gives "Caf%C3%A9%3D1.svm"). Keys are compared without regard to
// ASCII case there, so "Bank.svm" and "bank.svm" share their waits. Empty for an empty name.
QString TimingKey(const QString& phoneFileName);
// The waits a value gives (see above); an empty value gives the defaults.
ServiceTiming ParseServiceTiming(const QString& value);
// The value that reads back as timing (after bringing it within bounds): "6,4", "12.5,0.5".
QString FormatServiceTiming(const ServiceTiming& timing);
// Timing with each wait brought within its bounds.
ServiceTiming BoundedServiceTiming(const ServiceTiming& timing);

// ---- the sequence ----
//
// dial -> (dialed) wait firstDelay -> step 1 -> (stepSent) wait betweenDelay -> step 2 ...
// -> (stepSent of the last step) finished. The sequence moves on only when told that the
// call is up (dialed()) and that the step's command went out (stepSent()); a wait starts at
// that moment. A step whose entry has no command sends no tone, so it is asked for without a
// wait, and the first step with a command waits firstDelay whatever came before it.
// stop() (a click, a key, Hang Up) and dialFailed() end it at any stage with stopped(reason);
// a step that hangs up before the last one ends it too, as the call is then over. After
// finished() or stopped() the sequence does nothing more. The handlers of its signals may call
// its operations directly (stepSent() from within stepRequested, stop() from anywhere), but
// must not delete it; use deleteLater().
class GoStraightSequence : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Dialing, Waiting, Sending, Finished, Stopped };
    Q_ENUM(State)

    GoStraightSequence(Clock& clock, QVector<GoStraightStep> steps, ServiceTiming timing = {},
                       QObject* parent = nullptr);
    ~GoStraightSequence() override;

    // Starts from Idle: emits progress(0, total) and dialRequested(). Without steps it stops at
    // once with "No entry to go to". Ignored in any other state.
    void start();
    // The call is up; ignored unless dialing.
    void dialed();
    // The call could not be made or was lost: stops with reason, while running.
    void dialFailed(const QString& reason);
    // The requested step's command went out; ignored unless a step was requested.
    void stepSent();
    // Stops with reason while running (dialing, waiting or sending); ignored otherwise.
    void stop(const QString& reason = QStringLiteral("Stopped"));

    State state() const { return m_state; }
    bool isRunning() const;
    // The step waited for or being sent (0-based); -1 while idle or dialing.
    int currentStep() const { return m_step; }
    int stepCount() const { return int(m_steps.size()); }
    const QVector<GoStraightStep>& steps() const { return m_steps; }
    const ServiceTiming& timing() const { return m_timing; }

signals:
    void dialRequested();
    // Send the command of steps()[stepIndex] (entry entryIndex of the service), then call
    // stepSent().
    void stepRequested(int stepIndex, int entryIndex);
    // step of total ("step 2 of 4"): 0 while dialing, k when the k-th step is asked for.
    void progress(int step, int total);
    void finished();
    void stopped(const QString& reason);

private:
    void waitForStep(int step);
    void requestStep();
    void end(State state, const QString& reason);

    QVector<GoStraightStep> m_steps;
    ServiceTiming m_timing;
    std::unique_ptr<ClockTimer> m_timer;
    State m_state = State::Idle;
    int m_step = -1;
    bool m_toneSent = false;
};
