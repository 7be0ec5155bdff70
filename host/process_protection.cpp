#include "host/process_protection.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include "host/windows/windows_instance.h"
#elif defined(Q_OS_LINUX)
#include <sys/prctl.h>
#include <sys/resource.h>
#endif

namespace quenvo::host {

void protectProcessMemory() {
#ifdef Q_OS_WIN
    windows::keepOutOfErrorReports();
#elif defined(Q_OS_LINUX)
    // Both: a handler the kernel pipes core dumps to (systemd-coredump) is not held to the
    // size limit.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
#endif
}

} // namespace quenvo::host
