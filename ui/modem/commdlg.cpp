#include "ui/modem/commdlg.h"

#include "ui/shell/sippassword.h"
#include "line/linekinds.h"
#include "line/cellular/mmclient.h"
#include "line/modem/modemline.h"
#include "ui/desktop/dialogs.h"
#include "core/linesettings.h"
#include "core/profilefile.h"
#include "platform/secretstore.h"
#include "platform/serialcontrol.h"
#include "ui/shell/dialogframe.h"
#include "ui/shell/mainframe.h"
#include "ui/shell/twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include <iterator>

namespace {
constexpr int DialogWidth = 4875, DialogHeight = 4095;
constexpr int CountryCodeTop = 3000, LineTop = 3360, CellModemTop = 3720;
// The SIP account's rows, below the cellular modem's; the dialog grows to hold them.
// The account's reason has two lines under it: the parser's reasons are whole sentences.
constexpr int SipAccountTop = 4080, SipAccountProblemTop = 4380, SipAccountProblemHeight = 420,
              SipProxyTop = 4860, SipRegisterTop = 5220, SipAuthUserTop = 5580, SipDtmfTop = 5940,
              SipPasswordTop = 6300, SipRegistrationTop = 6660, SipDialogHeight = 7035;
// The captions' column is as wide as the longest, "Country code"; the boxes end where they did.
constexpr int LabelLeft = 240, LabelWidth = 1110, LabelHeight = 255;
constexpr int ListLeft = 1380, ListWidth = 1635, ListHeight = 300;
constexpr int TextWidth = 3315, TextHeight = 285;
constexpr int ProblemLeft = 3090, ProblemWidth = 1710, ProblemHeight = 255;

const QString Section = QStringLiteral("Modem");
const QString SipSection = QStringLiteral("SIP");

// The touch-tone ways of the SIP line, as the list shows them and [SIP] Dtmf= keeps them.
struct DtmfRow {
    SipConfig::Dtmf dtmf;
    const char* word;
    const char* caption;
};
constexpr DtmfRow DtmfRows[] = {
    {SipConfig::Dtmf::Rtp, "rtp", "Telephone events (RFC 4733)"},
    {SipConfig::Dtmf::Info, "info", "SIP INFO messages"},
    {SipConfig::Dtmf::Inband, "inband", "Tones in the audio"},
};

QString dtmfWord(SipConfig::Dtmf dtmf) {
    for (const DtmfRow& row : DtmfRows)
        if (row.dtmf == dtmf) return QLatin1String(row.word);
    return QStringLiteral("rtp");
}

// Why the typed account cannot be stored, or nothing; an empty box is no account yet, which
// only OK and a chosen SIP line ask about.
QString sipAccountProblem(const QString& text, bool strict) {
    const QString account = text.trimmed();
    if (account.isEmpty())
        return strict ? QStringLiteral("Enter the SIP account, such as sip:me@sip.example.net")
                      : QString();
    QString why;
    SipAccount parsed;
    if (ParseSipAccount(account, &parsed, &why)) return QString();
    return why.isEmpty()
               ? QStringLiteral("The SIP account \"%1\" is not sip:user@host").arg(account)
               : why;
}

void setProblemColour(QLabel* label) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0xb0, 0, 0));
    label->setPalette(palette);
}

// The entry the user has chosen, or -1: text typed into the box over a chosen entry leaves
// no entry chosen, as it does in a list box with an edit part.
int chosenEntry(const QComboBox* box) {
    const int index = box->currentIndex();
    return index >= 0 && box->currentText() == box->itemText(index) ? index : -1;
}

// Enter in a list's text part would count as choosing the entry typed there; typing chooses
// nothing, so the key goes on to the dialog (its default button) instead.
class TypedEnterFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                e->ignore();
                return true;
            }
        }
        return QObject::eventFilter(watched, e);
    }
};

// What the label beside a line setting's box says while the typed text is no value the dialog
// may store: the values it takes, short enough for the room beside the box. The whole reason
// is the label's tool tip.
QString allowedValues(LineField field) {
    switch (field) {
    case LineField::Baud:
        return QStringLiteral("Use 1 to 4000000");
    case LineField::DataBits:
        return QStringLiteral("Use 5, 6, 7 or 8");
    case LineField::Parity:
        return QStringLiteral("Use N, O, E, M, S");
    case LineField::StopBits:
        return QStringLiteral("Use 1, 1.5 or 2");
    }
    return QString();
}

