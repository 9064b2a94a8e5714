// The entry grid on its own, in a scroll area, driven by real mouse and key events: where the
// pairs are, which pair and part a press or click reaches, the press-then-release rule, the
// keyboard, elided text with its tool tip, the accessible buttons, and painting only what a
// paint event exposes.
#include "ui/shell/twips.h"
#include "ui/dialer/entrygrid.h"
#include "core/menunav.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

#include <memory>
#include <set>

namespace {
// Sees the accessibility events, which the offscreen platform (it has no accessibility bridge)
// would drop.
class RecordingGrid : public EntryGrid {
public:
    QList<QPair<QAccessible::Event, int>> accessibleEvents;

protected:
    void sendAccessibleEvent(QAccessibleEvent* e) override {
        accessibleEvents.append({e->type(), e->child()});
        EntryGrid::sendAccessibleEvent(e);
    }
};

QColor colourOf(int k) {
    return QColor(QColor::fromHsv((k * 37) % 360, 200, 200).rgb());
}

QPixmap filled(const QColor& colour) {
    QPixmap picture(24, 24);
    picture.fill(colour);
    return picture;
}

// Pair k shows a picture of its own colour and names entry 100 + k, so that pair and entry
// numbers cannot be confused.
QVector<EntryGridItem> items(const QStringList& descriptions) {
    QVector<EntryGridItem> list;
    for (const QString& text : descriptions) {
        const int k = static_cast<int>(list.size());
        list.append({filled(colourOf(k)), text, 100 + k});
    }
    return list;
}

QVector<EntryGridItem> numbered(int count) {
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts << QStringLiteral("Item %1").arg(i);
    return items(texts);
}

QString partName(EntryGrid::Part part) {
    return part == EntryGrid::Part::Picture ? QStringLiteral("picture")
                                            : QStringLiteral("description");
}

QString buttonName(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return QStringLiteral("left");
    case Qt::RightButton:
        return QStringLiteral("right");
    default:
        return QStringLiteral("other");
    }
}

// A grid of rows pairs per column in a scroll area of the given size, shown and active, whose
// signals are written down as "clicked 1 picture left".
struct Fixture {
    QScrollArea area;
    RecordingGrid* grid = new RecordingGrid;
    QStringList signalLog;
    std::function<void(int)> onClick;

    explicit Fixture(QVector<EntryGridItem> list, int rows = 17, QSize size = QSize(500, 300)) {
        grid->setRows(rows);
        grid->setItems(std::move(list));
        area.setWidgetResizable(true);
        area.setWidget(grid);
        area.resize(size);
        auto log = [this](const char* what) {
            return [this, what](int k, EntryGrid::Part part, Qt::MouseButton button) {
                signalLog << QStringLiteral("%1 %2 %3 %4")
                                 .arg(QLatin1String(what))
                                 .arg(k)
                                 .arg(partName(part), buttonName(button));
            };
        };
        QObject::connect(grid, &EntryGrid::entryPressed, grid, log("pressed"));
        QObject::connect(grid, &EntryGrid::entryReleased, grid, log("released"));
        QObject::connect(grid, &EntryGrid::entryDoubleClicked, grid, log("double"));
        QObject::connect(
            grid, &EntryGrid::entryClicked, grid,
            [this, clicked = log("clicked")](int k, EntryGrid::Part part, Qt::MouseButton button) {
                clicked(k, part, button);
                if (onClick) onClick(k);
            });
        area.show();
        area.activateWindow();
    }
    bool ready() {
        return QTest::qWaitForWindowExposed(&area) && QTest::qWaitForWindowActive(&area);
    }
    QStringList clicks() const { return signalLog.filter(QStringLiteral("clicked")); }
    // The colour drawn at the middle of pair k's picture.
    QColor drawnColour(int k) {
        const QRect place = grid->pictureRect(k);
        return grid->grab(place).toImage().pixelColor(place.width() / 2, place.height() / 2);
    }
};

QPoint middle(const QRect& r) {
    return r.center();
}
} // namespace

