#include "document/loader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "document/catalogue.h"
#include "document/codec.h"
#include "document/preload.h"
#include "support/fake_gui.h"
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
    state.active_edit = LineMark{};
    state.memo_drag = MemoDrag{0, {}};
    state.crop_dragging = true;
    state.crop_selection = CropSelection{};
    state.stamp_source = Vec2{1, 1};
    state.memo_editor = MemoEditor{};
    state.whole_image_selected = true;
    state.pixels_modified = true;
    state.tool = Tool::Mosaic;
    state.rename_text = "new name";
    state.print_window_open = true;
    const TextureId old_texture = state.current_image->texture.id();

    load_image(state, gui, 0);

    EXPECT_TRUE(state.edits.empty());
    EXPECT_TRUE(state.redo_stack.empty());
    EXPECT_FALSE(state.active_edit);
    EXPECT_FALSE(state.memo_drag);
    EXPECT_FALSE(state.crop_dragging);
    EXPECT_FALSE(state.crop_selection);
    EXPECT_FALSE(state.stamp_source);
    EXPECT_FALSE(state.memo_editor);
    EXPECT_FALSE(state.whole_image_selected);
    EXPECT_FALSE(state.pixels_modified);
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
        EXPECT_EQ(encode_picture(p, rgba8_copy(small)), std::nullopt) << ext;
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
    for (const fs::path bad : {dir / "gone.png", write("notes.txt", Bytes{'h', 'i'})}) {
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
    std::string error;
    auto prepared = prepare_file(b, error);
    ASSERT_TRUE(prepared) << error;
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
    std::string error;
    auto other = prepare_file(png("other.png", 3, 3), error);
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
    const fs::path lower = png("a.png", 4, 4);
    png("b.png", 5, 5);
    // The exact name wins over an earlier entry that matches only without case.
    open_file(state, gui, lower);
    ASSERT_TRUE(state.current_image);
    EXPECT_EQ(state.current_image->path, lower);
    EXPECT_EQ(state.image_list[*state.current_index], lower);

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
    ASSERT_EQ(encode_picture(pic, rgba8_copy(testing::make_quadrant_picture(6, 4))), std::nullopt);
    open_file(state, gui, pic);
    EXPECT_EQ(state.image_list, std::vector<fs::path>{pic});
    ASSERT_TRUE(state.current_image) << state.status;
    EXPECT_EQ(state.status, "[1/1] pic.gif  (6×4, 0 KB)");
}

}  // namespace
}  // namespace pelmora
