/*
 * Checks the Windows host layer from the outside: UTF-16 arguments to UTF-8, the dark title bar,
 * window scaling and console attachment. The conversion tests feed literal strings and compare
 * whole results. The title bar tests pass a registry value through the code under test and into a
 * recording callback, whose calls land in a global list that has to be cleared between checks. One
 * geometry test opens a real window and depends on a 96 DPI monitor.
 */
#include "host/windows/windows_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quenvo::host::windows;

TEST(ArgumentConversion, Utf16ToUtf8) {
    // An unpaired surrogate anywhere, whether high, low or last, empties the whole result instead
    // of leaving a partial string. The literal with \xD800 is split in two because "b" is a hex
    // digit and would otherwise be read as part of the escape.
    const std::pair<std::wstring, std::string> cases[] = {
        {L"", ""},
        {L"--plik", "--plik"},
        {L"Zażółć gęślą jaźń", "Zażółć gęślą jaźń"},
        {L"klucz \U0001F511", "klucz \xF0\x9F\x94\x91"},
        {std::wstring(L"a\xD800"
                      L"b"),
         ""},
        {std::wstring(L"\xDC00"), ""},
        {std::wstring(L"koniec\xD83D"), ""},
    };
    for (const auto &[utf16, utf8] : cases)
        EXPECT_EQ(utf8FromUtf16(utf16.c_str()), utf8);
    EXPECT_EQ(utf8FromUtf16(nullptr), "");
}

// The limit counts UTF-16 units, not output bytes: 40000 times "ś", two bytes each in UTF-8, still
// gives 32767 characters, hence 65534 bytes.
TEST(ArgumentConversion, LooksAtNoMoreThan32767Units) {
    EXPECT_EQ(utf8FromUtf16(std::wstring(40000, L'a').c_str()), std::string(32767, 'a'));
    EXPECT_EQ(utf8FromUtf16(std::wstring(40000, L'ś').c_str()).size(), 2u * 32767u);
}

TEST(ArgumentConversion, CommandLineSplitBySystemRulesWithoutTheProgram) {
    EXPECT_EQ(argumentsFromCommandLine(L"quenvo_auth.exe"), std::vector<std::string>{});
    EXPECT_EQ(argumentsFromCommandLine(L"\"C:\\Program Files\\Quenvo\\quenvo_auth.exe\""),
              std::vector<std::string>{});
    // Covers the quoting rules in one line: quotes group words, \" is a literal quote, "" survives
    // as an empty argument, and backslashes not followed by a quote stay as they are, so the final
    // two are both kept.
    EXPECT_EQ(argumentsFromCommandLine(
                  LR"("C:\Program Files\q.exe" --plik "konto źródłowe.txt" a\"b "" c:\x\\)"),
              (std::vector<std::string>{"--plik", "konto źródłowe.txt", "a\"b", "", "c:\\x\\\\"}));
    // A malformed argument turns into an empty string but keeps its place, so the arguments after
    // it do not shift.
    const std::wstring broken = std::wstring(L"q.exe przed \xD800zepsuty po");
    EXPECT_EQ(argumentsFromCommandLine(broken.c_str()),
              (std::vector<std::string>{"przed", "", "po"}));
    EXPECT_EQ(argumentsFromCommandLine(nullptr), std::vector<std::string>{});
    // The test runner's own command line has the program at least.
    EXPECT_NO_THROW(commandLineArguments());
}

namespace {

struct AttributeCall {
    HWND window;
    DWORD attribute;
    DWORD size;
    BOOL value;
};
std::vector<AttributeCall> attributeCalls;

// Matches the callback type applyTitleBarTheme() takes. The value is copied during the call, since
// the pointer may refer to a local of the caller.
HRESULT WINAPI recordAttribute(HWND window, DWORD attribute, LPCVOID data, DWORD size) {
    // Neither TRUE nor FALSE, so a call with an unexpected size cannot pass the value check by
    // chance.
    BOOL value = -1;
    if (size == sizeof(BOOL)) value = *static_cast<const BOOL *>(data);
    attributeCalls.push_back({window, attribute, size, value});
    return S_OK;
}

// HKEY_CURRENT_USER of this process redirected to a scratch key for the test.
class TitleBarThemeTest : public ::testing::Test {
protected:
    // The scratch key is created before the redirection, while HKEY_CURRENT_USER still means the
    // user's real hive. The process id in its name keeps parallel runs apart.
    void SetUp() override {
        attributeCalls.clear();
        scratchName = L"Software\\QuenvoTests\\theme-" + std::to_wstring(GetCurrentProcessId());
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, scratchName.c_str(), 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &scratch, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, scratch), ERROR_SUCCESS);
    }
    // The redirection has to end first: the deletion looks the scratch key up by its path in the
    // real hive. The whole tree goes, because setTheme() creates subkeys below it.
    void TearDown() override {
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        RegCloseKey(scratch);
        RegDeleteTreeW(HKEY_CURRENT_USER, scratchName.c_str());
    }

    // Takes raw data and a type so that a test can also store a value of the wrong kind. The size
    // is in bytes.
    void setTheme(const void *data, DWORD type, DWORD size) {
        HKEY personalize = nullptr;
        ASSERT_EQ(
            RegCreateKeyExW(HKEY_CURRENT_USER,
                            L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &personalize, nullptr),
            ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(personalize, L"AppsUseLightTheme", 0, type,
                                 static_cast<const BYTE *>(data), size),
                  ERROR_SUCCESS);
        RegCloseKey(personalize);
    }
    void setTheme(DWORD value) { setTheme(&value, REG_DWORD, sizeof value); }

    std::wstring scratchName;
    HKEY scratch = nullptr;
    // Not a real window; the recorder only stores the handle for comparison.
    HWND window = reinterpret_cast<HWND>(static_cast<INT_PTR>(0x1234));
};

} // namespace

