#pragma once

namespace quenvo::host {

// First thing at start, before any secret is in memory: no dump of this process's memory
// may be written when it crashes. Linux: not dumpable (which also keeps other processes of
// the user from attaching to it) and a core size of 0; Windows: kept out of error reports.
void protectProcessMemory();

} // namespace quenvo::host
