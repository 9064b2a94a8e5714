/*
 * Builds a LineChoice from the [Line] section. It starts from the struct's defaults and each key
 * is read by itself, so one bad entry does not disturb the others.
 */
#include "line/linechoice.h"

#include "core/profilefile.h"

#include <algorithm>

namespace {
const QString Section = QStringLiteral("Line");

std::chrono::milliseconds readMs(const ProfileFile& ini, const QString& key,
                                 std::chrono::milliseconds def, int low, int high) {
    const QString text = ini.readString(Section, key, QString()).trimmed();
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    // A missing key arrives here as empty text, which is no number either.
    if (!ok) return def;
    // Clamped while still 64 bits wide, so a huge value cannot wrap: ToneMs=5000 gives 1000,
    // ToneMs=10 gives 40.
    return std::chrono::milliseconds(std::clamp<qlonglong>(value, low, high));
}
} // namespace

LineChoice ReadLineChoice(const ProfileFile& ini) {
    LineChoice choice;
    // The result can be ignored: an unknown word leaves choice.kind at its default.
    lineKindFromName(ini.readString(Section, QStringLiteral("Kind"), QString()), choice.kind);
    ToneTiming& t = choice.timing;
    t.tone = readMs(ini, QStringLiteral("ToneMs"), t.tone, MinToneMs, MaxToneMs);
    t.gap = readMs(ini, QStringLiteral("GapMs"), t.gap, MinGapMs, MaxGapMs);
    t.comma = readMs(ini, QStringLiteral("CommaMs"), t.comma, 0, MaxPauseMs);
    t.waitForDialTone = readMs(ini, QStringLiteral("WaitMs"), t.waitForDialTone, 0, MaxPauseMs);
    t.waitForQuiet = readMs(ini, QStringLiteral("QuietMs"), t.waitForQuiet, 0, MaxPauseMs);
    choice.modem = ini.readString(Section, QStringLiteral("Modem"), QString()).trimmed();
    return choice;
}
