/*
 * Turns the asynchronous Windows Runtime verifier into blocking calls that answer true or false.
 * Both public queries take the same path: join the apartment, get the verifier's factory through
 * the activation function, start an operation and block in awaitResult until CompletionWaiter's
 * event is set by whichever thread the system uses. The apartment is declared first in each, so
 * the interface pointers and strings declared after it are released before the thread leaves it.
 */
#include "windows_hello.h"

#include "user_consent_verifier_abi.h"

#include <roapi.h>
#include <winstring.h>

#include <atomic>

namespace quenvo::platform::windows {

namespace {

using namespace abi;

// The system may answer on any thread; an agile handler needs no marshalling back.
// {94EA2B94-E9CC-49E0-C0FF-EE64CA8F5B90}
constexpr IID iidAgileObject{
    0x94ea2b94, 0xe9cc, 0x49e0, {0xc0, 0xff, 0xee, 0x64, 0xca, 0x8f, 0x5b, 0x90}};

// The availability check answers at once on real systems; a verifier that never does must not
// hold the caller for ever. A verification waits as long as the user does.
constexpr DWORD availabilityTimeoutMs = 30'000;

// Owns one COM reference, taken over from the call that filled it, hence no AddRef here. out() and
// outVoid() expose the slot without releasing what it holds, so pass them only while the pointer
// is empty.
template<typename Interface> class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() {
        if (_pointer) _pointer->Release();
    }
    ComPtr(const ComPtr &) = delete;
    ComPtr &operator=(const ComPtr &) = delete;

    Interface *get() const { return _pointer; }
    Interface *operator->() const { return _pointer; }
    Interface **out() { return &_pointer; }
    void **outVoid() { return reinterpret_cast<void **>(&_pointer); }
    explicit operator bool() const { return _pointer != nullptr; }

private:
    Interface *_pointer = nullptr;
};

class String {
public:
    explicit String(const std::wstring &text) {
        if (FAILED(WindowsCreateString(text.c_str(), static_cast<UINT32>(text.size()), &_value)))
            _value = nullptr;
        // The Runtime represents an empty string as a null HSTRING, so null is a failure only when
        // there was text to copy.
        _ok = _value != nullptr || text.empty();
    }
    // Deleting a null HSTRING is allowed, so this needs no check.
    ~String() { WindowsDeleteString(_value); }
    String(const String &) = delete;
    String &operator=(const String &) = delete;

    HSTRING get() const { return _value; }
    bool ok() const { return _ok; }

private:
    HSTRING _value = nullptr;
    bool _ok = false;
};

// Joins the thread to the multithreaded apartment for one call.
class Apartment {
public:
    Apartment()
        : _result(RoInitialize(RO_INIT_MULTITHREADED)) {}
    ~Apartment() {
        // A thread already in this kind of apartment gets S_FALSE, which counts as success and
        // must be balanced too. A thread in a single-threaded one gets an error, and must not be
        // uninitialised here.
        if (SUCCEEDED(_result)) RoUninitialize();
    }
    Apartment(const Apartment &) = delete;
    Apartment &operator=(const Apartment &) = delete;

