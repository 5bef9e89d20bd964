/*
 * Checks writing pictures to files: by extension, under a new name through the save dialog, and
 * back over the shown file. The typical path opens a fixture picture, adds marks straight to the
 * state, flattens them into the expected pixels, saves, and then compares the decoded file, the
 * working picture and the uploaded texture with that expectation. The expectation has to be taken
 * before saving, because a successful save clears the marks. Later parts build animated,
 * multi-page and camera files byte by byte, to check when a write-back is refused and which
 * metadata it keeps.
 */
#include "output/export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/path_text.h"
#include "document/catalogue.h"
#include "document/codec.h"
#include "document/exif.h"
#include "document/loader.h"
#include "document/preload.h"
#include "document/raster.h"
#include "output/settings.h"
#include "support/fake_gui.h"
#include "support/no_preload_workers.h"
#include "support/picture_fixtures.h"
#include "support/scripted_dialogs.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using testing::FixtureDir;
using testing::NoPreloadWorkers;
using testing::read_file_bytes;
using testing::ScriptedDialogs;
using Bytes = std::vector<std::uint8_t>;

// Uses EXPECT because ASSERT needs a function that returns nothing. After a failed decode the
// empty image makes the caller's own comparison fail as well.
RgbaImage decoded_rgba(const fs::path& path) {
    const DecodeResult r = decode_picture(path);
    EXPECT_TRUE(r.ok()) << path << ": " << r.reason();
    return r.ok() ? rgba8_copy(r.value()) : RgbaImage();
}

// Searching backwards from position 0 can match only at the start, so the rest of the string is
// not scanned.
bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// An opaque picture of solid colour with a little pattern, so marks and re-encodes are visible.
RgbaImage pattern(std::uint32_t w, std::uint32_t h) {
    // Red depends on x alone and green on y alone, so a moved or mirrored pixel shows. Red wraps
    // from x = 27 and green from y = 29, well above the sizes used here.
    RgbaImage img(w, h);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* p = img.at(x, y);
            p[0] = static_cast<std::uint8_t>(20 + 9 * x);
            p[1] = static_cast<std::uint8_t>(200 - 7 * y);
            p[2] = 90;
            p[3] = 255;
        }
    return img;
}

TEST(WriteImageFileTest, WritesTheFormatTheExtensionNames) {
    FixtureDir dir;
    const RgbaImage img = testing::make_rgba(7, 5);  // some pixels see-through, some fully
    struct Case {
        const char* name;
        ImageFormat format;
        bool exact;  // lossless: the pixels come back (colours of fully clear pixels aside)
    };
    const Case cases[] = {
        {"a.png", ImageFormat::Png, true},   {"a.PNG", ImageFormat::Png, true},
        {"a.bmp", ImageFormat::Bmp, true},   {"a.webp", ImageFormat::Webp, true},
        {"a.tiff", ImageFormat::Tiff, true}, {"a.tif", ImageFormat::Tiff, true},
        {"a.gif", ImageFormat::Gif, false},
    };
    for (const Case& c : cases) {
        const fs::path p = dir / c.name;
        ASSERT_EQ(write_image_file(p, img).reason(), "") << c.name;
        ASSERT_EQ(format_for_path(p), c.format);
        const RgbaImage back = decoded_rgba(p);
        ASSERT_EQ(back.width, img.width) << c.name;
        ASSERT_EQ(back.height, img.height) << c.name;
        // GIF has a limited palette and no partial transparency, so only its size is compared.
        if (!c.exact) continue;
        for (std::uint32_t y = 0; y < img.height; ++y)
            for (std::uint32_t x = 0; x < img.width; ++x) {
                const std::uint8_t* want = img.at(x, y);
                const std::uint8_t* got = back.at(x, y);
                ASSERT_EQ(got[3], want[3]) << c.name << " alpha at " << x << "," << y;
                // The colour under a fully clear pixel cannot be seen, and a format may drop it.
                if (want[3] == 0) continue;
                for (int k = 0; k < 3; ++k) ASSERT_EQ(got[k], want[k]) << c.name << " at " << x << "," << y;
            }
    }
}

