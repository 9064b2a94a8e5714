#pragma once
// The modem's settings as the [Modem] section of CalNst.ini keeps them. Widget-free.
#include "core/dialfilter.h"

#include <QString>

class ProfileFile;

struct ModemSettings {
    int commPort = 1; // 1 to 4
    int baudRate = 2400;
    QString parity = QStringLiteral("N"); // one letter
    int dataBits = 8;
    QString stopBits = QStringLiteral("1"); // "1", "1.5" or "2"
    QString initString = QStringLiteral("X3EVM1S6=0"); // without the leading "AT"
    QString dialPrefix;
    // Seconds a command may wait for its answer; 0 derives the wait from the command.
    int timeoutSeconds = 0;
    // Characters after "AT" the modem's command buffer takes; a longer line from a phone file
    // is never sent. [Modem] CommandBuffer, 40 on most modems.
    int commandBuffer = kDefaultCommandBuffer;

    // The line settings text the serial control takes (" 2400,N, 8,1").
    QString lineSettingsText() const;
    // The modem's escape guard time: S12 (fiftieths of a second) where the init string sets
    // it, else the modems' default of one second.
    int escapeGuardMs() const;
};

// The stored values, the defaults where a key is missing. The port number is a 16-bit value in
// the file's tradition; line speeds are read whole (38400 and up do not fit 16 bits).
// A command buffer outside 8 to 1024 characters is no modem's: the default holds then.
ModemSettings ReadModemSettings(const ProfileFile& ini);
