// The check for a copy already running: copies started together (exactly one may listen), a
// socket a crashed copy left, sockets and folders of other users, a folder others may use, and
// the file a later copy hands to the running one.
#include "ui/app/mainwindow.h"
#include "ui/dialer/phone.h"
#include "platform/localinstanceguard.h"
#include "support/scripteddialogs.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUuid>

#include <cstdio>
#include <ctime>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace {

// The user other users' files are given to, when this test runs as root.
constexpr uid_t OtherUser = 65534;

QString uniqueName() {
    return QStringLiteral("callnest-guard-") + QUuid::createUuid().toString(QUuid::Id128);
}

// Sets an environment variable (a null value unsets it) for as long as it lives.
class EnvironmentValue {
public:
    EnvironmentValue(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvironmentValue() {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

int boundSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return fd;
}

// A socket file nobody listens on, as a crashed copy leaves it.
bool makeStaleSocket(const QString& path) {
    const int fd = boundSocket(path);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// What the program does at start: ask, and if no copy answered, answer later ones.
bool startGuard(LocalInstanceGuard& guard, const QString& fileToOpen = QString()) {
    if (guard.anotherIsRunning(fileToOpen)) return true;
    guard.listen();
    return false;
}

// ---- helper processes (this test program run with an option) ----

qint64 monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// `--guard NAME [BUSY]`: says "ready", waits for the moment it is given (a monotonic clock
// reading, the same for every process, so that all copies start within microseconds of each
// other), starts a guard and says "listening" or "running". A listening copy is then busy for
// BUSY milliseconds (0 if not given) before it answers, until its input closes, and says
// "raised N" each time a later copy has asked it to come to the front.
int runGuard(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    LocalInstanceGuard guard(QString::fromLocal8Bit(argv[2]));
    std::printf("ready\n");
    std::fflush(stdout);
    char line[32];
    if (!std::fgets(line, sizeof line, stdin)) return 1;
    const qint64 start = QByteArray(line).trimmed().toLongLong();
    while (monotonicNs() < start) {
    }
    const bool other = startGuard(guard);
    std::printf("%s\n", other ? "running" : guard.isListening() ? "listening" : "unguarded");
    std::fflush(stdout);
    if (!guard.isListening()) return 0;
    if (argc > 3) QThread::msleep(QByteArray(argv[3]).toULong());
    int raised = 0;
    QObject::connect(&guard, &InstanceGuard::raiseRequested, &app, [&] {
        std::printf("raised %d\n", ++raised);
        std::fflush(stdout);
    });
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        if (::read(0, buffer, sizeof buffer) <= 0) app.quit();
    });
    app.exec();
    return 0;
}

// `--foreign-listener PATH`: a program of another user listening at PATH (run as root: it binds,
// gives the socket to that user and becomes the user before it listens). Says "listening",
// then how many bytes it was sent once its input closes.
int runForeignListener(char** argv) {
    const int fd = boundSocket(QString::fromLocal8Bit(argv[2]));
    if (fd < 0 || ::chown(argv[2], OtherUser, OtherUser) != 0 ||
        ::setresgid(OtherUser, OtherUser, OtherUser) != 0 ||
        ::setresuid(OtherUser, OtherUser, OtherUser) != 0 || ::listen(fd, 8) != 0)
        return 1;
    std::printf("listening\n");
    std::fflush(stdout);
    long received = 0;
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {0, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) return 1;
        if (fds[1].revents) {
            char buffer[64];
            if (::read(0, buffer, sizeof buffer) <= 0) break;
        }
        if (fds[0].revents) {
            const int peer = ::accept(fd, nullptr, nullptr);
            char buffer[4096];
            ssize_t n;
            while (peer >= 0 && (n = ::read(peer, buffer, sizeof buffer)) > 0)
                received += n;
            if (peer >= 0) ::close(peer);
        }
    }
    std::printf("received %ld\n", received);
    return 0;
}

QByteArray readLineFrom(QProcess& process) {
    while (!process.canReadLine())
        if (!process.waitForReadyRead(10000)) return QByteArray();
    return process.readLine().trimmed();
}

QString perUserFolder(const QString& base) {
    return base + QStringLiteral("/callnest-%1").arg(::getuid());
}

} // namespace

class TestInstanceGuard : public QObject {
    Q_OBJECT
private slots:
    void init();
    void copiesStartedTogether_data();
    void copiesStartedTogether();
    void whatIsThere_data();
    void whatIsThere();
    void folder_data();
    void folder();
    void fileIsPassed_data();
    void fileIsPassed();
    void runningProgramOpensPassedFile();
    void secondStartEndsAtOnce_data();
    void secondStartEndsAtOnce();
    void keyedByUserId_data();
    void keyedByUserId();
    void programStartsWithoutCheckAndSaysWhy();

private:
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<EnvironmentValue> m_runtimeVariable;
};

