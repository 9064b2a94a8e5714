#include "ui/shell/deferredicons.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

// The style's icon as it draws it for the direction, with no widget to ask.
QIcon standardIconIn(const QStyle* style, QStyle::StandardPixmap which,
                     Qt::LayoutDirection direction) {
    QStyleOption option;
    option.direction = direction;
    return style->standardIcon(which, &option);
}

class DeferredIconEngine final : public QIconEngine {
public:
    DeferredIconEngine(const DeferredIconStyle* style, QStyle::StandardPixmap which,
                       Qt::LayoutDirection direction)
        : m_style(style), m_which(which), m_direction(direction) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    QString iconName() override { return icon().name(); }
    // Asked often just to decide whether to leave room for an icon: a standard icon is taken
    // to be there until it has been read.
    bool isNull() override { return m_read && m_icon.isNull(); }
    QString key() const override { return QStringLiteral("DeferredIconEngine"); }
    QIconEngine* clone() const override { return new DeferredIconEngine(*this); }

private:
    const QIcon& icon() {
        if (!m_read) {
            m_read = true;
            // A style replaced since: the one in use now draws it.
            m_icon = m_style ? m_style->baseIcon(m_which, m_direction)
                             : standardIconIn(QApplication::style(), m_which, m_direction);
        }
        return m_icon;
    }

    QPointer<const DeferredIconStyle> m_style;
    QStyle::StandardPixmap m_which;
    Qt::LayoutDirection m_direction;
    bool m_read = false;
    QIcon m_icon;
};

} // namespace

DeferredIconStyle::DeferredIconStyle(QStyle* base) : QProxyStyle(base) {}

QIcon DeferredIconStyle::standardIcon(StandardPixmap which, const QStyleOption* option,
                                      const QWidget* widget) const {
    // The picture is chosen later, without the widget, which may be gone by then; what the
    // widget could change about it is its direction (arrows that point forward or back).
    const Qt::LayoutDirection direction = option   ? option->direction
                                          : widget ? widget->layoutDirection()
                                                   : QGuiApplication::layoutDirection();
    return QIcon(new DeferredIconEngine(this, which, direction));
}

QIcon DeferredIconStyle::baseIcon(StandardPixmap which, Qt::LayoutDirection direction) const {
    return standardIconIn(baseStyle(), which, direction);
}

void InstallDeferredIconStyle() {
    if (qobject_cast<DeferredIconStyle*>(QApplication::style())) return;
    // The same style as the one chosen for the application (by the desktop, -style or
    // QT_STYLE_OVERRIDE), made anew so that the wrapper can own it.
    QStyle* base = QStyleFactory::create(QApplication::style()->name());
    if (!base) return;
    QApplication::setStyle(new DeferredIconStyle(base));
}
