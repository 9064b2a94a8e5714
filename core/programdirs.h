#pragma once
// Where the program finds its own files (the default conversion table, the button strip, the
// help): next to the executable, the installed data folder relative to it, the data folder
// fixed at build time, and, only when CALLNEST_SOURCE names a source folder (./run and the
// tests set it), that folder's resources.
#include <QStringList>

// Folders searched, in order, for a file shipped with the program.
QStringList ProgramDataDirs();
// The first existing path of a shipped file, or an empty string.
QString FindProgramFile(const QString& name);
