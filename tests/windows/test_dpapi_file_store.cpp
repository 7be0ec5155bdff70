/*
 * Checks DpapiFileStore, a key-value store kept in one DPAPI-protected file, on real files in a
 * scratch folder. The tests write through the store, then read, replace or spoil the file directly
 * and see how the store answers. They hold it to three rules: values come back unchanged but
 * cannot be read in the raw file, a failed or interrupted write leaves the previous file whole,
 * and a file that cannot be understood raises StoreError instead of passing for an empty store.
 */
#include "platform/secure_storage/windows/dpapi_file_store.h"

#include <dpapi.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

using quenvo::platform::windows::DpapiFileStore;
using quenvo::platform::windows::StoreError;
using quenvo::platform::windows::StoreFailure;

namespace {

// Only makes up a name from the process ID and the tick count; creating the folder is left to the
// store's first write. GetTempPathW ends its path with a backslash, so none is added.
std::wstring scratchFolder() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"quenvo-store-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(GetTickCount64());
}

// A file that cannot be opened gives an empty string, so a comparison with earlier, non-empty
// bytes also fails when the file is gone.
std::string fileBytes(const std::wstring &path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void putFile(const std::wstring &path, const std::string &bytes) {
    std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
    out << bytes;
}

// True for folders as well as files.
bool exists(const std::wstring &path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// With `entropy`, the blob opens only with the same entropy: as foreign to the store as one
// protected by another user or on another machine.
std::string protect(const std::string &plain, const char *entropy = nullptr) {
    DATA_BLOB in{static_cast<DWORD>(plain.size()),
                 reinterpret_cast<BYTE *>(const_cast<char *>(plain.data()))};
    DATA_BLOB extra{entropy ? static_cast<DWORD>(std::strlen(entropy)) : 0,
                    reinterpret_cast<BYTE *>(const_cast<char *>(entropy))};
    DATA_BLOB out{};
    EXPECT_TRUE(
        CryptProtectData(&in, nullptr, entropy ? &extra : nullptr, nullptr, nullptr, 0, &out));
    // The output buffer is allocated by DPAPI and must go back through LocalFree, so the bytes are
    // copied out first.
    std::string blob(reinterpret_cast<const char *>(out.pbData), out.cbData);
    LocalFree(out.pbData);
    return blob;
}

// Returns the kind of StoreError the operation throws; other exceptions pass through to the test
// framework. When nothing is thrown the test is already marked as failed, and the value returned
// then just fills the gap.
StoreFailure failureOf(const std::function<void()> &operation) {
    try {
        operation();
    } catch (const StoreError &error) {
        EXPECT_FALSE(std::string(error.what()).empty());
        return error.failure();
    }
    ADD_FAILURE() << "no StoreError";
    return StoreFailure::io;
}

// Writes the first half of a new file, then reports a full disk.
class FullDiskStore : public DpapiFileStore {
public:
    using DpapiFileStore::DpapiFileStore;

protected:
    bool writeFile(HANDLE file, std::string_view data) override {
        // The half is really written, so a partial file is on the disk when the failure is
        // reported.
        DpapiFileStore::writeFile(file, data.substr(0, data.size() / 2));
        // Set after the real write, which may change the last error itself. The test expects this
        // code back from systemError().
        SetLastError(ERROR_DISK_FULL);
        return false;
    }
};

class DpapiFileStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = scratchFolder();
        // Neither folder exists yet, so the first write has to create two levels.
        path = folder + L"\\nested\\store.dat";
    }
    void TearDown() override {
        // Files go before folders and the inner folder before the outer, because RemoveDirectoryW
        // removes only empty ones. Deleting a file that is not there fails, and that result is
        // ignored.
        for (const wchar_t *suffix : {L"", L".new", L".lock"})
            DeleteFileW((path + suffix).c_str());
        RemoveDirectoryW((folder + L"\\nested").c_str());
        RemoveDirectoryW(folder.c_str());
    }

    std::wstring folder;
    std::wstring path;
};

} // namespace

