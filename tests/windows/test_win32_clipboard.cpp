/*
 * Exercises win32_clipboard on the system's real clipboard: the tests put a code there, then read
 * it back through the module and directly through Win32. The direct reads look at the extra
 * formats that go along with a secret, which text() does not return. The clipboard is shared with
 * the other programs of the session, so the tests replace what was there, and a copy made
 * elsewhere at the same moment can disturb them.
 */
#include "services/windows/win32_clipboard.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace clipboard = quenvo::win32_clipboard;

namespace {

// The bytes of the clipboard's `format` (registered under `name`), none when it is absent.
std::optional<std::vector<unsigned char>> formatBytes(const wchar_t *name) {
    // Registering a name that is already known returns the existing number, so this finds a format
    // that other code registered.
    const UINT format = RegisterClipboardFormatW(name);
    if (format == 0 || !OpenClipboard(nullptr)) return std::nullopt;
    std::optional<std::vector<unsigned char>> bytes;
    if (HANDLE data = GetClipboardData(format)) {
        // The handle stays the clipboard's own: it is locked and copied, not freed.
        const auto *start = static_cast<const unsigned char *>(GlobalLock(data));
        if (start) {
            bytes.emplace(start, start + GlobalSize(data));
            GlobalUnlock(data);
        }
    }
    // Reached with or without data, since an open clipboard shuts out other programs.
    CloseClipboard();
    return bytes;
}

std::optional<DWORD> dwordFormat(const wchar_t *name) {
    const std::optional<std::vector<unsigned char>> bytes = formatBytes(name);
    // Not an exact comparison, because GlobalSize may report more than was asked for.
    if (!bytes || bytes->size() < sizeof(DWORD)) return std::nullopt;
    DWORD value = 0;
    std::memcpy(&value, bytes->data(), sizeof value);
    return value;
}

// What another program puts there: plain text only.
void otherProgramCopies(const std::wstring &text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // Includes the terminating null: the 10 characters of "inny tekst" take (10 + 1) * 2 = 22
    // bytes.
    const std::size_t size = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(memory), text.c_str(), size);
    GlobalUnlock(memory);
    // From here on the memory belongs to the system and must not be freed.
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
}

} // namespace

TEST(Win32Clipboard, CodeGoesWithTheFormatsThatKeepItOutOfHistory) {
    ASSERT_TRUE(clipboard::setSecretText(L"287082"));
    EXPECT_EQ(clipboard::text(), std::wstring(L"287082"));
    // The format has to be present with the value 0; a missing one gives nullopt and fails the
    // comparison.
    EXPECT_EQ(dwordFormat(L"CanIncludeInClipboardHistory"), DWORD(0));
    EXPECT_EQ(dwordFormat(L"CanUploadToCloudClipboard"), DWORD(0));
    // For this format its presence is checked, not its contents.
    EXPECT_TRUE(formatBytes(L"ExcludeClipboardContentFromMonitorProcessing").has_value());
}

TEST(Win32Clipboard, OwnedByAWindowOfTheApplication) {
    ASSERT_TRUE(clipboard::setSecretText(L"654321"));
    HWND owner = GetClipboardOwner();
    // The owner would be null if the clipboard had been opened without a window and then emptied.
    ASSERT_NE(owner, nullptr);
    DWORD process = 0;
    GetWindowThreadProcessId(owner, &process);
    EXPECT_EQ(process, GetCurrentProcessId());
}

TEST(Win32Clipboard, ReplacesWhatWasThereAndClearsWithEmptyText) {
    otherProgramCopies(L"hasło do poczty");
    // Shows that a plain copy brings no such format, so the one found at the end comes from
    // setSecretText().
    EXPECT_FALSE(formatBytes(L"CanIncludeInClipboardHistory").has_value());
    ASSERT_TRUE(clipboard::setSecretText(L"12345678"));
    EXPECT_EQ(clipboard::text(), std::wstring(L"12345678"));
    ASSERT_TRUE(clipboard::setSecretText(L""));
    // Clearing leaves an empty text on the clipboard, not an empty clipboard, and the formats go
    // with it.
    EXPECT_EQ(clipboard::text(), std::wstring());
    EXPECT_EQ(dwordFormat(L"CanIncludeInClipboardHistory"), DWORD(0));
}

TEST(Win32Clipboard, SequenceNumberMovesWithAnotherProgramsCopy) {
    ASSERT_TRUE(clipboard::setSecretText(L"111111"));
    // Taken after our own copy, so a different number later means that someone has changed the
    // clipboard since.
    const std::uint32_t ours = clipboard::sequenceNumber();
    otherProgramCopies(L"inny tekst");
    EXPECT_NE(clipboard::sequenceNumber(), ours);
    EXPECT_EQ(clipboard::text(), std::wstring(L"inny tekst"));
}