QComboBox* makeList(QWidget* parent, const char* name, int top) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    // A typed value must stay as typed; completing it to a list entry would change it.
    box->setCompleter(nullptr);
    auto* enter = new TypedEnterFilter(box);
    box->installEventFilter(enter);
    box->lineEdit()->installEventFilter(enter);
    box->setGeometry(twipsRect(ListLeft, top, ListWidth, ListHeight));
    return box;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption, int top,
                  QWidget* buddy) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(twipsRect(LabelLeft, top, LabelWidth, LabelHeight));
    label->setBuddy(buddy);
    return label;
}

QLineEdit* makeText(QWidget* parent, const char* name, int top) {
    auto* text = new QLineEdit(parent);
    text->setObjectName(QLatin1String(name));
    text->setGeometry(twipsRect(ListLeft, top, TextWidth, TextHeight));
    return text;
}

// Why a typed country code cannot be stored, or nothing: it is up to three digits, written
// without the + a number in a link carries before it. None at all is a country code too: a
// link's + then matches nothing but itself.
QString countryCodeProblem(const QString& text) {
    const QString code = text.trimmed();
    bool digits = code.size() <= 3;
    for (const QChar c : code)
        digits = digits && c >= u'0' && c <= u'9';
    if (digits) return QString();
    return QStringLiteral("The country code \"%1\" was not stored: a country code is 1 to 3 "
                          "digits, such as 1 or 44, without a +.")
        .arg(code);
}

// Chooses the entry with this text, or none; a chosen entry then runs its handler.
template <typename Handler> void choose(QComboBox* box, int index, Handler handler) {
    box->setCurrentIndex(index);
    if (index >= 0) handler();
}
} // namespace

fmCommSettings::fmCommSettings(MainFrame* main)
    : QDialog(main->frameWidget()), m_main(main), m_line(qobject_cast<ModemLine*>(main->lineOfKind(LineKind::Modem))) {
    setObjectName(QStringLiteral("fmCommSettings"));
    setWindowTitle(QStringLiteral("Communications"));
    UseDialogFrame(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);
    QFont face(QStringLiteral("Arial"), 8);
    face.setStyleHint(QFont::SansSerif);
    setFont(face);
    // The size is that of the client area, so every control keeps its place inside it.
    setFixedSize(twipsSize(DialogWidth, DialogHeight));
    createControls();
}

void fmCommSettings::createControls() {
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(twipsRect(3240, 360, 1335, 375));
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (lineFieldsStorable()) close();
    });

    cbCommPort = makeList(this, "cbCommPort", 360);
    cbBaud = makeList(this, "cbBaud", 720);
    cbDataBits = makeList(this, "cbDataBits", 1080);
    cbParity = makeList(this, "cbParity", 1440);
    cbStopBits = makeList(this, "cbStopBits", 1800);
    lblBaudProblem = makeProblemLabel(cbBaud, "lblBaudProblem", 720, LineField::Baud);
    lblBitsProblem = makeProblemLabel(cbDataBits, "lblBitsProblem", 1080, LineField::DataBits);
    lblParityProblem = makeProblemLabel(cbParity, "lblParityProblem", 1440, LineField::Parity);
    lblStopBitsProblem =
        makeProblemLabel(cbStopBits, "lblStopBitsProblem", 1800, LineField::StopBits);
    txtInitStr = makeText(this, "txtInitStr", 2280);
    txtDialPrefix = makeText(this, "txtDialPrefix", 2640);
    txtCountryCode = makeText(this, "txtCountryCode", CountryCodeTop);
    txtCountryCode->resize(twipsSize(ListWidth, TextHeight));
    txtCountryCode->setMaxLength(32); // room to see a wrong value whole, not to store one
    lblCountryCodeProblem = new QLabel(this);
    lblCountryCodeProblem->setObjectName(QStringLiteral("lblCountryCodeProblem"));
    lblCountryCodeProblem->setGeometry(
        twipsRect(ProblemLeft, CountryCodeTop + 30, ProblemWidth, ProblemHeight));
    {
        QPalette palette = lblCountryCodeProblem->palette();
        palette.setColor(QPalette::WindowText, QColor(0xb0, 0, 0));
        lblCountryCodeProblem->setPalette(palette);
    }
    lblCountryCodeProblem->hide();

    lblConnector = makeLabel(this, "lblConnector", QStringLiteral("&Connector"), 360, cbCommPort);
    lblBaud = makeLabel(this, "lblBaud", QStringLiteral("&Baud"), 720, cbBaud);
    lblBits = makeLabel(this, "lblBits", QStringLiteral("&Data Bits"), 1080, cbDataBits);
    lblParity = makeLabel(this, "lblParity", QStringLiteral("&Parity"), 1440, cbParity);
    lblStopBits = makeLabel(this, "lblStopBits", QStringLiteral("&Stop Bits"), 1800, cbStopBits);
    lblInitStr = makeLabel(this, "lblInitStr", QStringLiteral("&Init Modem"), 2280, txtInitStr);
    lblDialPrefix =
        makeLabel(this, "lblDialPrefix", QStringLiteral("Dial Prefi&x"), 2640, txtDialPrefix);
    lblCountryCode = makeLabel(this, "lblCountryCode", QStringLiteral("Co&untry code"),
                               CountryCodeTop, txtCountryCode);

    createLineControls();
    createSipControls();

    QWidget* order[] = {btnOK,       cbCommPort,    cbBaud,        cbDataBits,     cbParity,
                        cbStopBits,  txtInitStr,    txtDialPrefix, txtCountryCode, cbLine,
                        cbCellModem, txtSipAccount, txtSipProxy,   chkSipRegister, txtSipAuthUser,
                        cbSipDtmf,   txtSipPassword};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(cbCommPort, &QComboBox::activated, this, [this] { cbCommPort_Click(); });
    connect(cbBaud, &QComboBox::activated, this, [this] { cbBaud_Click(); });
    connect(cbDataBits, &QComboBox::activated, this, [this] { cbDataBits_Click(); });
    connect(cbParity, &QComboBox::activated, this, [this] { cbParity_Click(); });
    connect(cbStopBits, &QComboBox::activated, this, [this] { cbStopBits_Click(); });
    connect(txtInitStr, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_line->setInitString(text); });
    connect(txtDialPrefix, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_line->setDialPrefix(text); });
    // Every typed key can only make a wrong code longer, so it is named at once.
    connect(txtCountryCode, &QLineEdit::textChanged, this, [this] { showCountryCodeProblem(); });
}

