#include "core/helperthread.h"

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
    (void)cpu;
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
