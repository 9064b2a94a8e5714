// The entry point of libcallnest-print.so: the print dialog, then the printer it gives.
// Qt's printing library is mapped only once the user asks to print.
#include "platform/programplugin.h"
#include "ui/shell/menuprint.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>

CALLNEST_PLUGIN_ENTRY void CALLNEST_PRINT_DOCUMENT(QWidget* parent, QTextDocument* document,
                                                   const QString& name, const QPageSize& page) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(page);
    printer.setDocName(name);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Print"));
    if (dialog.exec() != QDialog::Accepted) return;
    document->print(&printer);
}