class TestEntryGrid : public QObject {
    Q_OBJECT
private slots:
    void placesAreTheDialersPlaces();
    void sizeHintReachesTheLastText();
    void tooManyColumnsMakeLongerColumns();
    void mouseReachesPairAndPart_data();
    void mouseReachesPairAndPart();
    void pressThenReleaseOverIt_data();
    void pressThenReleaseOverIt();
    void doubleClickIsOneClick();
    void pressOnReplacedItemsDoesNotClick();
    void arrowKeysMoveTheFocusMark_data();
    void arrowKeysMoveTheFocusMark();
    void keysActivateTheFocusedPair_data();
    void keysActivateTheFocusedPair();
    void focusMarkScrollsIntoView();
    void textEndsInsideTheViewport_data();
    void textEndsInsideTheViewport();
    void textIsPrepared_data();
    void textIsPrepared();
    void longTextIsElidedWithToolTip();
    void accessibleButtons();
    void accessibleFocus();
    void paintsOnlyExposedPairs_data();
    void paintsOnlyExposedPairs();
    void scrollAreaPaintsOnlyVisiblePairs();
};

// Pair k sits where the dialer put its k-th buttons, measured from the first picture (Left 3206,
// Top 360 twips); the second column's text stops where the third column's pictures begin.
void TestEntryGrid::placesAreTheDialersPlaces() {
    Fixture f(numbered(60), 17);
    const QPoint origin = twipsPoint(3206, 360);
    for (int k = 0; k < 60; ++k) {
        const PairPlace place = EntryPairPlace(k, 17);
        QCOMPARE(f.grid->pictureRect(k),
                 QRect(twipsPoint(place.pictureLeft, place.top) - origin, twipsSize(360, 360)));
        QCOMPARE(f.grid->descriptionRect(k).topLeft(),
                 twipsPoint(place.descriptionLeft, place.top) - origin);
        QVERIFY(f.grid->descriptionRect(k).width() <= twips(2775));
        QVERIFY(f.grid->itemRect(k).contains(f.grid->descriptionRect(k)));
        QVERIFY(f.grid->itemRect(k).contains(f.grid->pictureRect(k)));
    }
    QCOMPARE(f.grid->descriptionRect(0).size(), twipsSize(2775, 315));
    QCOMPARE(f.grid->pictureRect(17).topLeft(), twipsPoint(6532, 360) - origin);
    QVERIFY(f.grid->descriptionRect(17).right() < f.grid->pictureRect(34).left());
    QVERIFY(!f.grid->itemRect(17).intersects(f.grid->itemRect(34)));
    QCOMPARE(f.grid->itemRect(60), QRect());

    f.grid->setRows(4);
    QCOMPARE(f.grid->pictureRect(4).topLeft(), twipsPoint(6532, 360) - origin);
    QCOMPARE(f.grid->pictureRect(3).topLeft(), twipsPoint(3206, 360 + 3 * 360) - origin);
}

// Only as wide as the last column's longest text (never more than its cell), so a scroll area
// scrolls to every pair but not over empty cells; as high as the longest column.
void TestEntryGrid::sizeHintReachesTheLastText() {
    Fixture f(items({"A", "B", "C", "Dd"}), 3, QSize(100, 60));
    const QFontMetrics metrics = f.grid->fontMetrics();
    QCOMPARE(f.grid->sizeHint(), QSize(f.grid->descriptionRect(3).left() +
                                           metrics.horizontalAdvance(QStringLiteral("Dd")),
                                       3 * twips(360)));
    f.grid->setItems(items({"A", "B", "C", QString(400, u'W')}));
    QCOMPARE(f.grid->sizeHint().width(), f.grid->descriptionRect(3).right() + 1);
    QTRY_COMPARE(f.area.horizontalScrollBar()->maximum(),
                 f.grid->sizeHint().width() - f.area.viewport()->width());
    f.grid->setItems({});
    QCOMPARE(f.grid->sizeHint(), QSize(0, 0));
}

