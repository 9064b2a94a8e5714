#pragma once
// Reading a whole file that a user, a phone file or the settings name: only a regular file is
// read, and only up to a ceiling that fits its format. A device (/dev/zero never ends), a FIFO
// (opening it blocks until a writer comes) or a folder named in their place must give a load
// error, not a hang or an allocation that kills the program.
//
// The path is looked at before it is opened (a FIFO blocks in open()), opened without blocking
// and without taking on a controlling terminal, and what was opened is looked at again, so a
// file swapped for something else in between is caught too. A symbolic link to a regular file
// is read like the file.
#include <QByteArray>
#include <QString>

enum class RegularFileError {
    None,
    Missing,    // nothing of that name
    NotRegular, // a folder, device, FIFO or socket
    TooLarge,   // more than the ceiling
    Unreadable, // no permission, or the read failed
};

struct RegularFileRead {
    RegularFileError error = RegularFileError::None;
    QByteArray data;
    // The system's reason for Unreadable ("Permission denied").
    QString reason;
    bool ok() const { return error == RegularFileError::None; }
};

// Reads the file at path when it is a regular file of at most maxBytes bytes.
RegularFileRead ReadRegularFile(const QString& path, qint64 maxBytes);

// Whether the path names a regular file (or a link to one) right now.
bool IsRegularFile(const QString& path);

// The load error naming the file: "CalNst.ini is not a regular file", "buttons.bmp is larger
// than 16 MiB", "bank.abc: Permission denied"; empty for success.
QString RegularFileProblem(const QString& shownName, const RegularFileRead& read, qint64 maxBytes);
