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
    m_ui.btnOK = new QPushButton(QStringLiteral("OK"), this);
    m_ui.btnOK->setObjectName(QStringLiteral("btnOK"));
    m_ui.btnOK->setGeometry(twipsRect(3240, 360, 1335, 375));
    m_ui.btnOK->setDefault(true);
    connect(m_ui.btnOK, &QPushButton::clicked, this, [this] {
        if (lineFieldsStorable()) close();
    });

    m_ui.cbCommPort = makeList(this, "cbCommPort", 360);
    m_ui.cbBaud = makeList(this, "cbBaud", 720);
    m_ui.cbDataBits = makeList(this, "cbDataBits", 1080);
    m_ui.cbParity = makeList(this, "cbParity", 1440);
    m_ui.cbStopBits = makeList(this, "cbStopBits", 1800);
    m_ui.lblBaudProblem = makeProblemLabel(m_ui.cbBaud, "lblBaudProblem", 720, LineField::Baud);
    m_ui.lblBitsProblem =
        makeProblemLabel(m_ui.cbDataBits, "lblBitsProblem", 1080, LineField::DataBits);
    m_ui.lblParityProblem =
        makeProblemLabel(m_ui.cbParity, "lblParityProblem", 1440, LineField::Parity);
    m_ui.lblStopBitsProblem =
        makeProblemLabel(m_ui.cbStopBits, "lblStopBitsProblem", 1800, LineField::StopBits);
    m_ui.txtInitStr = makeText(this, "txtInitStr", 2280);
    m_ui.txtDialPrefix = makeText(this, "txtDialPrefix", 2640);
    m_ui.txtCountryCode = makeText(this, "txtCountryCode", CountryCodeTop);
    m_ui.txtCountryCode->resize(twipsSize(ListWidth, TextHeight));
    m_ui.txtCountryCode->setMaxLength(32); // room to see a wrong value whole, not to store one
    m_ui.lblCountryCodeProblem = new QLabel(this);
    m_ui.lblCountryCodeProblem->setObjectName(QStringLiteral("lblCountryCodeProblem"));
    m_ui.lblCountryCodeProblem->setGeometry(
        twipsRect(ProblemLeft, CountryCodeTop + 30, ProblemWidth, ProblemHeight));
    {
        QPalette palette = m_ui.lblCountryCodeProblem->palette();
        palette.setColor(QPalette::WindowText, QColor(0xb0, 0, 0));
        m_ui.lblCountryCodeProblem->setPalette(palette);
    }
    m_ui.lblCountryCodeProblem->hide();

    m_ui.lblConnector =
        makeLabel(this, "lblConnector", QStringLiteral("&Connector"), 360, m_ui.cbCommPort);
    m_ui.lblBaud = makeLabel(this, "lblBaud", QStringLiteral("&Baud"), 720, m_ui.cbBaud);
    m_ui.lblBits = makeLabel(this, "lblBits", QStringLiteral("&Data Bits"), 1080, m_ui.cbDataBits);
    m_ui.lblParity = makeLabel(this, "lblParity", QStringLiteral("&Parity"), 1440, m_ui.cbParity);
    m_ui.lblStopBits =
        makeLabel(this, "lblStopBits", QStringLiteral("&Stop Bits"), 1800, m_ui.cbStopBits);
    m_ui.lblInitStr =
        makeLabel(this, "lblInitStr", QStringLiteral("&Init Modem"), 2280, m_ui.txtInitStr);
    m_ui.lblDialPrefix =
        makeLabel(this, "lblDialPrefix", QStringLiteral("Dial Prefi&x"), 2640, m_ui.txtDialPrefix);
    m_ui.lblCountryCode = makeLabel(this, "lblCountryCode", QStringLiteral("Co&untry code"),
                                    CountryCodeTop, m_ui.txtCountryCode);

    createLineControls();
    createSipControls();

    QWidget* order[] = {m_ui.btnOK,       m_ui.cbCommPort,     m_ui.cbBaud,
                        m_ui.cbDataBits,  m_ui.cbParity,       m_ui.cbStopBits,
                        m_ui.txtInitStr,  m_ui.txtDialPrefix,  m_ui.txtCountryCode,
                        m_ui.cbLine,      m_ui.cbCellModem,    m_ui.txtSipAccount,
                        m_ui.txtSipProxy, m_ui.chkSipRegister, m_ui.txtSipAuthUser,
                        m_ui.cbSipDtmf,   m_ui.txtSipPassword};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(m_ui.cbCommPort, &QComboBox::activated, this, [this] { cbCommPort_Click(); });
    connect(m_ui.cbBaud, &QComboBox::activated, this, [this] { cbBaud_Click(); });
    connect(m_ui.cbDataBits, &QComboBox::activated, this, [this] { cbDataBits_Click(); });
    connect(m_ui.cbParity, &QComboBox::activated, this, [this] { cbParity_Click(); });
    connect(m_ui.cbStopBits, &QComboBox::activated, this, [this] { cbStopBits_Click(); });
    connect(m_ui.txtInitStr, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_line->setInitString(text); });
    connect(m_ui.txtDialPrefix, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_line->setDialPrefix(text); });
    // Every typed key can only make a wrong code longer, so it is named at once.
    connect(m_ui.txtCountryCode, &QLineEdit::textChanged, this,
            [this] { showCountryCodeProblem(); });
}

