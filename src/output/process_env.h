// What the program needs to know about its own process and the user's environment: where the
// executable lives and where per-user settings go, plus replacing a file in one step. Each
// platform has its own form (process_env_linux.cpp, process_env_win32.cpp).
#pragma once

#include <filesystem>
#include <optional>

namespace pelmora {

// The running executable's full path, or none when it cannot be determined.
std::optional<std::filesystem::path> executable_path();

// The folder under which per-user program settings are kept, or none when the environment
// names none: on Windows the folder that APPDATA names (only when set and valid Unicode); on
// Linux $XDG_CONFIG_HOME when set to an absolute path, else $HOME/.config.
std::optional<std::filesystem::path> per_user_settings_folder();

// The folder under which per-user data files go (desktop entries, icons), or none when the
// environment names none: on Linux $XDG_DATA_HOME when set to an absolute path, else
// $HOME/.local/share; on Windows the folder that LOCALAPPDATA names (as APPDATA above).
std::optional<std::filesystem::path> per_user_data_folder();

}  // namespace pelmora
