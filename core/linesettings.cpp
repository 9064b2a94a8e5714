/*
 * Checks serial line settings by two separate routes. parseLineSettings takes the whole
 * comma-separated text and gives a result only when all four fields pass, so a caller never gets
 * half-filled settings. LineFieldProblem and LineFieldUnfinished judge a single field with helpers
 * of their own: the first says why a value is refused, the second whether more typing could still
 * mend it. No state is kept between calls.
 */
#include "core/linesettings.h"

#include <QStringList>

#include <algorithm>

namespace {

// Only plain decimal digits: "+2400", "2400.0" or "2e3" are not a line speed.
std::optional<int> decimal(const QString& field) {
    // Nine digits reach 999999999 at most, which fits an int, so toInt below cannot overflow.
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
    // split keeps empty fields: "2400,,8,1" still counts four, and the empty parity is refused by
    // its length further down.
    const QStringList fields = text.split(u',');
    if (fields.size() != 4) return std::nullopt;
    const QString parity = fields[1].trimmed().toUpper();
    std::optional<int> baud = decimal(fields[0].trimmed());
    std::optional<int> data = decimal(fields[2].trimmed());
    std::optional<LineSettings::StopBits> stop = stopBits(fields[3].trimmed());
    if (!baud || *baud <= 0 || !data || *data < 5 || *data > 8 || !stop) return std::nullopt;
    // The length test is needed beside contains, which would also accept "NO" or an empty text; it
    // also makes parity[0] below valid.
    if (parity.size() != 1 || !QStringLiteral("NOEMS").contains(parity)) return std::nullopt;
    LineSettings s;
    s.baudRate = *baud;
    s.parity = parity[0].toLatin1();
    s.dataBits = *data;
    s.stopBits = *stop;
    return s;
}

QString RefusedLineSettingsMessage(const QString& settingsText, const QString& device) {
    QString compact = settingsText;
    compact.remove(u' ');
    // Both values go in with one arg call, so a "%2" inside the settings text is not replaced by
    // the device.
    return QStringLiteral("The line settings %1 are not accepted by %2").arg(compact, device);
}

namespace {

constexpr int MaxBaud = 4000000;

// The parity names of the dialog's list; any start of one is taken as its letter.
bool parityStart(const QString& text) {
    // An empty text is a start of every name, so the caller has to rule it out first, as
    // LineFieldProblem does.
    for (const char* name : {"NONE", "EVEN", "ODD", "MARK", "SPACE"})
        if (QLatin1String(name).startsWith(text.toUpper())) return true;
    return false;
}

bool allDigits(const QString& text) {
    return !text.isEmpty() &&
           std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The baud rate typed, or -1 when it is no whole number; big numbers stop above the maximum.
qint64 baudValue(const QString& text) {
    if (!allDigits(text)) return -1;
    qint64 n = 0;
    // The cap is applied at each digit, so no length of text can overflow n: from 4000001 the next
    // digit gives at least 40000010, which is cut back to 4000001.
    for (QChar c : text)
        n = qMin<qint64>(qint64(MaxBaud) + 1, n * 10 + (c.unicode() - '0'));
    return n;
}

} // namespace

QString LineFieldProblem(LineField field, const QString& text) {
    const QString t = text.trimmed();
    switch (field) {
    case LineField::Baud: {
        const qint64 baud = baudValue(t);
        if (baud >= 1 && baud <= MaxBaud) return QString();
        return QStringLiteral("The baud rate \"%1\" was not stored: a baud rate is a whole number "
                              "from 1 to 4000000.")
            .arg(t);
    }
    case LineField::DataBits:
        if (t.size() == 1 && t[0] >= u'5' && t[0] <= u'8') return QString();
        return QStringLiteral("The data bits \"%1\" were not stored: data bits are 5, 6, 7 or 8.")
            .arg(t);
    case LineField::Parity:
        if (!t.isEmpty() && parityStart(t)) return QString();
        return QStringLiteral("The parity \"%1\" was not stored: the parity is None, Odd, Even, "
                              "Mark or Space.")
            .arg(t);
    case LineField::StopBits:
        if (t == u"1" || t == u"1.5" || t == u"2") return QString();
        return QStringLiteral("The stop bits \"%1\" were not stored: stop bits are 1, 1.5 or 2.")
            .arg(t);
    }
    return QString();
}

bool LineFieldUnfinished(LineField field, const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return true;
    switch (field) {
    case LineField::Baud:
        // "0" and "00" both give 0, and a further digit can make them a rate. Text with a wrong
        // character (-1) or a rate above the maximum cannot be mended by typing on.
        return baudValue(t) == 0;
    case LineField::StopBits:
        return t == u"1.";
    // These have no unfinished form: data bits are one character, and a started parity name
    // already passes LineFieldProblem.
    case LineField::DataBits:
    case LineField::Parity:
        break;
    }
    return false;
}
