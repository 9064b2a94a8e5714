#pragma once
// The program's command line: --help and --version answer on standard output without opening
// a window, --print-data-files tells where the shipped files were found, --export-pdf writes a
// phone file's menu as a PDF file; any other argument is the one phone-file name or pattern
// the first dialer window opens (a file: URL counts as its file), or a phone link
// ("tel:5550101", "callto:5550101") the window opens (app/linkopen.h).
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The first thing main() does, before the window system is touched, so that --help,
// --version, --print-data-files and --export-pdf work without a display. Returns the exit code
// when one of them was given (its answer printed), else -1. Other arguments are left for Qt and for
// HandleCommandLine.
int HandleInfoOptions(int argc, char** argv);

// args: the command line after Qt took its own options (QCoreApplication::arguments()),
// program name first. Returns -1 when the program should go on and start its windows, with
// *fileArgument set to the phone file name or pattern (empty when none was given); otherwise
// the exit code, after the answer or the complaint has been printed. With output given, the
// text goes there instead of standard output and standard error.
//
// A file argument with a folder part makes that folder the current one and leaves only the
// file name or pattern: phone files are opened by their bare names in the current folder, as
// a file chosen in the Open dialog is.
// A link is passed on as it is, for the window to read.
int HandleCommandLine(const QStringList& args, QString* fileArgument, QString* output = nullptr);

// "--export-pdf OUT.pdf FILE" in args (program name first): writes the menu of phone file FILE
// as OUT.pdf. Returns 0 when written, 1 when the file could not be read or the PDF written, 2
// when an argument is missing, -1 when args hold no --export-pdf; the complaint goes to
// standard error (or output). Needs a QGuiApplication.
int ExportPdfOption(const QStringList& args, QString* output = nullptr);

// The shipped files the program looks up at run time (the conversion table, the button strip,
// the help contents), each with the path FindProgramFile gives, or "" when it is missing.
QList<QPair<QString, QString>> ShippedFileLocations();
