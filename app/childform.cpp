/*
 * Sets up a parentless MDI child that is deleted on close; no menu gives help context 0.
 */
#include "app/childform.h"

#include "app/mainwindow.h"

#include <QMenu>

ChildForm::ChildForm(fmCalNst* main) : QMdiSubWindow(nullptr), m_main(main) {
    setAttribute(Qt::WA_DeleteOnClose);
}

int ChildForm::helpContextOf(const QMenu* menu) const {
    return menu ? menu->property("helpContext").toInt() : 0;
}
