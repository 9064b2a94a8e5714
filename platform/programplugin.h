#pragma once
// The program's own plug-ins: libraries it maps only when a feature first needs them (the SIP
// stack, the desktop's secret store, the print dialog), so that a start that does not use them
// never pays for loading them. A plug-in is looked for beside the program (a build folder) and
// in bin/../lib/callnest/plugins (an installed program); an environment variable may name the
// file instead (tests, which run from a folder of their own).
#include <QLibrary>
#include <QString>
#include <QStringList>

// Where fileName is looked for, in order; only the file named by overrideVariable when that
// is set.
QStringList ProgramPluginCandidates(const QString& fileName, const char* overrideVariable);

// Loads the first candidate that loads into library (unless it is loaded already) and returns
// its entry point symbol, or null: no such plug-in, or one without that entry point (a plug-in
// built against another version of the interface names its entry point otherwise).
QFunctionPointer LoadProgramPlugin(QLibrary& library, const QString& fileName,
                                   const char* overrideVariable, const char* symbol);

// Marks a plug-in's entry point as the one symbol it shows.
#define CALLNEST_PLUGIN_ENTRY extern "C" __attribute__((visibility("default")))
