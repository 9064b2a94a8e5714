#pragma once
// Writes a whole file safely: the data goes to a temporary file in the same folder, which then
// replaces the old file. A failed write (a full disk, a size limit, a folder we may not write)
// leaves the old file exactly as it was.
#include <QByteArray>
#include <QString>

// Returns false on failure, with the reason in *error when given.
bool SaveFileSafely(const QString& path, const QByteArray& data, QString* error = nullptr);
