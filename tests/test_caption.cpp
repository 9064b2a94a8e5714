// The captions as a window system shows them: the real program on an X server of its own, its
// windows' names read back from the server. The toolkit adds the application's display name to
// every caption it hands the window system, which no test on the offscreen platform sees.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString sourceFile(const QString& relative) {
    return QDir(qEnvironmentVariable("CALLNEST_SOURCE")).filePath(relative);
}

// Runs a short X client to its end; its standard output, or a null array when it failed.
QByteArray runClient(const QString& program, const QStringList& arguments,
                     const QProcessEnvironment& environment) {
    QProcess client;
    client.setProcessEnvironment(environment);
    client.start(program, arguments);
    if (!client.waitForFinished(20000)) {
        client.kill();
        client.waitForFinished(5000);
        return QByteArray();
    }
    if (client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0) return QByteArray();
    return client.readAllStandardOutput();
}

} // namespace

class TestCaption : public QObject {
    Q_OBJECT
private slots:
    void mainWindowCaption();
};

void TestCaption::mainWindowCaption() {
    QProcess server;
    // The server writes its display number once it takes clients.
    server.start(QStringLiteral("Xvfb"),
                 {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
    QVERIFY2(server.waitForStarted(5000), "Xvfb (Debian package xvfb) is needed");
    while (!server.canReadLine())
        QVERIFY(server.waitForReadyRead(20000));
    const QString display = QLatin1Char(':') + QString::fromLatin1(server.readLine().trimmed());

    QTemporaryDir work, config, runtime;
    for (const char* name : {"resources/data/standard.abc", "resources/data/buttons.bmp"})
        QVERIFY(QFile::copy(sourceFile(QLatin1String(name)),
                            work.filePath(QFileInfo(QLatin1String(name)).fileName())));
    QFile bank(work.filePath(QStringLiteral("bank.svm")));
    QVERIFY(bank.open(QIODevice::WriteOnly));
    bank.write(
        "\"Bank\",\"555\",\"standard.abc\",\"buttons.bmp\"\r\n0,\"Accounts\",\"1\",0,0,10,0\r\n");
    bank.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), config.path());
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(work.path());
    program.start(qEnvironmentVariable("CALLNEST_BIN"), QStringList());
    QVERIFY(program.waitForStarted(5000));

    // The names of the program's windows as the server has them, mapped or not: without a
    // window manager the main window is unmapped while the port's message box is up.
    const QString pid = QString::number(program.processId());
    const auto windowNames = [&] {
        QStringList names;
        const QByteArray windows = runClient(QStringLiteral("xdotool"),
                                             {"search", "--pid", pid, "--name", ""}, environment);
        for (const QByteArray& window : windows.split('\n'))
            if (!window.isEmpty())
                names << QString::fromUtf8(runClient(QStringLiteral("xdotool"),
                                                     {"getwindowname", QString::fromLatin1(window)},
                                                     environment))
                             .trimmed();
        // The toolkit's own hidden windows ("Qt Selection Owner for callnest") are no caption.
        names.removeIf([](const QString& name) {
            return name.isEmpty() || name.startsWith(QLatin1String("Qt "));
        });
        return names;
    };
    // A loaded machine or a sanitizer build may take many seconds to its first window.
    QStringList names;
    QElapsedTimer waited;
    waited.start();
    while (!names.contains(QStringLiteral("Callnest")) &&
           !names.contains(QStringLiteral("Callnest — Call Nest")) && waited.elapsed() < 90000) {
        QTest::qWait(200);
        names = windowNames();
    }
    program.kill();
    program.waitForFinished(5000);
    server.kill();
    server.waitForFinished(5000);

    QVERIFY2(names.contains(QStringLiteral("Callnest")), qPrintable(names.join(u'|')));
    // No window has the application's name glued on; a message box (the port of a machine
    // without a modem) keeps its own title.
    for (const QString& name : names)
        QVERIFY2(!name.endsWith(QStringLiteral(" — Call Nest")), qPrintable(name));
}

QTEST_GUILESS_MAIN(TestCaption)
#include "test_caption.moc"
