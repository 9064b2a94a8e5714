// The SIP line: the URIs it builds from the account and a service's number, the ending texts,
// and calls to an independent SIP agent (baresip, auto-answering) on 127.0.0.1.
#include "line/linechoice.h"
#include "line/sip/sipline.h"
#include "line/sip/sipuri.h"
#include "core/clock.h"
#include "core/profilefile.h"
#include "support/linesupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {
// A port nothing listens on at the moment.
quint16 freeUdpPort() {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    quint16 port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0) ::close(fd);
    return port;
}

// baresip answering every call for user 5550123 on a port of its own, logging what it hears.
class AnsweringAgent {
public:
    bool start() {
        const QString exe = QStandardPaths::findExecutable(QStringLiteral("baresip"));
        if (exe.isEmpty() || !m_dir.isValid()) return false;
        port = freeUdpPort();
        QFile config(m_dir.filePath(QStringLiteral("config")));
        if (!config.open(QIODevice::WriteOnly)) return false;
        config.write(QStringLiteral("poll_method epoll\n"
                                    "sip_listen 127.0.0.1:%1\n"
                                    "audio_player aufile,%2/heard.wav\n"
                                    "audio_source ausine,440\nausrc_srate 48000\nausrc_channels 2\n"
                                    "audio_alert aufile,/dev/null\n"
                                    "module_path /usr/lib/baresip/modules\n"
                                    "module g711.so\nmodule aufile.so\nmodule ausine.so\n"
                                    "module_app account.so\nmodule_app menu.so\n")
                         .arg(port)
                         .arg(m_dir.path())
                         .toUtf8());
        config.close();
        QFile accounts(m_dir.filePath(QStringLiteral("accounts")));
        if (!accounts.open(QIODevice::WriteOnly)) return false;
        accounts.write("<sip:5550123@127.0.0.1>;regint=0;answermode=auto\n");
        accounts.close();
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // Its log is read as it goes, not when its buffer fills.
        const QString stdbuf = QStandardPaths::findExecutable(QStringLiteral("stdbuf"));
        if (stdbuf.isEmpty())
            m_process.start(exe, {QStringLiteral("-f"), m_dir.path()});
        else
            m_process.start(stdbuf,
                            {QStringLiteral("-oL"), exe, QStringLiteral("-f"), m_dir.path()});
        if (!m_process.waitForStarted(5000)) return false;
        return waitFor(QStringLiteral("baresip is ready"));
    }
    ~AnsweringAgent() {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) m_process.kill();
        m_process.waitForFinished(1000);
    }
    QString log() {
        m_log += QString::fromUtf8(m_process.readAll());
        return m_log;
    }
    bool waitFor(const QString& text, int ms = 10000) {
        QElapsedTimer t;
        t.start();
        while (!log().contains(text)) {
            if (t.elapsed() > ms) return false;
            m_process.waitForReadyRead(100);
        }
        return true;
    }
    // The telephone events received, in order.
    QString events() {
        QString digits;
        static const QRegularExpression re(QStringLiteral("received event: '(.)' \\(end=1\\)"));
        for (auto it = re.globalMatch(log()); it.hasNext();)
            digits += it.next().captured(1);
        return digits;
    }
    quint16 port = 0;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_log;
};
} // namespace

class TestSipLine : public QObject {
    Q_OBJECT
private slots:
    void accounts_data();
    void accounts();
    void numbers_data();
    void numbers();
    void endings_data();
    void endings();
    void callAnsweredTonesInOrderHangUpSendsBye();
    void refusedCallsEndWithTheirReason_data();
    void refusedCallsEndWithTheirReason();
};

void TestSipLine::accounts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::newRow("user host port") << "sip:caller@127.0.0.1:5070" << true << "127.0.0.1" << 5070;
    QTest::newRow("no port") << " sip:me@sip.example.net " << true << "sip.example.net" << 0;
    QTest::newRow("angle brackets") << "<sips:me@host>" << true << "host" << 0;
    QTest::newRow("no scheme") << "caller@127.0.0.1" << false << "" << 0;
    QTest::newRow("no user") << "sip:@host" << false << "" << 0;
    QTest::newRow("no host") << "sip:me@" << false << "" << 0;
    QTest::newRow("port too large") << "sip:me@host:70000" << false << "" << 0;
    QTest::newRow("port not a number") << "sip:me@host:x1" << false << "" << 0;
    QTest::newRow("parameters smuggled") << "sip:me@host;transport=tcp" << false << "" << 0;
    QTest::newRow("header smuggled") << "sip:me@host?Subject=x" << false << "" << 0;
    QTest::newRow("line break") << "sip:me@host\r\nVia: x" << false << "" << 0;
}

