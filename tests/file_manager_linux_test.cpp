// The Linux file manager service against a private session bus with a stand-in file manager.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "output/file_manager.h"
#include "support/picture_fixtures.h"
#include "support/scoped_env.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

// The argument types here, an array of strings and one string, must agree with the format that
// unpacks the call in serve(). The method has no output arguments, so its reply is empty.
constexpr const char* kIntrospection =
    "<node><interface name='org.freedesktop.FileManager1'>"
    "<method name='ShowItems'><arg type='as' name='uris' direction='in'/>"
    "<arg type='s' name='startup_id' direction='in'/></method>"
    "</interface></node>";


// A private dbus-daemon (its address in DBUS_SESSION_BUS_ADDRESS while it runs), optionally
// with a file manager on it that records what it was asked to show.
class PrivateBus {
public:
    // Starts the daemon and copies its address before the thread starts, because serve() connects
    // with it. With a file manager, it returns only after serve() has tried to claim the name.
    // Without one there is no thread and loop_ stays null, which the destructor allows for.
    explicit PrivateBus(bool with_file_manager) {
        bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
        g_test_dbus_up(bus_);
        address_ = g_test_dbus_get_bus_address(bus_);
        if (!with_file_manager) return;
        service_ = std::thread([this] { serve(); });
        std::unique_lock lock(mutex_);
        // ready_ is set even when connecting or claiming the name failed, so this wait ends either
        // way; owns_name() tells which happened.
        changed_.wait(lock, [&] { return ready_; });
    }
    ~PrivateBus() {
        // The constructor waited until the loop existed.
        if (loop_) g_main_loop_quit(loop_);
        // Joining before the daemon stops lets serve() close its connection while the bus still
        // runs, and ends its use of the members before they are destroyed.
        if (service_.joinable()) service_.join();
        g_test_dbus_down(bus_);
        g_object_unref(bus_);
    }
    bool owns_name() const { return owns_name_; }
    // Returns a copy made under the lock, since the service thread may add to the list at the same
    // time.
    std::vector<std::string> uris() {
        std::lock_guard lock(mutex_);
        return uris_;
    }

private:
    void serve() {
        GMainContext* context = g_main_context_new();
        // Objects registered from this thread get their calls through its default context, so this
        // must come before the registration. The loop below runs the same context, and ShowItems
        // is therefore handled on this thread.
        g_main_context_push_thread_default(context);
        GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
            address_.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
        static const GDBusInterfaceVTable vtable = {
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* params,
               GDBusMethodInvocation* invocation, gpointer self) {
                auto* bus = static_cast<PrivateBus*>(self);
                if (g_strcmp0(method, "ShowItems") == 0) {
                    const gchar** list = nullptr;
                    const gchar* startup = nullptr;
                    // This format allocates the array but borrows the strings from `params`. That
                    // is why only the array is freed below, and why the URIs are copied into uris_
                    // first.
                    g_variant_get(params, "(^a&s&s)", &list, &startup);
                    std::lock_guard lock(bus->mutex_);
                    for (const gchar** u = list; u && *u; ++u) bus->uris_.emplace_back(*u);
                    g_free(list);
                }
                // The reply goes out after the URIs are stored, so a caller that waits for it will
                // find them in uris().
                g_dbus_method_invocation_return_value(invocation, nullptr);
            },
            nullptr, nullptr, {}};
        guint registration = 0;
        if (connection && node) {
            // The object is registered before the name is claimed, so a client that finds the name
            // also finds the object behind it.
            registration = g_dbus_connection_register_object(connection, "/org/freedesktop/FileManager1",
                                                             node->interfaces[0], &vtable, this, nullptr, nullptr);
            GVariant* reply = g_dbus_connection_call_sync(
                connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                g_variant_new("(su)", "org.freedesktop.FileManager1", 4u), G_VARIANT_TYPE("(u)"),
                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
            if (reply) {
                guint32 answer = 0;
                g_variant_get(reply, "(u)", &answer);
                // A failed call or any answer but 1 leaves owns_name_ false, and the test stops on
                // that before it asks for a file to be shown.
                owns_name_ = answer == 1;
                g_variant_unref(reply);
            }
        }
        GMainLoop* loop = g_main_loop_new(context, FALSE);
        {
            // loop_ and ready_ change together under the lock, after owns_name_ was written. The
            // constructor wakes holding the same lock, so it sees all three and the plain read in
            // owns_name() needs no lock.
            std::lock_guard lock(mutex_);
            loop_ = loop;
            ready_ = true;
        }
        changed_.notify_all();
        g_main_loop_run(loop);
        if (registration) g_dbus_connection_unregister_object(connection, registration);
        if (node) g_dbus_node_info_unref(node);
        if (connection) {
            g_dbus_connection_close_sync(connection, nullptr, nullptr);
            g_object_unref(connection);
        }
        g_main_loop_unref(loop);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    GTestDBus* bus_ = nullptr;
    std::string address_;
    std::thread service_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ready_ = false;
    bool owns_name_ = false;
    GMainLoop* loop_ = nullptr;
    std::vector<std::string> uris_;
};

bool have_dbus_daemon() {
    gchar* p = g_find_program_in_path("dbus-daemon");
    const bool found = p != nullptr;
    g_free(p);
    return found;
}

TEST(FileManagerLinux, AsksTheFileManagerOnTheSessionBusToShowTheFile) {
    if (!have_dbus_daemon()) GTEST_SKIP() << "dbus-daemon is not installed";
    testing::FixtureDir dir;
    const fs::path folder = dir / "사진 모음";
    fs::create_directories(folder);
    // The Korean letters, the spaces and the '#' all need escaping in a URI; a bare '#' would
    // start a fragment and cut the name short.
    const fs::path file = folder / "여름, 바다 #1.jpg";
    std::ofstream(file) << "x";

    PrivateBus bus(true);
    ASSERT_TRUE(bus.owns_name());
    EXPECT_EQ(native_show_in_file_manager(file).reason(), "");
    const auto uris = bus.uris();
    ASSERT_EQ(uris.size(), 1u);
    // Decoding the URI back to a path keeps the check independent of which optional characters the
    // sender chose to escape.
    gchar* back = g_filename_from_uri(uris[0].c_str(), nullptr, nullptr);
    ASSERT_NE(back, nullptr) << uris[0];
    EXPECT_EQ(fs::path(back), file);
    g_free(back);
}

// No file manager on the bus and no folder handler on the desktop: the failure comes back.
TEST(FileManagerLinux, ReportsWhenNeitherTheFileManagerNorAFolderHandlerAnswers) {
    if (!have_dbus_daemon()) GTEST_SKIP() << "dbus-daemon is not installed";
    testing::FixtureDir dir;
    const fs::path file = dir / "a.jpg";
    std::ofstream(file) << "x";
    // An empty desktop: no application is registered for folders.
    const std::string empty = (dir / "empty").string();
    fs::create_directories(empty);
    // Both the data and the configuration folders are redirected, since desktop applications and
    // their file type associations are looked up in both. These objects are declared before the
    // bus, so the bus shuts down before the variables are restored.
    testing::ScopedEnv data_home("XDG_DATA_HOME", empty.c_str());
    testing::ScopedEnv data_dirs("XDG_DATA_DIRS", empty.c_str());
    testing::ScopedEnv config_home("XDG_CONFIG_HOME", empty.c_str());
    testing::ScopedEnv config_dirs("XDG_CONFIG_DIRS", empty.c_str());

    // The daemon runs but nobody offers the file manager name, so the bus can be reached and it is
    // the service that is absent.
    PrivateBus bus(false);
    const Status shown = native_show_in_file_manager(file);
    ASSERT_FALSE(shown.ok());
    EXPECT_FALSE(shown.reason().empty());
}

}  // namespace
}  // namespace pelmora
