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

// The message when the serial control refuses the settings the program starts with:
// "The line settings 38400,N,8,1 are not accepted by /dev/ttyS0" (blanks of the settings text
// left out).
QString RefusedLineSettingsMessage(const QString& settingsText, const QString& device);

// The four values the setup dialog stores, each checked as it is typed.
enum class LineField { Baud, DataBits, Parity, StopBits };

// Empty when text (blanks at its ends aside) is a value the dialog may store for the field,
// else why it is not stored. Baud: a whole number from 1 to 4000000; data bits: 5 to 8;
// parity: a letter N, E, O, M or S, or the start of None, Even, Odd, Mark or Space (the first
// letter is stored); stop bits: 1, 1.5 or 2. Either case.
QString LineFieldProblem(LineField field, const QString& text);

// Whether text could still become such a value as more is typed (nothing typed yet, "1." on the
// way to 1.5, a 0 that is not yet a baud rate).
bool LineFieldUnfinished(LineField field, const QString& text);
