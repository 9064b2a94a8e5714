// What start-up reads on its own threads is what the windows would have read themselves: the
// same pictures, the strip of the service shown first, the same failure when that strip is
// damaged, and only ever for the file asked for. The folder is read once the first dialer asks
// for it, and its list fills in after the window's first paint without undoing anything the
// user did in the meantime.
#include "ui/app/mainwindow.h"
#include "ui/app/startupreadahead.h"
#include "ui/dialer/entrygrid.h"
#include "ui/dialer/phone.h"
#include "core/search.h"
#include "ui/desktop/picturestrip.h"
#include "support/manualclock.h"
#include "support/scripteddialogs.h"
#include "support/testsupport.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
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

// Three services; Beta's balance is one menu down.
void writeThreeServices(Harness& h) {
    h.copyFromSource(QStringLiteral("resources/data/standard.abc"));
    h.writeFile(QStringLiteral("a.svm"), oneEntryFile("Alpha", ""));
    h.writeFile(QStringLiteral("b.svm"),
                phoneFile(QStringLiteral("Beta"), QStringLiteral("555-0200"),
                          {{0, QStringLiteral("Accounts"), QString()},
                           {1, QStringLiteral("Balance"), QStringLiteral("1")},
                           {1, QStringLiteral("Transfers"), QStringLiteral("2")}},
                          QStringLiteral("standard.abc"), QString()));
    h.writeFile(QStringLiteral("c.svm"), oneEntryFile("Gamma", ""));
}

QStringList itemTexts(const QComboBox* box) {
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// A dialer that is not painted has its folder read a moment after it loaded; the test moves the
// clock on until the reading, on its own thread, has ended and the list is in.
bool listedAsTimePasses(Harness& h, const fmPhone* dialer) {
    h.clock().advance(fmPhone::UnpaintedListDelayMs);
    return !dialer->servicesPending();
}

// What the first dialer's list held when the dialer's first paint came.
class FirstDialerPaint : public QObject {
public:
    int itemsAtPaint = -1;
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint && itemsAtPaint < 0)
            if (auto* dialer = qobject_cast<fmPhone*>(watched))
                itemsAtPaint = dialer->controls().cbService->count();
        return false;
    }
};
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
    void readsTheFolderWhenAsked();
    void listFillsAfterTheFirstPaint();
    void choicesMadeBeforeTheListStay_data();
    void choicesMadeBeforeTheListStay();
    void commandLineFileOpensAtOnce();
    void emptyFolderAsksForAFile();
    void dialerClosedBeforeItsList();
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
    QTRY_VERIFY(!dialer->servicesPending());
    // Handed over: nothing is left for the path.
    QVERIFY(!ahead.takeBitmap(QDir::current().filePath(QStringLiteral("buttons.bmp"))));
    PictureStrip strip;
    QCOMPARE(strip.loadPicture(h.path(QStringLiteral("buttons.bmp"))), QString());
    QCOMPARE(asImage(dialer->controls().clipButtons.picture()), asImage(strip.picture()));
    QCOMPARE(dialer->controls().clipButtons.rows(), 10);
    QCOMPARE(asImage(dialer->controls().grid->item(0).picture), asImage(strip.graphicCell(0)));
}

// A program that ends before the application object exists (a bad command line) decodes
// nothing and does not wait for it.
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

// Nothing is read as the program starts: the folder read is the one current when the first
// dialer asks.
void TestStartupReadAhead::readsTheFolderWhenAsked() {
    Harness h;
    StartupReadAhead ahead(QStringLiteral("*.svm"));
    QVERIFY(QDir().mkdir(QStringLiteral("later")));
    QVERIFY(QDir::setCurrent(h.path(QStringLiteral("later"))));
    const auto back = qScopeGuard([&h] { QDir::setCurrent(h.dir()); });
    h.writeFile(QStringLiteral("later/a.svm"), oneEntryFile("Alpha", ""));
    ahead.applicationReady();
    const std::optional<ServiceFolderRead> read = ahead.takeFolder(QStringLiteral("*.svm"));
    QVERIFY(read);
    QCOMPARE(read->count, 1);
    QCOMPARE(read->folder, h.path(QStringLiteral("later")));
    // Another pattern does not take it from the one it is for.
    StartupReadAhead again(QStringLiteral("*.svm"));
    again.applicationReady();
    QVERIFY(!again.takeFolder(QStringLiteral("a.svm")));
    QVERIFY(again.takeFolder(QStringLiteral("*.svm")));
}

