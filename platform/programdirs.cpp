/*
 * Builds the ordered folder list anew on each call and returns the first path in it that names a
 * regular file.
 */
#include "platform/programdirs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QStringList ProgramDataDirs() {
    const QString exeDir = QCoreApplication::applicationDirPath();
    QStringList dirs{exeDir, QDir::cleanPath(exeDir + QStringLiteral("/../share/callnest")),
                     QStringLiteral(CALLNEST_DATA_DIR)};
    // A program run from its build tree finds the files in the sources.
    const QString source = QStringLiteral(CALLNEST_SOURCE_DIR);
    for (const char* sub : {"/resources/data", "/resources/help", "/resources"})
        dirs << source + QLatin1String(sub);
    // Keeps the first of equal paths, so the order stands and a missing file is looked for once
    // per folder.
    dirs.removeDuplicates();
    return dirs;
}

QString FindProgramFile(const QString& name) {
    for (const QString& dir : ProgramDataDirs()) {
        const QString path = dir + QLatin1Char('/') + name;
        if (QFileInfo(path).isFile()) return path;
    }
    return QString();
}
