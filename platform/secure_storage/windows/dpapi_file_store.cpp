/*
 * Keeps keys and their secret values in one file, which Windows DPAPI protects as a whole. A
 * single entry cannot be changed in place, so a change takes the lock beside the file, loads and
 * decrypts everything, edits the map in memory and writes a complete new file that replaces the
 * old one. Reading follows the same path under a shared lock and stops after the lookup. _load()
 * and _save() take no lock themselves: their callers must hold it for the whole operation.
 * Failures leave as StoreError, whose kind separates system errors, damaged content and data that
 * does not unprotect.
 */
#include "dpapi_file_store.h"

#include <dpapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace quenvo::platform::windows {

namespace {

// The file: this marker, then one DPAPI blob of the serialised entries. The marker tells a file
// that is not ours (or was cut short) from one that does not unprotect.
constexpr std::string_view fileMarker{"QVSTORE1"};
// Inside the blob: this marker, the number of entries, then each key and value with its length.
constexpr std::string_view contentMarker{"QVS1"};
// Far above anything the application writes; a larger file is not ours.
constexpr std::uint64_t maximumFileSize = 64u * 1024u * 1024u;

// Adds the closing full stop itself, so `sentence` comes without one: "X" with code 5 gives "X
// (kod błędu systemu: 5).".
std::string withCode(const char *sentence, DWORD code) {
    return std::string(sentence) + " (kod błędu systemu: " + std::to_string(code) + ").";
}

[[noreturn]] void failReading(DWORD code) {
    throw StoreError(StoreFailure::io,
                     withCode("Nie można odczytać pliku z zapisanymi danymi", code), code);
}

// Both messages promise that the previous data is unchanged, so this may be called only while the
// store file is still as it was.
[[noreturn]] void failWriting(DWORD code) {
    if (code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL)
        throw StoreError(StoreFailure::io,
                         "Nie można zapisać danych: brak miejsca na dysku. Poprzednie dane "
                         "pozostały bez zmian.",
                         code);
    throw StoreError(
        StoreFailure::io,
        withCode("Nie można zapisać danych; poprzednie dane pozostały bez zmian", code), code);
}

[[noreturn]] void failDamaged() {
    throw StoreError(StoreFailure::damaged, "Plik z zapisanymi danymi jest uszkodzony.");
}

// SecureZeroMemory is not optimised away as a plain memset before a release may be. It must run
// before clear(), which sets the size to zero and would leave nothing to overwrite.
void wipe(std::string &text) {
    SecureZeroMemory(text.data(), text.size());
    text.clear();
}

// Values are secrets: every copy of them that this file makes is wiped when it goes.
template<typename Entries> struct WipeOnExit {
    // Only a reference, so the guard must be declared after the map it watches: it is then
    // destroyed first, while the values still exist, also when an exception leaves the scope.
    Entries &entries;
    ~WipeOnExit() {
        for (auto &[key, value] : entries)
            wipe(value);
    }
};

struct WipedText {
    std::string text;
    ~WipedText() { wipe(text); }
};

class Handle {
public:
    explicit Handle(HANDLE handle)
        : _handle(handle) {}
    ~Handle() {
        if (valid()) CloseHandle(_handle);
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;

    // CreateFileW reports failure as INVALID_HANDLE_VALUE, other Win32 calls as null; neither may
    // be closed.
    bool valid() const { return _handle != INVALID_HANDLE_VALUE && _handle != nullptr; }
    HANDLE get() const { return _handle; }
    // Closes now, reporting whether closing succeeded.
    bool close() {
        HANDLE handle = _handle;
        // Forgotten before closing, so that the destructor does not close the same handle a second
        // time.
        _handle = INVALID_HANDLE_VALUE;
        return CloseHandle(handle) != 0;
    }

private:
    HANDLE _handle;
};

// Serialises the read-modify-write of several processes (a second window of the application).
class FileLock {
public:
    // The lock sits on a separate ".lock" file because _save() replaces the store file, and a lock
    // on the old file would not hold back a process that opens the new one. OPEN_ALWAYS creates
    // the lock file but not its folder, so the folder must exist by now. Failure does not throw:
    // callers check held().
    FileLock(const std::wstring &path, bool exclusive)
        : _file(CreateFileW((path + L".lock").c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)) {
        if (!_file.valid()) return;
        OVERLAPPED whole{};
        // Without LOCKFILE_FAIL_IMMEDIATELY the call waits until the lock is free. Shared holders
        // can overlap; an exclusive one waits for them all. The zeroed OVERLAPPED starts the range
        // at offset 0, and the unlock must name the same range.
        _locked = LockFileEx(_file.get(), exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0, 0, MAXDWORD,
                             MAXDWORD, &whole) != 0;
    }
    ~FileLock() {
        if (!_locked) return;
        OVERLAPPED whole{};
        UnlockFileEx(_file.get(), 0, MAXDWORD, MAXDWORD, &whole);
    }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    bool held() const { return _locked; }

private:
    Handle _file;
    bool _locked = false;
};

// Accepts either separator: `C:\data\store.dat` gives `C:\data`, and a bare file name gives an
// empty string.
std::wstring folderOf(const std::wstring &path) {
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// Four bytes, lowest first, whatever the size of size_t: 300 (0x12C) is stored as 2C 01 00 00.
// Reader::length() relies on this order.
void appendLength(std::string &out, std::size_t length) {
    if (length > std::numeric_limits<std::uint32_t>::max()) failDamaged();
    const auto value = static_cast<std::uint32_t>(length);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xffu));
}

// Walks over the decrypted bytes without copying them, so the buffer must outlive the reader and
// the views from take(). Each step checks what is left first, so a wrong length ends as damaged
// data and not as a read past the end.
class Reader {
public:
    explicit Reader(std::string_view data)
        : _data(data) {}

