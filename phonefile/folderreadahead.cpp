#include "phonefile/folderreadahead.h"

#include <QDir>

#include <system_error>

#ifdef __linux__
#include <sched.h>
#endif

namespace {
// A new thread usually starts on its creator's processor and takes it over; the creator, here
// the thread that builds the windows, then waits runnable until an idle processor picks it up,
// which took 1 to 4 ms on a virtual machine (scheduler trace of start-up). So the helper
// leaves that processor to the windows, unless it is the only one it may use.
void keepOffProcessor(int cpu) {
#ifdef __linux__
    cpu_set_t allowed;
    if (cpu < 0 || sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    if (!CPU_ISSET(cpu, &allowed) || CPU_COUNT(&allowed) < 2) return;
    CPU_CLR(cpu, &allowed);
    sched_setaffinity(0, sizeof allowed, &allowed);
#else
    Q_UNUSED(cpu);
#endif
}

int currentProcessor() {
#ifdef __linux__
    return sched_getcpu();
#else
    return -1;
#endif
}
} // namespace

std::thread StartHelperThread(std::function<void()> work) {
    const int creator = currentProcessor();
    return std::thread([creator, work = std::move(work)] {
        keepOffProcessor(creator); // threads it starts inherit the same set
        work();
    });
}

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
        // With the promise fulfilled as well, take returns nothing at once instead of blocking.
        m_taken = true; // no thread to be had: the window reads the folder as usual
        m_readDone.set_value();
        if (jobs.before) jobs.before();
    }
}

ServiceFolderReadAhead::~ServiceFolderReadAhead() {
    // The thread uses this object's members, so it must end before they are destroyed.
    wait();
}

void ServiceFolderReadAhead::wait() {
    if (m_thread.joinable()) m_thread.join();
}

std::optional<ServiceFolderRead> ServiceFolderReadAhead::take(const QString& pattern) {
    m_readReady.wait();
    const bool usable = !m_taken && pattern == m_pattern && QDir::currentPath() == m_folder;
    // A mismatched pattern or folder uses up the reading too.
    m_taken = true;
    ServiceFolderRead read = std::move(m_read);
    m_read = ServiceFolderRead();
    if (!usable) return std::nullopt;
    return read;
}
