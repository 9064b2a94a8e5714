/*
 * Reads a service folder on a helper thread and hands the result over at most once. The promise
 * orders access to m_read: the thread fills it before set_value, and take touches it only after
 * waiting.
 */
#include "core/folderreadahead.h"

#include "core/helperthread.h"

#include <QDir>

#include <system_error>

ServiceFolderReadAhead::ServiceFolderReadAhead(const QString& pattern, Jobs jobs)
    : m_folder(QDir::currentPath()), m_pattern(pattern) {
    try {
        m_thread = StartHelperThread([this, jobs] {
            if (jobs.before) jobs.before();
            m_read = ReadServiceFolder(m_folder, m_pattern);
            if (jobs.after) jobs.after(m_read);
            m_readDone.set_value();
            if (jobs.last) jobs.last();
        });
    } catch (const std::system_error&) {
        // Completing the promise here keeps take from blocking forever on a thread that never
        // started.
        m_taken = true; // no thread to be had: the window reads the folder as usual
        m_readDone.set_value();
        if (jobs.before) jobs.before();
    }
}

ServiceFolderReadAhead::~ServiceFolderReadAhead() {
    // The thread works on this object's members, so it must end before they are destroyed.
    wait();
}

void ServiceFolderReadAhead::wait() {
    if (m_thread.joinable()) m_thread.join();
}

std::optional<ServiceFolderRead> ServiceFolderReadAhead::take(const QString& pattern) {
    m_readReady.wait();
    const bool usable = !m_taken && pattern == m_pattern && QDir::currentPath() == m_folder;
    // Set even on a mismatch, so a refused reading is dropped for good.
    m_taken = true;
    ServiceFolderRead read = std::move(m_read);
    m_read = ServiceFolderRead();
    if (!usable) return std::nullopt;
    return read;
}
