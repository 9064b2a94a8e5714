#pragma once
// The pictures the windows share: the toolbar's released and pressed looks, the hook icons and
// the button faces the dialer and the editor borrow. Loaded once by the main window.
#include <QImage>
#include <QList>
#include <QPixmap>

// The pictures read and decoded, not yet made pixmaps: any thread may make these once the
// application object exists.
struct DecodedPictures {
    QList<QImage> images; // in the order Pictures::decode reads them
};

// A bitmap file read and decoded, or why it could not be.
struct DecodedBitmap {
    QString path;
    QImage image;
    QString problem; // as LoadBitmapFile says it; empty when image holds the picture
};

struct Pictures {
    QPixmap imgFileNewUp, imgFileNewDn, imgFileOpenUp, imgFileOpenDn, imgHookUp, imgHookDn,
        imgSpeakerUp, imgSpeakerDn, imgMenuUp, imgMenuDn, imgMenuDs;
    QPixmap imgOnHook, imgOffHook;
    QPixmap imgAccept, imgCancel, imgButtonBlank, imgButtonDn;
    // What a dialer's strip shows before its first phone file names one.
    QPixmap imgButtonPlaceholder;
    // The program's own icon, which the child windows show (the main window's icon shows the
    // line's hook state instead).
    QPixmap programIcon;

    // From the program's resources.
    static Pictures load();
    // load() in two steps: decode() on any thread, fromDecoded() on the windows' thread.
    static DecodedPictures decode();
    static Pictures fromDecoded(const DecodedPictures& decoded);
};

// A PNG picture of the program's resources (":/pictures/..."), read by Qt's own PNG reader
// without asking the image plugins first.
QPixmap ResourcePicture(const QString& path);
