/*
 * Parsing is all or nothing: the helpers return an empty optional for bad text, and the result is
 * filled in once all four fields have passed, so no default stands in for a bad field.
 */
#include "platform/linesettings.h"

#include <QStringList>

namespace {

// Only plain decimal digits: "+2400", "2400.0" or "2e3" are not a line speed.
std::optional<int> decimal(const QString& field) {
    // Nine digits at most, 999999999, always fit an int, so toInt cannot overflow.
    if (field.isEmpty() || field.size() > 9) return std::nullopt;
    for (QChar c : field)
        if (c < u'0' || c > u'9') return std::nullopt;
    return field.toInt();
}

std::optional<LineSettings::StopBits> stopBits(const QString& field) {
    if (field == u"1") return LineSettings::StopBits::One;
    if (field == u"1.5") return LineSettings::StopBits::OneAndHalf;
    if (field == u"2") return LineSettings::StopBits::Two;
    return std::nullopt;
}

} // namespace

std::optional<LineSettings> parseLineSettings(const QString& text) {
    const QStringList fields = text.split(u',');
    if (fields.size() != 4) return std::nullopt;
    const QString parity = fields[1].trimmed().toUpper();
    std::optional<int> baud = decimal(fields[0].trimmed());
    std::optional<int> data = decimal(fields[2].trimmed());
    std::optional<LineSettings::StopBits> stop = stopBits(fields[3].trimmed());
    if (!baud || *baud <= 0 || !data || *data < 5 || *data > 8 || !stop) return std::nullopt;
    // The length is tested too because contains looks for a substring: an empty field or "NO"
    // would otherwise pass.
    if (parity.size() != 1 || !QStringLiteral("NOEMS").contains(parity)) return std::nullopt;
    LineSettings s;
    s.baudRate = *baud;
    s.parity = parity[0].toLatin1();
    s.dataBits = *data;
    s.stopBits = *stop;
    return s;
}
