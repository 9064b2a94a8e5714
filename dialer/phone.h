#pragma once
// fmPhone: a dialer window. (Being built out: this is the part the modem layer relies on.)
#include "app/childform.h"

class QLineEdit;
class QMenu;
class QAction;

class fmPhone : public ChildForm {
    Q_OBJECT
public:
    fmPhone(fmCalNst* main, int tag);
    // Loading: runs once the window has been added to the main window.
    void Form_Load();
    QList<QMenu*> formMenus() const override;
    void Form_Activate() override;
    QAction* toolbarItem() const override { return mnuToolbar; }

    int tag;
    QLineEdit* txNumber = nullptr;
    QMenu* mnuModem = nullptr;
    QAction* mnuReceiver = nullptr;
    QAction* mnuSpeaker = nullptr;
    QAction* mnuToolbar = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;
};