    std::uint32_t length() {
        if (_data.size() < 4) failDamaged();
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i)
            value = (value << 8) | static_cast<unsigned char>(_data[static_cast<std::size_t>(i)]);
        _data.remove_prefix(4);
        return value;
    }
    std::string_view take(std::size_t count) {
        if (_data.size() < count) failDamaged();
        const auto part = _data.substr(0, count);
        _data.remove_prefix(count);
        return part;
    }
    bool atEnd() const { return _data.empty(); }

private:
    std::string_view _data;
};

// Owns a buffer that DPAPI allocated, which has to be released with LocalFree. After unprotecting
// it holds every value in the clear, hence the wipe before the release.
struct LocalBlob {
    DATA_BLOB blob{};
    ~LocalBlob() {
        if (!blob.pbData) return;
        SecureZeroMemory(blob.pbData, blob.cbData);
        LocalFree(blob.pbData);
    }
};

// Borrows `data`, which must stay alive and unmoved during the DPAPI call. The const_cast is there
// only because DATA_BLOB has no const form; the blob is used as input.
DATA_BLOB blobOf(std::string_view data) {
    DATA_BLOB blob;
    blob.cbData = static_cast<DWORD>(data.size());
    blob.pbData = reinterpret_cast<BYTE *>(const_cast<char *>(data.data()));
    return blob;
}

} // namespace

StoreError::StoreError(StoreFailure failure, const std::string &message, DWORD systemError)
    : std::runtime_error(message)
    , _failure(failure)
    , _systemError(systemError) {}

DpapiFileStore::DpapiFileStore(std::wstring path)
    : _path(std::move(path)) {}

std::wstring DpapiFileStore::defaultPath() {
    PWSTR folder = nullptr;
    const HRESULT result = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder);
    if (FAILED(result) || !folder) {
        // The shell requires this release whether or not the call succeeded; a null pointer is
        // accepted.
        CoTaskMemFree(folder);
        throw StoreError(StoreFailure::io, "Nie można ustalić folderu danych aplikacji.",
                         static_cast<DWORD>(result));
    }
    std::wstring path(folder);
    CoTaskMemFree(folder);
    return path + L"\\Quenvo\\Quenvo Auth\\store.dat";
}

