#pragma once
// What the first windows need from files, read on a thread of its own while they are being
// built: the toolbar's pictures, the phone files of the start-up folder, and the button strip
// of the service the first dialer will show. Each is taken once, by the window that needs it;
// anything not taken, or not what the window asks for, is read by the window as usual.
#include "phonefile/folderreadahead.h"
#include "shell/pictures.h"

#include <QString>

#include <future>
#include <optional>

class StartupReadAhead {
public:
    // Starts at once; folderPattern empty: no folder (a file was named on the command line).
    explicit StartupReadAhead(const QString& folderPattern);
    StartupReadAhead(const StartupReadAhead&) = delete;
    StartupReadAhead& operator=(const StartupReadAhead&) = delete;

    // The pictures, waiting for them if they are still being decoded; decoded now when taken
    // before.
    Pictures takePictures();
    // As ServiceFolderReadAhead::take.
    std::optional<ServiceFolderRead> takeFolder(const QString& pattern);
    // The button strip read ahead, if it is the file at path. Asked once: whatever the
    // answer, it is not kept (the first dialer asks for the strip it shows first).
    std::optional<DecodedBitmap> takeBitmap(const QString& path);

private:
    std::promise<DecodedPictures> m_picturesMade;
    std::future<DecodedPictures> m_pictures;
    QString m_bitmapPath;                  // written on the thread, read after it ended
    std::optional<DecodedBitmap> m_bitmap; // the same
    std::optional<ServiceFolderReadAhead> m_folder;
    bool m_picturesTaken = false;
};
