#pragma once

// Plain Win32 and C++, no Qt: cross-compiled and tested under wine on every CI run.

#include <hstring.h>
#include <windows.h>

#include <string>

namespace quenvo::platform::windows {

// RoGetActivationFactory's shape, so that tests can hand in a class of their own.
using ActivationFunction = HRESULT(WINAPI *)(HSTRING classId, REFIID iid, void **factory);

// Windows Hello through the Windows Runtime's UserConsentVerifier. Each call blocks until the
// system answers (a verification as long as the user takes), so call it off the UI thread. It
// joins the calling thread to the multithreaded apartment for the call; a thread already in a
// single-threaded apartment gets false, since waiting there could deadlock. Every failure,
// the class being absent included, gives false.
class WindowsHello {
public:
    // `activate` defaults to RoGetActivationFactory from combase.
    explicit WindowsHello(ActivationFunction activate = nullptr);

    // Whether the device supports user verification: the verifier answers "available".
    bool isAvailable() const;
    // Shows the system prompt owned by `window` with `reason` and waits for its answer. True
    // only for a successful verification.
    bool verify(HWND window, const std::wstring &reason) const;

private:
    ActivationFunction _activate;
};

} // namespace quenvo::platform::windows