TEST_F(DpapiFileStoreTest, FirstStartReadsNoneAndCreatesNothing) {
    DpapiFileStore store(path);
    EXPECT_EQ(store.read("accounts.v1"), std::nullopt);
    // Removing from a store that has no file is no error, and must not create one either.
    store.remove("lock.failures.v1");
    store.removeAll();
    // Checking the outermost folder also catches a stray lock file or an empty subfolder.
    EXPECT_FALSE(exists(folder));
}

TEST_F(DpapiFileStoreTest, ValuesRoundTripProtectedAndAreReadAfreshEachTime) {
    const std::string accounts = R"([{"issuer":"Bank Śląski","name":"zażółć@gęślą.pl"}])";
    DpapiFileStore store(path);
    store.write("accounts.v1", accounts);
    store.write("lock.biometrics.v1", "false");
    store.write("lock.autolock.v1", "");
    store.write("lock.biometrics.v1", "true");

    EXPECT_EQ(store.read("accounts.v1"), accounts);
    EXPECT_EQ(store.read("lock.biometrics.v1"), "true");
    // An empty value is not a missing one: this key gives "", the unwritten key below gives
    // nullopt.
    EXPECT_EQ(store.read("lock.autolock.v1"), "");
    EXPECT_EQ(store.read("lock.pin.v1"), std::nullopt);

    // Another instance (a second window, the next run) sees the same file, no cache between.
    DpapiFileStore other(path);
    other.write("lock.pin.v1", "{}");
    EXPECT_EQ(store.read("lock.pin.v1"), "{}");

    const std::string bytes = fileBytes(path);
    // Neither the value nor, below, the key may stand in the file in clear text.
    EXPECT_EQ(bytes.find("Bank"), std::string::npos);
    EXPECT_EQ(bytes.find("accounts.v1"), std::string::npos);
    EXPECT_FALSE(exists(path + L".new"));
}

TEST_F(DpapiFileStoreTest, RemoveAndRemoveAll) {
    DpapiFileStore store(path);
    store.write("lock.failures.v1", R"({"count":1})");
    store.write("accounts.v1", "[]");
    store.remove("lock.failures.v1");
    // Removing a key that is already gone is allowed and leaves the other keys alone.
    store.remove("lock.failures.v1");
    EXPECT_EQ(store.read("lock.failures.v1"), std::nullopt);
    EXPECT_EQ(store.read("accounts.v1"), "[]");

    // Erasing everything has to take this leftover along, or part of an interrupted write would
    // outlive it.
    putFile(path + L".new", "left by a crash");
    store.removeAll();
    EXPECT_FALSE(exists(path));
    EXPECT_FALSE(exists(path + L".new"));
    EXPECT_EQ(store.read("accounts.v1"), std::nullopt);
    store.write("accounts.v1", "[1]");
    EXPECT_EQ(store.read("accounts.v1"), "[1]");
}

TEST_F(DpapiFileStoreTest, WriteThatFailsHalfWayLeavesThePreviousFileWhole) {
    DpapiFileStore(path).write("accounts.v1", "[old]");
    const std::string before = fileBytes(path);

    FullDiskStore store(path);
    try {
        // Far larger than the old value, so a store that wrote over the file in place could not
        // leave the same bytes behind.
        store.write("accounts.v1", std::string(100000, 'x'));
        FAIL() << "the write succeeded";
    } catch (const StoreError &error) {
        EXPECT_EQ(error.failure(), StoreFailure::io);
        EXPECT_EQ(error.systemError(), static_cast<DWORD>(ERROR_DISK_FULL));
        // The text, Polish for "no space on the disk", has to name the cause as well as the code.
        EXPECT_NE(std::string(error.what()).find("brak miejsca na dysku"), std::string::npos);
    }
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_FALSE(exists(path + L".new"));
    EXPECT_EQ(store.read("accounts.v1"), "[old]");
}

