#pragma once
// A service's menu on paper: its name, its number and its whole menu tree as an indented
// outline, each entry with its keys, its button picture and the keys that lead to it from the
// top ("1 › 4 › 2"). One document for File > Print…, File > Export as PDF… (dialer and editor)
// and the command line's --export-pdf. Secret entries show their description and "••••" in
// place of their keys, on paper as in the call log.
#include "core/phonefile.h"
#include "ui/desktop/picturestrip.h"

#include <QPageSize>
#include <QString>
#include <QVector>

class QPagedPaintDevice;
class QTextDocument;
class QWidget;

struct PrintedMenu {
    QString service;
    QString number;
    // The entries in outline order.
    QVector<CommandEntry> entries;
    // The service's button pictures; an entry whose cell the strip does not have gets none.
    PictureStrip buttons;
};

// A4, or Letter where the locale measures in inches.
QPageSize LocalePageSize();

// The document the other procedures print; the caller owns it.
QTextDocument* MenuDocument(const PrintedMenu& menu);

// Writes the menu as a PDF file at path, through a temporary file that replaces path only once
// it is complete. False, with the reason in *error, when it could not be written.
bool ExportMenuPdf(const PrintedMenu& menu, const QString& path, QString* error);

// The windows' File > Print…: the print dialog, then the printer it gives, from the plug-in
// libcallnest-print.so. Returns why nothing could be printed (the plug-in is missing), or
// nothing when the menu was printed or the user cancelled.
QString PrintMenu(QWidget* parent, const PrintedMenu& menu);

// The print plug-in's one entry point; the name carries its version.
using PrintDocumentFunction = void (*)(QWidget* parent, QTextDocument* document,
                                       const QString& name, const QPageSize& page);
#define CALLNEST_PRINT_DOCUMENT callnest_print_document_1
inline constexpr const char* PrintDocumentName = "callnest_print_document_1";
inline constexpr const char* PrintPluginFile = "libcallnest-print.so";

// "Can't write file: /home/me/menu.pdf (Permission denied)"
QString PdfNotWrittenMessage(const QString& path, const QString& reason);

// The phone file fileName (a path) read for printing, its button strip from the file's folder
// or the program's; false, with the message in *problem, when it cannot be read.
bool ReadPrintedMenu(const QString& fileName, PrintedMenu& menu, QString* problem);

// The keys printed for an entry: its command, or "••••" for a secret one.
QString PrintedKeys(const CommandEntry& entry);
