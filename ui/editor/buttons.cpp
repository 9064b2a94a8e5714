/*
 * Lets the user pick one cell of a button strip with the mouse. The window starts with a small
 * picture as a single cell; Form_Load swaps in the real strip and its 10 by 10 grid. A press only
 * stores the cell number and the release passes it to the editor, so the two handlers rely on
 * running in that order.
 */
#include "ui/editor/buttons.h"

#include "ui/editor/service.h"
#include "ui/shell/dialogframe.h"
#include "ui/shell/imagecontrol.h"
#include "ui/shell/mainframe.h"
#include "ui/shell/pictures.h"
#include "ui/shell/twips.h"

#include <QDir>
#include <QLineEdit>

// Cells are numbered row by row, ten to a row. With 10 rows on a picture of 2400 by 2400 twips a
// cell measures 240 each way, so a press at (500, 730) gives 2 + 10 * 3 = 32.
int ButtonCellAt(int x, int y, int widthTwips, int heightTwips, int rows) {
    if (rows < 1) rows = 1;
    // A picture narrower than its grid still answers; it cannot divide by zero.
    const int cellWidth = qMax(1, widthTwips / rows);
    const int cellHeight = qMax(1, heightTwips / rows);
    return x / cellWidth + 10 * (y / cellHeight);
}

// With 100 cells, index 120 shows cell 99 and index -3 shows cell 0.
int ShownButtonCell(int buttonIndex, int buttonCells) {
    if (buttonIndex >= buttonCells) return buttonCells - 1;
    return buttonIndex < 0 ? 0 : buttonIndex;
}

fmButtons::fmButtons(fmService* editor) : QWidget(editor, Qt::Window), m_editor(editor) {
    UseDialogFrame(this);
    setObjectName(QStringLiteral("fmButtons"));
    setProperty("helpContext", 426); // F1 in the picker: choosing a button picture
    setWindowTitle(QStringLiteral("Buttons"));
    // Closing the picker destroys it, so a plain pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    imgButtons = new ImageControl(this);
    imgButtons->setObjectName(QStringLiteral("imgButtons"));
    imgButtons->setAccessibleName(tr("Button pictures"));
    imgButtons->move(0, 0);
    // Until a strip loads the picker shows its small design picture as one single cell.
    const QPixmap design = ResourcePicture(QStringLiteral(":/pictures/imgButtonBlank.png"));
    imgButtons->setPicture(design);
    imgButtons->resize(design.isNull() ? QSize(24, 24) : design.size());
    clipButtons.setRows(1);
    clipButtons.setCols(1);
    setFixedSize(imgButtons->size());

    connect(imgButtons, &ImageControl::mouseDown, this,
            [this](Qt::MouseButton, QPoint pos) { imgButtons_MouseDown(pos); });
    connect(imgButtons, &ImageControl::mouseUp, this,
            [this](Qt::MouseButton, QPoint) { imgButtons_MouseUp(); });
}

QString fmButtons::stripPath() const {
    const QString name = m_editor ? m_editor->controls().txButton->text() : QString();
    return QDir::toNativeSeparators(QDir::currentPath() + u'/' + name);
}

void fmButtons::Form_Load() {
    const QString path = stripPath();
    QPixmap strip;
    // A non-empty result means the load failed. Returning here keeps the starting picture and its
    // single cell, so a press inside it still gives cell 0.
    if (!LoadBitmapFile(path, strip).isEmpty()) {
        if (m_editor)
            m_editor->main()->MsgBox(QStringLiteral("Buttons can not be changed ") + path +
                                     QStringLiteral(" does not exit"));
        return;
    }
    imgButtons->setPicture(strip);
    clipButtons.setPicture(strip);
    imgButtons->resize(strip.size());
    clipButtons.setRows(10);
    clipButtons.setCols(10);
    // The window frame brings its own caption bar: the client area is the strip itself.
    setFixedSize(imgButtons->size());
}

void fmButtons::imgButtons_MouseDown(QPoint posTwips) {
    cellNumber = ButtonCellAt(posTwips.x(), posTwips.y(), toTwipsWidth(imgButtons),
                              toTwipsHeight(imgButtons), clipButtons.rows());
}

void fmButtons::imgButtons_MouseUp() {
    // The release position is ignored: sliding off before letting go still chooses the pressed
    // cell. The number goes out as text with a leading space, " 32" for cell 32.
    if (m_editor) m_editor->chooseButtonCell(u' ' + QString::number(cellNumber));
}
