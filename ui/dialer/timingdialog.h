#pragma once
// fmTiming (Options > Timing): how long the dialer waits, when it goes straight to an entry,
// before the first choice and between choices, for one service. The waits are kept in
// CalNst.ini under the phone file's name (dialer/gostraight.h says how).
#include "core/gostraight.h"

#include <QDialog>
#include <QString>

class MainFrame;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

// The waits CalNst.ini holds for a phone file; the defaults when it holds none.
ServiceTiming ReadServiceTiming(const MainFrame& main, const QString& phoneFileName);
// Keeps them; false when the settings file could not be written.
bool WriteServiceTiming(MainFrame& main, const QString& phoneFileName, const ServiceTiming& timing);

class fmTiming : public QDialog {
    Q_OBJECT
public:
    fmTiming(const QString& service, const QString& phoneFileName, const ServiceTiming& timing,
             QWidget* parent = nullptr);

    // The waits as set now, within their bounds.
    ServiceTiming timing() const;
    void setTiming(const ServiceTiming& timing);

    QLabel* serviceLabel() const { return lblService; }
    QDoubleSpinBox* firstWaitBox() const { return spFirst; }
    QDoubleSpinBox* betweenWaitBox() const { return spBetween; }
    QPushButton* defaultsButton() const { return btDefaults; }
    QDialogButtonBox* buttonBox() const { return buttons; }

private:
    QLabel* lblService = nullptr;
    QDoubleSpinBox* spFirst = nullptr;
    QDoubleSpinBox* spBetween = nullptr;
    QPushButton* btDefaults = nullptr;
    QDialogButtonBox* buttons = nullptr;
};