// JPEG (whatever the letter case, and .jfif) holds the colour bytes alone: a fully transparent
// black picture comes back black, not composited over white.
TEST(WriteImageFileTest, JpegDropsAlphaWithoutCompositing) {
    FixtureDir dir;
    RgbaImage clear(16, 16);  // every byte 0: transparent black
    for (const char* name : {"a.jpg", "a.JPG", "a.jpeg", "a.jfif"}) {
        const fs::path p = dir / name;
        ASSERT_EQ(write_image_file(p, clear).reason(), "") << name;
        const DecodeResult r = decode_picture(p);
        ASSERT_TRUE(r.ok()) << name << ": " << r.reason();
        EXPECT_EQ(r.value().layout, PixelLayout::Rgb) << name;
        const RgbaImage back = rgba8_copy(r.value());
        for (std::size_t i = 0; i < back.pixels.size(); i += 4) {
            // JPEG is lossy, so black may come back slightly off. Compositing over white would
            // give values near 255, far beyond the tolerance of 4.
            ASSERT_LE(back.pixels[i], 4) << name;
            ASSERT_LE(back.pixels[i + 1], 4) << name;
            ASSERT_LE(back.pixels[i + 2], 4) << name;
        }
    }
}

TEST(WriteImageFileTest, FailuresReportAndLeaveTheTargetAsItWas) {
    FixtureDir dir;
    const RgbaImage img = pattern(4, 4);
    const Bytes old = {'o', 'l', 'd'};
    ASSERT_TRUE(testing::write_file_bytes(dir / "keep.xyz", old));
    // The extension names a known format, so this case can fail only because the target is a
    // folder.
    fs::create_directory(dir / "folder.png");

    struct Case {
        const char* why;
        fs::path target;
    };
    const Case cases[] = {
        {"no extension", dir / "noext"},
        {"an extension without a format", dir / "keep.xyz"},
        {"the target is a folder", dir / "folder.png"},
        {"the folder is missing", dir / "missing" / "a.png"},
    };
    for (const Case& c : cases) {
        const Status written = write_image_file(c.target, img);
        ASSERT_FALSE(written.ok()) << c.why;
        EXPECT_TRUE(starts_with(written.reason(), "저장 실패: ")) << written.reason();
        // A bare prefix is not enough: some cause must follow it.
        EXPECT_GT(written.reason().size(), std::string("저장 실패: ").size()) << c.why;
    }
    EXPECT_FALSE(fs::exists(dir / "noext"));
    EXPECT_EQ(read_file_bytes(dir / "keep.xyz"), old);
    EXPECT_TRUE(fs::is_directory(dir / "folder.png"));
    EXPECT_TRUE(fs::is_empty(dir / "folder.png"));
    EXPECT_FALSE(fs::exists(dir / "missing"));
    // Nothing was left behind beside the targets either.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
    // The two entries are keep.xyz and folder.png; a third would be a leftover partial or
    // temporary file.
    EXPECT_EQ(entries, 2u);
}

class ExportTest : public ::testing::Test {
protected:
    // Writes a fixture with encode_picture and returns its path, so the call can be nested in
    // open().
    fs::path picture(const fs::path& path, const RgbaImage& img) {
        EXPECT_EQ(encode_picture(path, img).reason(), "") << path;
        return path;
    }
    // A failing ASSERT in here leaves only this helper, and the calling test runs on.
    void open(const fs::path& path) {
        open_file(state, gui, path);
        ASSERT_TRUE(state.current_image.has_value()) << state.status;
    }
    // Marks of both sorts: one painted over the view, one drawn into the display copy.
    void mark_up() {
        // Leaves two edits and one redo entry. The tests of failed saves count on exactly these
        // numbers to show that nothing was lost.
        state.edits.push_back(LineMark{{1, 1}, {10, 8}, Color{255, 0, 0, 255}, 3.0f});
        state.edits.push_back(MosaicMark{{{6, 6}}, 5.0f, 4});
        state.redo_stack.push_back(RectMark{{0, 0}, {3, 3}, Color{0, 0, 255, 255}, 1.0f});
        // The marks were pushed without going through the editor, so the shown texture has to be
        // brought up to date by hand.
        rebuild_display_texture(state, gui);
    }
    // The pixels a save should produce now. It reads the current picture and marks, so call it
    // before the save that clears them.
    RgbaImage flattened() const {
        return flatten_annotations(state.current_image->image, state.edits, state.memo_font.get());
    }
    RgbaImage shown_pixels() const { return rgba8_copy(state.current_image->image); }
    // at() throws for an id that is not live, so this also catches a shown texture that was
    // already released.
    const testing::UploadedTexture& shown_texture() { return gui.live.at(state.current_image->texture.id()); }
    // Plants a prepared copy as a worker would, replacing an earlier entry for the path. The
    // entries are changed only under the cache's mutex.
    void put_in_cache(const fs::path& path, PreparedImage prepared) {
        std::lock_guard lock(state.preload_cache->mutex);
        state.preload_cache->entries[path] = std::move(prepared);
    }

