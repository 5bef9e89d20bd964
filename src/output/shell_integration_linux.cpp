// Registering on Linux: the desktop entry is made the default application of each MIME type
// through GIO, which writes the user's mimeapps.list. The Windows operations do not exist here
// and answer as failed.
#include "output/shell_integration.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "output/glib_error.h"

namespace pelmora {
namespace {

// GIO learns of a desktop entry written a moment ago through a folder watch of its own, so a
// lookup right after writing may miss it for a short while.
constexpr int kLookupAttempts = 40;
constexpr gulong kLookupPauseMicroseconds = 25000;

class LinuxShellOperations final : public ShellOperations {
public:
    std::optional<std::uint32_t> run_reg(const std::vector<std::string>&) override { return std::nullopt; }
    void notify_associations_changed() override {}
    std::intptr_t shell_open(std::string_view) override { return 0; }
    void start_explorer(std::string_view) override {}

    Status set_default_application(std::string_view desktop_id, std::string_view mime_type) override {
        const std::string id(desktop_id);
        GDesktopAppInfo* info = nullptr;
        for (int attempt = 0; attempt < kLookupAttempts && !info; ++attempt) {
            if (attempt > 0) g_usleep(kLookupPauseMicroseconds);
            info = g_desktop_app_info_new(id.c_str());
        }
        if (!info) return failure("desktop entry " + id + " not found");
        GError* error = nullptr;
        const std::string type(mime_type);
        const gboolean done = g_app_info_set_as_default_for_type(G_APP_INFO(info), type.c_str(), &error);
        g_object_unref(info);
        if (done) return {};
        return take_gerror(error);
    }
};

}  // namespace

ShellOperations& native_shell_operations() {
    static LinuxShellOperations operations;
    return operations;
}

}  // namespace pelmora
