// The SIP line as the windows show it: Setup's account fields (checked as typed, stored in
// [SIP], the password only in the secret store, the registration state as it changes), the
// password asked for once a session, the Microphone item and its status, and no password in
// the settings file, the call log, a message or the program's output.
#include "core/profilefile.h"
#include "line/linekinds.h"
#include "line/sip/sipline.h"
#include "platform/desktopsecretstore.h"
#include "platform/secretstore.h"
#include "support/privatekeyring.h"
#include "support/scripteddialogs.h"
#include "support/testsupport.h"
#include "ui/app/linestatus.h"
#include "ui/app/mainwindow.h"
#include "ui/desktop/qtdialogs.h"
#include "ui/dialer/phone.h"
#include "ui/modem/commdlg.h"
#include "ui/shell/twips.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

using testsupport::Harness;

Q_DECLARE_METATYPE(SipRegistration)

namespace {
const QString Account = QStringLiteral("sip:caller@127.0.0.1:5070");
const QString PasswordKey = QStringLiteral("sip:caller@127.0.0.1:5070");
const QString Password = QStringLiteral("Pa55-w0rd!x");

fmCalNst* start(Harness& h, bool sip, const QString& account = Account) {
    h.copyFromSource(QStringLiteral("resources/samples/city-library.svm"));
    if (sip) h.ini().writeString("Line", "Kind", "SIP");
    if (!account.isEmpty()) h.ini().writeString("SIP", "Account", account);
    h.ini().writeString("SIP", "Register", "0");
    fmCalNst* main = h.start();
    h.dialogs().clearRecords();
    return main;
}

fmCommSettings* openSetup(fmCalNst* main) {
    main->ShowSetupDialog(false);
    fmCommSettings* dlg = main->commSettings();
    if (!dlg) return nullptr;
    testsupport::drainEvents();
    dlg->activateWindow();
    if (!QTest::qWaitFor([dlg] { return dlg->isActiveWindow(); })) return nullptr;
    return dlg;
}

template <typename T> T* child(QWidget* dlg, const char* name) {
    return dlg->findChild<T*>(QLatin1String(name));
}

// Types into a box and leaves it, as the user does with Tab.
void typeAndLeave(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Tab);
}

bool pick(QComboBox* box, const QString& text) {
    const int row = box->findText(text);
    if (row < 0) return false;
    box->showPopup();
    box->view()->setCurrentIndex(box->model()->index(row, 0));
    QTest::keyClick(box->view(), Qt::Key_Return);
    return box->currentText() == text;
}

SipLine* sipLine(fmCalNst* main) {
    return qobject_cast<SipLine*>(testsupport::frameOf(main).lineOfKind(LineKind::Sip));
}

// Every file below a folder that holds the password's bytes.
QStringList filesHolding(const QString& folder, const QByteArray& secret) {
    QStringList found;
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(secret))
            found << file.fileName();
    }
    return found;
}

// Everything the program writes on its standard output and error, and through Qt's messages,
// while it lives.
class CapturedOutput {
public:
    CapturedOutput() {
        m_file.open();
        std::fflush(stdout);
        std::fflush(stderr);
        m_out = dup(1);
        m_err = dup(2);
        dup2(m_file.handle(), 1);
        dup2(m_file.handle(), 2);
        s_messages.clear();
        m_old = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
            s_messages += m + u'\n';
        });
    }
    ~CapturedOutput() { restore(); }
    void restore() {
        if (m_out < 0) return;
        qInstallMessageHandler(m_old);
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(m_out, 1);
        dup2(m_err, 2);
        ::close(m_out);
        ::close(m_err);
        m_out = m_err = -1;
    }
    QByteArray all() {
        restore();
        QFile file(m_file.fileName());
        file.open(QIODevice::ReadOnly);
        return file.readAll() + s_messages.toUtf8();
    }

private:
    QTemporaryFile m_file;
    int m_out = -1, m_err = -1;
    QtMessageHandler m_old = nullptr;
    static inline QString s_messages;
};
} // namespace

