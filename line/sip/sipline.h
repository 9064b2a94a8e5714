#pragma once
// A line through the user's SIP account: a service's number is called at the account's host,
// and touch tones go out in the call (RFC 4733 events by default) once it is answered. The
// SIP stack is a plug-in library loaded when the line first opens.
#include "core/tones.h"
#include "line/line.h"
#include "line/sip/sipstack.h"
#include "line/sip/sipuri.h"

#include <QLibrary>
#include <QList>
#include <QTimer>

#include <memory>

class Clock;
class ClockTimer;
class ProfileFile;

// The [SIP] section of CalNst.ini. The password is never among them.
struct SipSettings {
    QString account;
    QString proxy;
    bool registerAccount = true;
    QString authUser;
    SipConfig::Dtmf dtmf = SipConfig::Dtmf::Rtp;
    // NoMediaSeconds: a call from which no media came for this long has gone silent.
    int noMediaSeconds = 30;
    // AnswerSeconds: how long a call may ring before the line gives up on it.
    int answerSeconds = 60;
};
SipSettings ReadSipSettings(const ProfileFile& ini);

// Where the account stands with its registrar.
enum class SipRegistration {
    Off,           // no registration asked for (Register=0), or the line is closed
    Registering,   // REGISTER sent, no final answer yet
    Registered,    // the registrar took it
    WrongPassword, // 401/407 again after the password was tried, or 403
    Unreachable,   // no answer from the registrar or the proxy
};
// The state as Setup shows it ("Registered", "Registering…", ...); empty for Off.
QString SipRegistrationText(SipRegistration state);

class SipLine : public Line {
    Q_OBJECT
public:
    SipLine(Clock& clock, const ProfileFile* ini, QObject* parent = nullptr);
    ~SipLine() override;

    void applyChoice(const LineChoice& choice) override;
    // Pick Up's request ends once the call is answered and what followed a pause in the
    // number has been dialled.
    LineRequest* toggleHook(const QString& number) override;
    LineRequest* hangUp() override;
    // The speaker and the volume act on the far end's audio.
    void toggleSpeaker() override;
    bool hasSpeaker() const override { return true; }
    void setVolume(int position) override;
    void reset() override;
    bool open() override;
    void close() override;

    // The account's password for the next registration or call, held in memory only: never
    // written to CalNst.ini, the call log or a message. An open line registers again with it.
    void setPassword(const QString& password);
    bool hasPassword() const { return !m_password.isEmpty(); }
    SipRegistration registration() const { return m_registration; }
    // The microphone is off when a line opens; the user turns it on to talk to a person.
    bool microphoneOn() const { return m_microphone; }
    void setMicrophoneOn(bool on);

    // Where the plug-in is looked for: $CALLNEST_SIP_PLUGIN, else beside the program and in
    // the installed library folder.
    static QStringList pluginCandidates();

signals:
    void registrationChanged(SipRegistration state);
    // The account asked for authentication and has no password (or its password was refused):
    // the windows ask the user, or the secret store, and answer with setPassword().
    void passwordNeeded();
    void microphoneChanged(bool on);

protected:
    void setRegistration(SipRegistration state);
    // "DT" and dial characters go out as touch tones in the call, paced, once it is answered;
    // the request ends when they have gone (not ok when the call ended first). Brace commands
    // are not sent.
    void startCommand(const QString& command, CommandOrigin origin, LineRequest* request) override;

private:
    void onCallEvent(SipCallEvent event, int code, const QString& reason);
    void onRegistrationEvent(SipRegistrationEvent event, int code);
    void applyPlayback();
    void askForPassword();
    void endCall(const QString& reason);
    void nextTone();

    Clock& m_clock;
    const ProfileFile* m_ini;
    ToneTiming m_timing;
    SipSettings m_settings;
    SipAccount m_account;
    QLibrary m_plugin;
    std::unique_ptr<SipStack> m_stack;
    QTimer m_iterate;
    std::unique_ptr<ClockTimer> m_pace;
    std::unique_ptr<ClockTimer> m_answerWait;
    QList<DialStep> m_steps;
    bool m_pacing = false;
    bool m_braceNoted = false;
    // Requests whose tones are still to go.
    LineRequestQueue m_waits;
    QString m_password;
    SipRegistration m_registration = SipRegistration::Off;
    bool m_microphone = false;
    // passwordNeeded() was sent and not yet answered by setPassword().
    bool m_passwordAsked = false;
};
