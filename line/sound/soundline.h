#pragma once
// The sound card as the program's line, for users without a voice modem: touch tones are
// played through the speaker, for a telephone held up to it. There is no call to place and no
// answer to hear, so the line's hook and call state are the program's own account: Pick Up
// plays the number and the line is in a call once it has been heard; Hang Up stops whatever
// still plays.
#include "line/line.h"
#include "line/sound/toneplayer.h"

#include <QList>

#include <memory>

class Clock;

class SoundLine : public Line {
    Q_OBJECT
public:
    // Without an output factory the tones go to PulseAudio.
    explicit SoundLine(Clock& clock, TonePlayer::OutputFactory output = {},
                       QObject* parent = nullptr);
    ~SoundLine() override;

    // The pacing of the tones and the pauses of ",", "W" and "@"; taken by the next command.
    void setTiming(const ToneTiming& timing);
    ToneTiming timing() const { return m_player->timing(); }
    TonePlayer& player() { return *m_player; }

    // The player's level for a position of the volume bar (0 to 3).
    static double levelOf(int position);

    // Pick Up plays the number's tones; an empty number only takes the line. The request ends
    // once everything queued has been heard. Hang Up while off hook.
    LineRequest* toggleHook(const QString& number) override;
    // Stops the tones at once and puts the line on hook.
    LineRequest* hangUp() override;
    // Speaker off mutes the tones; on plays them at the volume bar's level.
    void toggleSpeaker() override;
    void setVolume(int position) override;
    void reset() override;
    bool open() override;
    void close() override;

protected:
    // "DT" and dial characters play them, after whatever plays already; the request ends once
    // they have been heard (not ok when they were stopped or there is no sound output). A
    // command that does not start with "DT" (a brace command) is not sent. A tone asked for
    // while on hook takes the line: the user may have dialled on the telephone itself.
    void startCommand(const QString& command, CommandOrigin origin, LineRequest* request) override;

private:
    void onStep(const DialStep& step);
    void onFinished();
    void onError(const QString& text);
    void stopAndEnd(const QString& reason);
    void applyLevel();

    Clock& m_clock;
    TonePlayer* m_player;
    // Requests whose tones are still to be heard.
    LineRequestQueue m_waits;
    // Steps of the number still to be heard before the call counts as dialled.
    qsizetype m_dialStepsLeft = 0;
    // A brace command is mentioned once per call.
    bool m_braceNoted = false;
};