// Each test a private runtime folder of its own, as a desktop session gives one.
void TestInstanceGuard::init() {
    m_runtimeVariable.reset();
    m_runtime = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtime->isValid());
    m_runtimeVariable =
        std::make_unique<EnvironmentValue>("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
}

void TestInstanceGuard::copiesStartedTogether_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("rounds");
    QTest::addColumn<int>("busyMs"); // how long the listening copy leaves its connections waiting
    QTest::newRow("eight") << 8 << 10 << 0;
    // More than a small queue of connections holds, as a file manager starts them for as many
    // files chosen.
    QTest::newRow("forty, the first one busy") << 40 << 2 << 500;
}

// Copies told to start at the same moment, round after round: one listens, the others find it
// and ask it to come to the front.
void TestInstanceGuard::copiesStartedTogether() {
    QFETCH(int, count);
    QFETCH(int, rounds);
    QFETCH(int, busyMs);
    const int Copies = count;
    for (int round = 0; round < rounds; ++round) {
        const QString name = uniqueName();
        std::vector<std::unique_ptr<QProcess>> copies;
        for (int i = 0; i < Copies; ++i) {
            copies.push_back(std::make_unique<QProcess>());
            copies.back()->start(QCoreApplication::applicationFilePath(),
                                 {"--guard", name, QString::number(busyMs)});
        }
        for (auto& copy : copies)
            QCOMPARE(readLineFrom(*copy), QByteArray("ready"));
        const QByteArray start = QByteArray::number(monotonicNs() + 50'000'000) + '\n';
        for (auto& copy : copies) {
            copy->write(start);
            QVERIFY(copy->waitForBytesWritten(5000)); // a QProcess writes only when asked to
        }
        int listening = -1;
        QStringList outcomes;
        for (int i = 0; i < Copies; ++i) {
            const QByteArray said = readLineFrom(*copies[i]);
            outcomes << QString::fromLatin1(said);
            if (said == "listening") listening = i;
        }
        QCOMPARE(outcomes.count("listening"), 1);
        QCOMPARE(outcomes.count("running"), Copies - 1);
        for (int i = 0; i < Copies; ++i)
            if (i != listening) QVERIFY(copies[i]->waitForFinished(10000));
        // The requests are handled as the listening copy gets to them, which may be well
        // after the copies that sent them have ended: its input stays open until the last.
        for (int raised = 1; raised < Copies; ++raised)
            QCOMPARE(readLineFrom(*copies[listening]), "raised " + QByteArray::number(raised));
        copies[listening]->closeWriteChannel();
        QVERIFY(copies[listening]->waitForFinished(10000));
        QCOMPARE(copies[listening]->readAll(), QByteArray()); // and no more than one each
    }
}

void TestInstanceGuard::whatIsThere_data() {
    QTest::addColumn<QString>("there");
    QTest::addColumn<bool>("running"); // what the new copy's anotherIsRunning says
    QTest::addColumn<bool>("listens"); // whether the new copy then answers later ones
    QTest::addColumn<QString>("problem");
    QTest::newRow("nothing") << "nothing" << false << true << "";
    QTest::newRow("a running copy") << "copy" << true << false << "";
    QTest::newRow("a crashed copy's socket") << "stale" << false << true << "";
    QTest::newRow("another user's stale socket") << "foreign stale" << false << true << "";
    QTest::newRow("a plain file") << "file" << false << false << "is no socket";
    QTest::newRow("another user's listening program")
        << "foreign listener" << false << false << "is answered by a program of another user";
}

