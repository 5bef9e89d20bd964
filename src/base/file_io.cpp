#include "base/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <system_error>
#include <utility>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace pelmora {

namespace fs = std::filesystem;

namespace {

enum class OpenMode { Read, CreateNew, Update };

std::FILE* open_file(const fs::path& path, OpenMode mode) {
#ifdef _WIN32
    const wchar_t* m = mode == OpenMode::Read ? L"rb" : mode == OpenMode::CreateNew ? L"wb" : L"r+b";
    return _wfopen(path.c_str(), m);
#else
    const char* m = mode == OpenMode::Read ? "rb" : mode == OpenMode::CreateNew ? "wbx" : "r+b";
    return std::fopen(path.c_str(), m);
#endif
}

std::string errno_text(int err, const char* fallback) {
    return err != 0 ? std::string(std::strerror(err)) : std::string(fallback);
}

// At most `max_bytes` + 1 bytes, so a file of more than `max_bytes` shows as one.
Result<std::vector<std::uint8_t>> read_up_to(std::FILE* f, const fs::path& path, std::uint64_t max_bytes) {
    std::vector<std::uint8_t> out;
    std::error_code ec;
    const std::uint64_t hint = fs::file_size(path, ec);
    constexpr std::size_t kChunk = 1 << 16;
    // Room for the read that finds the end.
    if (!ec) out.reserve(static_cast<std::size_t>(std::min(hint, max_bytes + 1)) + kChunk);
    std::size_t used = 0;
    while (used <= max_bytes) {
        out.resize(used + kChunk);
        errno = 0;
        const std::size_t got = std::fread(out.data() + used, 1, kChunk, f);
        used += got;
        if (got < kChunk) {
            if (std::ferror(f) != 0) return failure(errno_text(errno, "the file could not be read"));
            break;
        }
    }
    out.resize(std::min<std::uint64_t>(used, max_bytes + 1));
    return out;
}

// Opens a regular file for reading; a pipe or a device would block the reader or never end.
Result<std::FILE*> open_regular_file(const fs::path& path) {
    std::error_code status_ec;
    const fs::file_status st = fs::status(path, status_ec);
    if (!status_ec && fs::is_directory(st)) return failure("the path names a folder, not a file");
    if (!status_ec && fs::exists(st) && !fs::is_regular_file(st)) return failure("not a regular file");
    errno = 0;
    std::FILE* f = open_file(path, OpenMode::Read);
    if (!f) return failure(errno_text(errno, "the file could not be opened"));
    return f;
}

// Opens a regular file for reading and hands it to `read`.
template <typename Read>
auto with_regular_file(const fs::path& path, Read read) -> decltype(read(nullptr)) {
    auto opened = open_regular_file(path);
    if (!opened) return opened.failure();
    std::FILE* f = *opened;
    try {
        auto r = read(f);
        std::fclose(f);
        return r;
    } catch (const std::bad_alloc&) {
        std::fclose(f);
        return failure("out of memory");
    }
}

// The file a path names once its symbolic links are followed.
fs::path resolve_links(const fs::path& path) {
    fs::path target = path;
    for (int depth = 0; depth < 40; ++depth) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(target, ec))) break;
        fs::path next = fs::read_symlink(target, ec);
        if (ec) break;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

// Whether this process may write the existing file, whatever its permission bits say.
bool may_write(const fs::path& path) {
#ifdef _WIN32
    return _waccess(path.c_str(), 2) == 0;
#else
    return ::access(path.c_str(), W_OK) == 0;
#endif
}

// A short name, so that a temporary beside a target whose name is as long as a name may be
// still fits.
fs::path temporary_beside(const fs::path& target) {
    static thread_local std::mt19937_64 gen{std::random_device{}()};
    char name[32];
    std::snprintf(name, sizeof name, ".pelmora-%016llx.tmp", static_cast<unsigned long long>(gen()));
    return target.parent_path() / name;
}

// Writes all bytes and closes the file; the first error's number, or 0.
int write_and_close(std::FILE* f, std::span<const std::uint8_t> bytes) {
    errno = 0;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    int err = ok ? 0 : (errno != 0 ? errno : EIO);
    ok = std::fflush(f) == 0 && ok;
    if (!ok && err == 0) err = errno != 0 ? errno : EIO;
    ok = std::fclose(f) == 0 && ok;
    if (!ok && err == 0) err = errno != 0 ? errno : EIO;
    return err;
}

// Gives the new file the old one's owner (where the process may) and permissions.
// (Windows keeps no owner or permissions beyond the read-only flag: `target` goes unused there.)
void keep_owner_and_permissions(const fs::path& temp, [[maybe_unused]] const fs::path& target,
                                fs::perms perms) {
#ifndef _WIN32
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && ::chown(temp.c_str(), st.st_uid, st.st_gid) != 0) {
        // Not the process's to give away: the group alone may still be kept.
        [[maybe_unused]] const int ignored = ::chown(temp.c_str(), static_cast<uid_t>(-1), st.st_gid);
    }
#endif
    std::error_code ec;
    fs::permissions(temp, perms, fs::perm_options::replace, ec);
}

Status replace(const fs::path& from, const fs::path& to) {
    std::error_code ec;
#ifdef _WIN32
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return {};
    ec = std::error_code(static_cast<int>(GetLastError()), std::system_category());
#else
    fs::rename(from, to, ec);
    if (!ec) return {};
#endif
    return failure(ec.message());
}