// A menu wider than a widget can be would leave pairs that no scroll bar reaches (and places
// past what twips can count): it gets as many more pairs per column as it needs.
void TestEntryGrid::tooManyColumnsMakeLongerColumns() {
    const QPixmap picture = filled(Qt::red);
    QVector<EntryGridItem> list(EntryGrid::MaxColumns + 1, EntryGridItem{picture, "Item", 0});
    EntryGrid grid;
    grid.setRows(1);
    grid.setItems(list.mid(0, EntryGrid::MaxColumns));
    QCOMPARE(grid.pictureRect(1).top(), 0);
    grid.setItems(list);
    QCOMPARE(grid.pictureRect(1).topLeft(), QPoint(0, twips(360)));
    const int last = EntryGrid::MaxColumns;
    QVERIFY(QRect(QPoint(0, 0), grid.sizeHint()).contains(grid.pictureRect(last)));
    QVERIFY(grid.sizeHint().width() <= QWIDGETSIZE_MAX);
    QCOMPARE(grid.itemAt(middle(grid.pictureRect(last))), last);
    QCOMPARE(grid.rows(), 1);
    grid.setRows(3);
    QCOMPARE(grid.pictureRect(3).topLeft(), twipsPoint(6532, 360) - twipsPoint(3206, 360));
}

void TestEntryGrid::mouseReachesPairAndPart_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("where"); // picture k, description k, gap k, below, empty slot
    QTest::addColumn<int>("k");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("left on a picture")
        << int(Qt::LeftButton) << "picture" << 1
        << QStringList{"pressed 1 picture left", "released 1 picture left",
                       "clicked 1 picture left"};
    QTest::newRow("right on a description")
        << int(Qt::RightButton) << "description" << 2
        << QStringList{"pressed 2 description right", "released 2 description right",
                       "clicked 2 description right"};
    QTest::newRow("left on the second column")
        << int(Qt::LeftButton) << "description" << 3
        << QStringList{"pressed 3 description left", "released 3 description left",
                       "clicked 3 description left"};
    QTest::newRow("between picture and text") << int(Qt::LeftButton) << "gap" << 1 << QStringList{};
    QTest::newRow("below the last row") << int(Qt::LeftButton) << "below" << 0 << QStringList{};
    QTest::newRow("slot after the last pair")
        << int(Qt::LeftButton) << "empty" << 0 << QStringList{};
}

void TestEntryGrid::mouseReachesPairAndPart() {
    QFETCH(int, button);
    QFETCH(QString, where);
    QFETCH(int, k);
    Fixture f(items({"Zero", "One", "Two", "Three", "Four"}), 3, QSize(600, 200));
    QVERIFY(f.ready());
    QPoint pos;
    if (where == QLatin1String("picture"))
        pos = middle(f.grid->pictureRect(k));
    else if (where == QLatin1String("description"))
        pos = middle(f.grid->descriptionRect(k));
    else if (where == QLatin1String("gap"))
        pos = QPoint(f.grid->pictureRect(k).right() + 3, middle(f.grid->pictureRect(k)).y());
    else if (where == QLatin1String("below"))
        pos = middle(f.grid->pictureRect(2)) + QPoint(0, twips(360));
    else
        pos = middle(f.grid->descriptionRect(4)) + QPoint(0, twips(360));
    QCOMPARE(f.grid->itemAt(pos),
             where == QLatin1String("picture") || where == QLatin1String("description") ? k : -1);
    QTest::mouseClick(f.grid, Qt::MouseButton(button), {}, pos);
    QFETCH(QStringList, expected);
    QCOMPARE(f.signalLog, expected);
}

void TestEntryGrid::pressThenReleaseOverIt_data() {
    QTest::addColumn<bool>("onPicture"); // the press: picture or description of pair 1
    QTest::addColumn<QString>("releaseAt");
    QTest::addColumn<bool>("clicks");
    QTest::newRow("picture, released over it") << true << "same part" << true;
    QTest::newRow("description, released over it") << false << "same part" << true;
    QTest::newRow("picture, released over its description") << true << "other part" << false;
    QTest::newRow("description, released over its picture") << false << "other part" << false;
    QTest::newRow("released over another pair") << true << "other pair" << false;
    QTest::newRow("released outside the grid") << false << "outside" << false;
}

