/*
 * Turns mouse and key events on a label into signals much like a button's. The mouse handlers
 * report positions in twips and do nothing while the control is disabled; Space and Enter send the
 * same signals as a left press at the origin. One pressed flag, shared by mouse and keys, ties a
 * release to its press: when it is not set, a release cannot emit clicked.
 */
#include "ui/shell/imagecontrol.h"

#include "ui/shell/twips.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

ImageControl::ImageControl(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFocusPolicy(Qt::NoFocus);
}

void ImageControl::setPicture(const QPixmap& picture) {
    m_picture = picture;
    setPixmap(picture);
}

void ImageControl::setKeyboardActivation(bool on) {
    setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
}

static QPoint posInTwips(const QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    return QPoint(toTwips(p.x()), toTwips(p.y()));
}

void ImageControl::mousePressEvent(QMouseEvent* e) {
    if (!isEnabled()) return;
    m_pressed = true;
    emit mouseDown(e->button(), posInTwips(e));
}

void ImageControl::mouseMoveEvent(QMouseEvent* e) {
    if (!isEnabled()) return;
    emit mouseMove(e->buttons(), posInTwips(e));
}

void ImageControl::mouseReleaseEvent(QMouseEvent* e) {
    if (!isEnabled()) return;
    // Cleared before the signals go out, so a slot that opens a dialog finds the control already
    // released. Any mouse button can click.
    const bool wasPressed = m_pressed;
    m_pressed = false;
    emit mouseUp(e->button(), posInTwips(e));
    if (wasPressed && rect().contains(e->position().toPoint())) emit clicked();
}

// The second press of a double-click shows the pressed look but clicks nothing: the first
// click has done its work, and the control may by now show something else.
void ImageControl::mouseDoubleClickEvent(QMouseEvent* e) {
    if (!isEnabled()) return;
    // A double-click thus reports down, up, clicked, down, up.
    m_pressed = false;
    emit mouseDown(e->button(), posInTwips(e));
}

static bool isActivationKey(int key) {
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

void ImageControl::keyPressEvent(QKeyEvent* e) {
    if (!isActivationKey(e->key()) || e->isAutoRepeat()) {
        QLabel::keyPressEvent(e);
        return;
    }
    m_pressed = true;
    emit mouseDown(Qt::LeftButton, QPoint(0, 0));
}

void ImageControl::keyReleaseEvent(QKeyEvent* e) {
    // A key pressed in another control and let go here has no press to match, so it clicks
    // nothing.
    if (!isActivationKey(e->key()) || e->isAutoRepeat() || !m_pressed) {
        QLabel::keyReleaseEvent(e);
        return;
    }
    m_pressed = false;
    emit mouseUp(Qt::LeftButton, QPoint(0, 0));
    emit clicked();
}

void ImageControl::paintEvent(QPaintEvent* e) {
    QLabel::paintEvent(e);
    if (!hasFocus()) return;
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}
