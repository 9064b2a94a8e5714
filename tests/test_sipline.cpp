// The SIP line: the URIs it builds from the account and a service's number, the ending texts,
// and calls to independent SIP agents on 127.0.0.1: baresip answering (its audio, what it
// hears, the telephone events on the wire as tshark decodes them), and sipp running scenarios
// of ours (tests/sip/) for refusals, endings, SIP INFO tones and a registrar with digest
// authentication.
#include "core/clock.h"
#include "core/profilefile.h"
#include "line/linechoice.h"
#include "line/sip/sipline.h"
#include "line/sip/sipuri.h"
#include "core/clock.h"
#include "core/profilefile.h"
#include "support/linesupport.h"
#include "support/manualclock.h"
#include "support/privatepulse.h"
#include "tests/fuzz/sipchecks.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <cmath>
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

bool udpPortFree(quint16 port) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool free =
        fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) ::close(fd);
    return free;
}

// Ten free ports in a row from an even one, for an agent's media.
quint16 freeUdpRange() {
    for (int tries = 0; tries < 50; ++tries) {
        const quint16 base = freeUdpPort() & ~1;
        if (base < 1024 || base > 65000) continue;
        bool free = true;
        for (int i = 0; i < 10 && free; ++i)
            free = udpPortFree(base + i);
        if (free) return base;
    }
    return 0;
}

// An account on the agent's port without a registrar, and whatever else the test sets.
void writeSipSettings(ProfileFile& ini, quint16 port,
                      const QList<std::pair<QString, QString>>& more = {}) {
    ini.writeString(QStringLiteral("Line"), QStringLiteral("Kind"), QStringLiteral("SIP"));
    ini.writeString(QStringLiteral("SIP"), QStringLiteral("Account"),
                    QStringLiteral("sip:caller@127.0.0.1:%1").arg(port));
    ini.writeString(QStringLiteral("SIP"), QStringLiteral("Register"), QStringLiteral("0"));
    for (const auto& [key, value] : more)
        ini.writeString(QStringLiteral("SIP"), key, value);
}

// 16-bit mono WAV at rate.
QByteArray wavFile(const QList<qint16>& samples, int rate) {
    QByteArray wav("RIFF\0\0\0\0WAVEfmt \x10\0\0\0\1\0\1\0\0\0\0\0\0\0\0\0\2\0\x10\0data\0\0\0\0",
                   44);
    auto put = [&wav](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            wav[at + i] = char((v >> (8 * i)) & 0xff);
    };
    const quint32 bytes = quint32(samples.size() * 2);
    put(4, 36 + bytes);
    put(24, quint32(rate));
    put(28, quint32(rate * 2));
    put(40, bytes);
    wav.append(reinterpret_cast<const char*>(samples.constData()), qsizetype(bytes));
    return wav;
}

// A service's announcement of touch tones: a second of silence, then each digit for 200 ms
// with 200 ms between, then silence up to seconds in all.
QList<qint16> touchTones(const QString& digits, int rate, int seconds) {
    static const QString keys = QStringLiteral("123A456B789C*0#D");
    static const double rows[] = {697, 770, 852, 941}, cols[] = {1209, 1336, 1477, 1633};
    QList<qint16> samples(rate, 0);
    for (QChar d : digits) {
        const qsizetype k = keys.indexOf(d);
        for (int i = 0; i < rate / 5; ++i) {
            const double t = double(i) / rate;
            samples << qint16(8000 * (std::sin(2 * M_PI * rows[k / 4] * t) +
                                      std::sin(2 * M_PI * cols[k % 4] * t)));
        }
        samples.append(QList<qint16>(rate / 5, 0));
    }
    if (samples.size() < rate * seconds)
        samples.append(QList<qint16>(rate * seconds - samples.size(), 0));
    return samples;
}

// The touch tones an independent decoder (multimon-ng) hears in samples; null when it is
// not installed.
QString decodeTones(const QList<qint16>& samples, int rate) {
    const QString decoder = QStandardPaths::findExecutable(QStringLiteral("multimon-ng"));
    if (decoder.isEmpty()) return QString();
    // The decoder reads 22050 Hz.
    QByteArray raw;
    const qsizetype out = samples.size() * 22050 / rate;
    for (qsizetype i = 0; i + 1 < out; ++i) {
        const double at = double(i) * rate / 22050;
        const qsizetype j = qsizetype(at);
        if (j + 1 >= samples.size()) break;
        const double f = at - double(j);
        const qint16 v = qint16(samples[j] * (1 - f) + samples[j + 1] * f);
        raw.append(reinterpret_cast<const char*>(&v), 2);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tones.raw"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return QStringLiteral("<no file>");
    file.write(raw);
    file.close();
    QProcess decode;
    decode.start(decoder, {"-q", "-a", "DTMF", "-t", "raw", path});
    if (!decode.waitForFinished(30000)) return QStringLiteral("<the decoder did not finish>");
    QString digits;
    for (const QString& line : QString::fromLatin1(decode.readAllStandardOutput()).split('\n'))
        if (line.startsWith(QLatin1String("DTMF: "))) digits += line.mid(6).trimmed();
    return digits;
}

// A decoder reports a tone broken by a gap in the audio twice: a digit repeated at once is
// one tone (the announcements here never repeat one).
QString squeezed(const QString& digits) {
    QString once;
    for (QChar c : digits)
        if (once.isEmpty() || once.back() != c) once += c;
    return once;
}

// The level (RMS) of the loudest tenth of a second.
double loudestTenth(const QList<qint16>& samples, int rate) {
    const qsizetype window = rate / 10;
    double loudest = 0;
    for (qsizetype at = 0; at + window <= samples.size(); at += window / 2) {
        double sum = 0;
        for (qsizetype i = at; i < at + window; ++i)
            sum += double(samples[i]) * samples[i];
        loudest = qMax(loudest, std::sqrt(sum / double(window)));
    }
    return loudest;
}

// A WAV file's samples, channels mixed to one; *rate set from its header.
QList<qint16> readWav(const QString& path, int* rate) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray wav = file.readAll();
    int channels = 1;
    QList<qint16> samples;
    for (qsizetype at = 12; at + 8 <= wav.size();) {
        const QByteArray id = wav.mid(at, 4);
        quint32 size = 0;
        for (int i = 0; i < 4; ++i)
            size |= quint32(quint8(wav[at + 4 + i])) << (8 * i);
        const QByteArray body = wav.mid(at + 8, qsizetype(size));
        if (id == "fmt " && body.size() >= 16) {
            channels = quint8(body[2]);
            *rate = quint8(body[4]) | quint8(body[5]) << 8 | quint8(body[6]) << 16;
        } else if (id == "data") {
            const auto* data = reinterpret_cast<const qint16*>(body.constData());
            const qsizetype frames = body.size() / 2 / qMax(channels, 1);
            for (qsizetype i = 0; i < frames; ++i) {
                int sum = 0;
                for (int c = 0; c < channels; ++c)
                    sum += data[i * channels + c];
                samples << qint16(sum / channels);
            }
        }
        at += 8 + qsizetype(size) + (size & 1);
    }
    return samples;
}

