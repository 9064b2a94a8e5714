#pragma once
// What the first windows need from files, read on threads of their own while the application
// and its windows are being built: the phone files of the start-up folder, the toolbar's
// pictures, and the button strip of the service the first dialer will show. Each is taken
// once, by the window that needs it; anything not taken, or not what the window asks for, is
// read by the window as usual.
#include "phonefile/folderreadahead.h"
#include "shell/pictures.h"

#include <QString>

#include <future>
#include <optional>
#include <thread>

class StartupReadAhead {
public:
    // Starts reading the folder at once, before the application object exists (the reading
    // needs none); folderPattern empty: no folder (a file was named on the command line).
    explicit StartupReadAhead(const QString& folderPattern);
    ~StartupReadAhead();
    StartupReadAhead(const StartupReadAhead&) = delete;
    StartupReadAhead& operator=(const StartupReadAhead&) = delete;

    // The application object exists: the pictures are decoded from now on, on a thread of
    // their own, and the strip once the folder is read.
    void applicationReady();
    // Waits for the threads; no picture is decoded any more. Called before the application
    // object goes (the destructor calls it too).
    void finish();

    // The pictures, waiting for them if they are still being decoded; decoded now when taken
    // before applicationReady or a second time.
    Pictures takePictures();
    // As ServiceFolderReadAhead::take.
    std::optional<ServiceFolderRead> takeFolder(const QString& pattern);
    // The button strip read ahead, if it is the file at path. Asked once: whatever the
    // answer, it is not kept (the first dialer asks for the strip it shows first).
    std::optional<DecodedBitmap> takeBitmap(const QString& path);

private:
    std::promise<DecodedPictures> m_picturesMade;
    std::future<DecodedPictures> m_pictures = m_picturesMade.get_future();
    std::promise<bool> m_application; // true: it exists; false: it goes, decode nothing
    std::shared_future<bool> m_applicationReady = m_application.get_future().share();
    bool m_applicationSaid = false;
    bool m_picturesStarted = false;
    bool m_picturesTaken = false;
    std::thread m_pictureThread;
    QString m_bitmapPath;                  // written on the folder's thread, read after it ended
    std::optional<DecodedBitmap> m_bitmap; // the same
    std::optional<ServiceFolderReadAhead> m_folder;
};
