#include <cstdlib>
#include <filesystem>
#include <vector>

#include "main/shell.h"

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> args;
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);  // native bytes, need not be UTF-8
    const int code = pelmora::pelmora_main(args);
    // Preload workers may still be decoding: end without running static destructors under them.
    std::fflush(nullptr);
    std::quick_exit(code);
}
