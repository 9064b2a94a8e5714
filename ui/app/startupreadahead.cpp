#include "ui/app/startupreadahead.h"

#include "core/helperthread.h"
#include "ui/desktop/picturestrip.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>
#include <QObject>

#include <system_error>

namespace {
// The strip the first dialer will load: that of the first service its list shows, which is
// the first file read whose header has a service name, unless a file before it could not be
// opened (the list then stops there).
QString firstStripPath(const ServiceFolderRead& read) {
    for (const HeaderRead& r : read.reads) {
        if (!r.opened) return QString();
        if (r.empty) continue;
        if (r.header.ButtonFile.isEmpty()) return QString();
        return QDir(read.folder).filePath(r.header.ButtonFile);
    }
    return QString();
}
} // namespace

StartupReadAhead::StartupReadAhead(const QString& folderPattern) : m_pattern(folderPattern) {}

StartupReadAhead::~StartupReadAhead() {
    finish();
}

void StartupReadAhead::startFolder() {
    if (m_folderAsked || m_pattern.isEmpty()) return;
    m_folderAsked = true;
    ServiceFolderReadAhead::Jobs jobs;
    jobs.after = [this](const ServiceFolderRead& read) { m_bitmapPath = firstStripPath(read); };
    // The dialer loads the strip after it has filled its list from the reading, so it is
    // decoded before the dialer is told. An image is read only once the application object
    // exists (its reader's set-up races the application's construction).
    jobs.last = [this] {
        if (!m_bitmapPath.isEmpty() && m_applicationReady.get()) {
            DecodedBitmap bitmap;
            bitmap.path = m_bitmapPath;
            bitmap.problem = LoadBitmapImage(m_bitmapPath, bitmap.image);
            m_bitmap = std::move(bitmap);
        }
        folderDone();
    };
    m_folder.emplace(m_pattern, std::move(jobs));
}

void StartupReadAhead::folderDone() {
    const std::lock_guard<std::mutex> lock(m_doneMutex);
    m_folderDone = true;
    if (m_receiver) postReady();
}

// Called with m_doneMutex held: the waiting dialer is told on the application's thread, once.
void StartupReadAhead::postReady() {
    QMetaObject::invokeMethod(
        m_receiver,
        [this] {
            if (std::function<void()> ready = std::exchange(m_ready, nullptr);
                ready && m_readyContext)
                ready();
        },
        Qt::QueuedConnection);
}

bool StartupReadAhead::canReadFolder(const QString& pattern) const {
    return !m_pattern.isEmpty() && pattern == m_pattern && !m_folderAsked && m_applicationSaid &&
           QCoreApplication::instance();
}

bool StartupReadAhead::whenFolderRead(const QString& pattern, QObject* context,
                                      std::function<void()> ready) {
    if (!canReadFolder(pattern)) return false;
    startFolder();
    if (!m_folder || !m_folder->available()) return false;
    m_ready = std::move(ready);
    m_readyContext = context;
    auto receiver = std::make_unique<QObject>();
    const std::lock_guard<std::mutex> lock(m_doneMutex);
    m_receiver = receiver.get();
    m_receiverOwner = std::move(receiver);
    if (m_folderDone) postReady();
    return true;
}

void StartupReadAhead::applicationReady() {
    if (m_applicationSaid) return;
    m_applicationSaid = true;
    m_application.set_value(true);
    m_picturesStarted = true;
    try {
        m_pictureThread =
            StartHelperThread([this] { m_picturesMade.set_value(Pictures::decode()); });
    } catch (const std::system_error&) {
        m_picturesMade.set_value(Pictures::decode());
    }
}

void StartupReadAhead::finish() {
    if (!m_applicationSaid) {
        m_applicationSaid = true;
        m_application.set_value(false);
    }
    if (m_pictureThread.joinable()) m_pictureThread.join();
    if (m_folder) m_folder->wait();
    // Nothing posts to it any more; what it had not delivered yet goes with it.
    std::unique_ptr<QObject> receiver;
    {
        const std::lock_guard<std::mutex> lock(m_doneMutex);
        m_receiver = nullptr;
        receiver = std::move(m_receiverOwner);
    }
    m_ready = nullptr;
}

Pictures StartupReadAhead::takePictures() {
    if (m_picturesTaken || !m_picturesStarted) return Pictures::load();
    m_picturesTaken = true;
    return Pictures::fromDecoded(m_pictures.get());
}

std::optional<ServiceFolderRead> StartupReadAhead::takeFolder(const QString& pattern) {
    if (pattern != m_pattern) return std::nullopt;
    startFolder();
    if (!m_folder) return std::nullopt;
    return m_folder->take(pattern);
}

std::optional<DecodedBitmap> StartupReadAhead::takeBitmap(const QString& path) {
    if (!m_applicationSaid) return std::nullopt; // nothing decoded before the application
    if (m_folder) m_folder->wait();
    std::optional<DecodedBitmap> bitmap = std::move(m_bitmap);
    m_bitmap.reset();
    if (!bitmap || bitmap->path != path) return std::nullopt;
    return bitmap;
}
