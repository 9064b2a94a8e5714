#include "app/startupreadahead.h"

#include "platform/helperthread.h"
#include "platform/picturestrip.h"

#include <QDir>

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

StartupReadAhead::StartupReadAhead(const QString& folderPattern) {
    if (folderPattern.isEmpty()) return;
    ServiceFolderReadAhead::Jobs jobs;
    jobs.after = [this](const ServiceFolderRead& read) { m_bitmapPath = firstStripPath(read); };
    // The dialer loads the strip after it has filled its list from the reading. An image is
    // read only once the application object exists (its reader's set-up races the
    // application's construction).
    jobs.last = [this] {
        if (m_bitmapPath.isEmpty() || !m_applicationReady.get()) return;
        DecodedBitmap bitmap;
        bitmap.path = m_bitmapPath;
        bitmap.problem = LoadBitmapImage(m_bitmapPath, bitmap.image);
        m_bitmap = std::move(bitmap);
    };
    m_folder.emplace(folderPattern, std::move(jobs));
}

StartupReadAhead::~StartupReadAhead() {
    finish();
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
}

Pictures StartupReadAhead::takePictures() {
    if (m_picturesTaken || !m_picturesStarted) return Pictures::load();
    m_picturesTaken = true;
    return Pictures::fromDecoded(m_pictures.get());
}

std::optional<ServiceFolderRead> StartupReadAhead::takeFolder(const QString& pattern) {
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