void TestInstanceGuard::whatIsThere() {
    QFETCH(QString, there);
    QFETCH(bool, running);
    QFETCH(bool, listens);
    QFETCH(QString, problem);
    const QString name = uniqueName();
    LocalInstanceGuard guard(name);
    const QString path = guard.socketPath();
    QVERIFY(path.startsWith(m_runtime->path()));

    std::unique_ptr<LocalInstanceGuard> first;
    QProcess foreign;
    if (there == u"copy") {
        first = std::make_unique<LocalInstanceGuard>(name);
        QVERIFY(!startGuard(*first));
    } else if (there == u"stale") {
        QVERIFY(makeStaleSocket(path));
    } else if (there == u"file") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (there.startsWith(u"foreign")) {
        if (::geteuid() != 0) QSKIP("making another user's socket needs root");
        if (there == u"foreign stale") {
            QVERIFY(makeStaleSocket(path));
            QVERIFY(::chown(QFile::encodeName(path).constData(), OtherUser, OtherUser) == 0);
        } else {
            foreign.start(QCoreApplication::applicationFilePath(), {"--foreign-listener", path});
            QCOMPARE(readLineFrom(foreign), QByteArray("listening"));
        }
    }
    QSignalSpy raised(first.get() ? first.get() : &guard, &InstanceGuard::raiseRequested);

    QCOMPARE(startGuard(guard, QStringLiteral("bank.svm")), running);
    QCOMPARE(guard.isListening(), listens);
    QVERIFY2(problem.isEmpty() ? guard.problem().isEmpty() : guard.problem().contains(problem),
             qPrintable(guard.problem()));
    if (listens) { // and a later copy finds it
        LocalInstanceGuard later(name);
        QVERIFY(startGuard(later));
        QVERIFY(raised.wait(5000));
    }
    if (foreign.state() == QProcess::Running) {
        foreign.closeWriteChannel();
        QCOMPARE(readLineFrom(foreign), QByteArray("received 0")); // nothing told to a stranger
        QVERIFY(foreign.waitForFinished(5000));
    }
}

void TestInstanceGuard::folder_data() {
    QTest::addColumn<QString>("made");    // what is at the per-user folder's place beforehand
    QTest::addColumn<QString>("problem"); // empty: the guard listens in that folder
    const QString where = QStringLiteral(", where Callnest checks for a copy already running,");
    const QString without = QStringLiteral(" Callnest runs without that check.");
    QTest::newRow("nothing yet") << "nothing"
                                 << "";
    QTest::newRow("the user's private folder") << "0700"
                                               << "";
    QTest::newRow("group may enter")
        << "0750"
        << "The folder %1" + where + " can be used by other users (mode 0750)." + without;
    QTest::newRow("others may write")
        << "0703"
        << "The folder %1" + where + " can be used by other users (mode 0703)." + without;
    QTest::newRow("another user's")
        << "other user"
        << "The folder %1" + where + " belongs to another user." + without;
    QTest::newRow("a link to a private folder") << "link"
                                                << "%1" + where + " is not a folder." + without;
    QTest::newRow("a file") << "file"
                            << "%1" + where + " is not a folder." + without;
    QTest::newRow("runtime folder others may use") << "open runtime"
                                                   << "";
}

// Without a runtime folder of the session the socket goes into the user's own folder in the
// temporary folder, and only a folder that is the user's alone will do.
void TestInstanceGuard::folder() {
    QFETCH(QString, made);
    QFETCH(QString, problem);
    QTemporaryDir base;
    QVERIFY(QFile(base.path()).setPermissions(QFileDevice::Permissions(0x7777))); // like /tmp
    const EnvironmentValue temp("TMPDIR", QFile::encodeName(base.path()));
    QTemporaryDir openRuntime;
    QVERIFY(QFile(openRuntime.path())
                .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                QFileDevice::ExeOther));
    const EnvironmentValue runtime("XDG_RUNTIME_DIR", made == u"open runtime"
                                                          ? QFile::encodeName(openRuntime.path())
                                                          : QByteArray());
    const QString folder = perUserFolder(base.path());
    const QByteArray encoded = QFile::encodeName(folder);
    bool ok = true;
    if (made.startsWith(u'0')) {
        ok = ::mkdir(encoded.constData(), 0700) == 0 &&
             ::chmod(encoded.constData(), mode_t(made.toInt(nullptr, 8))) == 0;
    } else if (made == u"other user") {
        if (::geteuid() != 0) QSKIP("making another user's folder needs root");
        ok = ::mkdir(encoded.constData(), 0700) == 0 &&
             ::chown(encoded.constData(), OtherUser, OtherUser) == 0;
    } else if (made == u"link") {
        const QString real = base.filePath("real");
        ok = ::mkdir(QFile::encodeName(real).constData(), 0700) == 0 && QFile::link(real, folder);
    } else if (made == u"file") {
        QFile file(folder);
        ok = file.open(QIODevice::WriteOnly);
    }
    QVERIFY(ok);

    LocalInstanceGuard guard(uniqueName());
    QVERIFY(!startGuard(guard));
    if (problem.isEmpty()) {
        QVERIFY(guard.isListening());
        QVERIFY(guard.problem().isEmpty());
        QCOMPARE(QFileInfo(guard.socketPath()).absolutePath(), folder);
        QCOMPARE(QFileInfo(folder).permissions() & 0x0077, QFileDevice::Permissions());
    } else {
        QVERIFY(!guard.isListening());
        QCOMPARE(guard.problem(), problem.arg(folder));
        QVERIFY(guard.socketPath().isEmpty());
    }
}

