// Whole files in and out: every file the program reads or writes as a whole goes through here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace pelmora {

// The whole content of a regular file. A folder, a pipe or a device is refused, and so is a file
// of more than `max_bytes` (also one that grows past it while it is read).
Result<std::vector<std::uint8_t>> read_file(const std::filesystem::path& path, std::uint64_t max_bytes);

// The first `max_bytes` of a regular file, and whether that was all of it.
struct FileStart {
    std::vector<std::uint8_t> bytes;
    bool whole = true;
};
Result<FileStart> read_file_start(const std::filesystem::path& path, std::uint64_t max_bytes);

// Makes `bytes` the whole content of the file, creating it when it is missing. A symbolic link
// is followed, so the file it names is written and the link stays. The new content goes to a
// temporary file beside the target that then replaces it, so the target holds its old or its
// new content, never a part; the replaced file keeps its permissions, and its owner where the
// process may keep it. A file that may not be written (read-only, or not the user's to write)
// is refused. In a folder where no new file may be made, a file the user may write is
// overwritten in place.
Status write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
Status write_file(const std::filesystem::path& path, std::string_view text);

}  // namespace pelmora
