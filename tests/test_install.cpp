// Installs the program into a temporary prefix and checks that it is laid out as a desktop
// expects, that the desktop's own tools take its menu entry and phone-file type, and that the
// installed program finds its data and help there, without a display. Then the Debian
// package: its fields, its contents and their permissions, and what lintian says of it.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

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
Result run(const QString& program, const QStringList& arguments, int timeoutMs = 120000,
           const QList<QPair<QString, QString>>& environment = {}) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    for (const auto& [name, value] : environment)
        env.insert(name, value);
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

bool haveTools(const QStringList& tools, QString* missing) {
    for (const QString& tool : tools)
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            *missing = tool + QStringLiteral(" is not installed");
            return false;
        }
    return true;
}

// Debian wants its compressed documents made with gzip -9n: no file name and no time stamp in
// the header (so that builds compare equal), and the best compression.
QString gzipHeaderFault(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return path + QStringLiteral(": cannot read");
    const QByteArray head = file.read(10);
    if (head.size() < 10 || quint8(head[0]) != 0x1f || quint8(head[1]) != 0x8b)
        return path + QStringLiteral(": not gzip");
    if (quint8(head[3]) & 0x08) return path + QStringLiteral(": holds a file name");
    if (head.mid(4, 4) != QByteArray(4, '\0')) return path + QStringLiteral(": holds a time");
    if (quint8(head[8]) != 2) return path + QStringLiteral(": not at the best compression");
    return QString();
}

QString readGzip(const QString& path) {
    const Result r = run(QStringLiteral("gzip"), {"-dc", path}, 20000);
    return r.exitCode == 0 ? r.out : QString();
}

constexpr const char* PhoneType = "application/x-callnest-phone";

// Whoever builds the package names themselves as its maintainer; the tests are that person,
// under a name reserved for never receiving mail.
constexpr const char* Packager = "Pat Packager <pat@packaging.invalid>";

// cpack on the build tree's configuration into outDir, under umask 027 as some people have:
// the folders of the package must not take it over.
Result pack(const QString& outDir, const QString& maintainer) {
    const mode_t oldMask = ::umask(027);
    const Result r =
        run(QStringLiteral("cpack"), {"-G", "DEB", "--config", buildDir() + "/CPackConfig.cmake",
                                      "-B", outDir, "-D", "CPACK_PACKAGE_CONTACT=" + maintainer});
    ::umask(oldMask);
    return r;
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
    void compressedDocuments();
    void phoneFileType_data();
    void phoneFileType();
    void phoneFilesOpenWithCallnest();
    void debianPackage();
    void packageNeedsItsMaintainer_data();
    void packageNeedsItsMaintainer();
    void packageOwnershipAndPermissions();
    void lintianFindsNoErrors();

private:
    QString bin() const { return m_prefix.filePath(QStringLiteral("bin/callnest")); }
    QString share(const QString& path) const {
        return m_prefix.filePath(QStringLiteral("share/") + path);
    }
    // The package, made once by the first test that needs it; "" when it could not be made.
    QString package();
    QTemporaryDir m_prefix;
    QTemporaryDir m_packageDir;
    QString m_package;
    QString m_packageFault;
    bool m_packageTried = false;
};

QString TestInstall::package() {
    if (m_packageTried) return m_package;
    m_packageTried = true;
    const Result packed = pack(m_packageDir.path(), QLatin1String(Packager));
    if (!packed.finished || packed.exitCode != 0) {
        m_packageFault = describe(packed);
        return QString();
    }
    const QStringList debs =
        QDir(m_packageDir.path()).entryList({QStringLiteral("*.deb")}, QDir::Files);
    if (debs.size() != 1) {
        m_packageFault = QStringLiteral("cpack made %1 packages").arg(debs.size());
        return QString();
    }
    m_package = QDir(m_packageDir.path()).filePath(debs.first());
    return m_package;
}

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
          "share/metainfo/org.callnest.Callnest.metainfo.xml", "share/doc/callnest/LICENSE",
          "share/doc/callnest/copyright", "share/man/man1/callnest.1.gz",
          "share/mime/packages/callnest.xml",
          "share/icons/hicolor/scalable/mimetypes/application-x-callnest-phone.svg"})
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
                          << "Usage: callnest [FILE | PATTERN | tel:NUMBER]";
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

