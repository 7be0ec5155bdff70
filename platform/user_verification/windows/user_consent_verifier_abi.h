/*
 * Declares by hand the COM interfaces, enums and interface IDs needed to ask Windows whether it
 * can verify the user and to request a verification. A verifier interface starts the work and
 * returns an IAsyncOperation; a handler set through put_Completed learns how it ended, and
 * GetResults then yields the enum value. COM calls go by vtable slot, so the order and signatures
 * of the virtual methods are a binary contract: moving, dropping or inserting one sends later
 * calls to the wrong function.
 */
#pragma once

// The parts of Windows.Security.Credentials.UI.UserConsentVerifier that we call, declared from
// the public Windows Runtime ABI: mingw-w64 ships no header for them. The parameterised
// interface IDs are those the Windows Runtime derives from the type signatures (SHA-1 over
// the pinterface namespace and the signature); the tests derive them again.

#include <inspectable.h>
#include <windows.h>

namespace quenvo::platform::windows::abi {

inline constexpr wchar_t userConsentVerifierClass[] =
    L"Windows.Security.Credentials.UI.UserConsentVerifier";

// Arrives as the second argument of Invoke. Only completed means that GetResults has a value to
// give.
enum class AsyncStatus : int { started = 0, completed = 1, canceled = 2, error = 3 };

// Zero is the positive answer, so a zero-initialised variable would read as available. Start from
// another value before asking.
enum class UserConsentVerifierAvailability : int {
    available = 0,
    deviceNotPresent = 1,
    notConfiguredForUser = 2,
    disabledByPolicy = 3,
    deviceBusy = 4,
};

// As with availability, zero means success, so a result variable must not start out zeroed.
enum class UserConsentVerificationResult : int {
    verified = 0,
    deviceNotPresent = 1,
    notConfiguredForUser = 2,
    disabledByPolicy = 3,
    deviceBusy = 4,
    retriesExhausted = 5,
    canceled = 6,
};

// The handler and the operation name each other, so one of them has to be declared ahead.
template<typename Result> struct IAsyncOperation;

// AsyncOperationCompletedHandler<Result>
template<typename Result> struct IAsyncOperationCompletedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(IAsyncOperation<Result> *operation,
                                             AsyncStatus status) = 0;
};

// IAsyncOperation<Result>
template<typename Result> struct IAsyncOperation : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE
    put_Completed(IAsyncOperationCompletedHandler<Result> *handler) = 0;
    // Holds the slot between put_Completed and GetResults. Without it a call to GetResults would
    // land here.
    virtual HRESULT STDMETHODCALLTYPE
    get_Completed(IAsyncOperationCompletedHandler<Result> **handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetResults(Result *results) = 0;
};

// Windows.Security.Credentials.UI.IUserConsentVerifierStatics
struct IUserConsentVerifierStatics : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE
    CheckAvailabilityAsync(IAsyncOperation<UserConsentVerifierAvailability> **operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE RequestVerificationAsync(
        HSTRING message, IAsyncOperation<UserConsentVerificationResult> **operation) = 0;
};

// IUserConsentVerifierInterop (userconsentverifierinterop.h): the request bound to a window,
// for desktop applications, which have no CoreWindow.
struct IUserConsentVerifierInterop : IInspectable {
    // The operation comes back untyped, so the compiler cannot check it: `riid` must be the ID of
    // the interface that `operation` really points to, here iidVerificationOperation.
    virtual HRESULT STDMETHODCALLTYPE RequestVerificationForWindowAsync(HWND appWindow,
                                                                        HSTRING message,
                                                                        REFIID riid,
                                                                        void **operation) = 0;
};

// {AF4F3F91-564C-4DDC-B8B5-973447627C65}
inline constexpr IID iidUserConsentVerifierStatics{
    0xaf4f3f91, 0x564c, 0x4ddc, {0xb8, 0xb5, 0x97, 0x34, 0x47, 0x62, 0x7c, 0x65}};
// {39E050C3-4E74-441A-8DC0-B81104DF949C}
inline constexpr IID iidUserConsentVerifierInterop{
    0x39e050c3, 0x4e74, 0x441a, {0x8d, 0xc0, 0xb8, 0x11, 0x04, 0xdf, 0x94, 0x9c}};
// IAsyncOperation<UserConsentVerifierAvailability>
inline constexpr IID iidAvailabilityOperation{
    0xddd384f3, 0xd818, 0x5d83, {0xab, 0x4b, 0x32, 0x11, 0x9c, 0x28, 0x58, 0x7c}};
// IAsyncOperation<UserConsentVerificationResult>
inline constexpr IID iidVerificationOperation{
    0xfd596ffd, 0x2318, 0x558f, {0x9d, 0xbe, 0xd2, 0x1d, 0xf4, 0x37, 0x64, 0xa5}};
// AsyncOperationCompletedHandler<UserConsentVerifierAvailability>
inline constexpr IID iidAvailabilityCompletedHandler{
    0x28988174, 0xace2, 0x5c15, {0xa0, 0xdf, 0x58, 0x0a, 0x26, 0xd9, 0x42, 0x94}};
// AsyncOperationCompletedHandler<UserConsentVerificationResult>
inline constexpr IID iidVerificationCompletedHandler{
    0x0cffc6c9, 0x4c2b, 0x5cd4, {0xb3, 0x8c, 0x7b, 0x8d, 0xf3, 0xff, 0x5a, 0xfb}};

// The general template has no body, so using a result type without its own specialisation does not
// build, rather than answering with a wrong ID.
template<typename Result> constexpr const IID &completedHandlerIid();
template<> constexpr const IID &completedHandlerIid<UserConsentVerifierAvailability>() {
    return iidAvailabilityCompletedHandler;
}
template<> constexpr const IID &completedHandlerIid<UserConsentVerificationResult>() {
    return iidVerificationCompletedHandler;
}

} // namespace quenvo::platform::windows::abi
