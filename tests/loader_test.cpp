#include "document/area_scaler.h"
#include "document/loader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "document/catalogue.h"
#include "document/codec.h"
#include "document/crop_rotate.h"
#include "document/preload.h"
#include "document/raster.h"
#include "support/fake_gui.h"
#include "support/picture_edits.h"
#include "support/picture_fixtures.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using testing::FixtureDir;
using Bytes = std::vector<std::uint8_t>;

// Keeps the jobs that loads hand to workers instead of starting threads.
class CapturedJobs {
public:
    CapturedJobs() {
        previous_ = set_preload_starter([this](PreloadJob job) { jobs.push_back(std::move(job)); });
    }
    ~CapturedJobs() { set_preload_starter(std::move(previous_)); }
    std::vector<PreloadJob> jobs;

private:
    PreloadStarter previous_;
};

class LoaderTest : public ::testing::Test {
protected:
    LoaderTest() { state.preload_cache = std::make_shared<PreloadCache>(); }

    fs::path write(const std::string& name, const Bytes& bytes) {
        const fs::path p = dir / name;
        EXPECT_TRUE(testing::write_file_bytes(p, bytes));
        return p;
    }
    fs::path png(const std::string& name, std::uint32_t w = 8, std::uint32_t h = 6,
                 PixelLayout layout = PixelLayout::Rgb) {
        const fs::path p = dir / name;
        EXPECT_TRUE(testing::write_test_png(p, w, h, layout));
        return p;
    }
    // A shown picture with a mark and a redo entry, to see that a failed load keeps them.
    void show_first(const fs::path& path) {
        state.image_list = {path};
        load_image(state, gui, 0);
        ASSERT_TRUE(state.current_image) << state.status;
        state.edits.push_back(LineMark{});
        state.redo_stack.push_back(RectMark{});
        state.zoom = 3.0f;
        state.pan = {5, 6};
        state.fit_to_window = false;
    }

    FixtureDir dir;
    testing::FakeGui gui;
    AppState state;
    CapturedJobs captured;
};