bool fmCommSettings::showCountryCodeProblem() {
    const QString problem = countryCodeProblem(txtCountryCode->text());
    lblCountryCodeProblem->setText(problem.isEmpty() ? QString()
                                                     : QStringLiteral("Use 1 to 3 digits"));
    lblCountryCodeProblem->setToolTip(problem);
    lblCountryCodeProblem->setAccessibleName(problem);
    txtCountryCode->setAccessibleDescription(problem);
    lblCountryCodeProblem->setVisible(!problem.isEmpty());
    return problem.isEmpty();
}

// Every key typed stays in the box, as typed; a value that cannot be stored is named beside
// the box as soon as no more typing can make it one, so nothing is changed without a word.
QLabel* fmCommSettings::makeProblemLabel(QComboBox* box, const char* name, int top,
                                         LineField field) {
    auto* label = new QLabel(this);
    label->setObjectName(QLatin1String(name));
    // Beside the box's drop-down button, level with its text.
    label->setGeometry(twipsRect(ProblemLeft, top + 30, ProblemWidth, ProblemHeight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0xb0, 0, 0));
    label->setPalette(palette);
    label->hide();
    m_fields.append({field, box, label});
    connect(box->lineEdit(), &QLineEdit::textChanged, label,
            [this, index = m_fields.size() - 1] { showFieldProblem(m_fields[index], false); });
    return label;
}

// Shows or hides the field's label: on the way to a value (nothing typed yet, "1." of 1.5)
// only when asked to be strict, as OK is.
bool fmCommSettings::showFieldProblem(const Field& f, bool strict) {
    const QString text = f.box->currentText();
    QString problem = LineFieldProblem(f.field, text);
    if (text.trimmed().isEmpty() || (!strict && LineFieldUnfinished(f.field, text)))
        problem.clear();
    f.label->setText(problem.isEmpty() ? QString() : allowedValues(f.field));
    f.label->setToolTip(problem);
    f.label->setAccessibleName(problem);
    // A screen reader on the box itself hears it too.
    f.box->setAccessibleDescription(problem);
    f.label->setVisible(!problem.isEmpty());
    return problem.isEmpty();
}

// OK closes only when every line setting typed can be stored; otherwise each one that cannot
// says why beside its box and the first of them takes the focus.
bool fmCommSettings::lineFieldsStorable() {
    QLineEdit* first = nullptr;
    for (const Field& f : m_fields)
        if (!showFieldProblem(f, true) && !first) first = f.box->lineEdit();
    if (!showCountryCodeProblem() && !first) first = txtCountryCode;
    if (!txtSipAccount->isHidden() && !showSipAccountProblem(true) && !first) first = txtSipAccount;
    if (!first) return true;
    first->setFocus();
    first->selectAll();
    return false;
}