    // Members are built in this order and destroyed in reverse: no_workers is in place before
    // make_app_state runs, and gui outlives the state whose picture holds a texture.
    NoPreloadWorkers no_workers;
    FixtureDir dir;
    testing::FakeGui gui;
    AppState state = make_app_state(Settings{}, nullptr);
    ScriptedDialogs dialogs;
};

TEST_F(ExportTest, SaveAsWithoutAPictureAsksNothing) {
    const std::string status = state.status;
    EXPECT_FALSE(save_as(state, gui));
    EXPECT_TRUE(dialogs.asked.empty());
    EXPECT_EQ(state.status, status);
}

TEST_F(ExportTest, SaveDialogOffersPngAndJpegInTheShownFolder) {
    // Two dots in the name show that only the last extension is cut: photo.b.png suggests
    // photo.b_edited.png.
    open(picture(dir / "photo.b.png", pattern(12, 10)));
    mark_up();
    const std::string status = state.status;
    // The answer is scripted before save_as, which asks for it during the call.
    dialogs.cancel();
    EXPECT_FALSE(save_as(state, gui));

    ASSERT_EQ(dialogs.asked.size(), 1u);
    const auto& asked = dialogs.asked[0];
    EXPECT_EQ(asked.kind, FileDialogKind::Save);
    EXPECT_EQ(asked.request.default_name, "photo.b_edited.png");
    ASSERT_TRUE(asked.request.start_folder.has_value());
    EXPECT_EQ(*asked.request.start_folder, dir.path());
    ASSERT_EQ(asked.request.filters.size(), 2u);
    EXPECT_EQ(asked.request.filters[0].label, "PNG 이미지");
    EXPECT_EQ(asked.request.filters[0].extensions, (std::vector<std::string>{"png"}));
    EXPECT_EQ(asked.request.filters[1].label, "JPG 이미지");
    EXPECT_EQ(asked.request.filters[1].extensions, (std::vector<std::string>{"jpg", "jpeg"}));

    // Cancelled: nothing changed.
    EXPECT_EQ(state.status, status);
    EXPECT_EQ(state.edits.size(), 2u);
    EXPECT_EQ(state.redo_stack.size(), 1u);
}

TEST_F(ExportTest, SuggestedNameFallsBackToEdited) {
    open(picture(dir / "a.png", pattern(6, 6)));
    state.current_image->path = dir / ".png";  // a name whose only dot leads is its own stem
    EXPECT_EQ(default_save_name(state), ".png_edited.png");
    state.current_image->path = dir / "a.png";

    // Without a current entry there is neither a name to build on nor a folder to start in,
    // although current_image still has a path.
    state.current_index.reset();  // a picture shown but no current entry
    dialogs.cancel();
    save_as(state, gui);
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].request.default_name, "edited.png");
    EXPECT_FALSE(dialogs.asked[0].request.start_folder.has_value());

#ifndef _WIN32
    // Such a name cannot be put into UTF-8 dialog text, so the plain fallback is used instead of a
    // damaged stem.
    open(picture(dir / fs::path(std::string("bad\xff.png")), pattern(6, 6)));  // a stem that is not UTF-8
    EXPECT_EQ(default_save_name(state), "edited.png");
#endif
}

TEST_F(ExportTest, SaveAsWritesTheMarkedPictureAndKeepsShowingIt) {
    open(picture(dir / "a.png", pattern(16, 12)));
    mark_up();
    // Set by hand so that the check for unsaved edits covers changed pixels as well as pending
    // marks.
    state.pixels_modified = true;
    const RgbaImage want = flattened();
    // Copies taken before the save, to show afterwards that saving under a new name does not count
    // as opening the new file.
    const auto list = state.image_list;
    const auto titles = gui.titles.size();

    const fs::path target = dir / "saved.png";
    dialogs.pick(target);
    ASSERT_TRUE(save_as(state, gui)) << state.status;

    EXPECT_EQ(decoded_rgba(target).pixels, want.pixels);
    EXPECT_EQ(state.status, "저장 완료: " + path_display(target));
    EXPECT_FALSE(has_unsaved_edits(state));
    EXPECT_TRUE(state.redo_stack.empty());
    // The saved marks are now part of the working picture and of what is shown.
    EXPECT_EQ(shown_pixels().pixels, want.pixels);
    EXPECT_EQ(shown_texture().pixels, want.pixels);
    // Still the opened file: the list, index and title stay.
    EXPECT_EQ(state.image_list, list);
    // The list still holds only a.png: saved.png lies in the same folder but is not added by
    // saving.
    EXPECT_EQ(state.current_index, 0u);
    EXPECT_EQ(state.current_image->path, dir / "a.png");
    EXPECT_EQ(gui.titles.size(), titles);
}

