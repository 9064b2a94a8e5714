/*
 * Runs a phone line's hook and call state on top of a tone player, with no real call behind it.
 * Numbers and tone commands are queued in the player, whose signals then move the call from
 * dialling to in call and end the waiting requests. Hang up, reset and a player error all go
 * through one routine that stops the tones, fails the waiting requests and ends the call.
 */
#include "line/sound/soundline.h"

#include "core/clock.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {
const QString BraceText = QStringLiteral("Brace commands are not sent on the sound line");

QString seconds(std::chrono::milliseconds length) {
    // Three significant digits without trailing zeros: 1500 ms gives "1.5", 2000 ms gives "2".
    return QString::number(double(length.count()) / 1000.0, 'g', 3);
}
} // namespace

SoundLine::SoundLine(Clock& clock, TonePlayer::OutputFactory output, QObject* parent)
    : Line(parent), m_clock(clock), m_player(new TonePlayer(clock, std::move(output), this)) {
    connect(m_player, &TonePlayer::started, this, &SoundLine::onStep);
    connect(m_player, &TonePlayer::pauseStarted, this, &SoundLine::onStep);
    connect(m_player, &TonePlayer::finished, this, &SoundLine::onFinished);
    connect(m_player, &TonePlayer::error, this, &SoundLine::onError);
    // The player starts at a level of its own, so the line's speaker and volume state is passed on
    // before anything plays.
    applyLevel();
}

SoundLine::~SoundLine() = default;

void SoundLine::setTiming(const ToneTiming& timing) {
    m_player->setTiming(timing);
}

double SoundLine::levelOf(int position) {
    static constexpr std::array<double, 4> levels{0.25, 0.5, 0.75, 1.0};
    return levels[std::clamp(position, 0, 3)];
}

void SoundLine::startCommand(const QString& command, CommandOrigin, LineRequest* request) {
    const std::optional<QString> tones = toneCommand(command, &m_braceNoted, BraceText);
    if (!tones) {
        request->finish(false);
        return;
    }
    const QString dial = *tones;
    // The player queues nothing for an empty plan and would never report it finished, so the
    // request has to end here.
    if (planDialString(dial, m_player->timing()).isEmpty()) {
        request->finish(true);
        return;
    }
    if (!isOffHook()) {
        m_braceNoted = false;
        setHookState(HookState::OffHook);
        setCallState(CallState::InCall, QString(), m_clock.nowMs());
    }
    m_waits.add(request);
    m_player->play(dial);
}

LineRequest* SoundLine::toggleHook(const QString& number) {
    if (isOffHook() || callState() == CallState::Dialing) return hangUp();
    m_braceNoted = false;
    setHookState(HookState::OffHook);
    // Counted with the timing the player will use, so that the count matches the steps it reports.
    m_dialStepsLeft = planDialString(number, m_player->timing()).size();
    if (m_dialStepsLeft == 0) {
        setCallState(CallState::InCall, QString(), m_clock.nowMs());
        return endedRequest(true);
    }
    setCallState(CallState::Dialing, number, m_clock.nowMs());
    LineRequest* request = newRequest();
    m_waits.add(request);
    m_player->play(number);
    return request;
}

// The number has been dialled once the step after its last one starts (an entry clicked
// during the dial), or everything has been heard.
void SoundLine::onStep(const DialStep& step) {
    // With 3 steps planned, their starts find 3, 2 and 1 here; a fourth start, from tones queued
    // behind the number, finds 0 and the call counts as dialled.
    if (callState() == CallState::Dialing && m_dialStepsLeft-- == 0)
        setCallState(CallState::InCall, QString(), m_clock.nowMs());
    if (step.kind == DialStep::Kind::WaitForDialTone)
        setResult(0,
                  QStringLiteral("Waiting %1 s for the dial tone (W)").arg(seconds(step.length)));
    else if (step.kind == DialStep::Kind::WaitForQuiet)
        setResult(
            0,
            QStringLiteral("Waiting %1 s for the line to go quiet (@)").arg(seconds(step.length)));
}

void SoundLine::onFinished() {
    // No further step starts when the number was the last thing queued, so the end of the tones
    // completes the dialling instead.
    if (callState() == CallState::Dialing)
        setCallState(CallState::InCall, QString(), m_clock.nowMs());
    // The player reports finished only when its last queued string is done, so one signal answers
    // every waiting request.
    m_waits.endAll(true);
}

// Without a sound device nothing can be dialled: the call is over before it began.
void SoundLine::onError(const QString& text) {
    setResult(0, text);
    stopAndEnd(text);
}

void SoundLine::stopAndEnd(const QString& reason) {
    // The player is stopped before the requests are failed; it sends no finished signal for
    // stopped tones, so nothing else would end them.
    const bool inCall = isOffHook() || callState() == CallState::Dialing;
    m_player->stop();
    m_waits.endAll(false);
    m_braceNoted = false;
    // A line already on hook keeps the reason its last call ended with.
    if (!inCall) return;
    setHookState(HookState::OnHook);
    setCallState(CallState::Ended, reason, m_clock.nowMs());
}

LineRequest* SoundLine::hangUp() {
    stopAndEnd(callState() == CallState::Dialing ? QStringLiteral("Cancelled")
                                                 : QStringLiteral("Hung up"));
    // The hang-up itself succeeds, even though the requests whose tones it cut off end as not ok.
    return endedRequest(true);
}

void SoundLine::toggleSpeaker() {
    setSpeakerState(!speakerOn());
    applyLevel();
}

void SoundLine::setVolume(int position) {
    if (position < 0 || position > 3) return;
    setVolumeState(position);
    applyLevel();
}

void SoundLine::applyLevel() {
    // Level 0 mutes without stopping: the steps still run in their own time and the requests end
    // as usual. A volume set while the speaker is off is heard once it is on again.
    m_player->setVolume(speakerOn() ? levelOf(volume()) : 0.0);
}

void SoundLine::reset() {
    stopAndEnd(QStringLiteral("Reset"));
}

bool SoundLine::open() {
    // No device is touched here; the player opens it when tones are queued.
    setPortState(PortState::Open);
    return true;
}

// The device is let go whenever nothing plays; closing only stops what still plays.
void SoundLine::close() {
    m_player->stop();
    // Stopped tones bring no finished signal, so requests still waiting are ended here as not ok.
    m_waits.endAll(false);
    setPortState(PortState::Closed);
}
