#pragma once
// A telephone line as the windows see it: they call its operations and follow its signals,
// and never learn a state from a caption or a picture. The voice modem on a serial port is one
// kind of line (modem/modemline.h); a line of another kind implements the same operations.
//
// The base class keeps the states and signals each change once; a kind of line sets them
// through the protected setters.
#include "core/commandgate.h"
#include "line/linerequest.h"

#include <QObject>
#include <QString>

#include <optional>

struct LineChoice;

enum class PortState { Closed, Open, Lost };

// The values the program has always used for the hook state.
enum class HookState { OnHook = 0, OffHook = -1 };

enum class CallState {
    Idle,    // no call has been made since the line was opened
    Dialing, // a dial has been sent and waits for the line's answer
    InCall,  // the line is off hook with the service answering
    Ended,   // the last call is over; callDetail() says why
};

class Line : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Line() override = default;

    // ---- operations ----
    // Each starts its work and returns at once; nothing waits in place. What the work changes
    // arrives by the signals below, and a request's own end by the LineRequest it gives: the
    // line owns it, and it goes once it has reported. The line keeps its requests in order: a
    // command asked for while another is under way goes after it.

    // Sends one command as the dialer makes it: converted digits after "DT", or a brace
    // command's literal text, from origin (a phone file, or the user). The request ends ok
    // once the line is done with it (the modem answered, the tones played), not ok when it
    // could not be sent or got no usable answer. A line that writes commands puts each through
    // its gate; the request's refusal() then says why one was not sent. A line of tones alone
    // sends tones whatever their origin.
    LineRequest* sendCommand(const QString& command, CommandOrigin origin = CommandOrigin::User);
    // Pick Up while on hook: dials number (an empty number only takes the line); the request
    // ends with the dial (ok once the service answered). Hang Up while off hook or while a
    // dial waits: the request is the hang-up's.
    virtual LineRequest* toggleHook(const QString& number) = 0;
    // Ends the call; the request ends ok once the line confirmed it.
    virtual LineRequest* hangUp() = 0;
    virtual void toggleSpeaker() = 0;
    // The volume bar's position, 0 to 3.
    virtual void setVolume(int position) = 0;
    // Sets the line up (the modem's initialisation string); a call in progress goes on.
    virtual void initialise() {}
    // Starts the line over: a call in progress is hung up first, then the line is set up again.
    virtual void reset() = 0;
    // Opens the line if it is closed (or was lost). A failure is reported through problem().
    virtual bool open() = 0;
    virtual void close() = 0;
    // Before the program lets go of the line (another kind chosen, the program ending): a call
    // in progress is ended and the line closed. The request ends once the line is closed.
    virtual LineRequest* shutDown();
    // Takes the stored options of the [Line] section that concern this kind (tone pacing, the
    // cellular modem to use); called when the line is made and each time it is chosen again.
    virtual void applyChoice(const LineChoice& choice) { Q_UNUSED(choice); }
    // Whether the line has a speaker it can switch.
    virtual bool hasSpeaker() const { return true; }

    // ---- state ----
    PortState portState() const { return m_port; }
    bool isOpen() const { return m_port == PortState::Open; }
    HookState hookState() const { return m_hook; }
    bool isOffHook() const { return m_hook == HookState::OffHook; }
    bool speakerOn() const { return m_speaker; }
    int volume() const { return m_volume; }
    CallState callState() const { return m_call; }
    // The call in progress is a data call (the modem answered CONNECT): what the line writes
    // would go to the far end, until it has left data mode.
    bool isDataCall() const { return m_dataCall; }
    // The number while dialling, the reason once ended ("Busy", "No Carrier", ...).
    const QString& callDetail() const { return m_callDetail; }
    // Time of the last change of call state, in the clock's milliseconds (the status bar counts
    // the call's length from it).
    qint64 callStateSince() const { return m_callSince; }
    int lastResultCode() const { return m_resultCode; }
    const QString& lastResultText() const { return m_resultText; }

signals:
    void portStateChanged(PortState state);
    void hookStateChanged(HookState state);
    void speakerChanged(bool on);
    void volumeChanged(int position);
    void callStateChanged(CallState state, const QString& detail);
    // The last result: a modem answer or a line event, as text for the hidden result box.
    void resultChanged(int code, const QString& text);
    // Something the user must be told in a message box (a port that is not available).
    void problem(const QString& text);
    // The other end rings (an unsolicited ring report).
    void ring();

protected:
    // The line's part of sendCommand(): starts the command and ends request with it.
    virtual void startCommand(const QString& command, CommandOrigin origin,
                              LineRequest* request) = 0;
    // A request the line owns, for an operation to end.
    LineRequest* newRequest() { return new LineRequest(this); }
    // One that has ended already (ok, or refused with refusal).
    LineRequest* endedRequest(bool ok, const GateVerdict& refusal = {});
    void setPortState(PortState state);
    void setHookState(HookState state);
    void setSpeakerState(bool on);
    void setVolumeState(int position);
    void setCallState(CallState state, const QString& detail, qint64 nowMs);
    void setResult(int code, const QString& text);
    void setDataCall(bool on) { m_dataCall = on; }
    // For a line that sends touch tones only: clears the result and gives the tones of a "DT"
    // command. Any other command (a brace command) is not sent: notSent is shown as the result
    // once, until *noted is cleared, and nothing is given.
    std::optional<QString> toneCommand(const QString& command, bool* noted, const QString& notSent);

private:
    PortState m_port = PortState::Closed;
    HookState m_hook = HookState::OnHook;
    bool m_speaker = true;
    int m_volume = 1;
    CallState m_call = CallState::Idle;
    QString m_callDetail;
    qint64 m_callSince = 0;
    int m_resultCode = 0;
    QString m_resultText;
    bool m_dataCall = false;
};
