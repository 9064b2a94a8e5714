#pragma once
// fmCommSettings: the modem setup dialog. It works on the line's modem values directly:
// every choice takes effect in memory at once, a chosen port is opened at once, and the
// [Modem] section of the settings file is written when the dialog closes, however it closes.
// A line setting is typed as the user types it; one that cannot be stored is named beside its
// box, and OK does not close while there is one.
// The Line choice (voice modem, sound card, cellular modem) switches the line at once and is
// stored at once in [Line], with the cellular modem chosen from ModemManager's voice modems.
#include <QDialog>
#include <QList>

enum class LineField;

class MainFrame;
class MmClient;
class ModemLine;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class fmCommSettings : public QDialog {
    Q_OBJECT
public:
    explicit fmCommSettings(MainFrame* main);

    // Fills the lists afresh and chooses the stored values; each choice runs its handler as
    // if the user had made it (so the port is closed and reopened on its current number).
    void Form_Load();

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
    // "Voice modem", "Sound card", "Cellular modem (ModemManager)".
    QComboBox* cbLine = nullptr;
    QLabel* lblCellModem = nullptr;
    // ModemManager's voice modems ("Acme Cell 0, +15550000"), each with its equipment
    // identifier as data; while none is listed the box says why.
    QComboBox* cbCellModem = nullptr;

    // The handlers of a chosen list entry.
    void cbCommPort_Click();
    void cbBaud_Click();
    void cbDataBits_Click();
    void cbParity_Click();
    void cbStopBits_Click();
    void cbLine_Click();
    void cbCellModem_Click();

public slots:
    void done(int result) override;

private:
    struct Field {
        LineField field;
        QComboBox* box;
        QLabel* label;
    };
    void createControls();
    QLabel* makeProblemLabel(QComboBox* box, const char* name, int top, LineField field);
    bool showFieldProblem(const Field& f, bool strict);
    bool lineFieldsStorable();
    bool showCountryCodeProblem();
    void createLineControls();
    void loadLineChoice();
    // Asks ModemManager for its voice modems; the list fills in when it answers.
    void listCellularModems();
    void Form_Unload();
    MainFrame* m_main;
    ModemLine* m_line;
    bool m_unloaded = false;
    QString m_loadedCountryCode;
    MmClient* m_modems = nullptr;
    QList<Field> m_fields;
};
