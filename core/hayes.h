#pragma once
// The Hayes command language as the program speaks it: command lines, result codes and their
// texts, the line settings text and how long a command may wait. Widget-free.
#include <QByteArray>
#include <QString>

// The text shown for a numeric result code ("Who Knows" for codes the table lacks).
QString ModemResultText(int code);
// The number at the start of a modem answer: blanks, tabs and line feeds are passed over,
// reading stops at the first other character that cannot belong to the number, and a text
// without a leading number gives 0. *fits is false when the value leaves the 16-bit range.
int ModemResultCode(const QByteArray& answer, bool* fits = nullptr);
// "AT" + command + ";" + CR + LF. Control characters are removed from the command first (also
// bytes that are control characters in their low seven bits), so a command taken from a phone
// file can never become several command lines.
QByteArray ModemCommandLine(const QString& command);
// The line settings text: each number with its sign position (a blank when not negative).
QString LineSettingsText(int baud, const QString& parity, int dataBits, const QString& stopBits);
