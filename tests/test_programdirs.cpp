// Where the program looks for its shipped files: the installed places always, a source folder
// only when a development run names one.
#include "core/programdirs.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

class TestProgramDirs : public QObject {
    Q_OBJECT
private slots:
    void init() { m_saved = qgetenv("CALLNEST_SOURCE"); }
    void cleanup() {
        if (m_saved.isNull())
            qunsetenv("CALLNEST_SOURCE");
        else
            qputenv("CALLNEST_SOURCE", m_saved);
    }

    // Without the variable, no folder of the build machine's sources is searched, and a help
    // page lying there is not found.
    void installedPlacesOnly() {
        qunsetenv("CALLNEST_SOURCE");
        const QString source = QDir::cleanPath(QStringLiteral(CALLNEST_SOURCE_DIR));
        for (const QString& dir : ProgramDataDirs())
            QVERIFY2(!QDir::cleanPath(dir).startsWith(source + QLatin1String("/resources")),
                     qPrintable(dir));
        QVERIFY(!ProgramDataDirs().isEmpty());
    }

    void namedSourceFolderIsSearched() {
        QTemporaryDir tree;
        QVERIFY(QDir(tree.path()).mkpath(QStringLiteral("resources/help")));
        QFile page(tree.filePath(QStringLiteral("resources/help/devonly.htm")));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.close();
        qunsetenv("CALLNEST_SOURCE");
        QVERIFY(FindProgramFile(QStringLiteral("devonly.htm")).isEmpty());
        qputenv("CALLNEST_SOURCE", tree.path().toLocal8Bit());
        QCOMPARE(FindProgramFile(QStringLiteral("devonly.htm")), page.fileName());
        // An empty value is no folder at all, not the working folder.
        qputenv("CALLNEST_SOURCE", QByteArray());
        QVERIFY(FindProgramFile(QStringLiteral("devonly.htm")).isEmpty());
    }

private:
    QByteArray m_saved;
};

QTEST_GUILESS_MAIN(TestProgramDirs)
#include "test_programdirs.moc"