TEST_F(TitleBarThemeTest, DarkExactlyWhenAppsUseLightThemeIsZero) {
    // The 2 shows that any nonzero value, not just 1, counts as light.
    const std::pair<DWORD, BOOL> cases[] = {{0, TRUE}, {1, FALSE}, {2, FALSE}};
    for (const auto &[value, dark] : cases) {
        setTheme(value);
        EXPECT_EQ(prefersDarkTitleBar(), dark == TRUE);
        // Drops the previous round's call so that the count of one below holds for each case.
        attributeCalls.clear();
        applyTitleBarTheme(window, &recordAttribute);
        ASSERT_EQ(attributeCalls.size(), 1u);
        EXPECT_EQ(attributeCalls[0].window, window);
        EXPECT_EQ(attributeCalls[0].attribute, 20u);
        EXPECT_EQ(attributeCalls[0].size, 4u);
        EXPECT_EQ(attributeCalls[0].value, dark);
    }
}

TEST_F(TitleBarThemeTest, UnchangedWhenTheValueCannotBeRead) {
    // Nothing has been written to the fresh scratch key yet, so the value is missing, which must
    // give no answer rather than "light".
    EXPECT_EQ(prefersDarkTitleBar(), std::nullopt);
    applyTitleBarTheme(window, &recordAttribute);
    EXPECT_TRUE(attributeCalls.empty());

    // With its terminator this string takes 4 bytes, the same as a DWORD, so only the registry
    // type tells the two apart.
    const wchar_t text[] = L"0";
    setTheme(text, REG_SZ, sizeof text);
    EXPECT_EQ(prefersDarkTitleBar(), std::nullopt);
    applyTitleBarTheme(window, &recordAttribute);
    EXPECT_TRUE(attributeCalls.empty());
}

TEST(TitleBarTheme, ThemeChangeMessages) {
    // WM_SETTINGCHANGE carries a pointer to the changed area's name in its LPARAM; it can also be
    // null, as in the work area case below.
    const auto text = [](const wchar_t *value) { return reinterpret_cast<LPARAM>(value); };
    EXPECT_TRUE(isThemeChangeMessage(WM_DWMCOLORIZATIONCOLORCHANGED, 0xff0b3d91, 1));
    EXPECT_TRUE(isThemeChangeMessage(WM_SETTINGCHANGE, 0, text(L"ImmersiveColorSet")));
    EXPECT_FALSE(isThemeChangeMessage(WM_SETTINGCHANGE, 0, text(L"intl")));
    EXPECT_FALSE(isThemeChangeMessage(WM_SETTINGCHANGE, SPI_SETWORKAREA, 0));
    EXPECT_FALSE(isThemeChangeMessage(WM_SIZE, 0, 0));
}

// Each field is multiplied by dpi / 96 and cut toward zero: 10 at 120 DPI is 12.5 and becomes 12,
// and -5 at 144 DPI is -7.5 and becomes -7, where rounding down would give -8.
TEST(WindowGeometry, ScaledByTheMonitorsDpiAndTruncated) {
    const quenvo::host::windows::WindowGeometry logical{10, 10, 1280, 720};
    const std::pair<UINT, quenvo::host::windows::WindowGeometry> cases[] = {
        {96, {10, 10, 1280, 720}},   {120, {12, 12, 1600, 900}},  {144, {15, 15, 1920, 1080}},
        {168, {17, 17, 2240, 1260}}, {192, {20, 20, 2560, 1440}},
    };
    for (const auto &[dpi, expected] : cases)
        EXPECT_EQ(scaledGeometry(logical, dpi), expected);
    EXPECT_EQ(scaledGeometry({-10, -5, 1280, 720}, 144),
              (quenvo::host::windows::WindowGeometry{-15, -7, 1920, 1080}));
}

TEST(WindowGeometry, RealWindowOnWinesMonitorAt96Dpi) {
    EXPECT_EQ(dpiOfMonitorAt(POINT{10, 10}), 96u);
    // Smaller than the window itself: wine's headless screen is 1024 × 768.
    const auto geometry = geometryOnMonitor({10, 10, 640, 480});
    EXPECT_EQ(geometry, (quenvo::host::windows::WindowGeometry{10, 10, 640, 480}));

    // STATIC is a system class, so none has to be registered. Without WS_VISIBLE the window stays
    // hidden, yet its outer rectangle can still be measured.
    const HWND window = CreateWindowExW(0, L"STATIC", L"Quenvo Auth", WS_OVERLAPPEDWINDOW,
                                        geometry.x, geometry.y, geometry.width, geometry.height,
                                        nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    RECT rect{};
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 10);
    EXPECT_EQ(rect.right - rect.left, 640);
    EXPECT_EQ(rect.bottom - rect.top, 480);
    // The real desktop window manager call (a stub under wine) takes the real window.
    applyTitleBarTheme(window);
    DestroyWindow(window);
}

TEST(Console, AttachingTwiceIsHarmless) {
    // Whether a console can be attached depends on how the tests were started, so only the
    // agreement of both calls is checked, and that stdout still accepts writes.
    const bool first = attachConsole();
    EXPECT_EQ(attachConsole(), first);
    EXPECT_GE(std::fputs("", stdout), 0);
}