class TestSipSetup : public QObject {
    Q_OBJECT
private slots:
    void pageLayout();
    void tabOrderThroughTheAccount();
    void pageOnlyForTheSipLine();
    void accountCheckedWhereTyped_data();
    void accountCheckedWhereTyped();
    void fieldsStoredPasswordKeptApart();
    void registrationShownLive_data();
    void registrationShownLive();
    void sipLineWaitsForAnAccount();
    void changedAccountOpensTheLineAgain();
    void passwordFromTheStoreOrAskedOnce();
    void refusedPasswordAskedAgain();
    void realPasswordQuestion();
    void microphoneItemAndStatus();
    void noPasswordAnywhere();
};

// Each SIP row inside the grown dialog, over no other, its caption whole and its access
// letter one of its own.
void TestSipSetup::pageLayout() {
    Harness h;
    fmCalNst* main = start(h, true);
    QVERIFY(main);
    fmCommSettings* dlg = openSetup(main);
    QVERIFY(dlg);
    QCOMPARE(dlg->size(), twipsSize(4875, 7035));
    QCOMPARE(dlg->minimumSize(), dlg->maximumSize());
    const QStringList names = {"lblSipAccount",     "txtSipAccount",  "lblSipProxy",
                               "txtSipProxy",       "chkSipRegister", "lblSipAuthUser",
                               "txtSipAuthUser",    "lblSipDtmf",     "cbSipDtmf",
                               "lblSipPassword",    "txtSipPassword", "lblSipRegistrationCaption",
                               "lblSipRegistration"};
    QList<QWidget*> shown;
    for (QWidget* w : dlg->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->isHidden() && !w->objectName().isEmpty()) shown << w;
    QSet<QChar> letters;
    for (QWidget* w : shown) {
        QString caption;
        if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy())
            caption = label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(w)) caption = button->text();
        const qsizetype amp = caption.indexOf(u'&');
        if (amp < 0 || amp + 1 >= caption.size()) continue;
        const QChar letter = caption[amp + 1].toLower();
        QVERIFY2(!letters.contains(letter), qPrintable(caption));
        letters.insert(letter);
    }
    for (const QString& name : names) {
        auto* control = dlg->findChild<QWidget*>(name);
        QVERIFY2(control && !control->isHidden(), qPrintable(name));
        QVERIFY2(dlg->rect().contains(control->geometry()), qPrintable(name));
        for (QWidget* other : shown)
            if (other != control)
                QVERIFY2(!other->geometry().intersects(control->geometry()),
                         qPrintable(name + u' ' + other->objectName()));
        if (auto* label = qobject_cast<QLabel*>(control);
            label && name.startsWith("lblSip") && !name.startsWith("lblSipRegistration")) {
            QVERIFY2(label->buddy(), qPrintable(name));
            QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(label->text()));
        }
    }
    auto* check = child<QCheckBox>(dlg, "chkSipRegister");
    QVERIFY(check->sizeHint().width() <= check->width());
    QCOMPARE(child<QLineEdit>(dlg, "txtSipPassword")->echoMode(), QLineEdit::Password);
    QCOMPARE(child<QComboBox>(dlg, "cbSipDtmf")->count(), 3);
}

// After the Line choice Tab goes down the account's fields, then round to OK.
void TestSipSetup::tabOrderThroughTheAccount() {
    Harness h;
    fmCalNst* main = start(h, true);
    QVERIFY(main);
    fmCommSettings* dlg = openSetup(main);
    QVERIFY(dlg);
    const QStringList order = {"cbLine",         "txtSipAccount",  "txtSipProxy",
                               "chkSipRegister", "txtSipAuthUser", "cbSipDtmf",
                               "txtSipPassword", "btnOK"};
    dlg->findChild<QWidget*>(QStringLiteral("cbLine"))->setFocus();
    for (const QString& name : order) {
        QWidget* focus = QApplication::focusWidget();
        QWidget* expected = dlg->findChild<QWidget*>(name);
        QVERIFY2(focus && (focus == expected || expected->isAncestorOf(focus)),
                 qPrintable(QStringLiteral("expected %1, focus on %2")
                                .arg(name, focus ? focus->objectName() : "none")));
        QTest::keyClick(focus, Qt::Key_Tab);
    }
}

