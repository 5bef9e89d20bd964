// The picture codec service: formats by extension, decoding in the picture's own layout, the
// size guard and damaged input, flips and quarter turns, conversions, cropping, and encoding
// that never harms an existing file.
#include "document/codec.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <thread>

#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#endif

#include "document/codec_internal.h"
#include "support/picture_fixtures.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using testing::FixtureDir;

// Copies the picture's rows into a plain vector, so two pictures can be compared sample for
// sample. The size, layout and sample type are not part of the result, and tests that care about
// them check them separately: a 2×3 and a 3×2 picture could give equal bytes.
std::vector<std::uint8_t> bytes_of(const Picture& p) {
    return std::vector<std::uint8_t>(p.data(), p.data() + p.row_bytes() * p.height);
}

Picture picture_of(std::uint32_t w, std::uint32_t h, PixelLayout layout, SampleType sample,
                   std::vector<std::uint8_t> bytes) {
    return picture_of_bytes(std::move(bytes), w, h, layout, sample);
}

// Copies the samples as they lie in memory, so they are in the machine's own byte order. T has to
// match `sample` (std::uint16_t for U16, float for F32) and the list must hold width × height ×
// channels values; nothing here checks either.
template <typename T>
Picture picture_from_samples(std::uint32_t w, std::uint32_t h, PixelLayout layout, SampleType sample,
                             const std::vector<T>& samples) {
    std::vector<std::uint8_t> bytes(samples.size() * sizeof(T));
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return picture_of(w, h, layout, sample, std::move(bytes));
}

// Works for any layout, not just RGBA, because it steps by the picture's own pixel size. The
// caller picks the channel and must know the layout: alpha is [3] in 8-bit RGBA but [1] in 8-bit
// grey with alpha. The position is not checked, and the pointer is good only while the picture's
// bytes live.
const std::uint8_t* rgba_at(const Picture& p, std::uint32_t x, std::uint32_t y) {
    return p.data() + (static_cast<std::size_t>(y) * p.width + x) * p.pixel_bytes();
}

// Takes the bytes through a real file, so the extension in `name` picks the decoder and the
// file-reading path is covered too. Calls with the same name overwrite the earlier file, which
// lets loops reuse one name. A failed write is reported, but the decode still runs.
DecodeResult decode_bytes_as(const FixtureDir& dir, const std::string& name,
                             const std::vector<std::uint8_t>& bytes) {
    EXPECT_TRUE(testing::write_file_bytes(dir / name, bytes));
    return decode_picture(dir / name);
}

// ---- Formats by extension -------------------------------------------------------------------

TEST(CodecFormat, ExtensionNamesTheFormat) {
    // Only the last extension of the last path component counts, and letter case does not. So
    // \"dir.png/a\" has no format, \"x/y.tar.gif\" is a GIF, and \".png\" is a file name without
    // an extension, as std::filesystem sees it.
    const struct {
        const char* path;
        std::optional<ImageFormat> format;
    } cases[] = {
        {"a.jpg", ImageFormat::Jpeg},
        {"a.JPEG", ImageFormat::Jpeg},
        {"a.Jfif", ImageFormat::Jpeg},
        {"a.png", ImageFormat::Png},
        {"a.bmp", ImageFormat::Bmp},
        {"a.WebP", ImageFormat::Webp},
        {"a.gif", ImageFormat::Gif},
        {"a.tif", ImageFormat::Tiff},
        {"a.TIFF", ImageFormat::Tiff},
        {"dir.png/a", std::nullopt},
        {"a", std::nullopt},
        {".png", std::nullopt},
        {"a.png.bak", std::nullopt},
        {"a.", std::nullopt},
        {"a.jpe", std::nullopt},
        {"a.txt", std::nullopt},
        {"x/y.tar.gif", ImageFormat::Gif},
    };
    for (const auto& c : cases) EXPECT_EQ(format_for_path(c.path), c.format) << c.path;
}

// ---- Round trips through the program's own writers ----------------------------------------------

TEST(CodecRoundTrip, LosslessFormatsGiveBackEveryPixel) {
    FixtureDir dir;
    const RgbaImage image = testing::make_rgba(5, 3);
    for (const char* name : {"a.png", "a.bmp", "a.webp", "a.tif", "a.tiff"}) {
        SCOPED_TRACE(name);
        // Comparing the reason with an empty string, rather than asking ok(), makes a failing run
        // print the encoder's own error text.
        ASSERT_EQ(encode_picture(dir / name, image).reason(), "");
        const DecodeResult r = decode_picture(dir / name);
        ASSERT_TRUE(r.ok()) << r.reason();
        EXPECT_EQ(r.value().width, 5u);
        EXPECT_EQ(r.value().height, 3u);
        // Both sides are compared as 8-bit RGBA, so the test holds whichever layout a decoder
        // picks for its format.
        EXPECT_EQ(rgba8_copy(r.value()).pixels, image.pixels);
    }
}

TEST(CodecRoundTrip, OpaqueBmpIsWrittenWithoutAlpha) {
    FixtureDir dir;
    RgbaImage image = testing::make_rgba(3, 2);
    // Index 3 is the first pixel's alpha and a step of 4 reaches the next one, so the whole
    // picture becomes opaque while its colours stay.
    for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
    ASSERT_EQ(encode_picture(dir / "a.bmp", image).reason(), "");
    const auto file = testing::read_file_bytes(dir / "a.bmp");
    // The bit depth is a two-byte field at offset 28, made of the 14-byte file header plus 14
    // bytes into the info header. The file must therefore have 30 bytes before the low byte is
    // looked at.
    ASSERT_GE(file.size(), 30u);
    EXPECT_EQ(file[28], 24);  // bits per pixel
    const DecodeResult r = decode_picture(dir / "a.bmp");
    ASSERT_TRUE(r.ok()) << r.reason();
    EXPECT_EQ(r.value().layout, PixelLayout::Rgb);
    EXPECT_EQ(rgba8_copy(r.value()).pixels, image.pixels);
}

TEST(CodecRoundTrip, JpegDropsAlphaAndKeepsTheColourUnderIt) {
    FixtureDir dir;
    // One colour over the whole picture keeps JPEG's own loss tiny, so a tolerance of 4 is enough.
    // Blending the see-through pixels with black or white would move them much further from (200,
    // 30, 60) than that, and the alpha pattern puts such pixels next to opaque ones.
    RgbaImage image(8, 8);
    for (std::uint32_t y = 0; y < 8; ++y)
        for (std::uint32_t x = 0; x < 8; ++x) {
            std::uint8_t* px = image.at(x, y);
            px[0] = 200;
            px[1] = 30;
            px[2] = 60;
            px[3] = static_cast<std::uint8_t>((x + y) % 2 ? 0 : 255);  // half of it fully see-through
        }
    for (const char* name : {"a.jpg", "a.JPEG", "a.jfif"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(encode_picture(dir / name, image).reason(), "");
        const DecodeResult r = decode_picture(dir / name);
        ASSERT_TRUE(r.ok()) << r.reason();
        EXPECT_EQ(r.value().layout, PixelLayout::Rgb);
        for (std::uint32_t y = 0; y < 8; ++y)
            for (std::uint32_t x = 0; x < 8; ++x) {
                const std::uint8_t* px = rgba_at(r.value(), x, y);
                EXPECT_NEAR(px[0], 200, 4);
                EXPECT_NEAR(px[1], 30, 4);
                EXPECT_NEAR(px[2], 60, 4);
            }
    }
    const auto file = testing::read_file_bytes(dir / "a.jpg");
    ASSERT_GE(file.size(), 4u);
    // A JPEG starts with the two bytes FF D8, then the first segment's marker in bytes 2 and 3. FF
    // E1 is the marker of the segment that carries Exif, so only the second of those bytes needs
    // checking.
    EXPECT_NE(file[3], 0xE1) << "no Exif segment is written";
}

TEST(CodecRoundTrip, GifKeepsFewColoursExactlyAndAlphaAsTransparency) {
    FixtureDir dir;
    // Fifteen pixels can hold at most fifteen colours, well inside a GIF's 256, so the colours
    // have to come back exactly and no tolerance is used.
    const RgbaImage image = testing::make_rgba(5, 3);
    ASSERT_EQ(encode_picture(dir / "a.gif", image).reason(), "");
    const DecodeResult r = decode_picture(dir / "a.gif");
    ASSERT_TRUE(r.ok()) << r.reason();
    ASSERT_EQ(r.value().layout, PixelLayout::Rgba);
    for (std::uint32_t y = 0; y < 3; ++y)
        for (std::uint32_t x = 0; x < 5; ++x) {
            const std::uint8_t* want = image.at(x, y);
            const std::uint8_t* got = rgba_at(r.value(), x, y);
            // GIF has no partial transparency, so alpha is cut at half: 127 comes back as 0 and
            // 128 as 255. The colour under a see-through pixel is lost in the format and is not
            // compared.
            if (want[3] < 128) {
                EXPECT_EQ(got[3], 0) << x << "," << y;
            } else {
                EXPECT_EQ(got[3], 255);
                EXPECT_EQ(std::vector<int>(got, got + 3), std::vector<int>(want, want + 3)) << x << "," << y;
            }
        }
}

TEST(CodecRoundTrip, GifOfManyColoursStaysClose) {
    FixtureDir dir;
    RgbaImage image(64, 64);
    for (std::uint32_t y = 0; y < 64; ++y)
        for (std::uint32_t x = 0; x < 64; ++x) {
            std::uint8_t* px = image.at(x, y);
            // Red follows x and green follows y, so all 64 × 64 = 4096 pixels differ in colour,
            // sixteen times what a GIF palette holds. The largest values are 63 × 4 = 252 and (63
            // + 63) × 2 = 252, so nothing wraps around in a byte.
            px[0] = static_cast<std::uint8_t>(x * 4);
            px[1] = static_cast<std::uint8_t>(y * 4);
            px[2] = static_cast<std::uint8_t>((x + y) * 2);
            px[3] = 255;
        }
    ASSERT_EQ(encode_picture(dir / "a.gif", image).reason(), "");
    const DecodeResult r = decode_picture(dir / "a.gif");
    ASSERT_TRUE(r.ok()) << r.reason();
    const RgbaImage back = rgba8_copy(r.value());
    std::set<std::uint32_t> colours;
    double error = 0;
    for (std::size_t i = 0; i < back.pixels.size(); i += 4) {
        // Packs the three colour bytes into one number, so the set counts distinct colours.
        colours.insert((back.pixels[i] << 16) | (back.pixels[i + 1] << 8) | back.pixels[i + 2]);
        for (int c = 0; c < 3; ++c) error += std::abs(back.pixels[i + c] - image.pixels[i + c]);
        EXPECT_EQ(back.pixels[i + 3], 255);
    }
    EXPECT_LE(colours.size(), 256u);
    // The lower bound makes sure the encoder really spends its palette; a handful of colours would
    // satisfy the upper bound alone.
    EXPECT_GT(colours.size(), 128u);
    // The sum is divided by the 12288 colour samples, giving the mean difference per channel. The
    // limit of 6 allows some pixels to be further off as long as the whole stays near.
    EXPECT_LT(error / (64.0 * 64 * 3), 6.0);
}

// ---- Decoding in the picture's own layout -------------------------------------------------------

TEST(CodecDecodePng, KeepsLayoutAndSamples) {
    FixtureDir dir;
    const PixelLayout layouts[] = {PixelLayout::Gray, PixelLayout::GrayAlpha, PixelLayout::Rgb,
                                   PixelLayout::Rgba};
    for (SampleType sample : {SampleType::U8, SampleType::U16})
        for (PixelLayout layout : layouts)
            for (bool interlaced : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "layout " << int(layout) << " sample " << int(sample)
                                                  << " interlaced " << interlaced);
                // At 7×5 all seven passes of PNG interlacing hold at least one pixel: the second
                // pass starts at column 4 and the third at row 4. A smaller picture could leave a
                // pass empty and untested.
                ASSERT_TRUE(testing::write_test_png(dir / "p.png", 7, 5, layout, sample, {interlaced}));
                const DecodeResult r = decode_picture(dir / "p.png");
                ASSERT_TRUE(r.ok()) << r.reason();
                EXPECT_EQ(r.value().layout, layout);
                EXPECT_EQ(r.value().sample, sample);
                EXPECT_EQ(bytes_of(r.value()), bytes_of(testing::make_picture(7, 5, layout, sample)));
            }
}

