/*
 * Finds a plug-in's file, maps it through the caller's QLibrary and resolves one entry point, the
 * search being skipped once that library is loaded.
 */
#include "platform/programplugin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QStringList ProgramPluginCandidates(const QString& fileName, const char* overrideVariable) {
    const QString named = qEnvironmentVariable(overrideVariable);
    if (!named.isEmpty()) return {named};
    const QString exeDir = QCoreApplication::applicationDirPath();
    // cleanPath folds the "..": from /opt/x/bin this gives /opt/x/lib/callnest/plugins/ plus the
    // name.
    return {exeDir + u'/' + fileName,
            QDir::cleanPath(exeDir + QStringLiteral("/../lib/callnest/plugins/") + fileName)};
}

QFunctionPointer LoadProgramPlugin(QLibrary& library, const QString& fileName,
                                   const char* overrideVariable, const char* symbol) {
    if (!library.isLoaded()) {
        for (const QString& path : ProgramPluginCandidates(fileName, overrideVariable)) {
            if (!QFileInfo::exists(path)) continue;
            library.setFileName(path);
            // A file that exists but fails to load does not end the search.
            if (library.load()) break;
        }
    }
    return library.isLoaded() ? library.resolve(symbol) : nullptr;
}