// Another line keeps the dialog as it was; choosing SIP shows the page, choosing back hides it.
void TestSipSetup::pageOnlyForTheSipLine() {
    Harness h;
    fmCalNst* main = start(h, false);
    QVERIFY(main);
    fmCommSettings* dlg = openSetup(main);
    QVERIFY(dlg);
    QCOMPARE(dlg->size(), twipsSize(4875, 4095));
    QVERIFY(child<QLineEdit>(dlg, "txtSipAccount")->isHidden());
    auto* line = child<QComboBox>(dlg, "cbLine");
    QVERIFY(pick(line, LineKindOf(LineKind::Sip).caption));
    QCOMPARE(testsupport::frameOf(main).lineKind(), LineKind::Sip);
    QVERIFY(!child<QLineEdit>(dlg, "txtSipAccount")->isHidden());
    QCOMPARE(dlg->size(), twipsSize(4875, 7035));
    QVERIFY(pick(line, LineKindOf(LineKind::Modem).caption));
    QVERIFY(child<QLineEdit>(dlg, "txtSipAccount")->isHidden());
    QCOMPARE(dlg->size(), twipsSize(4875, 4095));
}

void TestSipSetup::accountCheckedWhereTyped_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("storable");
    QTest::newRow("with a port") << "sip:me@sip.example.net:5061" << true;
    QTest::newRow("secure, in angle brackets") << "<sips:me@example.net>" << true;
    QTest::newRow("no scheme") << "me@example.net" << false;
    QTest::newRow("no user") << "sip:example.net" << false;
    QTest::newRow("a blank in the host") << "sip:me@exa mple.net" << false;
    QTest::newRow("a header smuggled in") << "sip:me@example.net?Route=evil" << false;
    QTest::newRow("a port that is no port") << "sip:me@example.net:99999" << false;
}

// The reason is the account parser's own, beside the box once it is left; OK does not close
// on it and the stored account stays. Right again, the reason goes at once.
void TestSipSetup::accountCheckedWhereTyped() {
    QFETCH(QString, typed);
    QFETCH(bool, storable);
    Harness h;
    fmCalNst* main = start(h, true);
    QVERIFY(main);
    QPointer<fmCommSettings> dlg = openSetup(main);
    QVERIFY(dlg);
    auto* box = child<QLineEdit>(dlg, "txtSipAccount");
    auto* problem = child<QLabel>(dlg, "lblSipAccountProblem");
    typeAndLeave(box, typed);
    QString why;
    SipAccount parsed;
    QCOMPARE(ParseSipAccount(typed, &parsed, &why), storable);
    QCOMPARE(problem->isVisible(), !storable);
    if (!storable) {
        QCOMPARE(problem->text(), why);
        // The whole reason shows, in its two lines.
        QVERIFY(problem->heightForWidth(problem->width()) <= problem->height());
        QCOMPARE(box->accessibleDescription(), why);
        QTest::mouseClick(child<QPushButton>(dlg, "btnOK"), Qt::LeftButton);
        QVERIFY(dlg && dlg->isVisible());
        QCOMPARE(h.ini().readString("SIP", "Account", ""), Account);
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("sip:me@example.net"));
        QVERIFY(problem->isHidden());
    } else {
        QCOMPARE(h.ini().readString("SIP", "Account", ""), typed);
        QCOMPARE(child<QLineEdit>(dlg, "txtSipAuthUser")->placeholderText(), parsed.user);
    }
    dlg->close();
    QTRY_VERIFY(!dlg);
}