TEST(CodecDecodePng, PaletteBecomesRgbAndTransparencyBecomesAlpha) {
    FixtureDir dir;
    const std::vector<testing::PaletteColor> palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    DecodeResult r = decode_bytes_as(dir, "pal.png", testing::palette_png_bytes(3, 2, palette));
    ASSERT_TRUE(r.ok()) << r.reason();
    EXPECT_EQ(r.value().layout, PixelLayout::Rgb);
    // The pixel is copied into a vector of int, so three channels are compared at once and a
    // failure prints numbers instead of characters.
    EXPECT_EQ(std::vector<int>(rgba_at(r.value(), 1, 0), rgba_at(r.value(), 1, 0) + 3),
              (std::vector<int>{0, 255, 0}));

    // Two alpha values for three palette entries: entry 0 is invisible, entry 1 half see-through,
    // and entry 2 has no value of its own.
    r = decode_bytes_as(dir, "trns.png", testing::palette_png_bytes(3, 2, palette, {0, 128}));
    ASSERT_TRUE(r.ok()) << r.reason();
    ASSERT_EQ(r.value().layout, PixelLayout::Rgba);
    EXPECT_EQ(rgba_at(r.value(), 0, 0)[3], 0);
    EXPECT_EQ(rgba_at(r.value(), 1, 0)[3], 128);
    EXPECT_EQ(rgba_at(r.value(), 2, 0)[3], 255);  // entries past the tRNS list stay opaque

    const Picture rgb = testing::make_picture(3, 2, PixelLayout::Rgb);
    // The colour of pixel (2, 1) is used as the transparent one, so that pixel has to come back
    // with alpha 0 while (0, 0), which has another colour, stays opaque. The pointer leads into
    // `rgb`, which must outlive the next call.
    const std::uint8_t* key = rgba_at(rgb, 2, 1);
    r = decode_bytes_as(dir, "key.png", testing::keyed_png_bytes(rgb, key[0], key[1], key[2]));
    ASSERT_TRUE(r.ok()) << r.reason();
    ASSERT_EQ(r.value().layout, PixelLayout::Rgba);
    EXPECT_EQ(rgba_at(r.value(), 2, 1)[3], 0);
    EXPECT_EQ(rgba_at(r.value(), 0, 0)[3], 255);

    const Picture grey = testing::make_picture(3, 2, PixelLayout::Gray);
    // The same with a grey key. The result has two channels, so the alpha is the second byte of
    // the pixel, and no colour channels are added on the way.
    r = decode_bytes_as(dir, "gkey.png", testing::keyed_png_bytes(grey, rgba_at(grey, 1, 0)[0], 0, 0));
    ASSERT_TRUE(r.ok()) << r.reason();
    EXPECT_EQ(r.value().layout, PixelLayout::GrayAlpha);
    EXPECT_EQ(rgba_at(r.value(), 1, 0)[1], 0);
}

TEST(CodecDecodeJpeg, GreyProgressiveAndCmyk) {
    FixtureDir dir;
    const Picture quadrants = testing::make_quadrant_picture(16, 16);
    Picture g = testing::make_picture(8, 8, PixelLayout::Gray);
    DecodeResult r = decode_bytes_as(dir, "g.jpg", testing::jpeg_bytes(g));
    ASSERT_TRUE(r.ok()) << r.reason();
    EXPECT_EQ(r.value().layout, PixelLayout::Gray);
    EXPECT_EQ(r.value().sample, SampleType::U8);

    r = decode_bytes_as(dir, "p.jpg", testing::jpeg_bytes(quadrants, {95, true}));
    ASSERT_TRUE(r.ok()) << r.reason();
    EXPECT_EQ(r.value().layout, PixelLayout::Rgb);
    // The points are taken well inside their quadrants, because JPEG smears colour near a sharp
    // edge and the tolerance of 6 would not cover that.
    EXPECT_NEAR(rgba_at(r.value(), 2, 2)[0], 255, 6);   // red top-left quadrant
    EXPECT_NEAR(rgba_at(r.value(), 13, 2)[1], 255, 6);  // green top-right

    // Adobe-style inverted CMYK: 255 is no ink, so (255, 0, 0, 255) is full magenta and yellow: red.
    r = decode_bytes_as(dir, "c.jpg", testing::cmyk_jpeg_bytes(8, 8, 255, 0, 0, 255));
    ASSERT_TRUE(r.ok()) << r.reason();
    EXPECT_EQ(r.value().layout, PixelLayout::Rgb);
    const std::uint8_t* px = rgba_at(r.value(), 4, 4);
    EXPECT_NEAR(px[0], 255, 6);
    EXPECT_NEAR(px[1], 0, 6);
    EXPECT_NEAR(px[2], 0, 6);
}

TEST(CodecDecodeJpeg, ExifOrientationIsLeftToTheCaller) {
    FixtureDir dir;
    // Orientation 6 asks for a quarter turn, which would make the 16×8 picture 8×16. Getting 16×8
    // back shows that the JPEG decoder leaves the turn undone; a caller that forgets to apply the
    // tag shows such a picture on its side. The TIFF decoder, in contrast, applies its tag itself.
    ASSERT_TRUE(testing::write_jpeg_with_exif_orientation(dir / "o.jpg", 16, 8, 6));
    const DecodeResult r = decode_picture(dir / "o.jpg");
    ASSERT_TRUE(r.ok()) << r.reason();
    EXPECT_EQ(r.value().width, 16u);
    EXPECT_EQ(r.value().height, 8u);
}

