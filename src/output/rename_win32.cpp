// The rename on Windows: MoveFileExW without MOVEFILE_REPLACE_EXISTING, which fails rather than
// replace an existing target, and without MOVEFILE_COPY_ALLOWED, so the file never leaves its
// volume.
#include "output/rename.h"

#include "output/win32_text.h"

namespace pelmora {

Status rename_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (MoveFileExW(from.c_str(), to.c_str(), 0)) return {};
    const DWORD code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS)
        return failure(std::errc::file_exists, system_error_text(code));
    return system_failure(code);
}

}  // namespace pelmora