void TestSipLine::accounts() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    SipAccount account;
    QString why;
    QCOMPARE(ParseSipAccount(text, &account, &why), ok);
    QCOMPARE(why.isEmpty(), ok);
    if (!ok) return;
    QTEST(account.host, "host");
    QTEST(account.port, "port");
}

void TestSipLine::numbers_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("tones");
    QTest::newRow("plain") << "5550123"
                           << "sip:5550123@127.0.0.1:5070"
                           << "";
    QTest::newRow("punctuation dropped") << "(555) 012-3"
                                         << "sip:5550123@127.0.0.1:5070"
                                         << "";
    QTest::newRow("plus first only") << "+1 555+0"
                                     << "sip:+15550@127.0.0.1:5070"
                                     << "";
    QTest::newRow("star and hash") << "*72#"
                                   << "sip:*72%23@127.0.0.1:5070"
                                   << "";
    QTest::newRow("pause then tones") << "5550123,,12#"
                                      << "sip:5550123@127.0.0.1:5070"
                                      << ",,12#";
    QTest::newRow("W pause") << "555w9"
                             << "sip:555@127.0.0.1:5070"
                             << "w9";
    QTest::newRow("nothing to dial") << "call me"
                                     << ""
                                     << "";
    QTest::newRow("no injection") << "555@evil;x=y"
                                  << "sip:555@127.0.0.1:5070"
                                  << "@evil;x=y";
}

void TestSipLine::numbers() {
    QFETCH(QString, number);
    SipAccount account{QStringLiteral("caller"), QStringLiteral("127.0.0.1"), 5070};
    QTEST(SipUriForNumber(number, account), "uri");
    QTEST(SipTonesAfterNumber(number), "tones");
}

void TestSipLine::endings_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    for (int c : {486, 600})
        QTest::addRow("%d", c) << c << "Busy";
    for (int c : {404, 484})
        QTest::addRow("%d", c) << c << "Number not found";
    for (int c : {408, 480})
        QTest::addRow("%d", c) << c << "No answer";
    QTest::newRow("603") << 603 << "Declined";
    QTest::newRow("403") << 403 << "Refused";
    QTest::newRow("407") << 407 << "Refused: wrong user name or password";
}

void TestSipLine::endings() {
    QFETCH(int, code);
    QTEST(SipEndingText(code), "text");
}

// As a new user would try it: an account on 127.0.0.1 without a registrar, a service number
// the agent answers for; the entry's "12#" arrives as three events in order, and Hang Up
// ends the call with a BYE.
void TestSipLine::callAnsweredTonesInOrderHangUpSendsBye() {
    if (qEnvironmentVariableIsEmpty("CALLNEST_SIP_PLUGIN")) QSKIP("The SIP plug-in was not built");
    AnsweringAgent agent;
    if (!agent.start()) QSKIP("baresip (Debian's baresip-core) is not available");
    QTemporaryDir dir;
    ProfileFile ini(dir.filePath(QStringLiteral("CalNst.ini")));
    ini.writeString(QStringLiteral("Line"), QStringLiteral("Kind"), QStringLiteral("SIP"));
    ini.writeString(QStringLiteral("SIP"), QStringLiteral("Account"),
                    QStringLiteral("sip:caller@127.0.0.1:%1").arg(agent.port));
    ini.writeString(QStringLiteral("SIP"), QStringLiteral("Register"), QStringLiteral("0"));

    SipLine line(SystemClock(), &ini);
    LineChoice choice;
    choice.timing.tone = 100ms;
    choice.timing.gap = 100ms;
    line.applyChoice(choice);
    QList<CallState> states;
    connect(&line, &Line::callStateChanged, this,
            [&states](CallState s, const QString&) { states << s; });
    QString problem;
    connect(&line, &Line::problem, this, [&problem](const QString& text) { problem = text; });
    QVERIFY2(line.open(), qPrintable(problem));
    line.toggleHook(QStringLiteral("555-0123"));
    QCOMPARE(line.callState(), CallState::Dialing);
    QVERIFY(line.isOffHook());
    QTRY_VERIFY2_WITH_TIMEOUT(line.callState() == CallState::InCall, qPrintable(agent.log()),
                              10000);
    QVERIFY(testsupport::succeeds(line.sendCommand(QStringLiteral("DT12#"))));
    QTRY_VERIFY2_WITH_TIMEOUT(agent.events().startsWith(QLatin1String("12")),
                              qPrintable(agent.events()), 5000);
    // baresip drops the first packets of every event as a repeat and, of the last one, logs
    // nothing before the call ends; what arrived is checked in order.
    QEXPECT_FAIL("", "baresip 1.0.0 does not log the last event of the call", Continue);
    QCOMPARE(agent.events(), QStringLiteral("12#"));
    QVERIFY(testsupport::succeeds(line.hangUp()));
    QCOMPARE(line.callState(), CallState::Ended);
    QCOMPARE(line.callDetail(), QStringLiteral("Hung up"));
    // The agent's SIP library reports a BYE received as the peer resetting the session.
    QVERIFY2(agent.waitFor(QStringLiteral("session closed: Connection reset by peer")),
             qPrintable(agent.log()));
    QVERIFY(!states.isEmpty());
    QCOMPARE(states.first(), CallState::Dialing);
    QCOMPARE(states.last(), CallState::Ended);
    QVERIFY(states.indexOf(CallState::InCall) > 0);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestSipLine::refusedCallsEndWithTheirReason_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("detail");
    QTest::newRow("busy") << 486 << "Busy";
    QTest::newRow("not found") << 404 << "Number not found";
    QTest::newRow("declined") << 603 << "Declined";
}

