#include "editor/service.h"

#include "app/mainwindow.h"

#include <QMdiArea>

fmService::fmService(fmCalNst* main) : ChildForm(main) { setWindowTitle(QStringLiteral("Services")); }

void fmService::Form_Load() {}

fmService* fmCalNst::ShowServiceEditor(Qt::WindowStates state) {
    if (!serviceEditor) {
        serviceEditor = new fmService(this);
        addChild(serviceEditor);
        serviceEditor->Form_Load();
    }
    serviceEditor->setWindowState(state);
    serviceEditor->show();
    mdiArea->setActiveSubWindow(serviceEditor);
    return serviceEditor;
}
