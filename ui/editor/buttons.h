#pragma once
// fmButtons: the button picture picker. It shows the whole button strip of the file being
// edited; pressing on a cell chooses it, and releasing the mouse hands the cell number to the
// editor, which gives it to the selected entry.
#include "ui/desktop/picturestrip.h"

#include <QPointer>
#include <QWidget>

class ImageControl;
class fmService;

// The cell under a press at (x, y) twips on a picture of width x height twips. Both
// directions are divided by the number of rows: the strips are 10 by 10, where rows and
// columns agree, and a picker whose strip failed to load has one row and one column.
int ButtonCellAt(int x, int y, int widthTwips, int heightTwips, int rows);

// The cell the editor shows for a ButtonIndex: numbers at or beyond the usable cells show the
// last one, and negative numbers (hand-edited files) the first.
int ShownButtonCell(int buttonIndex, int buttonCells);

class fmButtons : public QWidget {
    Q_OBJECT
public:
    // The picker is a window of its own, owned by the editor that opened it.
    explicit fmButtons(fmService* editor);
    // Loads the strip named by the editor's txButton from the current directory.
    void Form_Load();
    // The full name the strip is looked for under.
    QString stripPath() const;

    // The picture of the whole strip, which takes the presses.
    ImageControl* picture() const { return imgButtons; }
    // The strip as cut into cells (one cell until a strip loads).
    const PictureStrip& strip() const { return clipButtons; }
    // The cell of the last press.
    int pressedCell() const { return cellNumber; }

private:
    void imgButtons_MouseDown(QPoint posTwips);
    void imgButtons_MouseUp();

    ImageControl* imgButtons = nullptr;
    PictureStrip clipButtons;
    int cellNumber = 0;
    QPointer<fmService> m_editor;
};
