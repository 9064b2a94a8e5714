#pragma once
// The controls of the modem setup dialog, as the dialog makes them (commdlg.cpp). The dialog
// keeps them; tests reach them through fmCommSettings::controls().
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

struct CommControls {
    QPushButton* btnOK = nullptr;
    QLabel* lblConnector = nullptr;
    QComboBox* cbCommPort = nullptr;
    QLabel* lblBaud = nullptr;
    QComboBox* cbBaud = nullptr;
    QLabel* lblBits = nullptr;
    QComboBox* cbDataBits = nullptr;
    QLabel* lblParity = nullptr;
    QComboBox* cbParity = nullptr;
    QLabel* lblStopBits = nullptr;
    QComboBox* cbStopBits = nullptr;
    // Beside the four line settings: why the text typed there cannot be stored (the whole
    // reason in the tool tip); hidden while it can.
    QLabel* lblBaudProblem = nullptr;
    QLabel* lblBitsProblem = nullptr;
    QLabel* lblParityProblem = nullptr;
    QLabel* lblStopBitsProblem = nullptr;
    QLabel* lblInitStr = nullptr;
    QLineEdit* txtInitStr = nullptr;
    QLabel* lblDialPrefix = nullptr;
    QLineEdit* txtDialPrefix = nullptr;
    // The line's own country code, 1 to 3 digits or none: a link's leading + and this code
    // stand for no digits at all when a link's number is matched with a phone file's.
    QLabel* lblCountryCode = nullptr;
    QLineEdit* txtCountryCode = nullptr;
    QLabel* lblCountryCodeProblem = nullptr;
    QLabel* lblLine = nullptr;
    // One entry per kind of line, as the table of line kinds names them.
    QComboBox* cbLine = nullptr;
    QLabel* lblCellModem = nullptr;
    // ModemManager's voice modems ("Acme Cell 0, +15550000"), each with its equipment
    // identifier as data; while none is listed the box says why.
    QComboBox* cbCellModem = nullptr;

    // The SIP account, shown only while the SIP line is chosen.
    QLabel* lblSipAccount = nullptr;
    QLineEdit* txtSipAccount = nullptr;
    QLabel* lblSipAccountProblem = nullptr;
    QLabel* lblSipProxy = nullptr;
    QLineEdit* txtSipProxy = nullptr;
    QCheckBox* chkSipRegister = nullptr;
    QLabel* lblSipAuthUser = nullptr;
    QLineEdit* txtSipAuthUser = nullptr;
    QLabel* lblSipDtmf = nullptr;
    QComboBox* cbSipDtmf = nullptr;
    QLabel* lblSipPassword = nullptr;
    QLineEdit* txtSipPassword = nullptr;
    QLabel* lblSipRegistrationCaption = nullptr;
    QLabel* lblSipRegistration = nullptr;
};
