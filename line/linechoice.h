#pragma once
// Which kind of line the program uses, and that kind's options, as the [Line] section of
// CalNst.ini keeps them:
//
//   [Line]
//   Kind=Modem | Sound | ModemManager | SIP
//   ToneMs=100  GapMs=100  CommaMs=2000  WaitMs=2000  QuietMs=5000
//   Modem=<equipment identifier of the cellular modem>
//
// The voice modem's own settings stay in [Modem]. Widget-free.
#include "core/tones.h"

#include <QString>

class ProfileFile;

enum class LineKind { Modem, Sound, ModemManager, Sip };

struct LineChoice {
    LineKind kind = LineKind::Modem;
    // The pacing of tones made by the sound card or sent through ModemManager, and the length
    // of the pauses that stand for ",", "W" and "@".
    ToneTiming timing;
    // The cellular modem chosen in the setup dialog; empty means the first voice modem.
    QString modem;
};

// The word the settings file keeps for a kind ("Modem", "Sound", "ModemManager"), from the
// table of kinds (line/linekinds.h).
QString lineKindName(LineKind kind);
// Case-insensitive; false for a word that names no kind.
bool lineKindFromName(const QString& name, LineKind& kind);

// Limits of the stored times, in milliseconds. A value outside its range is taken as the
// nearest limit; one that is not a number as the default.
inline constexpr int MinToneMs = 40, MaxToneMs = 1000;
inline constexpr int MinGapMs = 40, MaxGapMs = 1000;
inline constexpr int MaxPauseMs = 60000;

// The stored choice; a missing or unknown Kind is the voice modem, as before there was a
// choice.
LineChoice ReadLineChoice(const ProfileFile& ini);
