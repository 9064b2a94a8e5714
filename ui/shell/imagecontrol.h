#pragma once
// A picture that behaves like a control: it reports presses, moves and releases with the
// button and the position in twips, and counts a click only when released over itself. It can
// take the keyboard focus (Space or Enter then act as a left-button click) and carries an
// accessible name, so a screen reader and a keyboard user can reach it.
#include <QLabel>
#include <QPixmap>

class ImageControl : public QLabel {
    Q_OBJECT
public:
    explicit ImageControl(QWidget* parent = nullptr);
    void setPicture(const QPixmap& picture);
    const QPixmap& picture() const { return m_picture; }
    // Makes the control reachable by Tab and activatable by Space or Enter.
    void setKeyboardActivation(bool on);

signals:
    // button: Qt::MouseButton; pos in twips relative to the control.
    void mouseDown(Qt::MouseButton button, QPoint posTwips);
    void mouseMove(Qt::MouseButtons buttons, QPoint posTwips);
    void mouseUp(Qt::MouseButton button, QPoint posTwips);
    // Released over the control after a press on it (or Space / Enter with the focus).
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QPixmap m_picture;
    bool m_pressed = false;
};