TEST(CodecDecodeTiff, LayoutsStorageAndOrientation) {
    FixtureDir dir;
    // The rows mix layout, sample type, strips or tiles, interleaved samples or separate planes,
    // and compression, since each combination changes how samples have to be gathered. Separate
    // planes must be woven together again: grey with alpha stored as G G G, A A A has to come back
    // as G A, G A, G A.
    const struct {
        PixelLayout layout;
        SampleType sample;
        testing::TiffOptions options;
    } cases[] = {
        {PixelLayout::Rgb, SampleType::U8, {}},
        {PixelLayout::Rgba, SampleType::U16, {}},
        {PixelLayout::Gray, SampleType::U16, {.deflate = true}},
        {PixelLayout::GrayAlpha, SampleType::U8, {.tiled = true}},
        {PixelLayout::Rgb, SampleType::U16, {.tiled = true, .separate_planes = true}},
        {PixelLayout::Rgba, SampleType::U8, {.separate_planes = true, .deflate = true}},
        {PixelLayout::Rgb, SampleType::F32, {}},
        {PixelLayout::Gray, SampleType::F32, {.tiled = true, .deflate = true}},
        {PixelLayout::GrayAlpha, SampleType::U8, {.separate_planes = true}},
        {PixelLayout::GrayAlpha, SampleType::U16, {.separate_planes = true, .deflate = true}},
        {PixelLayout::GrayAlpha, SampleType::U8, {.tiled = true, .separate_planes = true}},
        {PixelLayout::GrayAlpha, SampleType::F32, {.separate_planes = true}},
        {PixelLayout::Rgba, SampleType::F32, {.tiled = true, .separate_planes = true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "layout " << int(c.layout) << " sample " << int(c.sample) << " tiled "
                     << c.options.tiled << " planes " << c.options.separate_planes);
        // TIFF tile sides are multiples of 16, so a 20×18 picture cannot be filled exactly by
        // tiles. The last tile of a row and the last row of tiles carry padding that must not
        // reach the result.
        const Picture p = testing::make_picture(20, 18, c.layout, c.sample);
        ASSERT_TRUE(testing::write_test_tiff(dir / "t.tif", p, c.options));
        const DecodeResult r = decode_picture(dir / "t.tif");
        ASSERT_TRUE(r.ok()) << r.reason();
        EXPECT_EQ(r.value().layout, c.layout);
        EXPECT_EQ(r.value().sample, c.sample);
        EXPECT_EQ(bytes_of(r.value()), bytes_of(p));
    }

    // White-is-zero grey comes back the usual way round.
    const Picture g = testing::make_picture(4, 3, PixelLayout::Gray);
    ASSERT_TRUE(testing::write_test_tiff(dir / "w.tif", g, {.min_is_white = true}));
    DecodeResult r = decode_picture(dir / "w.tif");
    ASSERT_TRUE(r.ok()) << r.reason();
    // Stored white-is-zero, a sample v means brightness 255 − v, so the decoder has to flip it: a
    // stored 10 comes back as 245.
    EXPECT_EQ(rgba_at(r.value(), 1, 1)[0], 255 - rgba_at(g, 1, 1)[0]);

    // Premultiplied alpha is undone: colour 64 under alpha 128 is 128.
    const Picture pre = picture_of(1, 1, PixelLayout::Rgba, SampleType::U8, {64, 32, 0, 128});
    ASSERT_TRUE(testing::write_test_tiff(dir / "a.tif", pre, {.associated_alpha = true}));
    r = decode_picture(dir / "a.tif");
    ASSERT_TRUE(r.ok()) << r.reason();
    // Undoing the premultiplication is colour × 255 / alpha, rounded: 64 × 255 / 128 = 127.5 gives
    // 128, and 32 × 255 / 128 = 63.75 gives 64. The alpha itself stays 128.
    EXPECT_EQ(bytes_of(r.value()), (std::vector<std::uint8_t>{128, 64, 0, 128}));

    // The orientation tag is applied: 6 turns a 4×3 picture into 3×4.
    const Picture o = testing::make_picture(4, 3, PixelLayout::Rgb);
    ASSERT_TRUE(testing::write_test_tiff(dir / "o.tif", o, {.orientation = 6}));
    r = decode_picture(dir / "o.tif");
    ASSERT_TRUE(r.ok()) << r.reason();
    // The expected picture comes from the program's own rotate_cw90, so this check leans on the
    // turn tests further down, which compare that function pixel by pixel.
    EXPECT_EQ(bytes_of(r.value()), bytes_of(rotate_cw90(o)));
}

TEST(CodecDecodeTiff, PaletteAndCmyk) {
    FixtureDir dir;
    ASSERT_TRUE(testing::write_palette_tiff(dir / "p.tif", 3, 2, {{10, 20, 30}, {200, 100, 50}}));
    DecodeResult r = decode_picture(dir / "p.tif");
    ASSERT_TRUE(r.ok()) << r.reason();
    EXPECT_EQ(r.value().layout, PixelLayout::Rgb);
    EXPECT_EQ(std::vector<int>(rgba_at(r.value(), 1, 0), rgba_at(r.value(), 1, 0) + 3),
              (std::vector<int>{200, 100, 50}));

    // Here 0 is no ink and 255 full ink, the reverse of the Adobe-style JPEG above, so the two
    // decoders must not share one reading of the numbers.
    ASSERT_TRUE(testing::write_cmyk_tiff(dir / "c.tif", 2, 2, 0, 255, 255, 0));  // magenta + yellow ink: red
    r = decode_picture(dir / "c.tif");
    ASSERT_TRUE(r.ok()) << r.reason();
    EXPECT_EQ(r.value().layout, PixelLayout::Rgb);
    EXPECT_EQ(std::vector<int>(rgba_at(r.value(), 1, 1), rgba_at(r.value(), 1, 1) + 3),
              (std::vector<int>{255, 0, 0}));
}

TEST(CodecDecodeTiff, CmykOfBothDepthsInterleavedOrInPlanes) {
    FixtureDir dir;
    // Full magenta and yellow ink under a quarter of black: red at three quarters.
    const struct {
        const char* name;
        testing::CmykTiff ink;
        PixelLayout layout;
        SampleType sample;
        std::vector<double> rgba;
    } cases[] = {
        {"8-bit", {{0, 255, 255, 64}}, PixelLayout::Rgb, SampleType::U8, {191, 0, 0}},
        {"8-bit planes, alpha", {{0, 255, 255, 64, 100}, false, true}, PixelLayout::Rgba, SampleType::U8,
         {191, 0, 0, 100}},
        {"16-bit", {{0, 65535, 65535, 16384}, true}, PixelLayout::Rgb, SampleType::U16, {49151, 0, 0}},
        {"16-bit planes, alpha", {{0, 65535, 65535, 16384, 30000}, true, true}, PixelLayout::Rgba,
         SampleType::U16, {49151, 0, 0, 30000}},
        {"16-bit no ink", {{0, 0, 0, 0}, true, true}, PixelLayout::Rgb, SampleType::U16, {65535, 65535, 65535}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testing::write_cmyk_tiff(dir / "c.tif", 3, 2, c.ink));
        const DecodeResult r = decode_picture(dir / "c.tif");
        ASSERT_TRUE(r.ok()) << r.reason();
        EXPECT_EQ(r.value().layout, c.layout);
        EXPECT_EQ(r.value().sample, c.sample);
        // Pixel (2, 1) is the last one of the 3×2 picture, so a wrong row or plane offset shows up
        // here. The expected list has three or four values, matching the layout checked just
        // above.
        for (std::size_t ch = 0; ch < c.rgba.size(); ++ch)
            EXPECT_EQ(testing::picture_sample(r.value(), 2, 1, ch), c.rgba[ch]) << "channel " << ch;
    }
}

TEST(CodecDecodeGif, FirstFrameOnATransparentScreenCanvas) {
    FixtureDir dir;
    const std::vector<testing::PaletteColor> palette = {
        {1, 2, 3}, {40, 50, 60}, {70, 80, 90}, {100, 110, 120}};
    for (bool interlaced : {false, true})
        for (bool local : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "interlaced " << interlaced << " local " << local);
            testing::GifFixture shape;
            shape.screen_w = 6;
            shape.screen_h = 12;
            shape.left = 2;
            shape.top = 1;
            shape.w = 5;  // runs past the screen's right edge: clipped
            // Ten rows give all four passes of GIF interlacing something to do: rows 0 and 8, then
            // 4, then 2 and 6, then the odd ones.
            shape.h = 10;
            shape.interlaced = interlaced;
            shape.local_palette = local;
            shape.transparent = 3;
            // A second frame is present, yet the expected pixels below are computed from the first
            // alone, so drawing the second over it would fail.
            shape.second_frame = true;
            const DecodeResult r = decode_bytes_as(dir, "a.gif", testing::gif_bytes(shape, palette));
            ASSERT_TRUE(r.ok()) << r.reason();
            ASSERT_EQ(r.value().width, 6u);
            ASSERT_EQ(r.value().height, 12u);
            for (std::uint32_t y = 0; y < 12; ++y)
                for (std::uint32_t x = 0; x < 6; ++x) {
                    const std::uint8_t* px = rgba_at(r.value(), x, y);
                    const bool inside = x >= 2 && y >= 1 && y < 11;
                    // The palette index counts pixels row by row over the frame's full width of 5,
                    // not over the 4 columns that fit on the screen. At (2, 2) that is (0 + 1 × 5)
                    // % 4 = 1. Using the clipped width would give 0 there and shift the rows
                    // below. Outside the frame, index 3 stands for the transparent entry.
                    const std::size_t index = inside ? ((x - 2) + (y - 1) * 5) % 4 : 3;
                    if (index == 3) {
                        EXPECT_EQ(px[3], 0) << x << "," << y;
                        continue;
                    }
                    // Red alone identifies the entry, because the four palette reds 1, 40, 70 and
                    // 100 all differ.
                    EXPECT_EQ(px[0], palette[index].r) << x << "," << y;
                    EXPECT_EQ(px[3], 255);
                }
        }
}

TEST(CodecDecodeBmp, DepthsHeadersAndRowOrder) {
    FixtureDir dir;
    // Five pixels a row never fill a multiple of four bytes at 24, 8, 4 or 1 bits, so the padding
    // that BMP puts after rows is exercised. At 24 bits a row is 15 bytes and is stored as 16.
    const Picture rgb = testing::make_picture(5, 3, PixelLayout::Rgb);
    // Starts without bytes and is filled in by the block below, before the table takes a reference
    // to it.
    Picture few = picture_of(5, 3, PixelLayout::Rgb, SampleType::U8, {});
    {
        std::vector<std::uint8_t> b(5 * 3 * 3);
        // Even pixels become (0, 255, 7) and odd ones (255, 0, 7). With only two colours the
        // picture fits even a 1-bit palette, and since a row has five pixels, the second row
        // starts with the other colour, so rows in the wrong order are noticed.
        for (std::size_t i = 0; i < 15; ++i) {
            const std::uint8_t v = static_cast<std::uint8_t>((i % 2) * 255);
            b[i * 3] = v;
            b[i * 3 + 1] = static_cast<std::uint8_t>(255 - v);
            b[i * 3 + 2] = 7;
        }
        few = picture_of(5, 3, PixelLayout::Rgb, SampleType::U8, b);
    }
    const struct {
        const char* name;
        // A reference, not a copy: `rgb` and `few` must outlive the table.
        const Picture& picture;
        testing::BmpOptions options;
    } exact[] = {
        {"24 bottom-up", rgb, {}},
        {"24 top-down", rgb, {.top_down = true}},
        {"24 OS/2", rgb, {.core_header = true}},
        {"8 palette", rgb, {.bpp = 8}},
        {"4 palette", few, {.bpp = 4}},
        {"1 palette", few, {.bpp = 1, .top_down = true}},
        {"1 OS/2", few, {.bpp = 1, .core_header = true}},
        {"32 no alpha", rgb, {.bpp = 32}},
    };
    for (const auto& c : exact) {
        SCOPED_TRACE(c.name);
        const DecodeResult r = decode_bytes_as(dir, "a.bmp", testing::bmp_bytes(c.picture, c.options));
        ASSERT_TRUE(r.ok()) << r.reason();
        EXPECT_EQ(rgba8_copy(r.value()).pixels, rgba8_copy(c.picture).pixels);
    }

    const Picture rgba = testing::make_picture(5, 3, PixelLayout::Rgba);
    // The fourth byte is taken as alpha with and without explicit masks as soon as it holds
    // something; the zero-alpha picture below is the exception.
    for (const testing::BmpOptions o :
         {testing::BmpOptions{.bpp = 32}, testing::BmpOptions{.bpp = 32, .bitfields = true}}) {
        const DecodeResult r = decode_bytes_as(dir, "a.bmp", testing::bmp_bytes(rgba, o));
        ASSERT_TRUE(r.ok()) << r.reason();
        EXPECT_EQ(rgba8_copy(r.value()).pixels, rgba8_copy(rgba).pixels) << "bitfields " << o.bitfields;
    }
    // A zero fourth byte everywhere means an opaque picture, not an invisible one.
    DecodeResult r = decode_bytes_as(dir, "a.bmp", testing::bmp_bytes(rgba, {.bpp = 32, .zero_alpha = true}));
    ASSERT_TRUE(r.ok()) << r.reason();
    // The expected pixels are made by dropping the alpha with to_rgb8 and letting rgba8_copy fill
    // in 255.
    EXPECT_EQ(rgba8_copy(r.value()).pixels, rgba8_copy(to_rgb8(rgba)).pixels);

    // 16 bits: 5-5-5 by default, 5-6-5 through masks; values widened to the full range.
    const Picture solid = picture_of(2, 1, PixelLayout::Rgb, SampleType::U8, {255, 255, 255, 0, 0, 0});
    for (bool masks : {false, true}) {
        r = decode_bytes_as(dir, "a.bmp", testing::bmp_bytes(solid, {.bpp = 16, .bitfields = masks}));
        ASSERT_TRUE(r.ok()) << r.reason();
        EXPECT_EQ(bytes_of(to_rgb8(r.value())), bytes_of(solid)) << "masks " << masks;
    }
}

// A BMP of a `header`-byte info header (40 or more), the given compression and bit depth, the
// palette entries (b, g, r, 0 each) or masks right after the header, then `payload`.
std::vector<std::uint8_t> hand_made_bmp(std::int32_t w, std::int32_t h, std::uint16_t bpp, std::uint32_t compression,
                                        std::uint32_t header, const std::vector<std::uint8_t>& after_header,
                                        const std::vector<std::uint8_t>& payload, std::uint32_t palette_entries = 0) {
    // Starts with both headers zeroed, so fields not set below are 0. The order of the steps
    // matters, because two fields are taken from the vector's length as it grows.
    std::vector<std::uint8_t> v(14 + header, 0);
    // Stores a number as four little-endian bytes, the byte order of BMP fields.
    auto put32 = [&](std::size_t at, std::uint32_t x) {
        for (int k = 0; k < 4; ++k) v[at + k] = static_cast<std::uint8_t>(x >> (8 * k));
    };
    v[0] = 'B';
    v[1] = 'M';
    v.insert(v.end(), after_header.begin(), after_header.end());
    // The offset of the pixel data is the length reached before the payload is added. With a
    // 40-byte header and 16 palette entries it is 14 + 40 + 64 = 118.
    put32(10, static_cast<std::uint32_t>(v.size()));
    v.insert(v.end(), payload.begin(), payload.end());
    // The file size can only be filled in once the payload is there.
    put32(2, static_cast<std::uint32_t>(v.size()));
    put32(14, header);
    put32(18, static_cast<std::uint32_t>(w));
    // A negative height keeps its bit pattern through the cast: −1 is stored as FFFFFFFF, which a
    // BMP reader takes as rows from the top.
    put32(22, static_cast<std::uint32_t>(h));
    v[26] = 1;
    // Only the low byte of the two-byte depth is written, which is enough for depths up to 255.
    v[28] = static_cast<std::uint8_t>(bpp);
    put32(30, compression);
    put32(46, palette_entries);
    return v;
}