// The press shows the pressed picture on the pair until the release, wherever that is; only a
// release over the part that was pressed clicks.
void TestEntryGrid::pressThenReleaseOverIt() {
    QFETCH(bool, onPicture);
    QFETCH(QString, releaseAt);
    QFETCH(bool, clicks);
    Fixture f(items({"Zero", "One", "Two"}));
    QVERIFY(f.ready());
    f.grid->setPressedPicture(filled(Qt::black));
    const QRect picture = f.grid->pictureRect(1), description = f.grid->descriptionRect(1);
    const QRect pressed = onPicture ? picture : description;
    QPoint release = middle(pressed);
    if (releaseAt == QLatin1String("other part"))
        release = middle(onPicture ? description : picture);
    else if (releaseAt == QLatin1String("other pair"))
        release = middle(f.grid->pictureRect(2));
    else if (releaseAt == QLatin1String("outside"))
        release = QPoint(-5, -5);

    QTest::mousePress(f.grid, Qt::LeftButton, {}, middle(pressed));
    QCOMPARE(f.grid->pressedItem(), 1);
    QCOMPARE(f.drawnColour(1), QColor(Qt::black));
    QCOMPARE(f.drawnColour(2), colourOf(2));
    QTest::mouseRelease(f.grid, Qt::LeftButton, {}, release);
    QCOMPARE(f.grid->pressedItem(), -1);
    QCOMPARE(f.drawnColour(1), colourOf(1));

    const QString part = onPicture ? QStringLiteral("picture") : QStringLiteral("description");
    QStringList expected{"pressed 1 " + part + " left", "released 1 " + part + " left"};
    if (clicks) expected << "clicked 1 " + part + " left";
    QCOMPARE(f.signalLog, expected);
}

// The second press of a double-click shows the pressed look but is no second click, even when
// the first click replaced the items and another entry now sits under the pointer.
void TestEntryGrid::doubleClickIsOneClick() {
    for (const bool onPicture : {true, false}) {
        Fixture f(items({"A", "B", "C"}));
        QVERIFY(f.ready());
        f.onClick = [&f](int) { f.grid->setItems(items({"B1", "B2", "B3"})); };
        const QRect target = onPicture ? f.grid->pictureRect(1) : f.grid->descriptionRect(1);
        QTest::mousePress(f.grid, Qt::LeftButton, {}, middle(target));
        QTest::mouseRelease(f.grid, Qt::LeftButton, {}, middle(target));
        QTest::mouseDClick(f.grid, Qt::LeftButton, {}, middle(target));
        QCOMPARE(f.grid->pressedItem(), 1);
        QTest::mouseRelease(f.grid, Qt::LeftButton, {}, middle(target));
        const QString part = onPicture ? QStringLiteral("picture") : QStringLiteral("description");
        QCOMPARE(f.clicks(), QStringList{"clicked 1 " + part + " left"});
        QVERIFY(f.signalLog.contains("double 1 " + part + " left"));
        QCOMPARE(f.grid->fullText(1), QStringLiteral("B2"));
    }
}

// A menu shown while the button is held (Ctrl+B, say) takes the press with it: the release
// clicks nothing.
void TestEntryGrid::pressOnReplacedItemsDoesNotClick() {
    Fixture f(items({"A", "B", "C"}));
    QVERIFY(f.ready());
    const QPoint pos = middle(f.grid->pictureRect(1));
    QTest::mousePress(f.grid, Qt::LeftButton, {}, pos);
    f.grid->setItems(items({"B1", "B2", "B3"}));
    QCOMPARE(f.grid->pressedItem(), -1);
    QTest::mouseRelease(f.grid, Qt::LeftButton, {}, pos);
    QCOMPARE(f.signalLog, QStringList{"pressed 1 picture left"});

    // Nor does a release whose receiver shows another menu click the pair that took its place.
    f.signalLog.clear();
    QObject::connect(f.grid, &EntryGrid::entryReleased, f.grid, [&f] {
        f.grid->setItems(items({"C1", "C2", "C3"}));
    });
    QTest::mouseClick(f.grid, Qt::LeftButton, {}, pos);
    QCOMPARE(f.signalLog, (QStringList{"pressed 1 picture left", "released 1 picture left"}));
}