// OK stores every field in [SIP]; the password goes to the secret store and the line, never
// to the settings file, and the box then says where it is kept.
void TestSipSetup::fieldsStoredPasswordKeptApart() {
    Harness h;
    MemorySecretStore store;
    h.platform().secrets = &store;
    h.ini().writeString("SIP", "Dtmf", "rtp");
    fmCalNst* main = start(h, true);
    QVERIFY(main);
    QPointer<fmCommSettings> dlg = openSetup(main);
    QVERIFY(dlg);
    QVERIFY(!sipLine(main)->hasPassword());
    typeAndLeave(child<QLineEdit>(dlg, "txtSipProxy"), QStringLiteral("sip:proxy.example.net"));
    child<QCheckBox>(dlg, "chkSipRegister")->click();
    typeAndLeave(child<QLineEdit>(dlg, "txtSipAuthUser"), QStringLiteral("1234567"));
    QVERIFY(pick(child<QComboBox>(dlg, "cbSipDtmf"), QStringLiteral("SIP INFO messages")));
    auto* password = child<QLineEdit>(dlg, "txtSipPassword");
    password->setFocus();
    QTest::keyClicks(password, Password);
    QTest::mouseClick(child<QPushButton>(dlg, "btnOK"), Qt::LeftButton);
    QTRY_VERIFY(!dlg);
    QCOMPARE(h.ini().readString("SIP", "Proxy", ""), QStringLiteral("sip:proxy.example.net"));
    QCOMPARE(h.ini().readString("SIP", "Register", ""), QStringLiteral("1"));
    QCOMPARE(h.ini().readString("SIP", "AuthUser", ""), QStringLiteral("1234567"));
    QCOMPARE(h.ini().readString("SIP", "Dtmf", ""), QStringLiteral("info"));
    QCOMPARE(h.ini().readString("SIP", "Account", ""), Account);
    QVERIFY(store.contains(PasswordKey));
    QCOMPARE(store.value(PasswordKey), Password);
    QVERIFY(sipLine(main)->hasPassword());
    const SipSettings read = ReadSipSettings(h.ini());
    QCOMPARE(read.dtmf, SipConfig::Dtmf::Info);
    QVERIFY(read.registerAccount);

    // Opened again: nothing of the password in the box, which says where it is.
    dlg = openSetup(main);
    QVERIFY(dlg);
    password = child<QLineEdit>(dlg, "txtSipPassword");
    QVERIFY(password->text().isEmpty());
    QTRY_COMPARE(password->placeholderText(), QStringLiteral("Kept until Callnest ends"));
    // A new one, left with Tab: kept at once, and gone from the box.
    typeAndLeave(password, QStringLiteral("second-Pa55"));
    QCOMPARE(store.value(PasswordKey), QStringLiteral("second-Pa55"));
    QVERIFY(password->text().isEmpty());
    dlg->close();
    QTRY_VERIFY(!dlg);
    QFile ini(h.ini().path());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QByteArray settings = ini.readAll();
    QVERIFY(!settings.contains(Password.toUtf8()));
    QVERIFY(!settings.contains("second-Pa55"));
}

void TestSipSetup::registrationShownLive_data() {
    QTest::addColumn<SipRegistration>("state");
    QTest::addColumn<QString>("shown");
    QTest::newRow("registering") << SipRegistration::Registering << "Registering…";
    QTest::newRow("registered") << SipRegistration::Registered << "Registered";
    QTest::newRow("wrong password")
        << SipRegistration::WrongPassword << "Refused: wrong user name or password";
    QTest::newRow("unreachable") << SipRegistration::Unreachable << "Registrar not reachable";
}

// The open dialog follows the line's registration as it changes, not only as it opened.
void TestSipSetup::registrationShownLive() {
    QFETCH(SipRegistration, state);
    QFETCH(QString, shown);
    Harness h;
    fmCalNst* main = start(h, true);
    QVERIFY(main);
    fmCommSettings* dlg = openSetup(main);
    QVERIFY(dlg);
    auto* label = child<QLabel>(dlg, "lblSipRegistration");
    QVERIFY(label->text() != shown);
    emit sipLine(main)->registrationChanged(state);
    QCOMPARE(label->text(), shown);
    QCOMPARE(label->accessibleName(), shown);
    dlg->close();
}

