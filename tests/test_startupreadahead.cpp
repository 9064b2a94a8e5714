// What start-up reads on its own thread while the windows are built is what the windows would
// have read themselves: the same pictures, the strip of the service shown first, the same
// failure when that strip is damaged, and only ever for the file asked for.
#include "app/mainwindow.h"
#include "app/startupreadahead.h"
#include "dialer/entrygrid.h"
#include "dialer/phone.h"
#include "platform/picturestrip.h"
#include "support/testsupport.h"

#include <QDir>
#include <QtTest>

using namespace testsupport;

namespace {
QByteArray oneEntryFile(const char* service, const char* buttonFile) {
    return phoneFile(QLatin1String(service), QStringLiteral("555-0100"),
                     {{0, QStringLiteral("Balance"), QStringLiteral("1")}},
                     QStringLiteral("standard.abc"), QLatin1String(buttonFile));
}

QImage asImage(const QPixmap& p) {
    return p.toImage().convertToFormat(QImage::Format_ARGB32);
}
} // namespace

class TestStartupReadAhead : public QObject {
    Q_OBJECT
private slots:
    void picturesAreTheLoadedOnes();
    void stripOfTheFirstService_data();
    void stripOfTheFirstService();
    void damagedStripSaysWhatLoadingSays();
    void dialerShowsTheStripReadAhead();
    void endsWithoutTheApplication();
};

void TestStartupReadAhead::picturesAreTheLoadedOnes() {
    Harness h;
    StartupReadAhead ahead(QStringLiteral("*.svm"));
    // Before the application object is said to exist, nothing is decoded on the threads.
    QCOMPARE(asImage(ahead.takePictures().imgHookDn), asImage(Pictures::load().imgHookDn));
    ahead.applicationReady();
    const Pictures taken = ahead.takePictures();
    const Pictures loaded = Pictures::load();
    QCOMPARE(asImage(taken.imgHookDn), asImage(loaded.imgHookDn));
    QCOMPARE(asImage(taken.imgButtonBlank), asImage(loaded.imgButtonBlank));
    QCOMPARE(asImage(taken.programIcon), asImage(loaded.programIcon));
    QVERIFY(!taken.imgMenuDs.isNull());
    // Taken again (a second main window), they are read again.
    QCOMPARE(asImage(ahead.takePictures().imgOnHook), asImage(loaded.imgOnHook));
}

void TestStartupReadAhead::stripOfTheFirstService_data() {
    QTest::addColumn<QByteArray>("first"); // a.svm
    QTest::addColumn<QString>("expected"); // the strip read ahead, or none
    QTest::newRow("the first listed") << oneEntryFile("Alpha", "a.bmp") << QStringLiteral("a.bmp");
    QTest::newRow("an empty file is not listed") << QByteArray() << QStringLiteral("b.bmp");
    QTest::newRow("no strip named") << oneEntryFile("Alpha", "") << QString();
}

void TestStartupReadAhead::stripOfTheFirstService() {
    QFETCH(QByteArray, first);
    QFETCH(QString, expected);
    Harness h;
    h.writeFile(QStringLiteral("a.svm"), first);
    h.writeFile(QStringLiteral("b.svm"), oneEntryFile("Beta", "b.bmp"));
    h.copyFromSource(QStringLiteral("resources/data/buttons.bmp"));
    QVERIFY(QFile::copy(h.path(QStringLiteral("buttons.bmp")), h.path(QStringLiteral("a.bmp"))));
    QVERIFY(QFile::copy(h.path(QStringLiteral("buttons.bmp")), h.path(QStringLiteral("b.bmp"))));

    const auto path = [](const QString& name) { return QDir::current().filePath(name); };
    StartupReadAhead ahead(QStringLiteral("*.svm"));
    ahead.applicationReady();
    QVERIFY(ahead.takeFolder(QStringLiteral("*.svm")));
    if (expected.isEmpty()) {
        QVERIFY(!ahead.takeBitmap(path(QStringLiteral("a.bmp"))));
        QVERIFY(!ahead.takeBitmap(path(QStringLiteral("b.bmp"))));
        return;
    }
    const std::optional<DecodedBitmap> bitmap = ahead.takeBitmap(path(expected));
    QVERIFY(bitmap);
    QCOMPARE(bitmap->problem, QString());
    QImage loaded;
    QCOMPARE(LoadBitmapImage(path(expected), loaded), QString());
    QCOMPARE(bitmap->image, loaded);
    QVERIFY(!ahead.takeBitmap(path(expected))); // handed over once

    // Asked for another file, the dialer gets nothing, and the strip read ahead is dropped.
    StartupReadAhead other(QStringLiteral("*.svm"));
    other.applicationReady();
    QVERIFY(other.takeFolder(QStringLiteral("*.svm")));
    QVERIFY(!other.takeBitmap(path(QStringLiteral("x.bmp"))));
    QVERIFY(!other.takeBitmap(path(expected)));
}

