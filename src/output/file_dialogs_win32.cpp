// The file dialogs on Windows: the common open and save dialogs (GetOpenFileNameW,
// GetSaveFileNameW), owned by the program's active window.
#include "output/file_dialogs.h"

#include <cstdio>
#include <string>
#include <system_error>

#include "output/win32_text.h"

#include <commdlg.h>
#include <objbase.h>

namespace pelmora {
namespace {

// "label\0*.a;*.b\0label\0*\0\0": the filter list in the form the common dialogs read.
std::wstring filter_list(const FileDialogRequest& request) {
    std::wstring list;
    for (const FileTypeFilter& f : request.filters) {
        std::wstring patterns;
        for (const std::string& ext : f.extensions) {
            if (!patterns.empty()) patterns += L';';
            patterns += ext == "*" ? std::wstring(L"*") : L"*." + widen(ext);
        }
        if (patterns.empty()) continue;
        list += widen(f.label);
        list += L'\0';
        list += patterns;
        list += L'\0';
    }
    list += L'\0';
    return list;
}

// The Explorer-style dialogs host shell components, which want COM on the calling thread.
void ensure_com() {
    static const bool once = [] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        return true;
    }();
    (void)once;
}

}  // namespace

FileDialogAnswer native_file_dialog(FileDialogKind kind, const FileDialogRequest& request) {
    ensure_com();
    const bool save = kind == FileDialogKind::Save;
    const std::wstring filters = filter_list(request);
    std::wstring folder;
    if (request.start_folder && !request.start_folder->empty()) {
        std::error_code ec;
        const std::filesystem::path abs = std::filesystem::absolute(*request.start_folder, ec);
        folder = (ec ? *request.start_folder : abs).native();
    }
    std::wstring default_ext = L"png";
    if (!request.filters.empty() && !request.filters.front().extensions.empty() &&
        request.filters.front().extensions.front() != "*")
        default_ext = widen(request.filters.front().extensions.front());

    // Room for long paths; the suggested name goes in first for the save dialog.
    std::wstring buffer(32768, L'\0');
    if (save) {
        const std::wstring name = widen(request.default_name);
        if (name.size() < buffer.size()) name.copy(buffer.data(), name.size());
    }

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = GetActiveWindow();
    ofn.lpstrFilter = filters.size() > 1 ? filters.c_str() : nullptr;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
    if (save) {
        ofn.Flags |= OFN_OVERWRITEPROMPT;
        ofn.lpstrDefExt = default_ext.c_str();  // a name typed without extension gets the filter's
    } else {
        ofn.Flags |= OFN_FILEMUSTEXIST;
    }

    const BOOL ok = save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
    if (ok) {
        buffer.resize(wcsnlen(buffer.c_str(), buffer.size()));
        if (buffer.empty()) return file_dialog_cancelled();
        return std::optional<std::filesystem::path>(std::filesystem::path(buffer));
    }
    const DWORD code = CommDlgExtendedError();
    if (code == 0) return file_dialog_cancelled();
    char text[64];
    std::snprintf(text, sizeof text, "the file dialog failed (code 0x%lX)", static_cast<unsigned long>(code));
    return failure(text);
}

}  // namespace pelmora
