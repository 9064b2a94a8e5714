/*
 * Runs one phone call at a time over SIP, through a stack object made by a plug-in library. open()
 * reads the settings, loads the library and starts the stack; a timer then drives the stack, which
 * reports back through onCallEvent() and onRegistrationEvent(). toggleHook() places a call, and
 * startCommand() adds tones to the same m_steps queue that takes the tones trailing the number.
 * nextTone() empties that queue one step at a time once the call is answered. endCall() brings the
 * line back on hook, drops the tones left and fails the requests still waiting.
 */
#include "line/sip/sipline.h"

#include "platform/programplugin.h"

#include "core/clock.h"
#include "core/profilefile.h"
#include "line/linechoice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <array>

namespace {
const QString Section = QStringLiteral("SIP");
const QString BraceText = QStringLiteral("Brace commands are not sent on the SIP line");
constexpr int IterateMs = 20;

// A time in seconds from 1 to an hour: one outside is taken as the nearest limit, one that is
// not a number as the default.
int readSeconds(const ProfileFile& ini, const QString& key, int def) {
    bool ok = false;
    // Read as 64 bits so that a very large number is still clamped: "5000000000" gives 3600 and
    // "0" gives 1, while "abc" or a missing key gives the default.
    const qint64 value = ini.readString(Section, key, QString()).trimmed().toLongLong(&ok);
    return ok ? int(std::clamp<qint64>(value, 1, 3600)) : def;
}
} // namespace

SipSettings ReadSipSettings(const ProfileFile& ini) {
    SipSettings s;
    s.account = ini.readString(Section, QStringLiteral("Account"), QString()).trimmed();
    s.proxy = ini.readString(Section, QStringLiteral("Proxy"), QString()).trimmed();
    // Only a plain 0 turns registration off; a missing key or any other text, such as "no", leaves
    // it on.
    s.registerAccount =
        ini.readString(Section, QStringLiteral("Register"), QStringLiteral("1")).trimmed() !=
        QLatin1String("0");
    s.authUser = ini.readString(Section, QStringLiteral("AuthUser"), QString()).trimmed();
    // Any other text keeps the default set in SipSettings, Rtp.
    const QString dtmf = ini.readString(Section, QStringLiteral("Dtmf"), QString()).trimmed();
    if (dtmf.compare(QLatin1String("info"), Qt::CaseInsensitive) == 0)
        s.dtmf = SipConfig::Dtmf::Info;
    else if (dtmf.compare(QLatin1String("inband"), Qt::CaseInsensitive) == 0)
        s.dtmf = SipConfig::Dtmf::Inband;
    s.noMediaSeconds = readSeconds(ini, QStringLiteral("NoMediaSeconds"), s.noMediaSeconds);
    s.answerSeconds = readSeconds(ini, QStringLiteral("AnswerSeconds"), s.answerSeconds);
    return s;
}

QString SipRegistrationText(SipRegistration state) {
    switch (state) {
    case SipRegistration::Off:
        return QString();
    case SipRegistration::Registering:
        return QStringLiteral("Registering…");
    case SipRegistration::Registered:
        return QStringLiteral("Registered");
    case SipRegistration::WrongPassword:
        return QStringLiteral("Refused: wrong user name or password");
    case SipRegistration::Unreachable:
        return QStringLiteral("Registrar not reachable");
    }
    return QString();
}

SipLine::SipLine(Clock& clock, const ProfileFile* ini, QObject* parent)
    : Line(parent), m_clock(clock), m_ini(ini), m_pace(clock.createTimer()),
      m_answerWait(clock.createTimer()) {
    m_iterate.setInterval(IterateMs);
    connect(&m_iterate, &QTimer::timeout, this, [this] {
        if (m_stack) m_stack->iterate();
    });
    connect(m_pace.get(), &ClockTimer::timeout, this, &SipLine::nextTone);
    connect(m_answerWait.get(), &ClockTimer::timeout, this, [this] {
        // The wait counts only while the call is unanswered. 408 is SIP's Request Timeout, so
        // giving up here reads the same as a stack failure with that code.
        if (callState() != CallState::Dialing) return;
        if (m_stack) m_stack->terminate();
        endCall(SipEndingText(408));
    });
}

