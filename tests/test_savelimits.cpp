// Saving a phone file where the file cannot grow: under a file-size limit (which sends SIGXFSZ
// to a process that does not ignore it) and on a full file system. The save must fail with its
// message and leave the old file, never end the program.
#include "core/phonefile.h"
#include "platform/programsignals.h"
#include "support/scripteddialogs.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const QByteArray OldFile = "\"Bank\",\"555\",\"standard.abc\",\"buttons.bmp\"\r\n";

// A service with a few hundred kilobytes of entries: more than any limit below lets through.
bool saveBigService(const QString& path, PhoneFileProblems& dialogs) {
    QVector<ServiceHeader> headers(1);
    headers[0].Service = QStringLiteral("Bank with many entries");
    headers[0].Number = QStringLiteral("555");
    QVector<CommandEntry> entries(2000);
    for (CommandEntry& e : entries)
        e.Description = QString(200, u'x');
    FileOrderSaver saver;
    return WritePhoneFile(path, headers, entries, int(entries.size()), saver, &dialogs);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The limit a child runs under; the child must not inherit an ignored SIGXFSZ from whatever
// started the tests, or it would prove nothing.
void limitChild(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_DFL);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

// Run as `<test> --save-under-limit FILE yes|no`: the signal set-up main() does (or none),
// then the phone-file save under a small file-size limit. Prints the message the save showed.
int saveUnderLimit(char** argv) {
    limitChild(4096);
    if (qstrcmp(argv[3], "yes") == 0) InstallProgramSignals();
    PhoneFileProblems dialogs;
    const bool saved = saveBigService(QString::fromLocal8Bit(argv[2]), dialogs);
    std::printf("%s\n%s\n", saved ? "saved" : "refused",
                dialogs.isEmpty() ? "" : qPrintable(dialogs.first().text()));
    return 0;
}

// The signals the process ignores, from its status in /proc.
quint64 ignoredSignals(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigIgn:")) return line.mid(7).trimmed().toULongLong(nullptr, 16);
    return 0;
}

} // namespace

class TestSaveLimits : public QObject {
    Q_OBJECT
private slots:
    void saveUnderFileSizeLimit_data();
    void saveUnderFileSizeLimit();
    void programIgnoresTheSizeSignal();
    void saveOntoFullFileSystem();
};

void TestSaveLimits::saveUnderFileSizeLimit_data() {
    QTest::addColumn<bool>("programSignals");
    // Without the program's set-up the limit kills: the check below can tell.
    QTest::newRow("bare process") << false;
    QTest::newRow("program's signal set-up") << true;
}

void TestSaveLimits::saveUnderFileSizeLimit() {
    QFETCH(bool, programSignals);
    QTemporaryDir dir;
    const QString path = dir.filePath("bank.svm");
    QVERIFY(writeFile(path, OldFile));
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {"--save-under-limit", path, programSignals ? "yes" : "no"});
    QVERIFY(child.waitForFinished(30000));
    if (!programSignals) {
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    } else {
        const QList<QByteArray> said = child.readAllStandardOutput().split('\n');
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(said.value(0), QByteArray("refused"));
        QVERIFY2(said.value(1).startsWith("Can't write file: " + QFile::encodeName(path)),
                 said.value(1).constData());
    }
    QCOMPARE(readFile(path), OldFile);
    if (programSignals) // a killed save leaves its temporary file behind
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"bank.svm"});
}

// The program itself, started under a file-size limit with the signal at its default: once its
// window is up, it ignores the signal.
void TestSaveLimits::programIgnoresTheSizeSignal() {
    const QString bin = qEnvironmentVariable("CALLNEST_BIN");
    QVERIFY2(QFileInfo(bin).isExecutable(), qPrintable(bin));
    testsupport::ModemSim sim;
    QVERIFY(sim.start());
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("config") && QDir(dir.path()).mkpath("runtime") &&
            QDir(dir.path()).mkpath("phones"));
    QVERIFY(writeFile(dir.filePath("config/CalNst.ini"),
                      "[Ports]\nCom1=" + QFile::encodeName(sim.devicePath()) + "\n"));
    QVERIFY(writeFile(dir.filePath("phones/bank.svm"), OldFile));

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("CALLNEST_REPORT_SHOWN", "1");
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("XDG_RUNTIME_DIR", dir.filePath("runtime"));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(dir.filePath("phones"));
    program.setChildProcessModifier([] { limitChild(1 << 20); });
    program.start(bin, {});
    QVERIFY(program.waitForStarted(10000));
    while (!program.readAllStandardOutput().contains("shown") &&
           program.state() == QProcess::Running)
        program.waitForReadyRead(10000);
    QCOMPARE(program.state(), QProcess::Running);
    const quint64 ignored = ignoredSignals(program.processId());
    // The port opens just after the first paint. Killed while opening it, the program would
    // leave the serial library's lock file empty, and an empty one blocks the device for half a
    // minute for whichever test gets the same pseudo-terminal next.
    QTRY_VERIFY_WITH_TIMEOUT(!sim.logLines().isEmpty(), 10000);
    program.kill();
    program.waitForFinished(10000);
    QVERIFY2(ignored & (quint64(1) << (SIGXFSZ - 1)), qPrintable(QString::number(ignored, 16)));
}

// A real full file system where the machine lets this process make one.
void TestSaveLimits::saveOntoFullFileSystem() {
    if (geteuid() != 0) QSKIP("mounting a small file system needs root");
    QTemporaryDir dir;
    const QByteArray mountPoint = QFile::encodeName(dir.path());
    if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0)
        QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs here: %1").arg(qt_error_string())));
    const QString path = dir.filePath("bank.svm");
    const bool wrote = writeFile(path, OldFile);
    PhoneFileProblems dialogs;
    const bool saved = wrote && saveBigService(path, dialogs);
    const QByteArray after = readFile(path);
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    ::umount(mountPoint.constData());
    QVERIFY(wrote);
    QVERIFY(!saved);
    QCOMPARE(after, OldFile);
    QCOMPARE(files, QStringList{"bank.svm"});
    QCOMPARE(dialogs.size(), 1);
    QVERIFY2(dialogs.first().text().startsWith("Can't write file: " + path),
             qPrintable(dialogs.first().text()));
}

int main(int argc, char** argv) {
    if (argc == 4 && qstrcmp(argv[1], "--save-under-limit") == 0) return saveUnderLimit(argv);
    QApplication app(argc, argv);
    TestSaveLimits test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_savelimits.moc"
