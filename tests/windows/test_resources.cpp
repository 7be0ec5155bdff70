// Built with host/windows/quenvo_auth.rc, so this program carries the executable's resources.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Gives the raw bytes of a resource of the running program, or an empty string when it is missing.
// LockResource returns memory that belongs to the loaded module, so it is copied and not freed.
std::string resourceText(LPCWSTR name, LPCWSTR type) {
    HRSRC found = FindResourceW(nullptr, name, type);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(nullptr, found);
    return {static_cast<const char *>(LockResource(loaded)), SizeofResource(nullptr, found)};
}

#pragma pack(push, 2)
// Packed to 2 bytes, an entry takes 14 bytes, as in the resource. Default alignment would round it
// up to 16, and the entries after the first would be read from the wrong place.
struct GroupIconEntry {
    BYTE width;
    BYTE height;
    BYTE colours;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytes;
    // The ID of the separate icon resource that holds this image.
    WORD id;
};
struct GroupIconHeader {
    WORD reserved;
    WORD type;
    WORD count;
};
#pragma pack(pop)

std::wstring versionString(const std::vector<BYTE> &info, const std::wstring &name) {
    void *value = nullptr;
    UINT length = 0;
    // The folder name is language and code page in hex: 0409 is US English and 04e4 is 1252, the
    // same pair that the Translation block must hold.
    const std::wstring path = L"\\StringFileInfo\\040904e4\\" + name;
    if (!VerQueryValueW(info.data(), path.c_str(), &value, &length) || length == 0) return {};
    return static_cast<const wchar_t *>(value);
}

} // namespace

TEST(Resources, Icon101HasEverySizeIn32Bits) {
    // Type 14 is RT_GROUP_ICON, the directory of the icon; type 3, used below, is RT_ICON, a
    // single image.
    const std::string group = resourceText(MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(14));
    ASSERT_GE(group.size(), sizeof(GroupIconHeader));
    GroupIconHeader header;
    std::memcpy(&header, group.data(), sizeof header);
    // Keeps the copies in the loop within the data. With seven entries the group has 6 + 7 * 14 =
    // 104 bytes.
    ASSERT_EQ(group.size(), sizeof header + header.count * sizeof(GroupIconEntry));
    std::set<int> sizes;
    for (WORD i = 0; i < header.count; ++i) {
        GroupIconEntry entry;
        std::memcpy(&entry, group.data() + sizeof header + i * sizeof entry, sizeof entry);
        // The width is a single byte, so 256 does not fit and is stored as 0.
        sizes.insert(entry.width == 0 ? 256 : entry.width);
        EXPECT_EQ(entry.width, entry.height);
        EXPECT_EQ(entry.bitCount, 32);
        EXPECT_EQ(resourceText(MAKEINTRESOURCEW(entry.id), MAKEINTRESOURCEW(3)).size(),
                  entry.bytes);
    }
    EXPECT_EQ(sizes, (std::set<int>{16, 24, 32, 48, 64, 128, 256}));
    // Also has the system load the icon, which takes more than a correct directory. Without
    // LR_SHARED the handle is the caller's to destroy.
    for (int size : {16, 32, 256}) {
        HANDLE icon =
            LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(101), IMAGE_ICON, size, size, 0);
        EXPECT_NE(icon, nullptr) << size;
        DestroyIcon(static_cast<HICON>(icon));
    }
}

TEST(Resources, ManifestAsInvokerPerMonitorV2Windows10) {
    // Type 24 is RT_MANIFEST, and ID 1 is the one Windows applies to an executable. The GUID
    // searched for is the manifest's entry for Windows 10.
    const std::string manifest = resourceText(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    for (const char *part :
         {R"(level="asInvoker")", ">PerMonitorV2<", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"})
        EXPECT_NE(manifest.find(part), std::string::npos) << part;
}

TEST(Resources, VersionInUsEnglishCodePage1252) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const DWORD size = GetFileVersionInfoSizeW(self, nullptr);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(self, 0, size, info.data()));

    void *value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", &value, &length));
    // One language and code page pair takes two WORDs; a second translation would make this 8.
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(static_cast<const WORD *>(value)[0], 0x0409);
    EXPECT_EQ(static_cast<const WORD *>(value)[1], 1252);

    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", &value, &length));
    const auto *fixed = static_cast<const VS_FIXEDFILEINFO *>(value);
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000001u);

    const std::pair<const wchar_t *, const wchar_t *> strings[] = {
        {L"CompanyName", L"Quenvo Sp. z o.o."},    {L"FileDescription", L"Quenvo Auth"},
        {L"ProductName", L"Quenvo Auth"},          {L"InternalName", L"quenvo_auth"},
        {L"OriginalFilename", L"quenvo_auth.exe"}, {L"FileVersion", L"1.0.0+1"},
        {L"ProductVersion", L"1.0.0+1"},
    };
    for (const auto &[name, expected] : strings)
        EXPECT_EQ(versionString(info, name), expected) << name;
}