// The stack is dropped here rather than with the members, because m_steps, m_waits and others
// declared after it would be destroyed first, and its callbacks use them.
SipLine::~SipLine() {
    // The stack ends its call (BYE or CANCEL) as it goes.
    m_stack.reset();
}

// Steps already planned keep their old timing; the new one counts from the next planDialString().
void SipLine::applyChoice(const LineChoice& choice) {
    m_timing = choice.timing;
}

QStringList SipLine::pluginCandidates() {
    return ProgramPluginCandidates(QStringLiteral("libcallnest-sip.so"), "CALLNEST_SIP_PLUGIN");
}

// Opening an open line does nothing and succeeds. The settings are read again at each opening, so
// an edit to the file takes effect after close() and open(). Each failure is told through
// problem() and leaves no stack behind.
bool SipLine::open() {
    if (isOpen()) return true;
    if (m_ini) m_settings = ReadSipSettings(*m_ini);
    QString why;
    if (!ParseSipAccount(m_settings.account, &m_account, &why)) {
        emit problem(m_settings.account.isEmpty()
                         ? QStringLiteral(
                               "No SIP account is set. Enter it as Account in the [SIP] section of "
                               "CalNst.ini")
                         : why);
        return false;
    }
    // The library stays loaded after close(), so the search runs only until one candidate has
    // loaded; a file that is missing or fails to load just gives way to the next.
    if (!m_plugin.isLoaded()) {
        for (const QString& path : pluginCandidates()) {
            if (!QFileInfo::exists(path)) continue;
            m_plugin.setFileName(path);
            if (m_plugin.load()) break;
        }
    }
    auto make = m_plugin.isLoaded()
                    ? reinterpret_cast<SipStackFactory>(m_plugin.resolve(SipStackFactoryName))
                    : nullptr;
    if (!make) {
        emit problem(QStringLiteral("The SIP line is not installed (libcallnest-sip.so)"));
        return false;
    }
    m_stack.reset(make());
    SipConfig config;
    config.account = m_settings.account.toStdString();
    config.proxy = m_settings.proxy.toStdString();
    config.registerAccount = m_settings.registerAccount;
    config.authUser = m_settings.authUser.toStdString();
    config.dtmf = m_settings.dtmf;
    config.password = m_password.toStdString();
    config.noMediaSeconds = m_settings.noMediaSeconds;
    std::string error;
    m_passwordAsked = false;
    // The stack calls back from inside iterate(), on this thread.
    const bool started = m_stack->start(
        config,
        [this](SipCallEvent event, int code, const std::string& reason) {
            onCallEvent(event, code, QString::fromStdString(reason));
        },
        [this](SipRegistrationEvent event, int code) { onRegistrationEvent(event, code); }, &error);
    if (!started) {
        m_stack.reset();
        emit problem(QString::fromStdString(error));
        return false;
    }
    // The microphone, speaker and volume states belong to the line and outlast a stack, so each
    // new stack has to be told them.
    m_stack->setMicrophone(m_microphone);
    applyPlayback();
    m_iterate.start();
    setPortState(PortState::Open);
    return true;
}

void SipLine::setPassword(const QString& password) {
    m_password = password;
    // Clearing the flag lets a refusal of this password raise passwordNeeded() again.
    m_passwordAsked = false;
    if (m_stack) m_stack->setPassword(password.toStdString());
}

void SipLine::setMicrophoneOn(bool on) {
    if (m_microphone == on) return;
    m_microphone = on;
    if (m_stack) m_stack->setMicrophone(on);
    emit microphoneChanged(on);
}

void SipLine::toggleSpeaker() {
    setSpeakerState(!speakerOn());
    applyPlayback();
}