// Palette entry i is grey 10·i, so a decoded pixel tells its index.
std::vector<std::uint8_t> grey_palette(std::uint32_t count) {
    std::vector<std::uint8_t> p;
    // The casts to a byte limit this to 26 entries, since 10 × 26 = 260 would wrap around. The 16
    // entries asked for here end at 150.
    for (std::uint32_t i = 0; i < count; ++i) p.insert(p.end(), {std::uint8_t(10 * i), std::uint8_t(10 * i), std::uint8_t(10 * i), 0});
    return p;
}

TEST(CodecDecodeBmp, RunLengthCodedPictures) {
    FixtureDir dir;
    constexpr std::uint32_t kRle8 = 1, kRle4 = 2;
    // Commands are pairs of bytes and the first row described is the bottom one. In the first
    // case, 3 1 and 2 2 write 1 1 1 2 2, and 0 0 ends the row. 0 3 announces three literal
    // indices, 0 1 2, followed by a zero that pads them to an even length, and 0 1 ends the
    // picture. Pixels never written keep index 0, so the upper row reads 0 1 2 0 0.
    const struct {
        const char* name;
        std::uint32_t compression;
        std::int32_t w, h;
        std::vector<std::uint8_t> data;
        // Data may stop between two commands, and what was drawn so far is shown. Data that stops
        // inside a command is refused: 2 1 alone is accepted, 2 1 0 is not.
        std::vector<int> indices;  // rows from the top; empty when the file is refused
    } cases[] = {
        {"RLE8 runs, a literal block and its padding", kRle8, 5, 2,
         {3, 1, 2, 2, 0, 0, 0, 3, 0, 1, 2, 0, 0, 1},
         {0, 1, 2, 0, 0, /**/ 1, 1, 1, 2, 2}},
        {"RLE4 alternating runs and a literal block", kRle4, 5, 2,
         {5, 0x12, 0, 0, 0, 3, 0x12, 0x30, 0, 1},
         {1, 2, 3, 0, 0, /**/ 1, 2, 1, 2, 1}},
        {"delta moves leave index 0", kRle8, 4, 3,
         {0, 2, 1, 1, 2, 3, 0, 1},
         {0, 0, 0, 0, /**/ 0, 3, 3, 0, /**/ 0, 0, 0, 0}},
        {"a run past the row's end is cut there", kRle8, 3, 2,
         {5, 2, 0, 0, 1, 4, 0, 1},
         {4, 0, 0, /**/ 2, 2, 2}},
        {"a literal block past the row's end is cut there", kRle4, 2, 1,
         {0, 5, 0x12, 0x34, 0x50, 0, 0, 1},
         {1, 2}},
        {"data ending without the end mark", kRle8, 2, 2, {2, 1}, {0, 0, /**/ 1, 1}},
        {"moves far beyond the picture", kRle8, 2, 2, {0, 2, 255, 255, 2, 1, 0, 0, 2, 5}, {0, 0, /**/ 0, 0}},
        {"a literal block cut off by the end of the file", kRle8, 4, 1, {0, 5, 1, 2}, {}},
        {"a move cut off by the end of the file", kRle8, 4, 1, {0, 2, 1}, {}},
        {"half a command", kRle8, 4, 1, {2, 1, 0}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint16_t bpp = c.compression == kRle8 ? 8 : 4;
        const DecodeResult r = decode_bytes_as(
            dir, "a.bmp", hand_made_bmp(c.w, c.h, bpp, c.compression, 40, grey_palette(16), c.data, 16));
        if (c.indices.empty()) {
            EXPECT_FALSE(r.ok());
            // These files differ from the accepted ones only in where their data ends, so the
            // reason has to name that and not some other fault.
            EXPECT_NE(r.reason().find("truncated"), std::string::npos) << r.reason();
            continue;
        }
        ASSERT_TRUE(r.ok()) << r.reason();
        ASSERT_EQ(r.value().layout, PixelLayout::Rgb);
        std::vector<int> got;
        // The palette is grey, so the first of three bytes tells the index: a value of 30 is index
        // 3. The step of 3 relies on the RGB layout asserted just before.
        for (std::size_t i = 0; i < r.value().bytes->size(); i += 3)
            got.push_back((*r.value().bytes)[i] / 10);
        EXPECT_EQ(got, c.indices);
    }
    // Run-length coding on a depth it does not fit, or with rows from the top, is refused.
    for (const auto& bad : {hand_made_bmp(2, 1, 4, kRle8, 40, grey_palette(16), {2, 1}, 16),
                            hand_made_bmp(2, -1, 8, kRle8, 40, grey_palette(16), {2, 1}, 16)}) {
        const DecodeResult r = decode_bytes_as(dir, "a.bmp", bad);
        EXPECT_FALSE(r.ok());
        // Only the presence of a reason is checked here, not its wording.
        EXPECT_FALSE(r.reason().empty());
    }
}

TEST(CodecDecodeBmp, AlphaMaskAfterAVersion2Header) {
    FixtureDir dir;
    constexpr std::uint32_t kAlphaBitfields = 6;
    // A 52-byte header holds the red, green and blue masks; the alpha mask follows it.
    std::vector<std::uint8_t> masks(12, 0);
    const std::uint32_t rgb_masks[] = {0x00FF0000, 0x0000FF00, 0x000000FF};
    for (int m = 0; m < 3; ++m)
        for (int k = 0; k < 4; ++k) masks[m * 4 + k] = static_cast<std::uint8_t>(rgb_masks[m] >> (8 * k));
    auto with_header_masks = [&](std::vector<std::uint8_t> after, std::vector<std::uint8_t> payload) {
        std::vector<std::uint8_t> v = hand_made_bmp(1, 1, 32, kAlphaBitfields, 52, std::move(after), std::move(payload));
        // hand_made_bmp leaves the masks zero, so they are copied in afterwards. They take bytes
        // 54 to 65, the last twelve of the 52-byte header, and whatever was passed as `after`
        // starts right behind them at byte 66.
        std::copy(masks.begin(), masks.end(), v.begin() + 14 + 40);
        return v;
    };
    // The alpha mask bytes 0 0 0 FF read as 0xFF000000. The pixel bytes 30 20 10 128 read as
    // 0x800A141E, from which the masks take red 0x0A = 10, green 0x14 = 20, blue 0x1E = 30 and
    // alpha 0x80 = 128.
    DecodeResult r = decode_bytes_as(dir, "a.bmp", with_header_masks({0, 0, 0, 0xFF}, {30, 20, 10, 128}));
    ASSERT_TRUE(r.ok()) << r.reason();
    EXPECT_EQ(bytes_of(r.value()), (std::vector<std::uint8_t>{10, 20, 30, 128}));
    // The file ends with the header: the alpha mask is missing, and nothing past the end is read.
    const std::vector<std::uint8_t> cut = with_header_masks({}, {});
    // Decoded from memory, where the buffer ends at byte 66, exactly where the alpha mask would
    // begin.
    r = decode_picture_bytes(cut.data(), cut.size(), ImageFormat::Bmp);
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.reason().find("colour masks"), std::string::npos) << r.reason();
}

