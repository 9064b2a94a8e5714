#pragma once
// What the SIP line asks of a SIP stack. The stack lives in a plug-in library
// (libcallnest-sip.so, sipstack_linphone.cpp) loaded when the line first opens, so that a
// program using another kind of line never loads it. Plain C++ on both sides of the boundary:
// the plug-in has no Qt.
#include <functional>
#include <string>

struct SipConfig {
    std::string account; // sip:user@host[:port]
    std::string proxy;   // outbound proxy URI; empty for none
    bool registerAccount = true;
    std::string authUser;
    std::string password;
    enum class Dtmf { Rtp, Info, Inband } dtmf = Dtmf::Rtp;
    // A call with no media from the far end for this long has gone silent and is ended.
    int noMediaSeconds = 30;
    // The far end's audio plays on the sound server when there is one; false: on no device.
    bool soundCard = true;
};

enum class SipCallEvent {
    Ringing,  // the far end rings (180 or 183)
    Answered, // the call is up (200 OK, media running)
    Ended,    // the far end hung up (BYE) or we did
    Failed,   // the call was refused or not reached; code holds the SIP status, 0 when none
    Silent,   // no media came from the far end for the no-media time; the call is ended
};

enum class SipRegistrationEvent {
    Progress,   // REGISTER sent
    Ok,         // the registrar took it
    Cleared,    // unregistered
    Challenged, // the registrar asked for a password the stack does not have
    Failed,     // refused or not reached; code holds the SIP status, 0 when no answer came
};

class SipStack {
public:
    using CallListener =
        std::function<void(SipCallEvent event, int code, const std::string& reason)>;
    using RegistrationListener = std::function<void(SipRegistrationEvent event, int code)>;
    virtual ~SipStack() = default;
    // Makes the stack's core on a free local port; false with *error set when it cannot.
    // The listeners are called from inside iterate() only.
    virtual bool start(const SipConfig& config, CallListener calls,
                       RegistrationListener registrations, std::string* error) = 0;
    // Lets the stack do its work; the line calls it on a short timer while open.
    virtual void iterate() = 0;
    // Calls a URI built by the line; false when the stack refuses it at once.
    virtual bool call(const std::string& uri) = 0;
    // One touch tone in the call, as set up (RFC 4733, SIP INFO or in the audio).
    virtual bool sendDtmf(char digit) = 0;
    // How long the stack makes each tone, whatever was asked: the next one must wait for it
    // to end, or the stack drops it.
    virtual int toneMs() const = 0;
    // Ends the call: BYE once answered, CANCEL while it rings.
    virtual void terminate() = 0;
    // Takes the account's password for the next challenge and registers again when the
    // account registers.
    virtual void setPassword(const std::string& password) = 0;
    // The far end's audio: heard or not (the speaker), at this linear level (0 to 1).
    virtual void setPlayback(bool heard, double level) = 0;
    // Whether what the microphone picks up goes to the far end.
    virtual void setMicrophone(bool on) = 0;
    // Whether the far end's audio plays on a sound card (false: the stack plays into files).
    virtual bool playsOnSoundCard() const = 0;
};

// The plug-in's one entry point.
extern "C" using SipStackFactory = SipStack * (*)();
// The name carries the version of SipStack: a plug-in built against another version (an old
// install beside a new program) has no such entry point and is not used. Bump it with every
// change to SipConfig, SipStack or the events.
#define CALLNEST_SIP_STACK_FACTORY callnest_sip_stack_create_2
inline constexpr const char* SipStackFactoryName = "callnest_sip_stack_create_2";
