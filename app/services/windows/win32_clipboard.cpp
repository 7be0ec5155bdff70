#include "services/windows/win32_clipboard.h"

#include <windows.h>

#include <cstring>

namespace quenvo::win32_clipboard {

namespace {

// The clipboard's owner while it holds a code: opened without a window, the clipboard would
// have no owner after EmptyClipboard, and Windows then refuses SetClipboardData. A message-only
// window of the calling (UI) thread, made once.
HWND ownerWindow() {
    static HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                         GetModuleHandleW(nullptr), nullptr);
    return window;
}

// Another program may hold the clipboard open for a moment.
bool openClipboard() {
    HWND owner = ownerWindow();
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (OpenClipboard(owner)) return true;
        Sleep(10);
    }
    return false;
}

struct ClipboardClose {
    ~ClipboardClose() { CloseClipboard(); }
};

HGLOBAL globalCopy(const void *data, std::size_t size) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!memory) return nullptr;
    void *target = GlobalLock(memory);
    if (!target) {
        GlobalFree(memory);
        return nullptr;
    }
    std::memcpy(target, data, size);
    GlobalUnlock(memory);
    return memory;
}

// The clipboard owns `memory` once SetClipboardData succeeds; until then it is ours.
bool put(UINT format, HGLOBAL memory) {
    if (!memory) return false;
    if (SetClipboardData(format, memory)) return true;
    GlobalFree(memory);
    return false;
}

// A registered format whose DWORD value 0 says "no" to the system's own copies.
bool putNo(const wchar_t *name) {
    const UINT format = RegisterClipboardFormatW(name);
    const DWORD no = 0;
    return format != 0 && put(format, globalCopy(&no, sizeof no));
}

} // namespace

bool setSecretText(const std::wstring &text) {
    if (!openClipboard()) return false;
    const ClipboardClose closing;
    if (!EmptyClipboard()) return false;
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    if (!put(CF_UNICODETEXT, globalCopy(text.c_str(), bytes))) return false;
    // Its presence alone tells clipboard monitors to leave the content alone.
    const UINT exclude = RegisterClipboardFormatW(L"ExcludeClipboardContentFromMonitorProcessing");
    const char nothing = 0;
    if (exclude == 0 || !put(exclude, globalCopy(&nothing, sizeof nothing))) return false;
    return putNo(L"CanIncludeInClipboardHistory") && putNo(L"CanUploadToCloudClipboard");
}

std::optional<std::wstring> text() {
    if (!openClipboard()) return std::nullopt;
    const ClipboardClose closing;
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    if (!data) return std::nullopt;
    const auto *chars = static_cast<const wchar_t *>(GlobalLock(data));
    if (!chars) return std::nullopt;
    const std::size_t capacity = GlobalSize(data) / sizeof(wchar_t);
    std::size_t length = 0;
    while (length < capacity && chars[length] != L'\0')
        ++length;
    std::wstring result(chars, length);
    GlobalUnlock(data);
    return result;
}

std::uint32_t sequenceNumber() {
    return GetClipboardSequenceNumber();
}

} // namespace quenvo::win32_clipboard
