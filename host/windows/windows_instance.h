#pragma once

// The Windows side of the single-instance guard and of keeping secrets out of crash dumps, in
// plain Win32 and C++ (no Qt): cross-compiled and tested under wine on every CI run.

#include <windows.h>

#include <string>

namespace quenvo::host::windows {

// The name of this user's instance in this session: "QuenvoAuth-<user SID>-<session id>",
// empty when the system cannot tell the user. It names the guard's mutex (in the session's
// own namespace) and the pipe on which a later start reaches the first.
std::wstring instanceName();

// A named mutex held for as long as the object lives; the first object of a name, in any
// process of the session, holds it.
class InstanceMutex {
public:
    explicit InstanceMutex(const std::wstring &name);
    ~InstanceMutex();
    InstanceMutex(const InstanceMutex &) = delete;
    InstanceMutex &operator=(const InstanceMutex &) = delete;

    // True when no other holder of the name existed: this is the first instance.
    bool first() const { return _first; }

private:
    HANDLE _handle = nullptr;
    bool _first = false;
};

// Lets the process `processId` bring its window to the front, which Windows allows only to the
// process the user started last.
void allowToComeForward(DWORD processId);

// Keeps this process out of Windows Error Reporting, whose reports carry a dump of its memory:
// no fault dialog, and the executable excluded for the current user. The HRESULT of the
// exclusion.
HRESULT keepOutOfErrorReports();

} // namespace quenvo::host::windows
