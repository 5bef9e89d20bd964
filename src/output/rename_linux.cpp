// The rename on Linux: renameat2 with RENAME_NOREPLACE, which fails rather than replace an
// existing target. Where the file system cannot do that, a hard link under the new name (which
// fails as well when the name is taken) and then the old name removed.
#include "output/rename.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace pelmora {
namespace {

Failure failed(int code) {
    if (code == EEXIST) return failure(std::errc::file_exists, "the name is taken");
    return failure(std::generic_category().message(code));
}

}  // namespace

Status rename_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    const int code = errno;
    if (code != EINVAL && code != ENOSYS && code != ENOTSUP && code != EOPNOTSUPP) return failed(code);
    if (::link(from.c_str(), to.c_str()) != 0) return failed(errno);
    if (::unlink(from.c_str()) != 0) {
        const int unlink_code = errno;
        ::unlink(to.c_str());  // back to the one old name
        return failed(unlink_code);
    }
    return {};
}

}  // namespace pelmora