TEST(CodecDecodeWebp, LossyLosslessAndTheFirstFrameOfAnAnimation) {
    FixtureDir dir;
    DecodeResult r =
        decode_bytes_as(dir, "a.webp", testing::webp_lossy_bytes(testing::make_quadrant_picture(16, 16)));
    ASSERT_TRUE(r.ok()) << r.reason();
    EXPECT_EQ(r.value().layout, PixelLayout::Rgb);
    // Lossy WebP gets twice the tolerance the JPEG checks use, and the point again lies away from
    // the quadrant edges.
    EXPECT_NEAR(rgba_at(r.value(), 12, 12)[1], 255, 12);  // white bottom-right

    const RgbaImage image = testing::make_rgba(4, 3);
    r = decode_bytes_as(dir, "b.webp", testing::webp_lossless_bytes(image));
    ASSERT_TRUE(r.ok()) << r.reason();
    EXPECT_EQ(r.value().layout, PixelLayout::Rgba);

    RgbaImage red(2, 2), blue(6, 6);
    for (std::size_t i = 0; i < red.pixels.size(); i += 4) red.pixels[i] = red.pixels[i + 3] = 255;
    for (std::size_t i = 0; i < blue.pixels.size(); i += 4) blue.pixels[i + 2] = blue.pixels[i + 3] = 255;
    // The red frame covers columns 2 and 3 and rows 4 and 5 of a 6×6 canvas. Its offsets are even
    // because WebP stores them halved. The blue frame covers the whole canvas, so a see-through
    // pixel at (0, 0) also proves that the second frame was not drawn.
    r = decode_bytes_as(dir, "c.webp", testing::animated_webp_bytes(6, 6, {{2, 4, red}, {0, 0, blue}}));
    ASSERT_TRUE(r.ok()) << r.reason();
    ASSERT_EQ(r.value().width, 6u);
    ASSERT_EQ(r.value().height, 6u);
    EXPECT_EQ(std::vector<int>(rgba_at(r.value(), 2, 4), rgba_at(r.value(), 2, 4) + 4),
              (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(rgba_at(r.value(), 0, 0)[3], 0) << "the canvas around the first frame is see-through";
}

// Only the first frame's data must be there: an animation cut off in its second frame shows the
// first.
TEST(CodecDecodeWebp, AnAnimationCutOffAfterItsFirstFrameShowsIt) {
    FixtureDir dir;
    RgbaImage red(2, 2), blue(6, 6);
    for (std::size_t i = 0; i < red.pixels.size(); i += 4) red.pixels[i] = red.pixels[i + 3] = 255;
    for (std::size_t i = 0; i < blue.pixels.size(); i += 4) blue.pixels[i + 2] = blue.pixels[i + 3] = 255;
    std::vector<std::uint8_t> bytes = testing::animated_webp_bytes(6, 6, {{2, 4, red}, {0, 0, blue}});
    const std::string anmf = "ANMF";
    // Each animation frame is a chunk that starts with these four letters. The second search
    // begins after the first match, or it would find the same chunk again.
    auto first = std::search(bytes.begin(), bytes.end(), anmf.begin(), anmf.end());
    ASSERT_NE(first, bytes.end());
    auto second = std::search(first + 4, bytes.end(), anmf.begin(), anmf.end());
    ASSERT_NE(second, bytes.end());
    // Keeps 20 bytes of the second frame's chunk: the 8 bytes of tag and length, then 12 of the 16
    // bytes that describe the frame. The first frame stays whole, while the second lacks even its
    // description. The iterators are used up here, because resizing can leave them dangling.
    bytes.resize(static_cast<std::size_t>(second - bytes.begin()) + 20);
    const DecodeResult r = decode_bytes_as(dir, "cut.webp", bytes);
    ASSERT_TRUE(r.ok()) << r.reason();
    ASSERT_EQ(r.value().width, 6u);
    // (3, 5) is the far corner of the 2×2 red frame placed at (2, 4), so its last pixel has
    // arrived as well.
    EXPECT_EQ(std::vector<int>(rgba_at(r.value(), 3, 5), rgba_at(r.value(), 3, 5) + 4),
              (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(rgba_at(r.value(), 0, 0)[3], 0);
}

// ---- Broken input and the size guard -----------------------------------------------------------

// Headers that promise pictures within the size guard but far beyond what their few bytes could
// hold at the format's best compression are refused before anything is allocated, while files
// that really hold large, plain pictures still decode.
TEST(CodecBrokenInput, TinyFilesPromisingLargePicturesAreRefused) {
    FixtureDir dir;
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } tiny[] = {
        {"a.png", testing::png_claiming_size(4000, 4000)},
        {"a.jpg", testing::jpeg_claiming_size(4000, 4000)},
        {"a.gif", testing::gif_claiming_size(4000, 4000)},
        {"a.tif", testing::tiff_claiming_size(8000, 8000)},
    };
    for (const auto& c : tiny) {
        SCOPED_TRACE(c.name);
        const DecodeResult r = decode_bytes_as(dir, c.name, c.bytes);
        EXPECT_FALSE(r.ok());
        // This text is not the plain size guard's, which says \"picture too large\" and the size.
        // Looking for the longer phrase makes sure the comparison with the file's length refused
        // the file.
        EXPECT_NE(r.reason().find("too large for its file"), std::string::npos) << r.reason();
    }

    Picture plain = testing::make_picture(1024, 1024, PixelLayout::Rgb);
    // One value throughout compresses extremely well, which is the hard case for the check above:
    // 1024 × 1024 × 3 = 3145728 equal bytes shrink to a small file that is still honest. The
    // picture's bytes are shared and constant, so a new block is put in place of the old one.
    plain.bytes = std::make_shared<const std::vector<std::uint8_t>>(std::size_t{1024} * 1024 * 3, 77);
    // A folder of its own for the TIFF fixture, which has to be written to disk and read back
    // before it can join the table of byte lists.
    FixtureDir tiffs;
    ASSERT_TRUE(testing::write_test_tiff(tiffs / "plain.tif", plain, {.deflate = true}));
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } plain_files[] = {
        {"plain.png", testing::png_bytes(plain)},
        {"plain.jpg", testing::jpeg_bytes(plain)},
        {"plain.gif", testing::gif_bytes({.screen_w = 1024, .screen_h = 1024, .w = 1024, .h = 1024},
                                         {{77, 77, 77}, {77, 77, 77}})},
        {"plain.tif", testing::read_file_bytes(tiffs / "plain.tif")},
    };
    for (const auto& c : plain_files) {
        SCOPED_TRACE(c.name);
        const DecodeResult r = decode_bytes_as(dir, c.name, c.bytes);
        ASSERT_TRUE(r.ok()) << r.reason();
        EXPECT_EQ(r.value().width, 1024u);
    }
}


// One decoder's material. The extension in `name` picks the decoder, so the same bytes can appear
// under several names. `valid` has to decode, because the tests cut and damage copies of it and
// would prove nothing with a fixture that fails anyway.
struct BrokenCase {
    const char* name;
    std::vector<std::uint8_t> valid;
    std::vector<std::uint8_t> huge;  // a header promising far more than the guard admits
};

std::vector<BrokenCase> broken_cases() {
    const Picture rgb = testing::make_quadrant_picture(16, 16);
    FixtureDir dir;
    testing::write_test_tiff(dir / "t.tif", rgb, {.deflate = true});
    // The TIFF is read back into memory, so the returned cases do not depend on the folder, which
    // is local to this function.
    const auto tiff = testing::read_file_bytes(dir / "t.tif");
    // Busy content, so most of the JPEG is scan data rather than tables.
    const auto jpeg = testing::jpeg_bytes(testing::make_picture(64, 64, PixelLayout::Rgb));
    const auto gif = testing::gif_bytes({}, {{0, 0, 0}, {255, 255, 255}});
    const auto png = testing::png_bytes(rgb);
    // 65500 is the longest side libjpeg accepts, so a refusal of that header comes from the
    // program's guard rather than from the library. 65535 is the most a GIF's two-byte sizes can
    // hold.
    return {
        {"a.jpg", jpeg, testing::jpeg_claiming_size(65500, 65500)},
        {"a.jpeg", jpeg, testing::jpeg_claiming_size(65500, 65500)},
        {"a.jfif", jpeg, testing::jpeg_claiming_size(65500, 65500)},
        {"a.png", png, testing::png_claiming_size(100000, 100000)},
        {"a.bmp", testing::bmp_bytes(rgb), testing::bmp_claiming_size(100000, 100000)},
        {"a.webp", testing::webp_lossless_bytes(rgba8_copy(rgb)), testing::webp_claiming_size(60000, 60000)},
        {"a.gif", gif, testing::gif_claiming_size(65535, 65535)},
        {"a.tif", tiff, testing::tiff_claiming_size(100000, 100000)},
        {"a.tiff", tiff, testing::tiff_claiming_size(100000, 100000)},
    };
}

TEST(CodecBrokenInput, EveryDecoderReportsInsteadOfCrashing) {
    FixtureDir dir;
    // A fixed seed gives the same noise in every run, so a failure can be repeated.
    std::mt19937 rng(1234);
    for (const BrokenCase& c : broken_cases()) {
        SCOPED_TRACE(c.name);
        // Makes sure there is a real file to halve before the fixture itself is decoded.
        ASSERT_GT(c.valid.size(), 16u);
        ASSERT_TRUE(decode_bytes_as(dir, c.name, c.valid).ok()) << "the fixture itself decodes";

        // An empty file has to be refused with a reason by each decoder, before it looks for a
        // signature.
        DecodeResult r = decode_bytes_as(dir, c.name, {});
        EXPECT_FALSE(r.ok());
        EXPECT_FALSE(r.reason().empty());

        std::vector<std::uint8_t> noise(600);
        for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
        r = decode_bytes_as(dir, c.name, noise);
        EXPECT_FALSE(r.ok());
        EXPECT_FALSE(r.reason().empty());

        r = decode_bytes_as(dir, c.name, c.huge);
        EXPECT_FALSE(r.ok());
        // Accepts the guard's text or the one about the file's length, since either check may be
        // the first to refuse the header.
        EXPECT_NE(r.reason().find("too large"), std::string::npos) << r.reason();

        // Cut short: JPEG shows what arrived (libjpeg fills the rest), every other format
        // refuses; a JPEG cut inside its headers fails too.
        const std::vector<std::uint8_t> half(c.valid.begin(), c.valid.begin() + c.valid.size() / 2);
        r = decode_bytes_as(dir, c.name, half);
        if (format_for_path(c.name) == ImageFormat::Jpeg) {
            EXPECT_TRUE(r.ok()) << r.reason();
            // The first 100 bytes end before the scan data, so libjpeg has no picture to fill up.
            // The result goes into the same `r`, which lets the two checks below serve all
            // formats.
            const std::vector<std::uint8_t> head(c.valid.begin(), c.valid.begin() + 100);
            r = decode_bytes_as(dir, c.name, head);
        }
        EXPECT_FALSE(r.ok());
        EXPECT_FALSE(r.reason().empty());
    }
}

TEST(CodecBrokenInput, DamagedBytesNeverCrashAndFailuresCarryText) {
    FixtureDir dir;
    std::mt19937 rng(99);
    for (const BrokenCase& c : broken_cases()) {
        SCOPED_TRACE(c.name);
        // The optional can be opened without a check because the names in broken_cases all have
        // known extensions. The decode runs from memory, which keeps 9 × 150 = 1350 rounds quick.
        const auto format = *format_for_path(c.name);
        for (int round = 0; round < 150; ++round) {
            std::vector<std::uint8_t> bytes = c.valid;
            // One to eight bytes are overwritten. A round may hit the same place twice or write
            // the value already there; that does no harm, because the test demands no particular
            // outcome.
            const int flips = 1 + static_cast<int>(rng() % 8);
            for (int k = 0; k < flips; ++k) bytes[rng() % bytes.size()] = static_cast<std::uint8_t>(rng());
            // About a quarter of the rounds are also cut. The + 1 keeps at least one byte, as the
            // empty file has its own check above.
            if (rng() % 4 == 0) bytes.resize(rng() % bytes.size() + 1);
            const DecodeResult r = decode_picture_bytes(bytes.data(), bytes.size(), format);
            if (r.ok()) {
                // Damage can leave a file that still decodes. Its pixels are then unknown, but the
                // buffer has to cover all the rows the picture claims, or later code would read
                // past its end.
                EXPECT_GE(r.value().bytes->size(), r.value().row_bytes() * r.value().height);
            } else {
                EXPECT_FALSE(r.reason().empty());
            }
        }
    }
}

TEST(CodecBrokenInput, WrongContentMissingFileAndUnknownExtension) {
    FixtureDir dir;
    ASSERT_TRUE(testing::write_test_png(dir / "really-a-png.jpg", 3, 2, PixelLayout::Rgb));
    DecodeResult r = decode_picture(dir / "really-a-png.jpg");
    EXPECT_FALSE(r.ok());
    // The decoder follows the extension and does not look for the true format in the content, so a
    // good PNG under a JPEG name fails with the JPEG decoder's text.
    EXPECT_NE(r.reason().find("Not a JPEG file"), std::string::npos) << r.reason();

    r = decode_picture(dir / "missing.png");
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.reason().find("No such file"), std::string::npos) << r.reason();

    // The content is a good PNG, so nothing but the extension can be the cause of the refusal.
    ASSERT_TRUE(testing::write_test_png(dir / "a.txt", 3, 2, PixelLayout::Rgb));
    r = decode_picture(dir / "a.txt");
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.reason(), "unsupported file extension: .txt");
}

TEST(CodecBrokenInput, PipesAndFoldersAreRefusedWithoutReading) {
    FixtureDir dir;
    // The folder carries a picture extension, so it gets past the check of the format and has to
    // be stopped by the check of what the path names.
    fs::create_directory(dir / "folder.png");
    EXPECT_EQ(decode_picture(dir / "folder.png").reason(), "the path names a folder, not a file");
#ifndef _WIN32
    // Opening a pipe for reading would wait for a writer forever.
    ASSERT_EQ(std::system(("mkfifo '" + (dir / "pipe.png").string() + "'").c_str()), 0);
    EXPECT_EQ(decode_picture(dir / "pipe.png").reason(), "not a regular file");
#endif
}

