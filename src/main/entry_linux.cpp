#include <malloc.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "main/shell.h"

int main(int argc, char** argv) {
#ifdef M_MMAP_THRESHOLD
    // Picture-sized buffers (decoded pictures, their display copies, file bytes, textures of the
    // software renderer) are mapped on their own and go back to the system the moment they are
    // freed. Left to itself, glibc raises this threshold after the first such buffer is freed and
    // then keeps later ones of up to 32 MiB in its heaps, where freed pictures stay resident.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    std::vector<std::filesystem::path> args;
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);  // native bytes, need not be UTF-8
    const int code = pelmora::pelmora_main(args);
    // Preload workers may still be decoding: end without running static destructors under them.
    std::fflush(nullptr);
    std::quick_exit(code);
}