// Chosen with no account, the SIP line is not taken yet (it could only fail); the account
// typed takes it. Closed without one, the dialog says the line was not chosen.
void TestSipSetup::sipLineWaitsForAnAccount() {
    for (const bool typeOne : {true, false}) {
        Harness h;
        fmCalNst* main = start(h, false, QString());
        QVERIFY(main);
        QPointer<fmCommSettings> dlg = openSetup(main);
        QVERIFY(dlg);
        QVERIFY(pick(child<QComboBox>(dlg, "cbLine"), LineKindOf(LineKind::Sip).caption));
        QCOMPARE(testsupport::frameOf(main).lineKind(), LineKind::Modem);
        auto* problem = child<QLabel>(dlg, "lblSipAccountProblem");
        QVERIFY(problem->isVisible());
        QVERIFY2(problem->text().startsWith("Enter the SIP account"), qPrintable(problem->text()));
        QVERIFY(h.dialogs().messages().isEmpty());
        // A password typed first waits for the account it belongs to.
        auto* password = child<QLineEdit>(dlg, "txtSipPassword");
        typeAndLeave(password, Password);
        QCOMPARE(password->text(), Password);
        if (typeOne) {
            typeAndLeave(child<QLineEdit>(dlg, "txtSipAccount"), Account);
            QVERIFY(password->text().isEmpty());
            QVERIFY(sipLine(main)->hasPassword());
            QCOMPARE(testsupport::frameOf(main).lineKind(), LineKind::Sip);
            QCOMPARE(h.ini().readString("Line", "Kind", ""), QStringLiteral("SIP"));
            QVERIFY(problem->isHidden());
        }
        dlg->close();
        QTRY_VERIFY(!dlg);
        if (typeOne) {
            QVERIFY(h.dialogs().messages().isEmpty());
        } else {
            QCOMPARE(testsupport::frameOf(main).lineKind(), LineKind::Modem);
            QCOMPARE(h.dialogs().messages().size(), 1);
            QCOMPARE(h.dialogs().messages().first().text,
                     QStringLiteral("The SIP line was not chosen: it needs a SIP account "
                                    "(sip:user@host) to call from.\nThe SIP password was not "
                                    "kept: it needs a SIP account (sip:user@host) to belong to."));
        }
    }
}

// Closing Setup after a change opens the SIP line again on the new values; a call in progress
// keeps the line as it is, and nothing unchanged closes it.
void TestSipSetup::changedAccountOpensTheLineAgain() {
    if (qEnvironmentVariableIsEmpty("CALLNEST_SIP_PLUGIN")) QSKIP("The SIP plug-in was not built");
    for (const bool inCall : {false, true}) {
        Harness h;
        fmCalNst* main = start(h, true);
        QVERIFY(main);
        SipLine* line = sipLine(main);
        QTRY_VERIFY(line->isOpen());
        QList<PortState> states;
        connect(line, &Line::portStateChanged, this,
                [&states](PortState state) { states << state; });
        // Opened and closed unchanged: the line stays.
        QPointer<fmCommSettings> dlg = openSetup(main);
        QVERIFY(dlg);
        dlg->close();
        QTRY_VERIFY(!dlg);
        QCOMPARE(states, QList<PortState>());
        if (inCall) line->toggleHook(QStringLiteral("5550123"));
        dlg = openSetup(main);
        QVERIFY(dlg);
        typeAndLeave(child<QLineEdit>(dlg, "txtSipAccount"),
                     QStringLiteral("sip:other@127.0.0.1:5071"));
        dlg->close();
        QTRY_VERIFY(!dlg);
        QCOMPARE(h.ini().readString("SIP", "Account", ""),
                 QStringLiteral("sip:other@127.0.0.1:5071"));
        if (inCall) {
            QCOMPARE(states, QList<PortState>());
            QCOMPARE(line->callState(), CallState::Dialing);
            line->toggleHook(QString());
        } else {
            QCOMPARE(states, (QList<PortState>{PortState::Closed, PortState::Open}));
        }
    }
}

