// The Windows entry point: a windowed program (no console) that reads its command line as wide
// text, so a path in any script (Korean included) reaches the program whole.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include <SDL.h>

#include "main/shell.h"

namespace {

// The command line split by the system's own rules (quotes, backslashes), the program first.
std::vector<std::filesystem::path> command_line_args() {
    std::vector<std::filesystem::path> args;
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv) return args;
    args.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) args.emplace_back(argv[i]);
    LocalFree(argv);
    return args;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*command_line*/, int /*show*/) {
    SDL_SetMainReady();  // this entry stands in for SDL's own main
    const int code = pelmora::pelmora_main(command_line_args());
    // Preload workers may still be decoding: end the process at once (the system stops the other
    // threads first) instead of running static destructors under them.
    std::fflush(nullptr);
    ExitProcess(static_cast<UINT>(code));
}
