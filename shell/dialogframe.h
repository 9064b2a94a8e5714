#pragma once
// The frame of the program's dialogs: a caption and a close box, and no minimise or maximise
// box. Left to the defaults, a dialog owned by a child window, or built as a plain window, gets
// the boxes of a main window; a dialog is closed, not put away.
#include <QWidget>

inline void UseDialogFrame(QWidget* dialog) {
    Qt::WindowFlags flags = dialog->windowFlags();
    flags &= ~(Qt::WindowType_Mask | Qt::WindowMinMaxButtonsHint | Qt::WindowFullscreenButtonHint);
    flags |= Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
             Qt::WindowCloseButtonHint;
    dialog->setWindowFlags(flags);
}
