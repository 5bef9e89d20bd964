// Writes the fuzz drivers' seed files into OUT/<driver>/: small pictures of every format in the
// layouts and storage forms the decoders take, JPEGs with Exif segments, and settings files, all
// made by the test fixtures.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/picture_fixtures.h"

namespace fs = std::filesystem;
using namespace pelmora;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Empty bytes give false, so a fixture that produced nothing counts as a failure instead of
// leaving an empty seed. The error from creating the folder is not looked at: without the folder
// the write fails and gives the same false.
bool put(const fs::path& folder, const std::string& name, const Bytes& bytes) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    return !bytes.empty() && testing::write_file_bytes(folder / name, bytes);
}

// A literal arrives here as a C string and ends at its first zero byte, so a seed that contains
// zeros has to be built as Bytes directly.
Bytes text_bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT_FOLDER\n", argv[0]);
        return 2;
    }
    const fs::path out = argv[1];
    // Once false it stays false, but `ok &= ...` still evaluates its right side, so one failed
    // seed does not keep the later ones from being written.
    bool ok = true;
    // The odd width matters for BMP: seven RGB pixels take 21 bytes, so a 24-bit row needs 3 bytes
    // of padding to reach a multiple of four.
    const Picture rgb = testing::make_picture(7, 5, PixelLayout::Rgb);
    const Picture rgba = testing::make_picture(7, 5, PixelLayout::Rgba);
    const Picture grey = testing::make_picture(7, 5, PixelLayout::Gray);
    const std::vector<testing::PaletteColor> palette{{10, 20, 30}, {200, 100, 50}, {0, 255, 0}};

    const fs::path jpeg = out / "fuzz_decode_jpeg";
    ok &= put(jpeg, "rgb.jpg", testing::jpeg_bytes(rgb));
    ok &= put(jpeg, "grey.jpg", testing::jpeg_bytes(grey));
    ok &= put(jpeg, "progressive.jpg", testing::jpeg_bytes(rgb, {.progressive = true}));
    ok &= put(jpeg, "cmyk.jpg", testing::cmyk_jpeg_bytes(4, 4, 255, 0, 0, 255));

    const fs::path png = out / "fuzz_decode_png";
    ok &= put(png, "rgb.png", testing::png_bytes(rgb));
    ok &= put(png, "rgba16.png", testing::png_bytes(testing::make_picture(5, 3, PixelLayout::Rgba, SampleType::U16)));
    ok &= put(png, "grey_alpha.png", testing::png_bytes(testing::make_picture(5, 3, PixelLayout::GrayAlpha)));
    ok &= put(png, "interlaced.png", testing::png_bytes(rgb, {.interlaced = true}));
    ok &= put(png, "palette.png", testing::palette_png_bytes(5, 3, palette, {255, 128, 0}));
    ok &= put(png, "keyed.png", testing::keyed_png_bytes(rgb, 1, 2, 3));

    const fs::path bmp = out / "fuzz_decode_bmp";
    // Three pixels hold at most three colours, which fit the 16 entries of a 4-bit colour table;
    // the 35 pixels of rgb might not. The 1-bit seed below uses two pixels for the same reason.
    const Picture few = testing::make_picture(3, 1, PixelLayout::Rgb);
    ok &= put(bmp, "24.bmp", testing::bmp_bytes(rgb));
    ok &= put(bmp, "24_top_down.bmp", testing::bmp_bytes(rgb, {.top_down = true}));
    ok &= put(bmp, "8.bmp", testing::bmp_bytes(rgb, {.bpp = 8}));
    ok &= put(bmp, "4.bmp", testing::bmp_bytes(few, {.bpp = 4}));
    ok &= put(bmp, "1_os2.bmp", testing::bmp_bytes(testing::make_picture(2, 1, PixelLayout::Rgb), {.bpp = 1, .core_header = true}));
    ok &= put(bmp, "16_masks.bmp", testing::bmp_bytes(rgb, {.bpp = 16, .bitfields = true}));
    ok &= put(bmp, "32_alpha.bmp", testing::bmp_bytes(rgba, {.bpp = 32, .bitfields = true}));
    // Run-length coded: the 8-bit picture's pixel data replaced by runs, literals, moves and ends.
    for (const auto& [name, bpp, compression, data] :
         {std::tuple{"rle8.bmp", 8, 1, Bytes{3, 1, 2, 2, 0, 0, 0, 3, 0, 1, 2, 0, 0, 2, 1, 1, 2, 0, 0, 1}},
          std::tuple{"rle4.bmp", 4, 2, Bytes{5, 0x12, 0, 0, 0, 3, 0x12, 0x30, 0, 2, 1, 0, 1, 0x21, 0, 1}}}) {
        // Only the headers and colour table of this file are kept. In the 8-bit data, 3,1 and 2,2
        // are runs of three and two pixels, 0,0 ends the row, 0,3 starts three literal indices
        // (0,1,2 and a padding byte), 0,2,1,1 moves by one column and one row, and 0,1 ends the
        // picture. The first row thus codes five pixels for a picture three wide, so the decoder
        // also meets data that runs past the edge.
        Bytes file = testing::bmp_bytes(few, {.bpp = static_cast<std::uint16_t>(bpp), .compression = compression});
        // The start of the pixel data, stored little-endian in bytes 10 to 13: 0x36, 0x04, 0, 0
        // gives 54 + 4 * 256 = 1078. The top byte is widened first because shifting it by 24 as an
        // int could reach the sign bit.
        const std::uint32_t offset = file[10] | (file[11] << 8) | (file[12] << 16) | (std::uint32_t{file[13]} << 24);
        file.resize(offset);
        file.insert(file.end(), data.begin(), data.end());
        ok &= put(bmp, name, file);
    }

    const fs::path webp = out / "fuzz_decode_webp";
    ok &= put(webp, "lossy.webp", testing::webp_lossy_bytes(rgb));
    ok &= put(webp, "lossless.webp", testing::webp_lossless_bytes(testing::make_rgba(6, 4)));
    // The second frame starts at 2,2 and is 6 by 6, so it overlaps the first and ends exactly at
    // the edge of the 8 by 8 canvas.
    ok &= put(webp, "animated.webp",
              testing::animated_webp_bytes(8, 8, {{0, 0, testing::make_rgba(4, 4)}, {2, 2, testing::make_rgba(6, 6)}}));

    const fs::path gif = out / "fuzz_decode_gif";
    ok &= put(gif, "plain.gif", testing::gif_bytes({}, palette));
    ok &= put(gif, "interlaced_local.gif",
              testing::gif_bytes({.screen_w = 6, .screen_h = 6, .left = 1, .top = 1, .w = 4, .h = 5,
                                  .interlaced = true, .local_palette = true, .transparent = 1, .second_frame = true},
                                 palette));

    const fs::path tiff = out / "fuzz_decode_tiff";
    // The TIFF fixtures write to a path themselves instead of returning bytes for put, so their
    // folder has to exist before the first of them runs.
    std::error_code ec;
    fs::create_directories(tiff, ec);
    const struct {
        const char* name;
        Picture picture;
        testing::TiffOptions options;
    } tiffs[] = {
        {"rgb.tif", rgb, {}},
        {"rgba16_planes.tif", testing::make_picture(5, 3, PixelLayout::Rgba, SampleType::U16), {.separate_planes = true}},
        {"grey_alpha_tiles.tif", testing::make_picture(5, 3, PixelLayout::GrayAlpha), {.tiled = true, .deflate = true}},
        {"float.tif", testing::make_picture(5, 3, PixelLayout::Gray, SampleType::F32), {.deflate = true}},
        {"white_is_zero.tif", grey, {.min_is_white = true, .orientation = 6}},
    };
    for (const auto& t : tiffs) ok &= testing::write_test_tiff(tiff / t.name, t.picture, t.options);
    ok &= testing::write_palette_tiff(tiff / "palette.tif", 4, 3, palette);
    ok &= testing::write_cmyk_tiff(tiff / "cmyk16.tif", 3, 2, {.samples = {0, 65535, 65535, 16384, 30000}, .sixteen_bit = true, .separate_planes = true});

    const fs::path exif = out / "fuzz_exif";
    const Bytes small_jpeg = testing::jpeg_bytes(testing::make_picture(2, 2, PixelLayout::Rgb));
    ok &= put(exif, "big_endian.jpg", testing::insert_after_soi(small_jpeg, testing::exif_orientation_segment(6)));
    ok &= put(exif, "little_endian.jpg",
              testing::insert_after_soi(small_jpeg, testing::exif_orientation_segment(8, testing::ExifByteOrder::LittleEndian)));
    ok &= put(exif, "no_exif.jpg", small_jpeg);

    const fs::path settings = out / "fuzz_settings";
    ok &= put(settings, "defaults.ini",
              text_bytes("dark_mode=false\nwin_w=1280\nwin_h=820\ncolor_r=235\ncolor_g=45\ncolor_b=45\n"
                         "stroke_width=4.0\nmemo_font_size=26.0\nmosaic_level=medium\nstamp_radius=22.0\n"
                         "stamp_softness=0.45\nprint_copies=1\nprint_size_mode=fit\nprint_custom_percent=100.0\n"
                         "print_center_h=true\nprint_center_v=true\nprint_margin_l=10.0\nprint_margin_r=10.0\n"
                         "print_margin_t=10.0\nprint_margin_b=10.0\nprint_grayscale=false\nprint_draw_border=false\n"));
    // A byte order mark, spaces around keys and values (one of them U+3000), both line endings,
    // and numbers that are signed, not finite or far out of range: 1e9 against a window width of
    // at most 3840, and 70000 copies, which exceeds both the limit of 99 and 16 bits.
    ok &= put(settings, "odd_values.ini",
              text_bytes("\xEF\xBB\xBF win_w = 1e9\r\ncolor_r=+007\nprint_copies=70000\nstamp_softness=nan\n"
                         "print_margin_l=-inf\nmosaic_level=Strong\n\xE3\x80\x80 win_h\t=\t.5\n"));
    // A little-endian byte order mark, the text "a=1" with a line feed, then 0xD800, a high
    // surrogate with no partner, which has no valid UTF-8 form.
    ok &= put(settings, "utf16.ini", Bytes{0xFF, 0xFE, 'a', 0, '=', 0, '1', 0, '\n', 0, 0x00, 0xD8});

    if (!ok) {
        std::fprintf(stderr, "fuzz_seeds: a seed could not be written\n");
        return 1;
    }
    return 0;
}
