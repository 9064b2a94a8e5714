// The button picture picker and the editor's button picture: which cell a press chooses, what
// reaches the selected entry, the cell shown for out-of-range numbers, a missing strip.
#include "support/manualclock.h"
#include "support/scripteddialogs.h"
#include "support/testsupport.h"
#include "ui/app/mainwindow.h"
#include "ui/editor/buttons.h"
#include "ui/editor/outlinelist.h"
#include "ui/editor/service.h"
#include "ui/shell/imagecontrol.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QTest>

namespace {

const QByteArray BankFile = "\"Bank\",\"5551234\",\"standard.abc\",\"buttons.bmp\"\r\n"
                            "0,\"Balance\",\"1\",0,0,3,0\r\n"
                            "0,\"Transfers\",\"2\",0,0,150,0\r\n"
                            "0,\"Rates\",\"3\",0,0,-4,0\r\n";

// The colour that marks cell n of the test strips.
QRgb cellColour(int n) {
    // Red rises and green falls with n, so cells 0 to 99 all differ. qRgb sets full alpha, so no
    // cell colour can equal the 0 that shownColour gives for a missing picture.
    return qRgb(n, 255 - n, 7);
}

// A strip of width x height pixels cut into 10 by 10 equal parts, each filled with its colour.
QImage strip(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    // Integer division spreads the remainder when a side is not a multiple of ten: at width 245,
    // column 0 covers x 0 to 24 (25 pixels) and column 1 covers 25 to 48 (24 pixels).
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, cellColour(x * 10 / width + 10 * (y * 10 / height)));
    return image;
}

// One pixel is enough to identify a cell because each cell has a single colour. A null picture
// gives 0.
QRgb shownColour(const ImageControl* image) {
    const QImage picture = image->picture().toImage();
    return picture.isNull() ? 0 : picture.pixel(0, 0);
}

// Brings up the main window with bank.svm open in the service editor. Each test builds its own, so
// a chosen cell or a changed entry does not carry over to the next test.
class PickerFixture {
public:
    // An empty size means that no buttons.bmp is written, which is how a test gets an editor
    // without a strip.
    explicit PickerFixture(const QSize& stripSize = QSize(240, 240)) {
        m_main = m_harness.start();
        if (!stripSize.isEmpty())
            QVERIFY(strip(stripSize.width(), stripSize.height())
                        .save(m_harness.path(QStringLiteral("buttons.bmp")), "BMP"));
        // The strip has to be on disk before the editor opens this file, because the editor
        // already has its cell count once the constructor is done.
        m_harness.writeFile(QStringLiteral("bank.svm"), BankFile);
        m_main->setFileToOpen(QStringLiteral("bank.svm"));
        editor = m_main->openServiceEditor();
        // Drops the messages raised while opening, so that messages() reports just what the test
        // itself causes.
        m_harness.dialogs().clearRecords();
    }
    // Clears the modified flag first, so that a flag found set afterwards comes from opening the
    // picker. The picker is opened through the menu action, as a user would do it.
    fmButtons* openPicker() {
        editor->document()->setModified(false);
        editor->controls().mnuEditButton->trigger();
        return editor->buttonPicker();
    }
    QStringList messages() {
        QStringList texts;
        for (const MessageBoxRequest& box : m_harness.dialogs().messages())
            texts << box.text;
        return texts;
    }
    testsupport::Harness& harness() { return m_harness; }
    fmService* editor = nullptr;

private:
    testsupport::Harness m_harness;
    fmCalNst* m_main = nullptr;
};

} // namespace

// The first two tests call the cell arithmetic directly; the others go through real windows and
// simulated mouse events.
class TestButtons : public QObject {
    Q_OBJECT
private slots:
    void cellUnderPress_data();
    void cellUnderPress();
    void shownCell_data();
    void shownCell();

    void pickerShowsStripAndMarksChange();
    void pressChoosesReleaseDelivers_data();
    void pressChoosesReleaseDelivers();
    void sameCellAgainReachesNextEntry();
    void unequalStripStillCutTenByTen();
    void editorShowsLimitedCells();
    void missingStripInPicker();
    void missingStripInEditor();
    void closingEditorUnloadsPicker();
};

void TestButtons::cellUnderPress_data() {
    QTest::addColumn<QSize>("picture"); // pixels
    QTest::addColumn<QPoint>("press");  // pixels
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cell");
    QTest::newRow("top left") << QSize(240, 240) << QPoint(0, 0) << 10 << 0;
    // Cells are 24 pixels square here: 53 / 24 is column 2 and 30 / 24 is row 1, hence 10 + 2 =
    // 12.
    QTest::newRow("second row, third column") << QSize(240, 240) << QPoint(53, 30) << 10 << 12;
    QTest::newRow("bottom right") << QSize(240, 240) << QPoint(239, 239) << 10 << 99;
    // Dividing by a cell width rounded down to 24 would put x = 244 in column 10, outside the
    // grid. The last pixel must still land in cell 99.
    QTest::newRow("unequal strip, last pixel") << QSize(245, 131) << QPoint(244, 130) << 10 << 99;
    QTest::newRow("unequal strip") << QSize(250, 120) << QPoint(60, 30) << 10 << 22;
    QTest::newRow("one cell after a failed load") << QSize(24, 24) << QPoint(23, 23) << 1 << 0;
    // A picture without any size must give cell 0 and not a division by zero.
    QTest::newRow("narrower than its grid") << QSize(0, 0) << QPoint(0, 0) << 10 << 0;
}