TEST_F(ExportTest, FailedSaveKeepsTheMarksAndSaysWhy) {
    open(picture(dir / "a.png", pattern(8, 8)));
    mark_up();
    state.pixels_modified = true;
    // The first target fails for its folder, the second for its missing extension. The second
    // round also relies on the marks having survived the first.
    for (const fs::path& target : {dir / "missing" / "x.png", dir / "no_extension"}) {
        dialogs.pick(target);
        EXPECT_FALSE(save_as(state, gui));
        EXPECT_TRUE(starts_with(state.status, "저장 실패: ")) << state.status;
        EXPECT_FALSE(fs::exists(target));
        EXPECT_EQ(state.edits.size(), 2u);
        EXPECT_EQ(state.redo_stack.size(), 1u);
        EXPECT_TRUE(state.pixels_modified);
    }
}

TEST_F(ExportTest, DialogThatCannotOpenSaysSo) {
    open(picture(dir / "a.png", pattern(8, 8)));
    mark_up();
    dialogs.fail("no display");
    EXPECT_FALSE(save_as(state, gui));
    EXPECT_EQ(state.status, "파일 대화상자를 열 수 없습니다: no display");
    EXPECT_EQ(state.edits.size(), 2u);
}

// A neighbour prepared before it was saved over must not come back with its old pixels.
TEST_F(ExportTest, SaveOverAListedNeighbourForgetsItsPreparedCopy) {
    open(picture(dir / "a.png", pattern(10, 10)));
    const fs::path b = picture(dir / "b.png", RgbaImage(10, 10));
    // b.png was created after a.png was opened, so the list has to be read again to give it index
    // 1.
    scan_folder(state, dir.path());
    // Prepared while b.png is still blank. If the save left this copy in the cache, loading index
    // 1 would show blank pixels instead of the saved ones.
    auto stale = prepare_file(b);
    ASSERT_TRUE(stale) << stale.reason();
    put_in_cache(b, std::move(*stale));

    mark_up();
    const RgbaImage want = flattened();
    dialogs.pick(b);
    ASSERT_TRUE(save_as(state, gui)) << state.status;
    load_image(state, gui, 1);
    ASSERT_EQ(state.current_image->path, b);
    EXPECT_EQ(shown_pixels().pixels, want.pixels);
}

TEST_F(ExportTest, WriteBackShowsTheFileAsWrittenEvenOverAStalePreparedCopy) {
    const fs::path a = picture(dir / "a.png", pattern(14, 9));
    // Created before opening a.png, so the list has a second entry to page to and back from.
    picture(dir / "b.png", RgbaImage(14, 9));
    open(a);
    // A worker prepared the file before it was written over.
    auto stale = prepare_file(a);
    ASSERT_TRUE(stale) << stale.reason();
    put_in_cache(a, std::move(*stale));

    mark_up();
    const RgbaImage want = flattened();
    ASSERT_TRUE(overwrite_file(state, gui)) << state.status;
    EXPECT_EQ(decoded_rgba(a).pixels, want.pixels);
    EXPECT_EQ(state.status, "원본 덮어쓰기 완료: " + path_display(a));
    EXPECT_EQ(shown_pixels().pixels, want.pixels);
    EXPECT_EQ(shown_texture().pixels, want.pixels);
    EXPECT_FALSE(has_unsaved_edits(state));
    EXPECT_TRUE(state.redo_stack.empty());

    // Paging away and back shows the written pixels too.
    load_image(state, gui, 1);
    load_image(state, gui, 0);
    ASSERT_EQ(state.current_image->path, a);
    EXPECT_EQ(shown_pixels().pixels, want.pixels);
}

