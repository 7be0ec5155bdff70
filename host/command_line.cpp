#include "host/command_line.h"

#include <cstdio>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace quenvo::host {

namespace {

constexpr char usage[] =
    "Quenvo Auth: kody jednorazowe (TOTP i HOTP) do logowania dwuskładnikowego.\n"
    "\n"
    "Opcje:\n"
    "  -h, --help     wyświetla tę pomoc i kończy działanie\n"
    "      --version  wyświetla wersję i kończy działanie\n"
    "\n"
    "Aplikacja działa w sesji graficznej (X11 lub Wayland), a dane kont przechowuje w usłudze\n"
    "sekretów systemu (GNOME Keyring, KWallet). Pozostałe argumenty, w tym opcje Qt, takie jak\n"
    "-platform, trafiają do aplikacji bez zmian.\n";

// The name the program was started under, for the usage line.
std::string programName(int argc, const char *const *argv) {
    std::string name = argc > 0 && argv[0] && *argv[0] ? argv[0] : "quenvo-auth";
    const std::size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

void print(const std::string &text) {
#ifdef _WIN32
    // The texts are UTF-8; a console shows them so only in that code page.
    SetConsoleOutputCP(CP_UTF8);
#endif
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

} // namespace

std::optional<int> answerCommandLine(int argc, const char *const *argv) {
    for (int i = 1; i < argc; ++i) {
        const char *argument = argv[i];
        // Whatever follows "--" is the application's, not an option of ours.
        if (std::strcmp(argument, "--") == 0) break;
        if (std::strcmp(argument, "--version") == 0) {
            print("Quenvo Auth " QUENVO_VERSION "\n");
            return 0;
        }
        if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
            print("Użycie: " + programName(argc, argv) + " [OPCJA]\n\n" + usage);
            return 0;
        }
    }
    return std::nullopt;
}

} // namespace quenvo::host
