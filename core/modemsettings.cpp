/*
 * Fills the modem's settings from the profile file and derives values from them. ReadModemSettings
 * hands in a default with each key; the two methods then work on the stored fields alone, so they
 * follow later changes to those fields.
 */
#include "core/modemsettings.h"

#include "core/hayes.h"
#include "core/profilefile.h"

#include <QRegularExpression>

QString ModemSettings::lineSettingsText() const {
    return LineSettingsText(baudRate, parity, dataBits, stopBits);
}

int ModemSettings::escapeGuardMs() const {
    // Leading zeros of the register number are allowed, so "S012=50" counts too; the blanks are
    // removed from the text first, so "S12 = 50" also matches.
    static const QRegularExpression s12(QStringLiteral("S0*12=(\\d{1,3})"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString text = initString;
    text.remove(u' ');
    int guard = 1000;
    // The last setting wins, as it does in the modem.
    for (const QRegularExpressionMatch& m : s12.globalMatch(text))
        guard = std::min(m.captured(1).toInt(), 255) * 20;
    return guard;
}

ModemSettings ReadModemSettings(const ProfileFile& ini) {
    const QString section = QStringLiteral("Modem");
    ModemSettings s;
    s.commPort = static_cast<qint16>(ini.readInt(section, QStringLiteral("CommPort"), 1));
    s.initString = ini.readString(section, QStringLiteral("InitStr"), s.initString, 254);
    s.baudRate = ini.readInt(section, QStringLiteral("Baud"), 2400);
    s.parity = ini.readString(section, QStringLiteral("Parity"), s.parity, 254);
    s.dataBits = ini.readInt(section, QStringLiteral("DataBits"), 8);
    s.stopBits = ini.readString(section, QStringLiteral("StopBits"), s.stopBits, 254);
    s.dialPrefix = ini.readString(section, QStringLiteral("Prefix"), QString(), 254);
    s.timeoutSeconds = ini.readInt(section, QStringLiteral("Timeout"), 0);
    const int buffer = ini.readInt(section, QStringLiteral("CommandBuffer"), kDefaultCommandBuffer);
    s.commandBuffer = buffer >= 8 && buffer <= 1024 ? buffer : kDefaultCommandBuffer;
    return s;
}
