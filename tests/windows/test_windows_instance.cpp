/*
 * Checks the single-instance mutex, the name it is meant for, and the exclusion from Windows error
 * reports. Holding a name across processes is tested by starting this same program again, with the
 * mutex name passed in an environment variable and the answer returned as the exit code. The error
 * report test writes to the user's real registry and removes what it finds there.
 */
#include "host/windows/windows_instance.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace quenvo::host::windows;

namespace {

const wchar_t *const helperVariable = L"QUENVO_TEST_INSTANCE_NAME";

// Runs this test program again with only the helper below, which holds `name` if it can;
// its exit code: 0 when the name was free, 1 when another held it.
DWORD runHelper(const std::wstring &name) {
    // The codes 98 and 99 mark failures of the helper itself, so they cannot be taken for 0 or 1.
    // A child still running after the minute reports 259 (STILL_ACTIVE), which matches neither.
    wchar_t program[MAX_PATH];
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::wstring commandLine =
        L"\"" + std::wstring(program) + L"\" --gtest_filter=InstanceHelper.HoldsTheName";
    // Set before the start because the child inherits a copy of this environment, and removed
    // afterwards so that InstanceHelper skips itself in the parent.
    SetEnvironmentVariableW(helperVariable, name.c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, 0,
                                        nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableW(helperVariable, nullptr);
    if (!started) return 99;
    WaitForSingleObject(process.hProcess, 60'000);
    DWORD code = 98;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

std::wstring uniqueName(const wchar_t *what) {
    return L"QuenvoAuthTest-" + std::to_wstring(GetCurrentProcessId()) + L"-" + what;
}

} // namespace

// Not a test of its own: what runHelper() starts.
TEST(InstanceHelper, HoldsTheName) {
    wchar_t name[256];
    // In an ordinary run the variable is absent and the test is skipped.
    if (GetEnvironmentVariableW(helperVariable, name, 256) == 0) GTEST_SKIP();
    const InstanceMutex mutex(name);
    // Exits at once so that the code is the mutex's answer and not the test framework's. The name
    // is freed when the process ends.
    std::exit(mutex.first() ? 0 : 1);
}

TEST(InstanceName, NamesTheUserAndTheSession) {
    const std::wstring name = instanceName();
    ASSERT_EQ(name.rfind(L"QuenvoAuth-S-1-", 0), 0u) << std::string(name.begin(), name.end());
    DWORD session = 0;
    ASSERT_TRUE(ProcessIdToSessionId(GetCurrentProcessId(), &session));
    const std::wstring suffix = L"-" + std::to_wstring(session);
    // Guards the subtraction below, which would wrap around for a shorter name.
    ASSERT_GT(name.size(), suffix.size());
    EXPECT_EQ(name.substr(name.size() - suffix.size()), suffix);
    EXPECT_EQ(instanceName(), name);
}

TEST(InstanceMutex, OnlyTheFirstHolderIsFirst) {
    const std::wstring name = uniqueName(L"same-process");
    {
        // Ownership is counted per object, not per process: a second object in the same process is
        // not first either.
        const InstanceMutex first(name);
        EXPECT_TRUE(first.first());
        const InstanceMutex second(name);
        EXPECT_FALSE(second.first());
        const InstanceMutex other(uniqueName(L"other"));
        EXPECT_TRUE(other.first());
    }
    // Once every holder is gone, the next one is first again.
    const InstanceMutex again(name);
    EXPECT_TRUE(again.first());
}

TEST(InstanceMutex, ASecondProcessIsNotFirst) {
    const std::wstring name = uniqueName(L"two-processes");
    // Shows that the helper can get the name and that its exit frees it; only then does the 1
    // below prove that this process blocks it.
    EXPECT_EQ(runHelper(name), 0u);
    const InstanceMutex held(name);
    ASSERT_TRUE(held.first());
    EXPECT_EQ(runHelper(name), 1u);
}

TEST(ErrorReports, NoFaultDialogAndExcludedFromReports) {
    const HRESULT excluded = keepOutOfErrorReports();
    EXPECT_EQ(excluded, S_OK);
    EXPECT_NE(GetErrorMode() & SEM_NOGPFAULTERRORBOX, 0u);

    wchar_t program[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
    ASSERT_GT(length, 0u);
    const std::wstring path(program, length);
    const std::wstring file = path.substr(path.find_last_of(L'\\') + 1);
    // Windows keeps the path given under its key; wine keeps the file's name under its own.
    bool found = false;
    for (const wchar_t *keyPath :
         {L"Software\\Microsoft\\Windows\\Windows Error Reporting\\ExcludedApplications",
          L"Software\\Microsoft\\Windows Error Reporting\\ExcludedApplications"}) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) !=
            ERROR_SUCCESS)
            continue;
        for (const std::wstring &value : {path, file}) {
            // Without output buffers the query only tests whether the value exists.
            if (RegQueryValueExW(key, value.c_str(), nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS)
                continue;
            found = true;
            // Leaves no entry for the test program in the user's registry.
            RegDeleteValueW(key, value.c_str());
        }
        RegCloseKey(key);
    }
    EXPECT_TRUE(found);
}
