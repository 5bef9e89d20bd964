/*
 * Finds the executable through /proc and the user's folders through environment variables. Each
 * call asks afresh, so a changed variable shows at once. The folders are only named, neither
 * created nor checked for existence.
 */
#include "output/process_env.h"

#include <cstdlib>
#include <system_error>

namespace pelmora {
namespace {

std::optional<std::filesystem::path> env_path(const char* name) {
    const char* value = std::getenv(name);
    // An empty variable counts as unset, so an empty XDG_CONFIG_HOME falls through to HOME.
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::filesystem::path(value);
}

}  // namespace

std::optional<std::filesystem::path> executable_path() {
    std::error_code ec;
    // The error_code form turns a failed read into an empty answer instead of an exception.
    std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || p.empty()) return std::nullopt;
    return p;
}

std::optional<std::filesystem::path> per_user_settings_folder() {
    // A relative XDG_CONFIG_HOME is invalid and ignored, as if it were unset.
    if (auto xdg = env_path("XDG_CONFIG_HOME"); xdg && xdg->is_absolute()) return *xdg;
    if (auto home = env_path("HOME")) return *home / ".config";
    return std::nullopt;
}

std::optional<std::filesystem::path> per_user_data_folder() {
    if (auto xdg = env_path("XDG_DATA_HOME"); xdg && xdg->is_absolute()) return *xdg;
    if (auto home = env_path("HOME")) return *home / ".local" / "share";
    return std::nullopt;
}

}  // namespace pelmora