// baresip answering every call for user 5550123 on a port of its own: it plays its
// announcement (silence unless given) and records what it hears.
class AnsweringAgent {
public:
    bool start(const QList<qint16>& announcement = {}) {
        const QString exe = QStandardPaths::findExecutable(QStringLiteral("baresip"));
        if (exe.isEmpty() || !m_dir.isValid()) return false;
        port = freeUdpPort();
        mediaPorts = freeUdpRange();
        // Its announcement plays from the start of the call; the silence after it keeps the
        // file from running out while the call lasts.
        QFile source(m_dir.filePath(QStringLiteral("announcement.wav")));
        if (!source.open(QIODevice::WriteOnly)) return false;
        source.write(
            wavFile(announcement.isEmpty() ? QList<qint16>(8000 * 60, 0) : announcement, 8000));
        source.close();
        QFile config(m_dir.filePath(QStringLiteral("config")));
        if (!config.open(QIODevice::WriteOnly)) return false;
        config.write(QStringLiteral("poll_method epoll\n"
                                    "sip_listen 127.0.0.1:%1\n"
                                    "rtp_ports %3-%4\n"
                                    "audio_player aufile,%2/heard.wav\n"
                                    "snd_path %2\n"
                                    "audio_source aufile,%2/announcement.wav\n"
                                    "ausrc_srate 8000\nausrc_channels 1\n"
                                    "auplay_srate 8000\nauplay_channels 1\n"
                                    "audio_alert aufile,/dev/null\n"
                                    "module_path /usr/lib/baresip/modules\n"
                                    "module g711.so\nmodule aufile.so\nmodule sndfile.so\n"
                                    "module_app account.so\nmodule_app menu.so\n")
                         .arg(port)
                         .arg(m_dir.path())
                         .arg(mediaPorts)
                         .arg(mediaPorts + 9)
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
    ~AnsweringAgent() { stop(); }
    void stop() {
        if (m_process.state() == QProcess::NotRunning) return;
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
    // What it heard, once it has let go of the call (the file is complete when it stops):
    // its sound-file module writes the decoded audio of the call.
    QList<qint16> heard(int* rate) {
        stop();
        const QStringList dumps =
            QDir(m_dir.path()).entryList({QStringLiteral("dump-*-dec.wav")}, QDir::Files);
        if (dumps.isEmpty()) return {};
        return readWav(m_dir.filePath(dumps.first()), rate);
    }
    quint16 port = 0;
    quint16 mediaPorts = 0;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_log;
};

// sipp running one of our scenarios (tests/sip/) in the foreground for one call, writing every
// message it sends and receives to a file.
class ScenarioAgent {
public:
    ~ScenarioAgent() { stop(); }
    // Ends it; its message file is complete then.
    void stop() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) m_process.kill();
        m_process.waitForFinished(1000);
    }
    // Empty when it runs, else why not. [code] in the scenario becomes code.
    QString start(const QString& name, const QByteArray& code = {}) {
        const QString sipp = QStandardPaths::findExecutable(QStringLiteral("sipp"));
        if (sipp.isEmpty()) return QStringLiteral("sipp (Debian's sip-tester) is not available");
        QFile pattern(QStringLiteral(CALLNEST_SOURCE_DIR "/tests/sip/") + name);
        if (!pattern.open(QIODevice::ReadOnly)) return QStringLiteral("no scenario ") + name;
        // sipp reads a status code when it loads the scenario, so each code gets its own copy.
        QFile scenario(m_dir.filePath(name));
        if (!scenario.open(QIODevice::WriteOnly)) return QStringLiteral("no temporary folder");
        scenario.write(pattern.readAll().replace("[code]", code));
        scenario.close();
        port = freeUdpPort();
        const quint16 media = freeUdpRange();
        m_process.setStandardOutputFile(m_dir.filePath(QStringLiteral("screen.txt")));
        m_process.setStandardErrorFile(m_dir.filePath(QStringLiteral("errors.txt")));
        m_process.start(sipp, {"-sf", scenario.fileName(), "-i", "127.0.0.1", "-mi", "127.0.0.1",
                               "-p", QString::number(port), "-mp", QString::number(media), "-m",
                               "1", "-nostdin", "-timeout", "90s", "-trace_msg", "-message_file",
                               messageFile()});
        if (!m_process.waitForStarted(5000)) return QStringLiteral("sipp did not start");
        return QString();
    }
    // Whether the scenario ran to its end (sipp's status once it has finished).
    bool succeeded(int ms = 10000) {
        // The line goes on working meanwhile (the ACK of an answer to its CANCEL, say).
        QElapsedTimer t;
        t.start();
        while (m_process.state() != QProcess::NotRunning && t.elapsed() < ms)
            QTest::qWait(20);
        if (m_process.state() != QProcess::NotRunning) return false;
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    // The requests it received, by method, in order.
    QStringList received() const {
        QFile file(messageFile());
        if (!file.open(QIODevice::ReadOnly)) return {};
        static const QRegularExpression re(
            QStringLiteral("message received \\[\\d+\\] bytes :\\s*\\n\\s*\\n([A-Z]+) sip:"));
        QStringList methods;
        for (auto it = re.globalMatch(QString::fromUtf8(file.readAll())); it.hasNext();)
            methods << it.next().captured(1);
        return methods;
    }
    QString messages() const {
        QFile file(messageFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // What it said on its way, and the last of its screen.
    QString errors() const {
        QFile errors(m_dir.filePath(QStringLiteral("errors.txt")));
        QFile screen(m_dir.filePath(QStringLiteral("screen.txt")));
        QString said;
        if (errors.open(QIODevice::ReadOnly)) said = QString::fromUtf8(errors.readAll());
        if (screen.open(QIODevice::ReadOnly))
            said += QString::fromUtf8(screen.readAll()).right(2500);
        return said;
    }
    quint16 port = 0;

private:
    QString messageFile() const { return m_dir.filePath(QStringLiteral("messages.log")); }
    QTemporaryDir m_dir;
    QProcess m_process;
};

// The telephone events on the loopback wire to an agent's media ports, as tshark decodes them.
class EventCapture {
public:
    struct Event {
        QChar digit;
        int duration = 0; // in RTP time units (1/8000 s)
        double startS = 0;
        bool ended = false;
    };
    ~EventCapture() { stop(); }
    // Empty when capturing, else why not.
    QString start(quint16 sipPort, quint16 mediaPorts) {
        m_tshark = QStandardPaths::findExecutable(QStringLiteral("tshark"));
        if (m_tshark.isEmpty()) return QStringLiteral("tshark (Debian's tshark) is not available");
        // The SIP goes in too, so that the decoder learns the media from the offer.
        m_process.start(m_tshark, {"-i", "lo", "-q", "-w", file(), "-f",
                                   QStringLiteral("udp port %1 or udp portrange %2-%3")
                                       .arg(sipPort)
                                       .arg(mediaPorts)
                                       .arg(mediaPorts + 9)});
        QElapsedTimer t;
        t.start();
        QString said;
        while (!said.contains(QLatin1String("Capturing on"))) {
            if (t.elapsed() > 10000 || m_process.state() == QProcess::NotRunning)
                return QStringLiteral("tshark cannot capture on lo: ") + said;
            m_process.waitForReadyRead(100);
            said += QString::fromLocal8Bit(m_process.readAllStandardError());
        }
        return QString();
    }
    void stop() {
        if (m_process.state() == QProcess::NotRunning) return;
        ::kill(pid_t(m_process.processId()), SIGINT);
        if (!m_process.waitForFinished(5000)) m_process.kill();
        m_process.waitForFinished(1000);
    }
    // Each event once, in the order it began, with its final duration.
    QList<Event> events() {
        stop();
        QProcess read;
        read.start(m_tshark, {"-r",
                              file(),
                              "--enable-heuristic",
                              "rtp_udp",
                              "-Y",
                              "rtpevent",
                              "-T",
                              "fields",
                              "-E",
                              "separator=;",
                              "-e",
                              "frame.time_relative",
                              "-e",
                              "rtp.timestamp",
                              "-e",
                              "rtpevent.event_id",
                              "-e",
                              "rtpevent.end_of_event",
                              "-e",
                              "rtpevent.duration"});
        if (!read.waitForFinished(30000)) return {};
        static const QString names = QStringLiteral("0123456789*#ABCD");
        QList<Event> events;
        QList<QString> stamps;
        for (const QString& line : QString::fromLatin1(read.readAllStandardOutput()).split('\n')) {
            const QStringList f = line.trimmed().split(QLatin1Char(';'));
            if (f.size() < 5) continue;
            qsizetype at = stamps.indexOf(f[1]);
            if (at < 0) {
                stamps << f[1];
                const int id = f[2].toInt();
                events << Event{id >= 0 && id < names.size() ? names[id] : QChar('?'), 0,
                                f[0].toDouble(), false};
                at = events.size() - 1;
            }
            events[at].duration = qMax(events[at].duration, f[4].toInt());
            events[at].ended = events[at].ended || f[3] == QLatin1String("1") ||
                               f[3].compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
        }
        return events;
    }

private:
    QString file() const { return m_dir.filePath(QStringLiteral("events.pcapng")); }
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_tshark;
};

// The agents' log in a failure message.
#define AGENT_LOG(agent) qPrintable((agent).errors() + (agent).messages().right(3000))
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
    void settings_data();
    void settings();
    void keptFuzzInputs();
    void callAnsweredTonesInOrderHangUpSendsBye_data();
    void callAnsweredTonesInOrderHangUpSendsBye();
    void infoAndInbandTones_data();
    void infoAndInbandTones();
    void farEndAudioPlaysOnTheSoundOutput_data();
    void farEndAudioPlaysOnTheSoundOutput();
    void refusedCallsEndWithTheirReason_data();
    void refusedCallsEndWithTheirReason();
    void callsThroughAChallenge_data();
    void callsThroughAChallenge();
    void farEndHangsUp();
    void keepsNoFilesOfItsOwn();
    void silentLineEnds();
    void leavingACallSendsByeOrCancel_data();
    void leavingACallSendsByeOrCancel();
    void registration_data();
    void registration();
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
    QTest::newRow("plus alone") << "+ ,5"
                                << ""
                                << ",5";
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

void TestSipLine::settings_data() {
    QTest::addColumn<QString>("dtmf");
    QTest::addColumn<QString>("noMedia");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("dtmfMode");
    QTest::addColumn<int>("noMediaSeconds");
    QTest::addColumn<int>("answerSeconds");
    const int rtp = int(SipConfig::Dtmf::Rtp), info = int(SipConfig::Dtmf::Info),
              inband = int(SipConfig::Dtmf::Inband);
    QTest::newRow("defaults") << ""
                              << ""
                              << "" << rtp << 30 << 60;
    QTest::newRow("info, set times") << "INFO"
                                     << "5"
                                     << "20" << info << 5 << 20;
    QTest::newRow("inband") << " inband "
                            << "0"
                            << "-3" << inband << 1 << 1;
    QTest::newRow("unknown mode, not numbers") << "sms"
                                               << "x"
                                               << "1e9" << rtp << 30 << 60;
    QTest::newRow("too long") << "rtp"
                              << "999999"
                              << "999999" << rtp << 3600 << 3600;
}

void TestSipLine::settings() {
    QTemporaryDir dir;
    ProfileFile ini(dir.filePath(QStringLiteral("CalNst.ini")));
    QFETCH(QString, dtmf);
    QFETCH(QString, noMedia);
    QFETCH(QString, answer);
    if (!dtmf.isEmpty()) ini.writeString(QStringLiteral("SIP"), QStringLiteral("Dtmf"), dtmf);
    if (!noMedia.isEmpty())
        ini.writeString(QStringLiteral("SIP"), QStringLiteral("NoMediaSeconds"), noMedia);
    if (!answer.isEmpty())
        ini.writeString(QStringLiteral("SIP"), QStringLiteral("AnswerSeconds"), answer);
    const SipSettings s = ReadSipSettings(ini);
    QTEST(int(s.dtmf), "dtmfMode");
    QTEST(s.noMediaSeconds, "noMediaSeconds");
    QTEST(s.answerSeconds, "answerSeconds");
}

// The inputs kept from fuzzing the account and number readers, through the same checks.
void TestSipLine::keptFuzzInputs() {
    const QDir corpus(QStringLiteral(CALLNEST_SOURCE_DIR "/tests/fuzz/corpus/sipuri"));
    const QStringList names = corpus.entryList(QDir::Files);
    QVERIFY2(!names.isEmpty(), qPrintable(corpus.path()));
    for (const QString& name : names) {
        QFile file(corpus.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString failure = sipchecks::checkSipInput(file.readAll());
        QVERIFY2(failure.isEmpty(), qPrintable(name + QStringLiteral(": ") + failure));
    }
}

// As a new user would try it: an account on 127.0.0.1 without a registrar, a service number
// the agent answers for; the entry's "12#", asked for while the call still rings, arrives as
// three telephone events in order, each of the same length, paced by the line's timing and a
// comma's pause; Hang Up ends the call with a BYE.
void TestSipLine::callAnsweredTonesInOrderHangUpSendsBye_data() {
    QTest::addColumn<int>("toneMs");
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<double>("apartS"); // at least, from one event's start to the next
    QTest::newRow("usual pacing") << 100 << 150 << 0.22;
    // The stack makes every tone 100 ms long and drops one asked for before that.
    QTest::newRow("tones shorter than the stack's") << 40 << 40 << 0.12;
}

void TestSipLine::callAnsweredTonesInOrderHangUpSendsBye() {
    QFETCH(int, toneMs);
    QFETCH(int, gapMs);
    QFETCH(double, apartS);
    if (qEnvironmentVariableIsEmpty("CALLNEST_SIP_PLUGIN")) QSKIP("The SIP plug-in was not built");
    AnsweringAgent agent;
    if (!agent.start()) QSKIP("baresip (Debian's baresip-core) is not available");
    EventCapture capture;
    const QString why = capture.start(agent.port, agent.mediaPorts);
    if (!why.isEmpty()) QSKIP(qPrintable(why));
    QTemporaryDir dir;
    ProfileFile ini(dir.filePath(QStringLiteral("CalNst.ini")));
    writeSipSettings(ini, agent.port);

    SipLine line(SystemClock(), &ini);
    LineChoice choice;
    choice.timing.tone = std::chrono::milliseconds(toneMs);
    choice.timing.gap = std::chrono::milliseconds(gapMs);
    choice.timing.comma = 1000ms;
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
    // Asked for while it rings: the tones wait for the answer.
    QVERIFY(testsupport::succeeds(line.sendCommand(QStringLiteral("DT12#"))));
    QCOMPARE(line.callState(), CallState::InCall);
    QVERIFY(testsupport::succeeds(line.sendCommand(QStringLiteral("DT,4"))));
    QTest::qWait(300); // the last event's final packets
    QVERIFY(testsupport::succeeds(line.hangUp()));
    QCOMPARE(line.callState(), CallState::Ended);
    QCOMPARE(line.callDetail(), QStringLiteral("Hung up"));
    // The agent's SIP library reports a BYE received as the peer resetting the session.
    QVERIFY2(agent.waitFor(QStringLiteral("session closed: Connection reset by peer")),
             qPrintable(agent.log()));

    const QList<EventCapture::Event> events = capture.events();
    QString digits;
    for (const auto& e : events)
        digits += e.digit;
    QCOMPARE(digits, QStringLiteral("12#4"));
    for (const auto& e : events) {
        QVERIFY2(e.ended, qPrintable(QStringLiteral("event %1 never ended").arg(e.digit)));
        // One length for all, as the stack sends them (at least the 40 ms a receiver needs).
        QVERIFY2(e.duration >= 320, qPrintable(QString::number(e.duration)));
        QCOMPARE(e.duration, events.first().duration);
    }
    // Paced: a tone and a gap apart, and the comma's pause before the last.
    for (int i = 1; i < 3; ++i)
        QVERIFY2(events[i].startS - events[i - 1].startS >= apartS,
                 qPrintable(QString::number(events[i].startS - events[i - 1].startS)));
    QVERIFY2(events[3].startS - events[2].startS >= apartS + 0.95,
             qPrintable(QString::number(events[3].startS - events[2].startS)));

    QVERIFY(!states.isEmpty());
    QCOMPARE(states.first(), CallState::Dialing);
    QCOMPARE(states.last(), CallState::Ended);
    QVERIFY(states.indexOf(CallState::InCall) > 0);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestSipLine::infoAndInbandTones_data() {
    QTest::addColumn<QString>("mode");
    QTest::newRow("SIP INFO") << "info";
    QTest::newRow("in the audio") << "inband";
}

// The other two ways of sending tones, each checked by what the far end got: sipp logs the
// INFO requests' bodies; baresip records the audio, and an independent decoder hears the
// tones in it.
void TestSipLine::infoAndInbandTones() {
    QFETCH(QString, mode);
    if (qEnvironmentVariableIsEmpty("CALLNEST_SIP_PLUGIN")) QSKIP("The SIP plug-in was not built");
    const bool info = mode == QLatin1String("info");
    ScenarioAgent sipp;
    AnsweringAgent baresip;
    quint16 port = 0;
    if (info) {
        const QString why = sipp.start(QStringLiteral("answer.xml"));
        if (!why.isEmpty()) QSKIP(qPrintable(why));
        port = sipp.port;
    } else {
        if (QStandardPaths::findExecutable(QStringLiteral("multimon-ng")).isEmpty())
            QSKIP("multimon-ng is not available");
        if (!baresip.start()) QSKIP("baresip (Debian's baresip-core) is not available");
        port = baresip.port;
    }
    QTemporaryDir dir;
    ProfileFile ini(dir.filePath(QStringLiteral("CalNst.ini")));
    writeSipSettings(ini, port, {{QStringLiteral("Dtmf"), mode}});
    SipLine line(SystemClock(), &ini);
    LineChoice choice;
    choice.timing.tone = 150ms;
    choice.timing.gap = 150ms;
    line.applyChoice(choice);
    QVERIFY(line.open());
    line.toggleHook(QStringLiteral("5550123"));
    QVERIFY(testsupport::succeeds(line.sendCommand(QStringLiteral("DT12#"))));
    QTest::qWait(500);
    QVERIFY(testsupport::succeeds(line.hangUp()));
    if (info) {
        QVERIFY2(sipp.succeeded(), AGENT_LOG(sipp));
        static const QRegularExpression signal(QStringLiteral("Signal\\s*=\\s*(\\S)"));
        QString digits;
        for (auto it = signal.globalMatch(sipp.messages()); it.hasNext();)
            digits += it.next().captured(1);
        QCOMPARE(digits, QStringLiteral("12#"));
        QCOMPARE(sipp.received(), (QStringList{"INVITE", "ACK", "INFO", "INFO", "INFO", "BYE"}));
    } else {
        int rate = 0;
        const QList<qint16> heard = baresip.heard(&rate);
        QVERIFY(rate > 0);
        QCOMPARE(decodeTones(heard, rate), QStringLiteral("12#"));
    }
}

void TestSipLine::farEndAudioPlaysOnTheSoundOutput_data() {
    QTest::addColumn<bool>("speaker");
    QTest::addColumn<int>("volume");
    QTest::addColumn<bool>("microphone");
    QTest::addColumn<QString>("userHears");
    QTest::newRow("speaker on, microphone off") << true << 1 << false << "159";
    QTest::newRow("speaker off") << false << 1 << false << "";
    QTest::newRow("quietest") << true << 0 << false << "159";
    QTest::newRow("loudest") << true << 3 << false << "159";
    QTest::newRow("microphone on") << true << 1 << true << "159";
}

// The service's announcement (touch tones, so that a decoder can tell it is the right audio)
// plays on the user's sound output, a private sound server's null sink, and is recorded from
// its monitor, at the volume bar's level; the speaker switch silences it. The microphone (the
// server's default source) starts off: the far end hears the user only once it is turned on.
void TestSipLine::farEndAudioPlaysOnTheSoundOutput() {
    QFETCH(bool, speaker);
    QFETCH(int, volume);
    QFETCH(bool, microphone);
    static constexpr double levels[] = {0.25, 0.5, 0.75, 1.0};
    if (qEnvironmentVariableIsEmpty("CALLNEST_SIP_PLUGIN")) QSKIP("The SIP plug-in was not built");
    if (QStandardPaths::findExecutable(QStringLiteral("multimon-ng")).isEmpty())
        QSKIP("multimon-ng is not available");
    testsupport::PrivatePulse pulse;
    const QString why = pulse.start();
    if (!why.isEmpty()) QSKIP(qPrintable(why));
    // The microphone: a source of its own (the stack lists no monitor as one) fed from a
    // second sink, which the test plays the user's voice into.
    const QString microphoneSink =
        pulse.pactl({"load-module", "module-null-sink", "sink_name=callnest_mic", "norewinds=1",
                     "sink_properties=device.description=Voice"});
    QVERIFY2(microphoneSink.isEmpty(), qPrintable(microphoneSink));
    const QString microphoneSource =
        pulse.pactl({"load-module", "module-remap-source", "master=callnest_mic.monitor",
                     "source_name=callnest_voice", "source_properties=device.description=Mic"});
    QVERIFY2(microphoneSource.isEmpty(), qPrintable(microphoneSource));
    const QString chosen = pulse.pactl({"set-default-source", "callnest_voice"});
    QVERIFY2(chosen.isEmpty(), qPrintable(chosen));
    const QString pacat = QStandardPaths::findExecutable(QStringLiteral("pacat"));
    if (pacat.isEmpty()) QSKIP("pacat (Debian's pulseaudio-utils) is not available");
    pulse.useInThisProcess();
    AnsweringAgent agent;
    if (!agent.start(touchTones(QStringLiteral("159"), 8000, 30)))
        QSKIP("baresip (Debian's baresip-core) is not available");
    QTemporaryDir dir;
    ProfileFile ini(dir.filePath(QStringLiteral("CalNst.ini")));
    writeSipSettings(ini, agent.port);
    SipLine line(SystemClock(), &ini);
    QVERIFY(line.hasSpeaker());
    QVERIFY(!line.microphoneOn());
    QVERIFY(line.open());
    QSignalSpy microphoneChanges(&line, &SipLine::microphoneChanged);
    line.setMicrophoneOn(microphone);
    QCOMPARE(microphoneChanges.size(), microphone ? 1 : 0);
    QCOMPARE(line.microphoneOn(), microphone);
    if (!speaker) line.toggleSpeaker();
    QCOMPARE(line.speakerOn(), speaker);
    line.setVolume(volume);
    const QString recording = pulse.record();
    QVERIFY2(recording.isEmpty(), qPrintable(recording));
    line.toggleHook(QStringLiteral("5550123"));
    QTRY_COMPARE_WITH_TIMEOUT(line.callState(), CallState::InCall, 10000);
    // A second of silence and three tones of 0.4 s each; then the user says "37" (in tones,
    // so that the far end's recording can be decoded), after the announcement: the stack's
    // echo canceller may quiet the user while the far end speaks.
    QTest::qWait(2300);
    const QList<qint16> said = touchTones(QStringLiteral("37"), 8000, 2);
    QFile saying(dir.filePath(QStringLiteral("said.raw")));
    QVERIFY(saying.open(QIODevice::WriteOnly));
    saying.write(reinterpret_cast<const char*>(said.constData()), said.size() * 2);
    saying.close();
    QProcess speaking;
    speaking.setProcessEnvironment(pulse.environment());
    speaking.start(pacat, {"--playback", "--device=callnest_mic", "--rate=8000", "--channels=1",
                           "--format=s16le", "--raw", saying.fileName()});
    QTest::qWait(2500);
    if (speaking.state() != QProcess::NotRunning) QVERIFY(speaking.waitForFinished(5000));
    QCOMPARE(speaking.exitCode(), 0);
    QVERIFY(testsupport::succeeds(line.hangUp()));
    const QList<qint16> heard = pulse.finishRecording();
    QTEST(squeezed(decodeTones(heard, 22050)), "userHears");
    if (speaker) {
        // Against the announcement's level (a pair of tones of 8000 each: 8000 RMS).
        const double loudest = loudestTenth(heard, 22050), expected = 8000 * levels[volume];
        QVERIFY2(loudest > expected * 0.7 && loudest < expected * 1.3,
                 qPrintable(QStringLiteral("%1 against %2").arg(loudest).arg(expected)));
    }
    int rate = 0;
    const QList<qint16> farEnd = agent.heard(&rate);
    QVERIFY(rate > 0);
    QCOMPARE(squeezed(decodeTones(farEnd, rate)), microphone ? QStringLiteral("37") : QString());
}

void TestSipLine::refusedCallsEndWithTheirReason_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("detail");
    QTest::newRow("busy") << 486 << "Busy";
    QTest::newRow("busy everywhere") << 600 << "Busy";
    QTest::newRow("not found") << 404 << "Number not found";
    QTest::newRow("address incomplete") << 484 << "Number not found";
    QTest::newRow("unavailable") << 480 << "No answer";
    QTest::newRow("timed out there") << 408 << "No answer";
    QTest::newRow("declined") << 603 << "Declined";
    QTest::newRow("forbidden") << 403 << "Refused";
    QTest::newRow("nobody there") << 0 << "Not reachable";
}

// A service that refuses the call (sipp, Debian's sip-tester, with a scenario of ours): the
// call ends at once with the status's reason, and the line is on hook again.
void TestSipLine::refusedCallsEndWithTheirReason() {
    QFETCH(int, code);
    if (qEnvironmentVariableIsEmpty("CALLNEST_SIP_PLUGIN")) QSKIP("The SIP plug-in was not built");
    ScenarioAgent agent;
    quint16 port = freeUdpPort();
    if (code > 0) {
        const QString why = agent.start(QStringLiteral("refuse.xml"), QByteArray::number(code));
        if (!why.isEmpty()) QSKIP(qPrintable(why));
        port = agent.port;
    }
    QTemporaryDir dir;
    ProfileFile ini(dir.filePath(QStringLiteral("CalNst.ini")));
    writeSipSettings(ini, port);
    SipLine line(SystemClock(), &ini);
    QVERIFY(line.open());
    line.toggleHook(QStringLiteral("5550123"));
    QCOMPARE(line.callState(), CallState::Dialing);
    // Nothing answering takes the stack's whole time-out for a request (32 s).
    QTRY_COMPARE_WITH_TIMEOUT(line.callState(), CallState::Ended, 40000);
    QTEST(line.callDetail(), "detail");
    QCOMPARE(line.hookState(), HookState::OnHook);
    if (code > 0) QVERIFY2(agent.succeeded(), AGENT_LOG(agent));
}

void TestSipLine::callsThroughAChallenge_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("later"); // given when asked for
    QTest::addColumn<QString>("detail");
    QTest::addColumn<bool>("asked");
    QTest::newRow("right password") << "right"
                                    << ""
                                    << "Busy" << false;
    QTest::newRow("wrong password") << "wrong"
                                    << ""
                                    << "Refused: wrong user name or password" << true;
    // The call waits for the password the windows ask for, and goes on with it.
    QTest::newRow("asked for") << ""
                               << "right"
                               << "Busy" << true;
}

// A service that asks the caller to authenticate: with the right password the call goes
// through (to a busy line here); a wrong one ends it as the account refused, and the windows
// are asked for the password.
void TestSipLine::callsThroughAChallenge() {
    QFETCH(QString, password);
    QFETCH(QString, later);
    QFETCH(bool, asked);
    if (qEnvironmentVariableIsEmpty("CALLNEST_SIP_PLUGIN")) QSKIP("The SIP plug-in was not built");
    ScenarioAgent agent;
    const QString why = agent.start(QStringLiteral("challenge.xml"));
    if (!why.isEmpty()) QSKIP(qPrintable(why));
    QTemporaryDir dir;
    ProfileFile ini(dir.filePath(QStringLiteral("CalNst.ini")));
    writeSipSettings(ini, agent.port);
    SipLine line(SystemClock(), &ini);
    QSignalSpy asks(&line, &SipLine::passwordNeeded);
    connect(&line, &SipLine::passwordNeeded, this, [&] {
        QCOMPARE(line.callState(), CallState::Dialing);
        if (!later.isEmpty()) line.setPassword(later);
    });
    if (!password.isEmpty()) line.setPassword(password);
    QVERIFY(line.open());
    line.toggleHook(QStringLiteral("5550123"));
    QTRY_COMPARE_WITH_TIMEOUT(line.callState(), CallState::Ended, 10000);
    QTEST(line.callDetail(), "detail");
    QCOMPARE(asks.size() > 0, asked);
    QVERIFY2(asks.size() <= 1, qPrintable(QString::number(asks.size())));
    line.close();
    agent.stop();
    QVERIFY(agent.received().contains(QStringLiteral("INVITE")));
    for (const QString& secret : {password, later})
        if (!secret.isEmpty()) QVERIFY(!agent.messages().contains(secret));
}

// The stack writes no call history or secrets of its own, even where another program that
// uses it keeps them (its default folder under the user's data folder).
void TestSipLine::keepsNoFilesOfItsOwn() {
    if (qEnvironmentVariableIsEmpty("CALLNEST_SIP_PLUGIN")) QSKIP("The SIP plug-in was not built");
    ScenarioAgent agent;
    const QString why = agent.start(QStringLiteral("refuse.xml"), "486");
    if (!why.isEmpty()) QSKIP(qPrintable(why));
    QTemporaryDir home;
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral(".local/share/linphone")));
    const QByteArray oldHome = qgetenv("HOME"), oldData = qgetenv("XDG_DATA_HOME");
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", oldHome);
        if (oldData.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", oldData);
    });
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral(".local/share")).toLocal8Bit());
    QTemporaryDir dir;
    ProfileFile ini(dir.filePath(QStringLiteral("CalNst.ini")));
    writeSipSettings(ini, agent.port);
    {
        SipLine line(SystemClock(), &ini);
        QVERIFY(line.open());
        line.toggleHook(QStringLiteral("5550123"));
        QTRY_COMPARE_WITH_TIMEOUT(line.callState(), CallState::Ended, 10000);
        QCOMPARE(line.callDetail(), QStringLiteral("Busy"));
    }
    QStringList written;
    for (QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();)
        written << it.next();
    QVERIFY2(written.isEmpty(), qPrintable(written.join(QLatin1Char(' '))));
}

