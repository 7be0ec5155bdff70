#pragma once

#include <optional>

namespace quenvo::host {

// Answers `--version` and `--help` (`-h`) on the standard output, before any window exists, and
// returns the exit code; none when the command line asks for neither and the application starts.
std::optional<int> answerCommandLine(int argc, const char *const *argv);

} // namespace quenvo::host
