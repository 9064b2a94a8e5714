#include "core/hayes.h"

#include <limits>

QString ModemResultText(int code) {
    switch (code) {
    case 0:
        return QStringLiteral("ok");
    case 1:
        return QStringLiteral("Connect");
    case 2:
        return QStringLiteral("Ring");
    case 3:
        return QStringLiteral("No Carrier");
    case 4:
        return QStringLiteral("Error");
    case 5:
        return QStringLiteral("Connect 1200");
    case 6:
        return QStringLiteral("No Dialtone");
    case 7:
        return QStringLiteral("Busy");
    case 8:
        return QStringLiteral("No Answer");
    case 99:
        return QStringLiteral("Modem is not responding");
    default:
        return QStringLiteral("Who Knows");
    }
}

int ModemResultCode(const QByteArray& answer, bool* fits) {
    auto skippable = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
    qsizetype i = 0;
    const qsizetype n = answer.size();
    while (i < n && skippable(answer[i]))
        ++i;
    bool negative = false;
    if (i < n && (answer[i] == '-' || answer[i] == '+')) {
        negative = answer[i] == '-';
        ++i;
    }
    // Digits may be broken up by the same blanks, tabs and line feeds; the value saturates
    // once it is out of range so a long run of digits cannot overflow.
    long long value = 0;
    bool inRange = true;
    for (; i < n; ++i) {
        const char c = answer[i];
        if (skippable(c)) continue;
        if (c < '0' || c > '9') break;
        if (value <= 1'000'000)
            value = value * 10 + (c - '0');
        else
            inRange = false;
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<qint16>::min() || value > std::numeric_limits<qint16>::max())
        inRange = false;
    if (fits) *fits = inRange;
    return inRange ? static_cast<int>(value) : 0;
}

QByteArray ModemCommandLine(const QString& command) {
    QByteArray line = "AT";
    line.reserve(command.size() + 5);
    for (QChar c : command) {
        const ushort u = c.unicode();
        // A modem that ignores the eighth bit reads 0x8D as a carriage return: what is a control
        // character in its low seven bits goes too.
        const ushort low = u < 256 ? (u & 0x7f) : u;
        if (low < 32 || low == 127) continue;
        line.append(u < 256 ? static_cast<char>(u) : '?');
    }
    line.append(";\r\n");
    return line;
}

// A number as the program's number-to-text conversion writes it: a blank in the sign position
// of a number that is not negative.
static QString signedText(int n) {
    return n < 0 ? QString::number(n) : QStringLiteral(" ") + QString::number(n);
}

QString LineSettingsText(int baud, const QString& parity, int dataBits, const QString& stopBits) {
    return signedText(baud) + QLatin1Char(',') + parity + QLatin1Char(',') + signedText(dataBits) +
           QLatin1Char(',') + stopBits;
}