// The window is painted first, with its list still empty; the list follows, with the first
// service chosen and loaded as a start-up that waited for the folder chose it.
void TestStartupReadAhead::listFillsAfterTheFirstPaint() {
    Harness h;
    writeThreeServices(h);
    FirstDialerPaint paint;
    qApp->installEventFilter(&paint);
    const auto unwatch = qScopeGuard([&paint] { qApp->removeEventFilter(&paint); });
    StartupReadAhead ahead(QStringLiteral("*.svm"));
    ahead.applicationReady();
    fmCalNst* main = h.start(QString(), &ahead);
    QVERIFY(main);
    QPointer<fmPhone> dialer = main->dialerWindows().value(0);
    QVERIFY(dialer);
    QTRY_VERIFY(paint.itemsAtPaint >= 0);
    QCOMPARE(paint.itemsAtPaint, 0);
    QTRY_VERIFY(!dialer->servicesPending());
    QCOMPARE(
        itemTexts(dialer->controls().cbService),
        QStringList({QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")}));
    QCOMPARE(dialer->controls().cbService->currentIndex(), 0);
    QCOMPARE(dialer->windowTitle(), QStringLiteral("a.svm"));
    QCOMPARE(dialer->controls().txNumber->text(),
             testsupport::frameOf(main).dialPrefix() + QStringLiteral("555-0100"));
    QCOMPARE(dialer->controls().grid->count(), 1);
    // The dialer's slot was taken while its list was coming: a second dialer gets another.
    QCOMPARE(main->FindFreeDialerSlot(), 1);
    // Choosing from the list works as always.
    dialer->controls().cbService->setCurrentIndex(2);
    QCOMPARE(dialer->windowTitle(), QStringLiteral("c.svm"));
}

void TestStartupReadAhead::choicesMadeBeforeTheListStay_data() {
    QTest::addColumn<bool>("choose"); // Beta's balance shown from a search result
    QTest::addColumn<bool>("type");   // a number typed in the box
    QTest::newRow("a service chosen") << true << false;
    QTest::newRow("a number typed") << false << true;
    QTest::newRow("both") << true << true;
}

// Before its list is in, a user can already reach a service (a search result, Go Straight, a
// file handed over by a second start) and type a number. The list that comes after keeps
// both: the service stays chosen at the menu it shows, listed once, and the number stays.
void TestStartupReadAhead::choicesMadeBeforeTheListStay() {
    QFETCH(bool, choose);
    QFETCH(bool, type);
    Harness h;
    writeThreeServices(h);
    StartupReadAhead ahead(QStringLiteral("*.svm"));
    ahead.applicationReady();
    // Not shown, so never painted: the folder is read once the clock has moved on.
    fmCalNst main(h.platform(), QString(), &ahead);
    QVERIFY(main.Form_Load());
    QPointer<fmPhone> dialer = main.dialerWindows().value(0);
    QVERIFY(dialer);
    QVERIFY(dialer->servicesPending());
    QCOMPARE(dialer->controls().cbService->count(), 0);
    if (choose) {
        SearchHit hit;
        hit.service = QStringLiteral("Beta");
        hit.fileName = QStringLiteral("b.svm");
        hit.entryIndex = 1;
        hit.path = {0, 1};
        hit.descriptions = {QStringLiteral("Accounts"), QStringLiteral("Balance")};
        QVERIFY(dialer->ShowSearchHit(hit));
        QCOMPARE(dialer->controls().grid->count(), 2); // Balance and Transfers
    }
    if (type) {
        dialer->controls().txNumber->clear();
        QTest::keyClicks(dialer->controls().txNumber, QStringLiteral("5551234"));
    }
    const QString number = dialer->controls().txNumber->text();
    QCoreApplication::processEvents();
    QVERIFY(dialer->servicesPending()); // not read before the delay on the clock

    QTRY_VERIFY(listedAsTimePasses(h, dialer));
    QCOMPARE(
        itemTexts(dialer->controls().cbService),
        QStringList({QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")}));
    const QString shown = choose ? QStringLiteral("Beta") : QStringLiteral("Alpha");
    QCOMPARE(dialer->controls().cbService->currentText(), shown);
    QCOMPARE(dialer->document().headers().value(dialer->document().currentHeader()).FileName,
             choose ? QStringLiteral("b.svm") : QStringLiteral("a.svm"));
    QCOMPARE(dialer->document()
                 .headers()
                 .value(dialer->controls().cbService->currentData().toInt())
                 .Service,
             shown);
    if (choose) {
        QCOMPARE(dialer->controls().grid->count(), 2); // still one menu down
        QCOMPARE(
            dialer->document().entries().value(dialer->controls().grid->entryOf(0)).Description,
            QStringLiteral("Balance"));
    }
    if (type || choose) QCOMPARE(dialer->controls().txNumber->text(), number);
    // The items stand for the right files: choosing Gamma loads c.svm.
    dialer->controls().cbService->setCurrentIndex(2);
    QCOMPARE(dialer->windowTitle(), QStringLiteral("c.svm"));
}

// A file named on the command line opens as the window loads, as before; nothing waits for a
// folder.
void TestStartupReadAhead::commandLineFileOpensAtOnce() {
    Harness h;
    writeThreeServices(h);
    StartupReadAhead ahead{QString()}; // what main gives when a file is named
    ahead.applicationReady();
    fmCalNst main(h.platform(), QStringLiteral("b.svm"), &ahead);
    QVERIFY(main.Form_Load());
    fmPhone* dialer = main.dialerWindows().value(0);
    QVERIFY(dialer);
    QVERIFY(!dialer->servicesPending());
    QCOMPARE(itemTexts(dialer->controls().cbService), QStringList({QStringLiteral("Beta")}));
    QCOMPARE(dialer->windowTitle(), QStringLiteral("b.svm"));
    // A folder read ahead for another pattern is not what a named file gets either.
    StartupReadAhead folder(QStringLiteral("*.svm"));
    folder.applicationReady();
    fmCalNst other(h.platform(), QStringLiteral("c.svm"), &folder);
    QVERIFY(other.Form_Load());
    fmPhone* second = other.dialerWindows().value(0);
    QVERIFY(second && !second->servicesPending());
    QCOMPARE(itemTexts(second->controls().cbService), QStringList({QStringLiteral("Gamma")}));
}

// A folder without phone files: once that is known, the user is asked for a file, as a
// start-up that read the folder first asked, and the chosen file is listed.
void TestStartupReadAhead::emptyFolderAsksForAFile() {
    Harness h;
    QVERIFY(QDir().mkdir(QStringLiteral("elsewhere")));
    h.copyFromSource(QStringLiteral("resources/data/standard.abc"));
    h.writeFile(QStringLiteral("elsewhere/b.svm"), oneEntryFile("Beta", ""));
    h.dialogs().setDefaultAnswer(MsgAnswer::Ok);
    h.dialogs().queueFile(h.path(QStringLiteral("elsewhere/b.svm")));
    StartupReadAhead ahead(QStringLiteral("*.svm"));
    ahead.applicationReady();
    fmCalNst main(h.platform(), QString(), &ahead);
    const auto back = qScopeGuard([&h] { QDir::setCurrent(h.dir()); });
    QVERIFY(main.Form_Load());
    QPointer<fmPhone> dialer = main.dialerWindows().value(0);
    QVERIFY(dialer && dialer->servicesPending());
    QCOMPARE(h.dialogs().fileRequests().size(), 0);
    QTRY_VERIFY(listedAsTimePasses(h, dialer));
    QCOMPARE(h.dialogs().fileRequests().size(), 1);
    QCOMPARE(itemTexts(dialer->controls().cbService), QStringList({QStringLiteral("Beta")}));
}

// A dialer closed while its folder is read is simply gone; the reading ends with the program.
void TestStartupReadAhead::dialerClosedBeforeItsList() {
    Harness h;
    writeThreeServices(h);
    StartupReadAhead ahead(QStringLiteral("*.svm"));
    ahead.applicationReady();
    fmCalNst main(h.platform(), QString(), &ahead);
    QVERIFY(main.Form_Load());
    QPointer<fmPhone> dialer = main.dialerWindows().value(0);
    QVERIFY(dialer && dialer->servicesPending());
    delete dialer.data();
    QVERIFY(!ahead.takeBitmap(QStringLiteral("none"))); // waits for the reading to end
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QVERIFY(dialer.isNull());
}

QTEST_MAIN(TestStartupReadAhead)
#include "test_startupreadahead.moc"