void TestEntryGrid::arrowKeysMoveTheFocusMark_data() {
    // Seven pairs in columns of three: 0 1 2 | 3 4 5 | 6
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    QTest::newRow("down") << 0 << int(Qt::Key_Down) << 1;
    QTest::newRow("down from a column's foot") << 2 << int(Qt::Key_Down) << 3;
    QTest::newRow("down at the last pair") << 6 << int(Qt::Key_Down) << 6;
    QTest::newRow("up") << 4 << int(Qt::Key_Up) << 3;
    QTest::newRow("up at the first pair") << 0 << int(Qt::Key_Up) << 0;
    QTest::newRow("right") << 1 << int(Qt::Key_Right) << 4;
    QTest::newRow("right into a shorter column") << 5 << int(Qt::Key_Right) << 6;
    QTest::newRow("right in the last column") << 6 << int(Qt::Key_Right) << 6;
    QTest::newRow("left") << 5 << int(Qt::Key_Left) << 2;
    QTest::newRow("left in the first column") << 2 << int(Qt::Key_Left) << 2;
    QTest::newRow("home") << 5 << int(Qt::Key_Home) << 0;
    QTest::newRow("end") << 1 << int(Qt::Key_End) << 6;
}

void TestEntryGrid::arrowKeysMoveTheFocusMark() {
    QFETCH(int, start);
    QFETCH(int, key);
    Fixture f(numbered(7), 3);
    QVERIFY(f.ready());
    f.grid->setFocus();
    QVERIFY(f.grid->hasFocus());
    QCOMPARE(f.grid->focusedItem(), 0);
    f.grid->setFocusedItem(start);
    QTest::keyClick(f.grid, Qt::Key(key));
    QTEST(f.grid->focusedItem(), "expected");
    QVERIFY(f.signalLog.isEmpty());
}

void TestEntryGrid::keysActivateTheFocusedPair_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("space") << int(Qt::Key_Space) << int(Qt::NoModifier);
    QTest::newRow("return") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("keypad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
}