void TestButtons::cellUnderPress() {
    QFETCH(QSize, picture);
    QFETCH(QPoint, press);
    QFETCH(int, rows);
    QFETCH(int, cell);
    // Position and size are scaled by the same factor, so the proportion, and with it the cell,
    // stays that of the pixel values in the table.
    QCOMPARE(ButtonCellAt(press.x() * 15, press.y() * 15, picture.width() * 15,
                          picture.height() * 15, rows),
             cell);
}

// The number is limited to the range 0 to cells - 1. With 100 cells, 100 shows 99 and -4 shows 0;
// with a single cell, 5 shows 0.
void TestButtons::shownCell_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("cells");
    QTest::addColumn<int>("shown");
    QTest::newRow("first") << 0 << 100 << 0;
    QTest::newRow("last") << 99 << 100 << 99;
    QTest::newRow("one past") << 100 << 100 << 99;
    QTest::newRow("far past") << 32767 << 100 << 99;
    QTest::newRow("negative") << -4 << 100 << 0;
    QTest::newRow("single cell strip") << 5 << 1 << 0;
}

void TestButtons::shownCell() {
    QFETCH(int, index);
    QFETCH(int, cells);
    QFETCH(int, shown);
    QCOMPARE(ShownButtonCell(index, cells), shown);
}

void TestButtons::pickerShowsStripAndMarksChange() {
    PickerFixture f;
    QCOMPARE(f.editor->buttonCells(), 100);
    fmButtons* picker = f.openPicker();
    QVERIFY(picker);
    QVERIFY(picker->isWindow() && picker->isVisible());
    QCOMPARE(picker->windowTitle(), QStringLiteral("Buttons"));
    QVERIFY(picker->windowFlags() & Qt::WindowStaysOnTopHint);
    // Picture and window have exactly the size of the strip, so the mouse positions in the other
    // tests are strip pixels.
    QCOMPARE(picker->picture()->size(), QSize(240, 240));
    QCOMPARE(picker->size(), QSize(240, 240));
    QCOMPARE(picker->strip().rows(), 10);
    QVERIFY(f.messages().isEmpty());
    // Opening it alone marks the file changed; nothing else has changed.
    QVERIFY(f.editor->document()->isModified());
    QCOMPARE(f.editor->controls().txBmpIndex->text(), QStringLiteral("0"));
    // Asking again brings the same window forward.
    f.editor->document()->setModified(false);
    // The second way to the picker is a click on the editor's picture. The flag was cleared just
    // before, so this click has to set it again by itself.
    QTest::mouseClick(f.editor->controls().imgButton, Qt::LeftButton);
    QCOMPARE(f.editor->buttonPicker(), picker);
    QVERIFY(f.editor->document()->isModified());
}

void TestButtons::pressChoosesReleaseDelivers_data() {
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<int>("cell");
    QTest::newRow("cell 0") << QPoint(2, 2) << QPoint(2, 2) << 0;
    QTest::newRow("cell 12") << QPoint(50, 26) << QPoint(50, 26) << 12;
    QTest::newRow("cell 99") << QPoint(239, 239) << QPoint(239, 239) << 99;
    QTest::newRow("press in 12, release in 99") << QPoint(50, 26) << QPoint(230, 230) << 12;
    // The press at (100, 100) falls in column 4 and row 4, cell 44. A release outside the picture
    // still delivers it.
    QTest::newRow("released outside the picture") << QPoint(100, 100) << QPoint(400, -20) << 44;
}

void TestButtons::pressChoosesReleaseDelivers() {
    QFETCH(QPoint, press);
    QFETCH(QPoint, release);
    QFETCH(int, cell);
    PickerFixture f;
    f.editor->selectLine(0);
    fmButtons* picker = f.openPicker();
    QTest::mousePress(picker->picture(), Qt::LeftButton, {}, press);
    // The press alone must not touch the editor; the number arrives with the release.
    QCOMPARE(f.editor->controls().txBmpIndex->text(), QStringLiteral("0"));
    QTest::mouseRelease(picker->picture(), Qt::LeftButton, {}, release);
    // A delivered number is written with a leading space, which tells a delivered " 0" from the
    // initial "0".
    QCOMPARE(f.editor->controls().txBmpIndex->text(), " " + QString::number(cell));
    QCOMPARE(f.editor->document()->entryAt(0)->ButtonIndex, qint16(cell));
    QCOMPARE(shownColour(f.editor->controls().imgButton), cellColour(cell));
    // The entry that is not selected keeps its number.
    QCOMPARE(f.editor->document()->entryAt(1)->ButtonIndex, qint16(150));
}

