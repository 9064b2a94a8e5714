/*
 * Builds a ModemSettings value from the ini file's Modem section, one key per field, and turns its
 * four line values into the text for the serial control.
 */
#include "modem/modemsettings.h"

#include "modem/hayes.h"
#include "platform/profilefile.h"

QString ModemSettings::lineSettingsText() const {
    return LineSettingsText(baudRate, parity, dataBits, stopBits);
}

ModemSettings ReadModemSettings(const ProfileFile& ini) {
    const QString section = QStringLiteral("Modem");
    ModemSettings s;
    // The cast keeps the low 16 bits of what readInt returns, 65537 becoming 1; the range 1 to 4
    // is not checked here.
    s.commPort = static_cast<qint16>(ini.readInt(section, QStringLiteral("CommPort"), 1));
    s.initString = ini.readString(section, QStringLiteral("InitStr"), s.initString, 254);
    s.baudRate = ini.readInt(section, QStringLiteral("Baud"), 2400);
    s.parity = ini.readString(section, QStringLiteral("Parity"), s.parity, 254);
    s.dataBits = ini.readInt(section, QStringLiteral("DataBits"), 8);
    s.stopBits = ini.readString(section, QStringLiteral("StopBits"), s.stopBits, 254);
    s.dialPrefix = ini.readString(section, QStringLiteral("Prefix"), QString(), 254);
    s.timeoutSeconds = ini.readInt(section, QStringLiteral("Timeout"), 0);
    return s;
}