// Space or Enter is a left click on the picture of the focused pair: pressed look while the
// key is down, the click when it comes up.
void TestEntryGrid::keysActivateTheFocusedPair() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Fixture f(numbered(5));
    QVERIFY(f.ready());
    f.grid->setFocus();
    QTest::keyClick(f.grid, Qt::Key_Down);
    QTest::keyClick(f.grid, Qt::Key_Down);
    QTest::keyPress(f.grid, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(f.grid->pressedItem(), 2);
    QVERIFY(f.clicks().isEmpty());
    QTest::keyRelease(f.grid, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(f.signalLog, (QStringList{"pressed 2 picture left", "released 2 picture left",
                                       "clicked 2 picture left"}));
    QCOMPARE(f.grid->entryOf(2), 102);
}

// Moving the mark scrolls the pair into view; a new menu starts at its first pair.
void TestEntryGrid::focusMarkScrollsIntoView() {
    Fixture f(numbered(200), 5, QSize(300, 200));
    QVERIFY(f.ready());
    QTRY_VERIFY(f.area.horizontalScrollBar()->maximum() > 0);
    // The picture and the start of the text (the last column's cells may reach past the grid's
    // end, which is where its longest text ends).
    auto inView = [&f](int k) {
        const QRect r =
            f.grid->pictureRect(k).united(f.grid->descriptionRect(k).adjusted(0, 0, -150, 0));
        return f.area.viewport()->rect().contains(
            QRect(f.grid->mapTo(f.area.viewport(), r.topLeft()), r.size()));
    };
    f.grid->setFocus();
    QTest::keyClick(f.grid, Qt::Key_End);
    QVERIFY(inView(199));
    QVERIFY(!inView(0));
    QTest::keyClick(f.grid, Qt::Key_Left);
    QVERIFY(inView(194));
    f.grid->setItems(numbered(200));
    QCOMPARE(f.area.horizontalScrollBar()->value(), 0);
    QVERIFY(inView(0));
}

void TestEntryGrid::textEndsInsideTheViewport_data() {
    QTest::addColumn<int>("width"); // of the scroll area
    QTest::addColumn<int>("count"); // of pairs, five to a column
    QTest::newRow("one column, room for the whole cell") << 400 << 5;
    QTest::newRow("one column, narrower than the cell") << 150 << 5;
    QTest::newRow("three columns, each narrower than the cell") << 150 << 15;
}

// A text too long for its cell ends in "…" where the viewport ends, not past it: the cell is
// the design's or what the viewport leaves beside the picture, whichever is less. Scrolled to
// any pair, its picture and its text are in view; a menu of one column does not scroll sideways.
void TestEntryGrid::textEndsInsideTheViewport() {
    QFETCH(int, width);
    QFETCH(int, count);
    const QString longText = QStringLiteral(
        "For your account balance and the last five payments, press one, then the hash key");
    Fixture f(items(QStringList(count, longText)), 5, QSize(width, 300));
    QVERIFY(f.ready());
    QWidget* viewport = f.area.viewport();
    const int design = twips(2775);
    for (int k = 0; k < count; ++k) {
        f.grid->setFocusedItem(k);
        const QRect text = f.grid->descriptionRect(k);
        const int beside = text.left() - f.grid->pictureRect(k).left();
        QCOMPARE(text.width(), std::min(design, viewport->width() - beside));
        QVERIFY(f.grid->isElided(k));
        QVERIFY(f.grid->shownText(k).endsWith(QChar(0x2026)));
        QVERIFY(f.grid->fontMetrics().horizontalAdvance(f.grid->shownText(k)) <= text.width());
        const QRect pair = f.grid->itemRect(k);
        QVERIFY(
            viewport->rect().contains(QRect(f.grid->mapTo(viewport, pair.topLeft()), pair.size())));
    }
    QCOMPARE(f.area.horizontalScrollBar()->maximum() > 0, count > 5);
}

void TestEntryGrid::textIsPrepared_data() {
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("expected");
    const QString ellipsis(QChar(0x2026));
    QTest::newRow("plain") << "Account balance"
                           << "Account balance";
    QTest::newRow("line breaks and tabs") << "One\nTwo\tThree\r"
                                          << "One Two Three ";
    QTest::newRow("elider's separator") << QStringLiteral("A\u009cB") << "A B";
    QTest::newRow("line separator") << QStringLiteral("A\u2028B") << "A B";
    QTest::newRow("exactly the limit") << QString(1000, u'x') << QString(1000, u'x');
    QTest::newRow("one over the limit") << QString(1001, u'x') << QString(1000, u'x') + ellipsis;
    QTest::newRow("surrogate pair at the cut")
        << QString(999, u'x') + QStringLiteral("\U0001F600tail") << QString(999, u'x') + ellipsis;
    QTest::newRow("a million characters")
        << QString(1000000, u'y') << QString(1000, u'y') + ellipsis;
}

// What is spoken and shown as a tool tip: one line, cut at the limit with an ellipsis; the item
// keeps the description as it was given.
void TestEntryGrid::textIsPrepared() {
    QFETCH(QString, description);
    QFETCH(QString, expected);
    Fixture f(items({description}));
    QCOMPARE(f.grid->fullText(0), expected);
    QCOMPARE(f.grid->item(0).description, description);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(f.grid);
    QCOMPARE(iface->child(0)->text(QAccessible::Name), expected);
    const QString shown = f.grid->shownText(0);
    QVERIFY(f.grid->fontMetrics().horizontalAdvance(shown) <= f.grid->descriptionRect(0).width());
}

// Text wider than its cell ends in an ellipsis; the pair's tool tip then gives the whole text,
// and a pair whose text fits has none.
void TestEntryGrid::longTextIsElidedWithToolTip() {
    const QString longText = QStringLiteral(
        "For your account balance and the last five payments, press one, then the hash key");
    Fixture f(items({"Short", longText}));
    QVERIFY(f.ready());
    QCOMPARE(f.grid->shownText(0), QStringLiteral("Short"));
    QVERIFY(!f.grid->isElided(0));
    const QString shown = f.grid->shownText(1);
    QVERIFY(f.grid->isElided(1));
    QVERIFY(shown.endsWith(QChar(0x2026)));
    QVERIFY(longText.startsWith(shown.chopped(1)));
    QVERIFY(f.grid->fontMetrics().horizontalAdvance(shown) <= f.grid->descriptionRect(1).width());

    auto help = [&f](QPoint pos) {
        QHelpEvent event(QEvent::ToolTip, pos, f.grid->mapToGlobal(pos));
        QApplication::sendEvent(f.grid, &event);
    };
    help(middle(f.grid->descriptionRect(0)));
    QVERIFY(!QToolTip::isVisible());
    help(middle(f.grid->pictureRect(1)));
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), longText);
    QToolTip::hideText();
}

