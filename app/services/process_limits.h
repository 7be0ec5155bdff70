#pragma once

#include <cstdint>

// Limits the QR decoder's own process sets on itself, before it reads a byte of a picture:
// plain C++ and system calls, so that the Windows part builds and is tested without Qt.
namespace quenvo {

// Limits the calling process for the rest of its life to `memoryBytes` (address space on
// Linux, committed memory on Windows; 0: no limit). A crash leaves no core (it would hold the
// picture, and a code's secret in it) and shows no error dialog; on Linux the process ends
// with its parent. False when the system refused one of them.
bool limitThisProcess(std::int64_t memoryBytes);

// The system ends the process once it has used `seconds` more processor time than it has
// until now, so that it cannot go on decoding after its parent is gone. Called again, it
// replaces the limit.
bool limitProcessorTimeFromNow(std::int64_t seconds);

} // namespace quenvo