// The manual page is compressed as Debian wants it and says what it must: it renders without a
// complaint from man and covers every option.
void TestInstall::compressedDocuments() {
    const QString manPage = share(QStringLiteral("man/man1/callnest.1.gz"));
    const QString fault = gzipHeaderFault(manPage);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    const QString man = readGzip(manPage);
    QVERIFY(man.startsWith(QLatin1String(".TH CALLNEST 1 ")));
    QVERIFY(man.contains(QLatin1String("\"Callnest " CALLNEST_VERSION "\"")));
    for (const char* option : {"\\-\\-help", "\\-\\-version", "\\-\\-print\\-data\\-files"})
        QVERIFY2(man.contains(QLatin1String(option)), option);

    QString missing;
    if (!haveTools({QStringLiteral("man")}, &missing)) QSKIP(qPrintable(missing));
    const Result rendered = run(QStringLiteral("man"),
                                {"--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", manPage}, 20000,
                                {{QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8")},
                                 {QStringLiteral("MANWIDTH"), QStringLiteral("80")}});
    QVERIFY2(rendered.finished && rendered.exitCode == 0, qPrintable(describe(rendered)));
    QVERIFY2(rendered.err.trimmed().isEmpty(), qPrintable(rendered.err));
}

// The installed type, as the desktop's own tools see it: the shared MIME database built from
// the prefix alone, asked through xdg-mime without any desktop's own service.
void TestInstall::phoneFileType_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ours");
    QTest::newRow("lower case") << "bank.svm" << true;
    QTest::newRow("upper case") << "BANK.SVM" << true;
    QTest::newRow("mixed case") << "Riverside Bank.Svm" << true;
    QTest::newRow("other extension") << "bank.svm.txt" << false;
    QTest::newRow("no dot") << "banksvm" << false;
}