TEST(CodecBrokenInput, ParallelDecodesKeepTheirOwnErrorTexts) {
    FixtureDir dir;
    ASSERT_TRUE(testing::write_test_tiff(dir / "good.tif", testing::make_picture(9, 7, PixelLayout::Rgb)));
    const auto good = testing::read_file_bytes(dir / "good.tif");
    std::vector<std::uint8_t> bad = good;
    // The first two bytes of a TIFF tell its byte order and must be II or MM, so this file fails
    // at once, while the other one fails later, on its data.
    bad[0] = 'X';
    bad[1] = 'X';
    std::vector<std::uint8_t> lying = testing::tiff_claiming_size(9, 70);  // its strip runs past the end
    // The expected texts are taken before any thread starts, when no other decode can mix in. They
    // have to differ, or a text that ended up in the wrong thread would go unnoticed.
    const std::string bad_text = decode_picture_bytes(bad.data(), bad.size(), ImageFormat::Tiff).reason();
    const std::string lying_text =
        decode_picture_bytes(lying.data(), lying.size(), ImageFormat::Tiff).reason();
    ASSERT_FALSE(bad_text.empty());
    ASSERT_FALSE(lying_text.empty());
    ASSERT_NE(bad_text, lying_text);
    // One counter per thread, so no two threads write the same element and no lock is needed. The
    // threads only count; the result is judged in the main thread.
    std::vector<int> mismatches(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 40; ++i) {
                if (!decode_picture_bytes(good.data(), good.size(), ImageFormat::Tiff).ok()) ++mismatches[t];
                // Each round mixes a good decode with two different failures: 8 threads × 40
                // rounds × 3 decodes make 960 chances for one call's error text to reach another.
                if (decode_picture_bytes(bad.data(), bad.size(), ImageFormat::Tiff).reason() != bad_text)
                    ++mismatches[t];
                if (decode_picture_bytes(lying.data(), lying.size(), ImageFormat::Tiff).reason() !=
                    lying_text)
                    ++mismatches[t];
            }
        });
    // The counters may be read only after all the threads have finished.
    for (auto& th : threads) th.join();
    EXPECT_EQ(mismatches, std::vector<int>(8, 0));
}

TEST(CodecDecodePng, SixteenBitSamplesComeInNativeOrder) {
    // A 1×1 16-bit grey PNG assembled by hand: the file stores 0x1234 big-endian.
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // Appends one chunk: the body's length, the type, the body and a checksum, with both numbers
    // big-endian. The checksum covers the type and the body but not the length, which is why those
    // two are joined first. A 13-byte header body gets the length bytes 0 0 0 13.
    auto chunk = [&](const char* type, std::vector<std::uint8_t> body) {
        for (int s = 24; s >= 0; s -= 8) png.push_back(static_cast<std::uint8_t>(body.size() >> s));
        std::vector<std::uint8_t> typed(type, type + 4);
        typed.insert(typed.end(), body.begin(), body.end());
        png.insert(png.end(), typed.begin(), typed.end());
        const std::uint32_t crc = testing::png_crc32(typed.data(), typed.size());
        for (int s = 24; s >= 0; s -= 8) png.push_back(static_cast<std::uint8_t>(crc >> s));
    };
    // Width 1, height 1, 16 bits a sample, colour type 0 for grey, then compression, filter and
    // interlacing all 0.
    chunk("IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 16, 0, 0, 0, 0});
    // zlib: one stored block holding filter byte 0 and the sample; Adler-32 of those 3 bytes.
    const std::uint8_t raw[3] = {0, 0x12, 0x34};
    // Two running sums modulo 65521. For the bytes 0, 18 and 52, a goes 1, 19, 71 and b goes 1,
    // 20, 91, so the stored checksum is 00 5B 00 47 with b first.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    // 78 01 is the zlib header and the next 01 marks the last block, stored without compression.
    // Its length 3 follows low byte first, then the same number with all its bits inverted, FC FF.
    // A mismatch would make the data invalid.
    chunk("IDAT",
          {0x78, 0x01, 0x01, 3, 0, 0xFC, 0xFF, raw[0], raw[1], raw[2], static_cast<std::uint8_t>(b >> 8),
           static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(a >> 8), static_cast<std::uint8_t>(a)});
    chunk("IEND", {});
    const DecodeResult r = decode_picture_bytes(png.data(), png.size(), ImageFormat::Png);
    ASSERT_TRUE(r.ok()) << r.reason();
    EXPECT_EQ(r.value().sample, SampleType::U16);
    // On a little-endian machine a missing byte swap would give 0x3412 here.
    EXPECT_EQ(testing::picture_sample(r.value(), 0, 0, 0), 0x1234);
}

// A PNG is decoded from its file while the file is read; the result is the one the whole file in
// memory gives, for every layout, depth, palette, transparency and interlacing, and a file cut
// short fails with the same text either way.
TEST(CodecDecodePng, FromItsFileAsFromTheWholeFileInMemory) {
    FixtureDir dir;
    const std::vector<testing::PaletteColor> palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 8, 7}};
    struct Case {
        std::string name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    const PixelLayout layouts[] = {PixelLayout::Gray, PixelLayout::GrayAlpha, PixelLayout::Rgb, PixelLayout::Rgba};
    // Two sample types, four layouts and two interlacing settings give 16 files; the palette,
    // colour key and large ones below bring the list to 20.
    for (SampleType sample : {SampleType::U8, SampleType::U16})
        for (PixelLayout layout : layouts)
            for (bool interlaced : {false, true})
                cases.push_back({"layout " + std::to_string(int(layout)) + " sample " + std::to_string(int(sample)) +
                                     (interlaced ? " interlaced" : ""),
                                 testing::png_bytes(testing::make_picture(61, 37, layout, sample), {interlaced})});
    cases.push_back({"palette", testing::palette_png_bytes(33, 17, palette)});
    cases.push_back({"palette with alpha", testing::palette_png_bytes(33, 17, palette, {0, 128, 255})});
    const Picture rgb = testing::make_picture(20, 9, PixelLayout::Rgb);
    cases.push_back({"colour key", testing::keyed_png_bytes(rgb, rgba_at(rgb, 3, 2)[0], rgba_at(rgb, 3, 2)[1],
                                                             rgba_at(rgb, 3, 2)[2])});
    // Large enough that libpng reads its picture data in many pieces.
    cases.push_back({"large", testing::png_bytes(testing::make_picture(700, 300, PixelLayout::Rgba))});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        // The decode from memory is the reference, so it has to succeed before the file's result
        // is held against it.
        const DecodeResult memory = decode_picture_bytes(c.bytes.data(), c.bytes.size(), ImageFormat::Png);
        ASSERT_TRUE(memory.ok()) << memory.reason();
        const DecodeResult file = decode_bytes_as(dir, "p.png", c.bytes);
        ASSERT_TRUE(file.ok()) << file.reason();
        EXPECT_EQ(file.value().width, memory.value().width);
        EXPECT_EQ(file.value().height, memory.value().height);
        EXPECT_EQ(file.value().layout, memory.value().layout);
        EXPECT_EQ(file.value().sample, memory.value().sample);
        EXPECT_EQ(bytes_of(file.value()), bytes_of(memory.value()));

        // Two thirds of a file keep its headers but not its end, so the decode starts normally and
        // runs out of data on the way.
        const std::vector<std::uint8_t> cut(c.bytes.begin(), c.bytes.begin() + c.bytes.size() * 2 / 3);
        const DecodeResult cut_memory = decode_picture_bytes(cut.data(), cut.size(), ImageFormat::Png);
        const DecodeResult cut_file = decode_bytes_as(dir, "cut.png", cut);
        EXPECT_FALSE(cut_file.ok());
        EXPECT_EQ(cut_file.reason(), cut_memory.reason());
        // The fixed text is checked besides the comparison, because two equal but empty or
        // misleading reasons would pass that alone.
        EXPECT_EQ(cut_file.reason(), "Read Error: the file ends early");
    }
    EXPECT_EQ(decode_bytes_as(dir, "empty.png", {}).reason(), "the file is empty");
}

// Common PNGs (8-bit, not interlaced, no palette or transparency chunk) are read by a quicker
// reader than libpng's; it gives libpng's pixels for every filter type and chunk size, and for
// damaged or cut-off files the same outcome and error text as libpng alone.
TEST(CodecDecodePng, QuickReaderGivesWhatLibpngGives) {
    struct Filter {
        const char* name;
        int mask;
    };
    // The mask decides which PNG row filter the fixture may use, so each of the five filter types
    // is met on its own for every layout.
    const Filter filters[] = {{"none", PNG_FILTER_NONE}, {"sub", PNG_FILTER_SUB},     {"up", PNG_FILTER_UP},
                              {"average", PNG_FILTER_AVG}, {"paeth", PNG_FILTER_PAETH}, {"any", -1}};
    const PixelLayout layouts[] = {PixelLayout::Gray, PixelLayout::GrayAlpha, PixelLayout::Rgb, PixelLayout::Rgba};
    std::vector<std::vector<std::uint8_t>> files;
    for (PixelLayout layout : layouts)
        for (const Filter& f : filters) {
            SCOPED_TRACE(::testing::Message() << "layout " << int(layout) << " filter " << f.name);
            const Picture p = testing::make_picture(300, 41, layout);
            // Small IDAT chunks, so the data spans many of them.
            const auto png = testing::png_bytes(p, {.filter = f.mask, .idat_bytes = 700});
            ASSERT_FALSE(png.empty());
            const DecodeResult r = decode_picture_bytes(png.data(), png.size(), ImageFormat::Png);
            ASSERT_TRUE(r.ok()) << r.reason();
            EXPECT_EQ(r->layout, layout);
            EXPECT_EQ(bytes_of(*r), bytes_of(p));
            // The 24 valid files, four layouts by six filter settings, are kept as raw material
            // for the damage below.
            files.push_back(png);
        }

    std::mt19937 rng(4242);
    int compared_failures = 0;
    for (const auto& valid : files) {
        // 24 files × 40 rounds make 960 comparisons. Rounds divisible by three, 14 of the 40, cut
        // the file, possibly down to nothing; the others flip one to three bits.
        for (int round = 0; round < 40; ++round) {
            std::vector<std::uint8_t> bytes = valid;
            if (round % 3 == 0) {
                bytes.resize(rng() % bytes.size());
            } else {
                const int flips = 1 + static_cast<int>(rng() % 3);
                // The first eight bytes, the PNG signature, are spared, so damaged files get past
                // the first check. Flipping a bit always changes the byte, although a second flip
                // on the same bit can undo it.
                for (int k = 0; k < flips; ++k) bytes[8 + rng() % (bytes.size() - 8)] ^= 1u << (rng() % 8);
            }
            const DecodeResult quick = decode_picture_bytes(bytes.data(), bytes.size(), ImageFormat::Png);
            // The same bytes through libpng alone are the reference. A change to the quick reader
            // has to keep the outcome, the pixels and the error text equal to this.
            const DecodeResult alone = codec_detail::decode_png_through_libpng(bytes.data(), bytes.size());
            ASSERT_EQ(quick.ok(), alone.ok()) << quick.reason() << " / " << alone.reason();
            if (quick.ok()) {
                EXPECT_EQ(bytes_of(*quick), bytes_of(*alone));
            } else {
                EXPECT_EQ(quick.reason(), alone.reason());
                ++compared_failures;
            }
        }
    }
    // Guards the test itself: if the damage hardly ever caused a failure, the comparison of error
    // texts would pass without having compared anything much.
    EXPECT_GT(compared_failures, 100);
}

