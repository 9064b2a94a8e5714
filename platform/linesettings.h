#pragma once
// The line settings text of the serial control: baud rate, parity letter, data bits and stop
// bits, comma-separated, with blanks allowed around each field (" 2400,N, 8,1").
#include <QString>

#include <optional>

struct LineSettings {
    enum class StopBits { One, OneAndHalf, Two };

    int baudRate = 2400;
    // One of N O E M S (upper case).
    char parity = 'N';
    int dataBits = 8;
    StopBits stopBits = StopBits::One;

    bool operator==(const LineSettings&) const = default;
};

// The settings the text stands for, or nothing when the text is not four usable fields.
// Parity letters are taken in either case; data bits are 5 to 8; stop bits "1", "1.5" or "2".
std::optional<LineSettings> parseLineSettings(const QString& text);
