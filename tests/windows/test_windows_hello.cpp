/*
 * Runs WindowsHello against fakes of the Windows Runtime's consent verifier, so each answer of the
 * system can be staged. WindowsHello is given fakeActivation, which creates a FakeVerifier, whose
 * requests return a FakeOperation that completes on another thread. The fakes take their answers
 * from a Scenario and note in it what they were asked, all through one global pointer that the
 * fixture sets before a test and clears after the last fake object is gone. A separate test at the
 * end recomputes the interface IDs from their signatures.
 */
#include "platform/user_verification/windows/user_consent_verifier_abi.h"
#include "platform/user_verification/windows/windows_hello.h"

#include <bcrypt.h>
#include <gtest/gtest.h>
#include <winstring.h>

#include <atomic>
#include <cstdio>
#include <thread>

using namespace quenvo::platform::windows;
using namespace quenvo::platform::windows::abi;

namespace {

// {AF86E2E0-B12D-4C6A-9C5A-D7AA65101E90}; mingw-w64's libraries lack it.
constexpr IID iidInspectable{
    0xaf86e2e0, 0xb12d, 0x4c6a, {0x9c, 0x5a, 0xd7, 0xaa, 0x65, 0x10, 0x1e, 0x90}};

// What the fake verifier answers and what it was asked.
struct Scenario {
    // A failure code here ends the activation before any object is made.
    HRESULT activation = S_OK;
    AsyncStatus status = AsyncStatus::completed;
    UserConsentVerifierAvailability availability = UserConsentVerifierAvailability::available;
    UserConsentVerificationResult result = UserConsentVerificationResult::verified;