// Overwrites the existing file itself: the new bytes over the old ones, then the rest cut off.
Status write_in_place(const fs::path& target, std::span<const std::uint8_t> bytes) {
    errno = 0;
    std::FILE* f = open_file(target, OpenMode::Update);
    if (!f) return failure("cannot write the file: " + errno_text(errno, "unknown error"));
    if (const int err = write_and_close(f, bytes)) return failure("cannot write the file: " + errno_text(err, "unknown error"));
    std::error_code ec;
    fs::resize_file(target, bytes.size(), ec);
    if (ec) return failure("cannot write the file: " + ec.message());
    return {};
}

}  // namespace

Result<std::vector<std::uint8_t>> read_file(const fs::path& path, std::uint64_t max_bytes) {
    return with_regular_file(path, [&](std::FILE* f) -> Result<std::vector<std::uint8_t>> {
        std::error_code ec;
        const std::uint64_t size = fs::file_size(path, ec);
        if (!ec && size > max_bytes) return failure("file too large: " + std::to_string(size) + " bytes");
        auto bytes = read_up_to(f, path, max_bytes);
        if (bytes && bytes->size() > max_bytes)  // it grew while it was read
            return failure("file too large: more than " + std::to_string(max_bytes) + " bytes");
        return bytes;
    });
}

FileReader::FileReader(FileReader&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)),
      size_(other.size_),
      max_bytes_(other.max_bytes_),
      read_(other.read_),
      error_(std::move(other.error_)) {}

FileReader& FileReader::operator=(FileReader&& other) noexcept {
    if (this != &other) {
        if (file_) std::fclose(file_);
        file_ = std::exchange(other.file_, nullptr);
        size_ = other.size_;
        max_bytes_ = other.max_bytes_;
        read_ = other.read_;
        error_ = std::move(other.error_);
    }
    return *this;
}

FileReader::~FileReader() {
    if (file_) std::fclose(file_);
}

std::size_t FileReader::read(std::uint8_t* out, std::size_t n) noexcept {
    if (!file_ || n == 0) return 0;
    // One byte past the limit is asked for, so a file that grew past it shows as one.
    const std::uint64_t room = max_bytes_ - std::min(read_, max_bytes_) + 1;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(n, room));
    errno = 0;
    const std::size_t got = std::fread(out, 1, want, file_);
    read_ += got;
    if (read_ > max_bytes_) {
        assign_error("file too large: more than " + std::to_string(max_bytes_) + " bytes");
        return got - static_cast<std::size_t>(read_ - max_bytes_);
    }
    if (got < n && std::ferror(file_) != 0) assign_error(errno_text(errno, "the file could not be read"));
    return got;
}

bool FileReader::rewind() noexcept {
    if (!file_) return false;
    errno = 0;
    if (std::fseek(file_, 0, SEEK_SET) != 0) {
        assign_error(errno_text(errno, "the file could not be read again"));
        return false;
    }
    std::clearerr(file_);
    read_ = 0;
    error_.clear();
    return true;
}

void FileReader::assign_error(std::string_view text) noexcept {
    try {
        error_.assign(text);
    } catch (...) {
        error_.clear();  // out of memory: the short read still ends the reader's work
    }
}

Result<FileReader> open_file_reader(const fs::path& path, std::uint64_t max_bytes) {
    auto opened = open_regular_file(path);
    if (!opened) return opened.failure();
    FileReader reader(*opened, 0, max_bytes);
    std::error_code ec;
    const std::uint64_t size = fs::file_size(path, ec);
    if (!ec && size > max_bytes) return failure("file too large: " + std::to_string(size) + " bytes");
    reader.size_ = ec ? 0 : size;
#if defined(POSIX_FADV_SEQUENTIAL)
    // The file is read once from the start: the system may read further ahead.
    (void)::posix_fadvise(fileno(reader.file_), 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    return reader;
}

Result<FileStart> read_file_start(const fs::path& path, std::uint64_t max_bytes) {
    return with_regular_file(path, [&](std::FILE* f) -> Result<FileStart> {
        auto bytes = read_up_to(f, path, max_bytes);
        if (!bytes) return bytes.failure();
        FileStart out;
        out.whole = bytes->size() <= max_bytes;
        if (!out.whole) bytes->resize(static_cast<std::size_t>(max_bytes));
        out.bytes = std::move(*bytes);
        return out;
    });
}

Status write_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
    const fs::path target = resolve_links(path);
    std::error_code ec;
    const fs::file_status st = fs::status(target, ec);
    const bool exists = !ec && fs::exists(st);
    if (exists && fs::is_directory(st)) return failure("the target is a folder");
    if (exists && !fs::is_regular_file(st)) return failure("the target is not a regular file");
    if (exists && (st.permissions() & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write)) ==
                      fs::perms::none)
        return failure("the file is read-only");
    if (exists && !may_write(target)) return failure("no permission to write the file");

    fs::path temp;
    std::FILE* f = nullptr;
    int open_err = 0;
    for (int attempt = 0; attempt < 8 && !f; ++attempt) {
        temp = temporary_beside(target);
#ifdef _WIN32
        if (fs::exists(temp, ec)) continue;
#endif
        errno = 0;
        f = open_file(temp, OpenMode::CreateNew);
        open_err = errno;
        if (!f && open_err != EEXIST) break;
    }
    if (!f) {
        if (exists && (open_err == EACCES || open_err == EPERM)) return write_in_place(target, bytes);
        return failure("cannot create the file: " + errno_text(open_err, "unknown error"));
    }
    if (const int err = write_and_close(f, bytes)) {
        fs::remove(temp, ec);
        return failure("cannot write the file: " + errno_text(err, "unknown error"));
    }
    if (exists) keep_owner_and_permissions(temp, target, st.permissions());
    if (const Status replaced = replace(temp, target); !replaced) {
        fs::remove(temp, ec);
        return failure("cannot replace the file: " + replaced.reason());
    }
    return {};
}

Status write_file(const fs::path& path, std::string_view text) {
    return write_file(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace pelmora