// Each pair is a button of its own for a screen reader, named by its whole description, with a
// press action that clicks it.
void TestEntryGrid::accessibleButtons() {
    const QString longText = QStringLiteral(
        "For your account balance and the last five payments, press one, then the hash key");
    Fixture f(items({"Zero", longText, "Two"}));
    QVERIFY(f.ready());
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(f.grid);
    QVERIFY(iface);
    QCOMPARE(iface->childCount(), 3);
    for (int k = 0; k < 3; ++k) {
        QAccessibleInterface* child = iface->child(k);
        QVERIFY(child && child->isValid());
        QCOMPARE(child->role(), QAccessible::Button);
        QCOMPARE(child->text(QAccessible::Name), f.grid->fullText(k));
        QCOMPARE(child->parent(), iface);
        QCOMPARE(iface->indexOfChild(child), k);
        QCOMPARE(iface->child(k), child);
        const QRect r = f.grid->itemRect(k);
        QCOMPARE(child->rect(), QRect(f.grid->mapToGlobal(r.topLeft()), r.size()));
    }
    QCOMPARE(iface->child(1)->text(QAccessible::Name), longText);
    QCOMPARE(iface->child(3), nullptr);
    QCOMPARE(iface->childAt(f.grid->mapToGlobal(middle(f.grid->pictureRect(2))).x(),
                            f.grid->mapToGlobal(middle(f.grid->pictureRect(2))).y()),
             iface->child(2));

    QAccessibleActionInterface* actions = iface->child(2)->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(f.signalLog, (QStringList{"pressed 2 picture left", "released 2 picture left",
                                       "clicked 2 picture left"}));

    f.grid->setItems(items({"Only"}));
    QCOMPARE(iface->childCount(), 1);
    QCOMPARE(iface->child(0)->text(QAccessible::Name), QStringLiteral("Only"));
}

// The pair with the focus mark is the focused accessible child, and every move of the mark is
// reported as a focus change to that child.
void TestEntryGrid::accessibleFocus() {
    Fixture f(numbered(5));
    QVERIFY(f.ready());
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(f.grid);
    using Event = QPair<QAccessible::Event, int>;
    f.grid->clearFocus();
    f.grid->accessibleEvents.clear();
    f.grid->setFocus();
    QCOMPARE(f.grid->accessibleEvents, (QList<Event>{{QAccessible::Focus, 0}}));
    QTest::keyClick(f.grid, Qt::Key_Down);
    QCOMPARE(f.grid->accessibleEvents.last(), (Event{QAccessible::Focus, 1}));
    QVERIFY(iface->child(1)->state().focused);
    QVERIFY(!iface->child(0)->state().focused);
    QCOMPARE(iface->focusChild(), iface->child(1));

    f.grid->accessibleEvents.clear();
    QTest::mouseClick(f.grid, Qt::LeftButton, {}, middle(f.grid->descriptionRect(3)));
    QCOMPARE(f.grid->accessibleEvents, (QList<Event>{{QAccessible::Focus, 3}}));

    f.grid->accessibleEvents.clear();
    f.grid->setItems(numbered(2));
    QCOMPARE(f.grid->accessibleEvents,
             (QList<Event>{{QAccessible::ObjectReorder, -1}, {QAccessible::Focus, 0}}));
}

