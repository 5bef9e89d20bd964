/*
 * Checks that files are read whole within a size limit, written whole, or refused with a reason as
 * text. The reading tests put known bytes on disk and compare what read_file and open_file_reader
 * return, or the reason they give. The writing tests call write_file, then read the target back
 * and often list the folder, so a leftover temporary file would show. Tests that depend on
 * permissions pass their writes through as_unprivileged, because root would get past the very
 * checks being tested.
 */
#include "base/file_io.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "support/picture_fixtures.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using testing::FixtureDir;
using testing::folder_entries;
using Bytes = std::vector<std::uint8_t>;

// Copies the characters without a terminating zero, so "abcd" gives exactly 4 bytes and compares
// equal to a file of that size.
Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

TEST(FileRead, WholeFilesUpToTheCap) {
    FixtureDir dir;
    ASSERT_TRUE(testing::write_file_bytes(dir / "four", bytes_of("abcd")));
    ASSERT_TRUE(testing::write_file_bytes(dir / "empty", {}));
    fs::create_directory(dir / "folder");
    struct Case {
        const char* name;
        std::uint64_t cap;
        std::optional<Bytes> bytes;  // none: refused with `reason`
        const char* reason;
    };
    // The cap is inclusive: the 4-byte file passes with cap 4 and is refused with cap 3. An empty
    // file is a success holding zero bytes, which is why its row has Bytes{} and not nullopt.
    const Case cases[] = {
        {"four", 4, bytes_of("abcd"), ""},
        {"four", 1 << 20, bytes_of("abcd"), ""},
        {"empty", 4, Bytes{}, ""},
        {"four", 3, std::nullopt, "file too large: 4 bytes"},
        {"folder", 4, std::nullopt, "the path names a folder, not a file"},
        {"missing", 4, std::nullopt, "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " cap " + std::to_string(c.cap));
        const auto r = read_file(dir / c.name, c.cap);
        ASSERT_EQ(r.ok(), c.bytes.has_value()) << r.reason();
        if (c.bytes) {
            EXPECT_EQ(*r, *c.bytes);
            EXPECT_EQ(r.reason(), "");
        } else {
            EXPECT_EQ(r.reason(), c.reason);
        }
    }
}

TEST(FileRead, ALargeFileArrivesWhole) {
    FixtureDir dir;
    Bytes big(300000);
    // Multiplying by 7 alone would repeat every 256 bytes; the i / 251 term makes neighbouring
    // blocks differ. Byte 0 is 0, while byte 256 is 1792 + 1, which is 1 after the cast, so a lost
    // or repeated block shows up in the comparison.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    ASSERT_TRUE(testing::write_file_bytes(dir / "big", big));
    const auto r = read_file(dir / "big", big.size());
    ASSERT_TRUE(r.ok()) << r.reason();
    EXPECT_EQ(*r, big);
    EXPECT_EQ(read_file(dir / "big", big.size() - 1).reason(), "file too large: 300000 bytes");
}

// Read in pieces: the same bytes as read whole, the same refusals, and a file that grows past the
// limit while it is read stops there with the reason.
TEST(FileRead, InPiecesAsWhole) {
    FixtureDir dir;
    Bytes big(300000);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    ASSERT_TRUE(testing::write_file_bytes(dir / "big", big));
    auto reader = open_file_reader(dir / "big", big.size());
    ASSERT_TRUE(reader.ok()) << reader.reason();
    EXPECT_EQ(reader->size(), big.size());
    Bytes got(big.size() + 10);
    std::size_t used = 0;
    // The first three pieces take 73728 bytes, leaving 226272. The last request asks for more than
    // that and must return just what is left, so the total is the file size.
    for (std::size_t piece : {1, 8191, 65536, 300000}) used += reader->read(got.data() + used, piece);
    EXPECT_EQ(used, big.size());
    got.resize(used);
    EXPECT_EQ(got, big);
    EXPECT_EQ(reader->error(), "");

    EXPECT_EQ(open_file_reader(dir / "big", big.size() - 1).reason(), "file too large: 300000 bytes");
    fs::create_directory(dir / "folder");
    EXPECT_EQ(open_file_reader(dir / "folder", 10).reason(), "the path names a folder, not a file");
    EXPECT_EQ(open_file_reader(dir / "missing", 10).reason(), "No such file or directory");

    // Opened at 4 bytes, grown to 12 before it is read, with a limit of 8.
    ASSERT_TRUE(testing::write_file_bytes(dir / "grows", bytes_of("abcd")));
    auto growing = open_file_reader(dir / "grows", 8);
    ASSERT_TRUE(growing.ok());
    // The reader is already open here, so its size check passed with 4 bytes. The test rests on
    // this rewrite reaching the file that is open; if a new file took over the name, the reader
    // could still see the old content.
    ASSERT_TRUE(testing::write_file_bytes(dir / "grows", bytes_of("abcdefghijkl")));
    Bytes part(16);
    // The buffer of 16 could hold all 12 bytes, so it is the limit that stops the read at 8. The
    // bytes up to the limit are still delivered, which means a caller has to look at error() to
    // tell this from a normal end of file.
    EXPECT_EQ(growing->read(part.data(), part.size()), 8u);
    EXPECT_EQ(growing->error(), "file too large: more than 8 bytes");
}

// Each write is shorter than the one before, down to nothing, so a tail left from the earlier
// content would make the comparison fail.
TEST(FileWrite, CreatesAndReplacesWholeWithoutLeftovers) {
    FixtureDir dir;
    ASSERT_TRUE(write_file(dir / "a.txt", std::string_view("a longer first content")).ok());
    EXPECT_EQ(testing::read_file_bytes(dir / "a.txt"), bytes_of("a longer first content"));
    ASSERT_TRUE(write_file(dir / "a.txt", std::string_view("short")).ok());
    EXPECT_EQ(testing::read_file_bytes(dir / "a.txt"), bytes_of("short"));
    ASSERT_TRUE(write_file(dir / "a.txt", std::string_view()).ok());
    EXPECT_EQ(testing::read_file_bytes(dir / "a.txt"), Bytes{});
    EXPECT_EQ(folder_entries(dir.path()), std::vector<fs::path>{"a.txt"});
}

TEST(FileWrite, RefusesFoldersAndMissingFoldersWithText) {
    FixtureDir dir;
    fs::create_directory(dir / "folder");
    EXPECT_EQ(write_file(dir / "folder", std::string_view("x")).reason(), "the target is a folder");
    // The two parent folders do not exist. The listing at the end also shows that the failed write
    // did not create them.
    const Status s = write_file(dir / "no" / "such" / "a.txt", std::string_view("x"));
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.reason().find("No such file"), std::string::npos) << s.reason();
    EXPECT_EQ(folder_entries(dir.path()), std::vector<fs::path>{"folder"});
}

