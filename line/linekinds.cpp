/*
 * Holds the table that ties each LineKind to its stored word, its caption and its maker, and looks
 * rows up by kind or by word. The table is built on the first call and lives until the program
 * ends, so references to its rows stay valid.
 */
#include "line/linekinds.h"

#include "line/cellular/cellularline.h"
#include "line/sip/sipline.h"
#include "line/sound/soundline.h"

namespace {
// Fits the table's make pointer for a class that needs only the clock; the other services are
// dropped.
template <class L> std::unique_ptr<Line> makeClocked(const LineServices& s) {
    return std::make_unique<L>(s.clock);
}

// The sound card's line paces its tones as stored.
class ChosenSoundLine : public SoundLine {
public:
    using SoundLine::SoundLine;
    void applyChoice(const LineChoice& choice) override { setTiming(choice.timing); }
};
} // namespace

const std::vector<LineKindRow>& LineKinds() {
    static const std::vector<LineKindRow> rows{
        {LineKind::Modem, QStringLiteral("Modem"), QStringLiteral("Voice modem"), MakeModemLine},
        {LineKind::Sound, QStringLiteral("Sound"), QStringLiteral("Sound card"),
         makeClocked<ChosenSoundLine>},
        {LineKind::ModemManager, QStringLiteral("ModemManager"),
         QStringLiteral("Cellular modem (ModemManager)"), makeClocked<CellularLine>},
        {LineKind::Sip, QStringLiteral("SIP"), QStringLiteral("SIP account (VoIP)"),
         [](const LineServices& s) -> std::unique_ptr<Line> {
             return std::make_unique<SipLine>(s.clock, s.ini);
         }},
    };
    return rows;
}

const LineKindRow& LineKindOf(LineKind kind) {
    for (const LineKindRow& row : LineKinds())
        if (row.kind == kind) return row;
    // Relies on the voice modem being the first row.
    return LineKinds().front();
}

QString lineKindName(LineKind kind) {
    return LineKindOf(kind).name;
}

bool lineKindFromName(const QString& name, LineKind& kind) {
    for (const LineKindRow& row : LineKinds()) {
        if (name.trimmed().compare(row.name, Qt::CaseInsensitive) == 0) {
            // Written only on a match, which ReadLineChoice() counts on to keep its default; " sip
            // " matches "SIP".
            kind = row.kind;
            return true;
        }
    }
    return false;
}