void TestEntryGrid::paintsOnlyExposedPairs_data() {
    // 9,990 pairs in columns of 20 (the last column holds ten); rectangles in grid coordinates
    // from pair rectangles of a grid laid out the same way.
    EntryGrid layout;
    layout.setRows(20);
    layout.setItems(numbered(9990));
    QTest::addColumn<QRect>("exposed");
    QTest::addColumn<int>("pairs");
    QTest::newRow("one picture") << layout.pictureRect(45) << 1;
    QTest::newRow("three rows of two columns")
        << QRect(middle(layout.descriptionRect(41)), middle(layout.pictureRect(63))) << 6;
    QTest::newRow("between two columns")
        << QRect(layout.itemRect(0).right() + 1, 0,
                 layout.itemRect(20).left() - layout.itemRect(0).right() - 1, 200)
        << 0;
    QTest::newRow("far right") << layout.itemRect(9985).united(layout.itemRect(9965))
                               << 2 * 1 + 0 * 0;
    QTest::newRow("under the last column's foot")
        << layout.itemRect(9989).translated(0, 3 * twips(360)) << 0;
    QTest::newRow("a window's worth") << QRect(0, 0, 600, 400) << 3 * 17;
}

// A paint draws exactly the pairs that meet the exposed rectangle, and draws them for real.
void TestEntryGrid::paintsOnlyExposedPairs() {
    QFETCH(QRect, exposed);
    QFETCH(int, pairs);
    EntryGrid grid;
    grid.setRows(20);
    grid.setItems(numbered(9990));
    grid.resize(grid.sizeHint());
    std::set<int> expected;
    for (int k = 0; k < grid.count(); ++k)
        if (grid.itemRect(k).intersects(exposed)) expected.insert(k);
    QCOMPARE(int(expected.size()), pairs);

    QImage image(exposed.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32);
    image.fill(Qt::white);
    grid.render(&image, QPoint(), QRegion(exposed));
    const QVector<int>& painted = grid.paintedItems();
    QCOMPARE(std::set<int>(painted.cbegin(), painted.cend()), expected);
    QCOMPARE(painted.size(), qsizetype(expected.size()));
    for (int k : expected) {
        const QPoint centre = middle(grid.pictureRect(k));
        if (exposed.contains(centre))
            QCOMPARE(image.pixelColor(centre - exposed.topLeft()), colourOf(k));
    }
}

// In a scroll area only the pairs in the viewport are painted, wherever it is scrolled to.
void TestEntryGrid::scrollAreaPaintsOnlyVisiblePairs() {
    Fixture f(numbered(10000), 20, QSize(400, 300));
    QVERIFY(f.ready());
    QScrollBar* bar = f.area.horizontalScrollBar();
    QTRY_VERIFY(bar->maximum() > 100000);
    for (const int value : {0, bar->maximum() / 2, bar->maximum()}) {
        bar->setValue(value);
        const QImage shot = f.area.grab().toImage();
        const QRect visible(f.grid->mapFrom(f.area.viewport(), QPoint(0, 0)),
                            f.area.viewport()->size());
        std::set<int> expected;
        for (int k = 0; k < f.grid->count(); ++k)
            if (f.grid->itemRect(k).intersects(visible)) expected.insert(k);
        QVERIFY(!expected.empty());
        const QVector<int>& painted = f.grid->paintedItems();
        QCOMPARE(std::set<int>(painted.cbegin(), painted.cend()), expected);
        const int k = *expected.rbegin();
        const QPoint centre = f.grid->mapTo(&f.area, middle(f.grid->pictureRect(k)));
        if (f.area.viewport()->geometry().contains(centre))
            QCOMPARE(shot.pixelColor(centre), colourOf(k));
    }
}

QTEST_MAIN(TestEntryGrid)
#include "test_entrygrid.moc"