void SipLine::setVolume(int position) {
    setVolumeState(std::clamp(position, 0, 3));
    applyPlayback();
}

void SipLine::applyPlayback() {
    // The same steps as the tones of the sound line, so the bar sounds alike on both.
    static constexpr std::array<double, 4> levels{0.25, 0.5, 0.75, 1.0};
    // Position 0 still plays, at a quarter of full level; silence comes from the speaker switch.
    // The clamp keeps the index inside the table whatever volume() returns.
    if (m_stack) m_stack->setPlayback(speakerOn(), levels[std::clamp(volume(), 0, 3)]);
}

void SipLine::askForPassword() {
    if (m_passwordAsked) return;
    // Set before the signal: a slot may answer at once with setPassword(), which clears the flag,
    // and setting it afterwards would block later questions. Registration and calls share the
    // flag, so both being challenged asks only once.
    m_passwordAsked = true;
    emit passwordNeeded();
}

void SipLine::onRegistrationEvent(SipRegistrationEvent event, int code) {
    switch (event) {
    case SipRegistrationEvent::Progress:
        setRegistration(SipRegistration::Registering);
        break;
    case SipRegistrationEvent::Ok:
        setRegistration(SipRegistration::Registered);
        break;
    case SipRegistrationEvent::Cleared:
        setRegistration(SipRegistration::Off);
        break;
    case SipRegistrationEvent::Challenged:
        askForPassword();
        break;
    case SipRegistrationEvent::Failed:
        // 401 and 407 ask for credentials and 403 is a refusal. With no password held, the state
        // stays as it was and only the question goes out.
        if (code == 401 || code == 407 || code == 403) {
            // Without a password the registration waits for one; a refused one is asked for
            // again.
            if (hasPassword()) setRegistration(SipRegistration::WrongPassword);
            askForPassword();
        } else {
            setRegistration(SipRegistration::Unreachable);
        }
        break;
    }
}

void SipLine::setRegistration(SipRegistration state) {
    if (m_registration == state) return;
    m_registration = state;
    emit registrationChanged(state);
}

// The call is hung up while the stack still exists, since hangUp() needs it to end the call at the
// far end. Registration is set to Off by hand because no stack remains to report it.
void SipLine::close() {
    if (isOffHook() || callState() == CallState::Dialing) hangUp();
    m_iterate.stop();
    // The stack lets the BYE or CANCEL finish as it goes.
    m_stack.reset();
    setRegistration(SipRegistration::Off);
    setPortState(PortState::Closed);
}

// Ends only the call; the port stays open and the registration stands.
void SipLine::reset() {
    if (isOffHook() || callState() == CallState::Dialing) hangUp();
}

// One action for both directions: during a call or while dialling it hangs up, otherwise it opens
// the line if needed and calls.
LineRequest* SipLine::toggleHook(const QString& number) {
    if (isOffHook() || callState() == CallState::Dialing) return hangUp();
    if (!isOpen() && !open()) return endedRequest(false);
    const QString uri = SipUriForNumber(number, m_account);
    if (uri.isEmpty()) {
        setResult(0, QStringLiteral("There is no number to call"));
        return endedRequest(false);
    }
    m_braceNoted = false;
    setHookState(HookState::OffHook);
    // Dialing is set before the stack is asked, so a refusal can go through endCall() like any
    // other ending. The request is made only after that, so a refused call returns one that has
    // already ended.
    setCallState(CallState::Dialing, number, m_clock.nowMs());
    if (!m_stack->call(uri.toStdString())) {
        endCall(QStringLiteral("Number not found"));
        return endedRequest(false);
    }
    m_answerWait->start(std::chrono::seconds(m_settings.answerSeconds));
    // What follows a pause in the number is dialled in the call once it is answered.
    m_steps = planDialString(SipTonesAfterNumber(number), m_timing);
    LineRequest* request = newRequest();
    m_waits.add(request);
    return request;
}

