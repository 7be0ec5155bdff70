#include "services/process_limits.h"

#include <gtest/gtest.h>
#include <windows.h>

using quenvo::limitProcessorTimeFromNow;
using quenvo::limitThisProcess;

namespace {

constexpr std::int64_t memoryLimit = std::int64_t(256) << 20;

// Wine takes a job's limits without error but neither keeps nor enforces them: it reads back
// none. Where it runs, only what it does keep is checked.
bool underWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// The limits of the job this process is in.
JOBOBJECT_EXTENDED_LIMIT_INFORMATION ownLimits() {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
    EXPECT_TRUE(QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &info,
                                          sizeof info, nullptr));
    return info;
}

LONGLONG userTime() {
    FILETIME created{};
    FILETIME exited{};
    FILETIME kernel{};
    FILETIME user{};
    EXPECT_TRUE(GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user));
    ULARGE_INTEGER used{};
    used.LowPart = user.dwLowDateTime;
    used.HighPart = user.dwHighDateTime;
    return LONGLONG(used.QuadPart);
}

} // namespace

// Each test runs in a process of its own (gtest_discover_tests), which it limits for good.

TEST(ProcessLimits, MemoryAndCrashes) {
    ASSERT_TRUE(limitThisProcess(memoryLimit));
    BOOL inJob = FALSE;
    ASSERT_TRUE(IsProcessInJob(GetCurrentProcess(), nullptr, &inJob));
    EXPECT_TRUE(inJob);
    EXPECT_TRUE(GetErrorMode() & SEM_NOGPFAULTERRORBOX);
    if (underWine()) return;
    const JOBOBJECT_EXTENDED_LIMIT_INFORMATION info = ownLimits();
    const DWORD flags = info.BasicLimitInformation.LimitFlags;
    EXPECT_TRUE(flags & JOB_OBJECT_LIMIT_PROCESS_MEMORY);
    EXPECT_TRUE(flags & JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION);
    EXPECT_EQ(info.ProcessMemoryLimit, SIZE_T(memoryLimit));
    EXPECT_EQ(
        VirtualAlloc(nullptr, SIZE_T(2 * memoryLimit), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE),
        nullptr);
}

TEST(ProcessLimits, ProcessorTimeCountsFromNowAndCanBeRenewed) {
    ASSERT_TRUE(limitThisProcess(memoryLimit));
    const LONGLONG before = userTime();
    ASSERT_TRUE(limitProcessorTimeFromNow(5));
    ASSERT_TRUE(limitProcessorTimeFromNow(60));
    EXPECT_FALSE(limitProcessorTimeFromNow(0));
    if (underWine()) return;
    const JOBOBJECT_EXTENDED_LIMIT_INFORMATION info = ownLimits();
    EXPECT_TRUE(info.BasicLimitInformation.LimitFlags & JOB_OBJECT_LIMIT_PROCESS_TIME);
    const LONGLONG limit = info.BasicLimitInformation.PerProcessUserTimeLimit.QuadPart;
    EXPECT_GE(limit, before + 60 * 10'000'000LL);
    EXPECT_LE(limit, userTime() + 60 * 10'000'000LL);
    // The memory limit set before stays.
    EXPECT_EQ(info.ProcessMemoryLimit, SIZE_T(memoryLimit));
}
