// What a start maps: the program on a modem line, its first window painted and its port open,
// holds none of the libraries only some features need (printing, the desktop's secret store,
// the SIP stack) and none of its own plug-ins. Each is loaded when its feature is first used.
#include "support/linesupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestLazyLibraries : public QObject {
    Q_OBJECT
private slots:
    void startMapsNoLibraryOfAnUnusedFeature();
};

void TestLazyLibraries::startMapsNoLibraryOfAnUnusedFeature() {
    const QString bin = qEnvironmentVariable("CALLNEST_BIN");
    QVERIFY2(QFileInfo(bin).isExecutable(), qPrintable(bin));
    // The plug-ins sit beside the program in the build folder: it would find them there.
    for (const char* plugin : {"libcallnest-print.so", "libcallnest-keychain.so"})
        QVERIFY2(QFileInfo::exists(QFileInfo(bin).dir().filePath(QLatin1String(plugin))), plugin);
    testsupport::ModemSim sim;
    QVERIFY(sim.start());
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("config") && QDir(dir.path()).mkpath("runtime"));
    QFile ini(dir.filePath("config/CalNst.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Ports]\nCom1=" + QFile::encodeName(sim.devicePath()) + "\n");
    ini.close();
    for (const QString& name : {QStringLiteral("riverside-bank.svm")})
        QVERIFY(QFile::copy(QStringLiteral(CALLNEST_SOURCE_DIR "/resources/samples/") + name,
                            dir.filePath(name)));

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("CALLNEST_REPORT_SHOWN", "1");
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("XDG_RUNTIME_DIR", dir.filePath("runtime"));
    // As installed: the plug-ins are found by the program's own search, not named.
    for (const char* name : {"CALLNEST_PRINT_PLUGIN", "CALLNEST_KEYCHAIN_PLUGIN", "CALLNEST_SIP_PLUGIN"})
        env.remove(QLatin1String(name));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(dir.path());
    program.start(bin, {});
    QVERIFY(program.waitForStarted(10000));
    QByteArray said;
    while (!said.contains("listed") && program.state() == QProcess::Running &&
           program.waitForReadyRead(10000))
        said += program.readAllStandardOutput();
    QVERIFY2(said.contains("shown") && said.contains("listed"), said.constData());
    // The port opens once the window is painted: the start is over when the modem heard it.
    QTRY_VERIFY_WITH_TIMEOUT(!sim.logLines().isEmpty(), 10000);

    QFile maps(QStringLiteral("/proc/%1/maps").arg(program.processId()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    program.kill();
    program.waitForFinished(10000);
    QVERIFY(mapped.contains("libQt6Widgets")); // the maps are the program's
    for (const char* library :
         {"libQt6PrintSupport", "libqt6keychain", "liblinphone", "libcallnest-"})
        QVERIFY2(!mapped.contains(library), library);
}

QTEST_MAIN(TestLazyLibraries)
#include "test_lazylibraries.moc"
