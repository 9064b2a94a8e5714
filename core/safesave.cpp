#include "core/safesave.h"

#include <QSaveFile>

bool SaveFileSafely(const QString& path, const QByteArray& data, QString* error) {
    QSaveFile file(path);
    // commit() does not notice a failed flush of the file's buffer and would put the cut file
    // in place of the old one, so the flush is checked first.
    const bool ok = file.open(QIODevice::WriteOnly) && file.write(data) == data.size() &&
                    file.flush() && file.commit();
    if (!ok) {
        if (error) *error = file.errorString();
        file.cancelWriting();
    }
    return ok;
}