#ifndef _WIN32  // Windows holds whole paths to 260 characters, so no name there comes near 255

TEST(FileWrite, ANameOfTheLongestLengthStillSaves) {
    FixtureDir dir;
    // 251 letters and the 4 characters of ".png" make 255 bytes, the usual limit for one name. A
    // temporary name formed by adding to the full name would be too long to create.
    const std::string name = std::string(251, 'n') + ".png";
    ASSERT_EQ(name.size(), 255u);
    ASSERT_TRUE(testing::write_file_bytes(dir / name, bytes_of("old")));
    const Status s = write_file(dir / name, std::string_view("new"));
    ASSERT_TRUE(s.ok()) << s.reason();
    EXPECT_EQ(testing::read_file_bytes(dir / name), bytes_of("new"));
    EXPECT_EQ(folder_entries(dir.path()), std::vector<fs::path>{name});
}

// Runs `f` in a child process under the unprivileged "nobody" account when the tests run as
// root (whose rights would hide the case), else in this process; true when `f` returned true.
template <typename F>
bool as_unprivileged(F f) {
    if (::geteuid() != 0) return f();
    // The child works on a copy of the memory, so whatever `f` assigns to captured variables is
    // lost to the parent. Its result comes back through the exit status alone.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group has to change first: once the user is no longer root, setgid would be refused.
        // Failing to switch exits with 3, which the parent reports as false, and _exit skips the
        // exit handlers and buffered output inherited from the parent.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        ::_exit(f() ? 0 : 1);
    }
    int status = 0;
    // A failed fork, a failed wait and a child ended by a signal all count as false, so a broken
    // setup cannot look like success.
    if (child < 0 || ::waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(FileWrite, AWritableFileInAFolderThatIsNotIsWrittenInPlace) {
    FixtureDir dir;
    const fs::path folder = dir / "locked";
    fs::create_directory(folder);
    ASSERT_TRUE(testing::write_file_bytes(folder / "a.txt", bytes_of("the old, longer content")));
    // Execute permission on the outer folder lets the other account pass through it to reach the
    // locked one.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(folder / "a.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                          fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
    // Without write permission on the folder no entry can be added or renamed there, so the file
    // can change only by being written in place. The lock comes after a.txt is made, since a user
    // other than root could not create it afterwards.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    std::string new_file_reason;
    const bool written = as_unprivileged([&] {
        const Status s = write_file(folder / "a.txt", std::string_view("new"));
        // A new file cannot be made there.
        const Status fresh = write_file(folder / "b.txt", std::string_view("new"));
        // Comparing find() with 0 demands that the reason begins with this text; what follows it
        // may vary by system.
        return s.ok() && !fresh.ok() && fresh.reason().find("cannot create the file") == 0;
    });
    // Write permission returns before the checks, so the fixture's contents can be deleted even
    // when the tests do not run as root.
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_TRUE(written);
    EXPECT_EQ(testing::read_file_bytes(folder / "a.txt"), bytes_of("new"));
    EXPECT_EQ(folder_entries(folder), std::vector<fs::path>{"a.txt"});
}

TEST(FileWrite, AFileTheUserMayNotWriteIsRefusedNotReplaced) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs a file of another user, which only root can make here";
    FixtureDir dir;
    fs::permissions(dir.path(), fs::perms::all);  // anyone may make and replace files in it
    ASSERT_TRUE(testing::write_file_bytes(dir / "roots.txt", bytes_of("root's")));
    // Others may read the file but not write it, while the folder lets them replace entries. A
    // write that merely renamed a new file over the old one would succeed here, so the refusal
    // must come from the file's own permissions.
    fs::permissions(dir / "roots.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                           fs::perms::others_read);
    const bool refused = as_unprivileged([&] {
        const Status s = write_file(dir / "roots.txt", std::string_view("nobody's"));
        return !s.ok() && s.reason() == "no permission to write the file";
    });
    EXPECT_TRUE(refused);
    EXPECT_EQ(testing::read_file_bytes(dir / "roots.txt"), bytes_of("root's"));
    EXPECT_EQ(folder_entries(dir.path()), std::vector<fs::path>{"roots.txt"});
}

TEST(FileWrite, AReplacedFileKeepsItsModeAndOwner) {
    FixtureDir dir;
    const fs::path p = dir / "a.txt";
    ASSERT_TRUE(testing::write_file_bytes(p, bytes_of("old")));
    const bool root = ::geteuid() == 0;
    // Only root can give a file away. The write then runs as root on a file owned by 65534, so a
    // replacement that took the writer's identity would be noticed; otherwise the owner is simply
    // the current user.
    if (root) ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
    const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(p, mode);
    ASSERT_TRUE(write_file(p, std::string_view("new")).ok());
    EXPECT_EQ(testing::read_file_bytes(p), bytes_of("new"));
    // The mask keeps the nine read, write and execute bits, so set-id or sticky bits do not enter
    // the comparison.
    EXPECT_EQ(fs::status(p).permissions() & fs::perms::all, mode);
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    } else {
        EXPECT_EQ(st.st_uid, ::geteuid());
    }
}

#endif

}  // namespace
}  // namespace pelmora