// The quick reader hands rows between its two threads through a ring of rows; for a very wide
// picture the ring holds fewer rows (and never more than the picture has), and every height
// around its size must still come through whole: the ring's wrap, a picture shorter than one
// hand-over batch, and one row.
TEST(CodecDecodePng, QuickReaderTakesVeryWidePicturesOfFewRows) {
    struct Case {
        std::uint32_t width, height;
        PixelLayout layout;
    };
    // Heights 15, 16 and 17 step across 16 rows and 33 is one past twice that, so full, short and
    // wrapped hand-overs all occur. A million grey pixels make a row of 1 MB, and the RGBA row
    // takes 4 MB.
    const Case cases[] = {
        {1000000, 1, PixelLayout::Rgba},  {1000000, 15, PixelLayout::Gray}, {1000000, 16, PixelLayout::Gray},
        {1000000, 17, PixelLayout::Gray}, {1000000, 33, PixelLayout::Gray}, {300000, 57, PixelLayout::Gray},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
        const Picture p = testing::make_picture(c.width, c.height, c.layout);
        const auto png = testing::png_bytes(p);
        ASSERT_FALSE(png.empty());
        const DecodeResult r = decode_picture_bytes(png.data(), png.size(), ImageFormat::Png);
        ASSERT_TRUE(r.ok()) << r.reason();
        EXPECT_EQ(bytes_of(*r), bytes_of(p));
    }
}

#if !defined(_WIN32)
// The data segment this process uses now, from /proc/self/status; 0 when it cannot be read.
static std::uint64_t data_segment_bytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    // The line looks like \"VmData:  2048 kB\". Searching backwards from position 0 matches only
    // at the line's start, 7 characters skip the label, and the conversion passes over blanks and
    // stops at the unit. The value is in units of 1024 bytes, so 2048 becomes 2097152.
    while (std::getline(status, line))
        if (line.rfind("VmData:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
    return 0;
}

// A few kilobytes of PNG for a picture of one very wide row: the reader's memory stays near the
// picture's own 4 MB (its row ring once took 256 rows whatever the height: a gigabyte here).
TEST(CodecDecodePng, AVeryWideRowTakesMemoryNearItsOwnSize) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's own mappings count against the data limit";
#else
    const Picture p = testing::make_picture(1000000, 1, PixelLayout::Rgba);
    const auto png = testing::png_bytes(p);
    ASSERT_FALSE(png.empty());
    // Measured after the picture and the file are built, so their memory is already counted and
    // the allowance below is left for the decode.
    const std::uint64_t used = data_segment_bytes();
    ASSERT_GT(used, 0u);
    // The limit is set in a child process, because it would otherwise hold for the tests that run
    // after this one. The child starts with a copy of the parent's memory, so the number measured
    // above applies to it too.
    const pid_t child = ::fork();
    if (child == 0) {
        // The allowance is 256 × 1048576 = 268435456 bytes. The 4 MB picture and its working
        // memory fit easily, while 256 rows of 4 MB would need about four times as much.
        const rlimit limit{used + (256u << 20), used + (256u << 20)};
        // Exit code 3 keeps a limit that could not be set apart from a decode that failed, which
        // is 1.
        if (::setrlimit(RLIMIT_DATA, &limit) != 0) ::_exit(3);
        // The child ends through _exit right after this, so it neither runs the parent's exit
        // handlers nor goes on with the remaining tests.
        const DecodeResult r = decode_picture_bytes(png.data(), png.size(), ImageFormat::Png);
        ::_exit(r.ok() && bytes_of(*r) == bytes_of(p) ? 0 : 1);
    }
    // Reached only by the parent; a negative value means that no child was started.
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal, such as after an uncaught allocation failure, has no exit code,
    // so this is checked before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the decode failed within 256 MB more than the test already used";
#endif
}
#endif

TEST(CodecBrokenInput, SizeGuardNamesTheSize) {
    FixtureDir dir;
    const DecodeResult r = decode_bytes_as(dir, "a.png", testing::png_claiming_size(70000, 70000));
    // C3 97 is the multiplication sign in UTF-8. The literal is split after it because a hex
    // escape takes in all the hex digits that follow, so \\x97 and 70000 written together would be
    // read as one number.
    EXPECT_EQ(r.reason(),
              "picture too large: 70000\xC3\x97"
              "70000");
}

// ---- Flips and quarter turns --------------------------------------------------------------------

struct LayoutCase {
    PixelLayout layout;
    SampleType sample;
};
// Four layouts by three sample types. The pixel sizes run from 1 byte for 8-bit grey to 16 bytes
// for float RGBA, and include odd ones such as 3, 6 and 12, so a turn that handles only some sizes
// is found out.
const LayoutCase kLayouts[] = {
    {PixelLayout::Gray, SampleType::U8},  {PixelLayout::GrayAlpha, SampleType::U8},
    {PixelLayout::Rgb, SampleType::U8},   {PixelLayout::Rgba, SampleType::U8},
    {PixelLayout::Gray, SampleType::U16}, {PixelLayout::GrayAlpha, SampleType::U16},
    {PixelLayout::Rgb, SampleType::U16},  {PixelLayout::Rgba, SampleType::U16},
    {PixelLayout::Gray, SampleType::F32}, {PixelLayout::GrayAlpha, SampleType::F32},
    {PixelLayout::Rgb, SampleType::F32},  {PixelLayout::Rgba, SampleType::F32},
};

TEST(CodecTurns, EveryPixelLandsWhereItShould) {
    // The source pixel that lands at (x, y) of the result, for a source of w×h.
    using Map = std::pair<std::uint32_t, std::uint32_t> (*)(std::uint32_t, std::uint32_t, std::uint32_t,
                                                            std::uint32_t);
    // One row for each operation: the function, whether it swaps width and height, and where a
    // result pixel comes from. The lambdas capture nothing, which is what lets them convert to the
    // plain function pointer type.
    const struct {
        const char* name;
        Picture (*op)(const Picture&);
        bool swaps;
        Map source;
    } ops[] = {
        {"flip_horizontal", flip_horizontal, false,
         [](auto x, auto y, auto w, auto) {
             // Result column 0 comes from source column w − 1. The numbers are unsigned, but x is
             // below w, so the subtraction cannot wrap around.
             return std::pair{w - 1 - x, y};
         }},
        {"flip_vertical", flip_vertical, false,
         [](auto x, auto y, auto, auto h) {
             return std::pair{x, h - 1 - y};
         }},
        {"rotate_180", rotate_180, false,
         [](auto x, auto y, auto w, auto h) {
             return std::pair{w - 1 - x, h - 1 - y};
         }},
        // A clockwise quarter turn puts the bottom-left corner at the top left.
        {"rotate_cw90", rotate_cw90, true,
         [](auto x, auto y, auto, auto h) {
             // For the 3×2 source, result pixel (0, 0) comes from (0, 1), the bottom left, and (1,
             // 0) from (0, 0), the top left. x runs over the source's height here, so h − 1 − x
             // stays at 0 or above.
             return std::pair{y, h - 1 - x};
         }},
        {"rotate_cw270", rotate_cw270, true,
         [](auto x, auto y, auto w, auto) {
             // The other way round: result pixel (0, 0) comes from (2, 0), the source's top right.
             return std::pair{w - 1 - y, x};
         }},
    };
    for (const LayoutCase& l : kLayouts) {
        // The sides differ, so mixing up width and height cannot go unnoticed as it could with a
        // square.
        const Picture src = testing::make_picture(3, 2, l.layout, l.sample);
        for (const auto& op : ops) {
            SCOPED_TRACE(::testing::Message()
                         << op.name << " layout " << int(l.layout) << " sample " << int(l.sample));
            const Picture out = op.op(src);
            ASSERT_FALSE(out.empty());
            EXPECT_EQ(out.layout, l.layout);
            EXPECT_EQ(out.sample, l.sample);
            EXPECT_EQ(out.width, op.swaps ? 2u : 3u);
            EXPECT_EQ(out.height, op.swaps ? 3u : 2u);
            for (std::uint32_t y = 0; y < out.height; ++y)
                for (std::uint32_t x = 0; x < out.width; ++x) {
                    const auto [sx, sy] = op.source(x, y, 3, 2);
                    for (std::size_t c = 0; c < src.channels(); ++c)
                        EXPECT_EQ(testing::picture_sample(out, x, y, c),
                                  testing::picture_sample(src, sx, sy, c))
                            << x << "," << y << " channel " << c;
                }
        }
    }
}

TEST(CodecTurns, LargerPicturesComposeBackToTheOriginal) {
    // Bigger than one copy block, with odd sides.
    const Picture src = testing::make_picture(131, 70, PixelLayout::Rgb, SampleType::U16);
    // A turn followed by its opposite must give the original, but that would also hold if both
    // functions turned the wrong way. The pixel-by-pixel test above settles the direction; these
    // lines check that larger sizes hold together.
    EXPECT_EQ(bytes_of(rotate_cw270(rotate_cw90(src))), bytes_of(src));
    EXPECT_EQ(bytes_of(rotate_cw90(rotate_cw90(src))), bytes_of(rotate_180(src)));
    EXPECT_EQ(bytes_of(flip_vertical(flip_horizontal(src))), bytes_of(rotate_180(src)));
    // An empty picture passes through as an empty one, with no pixel touched.
    EXPECT_TRUE(rotate_cw90(Picture{}).empty());
}

// ---- Conversions --------------------------------------------------------------------------------