// The service answers and, a second later, hangs up with a BYE of its own.
void TestSipLine::farEndHangsUp() {
    if (qEnvironmentVariableIsEmpty("CALLNEST_SIP_PLUGIN")) QSKIP("The SIP plug-in was not built");
    ScenarioAgent agent;
    const QString why = agent.start(QStringLiteral("hangup.xml"));
    if (!why.isEmpty()) QSKIP(qPrintable(why));
    QTemporaryDir dir;
    ProfileFile ini(dir.filePath(QStringLiteral("CalNst.ini")));
    writeSipSettings(ini, agent.port);
    SipLine line(SystemClock(), &ini);
    QVERIFY(line.open());
    line.toggleHook(QStringLiteral("5550123"));
    QTRY_COMPARE_WITH_TIMEOUT(line.callState(), CallState::InCall, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(line.callState(), CallState::Ended, 10000);
    QCOMPARE(line.callDetail(), QStringLiteral("Hung up by the far end"));
    QCOMPARE(line.hookState(), HookState::OnHook);
    QVERIFY2(agent.succeeded(), AGENT_LOG(agent));
}

// The service answers and then sends no media at all: after NoMediaSeconds (two here, thirty
// unless set) the line gives up on it, with a BYE.
void TestSipLine::silentLineEnds() {
    if (qEnvironmentVariableIsEmpty("CALLNEST_SIP_PLUGIN")) QSKIP("The SIP plug-in was not built");
    ScenarioAgent agent;
    const QString why = agent.start(QStringLiteral("answer.xml"));
    if (!why.isEmpty()) QSKIP(qPrintable(why));
    QTemporaryDir dir;
    ProfileFile ini(dir.filePath(QStringLiteral("CalNst.ini")));
    writeSipSettings(ini, agent.port, {{QStringLiteral("NoMediaSeconds"), QStringLiteral("2")}});
    SipLine line(SystemClock(), &ini);
    QVERIFY(line.open());
    line.toggleHook(QStringLiteral("5550123"));
    QTRY_COMPARE_WITH_TIMEOUT(line.callState(), CallState::InCall, 10000);
    QElapsedTimer inCall;
    inCall.start();
    QTRY_COMPARE_WITH_TIMEOUT(line.callState(), CallState::Ended, 15000);
    QVERIFY2(inCall.elapsed() >= 1500, qPrintable(QString::number(inCall.elapsed())));
    QCOMPARE(line.callDetail(), QStringLiteral("The line went silent"));
    QCOMPARE(line.hookState(), HookState::OnHook);
    QVERIFY2(agent.succeeded(), AGENT_LOG(agent));
    QCOMPARE(agent.received().last(), QStringLiteral("BYE"));
}

enum class Leave { HangUp, Reset, Close, ShutDown, Destroy, TimeOut };

void TestSipLine::leavingACallSendsByeOrCancel_data() {
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("leave");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("request");
    const QString ring = QStringLiteral("ring.xml"), answer = QStringLiteral("answer.xml");
    QTest::newRow("hang up while ringing") << ring << int(Leave::HangUp) << "Cancelled"
                                           << "CANCEL";
    QTest::newRow("reset while ringing") << ring << int(Leave::Reset) << "Cancelled"
                                         << "CANCEL";
    QTest::newRow("close while ringing") << ring << int(Leave::Close) << "Cancelled"
                                         << "CANCEL";
    QTest::newRow("shut down while ringing") << ring << int(Leave::ShutDown) << "Cancelled"
                                             << "CANCEL";
    QTest::newRow("line deleted while ringing") << ring << int(Leave::Destroy) << ""
                                                << "CANCEL";
    QTest::newRow("no answer in time") << ring << int(Leave::TimeOut) << "No answer"
                                       << "CANCEL";
    QTest::newRow("hang up") << answer << int(Leave::HangUp) << "Hung up"
                             << "BYE";
    QTest::newRow("reset") << answer << int(Leave::Reset) << "Hung up"
                           << "BYE";
    QTest::newRow("close") << answer << int(Leave::Close) << "Hung up"
                           << "BYE";
    QTest::newRow("shut down") << answer << int(Leave::ShutDown) << "Hung up"
                               << "BYE";
    QTest::newRow("line deleted") << answer << int(Leave::Destroy) << ""
                                  << "BYE";
}

// However the user leaves a call, the far end is told: CANCEL while it rings, BYE once
// answered. The wait for an answer is the line's clock's (AnswerSeconds), moved on here.
void TestSipLine::leavingACallSendsByeOrCancel() {
    QFETCH(QString, scenario);
    QFETCH(int, leave);
    QFETCH(QString, request);
    if (qEnvironmentVariableIsEmpty("CALLNEST_SIP_PLUGIN")) QSKIP("The SIP plug-in was not built");
    ScenarioAgent agent;
    const QString why = agent.start(scenario);
    if (!why.isEmpty()) QSKIP(qPrintable(why));
    QTemporaryDir dir;
    ProfileFile ini(dir.filePath(QStringLiteral("CalNst.ini")));
    writeSipSettings(ini, agent.port, {{QStringLiteral("AnswerSeconds"), QStringLiteral("45")}});
    ManualClock clock;
    auto line = std::make_unique<SipLine>(clock, &ini);
    QVERIFY(line->open());
    line->toggleHook(QStringLiteral("5550123"));
    const bool ringing = request == QLatin1String("CANCEL");
    if (ringing)
        QTRY_COMPARE_WITH_TIMEOUT(line->lastResultCode(), 180, 10000);
    else
        QTRY_COMPARE_WITH_TIMEOUT(line->callState(), CallState::InCall, 10000);
    switch (Leave(leave)) {
    case Leave::HangUp:
        QVERIFY(testsupport::succeeds(line->hangUp()));
        break;
    case Leave::Reset:
        line->reset();
        break;
    case Leave::Close:
        line->close();
        QVERIFY(!line->isOpen());
        break;
    case Leave::ShutDown:
        line->shutDown();
        QVERIFY(!line->isOpen());
        break;
    case Leave::Destroy:
        line.reset();
        break;
    case Leave::TimeOut:
        clock.advance(44999ms);
        QCOMPARE(line->callState(), CallState::Dialing);
        clock.advance(1ms);
        break;
    }
    if (line) {
        QCOMPARE(line->callState(), CallState::Ended);
        QTEST(line->callDetail(), "detail");
        QCOMPARE(line->hookState(), HookState::OnHook);
    }
    if (line && line->isOpen()) {
        // The request goes out as the line goes on working.
        QTRY_VERIFY_WITH_TIMEOUT(agent.received().contains(request), 5000);
    }
    QVERIFY2(agent.succeeded(), AGENT_LOG(agent));
    QVERIFY2(agent.received().contains(request), AGENT_LOG(agent));
}

void TestSipLine::registration_data() {
    QTest::addColumn<QString>("registrar"); // a scenario, or none: nothing listens
    QTest::addColumn<QString>("password");  // set before the line opens
    QTest::addColumn<QString>("later");     // set when the password is asked for
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("asked");
    const QString registrar = QStringLiteral("registrar.xml");
    QTest::newRow("right password") << registrar << "right"
                                    << "" << int(SipRegistration::Registered) << false;
    QTest::newRow("wrong password") << registrar << "wrong"
                                    << "" << int(SipRegistration::WrongPassword) << true;
    QTest::newRow("asked for, then right") << registrar << ""
                                           << "right" << int(SipRegistration::Registered) << true;
    QTest::newRow("wrong, then right") << registrar << "wrong"
                                       << "right" << int(SipRegistration::Registered) << true;
    QTest::newRow("nobody there") << ""
                                  << "right"
                                  << "" << int(SipRegistration::Unreachable) << false;
    // Register=0: not a single REGISTER goes out.
    QTest::newRow("not asked for") << registrar << "right"
                                   << "" << int(SipRegistration::Off) << false;
}

// The account registers with a registrar on loopback that asks for digest authentication
// (sipp checking the answer to its challenge).
void TestSipLine::registration() {
    QFETCH(QString, registrar);
    QFETCH(QString, password);
    QFETCH(QString, later);
    QFETCH(bool, asked);
    QFETCH(int, state);
    if (qEnvironmentVariableIsEmpty("CALLNEST_SIP_PLUGIN")) QSKIP("The SIP plug-in was not built");
    ScenarioAgent agent;
    quint16 port = freeUdpPort();
    if (!registrar.isEmpty()) {
        const QString why = agent.start(registrar);
        if (!why.isEmpty()) QSKIP(qPrintable(why));
        port = agent.port;
    }
    QTemporaryDir dir;
    ProfileFile ini(dir.filePath(QStringLiteral("CalNst.ini")));
    const bool registers = state != int(SipRegistration::Off);
    writeSipSettings(ini, port,
                     {{QStringLiteral("Register"), QLatin1String(registers ? "1" : "0")}});
    SipLine line(SystemClock(), &ini);
    QList<SipRegistration> states;
    connect(&line, &SipLine::registrationChanged, this,
            [&states](SipRegistration s) { states << s; });
    int asks = 0;
    connect(&line, &SipLine::passwordNeeded, this, [&] {
        ++asks;
        if (!later.isEmpty()) line.setPassword(later);
    });
    if (!password.isEmpty()) line.setPassword(password);
    QCOMPARE(line.registration(), SipRegistration::Off);
    QVERIFY(line.open());
    if (registers) {
        QTRY_COMPARE_WITH_TIMEOUT(int(line.registration()), state, 40000);
        QVERIFY(!states.isEmpty());
        QCOMPARE(states.first(), SipRegistration::Registering);
    } else {
        // What a REGISTER would have been answered in.
        QTest::qWait(1000);
        QCOMPARE(line.registration(), SipRegistration::Off);
        QVERIFY(states.isEmpty());
        agent.stop();
        QVERIFY2(agent.received().isEmpty(), AGENT_LOG(agent));
    }
    QCOMPARE(asks > 0, asked);
    // Asked once for each refusal, not at every retry.
    QVERIFY2(asks <= 1, qPrintable(QString::number(asks)));
    line.close();
    QCOMPARE(line.registration(), SipRegistration::Off);
    // Nothing the agent was sent holds the password in the clear.
    if (!registrar.isEmpty() && registers) {
        agent.stop();
        const QString sent = agent.messages();
        QVERIFY(!sent.isEmpty());
        if (!password.isEmpty()) QVERIFY(!sent.contains(password));
        if (!later.isEmpty()) QVERIFY(!sent.contains(later));
    }
}

QTEST_GUILESS_MAIN(TestSipLine)
#include "test_sipline.moc"