    // From here on filled in by the fakes. A later call overwrites the strings, the window and the
    // ID, so a test sees those of the last one.
    std::wstring classId;
    HWND window = nullptr;
    std::wstring reason;
    IID operationIid{};
    // Atomic because an operation may be released for the last time on its own thread.
    std::atomic<int> liveObjects{0};
};
// The fakes use this even in their destructors, so it has to stay set until the last of them is
// gone.
Scenario *scenario = nullptr;

// The shared COM part of the fakes: it counts references, deletes the object at zero and keeps the
// number of live objects, by which the fixture notices a leak.
template<typename Interface> class RefCounted : public Interface {
public:
    RefCounted() { ++scenario->liveObjects; }
    // Virtual because Release() deletes through this base class.
    virtual ~RefCounted() { --scenario->liveObjects; }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++_references; }
    ULONG STDMETHODCALLTYPE Release() override {
        // Kept in a local, since the member is gone once the object has deleted itself.
        const ULONG left = --_references;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetIids(ULONG *, IID **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTrustLevel(TrustLevel *) override { return E_NOTIMPL; }

private:
    // Starts at 1, the reference of the code that called new.
    std::atomic<ULONG> _references{1};
};

// Completes on a thread of its own, as the system does, after asking the handler for the
// interface the system would use.
template<typename Result> class FakeOperation final : public RefCounted<IAsyncOperation<Result>> {
public:
    FakeOperation(const IID &iid, Result result)
        : _iid(iid)
        , _result(result) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **object) override {
        // The operation's own ID is passed in at construction, as it differs for each Result.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, iidInspectable) ||
            IsEqualIID(iid, _iid)) {
            this->AddRef();
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE
    put_Completed(IAsyncOperationCompletedHandler<Result> *handler) override {
        IAsyncOperationCompletedHandler<Result> *typed = nullptr;
        // A handler that does not know its own parameterised ID is refused at once, and no
        // completion follows.
        if (FAILED(handler->QueryInterface(completedHandlerIid<Result>(),
                                           reinterpret_cast<void **>(&typed))))
            return E_NOINTERFACE;
        // The thread needs its own reference, because the caller may release the operation before
        // it completes. The handler is held in the same way by the QueryInterface above.
        this->AddRef();
        // Read on the calling thread, so the completion reports the status that held when the
        // handler was set.
        const AsyncStatus status = scenario->status;
        std::thread([this, typed, status] {
            // Leaves time for put_Completed to return first, so the caller really has to wait for
            // the completion.
            Sleep(20);
            // Both references are given up after this call, since the handler may still ask the
            // operation for its results.
            typed->Invoke(this, status);
            typed->Release();
            this->Release();
        }).detach();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Completed(IAsyncOperationCompletedHandler<Result> **) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetResults(Result *results) override {
        // Code that ignored the reported status would get an error here instead of a result.
        if (scenario->status != AsyncStatus::completed) return E_UNEXPECTED;
        *results = _result;
        return S_OK;
    }

private:
    IID _iid;
    Result _result;
};

// One object with two interfaces, each with its own table of methods but sharing a single
// reference count.
class FakeVerifier final : public RefCounted<IUserConsentVerifierStatics>,
                           public IUserConsentVerifierInterop {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **object) override {
        // The casts matter: the two interfaces lie at different addresses within the object.
        // IUnknown is answered with the statics pointer whichever interface is asked, as COM
        // requires one identity per object.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, iidInspectable) ||
            IsEqualIID(iid, iidUserConsentVerifierStatics))
            *object = static_cast<IUserConsentVerifierStatics *>(this);
        else if (IsEqualIID(iid, iidUserConsentVerifierInterop))
            *object = static_cast<IUserConsentVerifierInterop *>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        RefCounted::AddRef();
        return S_OK;
    }
    // Repeated here because the second interface brings its own AddRef and Release; this override
    // sends both to the one counter.
    ULONG STDMETHODCALLTYPE AddRef() override { return RefCounted::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return RefCounted::Release(); }
    HRESULT STDMETHODCALLTYPE GetIids(ULONG *, IID **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTrustLevel(TrustLevel *) override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE
    CheckAvailabilityAsync(IAsyncOperation<UserConsentVerifierAvailability> **operation) override {
        *operation = new FakeOperation<UserConsentVerifierAvailability>(iidAvailabilityOperation,
                                                                        scenario->availability);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE
    RequestVerificationAsync(HSTRING, IAsyncOperation<UserConsentVerificationResult> **) override {
        // Desktop applications must use the window-bound request.
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE RequestVerificationForWindowAsync(HWND window, HSTRING message,
                                                                REFIID iid,
                                                                void **operation) override {
        scenario->window = window;
        // Copied, because the string belongs to the caller and may be gone when the test looks at
        // it.
        scenario->reason = WindowsGetStringRawBuffer(message, nullptr);
        scenario->operationIid = iid;
        auto *fake = new FakeOperation<UserConsentVerificationResult>(iidVerificationOperation,
                                                                      scenario->result);
        // On success the count goes from 1 to 2 and the Release below brings it back to 1, the
        // caller's. With an unknown ID it goes from 1 to 0, and the operation deletes itself.
        const HRESULT found = fake->QueryInterface(iid, operation);
        fake->Release();
        return found;
    }
};

// Has the signature of RoGetActivationFactory. The class name is noted first, so it is there even
// when the activation is told to fail.
HRESULT WINAPI fakeActivation(HSTRING classId, REFIID iid, void **factory) {
    scenario->classId = WindowsGetStringRawBuffer(classId, nullptr);
    if (FAILED(scenario->activation)) return scenario->activation;
    auto *verifier = new FakeVerifier;
    const HRESULT found = verifier->QueryInterface(iid, factory);
    verifier->RefCounted::Release();
    return found;
}

class WindowsHelloTest : public ::testing::Test {
protected:
    void SetUp() override { scenario = &current; }
    void TearDown() override {
        // Every object handed out was released once the calls returned and the threads ended.
        for (int i = 0; i < 100 && current.liveObjects.load() != 0; ++i)
            Sleep(10);
        // The loop waits up to 100 * 10 ms, one second against the 20 ms of an operation. A count
        // still above 0 points to a reference that was not released.
        EXPECT_EQ(current.liveObjects.load(), 0);
        // Not before the wait, as the destructors of the fakes still write through this pointer.
        scenario = nullptr;
    }

    Scenario current;
    // Built before SetUp() sets the pointer, so the constructor of WindowsHello must not call the
    // activation function yet.
    WindowsHello hello{&fakeActivation};
};

} // namespace

TEST(WindowsHelloOnWine, WithoutAVerifierNothingIsAvailableOrVerified) {
    // No fake is passed in, so this expects a machine that has no verifier.
    const WindowsHello hello;
    EXPECT_FALSE(hello.isAvailable());
    EXPECT_FALSE(hello.verify(GetDesktopWindow(), L"Odblokuj Quenvo Auth"));
}

TEST_F(WindowsHelloTest, AvailableOnlyWhenTheVerifierSaysSo) {
    const std::pair<UserConsentVerifierAvailability, bool> cases[] = {
        {UserConsentVerifierAvailability::available, true},
        {UserConsentVerifierAvailability::deviceNotPresent, false},
        {UserConsentVerifierAvailability::notConfiguredForUser, false},
        {UserConsentVerifierAvailability::disabledByPolicy, false},
        {UserConsentVerifierAvailability::deviceBusy, false},
    };
    for (const auto &[availability, expected] : cases) {
        current.availability = availability;
        EXPECT_EQ(hello.isAvailable(), expected) << static_cast<int>(availability);
    }
    EXPECT_EQ(current.classId, L"Windows.Security.Credentials.UI.UserConsentVerifier");
}

TEST_F(WindowsHelloTest, VerifiedOnlyForASuccessfulWindowBoundRequest) {
    const std::pair<UserConsentVerificationResult, bool> cases[] = {
        {UserConsentVerificationResult::verified, true},
        {UserConsentVerificationResult::canceled, false},
        {UserConsentVerificationResult::retriesExhausted, false},
        {UserConsentVerificationResult::notConfiguredForUser, false},
        {UserConsentVerificationResult::deviceBusy, false},
    };
    const HWND window = GetDesktopWindow();
    for (const auto &[result, expected] : cases) {
        current.result = result;
        EXPECT_EQ(hello.verify(window, L"Włącz odblokowanie biometrią"), expected)
            << static_cast<int>(result);
    }
    // These hold the values of the last of the five requests.
    EXPECT_EQ(current.window, window);
    EXPECT_EQ(current.reason, L"Włącz odblokowanie biometrią");
    // Checked separately, because the fake operation also answers to IUnknown and IInspectable, so
    // a request with one of those IDs would succeed too.
    EXPECT_TRUE(IsEqualIID(current.operationIid, iidVerificationOperation));
}

TEST_F(WindowsHelloTest, EveryFailureGivesFalse) {
    current.activation = REGDB_E_CLASSNOTREG;
    EXPECT_FALSE(hello.isAvailable());
    EXPECT_FALSE(hello.verify(nullptr, L"Odblokuj Quenvo Auth"));

    // Activation works again and the answers keep their defaults, available and verified, so only
    // the status of the operation can lead to false.
    current.activation = S_OK;
    for (const AsyncStatus status : {AsyncStatus::canceled, AsyncStatus::error}) {
        current.status = status;
        EXPECT_FALSE(hello.isAvailable());
        EXPECT_FALSE(hello.verify(nullptr, L"Odblokuj Quenvo Auth"));
    }
}

TEST_F(WindowsHelloTest, RefusedOnAThreadOfASingleThreadedApartment) {
    // Starts as true, so the false expected below has to come from isAvailable().
    bool available = true;
    // An apartment belongs to a thread, so a separate one leaves the test's own thread as it was.
    // The scenario would answer available, which makes the apartment the only reason to refuse.
    std::thread([&] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        available = hello.isAvailable();
        CoUninitialize();
    }).join();
    EXPECT_FALSE(available);
}

namespace {

// The Windows Runtime's ID of a parameterised interface: a name-based UUID (version 5, SHA-1)
// of its signature in the pinterface namespace.
IID parameterisedIid(const std::string &signature) {
    const unsigned char space[] = {0x11, 0xf4, 0x7a, 0xd5, 0x7b, 0x73, 0x42, 0xc0,
                                   0xab, 0xae, 0x87, 0x8b, 0x1e, 0x16, 0xad, 0xee};
    // The namespace goes in as its 16 raw bytes, in front of the text of the signature.
    std::string input(reinterpret_cast<const char *>(space), sizeof space);
    input += signature;
    unsigned char hash[20] = {};
    BCRYPT_ALG_HANDLE sha1 = nullptr;
    EXPECT_EQ(BCryptOpenAlgorithmProvider(&sha1, BCRYPT_SHA1_ALGORITHM, nullptr, 0), 0);
    EXPECT_EQ(BCryptHash(sha1, nullptr, 0, reinterpret_cast<PUCHAR>(input.data()),
                         static_cast<ULONG>(input.size()), hash, sizeof hash),
              0);
    BCryptCloseAlgorithmProvider(sha1, 0);
    // These two lines put the version and the variant into the hash: a byte of 0xff becomes 0x5f
    // here, for version 5, and 0xbf in the next line.
    hash[6] = static_cast<unsigned char>((hash[6] & 0x0f) | 0x50);
    hash[8] = static_cast<unsigned char>((hash[8] & 0x3f) | 0x80);
    IID iid;
    // The UUID has its high bytes first, so the number fields are put together by shifting;
    // copying the bytes would swap them on a little-endian machine.
    iid.Data1 =
        (static_cast<unsigned long>(hash[0]) << 24) | (hash[1] << 16) | (hash[2] << 8) | hash[3];
    iid.Data2 = static_cast<unsigned short>((hash[4] << 8) | hash[5]);
    iid.Data3 = static_cast<unsigned short>((hash[6] << 8) | hash[7]);
    // Ends at hash[15]; the last 4 of the 20 bytes are not used.
    for (int i = 0; i < 8; ++i)
        iid.Data4[i] = hash[8 + i];
    return iid;
}

} // namespace

TEST(UserConsentVerifierAbi, ParameterisedInterfaceIdsFollowFromTheirSignatures) {
    // A signature is the generic interface's ID followed by its type argument. The two halves are
    // joined below, which is why the enum strings end in two parentheses: the second closes the
    // pinterface opened here.
    const std::string operation = "pinterface({9fc2b0bb-e446-44e2-aa61-9cab8f636af2};";
    const std::string handler = "pinterface({fcdcf02c-e5d8-4478-915a-4d90b74b83a5};";
    const std::string availability =
        "enum(Windows.Security.Credentials.UI.UserConsentVerifierAvailability;i4))";
    const std::string result =
        "enum(Windows.Security.Credentials.UI.UserConsentVerificationResult;i4))";
    EXPECT_TRUE(IsEqualIID(parameterisedIid(operation + availability), iidAvailabilityOperation));
    EXPECT_TRUE(IsEqualIID(parameterisedIid(operation + result), iidVerificationOperation));
    EXPECT_TRUE(
        IsEqualIID(parameterisedIid(handler + availability), iidAvailabilityCompletedHandler));
    EXPECT_TRUE(IsEqualIID(parameterisedIid(handler + result), iidVerificationCompletedHandler));
}
