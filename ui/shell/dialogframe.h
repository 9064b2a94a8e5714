#pragma once
// The frame of the program's dialogs: a caption and a close box, and no minimise or maximise
// box, whatever kind of window it was built as. A dialog is closed, not put away; a plain
// window would get the boxes of a main window.
#include <QWidget>

inline void UseDialogFrame(QWidget* dialog) {
    Qt::WindowFlags flags = dialog->windowFlags();
    flags &= ~(Qt::WindowType_Mask | Qt::WindowMinMaxButtonsHint | Qt::WindowFullscreenButtonHint);
    flags |= Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
             Qt::WindowCloseButtonHint;
    dialog->setWindowFlags(flags);
}
