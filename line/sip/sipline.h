#pragma once
// A line through the user's SIP account: a service's number is called at the account's host,
// and touch tones go out in the call (RFC 4733 events by default) once it is answered. The
// SIP stack is a plug-in library loaded when the line first opens.
#include "line/line.h"
#include "line/sip/sipstack.h"
#include "line/sip/sipuri.h"
#include "core/tones.h"
#include "line/waitsinplace.h"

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
};
SipSettings ReadSipSettings(const ProfileFile& ini);

class SipLine : public Line {
    Q_OBJECT
public:
    SipLine(Clock& clock, const ProfileFile* ini, QObject* parent = nullptr);
    ~SipLine() override;

    void applyChoice(const LineChoice& choice) override;
    // "DT" and dial characters go out as touch tones in the call, paced, once it is answered;
    // returns when they have gone (false when the call ended first). Brace commands are not
    // sent.
    bool sendCommand(const QString& command) override;
    void toggleHook(const QString& number) override;
    bool hangUp() override;
    void toggleSpeaker() override {}
    bool hasSpeaker() const override { return false; }
    void setVolume(int position) override { setVolumeState(position); }
    void reset() override;
    bool open() override;
    void close() override;

    // Where the plug-in is looked for: $CALLNEST_SIP_PLUGIN, else beside the program and in
    // the installed library folder.
    static QStringList pluginCandidates();

private:
    void onCallEvent(SipCallEvent event, int code, const QString& reason);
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
    QList<DialStep> m_steps;
    bool m_pacing = false;
    bool m_braceNoted = false;
    WaitsInPlace m_waits;
};
