#include "services/process_limits.h"

#include <windows.h>

namespace quenvo {

namespace {

// The process's own job, which Windows 8 and later allow inside any job the parent is in.
// Its handle stays open: the job lasts as long as the process.
HANDLE ownJob() {
    static const HANDLE job = [] {
        HANDLE created = CreateJobObjectW(nullptr, nullptr);
        if (created && !AssignProcessToJobObject(created, GetCurrentProcess())) {
            CloseHandle(created);
            created = nullptr;
        }
        return created;
    }();
    return job;
}

JOBOBJECT_EXTENDED_LIMIT_INFORMATION limitsOf(HANDLE job) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
    if (!QueryInformationJobObject(job, JobObjectExtendedLimitInformation, &info, sizeof info,
                                   nullptr))
        info = {};
    return info;
}

} // namespace

bool limitThisProcess(std::int64_t memoryBytes) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    HANDLE job = ownJob();
    if (!job) return false;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION info = limitsOf(job);
    // A crash ends the process at once, without an error dialog.
    info.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    if (memoryBytes > 0 && memoryLimitApplies) {
        info.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_PROCESS_MEMORY;
        info.ProcessMemoryLimit = SIZE_T(memoryBytes);
    }
    return SetInformationJobObject(job, JobObjectExtendedLimitInformation, &info, sizeof info);
}

bool limitProcessorTimeFromNow(std::int64_t seconds) {
    HANDLE job = ownJob();
    FILETIME created{};
    FILETIME exited{};
    FILETIME kernel{};
    FILETIME user{};
    if (seconds <= 0 || !job ||
        !GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return false;
    ULARGE_INTEGER used{};
    used.LowPart = user.dwLowDateTime;
    used.HighPart = user.dwHighDateTime;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION info = limitsOf(job);
    info.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_PROCESS_TIME;
    // In units of 100 ns, of time in user mode, where decoding runs.
    info.BasicLimitInformation.PerProcessUserTimeLimit.QuadPart =
        LONGLONG(used.QuadPart) + LONGLONG(seconds) * 10'000'000;
    return SetInformationJobObject(job, JobObjectExtendedLimitInformation, &info, sizeof info);
}

} // namespace quenvo
