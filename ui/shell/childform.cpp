#include "ui/shell/childform.h"

#include "ui/shell/mainframe.h"
#include "ui/shell/menuitem.h"
#include "ui/shell/menuprint.h"
#include "ui/shell/pictures.h"

#include <QFileInfo>
#include <QIcon>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>

ChildForm::ChildForm(MainFrame* main) : QMdiSubWindow(nullptr), m_main(main) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(QIcon(main->pictures().programIcon));
}

int ChildForm::helpContextOf(const QMenu* menu) const {
    return menu ? menu->property("helpContext").toInt() : 0;
}

int ChildForm::helpContext() const {
    return property("helpContext").toInt();
}

std::optional<PrintedMenu> ChildForm::menuToPrint() const {
    return std::nullopt;
}

// Beside the phone file, under its name: bank.svm gives bank.pdf.
void ChildForm::exportPdf(const PrintedMenu& menu) {
    Dialogs* dialogs = main()->platform().dialogs;
    if (!dialogs) return;
    FileDialogRequest request;
    request.action = 2;
    request.title = QStringLiteral("Export as PDF");
    request.filter = QStringLiteral("PDF Files (*.pdf)|*.pdf|");
    request.defaultExt = QStringLiteral("pdf");
    request.flags = FileDialogFlags::OverwritePrompt | FileDialogFlags::HideReadOnly;
    const QString base = QFileInfo(windowTitle()).completeBaseName();
    request.fileName = (base.isEmpty() ? QStringLiteral("menu") : base) + QStringLiteral(".pdf");
    QString path = dialogs->fileDialog(main()->frameWidget(), request);
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".pdf");
    QString error;
    if (!ExportMenuPdf(menu, path, &error))
        main()->MsgBox(PdfNotWrittenMessage(path, error), MsgButtons::Ok, MsgIcon::Exclamation);
}

void ChildForm::createFileMenu(int helpContext) {
    mnuFile = new QMenu(QStringLiteral("&File"), this);
    mnuFile->setProperty("helpContext", helpContext);
    mnuFile->menuAction()->setProperty("helpContext", helpContext);
    mnuNew = mnuFile->addAction(QStringLiteral("&New"));
    mnuOpen = mnuFile->addAction(QStringLiteral("&Open"));
    mnuSave = mnuFile->addAction(QStringLiteral("&Save"));
    mnuSaveAs = mnuFile->addAction(QStringLiteral("Save &As"));
    mnuFile->addSeparator();
    mnuPrint = mnuFile->addAction(QStringLiteral("&Print…"));
    mnuExportPdf = mnuFile->addAction(QStringLiteral("&Export as PDF…"));
    mnuFile->addSeparator();
    mnuClose = mnuFile->addAction(QStringLiteral("&Close"));
    mnuFile->addSeparator();
    mnuExit = mnuFile->addAction(QStringLiteral("E&xit"));
    onMenuClick(mnuNew, this, [this] { main()->NewServiceFile(); });
    onMenuClick(mnuClose, this, [this] { close(); });
    onMenuClick(mnuPrint, this, [this] {
        const std::optional<PrintedMenu> menu = menuToPrint();
        if (!menu) return;
        const QString problem = PrintMenu(this, *menu);
        if (!problem.isEmpty()) main()->MsgBox(problem, MsgButtons::Ok, MsgIcon::Exclamation);
    });
    onMenuClick(mnuExportPdf, this, [this] {
        if (const std::optional<PrintedMenu> menu = menuToPrint()) exportPdf(*menu);
    });
    // Nothing to print until the window shows a service.
    connect(mnuFile, &QMenu::aboutToShow, this, [this] {
        const bool shown = menuToPrint().has_value();
        mnuPrint->setEnabled(shown);
        mnuExportPdf->setEnabled(shown);
    });
}

void ChildForm::createWindowMenu() {
    mnuWindow = new QMenu(QStringLiteral("&Window"), this);
    mnuCascade = mnuWindow->addAction(QStringLiteral("&Cascade"));
    mnuArrange = mnuWindow->addAction(QStringLiteral("&Arrange"));
    mnuTile = mnuWindow->addAction(QStringLiteral("&Tile"));
    onMenuClick(mnuCascade, this, [this] { main()->ArrangeChildren(Arrangement::Cascade); });
    onMenuClick(mnuArrange, this, [this] { main()->ArrangeChildren(Arrangement::Icons); });
    onMenuClick(mnuTile, this, [this] { main()->ArrangeChildren(Arrangement::TileVertical); });
    connect(mnuWindow, &QMenu::aboutToShow, this, &ChildForm::fillWindowList);
}

void ChildForm::fillWindowList() {
    for (QAction* item : std::as_const(m_windowListItems)) {
        mnuWindow->removeAction(item);
        item->deleteLater();
    }
    m_windowListItems.clear();
    QMdiArea* area = mdiArea();
    if (!area) return;
    const QList<QMdiSubWindow*> children = area->subWindowList();
    if (children.isEmpty()) return;
    m_windowListItems << mnuWindow->addSeparator();
    int number = 1;
    for (QMdiSubWindow* child : children) {
        QAction* item =
            mnuWindow->addAction(QStringLiteral("&%1 %2").arg(number++).arg(child->windowTitle()));
        item->setCheckable(true);
        item->setChecked(child == area->activeSubWindow());
        QPointer<QMdiSubWindow> target(child);
        connect(item, &QAction::triggered, area, [area, target] {
            if (target) area->setActiveSubWindow(target);
        });
        m_windowListItems << item;
    }
}

void ChildForm::createHelpMenu() {
    mnuHelp = new QMenu(QStringLiteral("&Help"), this);
    mnuContents = mnuHelp->addAction(QStringLiteral("&Contents"));
    mnuContents->setProperty("helpContext", 1);
    mnuSupport = mnuHelp->addAction(QStringLiteral("&Support"));
    mnuAbout = mnuHelp->addAction(QStringLiteral("&About"));
    onMenuClick(mnuContents, this, [this] { main()->HelpContents(); });
    onMenuClick(mnuSupport, this, [this] { main()->ShowSupport(); });
    onMenuClick(mnuAbout, this, [this] { main()->ShowAbout(); });
}