// A folder holding a picture and a link to it: the file written back through one name is shown
// as written under the other too, though a neighbour's copy was prepared before the write.
TEST_F(ExportTest, WriteBackThroughALinkReachesThePreparedCopyOfTheTarget) {
    const fs::path real = picture(dir / "real.png", pattern(12, 8));
    const fs::path link = dir / "link.png";
    std::error_code ec;
    // The relative target is resolved from the link's own folder, so it does not depend on the
    // working directory. Where links cannot be made, the test is skipped.
    fs::create_symlink("real.png", link, ec);
    if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();

    struct Case {
        fs::path shown, other;
    };
    for (const Case& c : {Case{link, real}, Case{real, link}}) {
        SCOPED_TRACE(c.shown);
        // The first round leaves marked pixels in the file, so the second starts from a fresh one.
        // Writing to the real path keeps the link intact.
        ASSERT_EQ(encode_picture(real, pattern(12, 8)).reason(), "");
        open(c.shown);
        // The two names are the whole list, so the other one is at 0 or 1; looking it up avoids
        // relying on the sort order.
        const std::size_t other_index = state.image_list[0] == c.other ? 0 : 1;
        ASSERT_EQ(state.image_list[other_index], c.other);
        auto stale = prepare_file(c.other);
        ASSERT_TRUE(stale) << stale.reason();
        put_in_cache(c.other, std::move(*stale));

        mark_up();
        const RgbaImage want = flattened();
        ASSERT_TRUE(overwrite_file(state, gui)) << state.status;
        // The write must go through the link. Replacing the link by a new file would leave
        // real.png with its old pixels.
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(decoded_rgba(real).pixels, want.pixels);

        load_image(state, gui, other_index);
        ASSERT_EQ(state.current_image->path, c.other);
        EXPECT_EQ(shown_pixels().pixels, want.pixels) << "the copy prepared before the write is gone";
    }
}