// Gives nullopt when the folder, the file or the key is absent; other failures throw. The result
// is a copy made before the guard wipes the map, so wiping it is up to the caller.
std::optional<std::string> DpapiFileStore::read(std::string_view key) const {
    // Without the folder nothing is stored, and opening the lock file would fail and turn "no
    // entry" into an error.
    if (GetFileAttributesW(folderOf(_path).c_str()) == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    const FileLock lock(_path, false);
    if (!lock.held()) failReading(GetLastError());
    auto entries = _load();
    const WipeOnExit<Entries> wiping{entries};
    const auto found = entries.find(key);
    if (found == entries.end()) return std::nullopt;
    return std::string(found->second);
}

void DpapiFileStore::write(std::string_view key, std::string_view value) {
    const std::wstring folder = folderOf(_path);
    if (!folder.empty()) {
        // Creates missing parent folders too, and returns its error code directly instead of
        // through GetLastError(). An existing folder is the normal case after the first write.
        const int created = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
        if (created != ERROR_SUCCESS && created != ERROR_ALREADY_EXISTS &&
            created != ERROR_FILE_EXISTS)
            failWriting(static_cast<DWORD>(created));
    }
    // Taken before loading and held until after _save(). Otherwise two processes could load the
    // same entries, and the later save would drop the other's change.
    const FileLock lock(_path, true);
    if (!lock.held()) failWriting(GetLastError());
    auto entries = _load();
    const WipeOnExit<Entries> wiping{entries};
    const auto found = entries.find(key);
    if (found == entries.end())
        entries.emplace(std::string(key), std::string(value));
    else {
        // Wiped first, since assigning a longer value may move the string to a new buffer and
        // release the old one with the secret still in it.
        wipe(found->second);
        found->second.assign(value);
    }
    _save(entries);
}

void DpapiFileStore::remove(std::string_view key) {
    if (GetFileAttributesW(folderOf(_path).c_str()) == INVALID_FILE_ATTRIBUTES) return;
    const FileLock lock(_path, true);
    if (!lock.held()) failWriting(GetLastError());
    auto entries = _load();
    const WipeOnExit<Entries> wiping{entries};
    const auto found = entries.find(key);
    // An unknown key leaves the file untouched.
    if (found == entries.end()) return;
    wipe(found->second);
    entries.erase(found);
    _save(entries);
}

// Deletes without loading, so it also works on a file that is damaged or cannot be unprotected. A
// store file that is already gone counts as success, and the lock file stays.
void DpapiFileStore::removeAll() {
    if (GetFileAttributesW(folderOf(_path).c_str()) == INVALID_FILE_ATTRIBUTES) return;
    const FileLock lock(_path, true);
    if (!lock.held()) failWriting(GetLastError());
    // A new file left by a crash may hold values too.
    DeleteFileW((_path + L".new").c_str());
    if (!DeleteFileW(_path.c_str())) {
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) failWriting(code);
    }
}

bool DpapiFileStore::writeFile(HANDLE file, std::string_view data) {
    while (!data.empty()) {
        // At most 1 MiB per call: 2.5 MiB goes out as 1, 1 and 0.5 MiB. The view then advances by
        // what was really written, which may be less than asked.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 20));
        DWORD written = 0;
        if (!WriteFile(file, data.data(), chunk, &written, nullptr)) return false;
        data.remove_prefix(written);
    }
    return true;
}