void TestInstall::phoneFileType() {
    QFETCH(QString, name);
    QFETCH(bool, ours);
    QString missing;
    if (!haveTools({QStringLiteral("update-mime-database"), QStringLiteral("xdg-mime"),
                    QStringLiteral("mimetype")},
                   &missing))
        QSKIP(qPrintable(missing));
    QTemporaryDir data;
    QVERIFY(QDir().mkpath(data.filePath(QStringLiteral("mime/packages"))));
    QVERIFY(QFile::copy(share(QStringLiteral("mime/packages/callnest.xml")),
                        data.filePath(QStringLiteral("mime/packages/callnest.xml"))));
    // The system's own types are there too (XDG_DATA_DIRS), so a file not ours gets one.
    const QList<QPair<QString, QString>> desktop{
        {QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("X-Generic")},
        {QStringLiteral("XDG_DATA_HOME"), data.path()},
        {QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/usr/share")}};
    const Result update = run(QStringLiteral("update-mime-database"),
                              {data.filePath(QStringLiteral("mime"))}, 60000, desktop);
    QVERIFY2(update.exitCode == 0 && update.err.trimmed().isEmpty(), qPrintable(describe(update)));

    QTemporaryDir files;
    QFile file(files.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\"Riverside Community Bank\",\"555-0142\",\"standard.abc\",\"buttons.bmp\"\r\n"
               "0,\"Balance\",\"1\",0,0,66,0\r\n");
    file.close();
    const Result query =
        run(QStringLiteral("xdg-mime"), {"query", "filetype", file.fileName()}, 20000, desktop);
    QVERIFY2(query.exitCode == 0, qPrintable(describe(query)));
    QCOMPARE(query.out.trimmed() == QLatin1String(PhoneType), ours);
    if (!ours) QVERIFY2(!query.out.trimmed().isEmpty(), qPrintable(describe(query)));
}

// The menu entry takes phone files, with an icon for the type: the desktop database made from
// the prefix names callnest.desktop as the program for the type.
void TestInstall::phoneFilesOpenWithCallnest() {
    QFile xml(share(QStringLiteral("mime/packages/callnest.xml")));
    QVERIFY(xml.open(QIODevice::ReadOnly));
    const QByteArray type = xml.readAll();
    QVERIFY(type.contains("<mime-type type=\"application/x-callnest-phone\">"));
    QVERIFY(type.contains("<glob pattern=\"*.svm\" case-sensitive=\"false\"/>"));
    QVERIFY(QFileInfo(share(QStringLiteral(
                          "icons/hicolor/scalable/mimetypes/application-x-callnest-phone.svg")))
                .isFile());

    QFile desktop(share(QStringLiteral("applications/callnest.desktop")));
    QVERIFY(desktop.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(desktop.readAll()).split(QLatin1Char('\n'));
    QVERIFY(lines.contains(QStringLiteral(
        "MimeType=application/x-callnest-phone;x-scheme-handler/tel;x-scheme-handler/callto;"
        "x-scheme-handler/sip;")));
    // %u: a link is passed as it is, a file as a file: URL.
    QVERIFY(lines.contains(QStringLiteral("Exec=callnest %u")));

    QString missing;
    if (!haveTools({QStringLiteral("desktop-file-validate"),
                    QStringLiteral("update-desktop-database"), QStringLiteral("xdg-mime")},
                   &missing))
        QSKIP(qPrintable(missing));
    const Result valid = run(QStringLiteral("desktop-file-validate"), {desktop.fileName()});
    QVERIFY2(valid.exitCode == 0 && (valid.out + valid.err).trimmed().isEmpty(),
             qPrintable(describe(valid)));
    QTemporaryDir data;
    const QString apps = data.filePath(QStringLiteral("applications"));
    QVERIFY(QDir().mkpath(apps));
    QVERIFY(QFile::copy(desktop.fileName(), apps + QStringLiteral("/callnest.desktop")));
    const Result update = run(QStringLiteral("update-desktop-database"), {apps});
    QVERIFY2(update.exitCode == 0, qPrintable(describe(update)));
    QTemporaryDir config;
    // The phone links too: a tel:, callto: or sip: link opens in the program.
    for (const QString type :
         {QString::fromLatin1(PhoneType), QStringLiteral("x-scheme-handler/tel"),
          QStringLiteral("x-scheme-handler/callto"), QStringLiteral("x-scheme-handler/sip")}) {
        const Result query =
            run(QStringLiteral("xdg-mime"), {"query", "default", type}, 20000,
                {{QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("X-Generic")},
                 {QStringLiteral("XDG_DATA_HOME"), data.path()},
                 {QStringLiteral("XDG_DATA_DIRS"), data.path()},
                 {QStringLiteral("XDG_CONFIG_HOME"), config.path()},
                 {QStringLiteral("XDG_CONFIG_DIRS"), config.path()}});
        QVERIFY2(query.exitCode == 0, qPrintable(describe(query)));
        QCOMPARE(query.out.trimmed(), QStringLiteral("callnest.desktop"));
    }
}

// The package declares what it needs from Debian, and holds the program and its data.
void TestInstall::debianPackage() {
    if (QStandardPaths::findExecutable(QStringLiteral("dpkg-deb")).isEmpty())
        QSKIP("dpkg-deb is not installed");
    const QString deb = package();
    QVERIFY2(!deb.isEmpty(), qPrintable(m_packageFault));

    const Result depends = run(QStringLiteral("dpkg-deb"), {"-f", deb, "Depends"});
    QVERIFY2(depends.exitCode == 0, qPrintable(describe(depends)));
    // The plug-ins' libraries count: printing and QtKeychain are loaded only when used.
    for (const char* package : {"libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6serialport6",
                                "libqt6printsupport6", "qt6-qpa-plugins", "libqt6keychain1",
                                "libsecret-1-0"})
        QVERIFY2(depends.out.contains(QLatin1String(package)), qPrintable(depends.out));
    // The SIP line's plug-in comes with its stack, where it was built.
    const bool sip = !qEnvironmentVariableIsEmpty("CALLNEST_SIP_PLUGIN");
    if (sip) QVERIFY2(depends.out.contains(QLatin1String("liblinphone")), qPrintable(depends.out));

    // Homepage is there only when the build was given a home page.
    const Result fields = run(QStringLiteral("dpkg-deb"), {"-f", deb, "Version", "Homepage"});
    QVERIFY2(fields.exitCode == 0, qPrintable(describe(fields)));
    const QString packageVersion =
        fields.out.section(QLatin1Char('\n'), 0, 0).section(QLatin1String(": "), 1).trimmed();
    QVERIFY2(packageVersion.startsWith(QLatin1String(CALLNEST_VERSION "-")),
             qPrintable(fields.out));
    const QString homePage = QStringLiteral(CALLNEST_HOME_PAGE);
    QCOMPARE(fields.out.contains(QLatin1String("Homepage: ")), !homePage.isEmpty());
    if (!homePage.isEmpty()) QVERIFY(fields.out.contains(QStringLiteral("Homepage: ") + homePage));

    const Result contents = run(QStringLiteral("dpkg-deb"), {"-c", deb});
    for (const char* path :
         {"./usr/bin/callnest", "./usr/share/callnest/standard.abc",
          "./usr/share/callnest/help/index.html", "./usr/share/applications/callnest.desktop",
          "./usr/share/man/man1/callnest.1.gz", "./usr/share/doc/callnest/copyright",
          "./usr/share/doc/callnest/changelog.Debian.gz", "./usr/share/mime/packages/callnest.xml",
          "./usr/share/icons/hicolor/scalable/mimetypes/application-x-callnest-phone.svg",
          "./usr/lib/callnest/plugins/libcallnest-keychain.so",
          "./usr/lib/callnest/plugins/libcallnest-print.so"})
        QVERIFY2(contents.out.contains(QLatin1String(path)), path);
    if (sip)
        QVERIFY2(
            contents.out.contains(QLatin1String("./usr/lib/callnest/plugins/libcallnest-sip.so")),
            qPrintable(contents.out));
    // Debian has the licence text in /usr/share/common-licenses; the copyright file names it.
    QVERIFY2(!contents.out.contains(QLatin1String("/LICENSE")), qPrintable(contents.out));

    // The program unpacked from the package answers and finds its files inside the package.
    QTemporaryDir root;
    const Result unpack = run(QStringLiteral("dpkg-deb"), {"-x", deb, root.path()});
    QVERIFY2(unpack.exitCode == 0, qPrintable(describe(unpack)));
    // The changelog, compressed as Debian wants it, names the version the package carries
    // and ends with the maintainer the package was made by.
    const QString changelog =
        root.filePath(QStringLiteral("usr/share/doc/callnest/changelog.Debian.gz"));
    const QString gzipFault = gzipHeaderFault(changelog);
    QVERIFY2(gzipFault.isEmpty(), qPrintable(gzipFault));
    const QString changes = readGzip(changelog);
    QCOMPARE(changes.section(QLatin1Char('\n'), 0, 0).section(QLatin1Char(' '), 1, 1),
             QLatin1Char('(') + packageVersion + QLatin1Char(')'));
    QVERIFY2(changes.contains(QStringLiteral("\n -- %1  ").arg(QLatin1String(Packager))),
             qPrintable(changes));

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

// The package names the person who made it, in the form Debian takes; without one, or with a
// stand-in, cpack makes no package and says what to give it.
void TestInstall::packageNeedsItsMaintainer_data() {
    QTest::addColumn<QString>("maintainer");
    QTest::addColumn<bool>("packed");
    QTest::newRow("given") << QString::fromLatin1(Packager) << true;
    QTest::newRow("a team") << QStringLiteral("Callnest Team <team@lists.callnest.invalid>")
                            << true;
    QTest::newRow("none") << QString() << false;
    QTest::newRow("blanks") << QStringLiteral("   ") << false;
    QTest::newRow("a name alone") << QStringLiteral("Callnest developers") << false;
    QTest::newRow("an address alone") << QStringLiteral("pat@packaging.invalid") << false;
    QTest::newRow("an example domain")
        << QStringLiteral("Callnest developers <maintainers@callnest.example.org>") << false;
    QTest::newRow("example.com") << QStringLiteral("Pat <pat@example.com>") << false;
    QTest::newRow("localhost") << QStringLiteral("Pat <pat@localhost>") << false;
    QTest::newRow("two people") << QStringLiteral("Pat <pat@a.invalid>, Sam <sam@b.invalid>")
                                << false;
}

void TestInstall::packageNeedsItsMaintainer() {
    QFETCH(QString, maintainer);
    QFETCH(bool, packed);
    if (QStandardPaths::findExecutable(QStringLiteral("dpkg-deb")).isEmpty())
        QSKIP("dpkg-deb is not installed");
    QTemporaryDir out;
    const Result r = pack(out.path(), maintainer);
    QVERIFY2(r.finished, "cpack did not finish");
    const QStringList debs = QDir(out.path()).entryList({QStringLiteral("*.deb")}, QDir::Files);
    if (!packed) {
        QVERIFY2(r.exitCode != 0 && debs.isEmpty(), qPrintable(describe(r)));
        QVERIFY2(r.out.contains(QLatin1String("The Debian package needs a maintainer")) ||
                     r.err.contains(QLatin1String("The Debian package needs a maintainer")),
                 qPrintable(describe(r)));
        QVERIFY2((r.out + r.err).contains(QLatin1String("-DCALLNEST_MAINTAINER=")),
                 qPrintable(describe(r)));
        return;
    }
    QVERIFY2(r.exitCode == 0 && debs.size() == 1, qPrintable(describe(r)));
    const Result field = run(QStringLiteral("dpkg-deb"),
                             {"-f", QDir(out.path()).filePath(debs.first()), "Maintainer"});
    QCOMPARE(field.out.trimmed(), maintainer);
}

// Everything belongs to root; folders and the program are rwxr-xr-x, every other file
// rw-r--r--, though the package was made under umask 027.
void TestInstall::packageOwnershipAndPermissions() {
    if (QStandardPaths::findExecutable(QStringLiteral("dpkg-deb")).isEmpty())
        QSKIP("dpkg-deb is not installed");
    const QString deb = package();
    QVERIFY2(!deb.isEmpty(), qPrintable(m_packageFault));
    const Result contents = run(QStringLiteral("dpkg-deb"), {"-c", deb});
    QVERIFY2(contents.exitCode == 0, qPrintable(describe(contents)));
    const QStringList lines = contents.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(lines.size() > 20);
    for (const QString& line : lines) {
        const QStringList parts = line.simplified().split(QLatin1Char(' '));
        QVERIFY2(parts.size() >= 6, qPrintable(line));
        const QString& mode = parts[0];
        const QString& path = parts.last();
        QVERIFY2(parts[1] == QLatin1String("root/root"), qPrintable(line));
        const char* want = mode.startsWith(u'd') || path == QLatin1String("./usr/bin/callnest")
                               ? "rwxr-xr-x"
                               : "rw-r--r--";
        QVERIFY2(mode.mid(1) == QLatin1String(want), qPrintable(line));
    }
    const Result control =
        run(QStringLiteral("sh"),
            {"-c", QStringLiteral("dpkg-deb --ctrl-tarfile '%1' | tar -tvf -").arg(deb)});
    QVERIFY2(control.exitCode == 0, qPrintable(describe(control)));
    for (const QString& line : control.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(u'd')) continue;
        QVERIFY2(line.startsWith(QLatin1String("-rw-r--r-- root/root")), qPrintable(line));
    }
}

// lintian is Debian's own judge of a package. An error fails; so does a warning that is not
// one of those below, each of which is known and has its reason.
void TestInstall::lintianFindsNoErrors() {
    if (QStandardPaths::findExecutable(QStringLiteral("lintian")).isEmpty())
        QSKIP("lintian is not installed");
    const QString deb = package();
    QVERIFY2(!deb.isEmpty(), qPrintable(m_packageFault));
    // An upload into Debian itself would close the bug that asked for the package; this
    // package is not uploaded there.
    const QStringList knownWarnings{QStringLiteral("initial-upload-closes-no-bugs")};
    const Result lintian = run(QStringLiteral("lintian"), {deb}, 280000);
    QVERIFY2(lintian.finished, "lintian did not finish");
    QStringList faults;
    for (const QString& line : lintian.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("E: "))) faults << line;
        if (line.startsWith(QLatin1String("W: ")) &&
            !knownWarnings.contains(line.section(QLatin1Char(' '), 2, 2)))
            faults << line;
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestInstall)
#include "test_install.moc"
