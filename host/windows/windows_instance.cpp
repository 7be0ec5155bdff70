/*
 * Builds a name from the process token's user SID and the session id, holds a mutex under a given
 * name to tell the first holder from later ones, and excludes the running executable from error
 * reports. An empty instanceName() means the user is unknown; callers check for it before using
 * the name.
 */
#include "host/windows/windows_instance.h"

#include <sddl.h>

#include <memory>
#include <vector>

namespace quenvo::host::windows {

namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
struct LocalMemoryFreer {
    void operator()(wchar_t *text) const { LocalFree(text); }
};

std::wstring userSid() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return {};
    const std::unique_ptr<void, HandleCloser> token(raw);
    DWORD size = 0;
    // Asks only for the size: this call fails but reports the bytes needed, as a SID varies in
    // length.
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    if (size == 0) return {};
    std::vector<unsigned char> buffer(size);
    if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) return {};
    // The SID pointer inside points into buffer, which must therefore outlive the conversion
    // below.
    const auto *user = reinterpret_cast<const TOKEN_USER *>(buffer.data());
    wchar_t *text = nullptr;
    if (!ConvertSidToStringSidW(user->User.Sid, &text)) return {};
    const std::unique_ptr<wchar_t, LocalMemoryFreer> owned(text);
    return text;
}

} // namespace

std::wstring instanceName() {
    const std::wstring sid = userSid();
    if (sid.empty()) return {};
    DWORD session = 0;
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &session)) session = 0;
    return L"QuenvoAuth-" + sid + L"-" + std::to_wstring(session);
}

InstanceMutex::InstanceMutex(const std::wstring &name) {
    // The session's own namespace: another session of the same user has its own instance.
    const std::wstring local = L"Local\\" + name;
    _handle = CreateMutexW(nullptr, FALSE, local.c_str());
    // Creating a mutex that already exists also succeeds, and only the last error tells the
    // difference, so it is read before any other call can overwrite it.
    _first = _handle != nullptr && GetLastError() != ERROR_ALREADY_EXISTS;
}

InstanceMutex::~InstanceMutex() {
    if (_handle) CloseHandle(_handle);
}

void allowToComeForward(DWORD processId) {
    AllowSetForegroundWindow(processId);
}

HRESULT keepOutOfErrorReports() {
    SetErrorMode(GetErrorMode() | SEM_NOGPFAULTERRORBOX | SEM_FAILCRITICALERRORS);
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0) return HRESULT_FROM_WIN32(GetLastError());
        // A path that does not fit is cut and its length equals the buffer size, so only a smaller
        // length is complete: 260 units filled with 260 grow to 520.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    // Looked up at run time: mingw-w64's werapi.h does not compile.
    using AddExcludedApplication = HRESULT(WINAPI *)(PCWSTR, BOOL);
    HMODULE wer = LoadLibraryW(L"wer.dll");
    if (!wer) return HRESULT_FROM_WIN32(GetLastError());
    const auto add = reinterpret_cast<AddExcludedApplication>(
        reinterpret_cast<void *>(GetProcAddress(wer, "WerAddExcludedApplication")));
    // FALSE limits the exclusion to the current user.
    const HRESULT result = add ? add(path.c_str(), FALSE) : E_NOTIMPL;
    FreeLibrary(wer);
    return result;
}

} // namespace quenvo::host::windows
