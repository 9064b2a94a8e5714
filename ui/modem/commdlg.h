#pragma once
// fmCommSettings: the modem setup dialog. It works on the line's modem values directly:
// every choice takes effect in memory at once, a chosen port is opened at once, and the
// [Modem] section of the settings file is written when the dialog closes, however it closes.
// A line setting is typed as the user types it; one that cannot be stored is named beside its
// box, and OK does not close while there is one.
// The Line choice (voice modem, sound card, cellular modem, SIP account) switches the line at
// once and is stored at once in [Line], with the cellular modem chosen from ModemManager's
// voice modems. The SIP account's fields show below it while that line is chosen; they are
// stored in [SIP] as each is finished, and its password only in the secret store.
#include "line/sip/sipline.h"
#include "ui/modem/commcontrols.h"

#include <QDialog>
#include <QList>
#include <QPointer>

enum class LineField;

class MainFrame;
struct SecretAnswer;
class MmClient;
class ModemLine;
class QComboBox;
class QLabel;

class fmCommSettings : public QDialog {
    Q_OBJECT
public:
    explicit fmCommSettings(MainFrame* main);

    // Fills the lists afresh and chooses the stored values; each choice runs its handler as
    // if the user had made it (so the port is closed and reopened on its current number).
    void Form_Load();

    // The dialog's controls, for tests and tools to read and drive.
    const CommControls& controls() const { return m_ui; }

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
    CommControls m_ui;

    // ---- the SIP account ----
    void createSipControls();
    void loadSipSettings();
    // Shows the SIP fields (and makes room for them) only while the SIP line is chosen.
    void showSipPage(bool shown);
    // Why the typed account cannot be stored, beside it; strict at OK and when the box is
    // left, where an unfinished address counts too.
    bool showSipAccountProblem(bool strict);
    // Writes each SIP field that differs from what is stored and can be stored.
    bool storeSipFields();
    void storeSipPassword();
    void showPasswordPlace(const SecretAnswer& answer);
    void followSipLine();
    void showRegistration(SipRegistration state);
    QString sipAccountKey() const;

    SipSettings m_storedSip;
    // The SIP line was chosen while no account could be stored: it is taken once one is.
    bool m_sipPending = false;
    // A [SIP] value was written since the dialog opened: the line in use opens again on it.
    bool m_sipChanged = false;
    QPointer<SipLine> m_sipLine;
};
