#include "phonefile/folderreadahead.h"

#include <QDir>

#include <system_error>

ServiceFolderReadAhead::ServiceFolderReadAhead(const QString& pattern)
    : m_folder(QDir::currentPath()), m_pattern(pattern) {
    try {
        m_thread = std::thread([this] { m_read = ReadServiceFolder(m_folder, m_pattern); });
    } catch (const std::system_error&) {
        m_taken = true; // no thread to be had: the window reads the folder as usual
    }
}

ServiceFolderReadAhead::~ServiceFolderReadAhead() {
    wait();
}

void ServiceFolderReadAhead::wait() {
    if (m_thread.joinable()) m_thread.join();
}

std::optional<ServiceFolderRead> ServiceFolderReadAhead::take(const QString& pattern) {
    wait();
    const bool usable = !m_taken && pattern == m_pattern && QDir::currentPath() == m_folder;
    m_taken = true;
    ServiceFolderRead read = std::move(m_read);
    m_read = ServiceFolderRead();
    if (!usable) return std::nullopt;
    return read;
}
