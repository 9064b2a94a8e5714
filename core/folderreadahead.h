#pragma once
// The start-up folder read on a thread of its own once the first dialer has been painted:
// listing and reading ten thousand phone files takes several times as long as building and
// drawing the windows, so the window is shown first and its list filled once they are read.
#include "core/phonefile.h"

#include <functional>
#include <future>
#include <optional>
#include <thread>

class ServiceFolderReadAhead {
public:
    // Other start-up work for the same thread: before runs ahead of the reading, after with
    // what was read before it can be handed over, last once it can be (take no longer waits
    // for it, and it must not touch the reading). Where no thread can be had, before runs at
    // once on the caller's thread and the others not at all.
    struct Jobs {
        std::function<void()> before;
        std::function<void(const ServiceFolderRead&)> after;
        std::function<void()> last;
    };

    // Starts reading the files matching pattern (no directory part) in the current folder.
    explicit ServiceFolderReadAhead(const QString& pattern, Jobs jobs = {});
    ~ServiceFolderReadAhead();
    ServiceFolderReadAhead(const ServiceFolderReadAhead&) = delete;
    ServiceFolderReadAhead& operator=(const ServiceFolderReadAhead&) = delete;

    // Waits for the reading and hands it over, once, if it is of pattern in what is now the
    // current folder; otherwise nothing, and the caller reads the files itself.
    std::optional<ServiceFolderRead> take(const QString& pattern);
    // Until the thread, with its jobs, is done.
    void wait();
    // Whether take can still hand a reading over: a thread reads, or has read, and nothing
    // took it yet. False at once where no thread could be had.
    bool available() const { return !m_taken; }

private:
    std::promise<void> m_readDone;
    std::future<void> m_readReady = m_readDone.get_future();

    QString m_folder;
    QString m_pattern;
    ServiceFolderRead m_read;
    std::thread m_thread;
    bool m_taken = false;
};
