// Installs the program into a temporary prefix and checks that it is laid out as a desktop
// expects and that the installed program finds its data and help there, without a display.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString buildDir() {
    return QFileInfo(qEnvironmentVariable("CALLNEST_BIN")).absolutePath();
}

struct Result {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

// No display and no Qt platform choice: the answer must come without any window system.
Result run(const QString& program, const QStringList& arguments, int timeoutMs = 120000) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    Result result;
    result.finished = process.waitForFinished(timeoutMs);
    if (!result.finished) process.kill();
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QString describe(const Result& r) {
    return QStringLiteral("exit %1\n%2%3").arg(r.exitCode).arg(r.out, r.err);
}

} // namespace

class TestInstall : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void installedFiles_data();
    void installedFiles();
    void answersWithoutDisplay_data();
    void answersWithoutDisplay();
    void findsItsDataInThePrefix();
    void debianPackage();

private:
    QString bin() const { return m_prefix.filePath(QStringLiteral("bin/callnest")); }
    QTemporaryDir m_prefix;
};

void TestInstall::initTestCase() {
    QVERIFY(m_prefix.isValid());
    QVERIFY2(QFileInfo(buildDir() + QStringLiteral("/CMakeCache.txt")).isFile(),
             qPrintable(buildDir()));
    const Result r =
        run(QStringLiteral("cmake"), {"--install", buildDir(), "--prefix", m_prefix.path()});
    QVERIFY2(r.finished && r.exitCode == 0, qPrintable(describe(r)));
}

void TestInstall::installedFiles_data() {
    QTest::addColumn<QString>("path");
    for (const char* path :
         {"bin/callnest", "share/callnest/standard.abc", "share/callnest/buttons.bmp",
          "share/callnest/help/index.html", "share/callnest/help/help.css",
          "share/applications/callnest.desktop", "share/icons/hicolor/scalable/apps/callnest.svg",
          "share/icons/hicolor/48x48/apps/callnest.png",
          "share/metainfo/org.callnest.Callnest.metainfo.xml", "share/doc/callnest/LICENSE"})
        QTest::newRow(path) << QString::fromLatin1(path);
}

void TestInstall::installedFiles() {
    QFETCH(QString, path);
    QVERIFY2(QFileInfo(m_prefix.filePath(path)).isFile(), qPrintable(path));
    if (path == QLatin1String("bin/callnest"))
        QVERIFY(QFileInfo(m_prefix.filePath(path)).isExecutable());
}

void TestInstall::answersWithoutDisplay_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("answer");
    QTest::newRow("version") << "--version" << QStringLiteral("Callnest " CALLNEST_VERSION "\n");
    QTest::newRow("help") << "--help"
                          << "Usage: callnest [FILE | PATTERN]";
}

void TestInstall::answersWithoutDisplay() {
    QFETCH(QString, option);
    QFETCH(QString, answer);
    const Result r = run(bin(), {option}, 20000);
    QVERIFY2(r.finished && r.exitCode == 0, qPrintable(describe(r)));
    QVERIFY2(r.out.startsWith(answer), qPrintable(describe(r)));
}

// The build tree's own folders stay known to the program, so the installed copy must prefer
// the files beside it: every path it reports lies in the prefix.
void TestInstall::findsItsDataInThePrefix() {
    const Result r = run(bin(), {"--print-data-files"}, 20000);
    QVERIFY2(r.finished && r.exitCode == 0, qPrintable(describe(r)));
    const QString share =
        QFileInfo(m_prefix.filePath(QStringLiteral("share/callnest"))).canonicalFilePath();
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    for (const QString& line : lines) {
        const QString path = line.section(QLatin1Char('\t'), 1);
        QVERIFY2(QFileInfo(path).canonicalFilePath().startsWith(share + QLatin1Char('/')),
                 qPrintable(line));
    }
}

// The package declares what it needs from Debian, and holds the program and its data.
void TestInstall::debianPackage() {
    if (QStandardPaths::findExecutable(QStringLiteral("dpkg-deb")).isEmpty())
        QSKIP("dpkg-deb is not installed");
    QTemporaryDir out;
    const Result pack =
        run(QStringLiteral("cpack"),
            {"-G", "DEB", "--config", buildDir() + "/CPackConfig.cmake", "-B", out.path()});
    QVERIFY2(pack.finished && pack.exitCode == 0, qPrintable(describe(pack)));
    const QStringList debs = QDir(out.path()).entryList({QStringLiteral("*.deb")}, QDir::Files);
    QCOMPARE(debs.size(), 1);
    const QString deb = QDir(out.path()).filePath(debs.first());

    const Result depends = run(QStringLiteral("dpkg-deb"), {"-f", deb, "Depends"});
    QVERIFY2(depends.exitCode == 0, qPrintable(describe(depends)));
    for (const char* package :
         {"libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6serialport6", "qt6-qpa-plugins"})
        QVERIFY2(depends.out.contains(QLatin1String(package)), qPrintable(depends.out));

    const Result contents = run(QStringLiteral("dpkg-deb"), {"-c", deb});
    for (const char* path :
         {"./usr/bin/callnest", "./usr/share/callnest/standard.abc",
          "./usr/share/callnest/help/index.html", "./usr/share/applications/callnest.desktop"})
        QVERIFY2(contents.out.contains(QLatin1String(path)), path);

    // The program unpacked from the package answers and finds its files inside the package.
    QTemporaryDir root;
    const Result unpack = run(QStringLiteral("dpkg-deb"), {"-x", deb, root.path()});
    QVERIFY2(unpack.exitCode == 0, qPrintable(describe(unpack)));
    const QString program = root.filePath(QStringLiteral("usr/bin/callnest"));
    const Result version = run(program, {"--version"});
    QVERIFY2(version.finished && version.exitCode == 0, qPrintable(describe(version)));
    QVERIFY2(version.out.contains(QLatin1String(CALLNEST_VERSION)), qPrintable(version.out));
    const Result files = run(program, {"--print-data-files"});
    QVERIFY2(files.exitCode == 0, qPrintable(describe(files)));
    const QString data = root.filePath(QStringLiteral("usr/share/callnest"));
    QVERIFY2(files.out.contains(data + QStringLiteral("/standard.abc")), qPrintable(files.out));
    QVERIFY2(files.out.contains(data + QStringLiteral("/help/index.html")), qPrintable(files.out));
}

QTEST_GUILESS_MAIN(TestInstall)
#include "test_install.moc"