TEST_F(ExportTest, FailedWriteBackKeepsTheFileAndTheMarks) {
    const fs::path a = picture(dir / "a.png", pattern(8, 8));
    open(a);
    mark_up();
    const Bytes before = read_file_bytes(a);
    // Without write permission the overwrite has to fail, and the bytes are compared to show that
    // the file was not emptied first.
    fs::permissions(a, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_FALSE(overwrite_file(state, gui));
    // Restored before the checks, so that removing the folder later is not hindered by a read-only
    // file.
    fs::permissions(a, fs::perms::owner_all);
    EXPECT_TRUE(starts_with(state.status, "저장 실패: ")) << state.status;
    EXPECT_EQ(read_file_bytes(a), before);
    EXPECT_EQ(state.edits.size(), 2u);
    EXPECT_EQ(state.redo_stack.size(), 1u);
}

// After an opening whose first load failed, the index names a file of the new list while the
// old picture is still shown: write-back (and the suggested name) go to the shown file.
TEST_F(ExportTest, WriteBackReachesOnlyTheShownFile) {
    fs::create_directory(dir / "x");
    fs::create_directory(dir / "y");
    const fs::path a = picture(dir / "x" / "a.png", pattern(8, 8));
    const fs::path broken = dir / "y" / "broken.png";
    const Bytes garbage = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
    ASSERT_TRUE(testing::write_file_bytes(broken, garbage));
    open(a);
    // The only file in this folder cannot be decoded, so the list and index move on to it while
    // a.png stays on screen.
    open_folder(state, gui, dir / "y");
    ASSERT_EQ(state.image_list, std::vector<fs::path>{broken});
    ASSERT_EQ(state.current_index, 0u);
    ASSERT_EQ(state.current_image->path, a);

    EXPECT_EQ(default_save_name(state), "a_edited.png");
    mark_up();
    const RgbaImage want = flattened();
    ASSERT_TRUE(overwrite_file(state, gui)) << state.status;
    // The garbage must survive: a write-back that took its target from the list and index would
    // have replaced it.
    EXPECT_EQ(read_file_bytes(broken), garbage);
    EXPECT_EQ(decoded_rgba(a).pixels, want.pixels);
}

TEST_F(ExportTest, WriteBackWithoutAPictureDoesNothing) {
    const std::string status = state.status;
    EXPECT_FALSE(overwrite_file(state, gui));
    EXPECT_EQ(state.status, status);
}

// A picture is shown but the list has no current entry (none, or one past its end): nothing is
// written and nothing changes.
TEST_F(ExportTest, WriteBackWithoutACurrentEntryDoesNothing) {
    const fs::path a = picture(dir / "a.png", pattern(8, 8));
    const Bytes before = read_file_bytes(a);
    // The list has one entry, so index 1 is just past its end and 7 far past it.
    const std::optional<std::size_t> indices[] = {std::nullopt, std::size_t{1}, std::size_t{7}};
    for (const auto& index : indices) {
        SCOPED_TRACE(index ? std::to_string(*index) : "none");
        // Opening again also drops the marks of the round before; otherwise the count of 2 below
        // would grow.
        open(a);
        mark_up();
        state.current_index = index;
        const std::string status = state.status;
        EXPECT_FALSE(overwrite_file(state, gui));
        EXPECT_EQ(read_file_bytes(a), before);
        EXPECT_EQ(state.status, status);
        EXPECT_EQ(state.edits.size(), 2u);
    }
}

// ---- What the file holds beyond the shown picture ----------------------------------------------

// A PNG whose acTL chunk (before the picture data) names `frames` frames; `default_is_frame`
// puts an fcTL before the data, making the default picture the first of them.
Bytes apng_bytes(std::uint32_t frames, bool default_is_frame) {
    const Bytes png = testing::png_bytes(testing::make_quadrant_picture(4, 4));
    // A PNG chunk is the big-endian length of the body, the type, the body and a CRC. The CRC
    // covers type and body but not the length, hence the separate buffer.
    auto chunk = [](const char* type, const Bytes& body) {
        Bytes c;
        for (int s = 24; s >= 0; s -= 8) c.push_back(static_cast<std::uint8_t>(body.size() >> s));
        Bytes crc_part(type, type + 4);
        crc_part.insert(crc_part.end(), body.begin(), body.end());
        c.insert(c.end(), crc_part.begin(), crc_part.end());
        const std::uint32_t crc = testing::png_crc32(crc_part.data(), crc_part.size());
        for (int s = 24; s >= 0; s -= 8) c.push_back(static_cast<std::uint8_t>(crc >> s));
        return c;
    };
    // The frame count goes into the low byte of a four-byte field, so `frames` must stay below
    // 256. The last four bytes are the play count.
    Bytes extra = chunk("acTL", {0, 0, 0, static_cast<std::uint8_t>(frames), 0, 0, 0, 0});
    if (default_is_frame) {
        // An fcTL body is 26 bytes: a sequence number at 0, then width at 4 and height at 8, both
        // big-endian, so their low bytes are at 7 and 11.
        Bytes fctl(26, 0);
        fctl[7] = 4;   // width
        fctl[11] = 4;  // height
        const Bytes c = chunk("fcTL", fctl);
        extra.insert(extra.end(), c.begin(), c.end());
    }
    // 8 bytes of signature plus 25 of IHDR (length 4, type 4, body 13, CRC 4) make 33. The new
    // chunks go in here, ahead of the picture data.
    Bytes out(png.begin(), png.begin() + 33);  // the signature and IHDR
    out.insert(out.end(), extra.begin(), extra.end());
    out.insert(out.end(), png.begin() + 33, png.end());
    return out;
}

// An uncompressed 8-bit grey TIFF of 2 × 2 pixels with `pages` directories in its chain.
Bytes grey_tiff_bytes(int pages) {
    Bytes b = {'I', 'I', 42, 0};
    auto u16 = [&](std::uint32_t v) {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    // An entry count, nine entries of 12 bytes and the offset of the next directory: 2 + 108 + 4 =
    // 114.
    constexpr std::uint32_t kIfdBytes = 2 + 9 * 12 + 4;
    u32(8);
    for (int page = 0; page < pages; ++page) {
        // The first directory is at 8, as the header says, and its pixels at 122. With two pages
        // the next directory follows the four pixels at 126.
        const std::uint32_t ifd = static_cast<std::uint32_t>(b.size());
        const std::uint32_t data = ifd + kIfdBytes;
        // Tag, type and value, in ascending tag order as TIFF requires. Adding an entry also means
        // changing the 9 in kIfdBytes and the count written below.
        const std::uint32_t entries[][3] = {{256, 4, 2},   {257, 4, 2},    {258, 3, 8}, {259, 3, 1}, {262, 3, 1},
                                            {273, 4, data}, {277, 3, 1}, {278, 4, 2}, {279, 4, 4}};
        u16(9);
        for (const auto& e : entries) {
            u16(e[0]);
            u16(e[1]);
            u32(1);
            // Type 3 is a two-byte value. It sits at the front of the four-byte field, so the
            // padding comes after it.
            if (e[1] == 3) {
                u16(e[2]);
                u16(0);
            } else {
                u32(e[2]);
            }
        }
        // The last page writes 0, which ends the chain; the others point just past their own four
        // pixels.
        u32(page + 1 < pages ? data + 4 : 0);
        // The page number is added so that pages differ: 10, 80, 160, 240 becomes 11, 81, 161, 241
        // on the second.
        for (std::uint8_t v : {10, 80, 160, 240}) b.push_back(static_cast<std::uint8_t>(v + page));
    }
    return b;
}

// A file in memory; `several` tells whether writing back one picture would lose others it holds.
struct StoredCase {
    const char* name;
    Bytes bytes;
    bool several;
};

// Pairs each container with files on both sides of the line. In the PNGs one named frame is not
// enough to decide: with an fcTL before the data the default picture is that frame, one picture in
// all, while without it the default stands apart and makes two.
std::vector<StoredCase> stored_cases() {
    RgbaImage red(4, 4), blue(4, 4);
    // The images start with all bytes 0, so setting one colour and alpha is enough for an opaque
    // fill.
    for (std::size_t i = 0; i < red.pixels.size(); i += 4) red.pixels[i] = red.pixels[i + 3] = 255;
    for (std::size_t i = 0; i < blue.pixels.size(); i += 4) blue.pixels[i + 2] = blue.pixels[i + 3] = 255;
    const std::vector<testing::PaletteColor> palette = {{0, 0, 0}, {255, 255, 255}};
    return {
        {"animated.gif", testing::gif_bytes({.second_frame = true}, palette), true},
        {"still.gif", testing::gif_bytes({}, palette), false},
        {"animated.webp", testing::animated_webp_bytes(4, 4, {{0, 0, red}, {0, 0, blue}}), true},
        {"one-frame.webp", testing::animated_webp_bytes(4, 4, {{0, 0, red}}), false},
        {"still.webp", testing::webp_lossless_bytes(red), false},
        {"pages.tif", grey_tiff_bytes(2), true},
        {"page.tif", grey_tiff_bytes(1), false},
        {"animated.png", apng_bytes(2, true), true},
        {"default-apart.png", apng_bytes(1, false), true},
        {"one-frame.png", apng_bytes(1, true), false},
        {"still.png", testing::png_bytes(testing::make_quadrant_picture(4, 4)), false},
    };
}

// Every frame or page but the shown one would be lost: the write-back is refused with a text
// that points to saving under a new name, and nothing is written; a file of one picture is
// written back as before.
TEST_F(ExportTest, WriteBackOfAFileOfSeveralPicturesIsRefused) {
    for (const StoredCase& c : stored_cases()) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir / c.name;
        ASSERT_TRUE(testing::write_file_bytes(path, c.bytes));
        open(path);
        mark_up();
        const bool written = overwrite_file(state, gui);
        // The return value alone separates the two outcomes; the branches below check what each
        // leaves on disk and in the state.
        EXPECT_EQ(written, !c.several) << state.status;
        if (c.several) {
            EXPECT_EQ(read_file_bytes(path), c.bytes);
            EXPECT_EQ(state.status, kWriteBackRefusedSeveralPictures);
            EXPECT_EQ(state.edits.size(), 2u);
        } else {
            EXPECT_EQ(state.status, "원본 덮어쓰기 완료: " + path_display(path));
            EXPECT_FALSE(has_unsaved_edits(state));
        }
        // Removed so that the next file is again the only one in the folder when it is opened.
        fs::remove(path);
    }
}

// Every prefix of every fixture: walking a cut-off or damaged file finds no more than it holds
// and never reads past its end.
TEST(StoredPicturesTest, CutOffFilesAreWalkedWithinTheirBytes) {
    for (const StoredCase& c : stored_cases()) {
        SCOPED_TRACE(c.name);
        const auto format = format_for_path(c.name);
        ASSERT_TRUE(format);
        EXPECT_EQ(holds_several_pictures(c.bytes.data(), c.bytes.size(), *format), c.several);
        for (std::size_t n = 0; n < c.bytes.size(); ++n) {
            // A buffer of exactly n bytes, so reading past the end leaves the allocation instead
            // of landing in the rest of the fixture. The first round, n = 0, is an empty file.
            const Bytes cut(c.bytes.begin(), c.bytes.begin() + static_cast<std::ptrdiff_t>(n));
            // A cut-off file of one picture must not be taken for several. For the others either
            // answer is allowed, since it depends on how much of the structure the cut left; the
            // call only has to stay within the bytes.
            if (!c.several) EXPECT_FALSE(holds_several_pictures(cut.data(), cut.size(), *format)) << n;
            else holds_several_pictures(cut.data(), cut.size(), *format);
        }
    }
}

// An Exif block as a camera writes it, big-endian: IFD0 with the maker's name and the
// orientation, then IFD1 pointing at an 8-byte thumbnail.
Bytes camera_exif_segment(std::uint16_t orientation) {
    // Offsets in the block count from this first byte. Header 8, IFD0 2 + 24 + 4 = 30, the name 8,
    // IFD1 30: that puts the name at 38, IFD1 at 46 and the thumbnail at 76. Adding anything
    // shifts the offsets after it.
    Bytes t = {'M', 'M', 0, 42, 0, 0, 0, 8};
    auto u16 = [&](std::uint32_t v) {
        t.push_back(static_cast<std::uint8_t>(v >> 8));
        t.push_back(static_cast<std::uint8_t>(v));
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v >> 16);
        u16(v & 0xFFFF);
    };
    u16(2);
    // The count of 7 includes the terminating zero. That is more than the four bytes of the value
    // field, so the field holds an offset instead.
    u16(0x010F), u16(2), u32(7), u32(38);  // Make: "PelCam" at 38
    u16(0x0112), u16(3), u32(1), u16(orientation), u16(0);
    u32(46);  // IFD1
    for (char ch : std::string("PelCam")) t.push_back(static_cast<std::uint8_t>(ch));
    // One zero ends the name, the other pads its 7 bytes to 8 so that IFD1 starts at 46.
    t.push_back(0);
    t.push_back(0);
    u16(2);
    u16(0x0201), u16(4), u32(1), u32(76);  // the thumbnail at 76
    u16(0x0202), u16(4), u32(1), u32(8);   // of 8 bytes
    u32(0);
    for (char ch : std::string("THUMBNIL")) t.push_back(static_cast<std::uint8_t>(ch));
    // The length counts its own 2 bytes, the 6 of the Exif name and the 84 of the block: 92, or 00
    // 5C.
    const std::size_t len = 2 + 6 + t.size();
    Bytes seg = {0xFF, 0xE1, static_cast<std::uint8_t>(len >> 8), static_cast<std::uint8_t>(len), 'E', 'x', 'i', 'f', 0, 0};
    seg.insert(seg.end(), t.begin(), t.end());
    return seg;
}

