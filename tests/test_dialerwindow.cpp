// The dialer window as a window: the entry grid takes the room the window gives it while the
// fixed controls keep their places, the window's size is kept in the settings file, long texts
// are cut for the eye but not for screen readers, and the window shows the program's icon.
#include "ui/app/mainwindow.h"
#include "ui/dialer/entrygrid.h"
#include "ui/dialer/phone.h"
#include "ui/dialer/searchpanel.h"
#include "ui/editor/service.h"
#include "core/profilefile.h"
#include "core/showntext.h"
#include "ui/shell/twips.h"
#include "support/scripteddialogs.h"
#include "support/testsupport.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

using testsupport::Harness;

namespace {

constexpr int RowPixels = 24; // 360 twips

QByteArray phoneFile(const QString& service, const QStringList& descriptions) {
    QByteArray text = QStringLiteral("\"%1\",\"5550100\",\"standard.abc\",\"buttons.bmp\"\r\n")
                          .arg(service)
                          .toUtf8();
    for (int i = 0; i < descriptions.size(); ++i)
        text += QStringLiteral("0,\"%1\",\"%2\",0,0,%3,0\r\n")
                    .arg(descriptions[i])
                    .arg(i % 10)
                    .arg(i % 100)
                    .toUtf8();
    return text;
}

QStringList numbered(int count) {
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QStringLiteral("Item%1").arg(i);
    return list;
}

struct Fixture {
    Harness h;
    explicit Fixture(int screenHeight = 768) : h(screenHeight) {
        h.copyFromSource(QStringLiteral("resources/data/standard.abc"));
        h.copyFromSource(QStringLiteral("resources/data/buttons.bmp"));
    }
    fmPhone* start(const QStringList& descriptions = numbered(40)) {
        h.writeFile(QStringLiteral("menu.svm"), phoneFile(QStringLiteral("Menu"), descriptions));
        fmCalNst* main = h.start();
        return main && !main->dialerWindows().isEmpty() ? main->dialerWindows()[0] : nullptr;
    }
    QString kept(const char* key) {
        return h.ini().readString(QStringLiteral("Dialer"), QLatin1String(key), QString(), 254);
    }
};

// Gives the grid's scroll area the height wanted by changing the window's height.
void setAreaHeight(fmPhone* dialer, int height) {
    dialer->resize(dialer->width(),
                   dialer->height() + height - dialer->controls().entryArea->height());
}

QImage image(const QIcon& icon) {
    return icon.pixmap(48, 48).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class TestDialerWindow : public QObject {
    Q_OBJECT
private slots:
    void init() { qApp->processEvents(); }
    void rowsFollowTheHeight_data();
    void rowsFollowTheHeight();
    void gridAreaGrowsWithTheWindow();
    void sizeIsKept();
    void keptSizeFromTheSettingsFile_data();
    void keptSizeFromTheSettingsFile();
    void longDescriptions();
    void longServiceNames();
    void readableAtTheFirstSize();
    void tiledLayoutHolds_data();
    void tiledLayoutHolds();
    void programIcon();
};

void TestDialerWindow::rowsFollowTheHeight_data() {
    QTest::addColumn<int>("room");         // whole rows the area has room for
    QTest::addColumn<int>("spare");        // pixels more than those rows
    QTest::addColumn<int>("rows");         // pairs per column
    QTest::addColumn<bool>("scrollsDown"); // a 40-entry menu scrolls vertically
    // A 480-pixel screen: 17 rows at the least.
    QTest::newRow("room for 10: the screen's 17, scrolling") << 10 << 0 << 17 << true;
    QTest::newRow("room for 17") << 17 << 0 << 17 << false;
    QTest::newRow("room for 30") << 30 << 0 << 30 << false;
    QTest::newRow("room for 30 and most of another") << 30 << RowPixels - 1 << 30 << false;
    QTest::newRow("room for 40: one column") << 40 << 0 << 40 << false;
}

// The rows per column follow the height of the grid's area, room for a horizontal scroll bar
// kept free, and never fall below the screen's rows.
void TestDialerWindow::rowsFollowTheHeight() {
    QFETCH(int, room);
    QFETCH(int, spare);
    QFETCH(int, rows);
    QFETCH(bool, scrollsDown);
    Fixture f(480);
    fmPhone* dialer = f.start();
    QVERIFY(dialer);
    QCOMPARE(dialer->controls().grid->rows(), 17);
    const int bar = dialer->controls().entryArea->horizontalScrollBar()->sizeHint().height();
    setAreaHeight(dialer, room * RowPixels + bar + spare);
    QCOMPARE(dialer->controls().grid->rows(), rows);
    QCOMPARE(dialer->controls().entryArea->verticalScrollBar()->maximum() > 0, scrollsDown);
    // Column 2 starts at the row count, at the top, where the placement rule puts it.
    if (rows < 40) {
        QCOMPARE(dialer->controls().grid->pictureRect(rows).topLeft(),
                 twipsPoint(6532, 360) - twipsPoint(3206, 360));
        QCOMPARE(dialer->controls().grid->pictureRect(rows - 1).left(), 0);
    } else {
        QCOMPARE(dialer->controls().grid->pictureRect(39).left(), 0);
    }
    // A menu shown now takes the rows too, and a smaller window gives them back.
    QVERIFY(testsupport::clickEntry(dialer, QStringLiteral("Item0")));
    QCOMPARE(dialer->controls().grid->rows(), rows);
    setAreaHeight(dialer, 5 * RowPixels);
    QCOMPARE(dialer->controls().grid->rows(), 17);
}

// A wider window widens only the grid's area; the list, the keypad and the number box stay.
void TestDialerWindow::gridAreaGrowsWithTheWindow() {
    Fixture f(480);
    fmPhone* dialer = f.start(numbered(60));
    QVERIFY(dialer);
    const QList<QWidget*> fixed{dialer->controls().cbService, dialer->controls().txNumber,
                                dialer->controls().pbKeyPad[1], dialer->controls().pbKeyPad[11],
                                static_cast<QWidget*>(dialer->controls().Label1)};
    QList<QRect> places;
    for (QWidget* w : fixed)
        places << QRect(w->mapTo(dialer->controls().content, QPoint(0, 0)), w->size());
    const QRect area = dialer->controls().entryArea->geometry();
    QCOMPARE(dialer->controls().searchPanel->mapTo(dialer->controls().content, QPoint(0, 0)),
             twipsPoint(3206, 360));
    QCOMPARE(dialer->controls().entryArea->mapTo(dialer->controls().content, QPoint(0, 0)),
             twipsPoint(3206, 360) + QPoint(0, dialer->controls().searchPanel->height()));
    QVERIFY(dialer->controls().entryArea->horizontalScrollBar()->maximum() > 0);

    dialer->resize(dialer->width() + 800, dialer->height() + 300);
    QCOMPARE(dialer->controls().entryArea->width(), area.width() + 800);
    QCOMPARE(dialer->controls().entryArea->height(), area.height() + 300);
    QCOMPARE(dialer->controls().entryArea->pos(), area.topLeft());
    for (int i = 0; i < fixed.size(); ++i)
        QCOMPARE(QRect(fixed[i]->mapTo(dialer->controls().content, QPoint(0, 0)), fixed[i]->size()),
                 places[i]);
    // 60 entries in columns of 17 fit in 800 more pixels: nothing is left to scroll to.
    QCOMPARE(dialer->controls().entryArea->horizontalScrollBar()->maximum(), 0);
    const QRect last = dialer->controls().grid->descriptionRect(59);
    QVERIFY(dialer->controls().entryArea->viewport()->rect().intersects(QRect(
        dialer->controls().grid->mapTo(dialer->controls().entryArea->viewport(), last.topLeft()),
        last.size())));
}

// The size the user gave a dialer is written in twips as it closes, and new dialers take it,
// in this run and the next; a maximised dialer writes nothing.
void TestDialerWindow::sizeIsKept() {
    Fixture f;
    fmPhone* dialer = f.start();
    QVERIFY(dialer);
    QCOMPARE(dialer->size(), twipsSize(6165, 5820));
    testsupport::menuItem(dialer->fileMenu(), QStringLiteral("&Close"))->trigger();
    QCOMPARE(f.kept("Width"), QString()); // the design size is nothing to keep

    f.h.dialogs().queueFile(f.h.path(QStringLiteral("menu.svm")));
    f.h.main()->NewDialerWindow();
    dialer = f.h.main()->activeDialer();
    QVERIFY(dialer);
    dialer->resize(700, 500);
    testsupport::menuItem(dialer->fileMenu(), QStringLiteral("&Close"))->trigger();
    QCOMPARE(f.kept("Width"), QStringLiteral("10500"));
    QCOMPARE(f.kept("Height"), QStringLiteral("7500"));

    f.h.dialogs().queueFile(f.h.path(QStringLiteral("menu.svm")));
    f.h.main()->NewDialerWindow();
    dialer = f.h.main()->activeDialer();
    QVERIFY(dialer);
    QCOMPARE(dialer->size(), QSize(700, 500));
    dialer->showMaximized();
    QVERIFY(dialer->size() != QSize(700, 500));
    testsupport::menuItem(dialer->fileMenu(), QStringLiteral("&Close"))->trigger();
    QCOMPARE(f.kept("Width"), QStringLiteral("10500"));

    // The next run's first dialer, which the program ends with its windows open. (The first
    // run's instance guard still listens: the second run goes without one.)
    f.h.stop();
    f.h.platform().instance = nullptr;
    fmCalNst* main = f.h.start();
    QVERIFY(main && main->activeDialer());
    QCOMPARE(main->activeDialer()->size(), QSize(700, 500));
    main->activeDialer()->resize(720, 520);
    main->close();
    QCOMPARE(f.kept("Width"), QStringLiteral("10800"));
    QCOMPARE(f.kept("Height"), QStringLiteral("7800"));
}

void TestDialerWindow::keptSizeFromTheSettingsFile_data() {
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QSize>("size");
    const QSize design = twipsSize(6165, 5820);
    QTest::newRow("none") << QString() << QString() << design;
    QTest::newRow("kept") << "9000"
                          << "7500" << QSize(600, 500);
    QTest::newRow("spaces around") << " 9000 "
                                   << "7500" << QSize(600, 500);
    QTest::newRow("not a number") << "wide"
                                  << "7500x" << design;
    QTest::newRow("zero and negative") << "0"
                                       << "-7500" << design;
    QTest::newRow("larger than any screen") << "99999999"
                                            << "7500" << QSize(design.width(), 500);
    QTest::newRow("one of two") << "9000" << QString() << QSize(600, design.height());
    // No size: the window's least, which holds the fixed controls and the grid's column.
    QTest::newRow("smaller than the controls") << "1500"
                                               << "1500" << QSize();
}

void TestDialerWindow::keptSizeFromTheSettingsFile() {
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(QSize, size);
    Fixture f;
    if (!width.isNull())
        f.h.ini().writeString(QStringLiteral("Dialer"), QStringLiteral("Width"), width);
    if (!height.isNull())
        f.h.ini().writeString(QStringLiteral("Dialer"), QStringLiteral("Height"), height);
    fmPhone* dialer = f.start();
    QVERIFY(dialer);
    if (size.isValid()) {
        QCOMPARE(dialer->size(), size);
    } else {
        const QRect fixed = dialer->controls().fixedControls->geometry();
        QVERIFY(dialer->controls().content->rect().contains(fixed));
        QVERIFY(!dialer->controls().searchPanel->geometry().intersects(fixed));
        QVERIFY(!dialer->controls().entryArea->geometry().intersects(fixed));
        QVERIFY(
            dialer->controls().content->rect().contains(dialer->controls().entryArea->geometry()));
    }
    QVERIFY(f.h.dialogs().messages().isEmpty());
}

// Descriptions too long for their place end in "…" on the screen; the tool tip and a screen
// reader have them whole (up to the grid's cap for texts no one reads to the end).
void TestDialerWindow::longDescriptions() {
    const QString longText = QStringLiteral(
        "Balance of your account and the last five payments, then the hash key to hear them again");
    const QString huge(5000, QLatin1Char('w'));
    Fixture f;
    fmPhone* dialer = f.start({QStringLiteral("Short"), longText, huge});
    QVERIFY(dialer);
    EntryGrid* grid = dialer->controls().grid;
    QCOMPARE(grid->count(), 3);

    QVERIFY(!grid->isElided(0));
    QCOMPARE(grid->shownText(0), QStringLiteral("Short"));
    QVERIFY(grid->isElided(1));
    QCOMPARE(grid->fullText(1), longText);
    QVERIFY(grid->shownText(1).endsWith(QChar(0x2026)));
    QVERIFY(longText.startsWith(grid->shownText(1).chopped(1)));
    QCOMPARE(grid->fullText(2).size(), EntryGrid::MaxDescriptionLength + 1);
    QVERIFY(grid->fullText(2).startsWith(huge.left(EntryGrid::MaxDescriptionLength)));

    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(grid);
    QVERIFY(menu);
    QCOMPARE(menu->child(1)->text(QAccessible::Name), longText);
    QCOMPARE(menu->child(2)->text(QAccessible::Name), grid->fullText(2));

    auto toolTipAt = [grid](int k) {
        const QPoint at = grid->descriptionRect(k).center();
        QHelpEvent tip(QEvent::ToolTip, at, grid->mapToGlobal(at));
        QApplication::sendEvent(grid, &tip);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QCOMPARE(toolTipAt(0), QString()); // whole on the screen: nothing to add
    QCOMPARE(toolTipAt(1), longText);
    QToolTip::hideText();
}

// A service name of any length reaches the list cut to 1,000 characters; the header keeps it.
void TestDialerWindow::longServiceNames() {
    const QString name = QStringLiteral("Service ") + QString(5000, QLatin1Char('n'));
    Fixture f;
    f.h.writeFile(QStringLiteral("long.svm"), phoneFile(name, {QStringLiteral("One")}));
    fmCalNst* main = f.h.start(QStringLiteral("long.svm"));
    QVERIFY(main && main->activeDialer());
    fmPhone* dialer = main->activeDialer();
    QCOMPARE(dialer->controls().cbService->count(), 1);
    QCOMPARE(dialer->controls().cbService->itemText(0), ShownText(name));
    QCOMPARE(dialer->controls().cbService->itemText(0).size(), 1000);
    QVERIFY(dialer->controls().cbService->itemText(0).endsWith(QChar(0x2026)));
    QCOMPARE(dialer->document().headers()[0].Service, name);
    QCOMPARE(dialer->controls().grid->fullText(0), QStringLiteral("One"));
}

// At the program's own first size the entry searched for and a long description are read in
// place: a result keeps the entry whole and cuts the menus above it, a description ends in "…"
// inside the grid's viewport, and neither list scrolls sideways.
void TestDialerWindow::readableAtTheFirstSize() {
    const QString longText = QStringLiteral(
        "Balance of your account and the last five payments, then the hash key to hear them again");
    Fixture f;
    f.h.writeFile(QStringLiteral("pharmacy.svm"),
                  testsupport::phoneFile(QStringLiteral("Maple Street Pharmacy"), "5550142",
                                         {{0, "Prescriptions", "1"},
                                          {1, "Refill a prescription", "1"},
                                          {0, "Opening hours", "2"}}));
    fmPhone* dialer = f.start({QStringLiteral("Short"), longText});
    QVERIFY(dialer);
    QCOMPARE(dialer->size(), twipsSize(6165, 5820));

    EntryGrid* grid = dialer->controls().grid;
    QWidget* gridView = dialer->controls().entryArea->viewport();
    QVERIFY(!dialer->controls().entryArea->horizontalScrollBar()->isVisible());
    QVERIFY(grid->isElided(1));
    QVERIFY(grid->shownText(1).endsWith(QChar(0x2026)));
    const QRect text = grid->descriptionRect(1);
    QVERIFY(gridView->rect().contains(QRect(grid->mapTo(gridView, text.topLeft()), text.size())));
    QVERIFY(grid->fontMetrics().horizontalAdvance(grid->shownText(1)) <= text.width());

    SearchPanel* panel = dialer->controls().searchPanel;
    panel->focusSearch();
    QSignalSpy ready(&panel->index(), &SearchIndex::ready);
    QTest::keyClicks(panel->box(), "refill");
    QVERIFY(panel->index().isReady() || ready.wait(20000));
    QListWidget* list = panel->results();
    QCOMPARE(list->count(), 1);
    const QString whole = QStringLiteral("Maple Street Pharmacy \u203A Prescriptions \u203A Refill "
                                         "a prescription");
    QCOMPARE(list->item(0)->text(), whole);
    QVERIFY(!list->horizontalScrollBar()->isVisible());
    QVERIFY(list->visualItemRect(list->item(0)).right() < list->viewport()->width());
    const QString shown = panel->shownText(0);
    QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
    QVERIFY2(shown.endsWith(QStringLiteral(" \u203A Refill a prescription")), qPrintable(shown));
    QVERIFY2(shown.startsWith(QStringLiteral("Ma")), qPrintable(shown));
    QVERIFY(list->fontMetrics().horizontalAdvance(shown) < list->viewport()->width());
    QVERIFY(list->item(0)->toolTip().contains(whole));
    QVERIFY(list->item(0)->toolTip().contains(QStringLiteral("pharmacy.svm")));
}

void TestDialerWindow::tiledLayoutHolds_data() {
    QTest::addColumn<QSize>("mainSize");
    QTest::newRow("900 by 700: each child narrower than the controls and the column")
        << QSize(900, 700);
    QTest::newRow("500 by 500: narrower than the controls") << QSize(500, 500);
    QTest::newRow("the first size") << twipsSize(6975, 7140);
}

// Window > Tile with three children gives each its share of the document area. A dialer's
// column of the grid never lies over its fixed controls: beside them when the share holds
// both, else below them; and no dialer is made smaller than that.
void TestDialerWindow::tiledLayoutHolds() {
    QFETCH(QSize, mainSize);
    Fixture f;
    fmPhone* first = f.start();
    QVERIFY(first);
    fmCalNst* main = f.h.main();
    main->resize(mainSize);
    for (int i = 0; i < 2; ++i) {
        f.h.dialogs().queueFile(f.h.path(QStringLiteral("menu.svm")));
        main->NewDialerWindow();
    }
    QCOMPARE(main->dialerWindows().size(), 3);
    testsupport::menuItem(first->windowMenu(), QStringLiteral("&Tile"))->trigger();
    const int share = main->findChild<QMdiArea*>()->viewport()->width() / 3;
    for (fmPhone* dialer : main->dialerWindows()) {
        QCOMPARE(dialer->width(), std::max(share, dialer->minimumWidth()));
        auto place = [dialer](const QWidget* w) {
            return QRect(w->mapTo(dialer->controls().content, QPoint(0, 0)), w->size());
        };
        QLabel* find = nullptr;
        for (QLabel* label : dialer->controls().searchPanel->findChildren<QLabel*>())
            if (label->buddy() == dialer->controls().searchPanel->box()) find = label;
        QVERIFY(find);
        const QRect fixed = place(dialer->controls().fixedControls);
        QVERIFY(!place(find).intersects(place(dialer->controls().cbService)));
        QVERIFY(!place(dialer->controls().searchPanel).intersects(fixed));
        QVERIFY(!place(dialer->controls().entryArea).intersects(fixed));
        QVERIFY(dialer->controls().content->rect().contains(place(find)));
        QVERIFY(dialer->controls().content->rect().contains(fixed));
        QVERIFY(dialer->controls().content->rect().contains(
            place(dialer->controls().searchPanel->goButton())));
        QVERIFY(dialer->controls().entryArea->viewport()->height() >= RowPixels);
    }
}

// The dialer and the editor show the program's icon, whatever the line's state, which the
// main window's own icon shows; so does any window without an icon of its own.
void TestDialerWindow::programIcon() {
    Fixture f;
    fmPhone* dialer = f.start();
    QVERIFY(dialer);
    fmCalNst* main = f.h.main();
    const QImage program = image(QIcon(QStringLiteral(":/icons/callnest-48.png")));
    QVERIFY(!program.isNull());
    QCOMPARE(image(dialer->windowIcon()), program);
    QVERIFY(image(main->windowIcon()) != program);

    dialer->controls().mnuReceiver->trigger(); // off hook: the main window's icon changes
    QCOMPARE(main->line().hookState(), HookState::OffHook);
    QCOMPARE(image(main->windowIcon()), image(QIcon(main->pictures().imgOffHook)));
    QCOMPARE(image(dialer->windowIcon()), program);

    dialer->controls().mnuCurrent->trigger();
    QVERIFY(main->serviceEditor());
    QCOMPARE(image(main->serviceEditor()->windowIcon()), program);
    // A window with no icon of its own, a dialog say, shows the program's too.
    QWidget dialog;
    QCOMPARE(image(dialog.windowIcon()), program);
}

QTEST_MAIN(TestDialerWindow)
#include "test_dialerwindow.moc"