TEST(CodecConvert, EveryLayoutToEightBitRgba) {
    // Not-a-number needs a case of its own: it fails every ordered comparison, so a plain clamp
    // can let it through, and converting it to an integer is undefined in C++.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 16-bit samples are divided by 257 and rounded: 128 / 257 = 0.498 gives 0, 129 / 257 = 0.502
    // gives 1, and 32768 / 257 = 127.502 gives 128. Taking the high byte would turn 129 into 0.
    // Floats are clamped to 0 to 1 and multiplied by 255: 0.25 gives 63.75, so 64, and 0.5 gives
    // 127.5, so 128.
    const struct {
        const char* name;
        Picture picture;
        std::vector<std::uint8_t> rgba;
    } cases[] = {
        {"gray8",
         picture_of(2, 1, PixelLayout::Gray, SampleType::U8, {0, 200}),
         {0, 0, 0, 255, 200, 200, 200, 255}},
        {"grayalpha8", picture_of(1, 1, PixelLayout::GrayAlpha, SampleType::U8, {90, 40}), {90, 90, 90, 40}},
        {"rgb8", picture_of(1, 1, PixelLayout::Rgb, SampleType::U8, {1, 2, 3}), {1, 2, 3, 255}},
        {"gray16 rounding",
         picture_from_samples<std::uint16_t>(5, 1, PixelLayout::Gray, SampleType::U16,
                                             {0, 128, 129, 32896, 65535}),
         {0, 0, 0, 255, 0, 0, 0, 255, 1, 1, 1, 255, 128, 128, 128, 255, 255, 255, 255, 255}},
        {"rgba16",
         picture_from_samples<std::uint16_t>(1, 1, PixelLayout::Rgba, SampleType::U16,
                                             {257, 514, 65535, 32768}),
         {1, 2, 255, 128}},
        {"grayalpha16",
         picture_from_samples<std::uint16_t>(1, 1, PixelLayout::GrayAlpha, SampleType::U16, {65535, 0}),
         {255, 255, 255, 0}},
        {"float clamped, halves up, not-a-number 0",
         picture_from_samples<float>(2, 1, PixelLayout::Rgb, SampleType::F32,
                                     {-1.0f, 0.5f, 2.0f, nan, 0.25f, 1.0f}),
         {0, 128, 255, 255, 0, 64, 255, 255}},
        {"rgba float",
         picture_from_samples<float>(1, 1, PixelLayout::Rgba, SampleType::F32, {0.0f, 1.0f, 0.0f, 0.5f}),
         {0, 255, 0, 128}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture out = to_rgba8(c.picture);
        ASSERT_TRUE(out.is_rgba8());
        EXPECT_EQ(bytes_of(out), c.rgba);
        EXPECT_EQ(rgba8_copy(c.picture).pixels, c.rgba);
        // RGB is the same without the alpha byte, and nothing is composited.
        std::vector<std::uint8_t> rgb;
        // The expected RGB bytes are the RGBA ones with each fourth byte left out, so a
        // see-through pixel must keep its full colour.
        for (std::size_t i = 0; i < c.rgba.size(); i += 4) rgb.insert(rgb.end(), &c.rgba[i], &c.rgba[i] + 3);
        const Picture as_rgb = to_rgb8(c.picture);
        EXPECT_EQ(as_rgb.layout, PixelLayout::Rgb);
        EXPECT_EQ(bytes_of(as_rgb), rgb);
    }
}

TEST(CodecConvert, SharingAndCopying) {
    const Picture rgba = testing::make_picture(3, 2, PixelLayout::Rgba);
    // `bytes` is a shared pointer, so this compares addresses and not contents: equal pixels in a
    // new buffer would fail.
    EXPECT_EQ(to_rgba8(rgba).bytes, rgba.bytes) << "8-bit RGBA is handed on without a copy";
    const Picture rgb = testing::make_picture(3, 2, PixelLayout::Rgb);
    EXPECT_EQ(to_rgb8(rgb).bytes, rgb.bytes);

    RgbaImage copy = rgba8_copy(rgba);
    // Changes the copy and then looks at the source; if the two shared memory, both would show the
    // new value.
    copy.pixels[0] ^= 0xFF;
    EXPECT_NE(copy.pixels[0], (*rgba.bytes)[0]) << "the copy is the caller's own";

    RgbaImage image = testing::make_rgba(3, 2);
    // Copied before the image is moved into the picture, after which its pixels can no longer be
    // relied on.
    const auto expected = image.pixels;
    const Picture wrapped = picture_from_rgba(std::move(image));
    EXPECT_TRUE(wrapped.is_rgba8());
    EXPECT_EQ(wrapped.width, 3u);
    EXPECT_EQ(bytes_of(wrapped), expected);
    EXPECT_TRUE(to_rgba8(Picture{}).empty());
}

TEST(CodecCrop, ClipsToThePictureAndKeepsTheLayout) {
    // Two channels of 16 bits make a pixel of 4 bytes, so a crop that counts offsets in pixels or
    // samples instead of bytes is caught.
    const Picture src = testing::make_picture(6, 5, PixelLayout::GrayAlpha, SampleType::U16);
    // The arguments are left, top, width and height, so result pixel (x, y) is source pixel (x +
    // 1, y + 2).
    Picture c = crop_picture(src, 1, 2, 3, 2);
    ASSERT_EQ(c.width, 3u);
    ASSERT_EQ(c.height, 2u);
    EXPECT_EQ(c.layout, PixelLayout::GrayAlpha);
    EXPECT_EQ(c.sample, SampleType::U16);
    for (std::uint32_t y = 0; y < 2; ++y)
        for (std::uint32_t x = 0; x < 3; ++x)
            for (std::size_t ch = 0; ch < 2; ++ch)
                EXPECT_EQ(testing::picture_sample(c, x, y, ch),
                          testing::picture_sample(src, x + 1, y + 2, ch));

    // Asked for 100×100 from (4, 3), the crop gets what the 6×5 picture still has there: 6 − 4 = 2
    // columns and 5 − 3 = 2 rows.
    c = crop_picture(src, 4, 3, 100, 100);
    EXPECT_EQ(c.width, 2u);
    EXPECT_EQ(c.height, 2u);
    // Column 6 is the first one past the right edge, so nothing is left to cut out. This and a
    // width of 0 give an empty picture rather than a failure.
    EXPECT_TRUE(crop_picture(src, 6, 0, 1, 1).empty());
    EXPECT_TRUE(crop_picture(src, 0, 0, 0, 3).empty());
}

// ---- Writing files ------------------------------------------------------------------------------

using testing::folder_entries;

TEST(CodecEncode, UnknownOrMissingExtensionTouchesNothing) {
    FixtureDir dir;
    const RgbaImage image = testing::make_rgba(3, 2);
    const std::vector<std::uint8_t> original = {'k', 'e', 'e', 'p'};
    ASSERT_TRUE(testing::write_file_bytes(dir / "notes.txt", original));
    // Covers an existing file with an unsupported extension, a name without one, a name that is
    // only a dot and letters, and an extension of a format the encoder does not write.
    for (const char* name : {"notes.txt", "noext", ".png", "a.psd"}) {
        SCOPED_TRACE(name);
        const Status written = encode_picture(dir / name, image);
        ASSERT_FALSE(written.ok());
        EXPECT_FALSE(written.reason().empty());
    }
    EXPECT_EQ(testing::read_file_bytes(dir / "notes.txt"), original);
    // The folder may hold only the file that was there before: neither a new target nor a
    // temporary file may remain after a refusal.
    EXPECT_EQ(folder_entries(dir.path()), std::vector<fs::path>{"notes.txt"});
    EXPECT_EQ(encode_picture(dir / "noext", image).reason(), "the file name has no extension");
}

TEST(CodecEncode, FailedEncodeLeavesTheExistingFileAndNoLeftovers) {
    FixtureDir dir;
    // The old file holds PNG data under a WebP name. That does not matter, because its bytes are
    // only compared before and after.
    ASSERT_TRUE(testing::write_test_png(dir / "a.webp", 2, 2, PixelLayout::Rgb));
    const auto before = testing::read_file_bytes(dir / "a.webp");
    const RgbaImage too_wide(20000, 1);  // WebP allows at most 16383 a side
    const Status written = encode_picture(dir / "a.webp", too_wide);
    ASSERT_FALSE(written.ok());
    // The reason has to carry the limit, so a user can tell which size would work.
    EXPECT_NE(written.reason().find("16383"), std::string::npos) << written.reason();
    EXPECT_EQ(testing::read_file_bytes(dir / "a.webp"), before);
    EXPECT_EQ(folder_entries(dir.path()), std::vector<fs::path>{"a.webp"});

    EXPECT_FALSE(encode_picture(dir / "b.png", RgbaImage{}).ok()) << "an empty picture is refused";
    // The refusal must come before the target is created, or an empty file would be left behind.
    EXPECT_FALSE(fs::exists(dir / "b.png"));
}

TEST(CodecEncode, ReplacesAnExistingFileWholeAndKeepsItsPermissions) {
    FixtureDir dir;
    // The old content is not a picture, so the encoder cannot depend on reading the file it
    // replaces.
    ASSERT_TRUE(testing::write_file_bytes(dir / "a.png", {'o', 'l', 'd'}));
    // Owner read and write plus group read is unlikely to be what a newly created file gets, so
    // keeping it shows that the old file's permissions were carried over.
    fs::permissions(dir / "a.png", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const RgbaImage image = testing::make_rgba(4, 4);
    ASSERT_EQ(encode_picture(dir / "a.png", image).reason(), "");
    const DecodeResult r = decode_picture(dir / "a.png");
    ASSERT_TRUE(r.ok()) << r.reason();
    EXPECT_EQ(rgba8_copy(r.value()).pixels, image.pixels);
#ifndef _WIN32  // Windows keeps only a read-only flag
    EXPECT_EQ(fs::status(dir / "a.png").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
    EXPECT_EQ(folder_entries(dir.path()), std::vector<fs::path>{"a.png"});
}

TEST(CodecEncode, WritesThroughASymbolicLink) {
    FixtureDir dir;
    fs::create_directory(dir / "real");
    ASSERT_TRUE(testing::write_file_bytes(dir / "real" / "a.bmp", {'x'}));
    std::error_code ec;
    // The link's target is relative to the folder the link lies in, so it leads to the file in
    // \"real\" wherever the fixture folder is.
    fs::create_symlink("real/a.bmp", dir / "link.bmp", ec);
    if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();
    ASSERT_EQ(encode_picture(dir / "link.bmp", testing::make_rgba(2, 2)).reason(), "");
    // Putting a new file in the link's place would leave a plain file here and the old content
    // behind it. The target held only the letter x, so decoding it below proves that the picture
    // was written there.
    EXPECT_TRUE(fs::is_symlink(dir / "link.bmp"));
    EXPECT_TRUE(decode_picture(dir / "real" / "a.bmp").ok());
}

TEST(CodecEncode, ReadOnlyTargetsAndMissingFoldersFailWithText) {
    FixtureDir dir;
    const RgbaImage image = testing::make_rgba(2, 2);
    // The encoder does not create missing folders; it fails with the system's own text.
    Status written = encode_picture(dir / "no" / "such" / "a.png", image);
    ASSERT_FALSE(written.ok());
    EXPECT_NE(written.reason().find("No such file"), std::string::npos) << written.reason();

    ASSERT_TRUE(testing::write_file_bytes(dir / "ro.png", {'r', 'o'}));
    // On POSIX systems, renaming a new file over this one needs only write access to the folder.
    // The target's own permission therefore has to be respected by the encoder and is not enforced
    // by a rename.
    fs::permissions(dir / "ro.png", fs::perms::owner_read);
    written = encode_picture(dir / "ro.png", image);
    EXPECT_FALSE(written.ok());
    EXPECT_EQ(testing::read_file_bytes(dir / "ro.png"), (std::vector<std::uint8_t>{'r', 'o'}));
    // Windows does not delete read-only files, so the permission is given back before the test
    // ends.
    fs::permissions(dir / "ro.png", fs::perms::owner_all);
}

}  // namespace
}  // namespace pelmora