bool contains(const Bytes& haystack, const std::string& needle) {
    // Elements of unsigned and plain char are compared as numbers, so where char is signed a
    // needle byte above 0x7F would not match. The needles here are ASCII.
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// A camera JPEG written back keeps its Exif block, with the orientation set to 1 since the
// pixels are upright now; the thumbnail of the unedited picture goes.
TEST_F(ExportTest, JpegWrittenBackKeepsItsExifBlockUpright) {
    const fs::path path = dir / "camera.jpg";
    const Bytes jpeg = testing::jpeg_bytes(testing::make_quadrant_picture(8, 4));
    // Right after the two-byte start of image, where the check of bytes 2 and 3 expects the
    // segment again after the write.
    ASSERT_TRUE(testing::write_file_bytes(path, testing::insert_after_soi(jpeg, camera_exif_segment(6))));
    open(path);
    // The stored picture is 8 x 4; orientation 6 is a quarter turn, so it is shown as 4 x 8.
    ASSERT_EQ(state.current_image->width, 4u);  // shown turned upright
    ASSERT_EQ(state.current_image->height, 8u);
    mark_up();
    ASSERT_TRUE(overwrite_file(state, gui)) << state.status;

    const Bytes written = read_file_bytes(path);
    ASSERT_GT(written.size(), 4u);
    EXPECT_EQ(written[2], 0xFF);
    EXPECT_EQ(written[3], 0xE1) << "the Exif segment follows the start of the file";
    EXPECT_TRUE(contains(written, "PelCam"));
    EXPECT_FALSE(contains(written, "THUMBNIL"));
    // The written pixels are already turned. A kept value of 6 would make a reader turn them a
    // second time.
    EXPECT_EQ(read_exif_orientation(path), 1);
    const DecodeResult r = decode_picture(path);
    ASSERT_TRUE(r.ok()) << r.reason();
    EXPECT_EQ(r.value().width, 4u);
    EXPECT_EQ(r.value().height, 8u);
    EXPECT_EQ(state.current_image->width, 4u) << "shown as written, not turned again";
    EXPECT_EQ(state.exif_orientation, 1);

    // A JPEG without Exif gets none.
    const fs::path plain = dir / "plain.jpg";
    ASSERT_TRUE(testing::write_file_bytes(plain, jpeg));
    open(plain);
    mark_up();
    ASSERT_TRUE(overwrite_file(state, gui)) << state.status;
    // The explicit length of 6 keeps the two zeros, which would otherwise end the string after
    // four letters.
    EXPECT_FALSE(contains(read_file_bytes(plain), std::string("Exif\0\0", 6)));
}

}  // namespace
}  // namespace pelmora