    bool ok() const { return SUCCEEDED(_result); }

private:
    HRESULT _result;
};

// Bridges the completion callback to a waiting thread. It lives on the heap with a reference count
// because the system may still call Invoke after a wait has timed out; the private constructor and
// destructor keep it off the stack.
template<typename Result>
class CompletionWaiter final : public IAsyncOperationCompletedHandler<Result> {
public:
    static CompletionWaiter *create() {
        auto *waiter = new CompletionWaiter;
        // Without an event nothing could ever wake the waiter, so creation fails instead.
        if (!waiter->_done) {
            delete waiter;
            return nullptr;
        }
        return waiter;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **object) override {
        if (!object) return E_POINTER;
        // IAgileObject adds no methods to IUnknown, so the same pointer can answer for all three
        // IDs.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, iidAgileObject) ||
            IsEqualIID(iid, completedHandlerIid<Result>())) {
            AddRef();
            *object = static_cast<IAsyncOperationCompletedHandler<Result> *>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++_references; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --_references;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Invoke(IAsyncOperation<Result> *, AsyncStatus status) override {
        // The status is stored before the event is set, so that the woken thread never reads the
        // initial started value.
        _status = status;
        SetEvent(_done);
        return S_OK;
    }

    // True when the operation finished as completed within `timeoutMs`.
    bool wait(DWORD timeoutMs) const {
        return WaitForSingleObject(_done, timeoutMs) == WAIT_OBJECT_0 &&
               _status.load() == AsyncStatus::completed;
    }

private:
    // A manual-reset event, initially unset: once signalled it stays so, and a completion that
    // comes before wait() begins is not lost.
    CompletionWaiter()
        : _done(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~CompletionWaiter() {
        if (_done) CloseHandle(_done);
    }

    std::atomic<ULONG> _references{1};
    std::atomic<AsyncStatus> _status{AsyncStatus::started};
    HANDLE _done;
};

// The operation's result, or false when it fails, is cancelled or does not finish in time.
template<typename Result>
bool awaitResult(IAsyncOperation<Result> &operation, DWORD timeoutMs, Result &result) {
    auto *waiter = CompletionWaiter<Result>::create();
    if (!waiter) return false;
    // Waiting only after a successful registration matters: with an INFINITE timeout, a handler
    // that was never registered would block the thread for good.
    bool finished = SUCCEEDED(operation.put_Completed(waiter)) && waiter->wait(timeoutMs);
    // Drops only our own reference. After a timeout the operation still holds its own, so a late
    // Invoke finds a live object.
    waiter->Release();
    return finished && SUCCEEDED(operation.GetResults(&result));
}

template<typename Interface>
bool activate(ActivationFunction function, const IID &iid, ComPtr<Interface> &factory) {
    const String classId(userConsentVerifierClass);
    if (!classId.ok()) return false;
    // Success with a null factory is also refused, since the callers dereference it without a
    // further check.
    return SUCCEEDED(function(classId.get(), iid, factory.outVoid())) && factory;
}

// Gives RoGetActivationFactory the exact type of ActivationFunction, so that the constructor can
// use it as the default.
HRESULT WINAPI systemActivation(HSTRING classId, REFIID iid, void **factory) {
    return RoGetActivationFactory(classId, iid, factory);
}

} // namespace

WindowsHello::WindowsHello(ActivationFunction activate)
    : _activate(activate ? activate : &systemActivation) {}

bool WindowsHello::isAvailable() const {
    const Apartment apartment;
    if (!apartment.ok()) return false;
    ComPtr<IUserConsentVerifierStatics> verifier;
    if (!activate(_activate, iidUserConsentVerifierStatics, verifier)) return false;
    ComPtr<IAsyncOperation<UserConsentVerifierAvailability>> operation;
    if (FAILED(verifier->CheckAvailabilityAsync(operation.out())) || !operation) return false;
    // Starts from a negative answer, so that only a value written by GetResults can make this
    // true.
    auto availability = UserConsentVerifierAvailability::deviceNotPresent;
    return awaitResult(*operation.get(), availabilityTimeoutMs, availability) &&
           availability == UserConsentVerifierAvailability::available;
}

bool WindowsHello::verify(HWND window, const std::wstring &reason) const {
    const Apartment apartment;
    if (!apartment.ok()) return false;
    ComPtr<IUserConsentVerifierInterop> verifier;
    if (!activate(_activate, iidUserConsentVerifierInterop, verifier)) return false;
    const String message(reason);
    if (!message.ok()) return false;
    ComPtr<IAsyncOperation<UserConsentVerificationResult>> operation;
    // The ID passed here must match the type of `operation`, which is filled through an untyped
    // pointer.
    if (FAILED(verifier->RequestVerificationForWindowAsync(
            window, message.get(), iidVerificationOperation, operation.outVoid())) ||
        !operation)
        return false;
    // Starts as canceled because verified is zero and must come only from the system.
    auto result = UserConsentVerificationResult::canceled;
    return awaitResult(*operation.get(), INFINITE, result) &&
           result == UserConsentVerificationResult::verified;
}

} // namespace quenvo::platform::windows