void TestInstanceGuard::fileIsPassed_data() {
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("received"); // relative names are made absolute in given's folder
    QTest::newRow("bare name") << "bank.svm"
                               << "bank.svm";
    QTest::newRow("relative path") << "sub/bank.svm"
                                   << "sub/bank.svm";
    QTest::newRow("blanks, line end, accents") << "Caf\u00e9 and bank\nof town.svm"
                                               << "Caf\u00e9 and bank\nof town.svm";
    QTest::newRow("absolute path") << "/srv/phones/bank.svm"
                                   << "/srv/phones/bank.svm";
    QTest::newRow("pattern") << "*.svm"
                             << "*.svm";
}

void TestInstanceGuard::fileIsPassed() {
    QFETCH(QString, given);
    QFETCH(QString, received);
    const QString name = uniqueName();
    LocalInstanceGuard first(name);
    QVERIFY(!startGuard(first));
    QSignalSpy opened(&first, &InstanceGuard::openRequested);
    QSignalSpy raised(&first, &InstanceGuard::raiseRequested);
    LocalInstanceGuard later(name);
    QVERIFY(startGuard(later, given));
    QVERIFY(opened.wait(5000));
    QCOMPARE(opened.first().first().toString(), QDir::current().absoluteFilePath(received));
    QCOMPARE(raised.size(), 0);
}

// The running program opens the later copy's file in a new dialer, in that file's folder.
void TestInstanceGuard::runningProgramOpensPassedFile() {
    testsupport::Harness h;
    h.copyFromSource("resources/data/standard.abc");
    h.writeFile("bank.svm", "\"Bank\",\"555\",\"standard.abc\",\"buttons.bmp\"\r\n");
    fmCalNst* m = h.start();
    QVERIFY(m);
    QCOMPARE(m->dialerWindows().size(), 1);

    QTemporaryDir elsewhere;
    QFile other(elsewhere.filePath("library.svm"));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("\"Library\",\"556\",\"standard.abc\",\"buttons.bmp\"\r\n");
    other.close();
    const QString before = QDir::currentPath();
    QDir::setCurrent(elsewhere.path());
    LocalInstanceGuard later(h.instanceName());
    const bool running = startGuard(later, "library.svm");
    QDir::setCurrent(before);
    QVERIFY(running);

    QTRY_COMPARE(m->dialerWindows().size(), 2);
    fmPhone* dialer = m->dialerWindows()[1];
    QVERIFY(dialer);
    QCOMPARE(dialer->controls().cbService->currentText(), QStringLiteral("Library"));
    QCOMPARE(QDir::currentPath(), QDir(elsewhere.path()).canonicalPath());
    QCOMPARE(m->activeDialer(), dialer);
    QDir::setCurrent(h.dir());
}

void TestInstanceGuard::secondStartEndsAtOnce_data() {
    QTest::addColumn<QString>("argument"); // the second start's, in a folder of its own
    QTest::addColumn<QString>("opens");    // the service the running copy then shows, if any
    QTest::newRow("a file") << "library.svm"
                            << "Library";
    QTest::newRow("a file in a folder below") << "sub/pool.svm"
                                              << "Pool";
    QTest::newRow("nothing") << ""
                             << "";
}