LineRequest* SipLine::hangUp() {
    // Read first, because endCall() changes the state that decides between the two texts. A
    // waiting Pick Up request ends as failed there, while the hang-up's own request succeeds, even
    // with nothing to hang up.
    const bool dialing = callState() == CallState::Dialing;
    if (!isOffHook() && !dialing) return endedRequest(true);
    if (m_stack) m_stack->terminate();
    endCall(dialing ? QStringLiteral("Cancelled") : QStringLiteral("Hung up"));
    return endedRequest(true);
}

void SipLine::startCommand(const QString& command, CommandOrigin, LineRequest* request) {
    const std::optional<QString> tones = toneCommand(command, &m_braceNoted, BraceText);
    if (!tones) {
        request->finish(false);
        return;
    }
    const QList<DialStep> steps = planDialString(*tones, m_timing);
    // Checked before the hook, so a command that yields no steps succeeds even with no call.
    if (steps.isEmpty()) {
        request->finish(true);
        return;
    }
    if (!isOffHook() && callState() != CallState::Dialing) {
        request->finish(false);
        return;
    }
    // Requests share one queue and end together when it runs empty: if "34" is added while "12" is
    // being sent, both requests finish after the 4.
    m_steps += steps;
    m_waits.add(request);
    // A tone asked for while it rings waits for the answer.
    if (callState() == CallState::InCall && !m_pacing) nextTone();
}

// Each run takes one step and sets the timer that brings the next run, so only one such chain may
// be going; m_pacing tells callers not to start a second. The requests succeed only on the run
// after the last step, when its length and gap have passed.
void SipLine::nextTone() {
    if (m_steps.isEmpty() || callState() != CallState::InCall) {
        m_pacing = false;
        if (m_steps.isEmpty()) m_waits.endAll(true);
        return;
    }
    m_pacing = true;
    const DialStep step = m_steps.takeFirst();
    std::chrono::milliseconds length = step.length;
    if (step.kind == DialStep::Kind::Tone && m_stack) {
        m_stack->sendDtmf(step.symbol.toUpper().toLatin1());
        // The stack may sound a tone for longer than the plan says. With a step of 70 ms, a gap of
        // 50 and a stack tone of 100, the next step comes after 150 ms, not 120.
        length = std::max(length, std::chrono::milliseconds(m_stack->toneMs()));
    }
    m_pace->start(length + step.gap);
}

void SipLine::onCallEvent(SipCallEvent event, int code, const QString& reason) {
    Q_UNUSED(reason);
    switch (event) {
    case SipCallEvent::Ringing:
        setResult(180, QStringLiteral("Ringing"));
        break;
    case SipCallEvent::Answered:
        m_answerWait->stop();
        setCallState(CallState::InCall, QString(), m_clock.nowMs());
        // A repeated Answered must not start a second chain, which would send tones too early.
        if (!m_pacing) nextTone();
        break;
    case SipCallEvent::Ended:
        // After a local hang-up the line is already on hook, so a late Ended does not replace the
        // reason given then.
        if (isOffHook()) endCall(QStringLiteral("Hung up by the far end"));
        break;
    case SipCallEvent::Silent:
        if (isOffHook()) endCall(QStringLiteral("The line went silent"));
        break;
    case SipCallEvent::Failed:
        // The password is asked for, but this call still ends; the line does not dial it again by
        // itself.
        if (code == 401 || code == 407) askForPassword();
        if (isOffHook() || callState() == CallState::Dialing) endCall(SipEndingText(code));
        break;
    }
}

// Touches only the line's own state: where the line itself gives up a call, terminate() has to
// come first, as in hangUp(). Steps and timers go before the requests are failed, so no tone is
// left over for the next call.
void SipLine::endCall(const QString& reason) {
    m_answerWait->stop();
    m_steps.clear();
    m_pace->stop();
    m_pacing = false;
    m_waits.endAll(false);
    setHookState(HookState::OnHook);
    setCallState(CallState::Ended, reason, m_clock.nowMs());
}