void fmCommSettings::Form_Load() {
    cbBaud->clear();
    cbBaud->addItems({QStringLiteral("300"), QStringLiteral("600"), QStringLiteral("1200"),
                      QStringLiteral("2400"), QStringLiteral("4800"), QStringLiteral("9600"),
                      QStringLiteral("19200")});
    choose(cbBaud, cbBaud->findText(QString::number(m_line->settings().baudRate)), [this] { cbBaud_Click(); });

    cbDataBits->clear();
    cbDataBits->addItems(
        {QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")});
    choose(cbDataBits, cbDataBits->findText(QString::number(m_line->settings().dataBits)),
           [this] { cbDataBits_Click(); });

    cbStopBits->clear();
    cbStopBits->addItems({QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2")});
    choose(cbStopBits, cbStopBits->findText(m_line->settings().stopBits), [this] { cbStopBits_Click(); });

    cbParity->clear();
    cbParity->addItems({QStringLiteral("None"), QStringLiteral("Odd"), QStringLiteral("Even"),
                        QStringLiteral("Mark"), QStringLiteral("Space")});
    int parityEntry = -1;
    const QString letter = m_line->settings().parity.toUpper();
    for (int i = 0; i < cbParity->count() && letter.size() == 1; ++i)
        if (cbParity->itemText(i).startsWith(letter)) parityEntry = i;
    choose(cbParity, parityEntry, [this] { cbParity_Click(); });

    cbCommPort->clear();
    for (int port = 1; port <= 4; ++port)
        cbCommPort->addItem(QStringLiteral("Com%1:").arg(port), port);
    choose(cbCommPort, cbCommPort->findData(m_line->settings().commPort), [this] { cbCommPort_Click(); });

    txtInitStr->setText(m_line->settings().initString);
    txtDialPrefix->setText(m_line->settings().dialPrefix);
    m_loadedCountryCode =
        m_main->ReadIniString(Section, QStringLiteral("CountryCode"), QString()).trimmed();
    txtCountryCode->setText(m_loadedCountryCode);
    loadLineChoice();
    loadSipSettings();
}

// ---- the Line choice ----

void fmCommSettings::createLineControls() {
    cbLine = new QComboBox(this);
    cbLine->setObjectName(QStringLiteral("cbLine"));
    cbLine->setGeometry(twipsRect(ListLeft, LineTop, TextWidth, ListHeight));
    for (const LineKindRow& row : LineKinds()) cbLine->addItem(row.caption, int(row.kind));
    lblLine = makeLabel(this, "lblLine", QStringLiteral("&Line"), LineTop, cbLine);

    cbCellModem = new QComboBox(this);
    cbCellModem->setObjectName(QStringLiteral("cbCellModem"));
    cbCellModem->setGeometry(twipsRect(ListLeft, CellModemTop, TextWidth, ListHeight));
    lblCellModem =
        makeLabel(this, "lblCellModem", QStringLiteral("Cell &modem"), CellModemTop, cbCellModem);

    connect(cbLine, &QComboBox::activated, this, [this] { cbLine_Click(); });
    connect(cbCellModem, &QComboBox::activated, this, [this] { cbCellModem_Click(); });
}

void fmCommSettings::loadLineChoice() {
    const LineKind kind = m_main->lineKind();
    cbLine->setCurrentIndex(cbLine->findData(int(kind)));
    const bool cellular = kind == LineKind::ModemManager;
    cbCellModem->setEnabled(cellular);
    lblCellModem->setEnabled(cellular);
    if (cellular) listCellularModems();
}

// The new line is taken at once, the old one hung up first (the frame sees to both). The SIP
// line waits for an account it can call from: opened without one it would only fail.
void fmCommSettings::cbLine_Click() {
    const QVariant data = cbLine->currentData();
    if (!data.isValid()) return;
    const auto kind = static_cast<LineKind>(data.toInt());
    showSipPage(kind == LineKind::Sip);
    const bool cellular = kind == LineKind::ModemManager;
    cbCellModem->setEnabled(cellular);
    lblCellModem->setEnabled(cellular);
    m_sipPending = false;
    if (kind == LineKind::Sip) {
        storeSipFields();
        if (!sipAccountProblem(m_storedSip.account, true).isEmpty()) {
            m_sipPending = true;
            showSipAccountProblem(true);
            txtSipAccount->setFocus();
            return;
        }
    }
    m_main->setLineKind(kind);
    // The line just opened reads what is stored.
    if (kind == LineKind::Sip) m_sipChanged = false;
    followSipLine();
    if (cellular) listCellularModems();
}

void fmCommSettings::cbCellModem_Click() {
    const QVariant id = cbCellModem->currentData();
    if (id.isValid()) m_main->setCellularModem(id.toString());
}

void fmCommSettings::listCellularModems() {
    if (!m_modems) {
        m_modems = new MmClient(*m_main->platform().clock, QDBusConnection::systemBus(), this);
        connect(m_modems, &MmClient::modemsListed, this,
                [this](const QList<MmModem>& modems, const QString& problem) {
                    cbCellModem->clear();
                    cbCellModem->setPlaceholderText(problem);
                    cbCellModem->setToolTip(problem);
                    for (const MmModem& m : modems) {
                        QStringList parts{m.manufacturer, m.model};
                        parts.removeAll(QString());
                        QString text = parts.join(QLatin1Char(' '));
                        if (!m.ownNumbers.isEmpty())
                            text += QStringLiteral(", ") + m.ownNumbers.join(QStringLiteral(", "));
                        cbCellModem->addItem(text, m.equipmentId);
                    }
                    // The remembered modem, or the first, which is the one called with while
                    // none is remembered. A remembered modem that is not connected stays
                    // remembered.
                    const QString chosen = m_main->cellularModem();
                    const int index = chosen.isEmpty() ? 0 : cbCellModem->findData(chosen);
                    cbCellModem->setCurrentIndex(modems.isEmpty() ? -1 : index);
                    if (index < 0 && !modems.isEmpty())
                        cbCellModem->setPlaceholderText(
                            QStringLiteral("The modem %1 is not connected").arg(chosen));
                });
    }
    cbCellModem->setPlaceholderText(QStringLiteral("Asking ModemManager..."));
    m_modems->listModems();
}

// A new port is used at once: the old one is let go first, since the control takes a new
// number only while closed. A call in progress is not hung up here; the line state stays.
void fmCommSettings::cbCommPort_Click() {
    const int entry = chosenEntry(cbCommPort);
    if (!m_line || !m_line->comm() || entry < 0) return;
    // Another line is in use: the port is only remembered, and opened when the modem is chosen.
    if (m_main->lineKind() != LineKind::Modem) {
        ModemSettings s = m_line->settings();
        s.commPort = cbCommPort->itemData(entry).toInt();
        m_line->setSettings(s);
        return;
    }
    const CommError error = m_line->choosePort(cbCommPort->itemData(entry).toInt());
    if (error == CommError::DeviceUnavailable)
        m_main->MsgBox(QStringLiteral("Com %1 is not available. Please select another port")
                           .arg(m_line->settings().commPort),
                       MsgButtons::Ok, MsgIcon::Stop, AppTitle);
}

void fmCommSettings::cbBaud_Click() {
    ModemSettings s = m_line->settings();
    s.baudRate = cbBaud->currentText().trimmed().toInt();
    m_line->setSettings(s);
}

void fmCommSettings::cbDataBits_Click() {
    ModemSettings s = m_line->settings();
    s.dataBits = cbDataBits->currentText().trimmed().toInt();
    m_line->setSettings(s);
}

void fmCommSettings::cbParity_Click() {
    ModemSettings s = m_line->settings();
    s.parity = cbParity->currentText().left(1);
    m_line->setSettings(s);
}

void fmCommSettings::cbStopBits_Click() {
    ModemSettings s = m_line->settings();
    s.stopBits = cbStopBits->currentText();
    m_line->setSettings(s);
}

void fmCommSettings::done(int result) {
    Form_Unload();
    QDialog::done(result);
    deleteLater();
}

// However the dialog closes (OK, the close box, Escape, the program ending), the [Modem]
// values are written once, in this order. A port typed rather than chosen is not written: only
// 1 to 4 may ever be stored. A line setting left empty keeps the stored value; one that is no
// value the port can take (OK does not close on one; the other ways do) keeps it too, and the
// dialog says why, so that the next start does not find settings the port refuses.
void fmCommSettings::Form_Unload() {
    if (m_unloaded) return;
    m_unloaded = true;
    // A write the settings file refuses (a file that is no settings file, a full disk) must not
    // go unnoticed: the user would find the old settings at the next start.
    bool saved = true;
    const auto write = [&](const QString& key, const QString& value) {
        saved = m_main->WriteIniString(Section, key, value) && saved;
    };
    const int port = chosenEntry(cbCommPort);
    if (port >= 0)
        write(QStringLiteral("CommPort"), QString::number(cbCommPort->itemData(port).toInt()));
    QStringList refused;
    const auto store = [&](LineField field, const QString& key, const QComboBox* box) {
        QString text = box->currentText().trimmed();
        if (text.isEmpty()) return;
        const QString problem = LineFieldProblem(field, text);
        if (!problem.isEmpty()) return refused.append(problem);
        if (field == LineField::Parity) text = text.left(1).toUpper();
        write(key, text);
    };
    store(LineField::Baud, QStringLiteral("Baud"), cbBaud);
    store(LineField::DataBits, QStringLiteral("DataBits"), cbDataBits);
    store(LineField::Parity, QStringLiteral("Parity"), cbParity);
    store(LineField::StopBits, QStringLiteral("StopBits"), cbStopBits);
    write(QStringLiteral("InitStr"), m_line->settings().initString);
    write(QStringLiteral("Prefix"), m_line->settings().dialPrefix);
    // Written only when typed: empty is a code too (none), and a wrong one keeps the stored
    // code, as a line setting does.
    const QString code = txtCountryCode->text().trimmed();
    if (code != m_loadedCountryCode) {
        if (const QString problem = countryCodeProblem(code); problem.isEmpty())
            write(QStringLiteral("CountryCode"), code);
        else
            refused.append(problem);
    }
    saved = storeSipFields() && saved;
    storeSipPassword();
    // The line in use takes the new account at once, unless a call is on it: then the next
    // opening does.
    if (m_sipChanged && m_sipLine && m_main->lineKind() == LineKind::Sip &&
        !m_sipLine->isOffHook() && m_sipLine->callState() != CallState::Dialing) {
        m_sipLine->close();
        m_sipLine->open();
    }
    if (m_sipPending)
        refused.append(QStringLiteral("The SIP line was not chosen: it needs a SIP account "
                                      "(sip:user@host) to call from."));
    // Still in the box: there was no account to keep it for.
    if (!txtSipPassword->text().isEmpty()) {
        txtSipPassword->clear();
        refused.append(QStringLiteral("The SIP password was not kept: it needs a SIP account "
                                      "(sip:user@host) to belong to."));
    }
    if (!saved) {
        const ProfileFile* ini = m_main->platform().ini;
        const QString why = ini && !ini->problem().isEmpty()
                                ? ini->problem()
                                : QStringLiteral("there is no settings file");
        refused.append(QStringLiteral("The modem settings could not be saved: %1.").arg(why));
    }
    if (!refused.isEmpty())
        m_main->MsgBox(refused.join(u'\n'), MsgButtons::Ok, MsgIcon::Exclamation, AppTitle);
}

// ---- the SIP account ----

void fmCommSettings::createSipControls() {
    txtSipAccount = makeText(this, "txtSipAccount", SipAccountTop);
    txtSipAccount->setPlaceholderText(QStringLiteral("sip:user@host"));
    lblSipAccountProblem = new QLabel(this);
    lblSipAccountProblem->setObjectName(QStringLiteral("lblSipAccountProblem"));
    lblSipAccountProblem->setGeometry(
        twipsRect(ListLeft, SipAccountProblemTop, TextWidth, SipAccountProblemHeight));
    lblSipAccountProblem->setWordWrap(true);
    lblSipAccountProblem->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setProblemColour(lblSipAccountProblem);
    txtSipProxy = makeText(this, "txtSipProxy", SipProxyTop);
    txtSipProxy->setPlaceholderText(QStringLiteral("none"));
    chkSipRegister = new QCheckBox(QStringLiteral("&Register the account"), this);
    chkSipRegister->setObjectName(QStringLiteral("chkSipRegister"));
    chkSipRegister->setGeometry(twipsRect(ListLeft, SipRegisterTop, TextWidth, LabelHeight + 30));
    txtSipAuthUser = makeText(this, "txtSipAuthUser", SipAuthUserTop);
    cbSipDtmf = new QComboBox(this);
    cbSipDtmf->setObjectName(QStringLiteral("cbSipDtmf"));
    cbSipDtmf->setGeometry(twipsRect(ListLeft, SipDtmfTop, TextWidth, ListHeight));
    for (const DtmfRow& row : DtmfRows)
        cbSipDtmf->addItem(QLatin1String(row.caption), QLatin1String(row.word));
    txtSipPassword = makeText(this, "txtSipPassword", SipPasswordTop);
    txtSipPassword->setEchoMode(QLineEdit::Password);
    txtSipPassword->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                                        Qt::ImhHiddenText);
    lblSipRegistration = new QLabel(this);
    lblSipRegistration->setObjectName(QStringLiteral("lblSipRegistration"));
    lblSipRegistration->setGeometry(
        twipsRect(ListLeft, SipRegistrationTop, TextWidth, LabelHeight));
    lblSipRegistration->setFocusPolicy(Qt::NoFocus);

    lblSipAccount =
        makeLabel(this, "lblSipAccount", QStringLiteral("&Account"), SipAccountTop, txtSipAccount);
    lblSipProxy =
        makeLabel(this, "lblSipProxy", QStringLiteral("Pr&oxy"), SipProxyTop, txtSipProxy);
    lblSipAuthUser = makeLabel(this, "lblSipAuthUser", QStringLiteral("Aut&h user"), SipAuthUserTop,
                               txtSipAuthUser);
    lblSipDtmf = makeLabel(this, "lblSipDtmf", QStringLiteral("D&TMF"), SipDtmfTop, cbSipDtmf);
    lblSipPassword = makeLabel(this, "lblSipPassword", QStringLiteral("Pass&word"), SipPasswordTop,
                               txtSipPassword);
    // A caption for a state to read, not a box to reach: no access key.
    lblSipRegistrationCaption =
        makeLabel(this, "lblSipRegistrationCaption", QStringLiteral("Registration"),
                  SipRegistrationTop, nullptr);
    lblSipRegistration->setAccessibleDescription(QStringLiteral("Registration"));

    // A wrong account is named when the box is left, and no longer as soon as it is right.
    connect(txtSipAccount, &QLineEdit::textChanged, this, [this](const QString& text) {
        SipAccount parsed;
        const bool right = ParseSipAccount(text.trimmed(), &parsed);
        if (right && !lblSipAccountProblem->text().isEmpty()) showSipAccountProblem(false);
        txtSipAuthUser->setPlaceholderText(right ? parsed.user : QString());
    });
    connect(txtSipAccount, &QLineEdit::editingFinished, this, [this] {
        showSipAccountProblem(m_sipPending);
        storeSipFields();
        if (m_sipPending && sipAccountProblem(m_storedSip.account, true).isEmpty()) {
            m_sipPending = false;
            m_main->setLineKind(LineKind::Sip);
            m_sipChanged = false;
            followSipLine();
        }
        // A password typed before the account is the line's now, made or not.
        storeSipPassword();
    });
    for (QLineEdit* text : {txtSipProxy, txtSipAuthUser})
        connect(text, &QLineEdit::editingFinished, this, [this] { storeSipFields(); });
    connect(chkSipRegister, &QCheckBox::toggled, this, [this] { storeSipFields(); });
    connect(cbSipDtmf, &QComboBox::activated, this, [this] { storeSipFields(); });
    connect(txtSipPassword, &QLineEdit::editingFinished, this, [this] { storeSipPassword(); });
    showSipPage(false);
}

void fmCommSettings::loadSipSettings() {
    const auto read = [this](const char* key, const QString& def = QString()) {
        return m_main->ReadIniString(SipSection, QLatin1String(key), def).trimmed();
    };
    m_storedSip.account = read("Account");
    m_storedSip.proxy = read("Proxy");
    m_storedSip.registerAccount = read("Register", QStringLiteral("1")) != QLatin1String("0");
    m_storedSip.authUser = read("AuthUser");
    const QString dtmf = read("Dtmf").toLower();
    m_storedSip.dtmf = SipConfig::Dtmf::Rtp;
    for (const DtmfRow& row : DtmfRows)
        if (dtmf == QLatin1String(row.word)) m_storedSip.dtmf = row.dtmf;
    const QSignalBlocker quiet(chkSipRegister);
    txtSipAccount->setText(m_storedSip.account);
    txtSipProxy->setText(m_storedSip.proxy);
    chkSipRegister->setChecked(m_storedSip.registerAccount);
    txtSipAuthUser->setText(m_storedSip.authUser);
    cbSipDtmf->setCurrentIndex(cbSipDtmf->findData(dtmfWord(m_storedSip.dtmf)));
    txtSipPassword->clear();
    txtSipPassword->setPlaceholderText(QString());
    showSipAccountProblem(false);
    showSipPage(m_main->lineKind() == LineKind::Sip);
    followSipLine();
    // Whether a password is kept, and where; never the password itself.
    const QString key = sipAccountKey();
    if (key.isEmpty() || !m_main->secrets()) return;
    m_main->secrets()->read(key, this, [this](const SecretAnswer& answer) {
        if (answer.done && txtSipPassword->text().isEmpty()) showPasswordPlace(answer);
    });
}

void fmCommSettings::showSipPage(bool shown) {
    for (QWidget* w : std::initializer_list<QWidget*>{
             lblSipAccount, txtSipAccount, lblSipAccountProblem, lblSipProxy, txtSipProxy,
             chkSipRegister, lblSipAuthUser, txtSipAuthUser, lblSipDtmf, cbSipDtmf, lblSipPassword,
             txtSipPassword, lblSipRegistrationCaption, lblSipRegistration})
        w->setVisible(shown);
    if (shown) lblSipAccountProblem->setVisible(!lblSipAccountProblem->text().isEmpty());
    setFixedSize(twipsSize(DialogWidth, shown ? SipDialogHeight : DialogHeight));
}

bool fmCommSettings::showSipAccountProblem(bool strict) {
    const QString problem = sipAccountProblem(txtSipAccount->text(), strict);
    lblSipAccountProblem->setText(problem);
    lblSipAccountProblem->setToolTip(problem);
    lblSipAccountProblem->setAccessibleName(problem);
    txtSipAccount->setAccessibleDescription(problem);
    lblSipAccountProblem->setVisible(!problem.isEmpty() && !txtSipAccount->isHidden());
    return problem.isEmpty();
}

QString fmCommSettings::sipAccountKey() const {
    SipAccount parsed;
    if (!ParseSipAccount(m_storedSip.account, &parsed)) return QString();
    return SipPasswordKey(parsed);
}

bool fmCommSettings::storeSipFields() {
    bool saved = true;
    const auto write = [&](const char* key, const QString& value) {
        saved = m_main->WriteIniString(SipSection, QLatin1String(key), value) && saved;
        m_sipChanged = true;
    };
    const QString account = txtSipAccount->text().trimmed();
    if (account != m_storedSip.account && sipAccountProblem(account, false).isEmpty()) {
        write("Account", account);
        m_storedSip.account = account;
    }
    const QString proxy = txtSipProxy->text().trimmed();
    if (proxy != m_storedSip.proxy) {
        write("Proxy", proxy);
        m_storedSip.proxy = proxy;
    }
    if (chkSipRegister->isChecked() != m_storedSip.registerAccount) {
        m_storedSip.registerAccount = chkSipRegister->isChecked();
        write("Register", m_storedSip.registerAccount ? QStringLiteral("1") : QStringLiteral("0"));
    }
    const QString authUser = txtSipAuthUser->text().trimmed();
    if (authUser != m_storedSip.authUser) {
        write("AuthUser", authUser);
        m_storedSip.authUser = authUser;
    }
    const QString dtmf = cbSipDtmf->currentData().toString();
    if (!dtmf.isEmpty() && dtmf != dtmfWord(m_storedSip.dtmf)) {
        write("Dtmf", dtmf);
        for (const DtmfRow& row : DtmfRows)
            if (dtmf == QLatin1String(row.word)) m_storedSip.dtmf = row.dtmf;
    }
    return saved;
}

// The typed password goes to the secret store and to the line, and leaves the box: the box
// then says where it is kept.
void fmCommSettings::storeSipPassword() {
    const QString password = txtSipPassword->text();
    if (password.isEmpty()) return;
    const QString key = sipAccountKey();
    if (key.isEmpty()) {
        txtSipPassword->setToolTip(QStringLiteral("The password is kept once the account is "
                                                  "entered"));
        return;
    }
    txtSipPassword->clear();
    if (m_main->secrets())
        // The frame hears the answer even if this dialog has gone by then.
        m_main->secrets()->write(key, password, m_main->frameWidget(),
                                 [dialog = QPointer<fmCommSettings>(this)](const SecretAnswer& a) {
                                     if (dialog) dialog->showPasswordPlace(a);
                                 });
    m_main->sipPasswordStored(password);
}

void fmCommSettings::showPasswordPlace(const SecretAnswer& answer) {
    const QString place = answer.place == SecretPlace::Desktop
                              ? QStringLiteral("Kept in the desktop's keyring")
                              : QStringLiteral("Kept until Callnest ends");
    txtSipPassword->setPlaceholderText(place);
    txtSipPassword->setToolTip(
        answer.problem.isEmpty() ? place : place + QStringLiteral(": ") + answer.problem);
    txtSipPassword->setAccessibleDescription(txtSipPassword->toolTip());
}

// The state of the open SIP line's registration, as it changes.
void fmCommSettings::followSipLine() {
    SipLine* line = m_main->lineKind() == LineKind::Sip
                        ? qobject_cast<SipLine*>(m_main->lineOfKind(LineKind::Sip))
                        : nullptr;
    if (line == m_sipLine) return;
    if (m_sipLine) disconnect(m_sipLine, nullptr, this, nullptr);
    m_sipLine = line;
    if (line) {
        connect(line, &SipLine::registrationChanged, this, &fmCommSettings::showRegistration);
        connect(line, &Line::portStateChanged, this,
                [this] { showRegistration(m_sipLine->registration()); });
    }
    showRegistration(line ? line->registration() : SipRegistration::Off);
}

void fmCommSettings::showRegistration(SipRegistration state) {
    QString text = SipRegistrationText(state);
    if (state == SipRegistration::Off)
        text = !m_sipLine || !m_sipLine->isOpen() ? QStringLiteral("The line is not open")
               : m_storedSip.registerAccount      ? QString()
                                                  : QStringLiteral("Not registering (calls "
                                                                        "go to the host directly)");
    lblSipRegistration->setText(text);
    lblSipRegistration->setAccessibleName(text);
    QPalette palette = lblSipRegistration->palette();
    const bool refused =
        state == SipRegistration::WrongPassword || state == SipRegistration::Unreachable;
    palette.setColor(QPalette::WindowText,
                     refused ? QColor(0xb0, 0, 0) : QWidget::palette().color(QPalette::WindowText));
    lblSipRegistration->setPalette(palette);
}