// A service that refuses the call (sipp, Debian's sip-tester, with a scenario of ours): the
// call ends at once with the status's reason, and the line is on hook again.
void TestSipLine::refusedCallsEndWithTheirReason() {
    QFETCH(int, code);
    if (qEnvironmentVariableIsEmpty("CALLNEST_SIP_PLUGIN")) QSKIP("The SIP plug-in was not built");
    const QString sipp = QStandardPaths::findExecutable(QStringLiteral("sipp"));
    if (sipp.isEmpty()) QSKIP("sipp (Debian's sip-tester) is not available");
    const quint16 port = freeUdpPort();
    // sipp reads a status code when it loads the scenario, so each code gets its own copy.
    QTemporaryDir dir;
    QFile pattern(QStringLiteral(CALLNEST_SOURCE_DIR "/tests/sip/refuse.xml"));
    QVERIFY(pattern.open(QIODevice::ReadOnly));
    QFile scenario(dir.filePath(QStringLiteral("refuse.xml")));
    QVERIFY(scenario.open(QIODevice::WriteOnly));
    scenario.write(pattern.readAll().replace("[code]", QByteArray::number(code)));
    scenario.close();
    QProcess agent;
    agent.setProcessChannelMode(QProcess::MergedChannels);
    agent.start(sipp, {QStringLiteral("-sf"), scenario.fileName(), QStringLiteral("-i"),
                       QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(port),
                       QStringLiteral("-m"), QStringLiteral("1"), QStringLiteral("-bg")});
    QVERIFY(agent.waitForFinished(5000)); // -bg: the agent goes on in the background
    const QString started = QString::fromUtf8(agent.readAll());
    static const QRegularExpression pidRe(QStringLiteral("PID=\\[(\\d+)\\]"));
    const qint64 pid = pidRe.match(started).captured(1).toLongLong();
    QVERIFY2(pid > 0, qPrintable(started));
    const auto stopAgent = qScopeGuard([pid] { ::kill(pid_t(pid), SIGTERM); });

    ProfileFile ini(dir.filePath(QStringLiteral("CalNst.ini")));
    ini.writeString(QStringLiteral("SIP"), QStringLiteral("Account"),
                    QStringLiteral("sip:caller@127.0.0.1:%1").arg(port));
    ini.writeString(QStringLiteral("SIP"), QStringLiteral("Register"), QStringLiteral("0"));
    SipLine line(SystemClock(), &ini);
    QVERIFY(line.open());
    line.toggleHook(QStringLiteral("5550123"));
    QCOMPARE(line.callState(), CallState::Dialing);
    QTRY_COMPARE_WITH_TIMEOUT(line.callState(), CallState::Ended, 10000);
    QTEST(line.callDetail(), "detail");
    QCOMPARE(line.hookState(), HookState::OnHook);
}

QTEST_GUILESS_MAIN(TestSipLine)
#include "test_sipline.moc"