bool fmCommSettings::showCountryCodeProblem() {
    const QString problem = countryCodeProblem(m_ui.txtCountryCode->text());
    m_ui.lblCountryCodeProblem->setText(problem.isEmpty() ? QString()
                                                          : QStringLiteral("Use 1 to 3 digits"));
    m_ui.lblCountryCodeProblem->setToolTip(problem);
    m_ui.lblCountryCodeProblem->setAccessibleName(problem);
    m_ui.txtCountryCode->setAccessibleDescription(problem);
    m_ui.lblCountryCodeProblem->setVisible(!problem.isEmpty());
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
    if (!showCountryCodeProblem() && !first) first = m_ui.txtCountryCode;
    if (!m_ui.txtSipAccount->isHidden() && !showSipAccountProblem(true) && !first)
        first = m_ui.txtSipAccount;
    if (!first) return true;
    first->setFocus();
    first->selectAll();
    return false;
}

void fmCommSettings::Form_Load() {
    m_ui.cbBaud->clear();
    m_ui.cbBaud->addItems({QStringLiteral("300"), QStringLiteral("600"), QStringLiteral("1200"),
                           QStringLiteral("2400"), QStringLiteral("4800"), QStringLiteral("9600"),
                           QStringLiteral("19200")});
    choose(m_ui.cbBaud, m_ui.cbBaud->findText(QString::number(m_line->settings().baudRate)),
           [this] { cbBaud_Click(); });

    m_ui.cbDataBits->clear();
    m_ui.cbDataBits->addItems(
        {QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")});
    choose(m_ui.cbDataBits, m_ui.cbDataBits->findText(QString::number(m_line->settings().dataBits)),
           [this] { cbDataBits_Click(); });

    m_ui.cbStopBits->clear();
    m_ui.cbStopBits->addItems({QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2")});
    choose(m_ui.cbStopBits, m_ui.cbStopBits->findText(m_line->settings().stopBits),
           [this] { cbStopBits_Click(); });

    m_ui.cbParity->clear();
    m_ui.cbParity->addItems({QStringLiteral("None"), QStringLiteral("Odd"), QStringLiteral("Even"),
                             QStringLiteral("Mark"), QStringLiteral("Space")});
    int parityEntry = -1;
    const QString letter = m_line->settings().parity.toUpper();
    for (int i = 0; i < m_ui.cbParity->count() && letter.size() == 1; ++i)
        if (m_ui.cbParity->itemText(i).startsWith(letter)) parityEntry = i;
    choose(m_ui.cbParity, parityEntry, [this] { cbParity_Click(); });

    m_ui.cbCommPort->clear();
    for (int port = 1; port <= 4; ++port)
        m_ui.cbCommPort->addItem(QStringLiteral("Com%1:").arg(port), port);
    choose(m_ui.cbCommPort, m_ui.cbCommPort->findData(m_line->settings().commPort),
           [this] { cbCommPort_Click(); });

    m_ui.txtInitStr->setText(m_line->settings().initString);
    m_ui.txtDialPrefix->setText(m_line->settings().dialPrefix);
    m_loadedCountryCode =
        m_main->ReadIniString(Section, QStringLiteral("CountryCode"), QString()).trimmed();
    m_ui.txtCountryCode->setText(m_loadedCountryCode);
    loadLineChoice();
    loadSipSettings();
}

// ---- the Line choice ----

void fmCommSettings::createLineControls() {
    m_ui.cbLine = new QComboBox(this);
    m_ui.cbLine->setObjectName(QStringLiteral("cbLine"));
    m_ui.cbLine->setGeometry(twipsRect(ListLeft, LineTop, TextWidth, ListHeight));
    for (const LineKindRow& row : LineKinds())
        m_ui.cbLine->addItem(row.caption, int(row.kind));
    m_ui.lblLine = makeLabel(this, "lblLine", QStringLiteral("&Line"), LineTop, m_ui.cbLine);

    m_ui.cbCellModem = new QComboBox(this);
    m_ui.cbCellModem->setObjectName(QStringLiteral("cbCellModem"));
    m_ui.cbCellModem->setGeometry(twipsRect(ListLeft, CellModemTop, TextWidth, ListHeight));
    m_ui.lblCellModem = makeLabel(this, "lblCellModem", QStringLiteral("Cell &modem"), CellModemTop,
                                  m_ui.cbCellModem);

    connect(m_ui.cbLine, &QComboBox::activated, this, [this] { cbLine_Click(); });
    connect(m_ui.cbCellModem, &QComboBox::activated, this, [this] { cbCellModem_Click(); });
}

void fmCommSettings::loadLineChoice() {
    const LineKind kind = m_main->lineKind();
    m_ui.cbLine->setCurrentIndex(m_ui.cbLine->findData(int(kind)));
    const bool cellular = kind == LineKind::ModemManager;
    m_ui.cbCellModem->setEnabled(cellular);
    m_ui.lblCellModem->setEnabled(cellular);
    if (cellular) listCellularModems();
}

// The new line is taken at once, the old one hung up first (the frame sees to both). The SIP
// line waits for an account it can call from: opened without one it would only fail.
void fmCommSettings::cbLine_Click() {
    const QVariant data = m_ui.cbLine->currentData();
    if (!data.isValid()) return;
    const auto kind = static_cast<LineKind>(data.toInt());
    showSipPage(kind == LineKind::Sip);
    const bool cellular = kind == LineKind::ModemManager;
    m_ui.cbCellModem->setEnabled(cellular);
    m_ui.lblCellModem->setEnabled(cellular);
    m_sipPending = false;
    if (kind == LineKind::Sip) {
        storeSipFields();
        if (!sipAccountProblem(m_storedSip.account, true).isEmpty()) {
            m_sipPending = true;
            showSipAccountProblem(true);
            m_ui.txtSipAccount->setFocus();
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
    const QVariant id = m_ui.cbCellModem->currentData();
    if (id.isValid()) m_main->setCellularModem(id.toString());
}

void fmCommSettings::listCellularModems() {
    if (!m_modems) {
        m_modems = new MmClient(*m_main->platform().clock, QDBusConnection::systemBus(), this);
        connect(m_modems, &MmClient::modemsListed, this,
                [this](const QList<MmModem>& modems, const QString& problem) {
                    m_ui.cbCellModem->clear();
                    m_ui.cbCellModem->setPlaceholderText(problem);
                    m_ui.cbCellModem->setToolTip(problem);
                    for (const MmModem& m : modems) {
                        QStringList parts{m.manufacturer, m.model};
                        parts.removeAll(QString());
                        QString text = parts.join(QLatin1Char(' '));
                        if (!m.ownNumbers.isEmpty())
                            text += QStringLiteral(", ") + m.ownNumbers.join(QStringLiteral(", "));
                        m_ui.cbCellModem->addItem(text, m.equipmentId);
                    }
                    // The remembered modem, or the first, which is the one called with while
                    // none is remembered. A remembered modem that is not connected stays
                    // remembered.
                    const QString chosen = m_main->cellularModem();
                    const int index = chosen.isEmpty() ? 0 : m_ui.cbCellModem->findData(chosen);
                    m_ui.cbCellModem->setCurrentIndex(modems.isEmpty() ? -1 : index);
                    if (index < 0 && !modems.isEmpty())
                        m_ui.cbCellModem->setPlaceholderText(
                            QStringLiteral("The modem %1 is not connected").arg(chosen));
                });
    }
    m_ui.cbCellModem->setPlaceholderText(QStringLiteral("Asking ModemManager..."));
    m_modems->listModems();
}

// A new port is used at once: the old one is let go first, since the control takes a new
// number only while closed. A call in progress is not hung up here; the line state stays.
void fmCommSettings::cbCommPort_Click() {
    const int entry = chosenEntry(m_ui.cbCommPort);
    if (!m_line || !m_line->comm() || entry < 0) return;
    // Another line is in use: the port is only remembered, and opened when the modem is chosen.
    if (m_main->lineKind() != LineKind::Modem) {
        ModemSettings s = m_line->settings();
        s.commPort = m_ui.cbCommPort->itemData(entry).toInt();
        m_line->setSettings(s);
        return;
    }
    const CommError error = m_line->choosePort(m_ui.cbCommPort->itemData(entry).toInt());
    if (error == CommError::DeviceUnavailable)
        m_main->MsgBox(QStringLiteral("Com %1 is not available. Please select another port")
                           .arg(m_line->settings().commPort),
                       MsgButtons::Ok, MsgIcon::Stop, AppTitle);
}

void fmCommSettings::cbBaud_Click() {
    ModemSettings s = m_line->settings();
    s.baudRate = m_ui.cbBaud->currentText().trimmed().toInt();
    m_line->setSettings(s);
}

void fmCommSettings::cbDataBits_Click() {
    ModemSettings s = m_line->settings();
    s.dataBits = m_ui.cbDataBits->currentText().trimmed().toInt();
    m_line->setSettings(s);
}

void fmCommSettings::cbParity_Click() {
    ModemSettings s = m_line->settings();
    s.parity = m_ui.cbParity->currentText().left(1);
    m_line->setSettings(s);
}

void fmCommSettings::cbStopBits_Click() {
    ModemSettings s = m_line->settings();
    s.stopBits = m_ui.cbStopBits->currentText();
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
    const int port = chosenEntry(m_ui.cbCommPort);
    if (port >= 0)
        write(QStringLiteral("CommPort"), QString::number(m_ui.cbCommPort->itemData(port).toInt()));
    QStringList refused;
    const auto store = [&](LineField field, const QString& key, const QComboBox* box) {
        QString text = box->currentText().trimmed();
        if (text.isEmpty()) return;
        const QString problem = LineFieldProblem(field, text);
        if (!problem.isEmpty()) return refused.append(problem);
        if (field == LineField::Parity) text = text.left(1).toUpper();
        write(key, text);
    };
    store(LineField::Baud, QStringLiteral("Baud"), m_ui.cbBaud);
    store(LineField::DataBits, QStringLiteral("DataBits"), m_ui.cbDataBits);
    store(LineField::Parity, QStringLiteral("Parity"), m_ui.cbParity);
    store(LineField::StopBits, QStringLiteral("StopBits"), m_ui.cbStopBits);
    write(QStringLiteral("InitStr"), m_line->settings().initString);
    write(QStringLiteral("Prefix"), m_line->settings().dialPrefix);
    // Written only when typed: empty is a code too (none), and a wrong one keeps the stored
    // code, as a line setting does.
    const QString code = m_ui.txtCountryCode->text().trimmed();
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
    if (!m_ui.txtSipPassword->text().isEmpty()) {
        m_ui.txtSipPassword->clear();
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
    m_ui.txtSipAccount = makeText(this, "txtSipAccount", SipAccountTop);
    m_ui.txtSipAccount->setPlaceholderText(QStringLiteral("sip:user@host"));
    m_ui.lblSipAccountProblem = new QLabel(this);
    m_ui.lblSipAccountProblem->setObjectName(QStringLiteral("lblSipAccountProblem"));
    m_ui.lblSipAccountProblem->setGeometry(
        twipsRect(ListLeft, SipAccountProblemTop, TextWidth, SipAccountProblemHeight));
    m_ui.lblSipAccountProblem->setWordWrap(true);
    m_ui.lblSipAccountProblem->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setProblemColour(m_ui.lblSipAccountProblem);
    m_ui.txtSipProxy = makeText(this, "txtSipProxy", SipProxyTop);
    m_ui.txtSipProxy->setPlaceholderText(QStringLiteral("none"));
    m_ui.chkSipRegister = new QCheckBox(QStringLiteral("&Register the account"), this);
    m_ui.chkSipRegister->setObjectName(QStringLiteral("chkSipRegister"));
    m_ui.chkSipRegister->setGeometry(
        twipsRect(ListLeft, SipRegisterTop, TextWidth, LabelHeight + 30));
    m_ui.txtSipAuthUser = makeText(this, "txtSipAuthUser", SipAuthUserTop);
    m_ui.cbSipDtmf = new QComboBox(this);
    m_ui.cbSipDtmf->setObjectName(QStringLiteral("cbSipDtmf"));
    m_ui.cbSipDtmf->setGeometry(twipsRect(ListLeft, SipDtmfTop, TextWidth, ListHeight));
    for (const DtmfRow& row : DtmfRows)
        m_ui.cbSipDtmf->addItem(QLatin1String(row.caption), QLatin1String(row.word));
    m_ui.txtSipPassword = makeText(this, "txtSipPassword", SipPasswordTop);
    m_ui.txtSipPassword->setEchoMode(QLineEdit::Password);
    m_ui.txtSipPassword->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                                             Qt::ImhHiddenText);
    m_ui.lblSipRegistration = new QLabel(this);
    m_ui.lblSipRegistration->setObjectName(QStringLiteral("lblSipRegistration"));
    m_ui.lblSipRegistration->setGeometry(
        twipsRect(ListLeft, SipRegistrationTop, TextWidth, LabelHeight));
    m_ui.lblSipRegistration->setFocusPolicy(Qt::NoFocus);

    m_ui.lblSipAccount = makeLabel(this, "lblSipAccount", QStringLiteral("&Account"), SipAccountTop,
                                   m_ui.txtSipAccount);
    m_ui.lblSipProxy =
        makeLabel(this, "lblSipProxy", QStringLiteral("Pr&oxy"), SipProxyTop, m_ui.txtSipProxy);
    m_ui.lblSipAuthUser = makeLabel(this, "lblSipAuthUser", QStringLiteral("Aut&h user"),
                                    SipAuthUserTop, m_ui.txtSipAuthUser);
    m_ui.lblSipDtmf =
        makeLabel(this, "lblSipDtmf", QStringLiteral("D&TMF"), SipDtmfTop, m_ui.cbSipDtmf);
    m_ui.lblSipPassword = makeLabel(this, "lblSipPassword", QStringLiteral("Pass&word"),
                                    SipPasswordTop, m_ui.txtSipPassword);
    // A caption for a state to read, not a box to reach: no access key.
    m_ui.lblSipRegistrationCaption =
        makeLabel(this, "lblSipRegistrationCaption", QStringLiteral("Registration"),
                  SipRegistrationTop, nullptr);
    m_ui.lblSipRegistration->setAccessibleDescription(QStringLiteral("Registration"));

    // A wrong account is named when the box is left, and no longer as soon as it is right.
    connect(m_ui.txtSipAccount, &QLineEdit::textChanged, this, [this](const QString& text) {
        SipAccount parsed;
        const bool right = ParseSipAccount(text.trimmed(), &parsed);
        if (right && !m_ui.lblSipAccountProblem->text().isEmpty()) showSipAccountProblem(false);
        m_ui.txtSipAuthUser->setPlaceholderText(right ? parsed.user : QString());
    });
    connect(m_ui.txtSipAccount, &QLineEdit::editingFinished, this, [this] {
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
    for (QLineEdit* text : {m_ui.txtSipProxy, m_ui.txtSipAuthUser})
        connect(text, &QLineEdit::editingFinished, this, [this] { storeSipFields(); });
    connect(m_ui.chkSipRegister, &QCheckBox::toggled, this, [this] { storeSipFields(); });
    connect(m_ui.cbSipDtmf, &QComboBox::activated, this, [this] { storeSipFields(); });
    connect(m_ui.txtSipPassword, &QLineEdit::editingFinished, this, [this] { storeSipPassword(); });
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
    const QSignalBlocker quiet(m_ui.chkSipRegister);
    m_ui.txtSipAccount->setText(m_storedSip.account);
    m_ui.txtSipProxy->setText(m_storedSip.proxy);
    m_ui.chkSipRegister->setChecked(m_storedSip.registerAccount);
    m_ui.txtSipAuthUser->setText(m_storedSip.authUser);
    m_ui.cbSipDtmf->setCurrentIndex(m_ui.cbSipDtmf->findData(dtmfWord(m_storedSip.dtmf)));
    m_ui.txtSipPassword->clear();
    m_ui.txtSipPassword->setPlaceholderText(QString());
    showSipAccountProblem(false);
    showSipPage(m_main->lineKind() == LineKind::Sip);
    followSipLine();
    // Whether a password is kept, and where; never the password itself.
    const QString key = sipAccountKey();
    if (key.isEmpty() || !m_main->secrets()) return;
    m_main->secrets()->read(key, this, [this](const SecretAnswer& answer) {
        if (answer.done && m_ui.txtSipPassword->text().isEmpty()) showPasswordPlace(answer);
    });
}

void fmCommSettings::showSipPage(bool shown) {
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_ui.lblSipAccount, m_ui.txtSipAccount, m_ui.lblSipAccountProblem, m_ui.lblSipProxy,
             m_ui.txtSipProxy, m_ui.chkSipRegister, m_ui.lblSipAuthUser, m_ui.txtSipAuthUser,
             m_ui.lblSipDtmf, m_ui.cbSipDtmf, m_ui.lblSipPassword, m_ui.txtSipPassword,
             m_ui.lblSipRegistrationCaption, m_ui.lblSipRegistration})
        w->setVisible(shown);
    if (shown) m_ui.lblSipAccountProblem->setVisible(!m_ui.lblSipAccountProblem->text().isEmpty());
    setFixedSize(twipsSize(DialogWidth, shown ? SipDialogHeight : DialogHeight));
}

bool fmCommSettings::showSipAccountProblem(bool strict) {
    const QString problem = sipAccountProblem(m_ui.txtSipAccount->text(), strict);
    m_ui.lblSipAccountProblem->setText(problem);
    m_ui.lblSipAccountProblem->setToolTip(problem);
    m_ui.lblSipAccountProblem->setAccessibleName(problem);
    m_ui.txtSipAccount->setAccessibleDescription(problem);
    m_ui.lblSipAccountProblem->setVisible(!problem.isEmpty() && !m_ui.txtSipAccount->isHidden());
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
    const QString account = m_ui.txtSipAccount->text().trimmed();
    if (account != m_storedSip.account && sipAccountProblem(account, false).isEmpty()) {
        write("Account", account);
        m_storedSip.account = account;
    }
    const QString proxy = m_ui.txtSipProxy->text().trimmed();
    if (proxy != m_storedSip.proxy) {
        write("Proxy", proxy);
        m_storedSip.proxy = proxy;
    }
    if (m_ui.chkSipRegister->isChecked() != m_storedSip.registerAccount) {
        m_storedSip.registerAccount = m_ui.chkSipRegister->isChecked();
        write("Register", m_storedSip.registerAccount ? QStringLiteral("1") : QStringLiteral("0"));
    }
    const QString authUser = m_ui.txtSipAuthUser->text().trimmed();
    if (authUser != m_storedSip.authUser) {
        write("AuthUser", authUser);
        m_storedSip.authUser = authUser;
    }
    const QString dtmf = m_ui.cbSipDtmf->currentData().toString();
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
    const QString password = m_ui.txtSipPassword->text();
    if (password.isEmpty()) return;
    const QString key = sipAccountKey();
    if (key.isEmpty()) {
        m_ui.txtSipPassword->setToolTip(QStringLiteral("The password is kept once the account is "
                                                       "entered"));
        return;
    }
    m_ui.txtSipPassword->clear();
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
    m_ui.txtSipPassword->setPlaceholderText(place);
    m_ui.txtSipPassword->setToolTip(
        answer.problem.isEmpty() ? place : place + QStringLiteral(": ") + answer.problem);
    m_ui.txtSipPassword->setAccessibleDescription(m_ui.txtSipPassword->toolTip());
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
    m_ui.lblSipRegistration->setText(text);
    m_ui.lblSipRegistration->setAccessibleName(text);
    QPalette palette = m_ui.lblSipRegistration->palette();
    const bool refused =
        state == SipRegistration::WrongPassword || state == SipRegistration::Unreachable;
    palette.setColor(QPalette::WindowText,
                     refused ? QColor(0xb0, 0, 0) : QWidget::palette().color(QPalette::WindowText));
    m_ui.lblSipRegistration->setPalette(palette);
}
