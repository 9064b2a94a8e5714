/*
 * Ignores SIGXFSZ for the whole process on Unix; elsewhere the call does nothing.
 */
#include "platform/programsignals.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

void InstallProgramSignals() {
#ifdef Q_OS_UNIX
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
#endif
}
