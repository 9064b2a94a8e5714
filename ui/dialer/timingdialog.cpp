/*
 * Turns a ServiceTiming into two boxes of seconds and back, and into one settings string per phone
 * file and back. The free functions do the reading and writing. The dialog touches no settings
 * itself, so a changed wait is kept only if the code that opens it takes timing() and hands it to
 * WriteServiceTiming. Waits are milliseconds outside the boxes and are bounded both on the way in
 * and on the way out.
 */
#include "ui/dialer/timingdialog.h"

#include "ui/shell/dialogframe.h"
#include "ui/shell/helpcontexts.h"
#include "ui/shell/mainframe.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
using std::chrono::milliseconds;

// The limits come in milliseconds and are shown as seconds. Two decimals make 10 ms the finest
// step the box holds: 1234 ms, if within the limits, shows as 1.23 and reads back as 1230.
QDoubleSpinBox* secondsBox(QWidget* parent, const char* name, milliseconds min, milliseconds max) {
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setDecimals(2);
    box->setSingleStep(0.5);
    box->setRange(double(min.count()) / 1000.0, double(max.count()) / 1000.0);
    box->setSuffix(QStringLiteral(" s"));
    return box;
}

// Rounds instead of truncating, as a product such as 1149.9999 would otherwise lose a whole
// millisecond.
milliseconds fromSeconds(double seconds) {
    return milliseconds(qint64(std::llround(seconds * 1000.0)));
}
} // namespace

ServiceTiming ReadServiceTiming(const MainFrame& main, const QString& phoneFileName) {
    const QString key = TimingKey(phoneFileName);
    if (key.isEmpty()) return {};
    return ParseServiceTiming(main.ReadIniString(TimingSection(), key, QString()));
}

// A phone file name that gives no key returns false before anything is written, just as a failed
// write does.
bool WriteServiceTiming(MainFrame& main, const QString& phoneFileName,
                        const ServiceTiming& timing) {
    const QString key = TimingKey(phoneFileName);
    return !key.isEmpty() && main.WriteIniString(TimingSection(), key, FormatServiceTiming(timing));
}

fmTiming::fmTiming(const QString& service, const QString& phoneFileName,
                   const ServiceTiming& timing, QWidget* parent)
    : QDialog(parent) {
    UseDialogFrame(this);
    setObjectName(QStringLiteral("fmTiming"));
    setWindowTitle(QStringLiteral("Timing"));
    // Without a topic of its own F1 would find the dialer's, which leads it.
    setProperty("helpContext", HelpContext::Timing);
    // Both texts go into one arg() call, so a "%2" inside a service name stays as it is. Without a
    // service name the file name stands in both places.
    lblService = new QLabel(QStringLiteral("Waits of %1 (%2) when going straight to an entry")
                                .arg(service.isEmpty() ? phoneFileName : service, phoneFileName),
                            this);
    // Keeps markup characters in a service name from being read as rich text.
    lblService->setTextFormat(Qt::PlainText);
    lblService->setWordWrap(true);
    spFirst = secondsBox(this, "spFirst", MinFirstDelay, MaxFirstDelay);
    spBetween = secondsBox(this, "spBetween", MinBetweenDelay, MaxBetweenDelay);
    auto* note = new QLabel(QStringLiteral("The first wait counts from the moment the call is "
                                           "answered, each next one from the moment the last "
                                           "choice went out."),
                            this);
    note->setWordWrap(true);

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btDefaults = buttons->addButton(QStringLiteral("&Defaults"), QDialogButtonBox::ResetRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Only refills the boxes: the dialog stays open, and Cancel still discards the change.
    connect(btDefaults, &QPushButton::clicked, this, [this] { setTiming(ServiceTiming()); });

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Before the &first choice:"), spFirst);
    form->addRow(QStringLiteral("&Between choices:"), spBetween);
    auto* column = new QVBoxLayout(this);
    column->addWidget(lblService);
    column->addLayout(form);
    column->addWidget(note);
    column->addWidget(buttons);
    column->setSizeConstraint(QLayout::SetFixedSize); // nothing in it gains from more room
    setTiming(timing);
}

ServiceTiming fmTiming::timing() const {
    return BoundedServiceTiming({fromSeconds(spFirst->value()), fromSeconds(spBetween->value())});
}

void fmTiming::setTiming(const ServiceTiming& timing) {
    const ServiceTiming t = BoundedServiceTiming(timing);
    spFirst->setValue(double(t.firstDelay.count()) / 1000.0);
    spBetween->setValue(double(t.betweenDelay.count()) / 1000.0);
}
