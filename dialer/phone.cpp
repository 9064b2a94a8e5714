#include "dialer/phone.h"

#include "app/mainwindow.h"
#include "app/menuitem.h"
#include "modem/modem.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QMenu>

fmPhone::fmPhone(fmCalNst* main, int tag) : ChildForm(main), tag(tag) {
    setWindowTitle(QStringLiteral("Dialer"));
    auto* content = new QWidget;
    txNumber = new QLineEdit(content);
    txNumber->setObjectName(QStringLiteral("txNumber"));
    setWidget(content);

    mnuModem = new QMenu(QStringLiteral("&Modem"), this);
    mnuModem->setProperty("helpContext", 240);
    mnuReceiver = mnuModem->addAction(QStringLiteral("&Pick Up"));
    mnuReceiver->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    mnuSpeaker = mnuModem->addAction(QStringLiteral("&Speaker"));
    mnuSpeaker->setCheckable(true);
    mnuSpeaker->setChecked(true);
    addAction(mnuReceiver);
    onMenuClick(mnuReceiver, this, [this] { ToggleHook(*this->main()); });
    onMenuClick(mnuSpeaker, this, [this] { ToggleSpeaker(*this->main()); });
}

void fmPhone::Form_Load() {
    main()->dialerLoadFailed = false;
    mnuSpeaker->setChecked(main()->speakerOn);
    main()->ShowDialerToolbar(true);
    if (tag < main()->dialerStates.size()) main()->dialerStates[tag] = DialerState{false, false};
    SendModemCommand(*main(), main()->initString);
}

QList<QMenu*> fmPhone::formMenus() const { return {mnuModem}; }

void fmPhone::Form_Activate() {
    mnuSpeaker->setChecked(main()->speakerOn);
    main()->ShowDialerToolbar(true);
    mnuReceiver->setText(main()->hookState == OffHook ? QStringLiteral("&Hang Up")
                                                      : QStringLiteral("&Pick Up"));
}

void fmPhone::closeEvent(QCloseEvent* e) {
    if (tag >= 0 && tag < main()->dialerStates.size()) main()->dialerStates[tag].Free = true;
    if (!main()->AnyDialersLeft()) main()->ShowDialerToolbar(false);
    e->accept();
}