TEST_F(DpapiFileStoreTest, NewFileLeftByACrashIsIgnoredAndReplaced) {
    DpapiFileStore store(path);
    store.write("accounts.v1", "[old]");
    // It starts like a store but cannot be opened, so a read that picked it up would throw instead
    // of returning the old value.
    putFile(path + L".new", "QVSTORE1 half a blob");
    EXPECT_EQ(store.read("accounts.v1"), "[old]");
    store.write("accounts.v1", "[new]");
    EXPECT_EQ(store.read("accounts.v1"), "[new]");
    EXPECT_FALSE(exists(path + L".new"));
}

TEST_F(DpapiFileStoreTest, FileThatDoesNotUnprotectIsRefusedNeverEmpty) {
    DpapiFileStore store(path);
    // This write also creates the folders, which putFile() does not do.
    store.write("accounts.v1", "[1]");
    // Apart from the entropy this is a well-formed empty store: the last test file below has the
    // same contents and reads as empty. The explicit length of 8 keeps the zero bytes, at which a
    // plain C string would end.
    const std::string bytes =
        "QVSTORE1" + protect(std::string("QVS1\x00\x00\x00\x00", 8), "another user");
    putFile(path, bytes);

    EXPECT_EQ(failureOf([&] { store.read("accounts.v1"); }), StoreFailure::foreignData);
    // A key that was not written must fail too; nullopt would claim that the file was read.
    EXPECT_EQ(failureOf([&] { store.read("lock.pin.v1"); }), StoreFailure::foreignData);
    // Nothing overwrites it with a store that would then look empty…
    EXPECT_EQ(failureOf([&] { store.write("lock.pin.v1", "{}"); }), StoreFailure::foreignData);
    EXPECT_EQ(failureOf([&] { store.remove("accounts.v1"); }), StoreFailure::foreignData);
    EXPECT_EQ(fileBytes(path), bytes);
    // …but erasing all data still starts afresh.
    store.removeAll();
    EXPECT_EQ(store.read("accounts.v1"), std::nullopt);
}

TEST_F(DpapiFileStoreTest, FileThatIsNotAStoreIsDamaged) {
    DpapiFileStore store(path);
    store.write("accounts.v1", "[1]");
    // Each entry breaks another layer: an empty file, no outer marker, a body that stops after its
    // marker, an entry cut short, bytes left over after zero entries, and a wrong inner marker. In
    // the one cut short, the 15 bytes are the 4 of the marker, a count of 1, a length of 5, and
    // then just the 3 bytes of "key".
    const std::string cases[] = {
        "",
        "not a store at all",
        "QVSTORE1" + protect("QVS1"),
        "QVSTORE1" + protect(std::string("QVS1\x01\x00\x00\x00\x05\x00\x00\x00key", 15)),
        "QVSTORE1" + protect(std::string("QVS1\x00\x00\x00\x00trailing", 16)),
        "QVSTORE1" + protect(std::string("XXXX\x00\x00\x00\x00", 8)),
    };
    // These blobs are made without entropy and do unprotect, so the answer is damaged and not
    // foreignData.
    for (const auto &bytes : cases) {
        putFile(path, bytes);
        EXPECT_EQ(failureOf([&] { store.read("accounts.v1"); }), StoreFailure::damaged)
            << "file of " << bytes.size() << " bytes";
    }
    // The counterpart: built in the same way but with a correct body, the file reads as an empty
    // store. The cases above therefore fail for their contents, not for how the test makes them.
    putFile(path, "QVSTORE1" + protect(std::string("QVS1\x00\x00\x00\x00", 8)));
    EXPECT_EQ(store.read("accounts.v1"), std::nullopt);
}

TEST_F(DpapiFileStoreTest, DefaultPathIsInTheUsersLocalAppData) {
    const std::wstring defaultPath = DpapiFileStore::defaultPath();
    EXPECT_TRUE(defaultPath.ends_with(L"\\Quenvo\\Quenvo Auth\\store.dat"));
    // The ending alone would also match if the folder part came back empty; the drive shows that
    // the path is absolute.
    EXPECT_NE(defaultPath.find(L":\\"), std::wstring::npos);
}
