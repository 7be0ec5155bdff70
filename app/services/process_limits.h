#pragma once

#include <cstdint>

// Limits the QR decoder's own process sets on itself, before it reads a byte of a picture:
// plain C++ and system calls, so that the Windows part builds and is tested without Qt.
namespace quenvo {

// The address sanitizer reserves terabytes of address space for itself, so a limit on it
// would stop a sanitized build at once: there the memory limit is left out.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool memoryLimitApplies = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool memoryLimitApplies = false;
#else
inline constexpr bool memoryLimitApplies = true;
#endif
#else
inline constexpr bool memoryLimitApplies = true;
#endif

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
