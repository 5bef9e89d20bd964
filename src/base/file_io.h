// Whole files in and out: every file the program reads or writes as a whole goes through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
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

// A regular file read from its start in pieces, for a reader that decodes while it reads and so
// never holds the whole file. The same files are refused as by `read_file`.
class FileReader {
public:
    FileReader(FileReader&& other) noexcept;
    FileReader& operator=(FileReader&& other) noexcept;
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;
    ~FileReader();

    // Reads up to `n` bytes into `out` and returns how many came: fewer than `n` only at the end
    // of the file, on a read error, or where the file passes `max_bytes` (it grew since it was
    // opened); `error()` then tells which.
    std::size_t read(std::uint8_t* out, std::size_t n) noexcept;
    // The file's size when it was opened.
    std::uint64_t size() const noexcept { return size_; }
    // Why the last short read came short; empty at the end of the file.
    const std::string& error() const noexcept { return error_; }
    // Back to the file's start, for a second reader; false (with `error()`) when it cannot go.
    bool rewind() noexcept;

private:
    friend Result<FileReader> open_file_reader(const std::filesystem::path& path, std::uint64_t max_bytes);
    FileReader(std::FILE* file, std::uint64_t size, std::uint64_t max_bytes) noexcept
        : file_(file), size_(size), max_bytes_(max_bytes) {}
    void assign_error(std::string_view text) noexcept;
    std::FILE* file_ = nullptr;
    std::uint64_t size_ = 0;
    std::uint64_t max_bytes_ = 0;
    std::uint64_t read_ = 0;
    std::string error_;
};
Result<FileReader> open_file_reader(const std::filesystem::path& path, std::uint64_t max_bytes);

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
