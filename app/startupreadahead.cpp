#include "app/startupreadahead.h"

#include "platform/picturestrip.h"

#include <QDir>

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

StartupReadAhead::StartupReadAhead(const QString& folderPattern)
    : m_pictures(m_picturesMade.get_future()) {
    ServiceFolderReadAhead::Jobs jobs;
    jobs.before = [this] { m_picturesMade.set_value(Pictures::decode()); };
    jobs.after = [this](const ServiceFolderRead& read) { m_bitmapPath = firstStripPath(read); };
    // The dialer loads the strip after it has filled its list from the reading.
    jobs.last = [this] {
        if (m_bitmapPath.isEmpty()) return;
        DecodedBitmap bitmap;
        bitmap.path = m_bitmapPath;
        bitmap.problem = LoadBitmapImage(m_bitmapPath, bitmap.image);
        m_bitmap = std::move(bitmap);
    };
    // Without a folder to read, the pictures alone are not worth a thread.
    if (folderPattern.isEmpty())
        jobs.before();
    else
        m_folder.emplace(folderPattern, std::move(jobs));
}

Pictures StartupReadAhead::takePictures() {
    if (m_picturesTaken) return Pictures::load();
    m_picturesTaken = true;
    return Pictures::fromDecoded(m_pictures.get());
}

std::optional<ServiceFolderRead> StartupReadAhead::takeFolder(const QString& pattern) {
    if (!m_folder) return std::nullopt;
    return m_folder->take(pattern);
}

std::optional<DecodedBitmap> StartupReadAhead::takeBitmap(const QString& path) {
    if (m_folder) m_folder->wait();
    std::optional<DecodedBitmap> bitmap = std::move(m_bitmap);
    m_bitmap.reset();
    if (!bitmap || bitmap->path != path) return std::nullopt;
    return bitmap;
}
