#pragma once
// The style's standard icons, read when first drawn. Qt's own styles read and decode each
// standard icon's pictures as it is asked for, and widgets ask at construction: the menu bar
// for its overflow button, every document frame for its system menu, a line edit for its clear
// button. None of those shows at start-up, yet their pictures cost more than half a
// millisecond before the first window could be drawn. This style keeps the look of the one it
// wraps and hands out icons that ask it only when they are painted or measured.
#include <QProxyStyle>

class DeferredIconStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Wraps base (taking it over); null wraps the style the application uses now.
    explicit DeferredIconStyle(QStyle* base = nullptr);

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

    // The icon the wrapped style gives, at once.
    QIcon baseIcon(StandardPixmap which, Qt::LayoutDirection direction) const;
};

// Wraps the application's style, keeping the user's choice of style.
void InstallDeferredIconStyle();
