// The recycle bin on Windows: the shell's file operation, silent, without a question or an error
// window of its own (FOF_SILENT | FOF_NOCONFIRMATION | FOF_ALLOWUNDO | FOF_NOCONFIRMMKDIR |
// FOF_NOERRORUI | FOF_WANTNUKEWARNING). The system asks only when the file cannot go to the
// recycle bin and would be deleted for good; a "no" there counts as a failure.
#include "output/recycle_bin.h"

#include <string>

#include "output/win32_text.h"

#include <shellapi.h>

namespace pelmora {

Status native_move_to_trash(const std::filesystem::path& absolute_file) {
    // The list of paths ends with a second NUL.
    std::wstring from = absolute_file.native();
    from.push_back(L'\0');
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();  // the string's own NUL is the second one
    op.fFlags = static_cast<FILEOP_FLAGS>(0x4654);
    const int result = SHFileOperationW(&op);
    if (result != 0) return system_failure(static_cast<DWORD>(result));
    if (op.fAnyOperationsAborted) return failure("the move was cancelled");
    return {};
}

}  // namespace pelmora
