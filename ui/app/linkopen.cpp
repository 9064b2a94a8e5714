/*
 * Turns a phone link into a dialer showing a service or a number. The link is read first, and a
 * bad one ends in a message; then the number is looked up, a dialer is found or loaded, and the
 * service is selected or the number filled in. The dialer is held in a QPointer and tested again
 * after steps during which it may close.
 */
#include "ui/app/linkopen.h"

#include "ui/app/mainwindow.h"
#include "ui/dialer/phone.h"
#include "core/phonelink.h"
#include "line/line.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>

namespace {

// Null makes the caller load a new dialer, which during a call leaves the open ones as they are.
fmPhone* dialerForLink(fmCalNst& frame) {
    if (frame.line().isOffHook()) return nullptr;
    if (fmPhone* active = frame.activeDialer()) return active;
    for (const QPointer<fmPhone>& dialer : frame.dialerWindows())
        if (dialer) return dialer;
    return nullptr;
}

} // namespace

fmPhone* OpenPhoneLink(fmCalNst& frame, const QString& link) {
    // Letters pass as in a phone file's number with the shipped keypad table.
    ConversionTable keypad;
    LoadConversionTable(QStringLiteral("standard.abc"), keypad, nullptr);
    const PhoneLink read = ReadPhoneLink(link, keypad);
    if (!read.ok()) {
        frame.MsgBox(read.problem, MsgButtons::Ok, MsgIcon::Exclamation);
        return nullptr;
    }
    NumberMatchRules rules;
    rules.countryCode =
        frame.ReadIniString(QStringLiteral("Modem"), QStringLiteral("CountryCode"), QString())
            .trimmed();
    rules.dialPrefix = frame.dialPrefix();
    const QString fileName = FindServiceForNumber(read.number, rules);

    QPointer<fmPhone> dialer = dialerForLink(frame);
    if (!dialer) {
        // Set before loading, since the new dialer reads it as it loads.
        frame.setFileToOpen(fileName.isEmpty() ? QStringLiteral("*.svm") : fileName);
        dialer = frame.LoadDialerWindow(frame.FindFreeDialerSlot());
        if (!dialer) return nullptr;
        if (frame.dialerLoadFailed()) {
            dialer->close();
            return nullptr;
        }
    }
    // A service that cannot be selected falls back to the plain number.
    if (fileName.isEmpty() || !dialer->selectService(fileName)) {
        if (!dialer) return nullptr;
        dialer->controls().txNumber->setText(LinkNumberToDial(read.number, rules));
    }
    if (!dialer) return nullptr;
    if (QMdiArea* area = dialer->mdiArea()) area->setActiveSubWindow(dialer);
    dialer->controls().txNumber->setFocus();
    return dialer;
}
