// The file manager on Linux: the desktop's file manager asked over the session bus to show the
// file (org.freedesktop.FileManager1.ShowItems); without one, the file's folder opened with the
// desktop's default folder handler through GIO. No program is started by a bare name.
#include "output/file_manager.h"

#include <gio/gio.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "output/glib_error.h"

namespace pelmora {
namespace {

// How long the file manager may take to answer; one that is still starting when this runs out
// is left to come up on its own.
constexpr gint kShowItemsTimeoutMs = 3000;

// The session bus named by the environment, or the user's standard bus socket. The bus is never
// started on demand: a desktop without one has no file manager to ask.
std::optional<std::string> session_bus_address() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return std::string(address);
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        const std::filesystem::path socket = std::filesystem::path(runtime) / "bus";
        std::error_code ec;
        if (std::filesystem::is_socket(socket, ec)) {
            gchar* escaped = g_dbus_address_escape_value(socket.c_str());
            std::string address = std::string("unix:path=") + escaped;
            g_free(escaped);
            return address;
        }
    }
    return std::nullopt;
}

// Asks the file manager on the bus to show the file: done when it answered (or is still busy
// starting).
Status show_items(const std::string& address, const char* file_uri) {
    GError* error = nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!bus) return take_gerror(error);
    const gchar* uris[] = {file_uri, nullptr};
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, kShowItemsTimeoutMs, nullptr,
        &error);
    Status result;
    if (reply) {
        g_variant_unref(reply);
    } else if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
        g_error_free(error);  // started, but slow to answer: opening the folder too would show two windows
    } else {
        result = take_gerror(error);
    }
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    return result;
}

Result<std::string> file_uri(const std::filesystem::path& path) {
    GError* e = nullptr;
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &e);  // the file system's own bytes
    if (!uri) return take_gerror(e);
    std::string text(uri);
    g_free(uri);
    return text;
}

}  // namespace

Status native_show_in_file_manager(const std::filesystem::path& absolute_file) {
    const auto uri = file_uri(absolute_file);
    if (!uri) return uri.failure();
    if (const auto address = session_bus_address())
        if (show_items(*address, uri->c_str())) return {};
    // No file manager on the bus: open the folder with the desktop's folder handler. Its
    // answer is the one reported, since it is the last thing tried.
    const auto folder_uri = file_uri(absolute_file.parent_path());
    if (!folder_uri) return folder_uri.failure();
    GError* e = nullptr;
    if (g_app_info_launch_default_for_uri(folder_uri->c_str(), nullptr, &e)) return {};
    return take_gerror(e);
}

}  // namespace pelmora