void TestStartupReadAhead::damagedStripSaysWhatLoadingSays() {
    Harness h;
    h.writeFile(QStringLiteral("a.svm"), oneEntryFile("Alpha", "bad.bmp"));
    h.writeFile(QStringLiteral("bad.bmp"), "BM not really a bitmap");
    StartupReadAhead ahead(QStringLiteral("*.svm"));
    ahead.applicationReady();
    QVERIFY(ahead.takeFolder(QStringLiteral("*.svm")));
    const QString path = QDir::current().filePath(QStringLiteral("bad.bmp"));
    const std::optional<DecodedBitmap> bitmap = ahead.takeBitmap(path);
    QVERIFY(bitmap);
    QPixmap picture;
    QCOMPARE(bitmap->problem, LoadBitmapFile(path, picture));
    QVERIFY(!bitmap->problem.isEmpty());
}

// The first dialer of a start-up shows the strip read ahead, cell by cell as loaded.
void TestStartupReadAhead::dialerShowsTheStripReadAhead() {
    Harness h;
    h.copyFromSource(QStringLiteral("resources/data/buttons.bmp"));
    h.copyFromSource(QStringLiteral("resources/data/standard.abc"));
    h.writeFile(QStringLiteral("a.svm"), oneEntryFile("Alpha", "buttons.bmp"));
    StartupReadAhead ahead(QStringLiteral("*.svm"));
    ahead.applicationReady();
    fmCalNst* main = h.start(QString(), &ahead);
    QVERIFY(main);
    fmPhone* dialer = main->dialerWindows().value(0);
    QVERIFY(dialer);
    // Handed over: nothing is left for the path.
    QVERIFY(!ahead.takeBitmap(QDir::current().filePath(QStringLiteral("buttons.bmp"))));
    PictureStrip strip;
    QCOMPARE(strip.loadPicture(h.path(QStringLiteral("buttons.bmp"))), QString());
    QCOMPARE(asImage(dialer->clipButtons.picture()), asImage(strip.picture()));
    QCOMPARE(dialer->clipButtons.rows(), 10);
    QCOMPARE(asImage(dialer->grid->item(0).picture), asImage(strip.graphicCell(0)));
}

// The folder is read before the application object exists; a program that ends before it
// does (a bad command line) decodes nothing and does not wait for it.
void TestStartupReadAhead::endsWithoutTheApplication() {
    Harness h;
    h.copyFromSource(QStringLiteral("resources/data/buttons.bmp"));
    h.writeFile(QStringLiteral("a.svm"), oneEntryFile("Alpha", "buttons.bmp"));
    StartupReadAhead ahead(QStringLiteral("*.svm"));
    const std::optional<ServiceFolderRead> read = ahead.takeFolder(QStringLiteral("*.svm"));
    QVERIFY(read);
    QCOMPARE(read->count, 1);
    QVERIFY(!ahead.takeBitmap(QDir::current().filePath(QStringLiteral("buttons.bmp"))));
    ahead.finish(); // returns: the strip's job gives up
}

QTEST_MAIN(TestStartupReadAhead)
#include "test_startupreadahead.moc"
