/*
 * Checks that a wrapping style hands out standard icons without fetching their pictures, and that
 * a picture drawn later equals the one the wrapped style gives. A counting style placed under the
 * wrapper shows when a request gets through, and a separate Fusion style supplies the expected
 * pixels. The installation test changes the style of the whole application, so the order of its
 * steps matters.
 */
#include "ui/shell/deferredicons.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QtTest>

namespace {
// Fusion, counting how often it is asked for a standard icon.
class CountingStyle : public QProxyStyle {
public:
    CountingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                       const QWidget* widget) const override {
        ++asked;
        return QProxyStyle::standardIcon(which, option, widget);
    }
    // Mutable because standardIcon is const and still has to count.
    mutable int asked = 0;
};

// Images of different formats never compare equal, so both sides are drawn at one size and
// converted to one format. Drawing the pixmap is also what makes a deferred icon fetch its
// picture.
QImage iconImage(const QIcon& icon) {
    return icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The style lives only for this call, and the returned icon is used after it is gone.
QIcon fusionIcon(QStyle::StandardPixmap which, Qt::LayoutDirection direction) {
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QStyleOption option;
    option.direction = direction;
    return fusion->standardIcon(which, &option);
}
} // namespace

class TestDeferredIcons : public QObject {
    Q_OBJECT
private slots:
    void readWhenFirstDrawn();
    void sameAsTheWrappedStyle_data();
    void sameAsTheWrappedStyle();
    void installKeepsTheChosenStyle();
};

void TestDeferredIcons::readWhenFirstDrawn() {
    // The plain pointer is kept so that the count can still be read once the style is wrapped.
    auto* counting = new CountingStyle;
    DeferredIconStyle style(counting);
    const QIcon icon = style.standardIcon(QStyle::SP_TitleBarCloseButton);
    // The icon must not look null even before its picture is known, or code that tests for an icon
    // would treat it as missing.
    QVERIFY(!icon.isNull());
    QIcon copy = icon; // widgets keep copies; none of this reads the picture
    QCOMPARE(counting->asked, 0);

    const QImage drawn = iconImage(copy);
    QCOMPARE(counting->asked, 1);
    QCOMPARE(drawn, iconImage(fusionIcon(QStyle::SP_TitleBarCloseButton, Qt::LeftToRight)));
    // Drawing the same copy again must not ask the wrapped style a second time, so the count stays
    // at 1.
    iconImage(copy);
    QCOMPARE(counting->asked, 1);
}

void TestDeferredIcons::sameAsTheWrappedStyle_data() {
    QTest::addColumn<int>("which");
    QTest::addColumn<int>("direction");
    QTest::addColumn<bool>("byWidget");
    QTest::newRow("back, left to right")
        << int(QStyle::SP_ArrowBack) << int(Qt::LeftToRight) << false;
    QTest::newRow("back, right to left")
        << int(QStyle::SP_ArrowBack) << int(Qt::RightToLeft) << false;
    QTest::newRow("back, right-to-left widget")
        << int(QStyle::SP_ArrowBack) << int(Qt::RightToLeft) << true;
    QTest::newRow("menu overflow")
        << int(QStyle::SP_ToolBarHorizontalExtensionButton) << int(Qt::LeftToRight) << false;
}

// The picture is the wrapped style's, in the direction the option or the widget asked for.
void TestDeferredIcons::sameAsTheWrappedStyle() {
    QFETCH(int, which);
    QFETCH(int, direction);
    QFETCH(bool, byWidget);
    const auto pixmap = QStyle::StandardPixmap(which);
    const auto dir = Qt::LayoutDirection(direction);
    DeferredIconStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
    QIcon icon;
    // The widget is destroyed at the end of this block, before the icon is drawn. Its direction
    // must therefore be taken when the icon is requested.
    if (byWidget) {
        QWidget widget;
        widget.setLayoutDirection(dir);
        icon = style.standardIcon(pixmap, nullptr, &widget);
    } else {
        QStyleOption option;
        option.direction = dir;
        icon = style.standardIcon(pixmap, &option);
    }
    QCOMPARE(iconImage(icon), iconImage(fusionIcon(pixmap, dir)));
    if (pixmap == QStyle::SP_ArrowBack) // the direction matters for this one
        QVERIFY(iconImage(icon) !=
                iconImage(fusionIcon(pixmap,
                                     dir == Qt::LeftToRight ? Qt::RightToLeft : Qt::LeftToRight)));
}

void TestDeferredIcons::installKeepsTheChosenStyle() {
    // The style is set by name first, so the test can tell whether the installation wraps the
    // style in use or puts another in its place.
    QApplication::setStyle(QStringLiteral("Windows"));
    InstallDeferredIconStyle();
    auto* installed = qobject_cast<DeferredIconStyle*>(QApplication::style());
    QVERIFY(installed);
    QCOMPARE(installed->baseStyle()->name().toLower(), QStringLiteral("windows"));
    InstallDeferredIconStyle(); // not wrapped twice
    QCOMPARE(QApplication::style(), installed);
    // An icon asked for before the style is replaced is still drawn, by the style then in use.
    const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_TitleBarCloseButton);
    // The application deletes the style it replaces, so the icon can no longer rely on its maker,
    // and the pointer installed must not be used after this line.
    QApplication::setStyle(QStringLiteral("Fusion"));
    QVERIFY(!icon.pixmap(QSize(16, 16)).isNull());
}

QTEST_MAIN(TestDeferredIcons)
#include "test_deferredicons.moc"
