#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The Windows clipboard for one-time codes, in plain Win32 so that it builds and is tested
// without Qt.
namespace quenvo::win32_clipboard {

// Puts `text` on the clipboard, in place of what it held, with the formats that keep it out
// of the clipboard history (Win+V), off other devices (the cloud clipboard) and away from
// programs that monitor the clipboard. False when the clipboard could not be opened or
// written (another program may hold it open).
bool setSecretText(const std::wstring &text);

// The clipboard's text; none when it holds none or cannot be opened.
std::optional<std::wstring> text();

// Changes with every write to the clipboard, by any program.
std::uint32_t sequenceNumber();

} // namespace quenvo::win32_clipboard