void TestButtons::sameCellAgainReachesNextEntry() {
    PickerFixture f;
    fmButtons* picker = f.openPicker();
    f.editor->selectLine(0);
    QTest::mouseClick(picker->picture(), Qt::LeftButton, {}, QPoint(50, 26));
    QCOMPARE(f.editor->document()->entryAt(0)->ButtonIndex, qint16(12));
    // Selecting another line leaves the chosen number alone...
    f.editor->selectLine(2);
    QCOMPARE(f.editor->controls().txBmpIndex->text(), QStringLiteral(" 12"));
    QCOMPARE(f.editor->document()->entryAt(2)->ButtonIndex, qint16(-4));
    // ...and choosing the same cell again gives it to the entry selected now.
    QTest::mouseClick(picker->picture(), Qt::LeftButton, {}, QPoint(50, 26));
    // The text already read " 12" before this click, so delivery must not depend on the text
    // changing.
    QCOMPARE(f.editor->document()->entryAt(2)->ButtonIndex, qint16(12));
    QCOMPARE(shownColour(f.editor->controls().imgButton), cellColour(12));
}

void TestButtons::unequalStripStillCutTenByTen() {
    PickerFixture f(QSize(250, 120));
    fmButtons* picker = f.openPicker();
    QCOMPARE(picker->size(), QSize(250, 120));
    f.editor->selectLine(0);
    QTest::mouseClick(picker->picture(), Qt::LeftButton, {}, QPoint(60, 30));
    // Cells are 25 by 12 pixels: 60 / 25 is column 2 and 30 / 12 is row 2, so cell 22.
    QCOMPARE(f.editor->document()->entryAt(0)->ButtonIndex, qint16(22));
    QCOMPARE(shownColour(f.editor->controls().imgButton), cellColour(22));
    QCOMPARE(f.editor->buttonStrip().cellWidth(), 25);
    QCOMPARE(f.editor->buttonStrip().cellHeight(), 12);
}

void TestButtons::editorShowsLimitedCells() {
    PickerFixture f;
    f.editor->selectLine(0);
    QCOMPARE(shownColour(f.editor->controls().imgButton), cellColour(3));
    f.editor->selectLine(1);
    QCOMPARE(shownColour(f.editor->controls().imgButton), cellColour(99));
    f.editor->selectLine(2);
    QCOMPARE(shownColour(f.editor->controls().imgButton), cellColour(0));
    // Showing a cell never changes the stored number.
    QCOMPARE(f.editor->document()->entryAt(1)->ButtonIndex, qint16(150));
    QCOMPARE(f.editor->document()->entryAt(2)->ButtonIndex, qint16(-4));
}

void TestButtons::missingStripInPicker() {
    PickerFixture f;
    // The editor has loaded its strip by now, so removing the file makes just the picker's own
    // loading fail.
    QFile::remove(f.harness().path(QStringLiteral("buttons.bmp")));
    fmButtons* picker = f.openPicker();
    const QString path = QDir::toNativeSeparators(QDir::currentPath() + "/buttons.bmp");
    QCOMPARE(f.messages(), QStringList{"Buttons can not be changed " + path + " does not exit"});
    QVERIFY(picker && picker->isVisible());
    QVERIFY(f.editor->document()->isModified());
    QCOMPARE(picker->strip().rows(), 1);
    f.editor->selectLine(0);
    // The picture's size is not fixed here, so the far corner is taken from the widget. In a ten
    // by ten grid it would be cell 99; with one cell it must be 0.
    const QSize size = picker->picture()->size();
    QTest::mouseClick(picker->picture(), Qt::LeftButton, {},
                      QPoint(size.width() - 1, size.height() - 1));
    QCOMPARE(f.editor->controls().txBmpIndex->text(), QStringLiteral(" 0"));
    QCOMPARE(f.editor->document()->entryAt(0)->ButtonIndex, qint16(0));
}

void TestButtons::missingStripInEditor() {
    PickerFixture f(QSize(0, 0));
    QCOMPARE(f.editor->buttonCells(), 1);
    QCOMPARE(f.editor->buttonStrip().rows(), 1);
    QCOMPARE(f.editor->buttonStrip().cols(), 1);
    // Opening the file again reports the loader's description of the failure.
    f.harness().dialogs().queueFile(QStringLiteral("bank.svm"));
    f.editor->Open();
    QCOMPARE(f.messages().size(), 1);
    QVERIFY(!f.messages()[0].isEmpty());
    QCOMPARE(f.editor->buttonCells(), 1);
    // The entries are read even though the strip is missing.
    QCOMPARE(f.editor->controls().lsPrimary->count(), 3);
}

void TestButtons::closingEditorUnloadsPicker() {
    PickerFixture f;
    QPointer<fmButtons> picker = f.openPicker();
    // Opening the picker left the document modified, so closing asks about saving; this answers
    // No.
    f.harness().dialogs().queueAnswer(MsgAnswer::No);
    f.editor->close();
    // Deferred deletions normally wait for the event loop, which does not run here, so they are
    // carried out by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(picker.isNull());
}

QTEST_MAIN(TestButtons)
#include "test_buttons.moc"
