#pragma once

// Plain Win32 and C++, no Qt: cross-compiled and tested under wine on every CI run.

#include <windows.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quenvo::platform::windows {

// Why the store refused an operation.
enum class StoreFailure {
    // The file exists but does not unprotect for this user on this machine.
    foreignData,
    // The file unprotects but is not a store of ours.
    damaged,
    // Reading, writing or replacing the file failed (a full disk, a refused access, …).
    io,
};

class StoreError : public std::runtime_error {
public:
    // `message` is a complete Polish sentence in UTF-8.
    StoreError(StoreFailure failure, const std::string &message, DWORD systemError = 0);

    StoreFailure failure() const { return _failure; }
    DWORD systemError() const { return _systemError; }

private:
    StoreFailure _failure;
    DWORD _systemError;
};

// Text values under text keys (UTF-8), kept in one file protected as a whole with DPAPI for the
// signed-in user. Every read opens the file afresh; every change writes a complete new file
// beside it and then moves it over the old one, so that a crash or a full disk half way leaves
// the previous contents whole. A missing file is an empty store. Operations of several
// processes on the same file are serialised by a lock file beside it.
class DpapiFileStore {
public:
    explicit DpapiFileStore(std::wstring path);
    virtual ~DpapiFileStore() = default;
    DpapiFileStore(const DpapiFileStore &) = delete;
    DpapiFileStore &operator=(const DpapiFileStore &) = delete;

    // The store file of this application for the signed-in user:
    // %LOCALAPPDATA%\Quenvo\Quenvo Auth\store.dat. Throws StoreError when the folder is unknown.
    static std::wstring defaultPath();

    const std::wstring &path() const { return _path; }

    std::optional<std::string> read(std::string_view key) const;
    void write(std::string_view key, std::string_view value);
    // No error when the key has no entry.
    void remove(std::string_view key);
    // Removes the file, whether or not it unprotects: erasing must work even when it does not.
    void removeAll();

protected:
    // Writes all of `data` to `file`; returns false with the thread's last error set when it
    // cannot. Tests replace it to fail half way.
    virtual bool writeFile(HANDLE file, std::string_view data);

private:
    using Entries = std::map<std::string, std::string, std::less<>>;

    Entries _load() const;
    void _save(const Entries &entries);

    std::wstring _path;
};

} // namespace quenvo::platform::windows