// Everything a failed load must leave as it was.
struct Snapshot {
    std::optional<std::size_t> index;
    fs::path shown;
    TextureId texture = 0;
    std::size_t width = 0, height = 0;
    std::size_t edits = 0, redo = 0;
    std::uint16_t orientation = 0;
    Vec2 pan;
    float zoom = 0;
    bool fit = false;
    std::vector<fs::path> list;
    std::size_t titles = 0, uploads = 0, live = 0, cache = 0, jobs = 0;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

Snapshot snapshot(const AppState& s, const testing::FakeGui& gui, const CapturedJobs& jobs) {
    Snapshot out;
    out.index = s.current_index;
    if (s.current_image) {
        out.shown = s.current_image->path;
        out.texture = s.current_image->texture.id();
        out.width = s.current_image->width;
        out.height = s.current_image->height;
    }
    out.edits = s.edits.size();
    out.redo = s.redo_stack.size();
    out.orientation = s.exif_orientation;
    out.pan = s.pan;
    out.zoom = s.zoom;
    out.fit = s.fit_to_window;
    out.list = s.image_list;
    out.titles = gui.titles.size();
    out.uploads = gui.uploads.size();
    out.live = gui.live.size();
    out.cache = s.preload_cache->entries.size();
    out.jobs = jobs.jobs.size();
    return out;
}

// A JPEG whose file is exactly `size` bytes, padded with comment segments.
Bytes jpeg_of_size(const Picture& p, std::size_t size) {
    Bytes j = testing::jpeg_bytes(p);
    while (j.size() < size) {
        const std::size_t need = size - j.size();
        if (need < 4) return {};  // a segment takes at least 4 bytes
        std::size_t body = need - 4;
        if (body > 65533) body = need - 65537 < 4 ? 65529 : 65533;
        Bytes com = {0xFF, 0xFE, static_cast<std::uint8_t>((body + 2) >> 8),
                     static_cast<std::uint8_t>((body + 2) & 0xFF)};
        com.resize(4 + body, 'x');
        j = testing::insert_after_soi(j, com);
    }
    return j;
}

TEST_F(LoaderTest, ShowsThePictureWithStatusTitleAndTexture) {
    Bytes cat = jpeg_of_size(testing::make_quadrant_picture(40, 30), 2'500'000);
    ASSERT_EQ(cat.size(), 2'500'000u);
    write("cat.jpg", cat);
    for (int k = 1; k < 12; ++k) png("z" + std::to_string(k) + ".png", 2, 2);
    open_folder(state, gui, dir.path());

    EXPECT_EQ(state.image_list.size(), 12u);
    EXPECT_EQ(state.status, "[1/12] cat.jpg  (40×30, 2441 KB)");
    ASSERT_EQ(gui.titles.size(), 1u);
    EXPECT_EQ(gui.titles.back(), "cat.jpg - 모아빛 이미지 뷰어");
    ASSERT_TRUE(state.current_image);
    EXPECT_EQ(state.current_index, 0u);
    EXPECT_EQ(state.current_image->path, dir / "cat.jpg");
    EXPECT_EQ(state.current_image->width, 40u);
    EXPECT_EQ(state.current_image->height, 30u);
    ASSERT_EQ(gui.live.size(), 1u);
    const auto& tex = gui.live.begin()->second;
    EXPECT_EQ(tex.name, "cat.jpg");
    EXPECT_EQ(tex.width, 40u);
    EXPECT_EQ(tex.height, 30u);
    // An 8-bit RGB picture is uploaded as it is, not widened.
    EXPECT_EQ(tex.format, TexelFormat::Rgb8);
    EXPECT_EQ(state.current_image->image.layout, PixelLayout::Rgb);
}

TEST_F(LoaderTest, SizeInWholeKibibytes) {
    const Picture p = testing::make_quadrant_picture(8, 8);
    for (const std::size_t size : {std::size_t{1023}, std::size_t{1024}, std::size_t{2047}, std::size_t{5000}}) {
        const Bytes j = jpeg_of_size(p, size);
        if (j.size() != size) continue;  // too small to pad to this size
        state.image_list = {write("s" + std::to_string(size) + ".jpg", j)};
        load_image(state, gui, 0);
        EXPECT_NE(state.status.find(", " + std::to_string(size >> 10) + " KB)"), std::string::npos)
            << size << ": " << state.status;
    }
}

TEST_F(LoaderTest, TurnsThePictureUprightByItsOrientation) {
    const fs::path p = dir / "turned.jpg";
    ASSERT_TRUE(testing::write_jpeg_with_exif_orientation(p, 40, 30, 6));
    state.image_list = {p};
    load_image(state, gui, 0);
    ASSERT_TRUE(state.current_image) << state.status;
    EXPECT_EQ(state.exif_orientation, 6);
    EXPECT_EQ(state.current_image->width, 30u);
    EXPECT_EQ(state.current_image->height, 40u);
    EXPECT_EQ(state.status, "[1/1] turned.jpg  (30×40, " + std::to_string(fs::file_size(p) >> 10) + " KB)");
    // A quarter turn clockwise brings the bottom-left (blue) quadrant to the top left.
    const auto& tex = gui.live.begin()->second;
    ASSERT_EQ(tex.width, 30u);
    const std::uint8_t* px = tex.pixels.data() + (2 * 30 + 2) * 3;
    EXPECT_LT(px[0], 60);
    EXPECT_LT(px[1], 60);
    EXPECT_GT(px[2], 190);
}

#ifndef _WIN32
TEST_F(LoaderTest, FileNameThatIsNotUnicodeIsCalledImage) {
    const fs::path p = png("\xFF\xFE.png");
    state.image_list = {p};
    load_image(state, gui, 0);
    ASSERT_TRUE(state.current_image) << state.status;
    EXPECT_EQ(gui.live.begin()->second.name, "image");
    EXPECT_EQ(state.status, "[1/1] image  (8×6, 0 KB)");
    EXPECT_EQ(gui.titles.back(), "image - 모아빛 이미지 뷰어");
}
#endif

// Loading any picture resets the picture's edits, pan and fit, but keeps zoom, tool and the
// rest of the session.
TEST_F(LoaderTest, LoadResetsTheDocumentAndKeepsTheSession) {
    show_first(png("a.png"));
    testing::give_picture_edits(state);
    state.tool = Tool::Mosaic;
    state.rename_text = "new name";
    state.print_window_open = true;
    const TextureId old_texture = state.current_image->texture.id();

    load_image(state, gui, 0);

    EXPECT_TRUE(testing::picture_edits_reset(state));
    EXPECT_EQ(state.pan, (Vec2{0, 0}));
    EXPECT_TRUE(state.fit_to_window);
    EXPECT_EQ(state.zoom, 3.0f);
    EXPECT_EQ(state.tool, Tool::Mosaic);
    EXPECT_EQ(state.rename_text, "new name");
    EXPECT_TRUE(state.print_window_open);
    EXPECT_EQ(gui.live.size(), 1u);  // the old texture was released
    EXPECT_FALSE(gui.live.contains(old_texture));
}

TEST_F(LoaderTest, IndexPastTheEndChangesNothing) {
    show_first(png("a.png"));
    const Snapshot before = snapshot(state, gui, captured);
    const std::string status = state.status;
    load_image(state, gui, 1);
    load_image(state, gui, static_cast<std::size_t>(-1));
    EXPECT_EQ(snapshot(state, gui, captured), before);
    EXPECT_EQ(state.status, status);
}

// Broken, hostile and misnamed files of each of the nine extensions: the load reports the
// failure with the decoder's text and changes nothing else.
TEST_F(LoaderTest, BrokenFilesOfEveryExtensionChangeNothingButTheStatus) {
    show_first(png("good.png"));
    const Picture small = testing::make_quadrant_picture(16, 12);
    const Bytes valid_png = testing::png_bytes(small);
    const Bytes valid_jpeg = testing::jpeg_bytes(small);
    std::mt19937 rng(99);
    Bytes noise(3000);
    for (auto& b : noise) b = static_cast<std::uint8_t>(rng());

    // A valid file of each format, written by the program's own encoder for the other formats.
    auto valid_file = [&](const std::string& ext) -> Bytes {
        if (ext == "png") return valid_png;
        if (ext == "jpg" || ext == "jpeg" || ext == "jfif") return valid_jpeg;
        const fs::path p = dir / ("valid." + ext);
        EXPECT_EQ(encode_picture(p, rgba8_copy(small)).reason(), "") << ext;
        return testing::read_file_bytes(p);
    };
    auto huge = [&](const std::string& ext) -> Bytes {
        if (ext == "png") return testing::png_claiming_size(100000, 100000);
        if (ext == "bmp") return testing::bmp_claiming_size(60000, 60000);
        if (ext == "gif") return testing::gif_claiming_size(65535, 65535);
        if (ext == "webp") return testing::webp_claiming_size(1u << 24, 1u << 24);
        if (ext == "tif" || ext == "tiff") return testing::tiff_claiming_size(200000, 200000);
        return testing::jpeg_claiming_size(65500, 65500);
    };

    for (const std::string ext : {"jpg", "jpeg", "jfif", "png", "bmp", "gif", "webp", "tif", "tiff"}) {
        const Bytes valid = valid_file(ext);
        ASSERT_GT(valid.size(), 40u) << ext;
        struct Case {
            std::string kind;
            Bytes bytes;
        };
        const Case cases[] = {
            {"zero-byte", {}},
            {"truncated", Bytes(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(valid.size() / 2))},
            {"header only", Bytes(valid.begin(), valid.begin() + 24)},
            {"wrong extension", ext == "png" ? valid_jpeg : valid_png},
            {"huge dimensions", huge(ext)},
            {"random bytes", noise},
        };
        for (const auto& c : cases) {
            const fs::path bad = write("bad-" + c.kind + "." + ext, c.bytes);
            state.image_list = {dir / "good.png", bad};
            const Snapshot before = snapshot(state, gui, captured);
            load_image(state, gui, 1);
            EXPECT_EQ(snapshot(state, gui, captured), before) << ext << " " << c.kind;
            const std::string prefix = "불러오기 실패 (" + bad.string() + "): ";
            EXPECT_EQ(state.status.rfind(prefix, 0), 0u) << ext << " " << c.kind << ": " << state.status;
            EXPECT_GT(state.status.size(), prefix.size()) << ext << " " << c.kind << ": no error text";
        }
    }
}

TEST_F(LoaderTest, MissingFileAndUnknownExtensionFail) {
    show_first(png("good.png"));
    for (const fs::path& bad : {dir / "gone.png", write("notes.txt", Bytes{'h', 'i'})}) {
        state.image_list = {bad};
        const Snapshot before = snapshot(state, gui, captured);
        load_image(state, gui, 0);
        EXPECT_EQ(snapshot(state, gui, captured), before);
        EXPECT_EQ(state.status.rfind("불러오기 실패 (" + bad.string() + "): ", 0), 0u) << state.status;
    }
}

// A renderer that refuses every texture.
class RefusingGui : public testing::FakeGui {
public:
    TextureId upload_texture(std::string_view, std::uint32_t, std::uint32_t, TexelFormat, const std::uint8_t*) override {
        ++refused;
        return 0;
    }
    int refused = 0;
};

TEST_F(LoaderTest, RefusedTextureIsAFailedLoad) {
    RefusingGui refusing;
    state.image_list = {png("a.png")};
    load_image(state, refusing, 0);
    EXPECT_EQ(refusing.refused, 1);
    EXPECT_FALSE(state.current_image);
    EXPECT_FALSE(state.current_index);
    EXPECT_TRUE(refusing.titles.empty());
    EXPECT_EQ(state.status.rfind("불러오기 실패 (", 0), 0u);
}

// Over the renderer's largest side the texture is scaled down to fit; the working image, the
// status and the size stay those of the picture.
TEST_F(LoaderTest, PictureLargerThanTheLargestTextureIsScaledDown) {
    const fs::path p = dir / "wide.png";
    ASSERT_TRUE(testing::write_file_bytes(p, testing::png_bytes(testing::make_quadrant_picture(40, 30))));
    gui.max_side = 16;
    state.image_list = {p};
    load_image(state, gui, 0);
    ASSERT_TRUE(state.current_image) << state.status;
    EXPECT_EQ(state.current_image->width, 40u);
    EXPECT_EQ(state.current_image->image.width, 40u);
    EXPECT_EQ(state.status, "[1/1] wide.png  (40×30, 0 KB)");
    const auto& tex = gui.live.begin()->second;
    EXPECT_EQ(tex.width, 16u);
    EXPECT_EQ(tex.height, 12u);
    EXPECT_EQ(state.current_image->texture.width(), 16u);
    // The quadrants survive the averaging: red top left, white bottom right.
    const std::size_t ch = tex.format == TexelFormat::Rgba8 ? 4 : 3;
    const std::uint8_t* tl = tex.pixels.data() + (1 * 16 + 1) * ch;
    const std::uint8_t* br = tex.pixels.data() + (10 * 16 + 14) * ch;
    EXPECT_GT(tl[0], 200);
    EXPECT_LT(tl[1], 40);
    EXPECT_GT(br[0], 200);
    EXPECT_GT(br[1], 200);
    EXPECT_GT(br[2], 200);
}

TEST(TextureSizeTest, FitsTheLargestSide) {
    struct Case {
        std::uint32_t w, h, max, tw, th;
    };
    const Case cases[] = {
        {100, 50, 64, 64, 32},  {50, 100, 64, 32, 64},      {64, 64, 64, 64, 64},
        {65, 65, 64, 64, 64},   {100000, 1, 16384, 16384, 1}, {3, 40000, 16384, 1, 16384},
        {99, 7, 0, 99, 7},      {20000, 15000, 16384, 16384, 12288},
    };
    for (const auto& c : cases) {
        const auto [tw, th] = texture_size_for(c.w, c.h, c.max);
        EXPECT_EQ(tw, c.tw) << c.w << "x" << c.h << " max " << c.max;
        EXPECT_EQ(th, c.th) << c.w << "x" << c.h << " max " << c.max;
    }
}

TEST(ScaleDownTest, AreaAverageWeightsColoursByAlpha) {
    // Three grey pixels to two: each output covers one and a half inputs.
    const std::uint8_t rgb[] = {0, 0, 0, 90, 90, 90, 180, 180, 180};
    const auto out = scale_down_area(rgb, 3, 1, 3, 2, 1);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{30, 30, 30, 150, 150, 150}));
    // A see-through pixel adds no colour: red stays red at half cover.
    const std::uint8_t rgba[] = {255, 0, 0, 255, 0, 0, 255, 0};
    EXPECT_EQ(scale_down_area(rgba, 2, 1, 4, 1, 1), (std::vector<std::uint8_t>{255, 0, 0, 128}));
    const std::uint8_t clear[] = {9, 9, 9, 0, 7, 7, 7, 0};
    EXPECT_EQ(scale_down_area(clear, 1, 2, 4, 1, 1), (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST(TextureReadyTest, SharesEightBitRgbAndRgbaAndConvertsTheRest) {
    struct Case {
        PixelLayout layout;
        SampleType sample;
        bool shared;
        PixelLayout ready;
    };
    const Case cases[] = {
        {PixelLayout::Rgb, SampleType::U8, true, PixelLayout::Rgb},
        {PixelLayout::Rgba, SampleType::U8, true, PixelLayout::Rgba},
        {PixelLayout::Gray, SampleType::U8, false, PixelLayout::Rgb},
        {PixelLayout::GrayAlpha, SampleType::U8, false, PixelLayout::Rgba},
        {PixelLayout::Rgb, SampleType::U16, false, PixelLayout::Rgb},
        {PixelLayout::Rgba, SampleType::F32, false, PixelLayout::Rgba},
    };
    for (const auto& c : cases) {
        const Picture p = testing::make_picture(5, 4, c.layout, c.sample);
        const Picture ready = texture_ready_pixels(p);
        EXPECT_EQ(ready.bytes.get() == p.bytes.get(), c.shared);
        EXPECT_EQ(ready.layout, c.ready);
        EXPECT_EQ(ready.sample, SampleType::U8);
        EXPECT_EQ(ready.width, 5u);
    }
}

TEST_F(LoaderTest, BatchForTheWorkerByFolderSize) {
    const fs::path a = png("a.png"), b = png("b.png"), c = png("c.png"), d = png("d.png");
    state.image_list = {a};
    load_image(state, gui, 0);
    EXPECT_TRUE(captured.jobs.empty());

    state.image_list = {a, b};
    load_image(state, gui, 0);
    ASSERT_EQ(captured.jobs.size(), 1u);
    EXPECT_EQ(captured.jobs[0].batch, std::vector<fs::path>{b});
    EXPECT_EQ(captured.jobs[0].cache, state.preload_cache);

    state.image_list = {a, b, c, d};
    load_image(state, gui, 0);
    ASSERT_EQ(captured.jobs.size(), 2u);
    EXPECT_EQ(captured.jobs[1].batch, (std::vector<fs::path>{b, d}));
    load_image(state, gui, 3);
    ASSERT_EQ(captured.jobs.size(), 3u);
    EXPECT_EQ(captured.jobs[2].batch, (std::vector<fs::path>{a, c}));

    // A failed load starts no worker.
    state.image_list = {a, dir / "gone.png", c};
    load_image(state, gui, 1);
    EXPECT_EQ(captured.jobs.size(), 3u);
}

// A prepared entry serves one load without reading the file, and is gone after it.
TEST_F(LoaderTest, CacheHitServesOneLoad) {
    const fs::path a = png("a.png", 8, 6), b = png("b.png", 12, 10);
    auto prepared = prepare_file(b);
    ASSERT_TRUE(prepared) << prepared.reason();
    prepared->orientation = 3;  // marks the entry as the one used
    state.preload_cache->entries.emplace(b, std::move(*prepared));
    fs::remove(b);

    state.image_list = {a, b};
    load_image(state, gui, 1);
    ASSERT_TRUE(state.current_image) << state.status;
    EXPECT_EQ(state.current_image->width, 12u);
    EXPECT_EQ(state.exif_orientation, 3);
    EXPECT_EQ(state.status, "[2/2] b.png  (12×10, 0 KB)");  // the size of a vanished file reads as 0
    EXPECT_TRUE(state.preload_cache->entries.empty());

    load_image(state, gui, 0);
    load_image(state, gui, 1);  // no entry now, and no file
    EXPECT_EQ(state.status.rfind("불러오기 실패 (", 0), 0u);
}

TEST_F(LoaderTest, BrokenCacheIsNotUsed) {
    const fs::path a = png("a.png", 8, 6);
    auto other = prepare_file(png("other.png", 3, 3));
    ASSERT_TRUE(other);
    state.preload_cache->entries.emplace(a, std::move(*other));
    state.preload_cache->broken = true;
    state.image_list = {a};
    load_image(state, gui, 0);
    ASSERT_TRUE(state.current_image);
    EXPECT_EQ(state.current_image->width, 8u);  // decoded from the file
    EXPECT_EQ(state.preload_cache->entries.size(), 1u);
}

TEST_F(LoaderTest, RevertToFile) {
    const fs::path a = png("a.png");
    show_first(a);
    state.edits.clear();
    const std::size_t uploads = gui.uploads.size();
    const std::string status = state.status;
    revert_to_file(state, gui);  // no unsaved edits: nothing at all
    EXPECT_EQ(gui.uploads.size(), uploads);
    EXPECT_EQ(state.status, status);
    EXPECT_EQ(state.redo_stack.size(), 1u);

    state.edits.push_back(LineMark{});
    revert_to_file(state, gui);
    EXPECT_EQ(state.status, "원본 상태로 초기화했습니다.");
    EXPECT_TRUE(state.edits.empty());
    EXPECT_TRUE(state.redo_stack.empty());

    state.pixels_modified = true;
    state.edits.push_back(LineMark{});
    fs::remove(a);
    revert_to_file(state, gui);
    EXPECT_EQ(state.status.rfind("불러오기 실패 (", 0), 0u);
    EXPECT_EQ(state.edits.size(), 1u);
    EXPECT_TRUE(state.pixels_modified);
}

// After an opening whose load failed, the list is the new folder's while the old picture stays
// shown; reloading reaches the shown file, never the new list's entry at the old index.
TEST_F(LoaderTest, FailedOpeningKeepsActingOnTheShownFile) {
    FixtureDir other;
    const fs::path shown = png("a.png", 8, 6);
    show_first(shown);
    ASSERT_TRUE(testing::write_file_bytes(other / "0.png", Bytes{1, 2, 3}));
    ASSERT_TRUE(testing::write_test_png(other / "1.png", 5, 5, PixelLayout::Rgb));

    open_folder(state, gui, other.path());
    EXPECT_EQ(state.image_list.size(), 2u);
    EXPECT_EQ(state.current_index, 0u);  // the old index, now naming the broken file
    ASSERT_TRUE(state.current_image);
    EXPECT_EQ(state.current_image->path, shown);
    EXPECT_EQ(state.edits.size(), 1u);

    revert_to_file(state, gui);
    EXPECT_EQ(state.status, "원본 상태로 초기화했습니다.");
    ASSERT_TRUE(state.current_image);
    EXPECT_EQ(state.current_image->path, shown);
    EXPECT_EQ(state.current_image->width, 8u);
    EXPECT_TRUE(state.edits.empty());
}

TEST_F(LoaderTest, OpenFilePicksTheEntry) {
    png("A.png", 3, 3);
    // Where the file system tells names apart by case, the exact name wins over an earlier entry
    // that matches only without case.
    if (!fs::exists(dir / "a.png")) {
        const fs::path lower = png("a.png", 4, 4);
        open_file(state, gui, lower);
        ASSERT_TRUE(state.current_image);
        EXPECT_EQ(state.current_image->path, lower);
        EXPECT_EQ(state.image_list[*state.current_index], lower);
    }
    png("b.png", 5, 5);

    // No exact match: the lower-cased name finds the entry.
    open_file(state, gui, dir / "B.PNG");
    EXPECT_EQ(state.current_image->path, dir / "b.png");

    // A file that is not listed (picked with "all files") shows the first picture.
    const fs::path text = write("notes.txt", Bytes{'x'});
    open_file(state, gui, text);
    EXPECT_EQ(state.current_index, 0u);
    EXPECT_EQ(state.current_image->path, state.image_list[0]);
}

TEST_F(LoaderTest, OpenFileAloneInItsFolder) {
    FixtureDir lonely;
    const fs::path text = lonely / "notes.txt";
    ASSERT_TRUE(testing::write_file_bytes(text, Bytes{'x'}));
    open_file(state, gui, text);
    EXPECT_EQ(state.image_list, std::vector<fs::path>{text});
    EXPECT_FALSE(state.current_image);
    EXPECT_EQ(state.status.rfind("불러오기 실패 (" + text.string() + "): ", 0), 0u);

    const fs::path pic = lonely / "pic.gif";
    ASSERT_EQ(encode_picture(pic, rgba8_copy(testing::make_quadrant_picture(6, 4))).reason(), "");
    open_file(state, gui, pic);
    EXPECT_EQ(state.image_list, std::vector<fs::path>{pic});
    ASSERT_TRUE(state.current_image) << state.status;
    EXPECT_EQ(state.status, "[1/1] pic.gif  (6×4, 0 KB)");
}

// ---- The first texture at the display bound, and the whole picture when the zoom needs it ----

TEST(DisplaySizeTest, FitsTheBoundWithoutEnlarging) {
    struct Case {
        std::uint32_t w, h;
        DisplayBound bound;
        std::uint32_t dw, dh;
    };
    const Case cases[] = {
        {6000, 4000, {1600, 1000}, 1500, 1000},  // the height decides
        {6000, 4000, {1920, 1080}, 1620, 1080},
        {4000, 6000, {1600, 1000}, 667, 1000},
        {8000, 1000, {1600, 1000}, 1600, 200},   // the width decides
        {1600, 1000, {1600, 1000}, 1600, 1000},  // fits exactly
        {800, 600, {1600, 1000}, 800, 600},      // never enlarged
        {100000, 1, {1600, 1000}, 1600, 1},      // each side at least 1
        {1, 100000, {1600, 1000}, 1, 1000},
        {6000, 4000, {}, 6000, 4000},            // no bound known
        {6000, 4000, {1600, 0}, 6000, 4000},
    };
    for (const auto& c : cases) {
        const auto [dw, dh] = display_size_for(c.w, c.h, c.bound);
        EXPECT_EQ(dw, c.dw) << c.w << "x" << c.h << " in " << c.bound.width << "x" << c.bound.height;
        EXPECT_EQ(dh, c.dh) << c.w << "x" << c.h << " in " << c.bound.width << "x" << c.bound.height;
    }
}

// The area average of the pixels under each output pixel, in doubles, colours weighted by alpha.
std::vector<double> reference_scale(const Bytes& in, std::uint32_t w, std::uint32_t h, std::size_t ch,
                                    std::uint32_t ow, std::uint32_t oh) {
    const bool alpha = ch == 2 || ch == 4;
    std::vector<double> out(static_cast<std::size_t>(ow) * oh * ch);
    const double sx = static_cast<double>(w) / ow, sy = static_cast<double>(h) / oh;
    for (std::uint32_t oy = 0; oy < oh; ++oy)
        for (std::uint32_t ox = 0; ox < ow; ++ox) {
            std::vector<double> sum(ch, 0.0);
            const double x0 = ox * sx, x1 = (ox + 1) * sx, y0 = oy * sy, y1 = (oy + 1) * sy;
            for (auto y = static_cast<std::uint32_t>(y0); y < std::min<double>(y1, h); ++y)
                for (auto x = static_cast<std::uint32_t>(x0); x < std::min<double>(x1, w); ++x) {
                    const double cover = (std::min<double>(x1, x + 1) - std::max<double>(x0, x)) *
                                         (std::min<double>(y1, y + 1) - std::max<double>(y0, y)) / (sx * sy);
                    const std::uint8_t* px = in.data() + (static_cast<std::size_t>(y) * w + x) * ch;
                    const double a = alpha ? px[ch - 1] : 1.0;
                    for (std::size_t c = 0; c < ch; ++c)
                        sum[c] += cover * (alpha && c + 1 == ch ? px[c] : px[c] * a);
                }
            double* o = out.data() + (static_cast<std::size_t>(oy) * ow + ox) * ch;
            for (std::size_t c = 0; c < ch; ++c) {
                if (alpha && c + 1 < ch) o[c] = sum[ch - 1] > 0 ? sum[c] / sum[ch - 1] : 0.0;
                else o[c] = sum[c];
            }
        }
    return out;
}

// Every layout, odd ratios, and a picture large enough to be scaled in bands on several threads:
// within one level of the exact average everywhere (colours of nearly clear pixels aside).
TEST(ScaleDownTest, MatchesTheExactAreaAverage) {
    struct Case {
        std::uint32_t w, h;
        std::size_t ch;
        std::uint32_t ow, oh;
    };
    const Case cases[] = {
        {7, 5, 1, 3, 2},     {7, 5, 2, 3, 2},     {13, 11, 3, 4, 5},  {13, 11, 4, 5, 4},
        {9, 9, 3, 9, 1},     {5, 40, 4, 1, 7},    {64, 48, 3, 63, 47}, {1200, 900, 3, 331, 233},
        {1100, 1000, 4, 97, 89},
    };
    std::mt19937 rng(5);
    for (const auto& c : cases) {
        Bytes in(static_cast<std::size_t>(c.w) * c.h * c.ch);
        for (auto& b : in) b = static_cast<std::uint8_t>(rng());
        const Bytes out = scale_down_area(in.data(), c.w, c.h, c.ch, c.ow, c.oh);
        ASSERT_EQ(out.size(), static_cast<std::size_t>(c.ow) * c.oh * c.ch);
        const std::vector<double> want = reference_scale(in, c.w, c.h, c.ch, c.ow, c.oh);
        const bool alpha = c.ch == 2 || c.ch == 4;
        double worst = 0.0;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const std::size_t c0 = i % c.ch;
            if (alpha && c0 + 1 < c.ch && want[i - c0 + c.ch - 1] < 2.0) continue;  // colour of a clear pixel
            worst = std::max(worst, std::fabs(out[i] - want[i]));
        }
        EXPECT_LE(worst, 1.0) << c.w << "x" << c.h << "x" << c.ch << " to " << c.ow << "x" << c.oh;
    }
}

TEST(DisplayPixelsTest, EveryLayoutScaledToSmallRgba) {
    const PixelLayout layouts[] = {PixelLayout::Gray, PixelLayout::GrayAlpha, PixelLayout::Rgb, PixelLayout::Rgba};
    for (const PixelLayout layout : layouts) {
        for (const SampleType sample : {SampleType::U8, SampleType::U16, SampleType::F32}) {
            const Picture p = testing::make_picture(30, 20, layout, sample);
            const Picture small = display_pixels(p, {15, 15});
            EXPECT_EQ(small.width, 15u);
            EXPECT_EQ(small.height, 10u);
            EXPECT_TRUE(small.is_rgba8());
            // The same as scaling the whole picture's RGBA conversion, within rounding.
            const RgbaImage whole = rgba8_copy(p);
            const Bytes want = scale_down_area(whole.pixels.data(), 30, 20, 4, 15, 10);
            ASSERT_EQ(small.bytes->size(), want.size());
            int worst = 0;
            for (std::size_t i = 0; i < want.size(); ++i) {
                if (i % 4 != 3 && want[i - i % 4 + 3] < 2) continue;  // colour of a clear pixel
                worst = std::max(worst, std::abs(int{(*small.bytes)[i]} - int{want[i]}));
            }
            EXPECT_LE(worst, 1) << static_cast<int>(layout) << " " << static_cast<int>(sample);
        }
    }
}

// A picture past the bound shows first through a copy scaled to fit it: opaque RGBA, the
// quadrants kept; the working image, the status and the size stay those of the picture.
TEST_F(LoaderTest, PictureLargerThanTheDisplayBoundIsFirstShownScaledDown) {
    const fs::path p = dir / "wide.png";
    ASSERT_TRUE(testing::write_file_bytes(p, testing::png_bytes(testing::make_quadrant_picture(40, 30))));
    publish_display_bound(*state.preload_cache, {16, 16});
    state.image_list = {p};
    load_image(state, gui, 0);
    ASSERT_TRUE(state.current_image) << state.status;
    EXPECT_EQ(state.status, "[1/1] wide.png  (40×30, 0 KB)");
    EXPECT_EQ(state.current_image->width, 40u);
    EXPECT_EQ(state.current_image->image.width, 40u);
    EXPECT_TRUE(state.current_image->texture_reduced);
    ASSERT_EQ(gui.uploads.size(), 1u);
    const auto& tex = gui.uploads.back();
    EXPECT_EQ(tex.name, "wide.png");
    EXPECT_EQ(tex.width, 16u);
    EXPECT_EQ(tex.height, 12u);
    EXPECT_EQ(tex.format, TexelFormat::Rgba8);
    EXPECT_EQ(state.current_image->texture.width(), 16u);
    const std::uint8_t* tl = tex.pixels.data() + (1 * 16 + 1) * 4;
    const std::uint8_t* br = tex.pixels.data() + (10 * 16 + 14) * 4;
    EXPECT_EQ((Bytes{tl[0], tl[1], tl[2], tl[3]}), (Bytes{255, 0, 0, 255}));
    EXPECT_EQ((Bytes{br[0], br[1], br[2], br[3]}), (Bytes{255, 255, 255, 255}));
}

TEST_F(LoaderTest, PictureWithinTheDisplayBoundIsUploadedAsItIs) {
    const fs::path p = png("fits.png", 40, 30);
    for (const DisplayBound bound : {DisplayBound{40, 30}, DisplayBound{1000, 1000}, DisplayBound{}}) {
        publish_display_bound(*state.preload_cache, bound);
        state.image_list = {p};
        load_image(state, gui, 0);
        ASSERT_TRUE(state.current_image) << state.status;
        const auto& tex = gui.uploads.back();
        EXPECT_EQ(tex.width, 40u) << bound.width;
        EXPECT_EQ(tex.format, TexelFormat::Rgb8) << bound.width;
        EXPECT_EQ(tex.pixels, *state.current_image->image.bytes) << bound.width;
        EXPECT_FALSE(state.current_image->texture_reduced) << bound.width;
    }
}

// A hit uploads the small copy the worker made, as it is: the main thread scales nothing.
TEST_F(LoaderTest, CacheHitUploadsThePreparedSmallCopy) {
    const fs::path a = png("a.png"), b = png("b.png", 40, 30);
    const DisplayBound bound{16, 16};
    publish_display_bound(*state.preload_cache, bound);
    auto prepared = prepare_file(b, bound);
    ASSERT_TRUE(prepared) << prepared.reason();
    EXPECT_EQ(prepared->image.width, 40u);
    ASSERT_EQ(prepared->pixels.width, 16u);
    ASSERT_EQ(prepared->pixels.height, 12u);
    // Marked, so the upload shows that this copy went up unchanged.
    const Bytes marked(16 * 12 * 4, 77);
    prepared->pixels.bytes = std::make_shared<const Bytes>(marked);
    state.preload_cache->entries.emplace(b, std::move(*prepared));

    state.image_list = {a, b};
    load_image(state, gui, 1);
    ASSERT_TRUE(state.current_image) << state.status;
    ASSERT_EQ(gui.uploads.size(), 1u);
    EXPECT_EQ(gui.uploads[0].width, 16u);
    EXPECT_EQ(gui.uploads[0].pixels, marked);
    EXPECT_EQ(state.current_image->image.width, 40u);
    EXPECT_TRUE(state.current_image->texture_reduced);
}

// An entry made for another bound (the window moved to another screen, or none was known yet)
// is scaled again for the bound of now.
TEST_F(LoaderTest, CacheEntryForAnotherBoundIsScaledAgain) {
    const fs::path b = png("b.png", 40, 30);
    for (const DisplayBound made_for : {DisplayBound{}, DisplayBound{32, 32}, DisplayBound{8, 8}}) {
        auto prepared = prepare_file(b, made_for);
        ASSERT_TRUE(prepared) << prepared.reason();
        state.preload_cache->entries.insert_or_assign(b, std::move(*prepared));
        publish_display_bound(*state.preload_cache, {16, 16});
        state.image_list = {b};
        load_image(state, gui, 0);
        EXPECT_EQ(gui.uploads.back().width, 16u) << made_for.width;
        EXPECT_EQ(gui.uploads.back().height, 12u) << made_for.width;
    }
}

// A renderer whose refusals can be switched on.
class SwitchableGui : public testing::FakeGui {
public:
    TextureId upload_texture(std::string_view name, std::uint32_t w, std::uint32_t h, TexelFormat f,
                             const std::uint8_t* px) override {
        if (refuse) {
            ++refused;
            return 0;
        }
        return FakeGui::upload_texture(name, w, h, f, px);
    }
    bool refuse = false;
    int refused = 0;
};

class ZoomUpgradeTest : public LoaderTest {
protected:
    // A 40 x 30 quadrant picture shown through a 16 x 12 texture.
    void show_scaled_down(GuiContext& g) {
        const fs::path p = dir / "wide.png";
        ASSERT_TRUE(testing::write_file_bytes(p, testing::png_bytes(testing::make_quadrant_picture(40, 30))));
        publish_display_bound(*state.preload_cache, {16, 16});
        state.image_list = {p};
        load_image(state, g, 0);
        ASSERT_TRUE(state.current_image) << state.status;
        ASSERT_TRUE(state.current_image->texture_reduced);
    }
};

TEST_F(ZoomUpgradeTest, DrawnPastTheTextureUploadsTheWholePictureOnce) {
    show_scaled_down(gui);
    const TextureId small = state.current_image->texture.id();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    // At the texture's size (a pixel of slack), or with a size that is not a number: nothing.
    for (const Vec2 drawn : {Vec2{16, 12}, Vec2{8, 6}, Vec2{17, 12.9f}, Vec2{kNaN, kNaN}}) {
        EXPECT_FALSE(upgrade_texture_for_zoom(state, gui, drawn.x, drawn.y)) << drawn.x;
    }
    EXPECT_EQ(gui.uploads.size(), 1u);

    EXPECT_TRUE(upgrade_texture_for_zoom(state, gui, 20, 15));
    ASSERT_EQ(gui.uploads.size(), 2u);
    EXPECT_EQ(gui.uploads[1].name, "wide.png");
    EXPECT_EQ(gui.uploads[1].width, 40u);
    EXPECT_EQ(gui.uploads[1].format, TexelFormat::Rgb8);  // the working image itself, not widened
    EXPECT_EQ(gui.uploads[1].pixels, *state.current_image->image.bytes);
    EXPECT_EQ(state.current_image->texture.width(), 40u);
    EXPECT_FALSE(state.current_image->texture_reduced);
    EXPECT_FALSE(gui.live.contains(small));
    EXPECT_EQ(gui.live.size(), 1u);

    EXPECT_FALSE(upgrade_texture_for_zoom(state, gui, 400, 300));
    EXPECT_EQ(gui.uploads.size(), 2u);
}

TEST_F(ZoomUpgradeTest, RefusedUpgradeKeepsTheScaledDownTextureAndIsNotRetried) {
    SwitchableGui switchable;
    show_scaled_down(switchable);
    const TextureId small = state.current_image->texture.id();
    switchable.refuse = true;
    EXPECT_FALSE(upgrade_texture_for_zoom(state, switchable, 40, 30));
    EXPECT_EQ(switchable.refused, 1);
    EXPECT_EQ(state.current_image->texture.id(), small);
    EXPECT_EQ(state.current_image->texture.width(), 16u);
    switchable.refuse = false;
    EXPECT_FALSE(upgrade_texture_for_zoom(state, switchable, 40, 30));
    EXPECT_EQ(switchable.uploads.size(), 1u);
    state.current_image.reset();  // its texture belongs to this test's renderer
}

// Scaled to the renderer's largest side is as sharp as the renderer allows: nothing to upgrade.
TEST_F(ZoomUpgradeTest, TextureAtTheLargestSideIsNotUpgraded) {
    gui.max_side = 16;
    publish_display_bound(*state.preload_cache, {32, 32});
    state.image_list = {png("big.png", 40, 30)};
    load_image(state, gui, 0);
    ASSERT_TRUE(state.current_image);
    EXPECT_EQ(state.current_image->texture.width(), 16u);
    EXPECT_FALSE(state.current_image->texture_reduced);
    EXPECT_FALSE(upgrade_texture_for_zoom(state, gui, 400, 300));
    EXPECT_EQ(gui.uploads.size(), 1u);
}

TEST_F(LoaderTest, ShownDisplayBoundWhileFittedOrScaledDown) {
    publish_display_bound(*state.preload_cache, {16, 16});
    EXPECT_EQ(shown_display_bound(state), DisplayBound{});  // no picture
    show_first(png("a.png", 40, 30));
    struct Case {
        bool fit, reduced, bounded;
    };
    for (const Case c : {Case{true, false, true}, Case{false, true, true}, Case{true, true, true},
                         Case{false, false, false}}) {
        state.fit_to_window = c.fit;
        state.current_image->texture_reduced = c.reduced;
        const DisplayBound want = c.bounded ? DisplayBound{16, 16} : DisplayBound{};
        EXPECT_EQ(shown_display_bound(state), want) << c.fit << c.reduced;
    }
}

// The display rebuild goes up at the bound while the zoom allows it, and the upgrade then shows
// the marks it drew, at full size.
TEST_F(ZoomUpgradeTest, DisplayRebuildAndUpgradeKeepThePixelMarks) {
    show_scaled_down(gui);
    state.edits.push_back(MosaicMark{{{10, 8}, {30, 20}}, 6.0f, 4});
    rebuild_display_texture(state, gui);
    ASSERT_EQ(gui.uploads.size(), 2u);
    EXPECT_EQ(gui.uploads[1].name, "display_image");
    EXPECT_EQ(gui.uploads[1].width, 16u);
    EXPECT_TRUE(state.current_image->texture_reduced);
    ASSERT_TRUE(state.current_image->display_cache);
    const Bytes marked = state.current_image->display_cache->image.pixels;
    ASSERT_NE(marked, rgba8_copy(state.current_image->image).pixels);

    EXPECT_TRUE(upgrade_texture_for_zoom(state, gui, 40, 30));
    ASSERT_EQ(gui.uploads.size(), 3u);
    EXPECT_EQ(gui.uploads[2].width, 40u);
    EXPECT_EQ(gui.uploads[2].pixels, marked);

    // Zoomed in with the whole picture, the next rebuild stays whole.
    state.fit_to_window = false;
    state.edits.push_back(MosaicMark{{{5, 20}}, 4.0f, 4});
    rebuild_display_texture(state, gui);
    EXPECT_EQ(gui.uploads.back().width, 40u);
    EXPECT_FALSE(state.current_image->texture_reduced);
}

TEST_F(ZoomUpgradeTest, CropAndQuarterTurnUploadAtTheBoundWhenTheZoomAllows) {
    show_scaled_down(gui);
    state.crop_selection = CropSelection{{0, 0}, {40, 20}};
    apply_crop(state, gui);
    ASSERT_EQ(state.current_image->width, 40u);
    EXPECT_EQ(gui.uploads.back().width, 16u);  // the crop is shown fitted
    EXPECT_EQ(gui.uploads.back().height, 8u);
    EXPECT_TRUE(state.current_image->texture_reduced);

    // Zoomed in on the whole picture: a quarter turn keeps it whole.
    ASSERT_TRUE(upgrade_texture_for_zoom(state, gui, 80, 40));
    state.fit_to_window = false;
    rotate_quarter(state, gui, true);
    EXPECT_EQ(gui.uploads.back().width, 20u);
    EXPECT_EQ(gui.uploads.back().height, 40u);
    EXPECT_FALSE(state.current_image->texture_reduced);

    // Fitted again: the next turn goes up at the bound.
    state.fit_to_window = true;
    rotate_quarter(state, gui, true);
    EXPECT_EQ(gui.uploads.back().width, 16u);
    EXPECT_EQ(gui.uploads.back().height, 8u);
    EXPECT_TRUE(state.current_image->texture_reduced);
}

}  // namespace
}  // namespace pelmora
