#include "core/programdirs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QStringList ProgramDataDirs() {
    const QString exeDir = QCoreApplication::applicationDirPath();
    QStringList dirs{exeDir, QDir::cleanPath(exeDir + QStringLiteral("/../share/callnest")),
                     QStringLiteral(CALLNEST_DATA_DIR)};
    // Only a development run names its source folder; an installed program never looks in a
    // folder of the machine it was built on, which anyone could create there.
    const QString source = qEnvironmentVariable("CALLNEST_SOURCE");
    if (!source.isEmpty()) {
        const QString root = QDir::cleanPath(source);
        for (const char* sub : {"/resources/data", "/resources/help", "/resources"})
            dirs << root + QLatin1String(sub);
    }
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