// The real program started a second time, as a file manager does for a file: the running copy
// takes the file, or comes to the front, and the second start ends at once without a box
// (which would wait for an OK behind the running copy's window).
void TestInstanceGuard::secondStartEndsAtOnce() {
    QFETCH(QString, argument);
    QFETCH(QString, opens);
    const QString program = qEnvironmentVariable("CALLNEST_BIN");
    QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
    LocalInstanceGuard guard(LocalInstanceGuard::serverNameFor(AppTitle)); // outlives the window
    testsupport::Harness h;
    h.platform().instance = &guard;
    h.copyFromSource("resources/data/standard.abc");
    h.writeFile("bank.svm", "\"Bank\",\"555\",\"standard.abc\",\"buttons.bmp\"\r\n");
    fmCalNst* m = h.start();
    QVERIFY(m);
    QVERIFY(guard.isListening());
    QSignalSpy raised(&guard, &InstanceGuard::raiseRequested);

    QTemporaryDir elsewhere;
    QVERIFY(QDir(elsewhere.path()).mkdir("sub"));
    for (const auto& [name, service] :
         {std::pair{"library.svm", "Library"}, std::pair{"sub/pool.svm", "Pool"}}) {
        QFile file(elsewhere.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("\"%1\",\"556\",\"standard.abc\",\"buttons.bmp\"\r\n")
                       .arg(QLatin1String(service))
                       .toLatin1());
    }
    QSignalSpy opened(&guard, &InstanceGuard::openRequested);
    QProcess second;
    second.setWorkingDirectory(elsewhere.path());
    second.start(program, argument.isEmpty() ? QStringList() : QStringList{argument});
    // However long it takes to start, the second start is gone within a second of the running
    // copy taking what it handed over.
    QSignalSpy& handedOver = opens.isEmpty() ? raised : opened;
    const bool taken = handedOver.wait(10000);
    QElapsedTimer since;
    since.start();
    const bool ended = second.state() == QProcess::NotRunning || second.waitForFinished(5000);
    const qint64 took = since.elapsed();
    if (!ended) {
        second.kill();
        second.waitForFinished(5000);
    }
    QVERIFY2(taken, "the running copy was handed nothing");
    QVERIFY2(ended, "the second start is still waiting");
    qInfo("the second start ended %lld ms after the running copy took its request", took);
    QVERIFY2(took < 1000, "the second start took its time");
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    const QByteArray said = second.readAllStandardError();

    if (opens.isEmpty()) {
        QCOMPARE(raised.size(), 1);
        QCOMPARE(opened.size(), 0);
        QVERIFY2(said.contains("Callnest is already running\n"), said.constData());
        QCOMPARE(m->dialerWindows().size(), 1);
    } else {
        QTRY_COMPARE(m->dialerWindows().size(), 2);
        fmPhone* dialer = m->dialerWindows()[1];
        QVERIFY(dialer);
        QCOMPARE(dialer->controls().cbService->currentText(), opens);
        QCOMPARE(m->activeDialer(), dialer);
        QVERIFY2(!said.contains("already running"), said.constData());
        QCOMPARE(opened.size(), 1);
        QCOMPARE(raised.size(), 0);
    }
    QDir::setCurrent(h.dir());
}

void TestInstanceGuard::keyedByUserId_data() {
    QTest::addColumn<QByteArray>("first"); // $USER of the running copy (null: not set)
    QTest::addColumn<QByteArray>("later"); // and of the later one
    QTest::newRow("different names") << QByteArray("alice") << QByteArray("bob");
    QTest::newRow("set and not set") << QByteArray("alice") << QByteArray();
    QTest::newRow("empty and a name") << QByteArray("") << QByteArray("carol");
}

// One user is one user whatever the environment calls them: a later copy started with
// another $USER finds the copy running.
void TestInstanceGuard::keyedByUserId() {
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, later);
    const QString title = uniqueName();
    std::unique_ptr<LocalInstanceGuard> running;
    {
        const EnvironmentValue user("USER", first);
        running = std::make_unique<LocalInstanceGuard>(LocalInstanceGuard::serverNameFor(title));
    }
    QVERIFY(!startGuard(*running));
    QVERIFY(running->isListening());
    const EnvironmentValue user("USER", later);
    LocalInstanceGuard another(LocalInstanceGuard::serverNameFor(title));
    QVERIFY(startGuard(another));
    QVERIFY(!another.isListening());
    QVERIFY(running->name().endsWith(QLatin1Char('-') + QString::number(::getuid())));
}

void TestInstanceGuard::programStartsWithoutCheckAndSaysWhy() {
    QTemporaryDir base;
    const EnvironmentValue temp("TMPDIR", QFile::encodeName(base.path()));
    const EnvironmentValue runtime("XDG_RUNTIME_DIR", QByteArray());
    const QString folder = perUserFolder(base.path());
    QVERIFY(::mkdir(QFile::encodeName(folder).constData(), 0777) == 0);
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
    testsupport::Harness h;
    h.copyFromSource("resources/samples/city-library.svm");
    fmCalNst* m = h.start();
    QVERIFY(m);
    QVERIFY(!h.dialogs().messages().isEmpty());
    const MessageBoxRequest& box = h.dialogs().messages().first();
    QCOMPARE(box.text, QStringLiteral("The folder %1, where Callnest checks for a copy already "
                                      "running, can be used by other users (mode 0777). Callnest "
                                      "runs without that check.")
                           .arg(folder));
    QCOMPARE(box.icon, MsgIcon::Exclamation);
    QVERIFY(m->dialerWindows().value(0));
}

int main(int argc, char** argv) {
    if (argc >= 3 && qstrcmp(argv[1], "--guard") == 0) return runGuard(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--foreign-listener") == 0) return runForeignListener(argv);
    QApplication app(argc, argv);
    TestInstanceGuard test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_instanceguard.moc"
