#pragma once
// The pictures the windows share: the toolbar's released and pressed looks, the hook icons and
// the button faces the dialer and the editor borrow. Loaded once by the main window.
#include <QPixmap>

struct Pictures {
    QPixmap imgFileNewUp, imgFileNewDn, imgFileOpenUp, imgFileOpenDn, imgHookUp, imgHookDn,
        imgSpeakerUp, imgSpeakerDn, imgMenuUp, imgMenuDn, imgMenuDs;
    QPixmap imgOnHook, imgOffHook;
    QPixmap imgAccept, imgCancel, imgButtonBlank, imgButtonDn;
    // The program's own icon, which the child windows show (the main window's icon shows the
    // line's hook state instead).
    QPixmap programIcon;

    // From the program's resources.
    static Pictures load();
};

// A PNG picture of the program's resources (":/pictures/..."), read by Qt's own PNG reader
// without asking the image plugins first.
QPixmap ResourcePicture(const QString& path);