DpapiFileStore::Entries DpapiFileStore::_load() const {
    const Handle file(CreateFileW(_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        const DWORD code = GetLastError();
        // No file yet means an empty store, which is how the first write() gets its starting map.
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return {};
        failReading(code);
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) failReading(GetLastError());
    // Checked before the buffer is allocated; the limit also keeps the sizes below within a DWORD.
    if (size.QuadPart < 0 || static_cast<std::uint64_t>(size.QuadPart) > maximumFileSize)
        failDamaged();
    std::string stored(static_cast<std::size_t>(size.QuadPart), '\0');
    std::size_t done = 0;
    while (done < stored.size()) {
        DWORD got = 0;
        if (!ReadFile(file.get(), stored.data() + done, static_cast<DWORD>(stored.size() - done),
                      &got, nullptr))
            failReading(GetLastError());
        // The file ended before the size it reported; without this check the loop would not
        // finish.
        if (got == 0) failDamaged();
        done += got;
    }
    // Also rejects a file shorter than the marker, so the substr() below starts within the data.
    if (!std::string_view(stored).starts_with(fileMarker)) failDamaged();

    DATA_BLOB in = blobOf(std::string_view(stored).substr(fileMarker.size()));
    LocalBlob out;
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &out.blob))
        throw StoreError(StoreFailure::foreignData,
                         "Zapisanych danych nie da się odszyfrować: zabezpieczył je inny "
                         "użytkownik systemu Windows lub inny komputer albo plik jest "
                         "uszkodzony.",
                         GetLastError());

    Reader reader(
        std::string_view(reinterpret_cast<const char *>(out.blob.pbData), out.blob.cbData));
    if (reader.take(contentMarker.size()) != contentMarker) failDamaged();
    Entries entries;
    WipeOnExit<Entries> wiping{entries};
    // One entry "k" with value "abc" takes 20 bytes: marker 4, count 4, then 4 + 1 for the key and
    // 4 + 3 for the value. If a key occurs twice, the later value wins. Bytes left after the last
    // entry count as damage.
    for (std::uint32_t count = reader.length(); count > 0; --count) {
        std::string entryKey(reader.take(reader.length()));
        std::string entryValue(reader.take(reader.length()));
        entries.insert_or_assign(std::move(entryKey), std::move(entryValue));
    }
    if (!reader.atEnd()) failDamaged();
    // Moved out so that the guard finds an empty map. Returning `entries` directly could let the
    // guard wipe the very values being returned. From here the caller's own guard is responsible.
    Entries result = std::move(entries);
    entries.clear();
    return result;
}

void DpapiFileStore::_save(const Entries &entries) {
    WipedText plain;
    plain.text.append(contentMarker);
    appendLength(plain.text, entries.size());
    for (const auto &[key, value] : entries) {
        appendLength(plain.text, key.size());
        plain.text.append(key);
        appendLength(plain.text, value.size());
        plain.text.append(value);
    }

    DATA_BLOB in = blobOf(plain.text);
    LocalBlob out;
    // Without the machine-wide flag the blob is bound to the current Windows user. No extra
    // entropy is passed, and _load() passes none either: the two calls must agree, or existing
    // files no longer unprotect. UI_FORBIDDEN makes the call fail rather than show a prompt.
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &out.blob)) {
        const DWORD code = GetLastError();
        throw StoreError(StoreFailure::io,
                         withCode("Nie można zabezpieczyć danych ochroną systemu Windows", code),
                         code);
    }
    std::string stored(fileMarker);
    stored.append(reinterpret_cast<const char *>(out.blob.pbData), out.blob.cbData);

    const std::wstring fresh = _path + L".new";
    // The new content is built beside the store, so a failure up to the final move leaves the old
    // file whole. CREATE_ALWAYS overwrites a ".new" file left by an interrupted save.
    Handle file(CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) failWriting(GetLastError());
    // Flushed before the move, so that the store's name does not come to point at content that has
    // not reached the disk.
    const bool written = writeFile(file.get(), stored) && FlushFileBuffers(file.get());
    // Saved now because closing the file may change the last error.
    const DWORD writeError = written ? 0 : GetLastError();
    // Closes in every case, as the file was opened without sharing and could not be renamed while
    // open. A close error is reported only if writing succeeded; otherwise the earlier write error
    // is the one to tell.
    if (!file.close() && written) {
        const DWORD code = GetLastError();
        DeleteFileW(fresh.c_str());
        failWriting(code);
    }
    if (!written) {
        DeleteFileW(fresh.c_str());
        failWriting(writeError);
    }
    // Replaces the store in one step, and WRITE_THROUGH returns only once the move is on disk.
    if (!MoveFileExW(fresh.c_str(), _path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD code = GetLastError();
        DeleteFileW(fresh.c_str());
        failWriting(code);
    }
}

} // namespace quenvo::platform::windows
