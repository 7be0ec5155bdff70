#include "services/process_limits.h"

#include <sys/resource.h>

#include <csignal>

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace quenvo {

namespace {

bool cap(int resource, rlim_t soft, rlim_t hard) {
    const rlimit limit{soft, hard};
    return setrlimit(resource, &limit) == 0;
}

} // namespace

bool limitThisProcess(std::int64_t memoryBytes) {
    bool applied = cap(RLIMIT_CORE, 0, 0);
    if (memoryBytes > 0 && memoryLimitApplies) {
        const auto bytes = rlim_t(memoryBytes);
        applied = cap(RLIMIT_AS, bytes, bytes) && applied;
    }
#ifdef __linux__
    applied = prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && applied;
#endif
    return applied;
}

bool limitProcessorTimeFromNow(std::int64_t seconds) {
    rusage used{};
    rlimit current{};
    if (seconds <= 0 || getrusage(RUSAGE_SELF, &used) != 0 || getrlimit(RLIMIT_CPU, &current) != 0)
        return false;
    // Whole seconds, rounded up, of what was used so far.
    const auto limit = rlim_t(used.ru_utime.tv_sec + used.ru_stime.tv_sec + 1 + seconds);
    if (current.rlim_max != RLIM_INFINITY && limit > current.rlim_max) return false;
    // SIGXCPU at the soft limit ends the process. The hard limit stays, so that a later call
    // may raise the soft one again.
    return cap(RLIMIT_CPU, limit, current.rlim_max);
}

} // namespace quenvo
