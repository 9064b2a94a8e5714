#pragma once
// Turning an entry's command into a modem dial command: each character is looked up in the
// service's conversion table (letters of the keypad to their digits and the like), and a part
// written between braces goes to the modem as it is.
#include <QString>
#include <QStringList>

#include "core/phonefile.h"

// Pairs of a conversion file in file order; the first pair whose source is the (upper-cased)
// character wins. A source longer than one character never matches.
struct ConversionTable {
    QStringList convertFrom;
    QStringList convertTo;

    // Used when no conversion file can be opened: only "*" is known, and it becomes nothing.
    static ConversionTable defaultTable();
    int size() const { return static_cast<int>(convertFrom.size()); }
};

// Reads the conversion file fileName from the current directory, else from the program's own
// folders. When neither has it, reports CannotOpen with fileName,
// sets the default table and returns false. Only a regular file of at most 1 MiB is read; a
// folder, device or FIFO of that name counts as no file. An empty file gives an empty table, in
// which every character outside braces is unmatched.
bool LoadConversionTable(const QString& fileName, ConversionTable& table,
                         PhoneFileProblems* problems);

// "DT" followed by the translation of each character of command; unmatched characters are
// dropped. A "{" discards everything built so far (the "DT" too) and starts literal text, which
// is upper-cased; the next "}" ends the conversion, so whatever follows it is ignored. A brace
// that is never closed runs to the end of the command.
QString ConvertCommand(const QString& command, const ConversionTable& table);