// The line needs a password: the store's is given without a question; with none kept the
// user is asked, once, and the answer is kept for the rest of the session; a question
// cancelled is not asked again.
void TestSipSetup::passwordFromTheStoreOrAskedOnce() {
    {
        Harness h;
        MemorySecretStore store;
        store.insert(PasswordKey, Password);
        h.platform().secrets = &store;
        fmCalNst* main = start(h, true);
        QVERIFY(main);
        QTRY_VERIFY(sipLine(main)->hasPassword());
        QVERIFY(h.dialogs().passwordRequests().isEmpty());
    }
    {
        Harness h;
        MemorySecretStore store;
        h.platform().secrets = &store;
        fmCalNst* main = start(h, true);
        QVERIFY(main);
        SipLine* line = sipLine(main);
        testsupport::drainEvents();
        QVERIFY(!line->hasPassword());
        h.dialogs().queuePassword(Password);
        emit line->passwordNeeded();
        QTRY_COMPARE(h.dialogs().passwordRequests().size(), 1);
        QCOMPARE(h.dialogs().passwordRequests().first(),
                 QStringLiteral("Enter the password for %1:").arg(Account));
        QVERIFY(line->hasPassword());
        QTRY_COMPARE(store.value(PasswordKey), Password);
        // The line opens again (Setup, another line and back): the kept password, no question.
        line->setPassword(QString());
        emit line->passwordNeeded();
        QTRY_VERIFY(line->hasPassword());
        QCOMPARE(h.dialogs().passwordRequests().size(), 1);
    }
    {
        Harness h;
        fmCalNst* main = start(h, true);
        QVERIFY(main);
        SipLine* line = sipLine(main);
        emit line->passwordNeeded();
        QTRY_COMPARE(h.dialogs().passwordRequests().size(), 1); // cancelled
        emit line->passwordNeeded();
        testsupport::drainEvents();
        QCOMPARE(h.dialogs().passwordRequests().size(), 1);
        QVERIFY(!line->hasPassword());
    }
}

// A password the account refused is not offered again from the store: the user is asked, and
// the new one replaces the kept one.
void TestSipSetup::refusedPasswordAskedAgain() {
    Harness h;
    MemorySecretStore store;
    store.insert(PasswordKey, QStringLiteral("old-password"));
    h.platform().secrets = &store;
    fmCalNst* main = start(h, true);
    QVERIFY(main);
    SipLine* line = sipLine(main);
    QTRY_VERIFY(line->hasPassword());
    h.dialogs().queuePassword(Password);
    emit line->passwordNeeded();
    QTRY_COMPARE(h.dialogs().passwordRequests().size(), 1);
    QCOMPARE(h.dialogs().passwordRequests().first(),
             QStringLiteral("The password for %1 was refused. Enter it again:").arg(Account));
    QTRY_COMPARE(store.value(PasswordKey), Password);
}

// The real question: its text, the characters hidden as typed, OK gives what was typed (an
// empty password too), Cancel gives nothing.
void TestSipSetup::realPasswordQuestion() {
    for (const QString& typed : {Password, QString(), QStringLiteral("<cancel>")}) {
        // The box is answered whatever it shows, and looked at once the question returned.
        bool seen = false;
        QString label, title;
        QLineEdit::EchoMode echo = QLineEdit::Normal;
        std::function<void()> answer = [&] {
            auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (!box) return QTimer::singleShot(10, answer);
            seen = true;
            label = box->labelText();
            title = box->windowTitle();
            auto* edit = box->findChild<QLineEdit*>();
            if (edit) echo = edit->echoMode();
            if (!edit || typed == QLatin1String("<cancel>")) return box->reject();
            QTest::keyClicks(edit, typed);
            box->accept();
        };
        QTimer::singleShot(0, answer);
        QtDialogs dialogs;
        const std::optional<QString> got =
            dialogs.askPassword(nullptr, QStringLiteral("Enter the password for %1:").arg(Account),
                                QStringLiteral("Call Nest"));
        QVERIFY(seen);
        QCOMPARE(label, QStringLiteral("Enter the password for %1:").arg(Account));
        QCOMPARE(title, QStringLiteral("Call Nest"));
        QCOMPARE(echo, QLineEdit::Password);
        if (typed == QLatin1String("<cancel>"))
            QVERIFY(!got);
        else
            QCOMPARE(got, std::optional<QString>(typed));
    }
}

