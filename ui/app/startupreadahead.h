#pragma once
// What the first windows need from files, read on threads of their own: the toolbar's pictures
// while the application and its windows are being built, and the phone files of the start-up
// folder, with the button strip of the service the first dialer will show, once the first
// dialer has been painted. Each is taken once, by the window that needs it; anything not taken,
// or not what the window asks for, is read by the window as usual.
//
// The folder is not read before the first window is drawn: ten thousand phone files take
// several times as long as the whole start-up, a window that waited for them would appear
// that much later, and the threads reading them would slow a window built beside them. The
// first dialer asks for the folder after its first paint and fills its list once it is read.
#include "core/folderreadahead.h"
#include "ui/shell/pictures.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class QObject;

class StartupReadAhead {
public:
    // folderPattern: what the first dialer lists (empty: no folder, a file was named on the
    // command line). Nothing is read yet.
    explicit StartupReadAhead(const QString& folderPattern);
    ~StartupReadAhead();
    StartupReadAhead(const StartupReadAhead&) = delete;
    StartupReadAhead& operator=(const StartupReadAhead&) = delete;

    // The application object exists: the pictures are decoded from now on, on a thread of
    // their own, and the strip once the folder is read.
    void applicationReady();
    // Waits for the threads; nothing is decoded or handed on any more. Called before the
    // application object goes (the destructor calls it too).
    void finish();

    // The pictures, waiting for them if they are still being decoded; decoded now when taken
    // before applicationReady or a second time.
    Pictures takePictures();
    // Starts reading the folder of pattern, in what is now the current folder, on a thread of
    // its own, and returns at once: ready runs later on the application's thread, once the
    // folder and the first strip are read, and takeFolder then hands them over without
    // waiting. Once only, with the application running; false when nothing is read ahead for
    // pattern (the caller reads the files itself). ready is not run once context is gone.
    bool whenFolderRead(const QString& pattern, QObject* context, std::function<void()> ready);
    // Whether whenFolderRead would read the folder of pattern.
    bool canReadFolder(const QString& pattern) const;
    // As ServiceFolderReadAhead::take, starting the reading first if nothing asked for it yet.
    // Another pattern gets nothing and leaves the reading to the one it is for.
    std::optional<ServiceFolderRead> takeFolder(const QString& pattern);
    // The button strip read ahead, if it is the file at path. Asked once: whatever the
    // answer, it is not kept (the first dialer asks for the strip it shows first).
    std::optional<DecodedBitmap> takeBitmap(const QString& path);

private:
    void startFolder();
    void folderDone(); // on the folder's thread
    void postReady();

    QString m_pattern;
    std::promise<DecodedPictures> m_picturesMade;
    std::future<DecodedPictures> m_pictures = m_picturesMade.get_future();
    std::promise<bool> m_application; // true: it exists; false: it goes, decode nothing
    std::shared_future<bool> m_applicationReady = m_application.get_future().share();
    bool m_applicationSaid = false;
    bool m_picturesStarted = false;
    bool m_picturesTaken = false;
    bool m_folderAsked = false;
    std::thread m_pictureThread;
    QString m_bitmapPath;                  // written on the folder's thread, read after it ended
    std::optional<DecodedBitmap> m_bitmap; // the same
    std::optional<ServiceFolderReadAhead> m_folder;

    // Who waits for the folder: the reading posts to the receiver, which lives on the
    // application's thread until the folder's thread has ended.
    std::mutex m_doneMutex;
    bool m_folderDone = false;     // under m_doneMutex
    QObject* m_receiver = nullptr; // under m_doneMutex; owned by m_receiverOwner
    std::unique_ptr<QObject> m_receiverOwner;
    std::function<void()> m_ready;
    QPointer<QObject> m_readyContext;
};