// Modem > Microphone: only for the SIP line, off at first, on and off again from the menu,
// and "Microphone on" in the status bar only while it is on.
void TestSipSetup::microphoneItemAndStatus() {
    Harness h;
    fmCalNst* main = start(h, true);
    QVERIFY(main);
    QVERIFY(!main->dialerWindows().isEmpty());
    fmPhone* dialer = main->dialerWindows().first();
    QAction* item = dialer->controls().mnuMicrophone;
    QVERIFY(item);
    QCOMPARE(item->text(), QStringLiteral("&Microphone"));
    QVERIFY(dialer->controls().mnuModem->actions().contains(item));
    QVERIFY(item->isCheckable());
    QVERIFY(item->isEnabled());
    QVERIFY(!item->isChecked());
    auto* status = main->findChild<QLabel*>(QStringLiteral("lblMicrophone"));
    QVERIFY(status);
    QVERIFY(status->isHidden());
    SipLine* line = sipLine(main);
    item->trigger();
    QVERIFY(line->microphoneOn());
    QVERIFY(item->isChecked());
    QCOMPARE(main->lineStatus()->microphoneText(), QStringLiteral("Microphone on"));
    QVERIFY(!status->isHidden());
    item->trigger();
    QVERIFY(!line->microphoneOn());
    QVERIFY(!item->isChecked());
    QVERIFY(status->isHidden());

    // On when the line is switched away: another line has no microphone to show or offer.
    item->trigger();
    testsupport::frameOf(main).setLineKind(LineKind::Modem);
    QVERIFY(!item->isEnabled());
    QVERIFY(!item->isChecked());
    QVERIFY(status->isHidden());
    testsupport::frameOf(main).setLineKind(LineKind::Sip);
    QVERIFY(item->isEnabled());
}

// Setup OK'd with a password, kept in a real keyring, the line opened with it and a call
// tried: the settings file, the call log, every message and everything the program wrote hold
// no trace of it.
void TestSipSetup::noPasswordAnywhere() {
    if (qEnvironmentVariableIsEmpty("CALLNEST_SIP_PLUGIN")) QSKIP("The SIP plug-in was not built");
    CapturedOutput output;
    qInfo("output is captured");
    std::fputs("standard error is captured\n", stderr);
    testsupport::PrivateKeyring keyring;
    if (const QString why = keyring.startBus(); !why.isEmpty()) QSKIP(qPrintable(why));
    const QString why = keyring.startKeyring();
    QVERIFY2(why.isEmpty(), qPrintable(why));
    DesktopSecretStore secrets(QStringLiteral("callnest-test"));
    Harness h;
    h.platform().secrets = &secrets;
    fmCalNst* main = start(h, true);
    QVERIFY(main);
    QPointer<fmCommSettings> dlg = openSetup(main);
    QVERIFY(dlg);
    auto* password = child<QLineEdit>(dlg, "txtSipPassword");
    typeAndLeave(password, Password);
    QTRY_COMPARE(password->placeholderText(), QStringLiteral("Kept in the desktop's keyring"));
    QTest::mouseClick(child<QPushButton>(dlg, "btnOK"), Qt::LeftButton);
    QTRY_VERIFY(!dlg);
    SipLine* line = sipLine(main);
    QVERIFY(line->hasPassword());
    QTRY_VERIFY(line->isOpen());
    // In the keyring, where the next session finds it.
    {
        DesktopSecretStore nextSession(QStringLiteral("callnest-test"));
        std::optional<SecretAnswer> kept;
        nextSession.read(PasswordKey, this, [&kept](const SecretAnswer& a) { kept = a; });
        QTRY_VERIFY(kept);
        QCOMPARE(kept->secret, Password);
        QCOMPARE(kept->place, SecretPlace::Desktop);
    }
    // A call to a host where nothing answers, hung up while it is tried: it is logged.
    line->toggleHook(QStringLiteral("5550123"));
    QCOMPARE(line->callState(), CallState::Dialing);
    QTest::qWait(200); // the stack sends its INVITE
    line->toggleHook(QString());
    QCOMPARE(line->callState(), CallState::Ended);
    main->close();
    h.stop();
    const QByteArray secret = Password.toUtf8();
    QCOMPARE(filesHolding(h.dataDir(), secret), QStringList());
    QVERIFY(!filesHolding(h.dataDir(), QByteArray("5550123")).isEmpty()); // the log is there
    QFile ini(h.ini().path());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QByteArray settings = ini.readAll();
    QVERIFY(settings.contains(Account.toUtf8()));
    QVERIFY(!settings.contains(secret));
    for (const MessageBoxRequest& box : h.dialogs().messages())
        QVERIFY2(!box.text.contains(Password), qPrintable(box.text));
    const QByteArray written = output.all();
    QVERIFY(written.contains("output is captured"));
    QVERIFY(written.contains("standard error is captured"));
    QVERIFY2(!written.contains(secret), written.constData());
}

QTEST_MAIN(TestSipSetup)
#include "test_sipsetup.moc"
