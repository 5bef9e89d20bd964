/*
 * Checks how the Exif orientation is found in JPEG bytes and how a picture is turned by it. The
 * helpers build a file from the inside out: a TIFF block, the segment around it, then the start,
 * scan and end of a JPEG. Those bytes go to the in-memory reader, to disk for the path-based one,
 * and in pieces to the prefix reader. Value 1 is both the upright orientation and the answer when
 * nothing usable is found, so only other values prove that a tag was read. The turning tests use
 * small pictures with distinct samples.
 */
#include "document/exif.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/picture_fixtures.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Takes the left side by value, so a chain of parts appends to a copy and leaves named operands as
// they were.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A literal ends at its first zero byte, so cases that need zeros after a name append them as
// Bytes.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// One marker segment: FF, the code, the big-endian length (counting itself) and the data.
Bytes segment(std::uint8_t code, const Bytes& data, std::optional<std::uint16_t> length = std::nullopt) {
    // Ten data bytes give a length of 12, stored as 00 0C. An explicit length replaces only this
    // field and leaves the data alone, which lets a case claim 4000 bytes over 12 real ones.
    const std::uint16_t l = length.value_or(static_cast<std::uint16_t>(data.size() + 2));
    return Bytes{0xFF, code, static_cast<std::uint8_t>(l >> 8), static_cast<std::uint8_t>(l & 0xFF)} + data;
}

// A TIFF block in Intel (`little`) or Motorola byte order.
Bytes tiff(bool little, const std::vector<testing::ExifEntry>& entries,
           std::optional<std::uint16_t> count = std::nullopt, std::uint32_t ifd_offset = 8) {
    return testing::exif_tiff_block(little ? testing::ExifByteOrder::LittleEndian : testing::ExifByteOrder::BigEndian,
                                    entries, count, ifd_offset);
}

// The marker and length take 4 bytes and the Exif name with its two zeros 6, so the TIFF block
// starts at index 10 of the result.
Bytes exif_app1(const Bytes& tiff_block) { return segment(0xE1, Bytes{'E', 'x', 'i', 'f', 0, 0} + tiff_block); }

// A JPEG: start of image, the segments, then a scan and the end of image.
Bytes jpeg(const Bytes& segments) {
    // After the segments come 14 + 20 + 2 = 36 bytes. ExifBehindLargeSegments depends on that sum
    // when it cuts its file.
    return Bytes{0xFF, 0xD8} + segments + segment(0xDA, Bytes(10, 0x11)) + Bytes(20, 0x55) + Bytes{0xFF, 0xD9};
}

Bytes oriented(std::uint16_t v, bool little = true) { return jpeg(exif_app1(tiff(little, {{0x0112, v}}))); }

std::uint16_t orientation_of(const Bytes& b) { return exif_orientation_from_bytes(b.data(), b.size()); }

TEST(ExifTest, EveryValueInBothByteOrders) {
    for (std::uint16_t v = 1; v <= 8; ++v) {
        // Both orders are needed to catch a reader that ignores the byte order mark: 6 read the
        // wrong way round is 0x0600.
        EXPECT_EQ(orientation_of(oriented(v, true)), v) << "II " << v;
        EXPECT_EQ(orientation_of(oriented(v, false)), v) << "MM " << v;
    }
}

TEST(ExifTest, TableOfFiles) {
    const Bytes app0 = segment(0xE0, text("JFIF") + Bytes{0, 1, 2, 0, 0, 1, 0, 1, 0, 0});
    const Bytes xmp = segment(0xE1, text("http://ns.adobe.com/xap/1.0/") + Bytes{0} + text("<x:xmpmeta/>"));
    const Bytes exif6 = exif_app1(tiff(true, {{0x0112, 6}}));
    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // Padded to 64 bytes so that the signature decides, not the minimum size of 12 bytes that
    // another case tests.
    png.resize(64, 0);
    Bytes mm_value = exif_app1(tiff(false, {{0x0112, 6}}));  // value field 00 06 00 00
    Bytes ii_long = exif_app1(tiff(true, {{0x0112, 6, 4}}));  // LONG 06 00 00 00: first two bytes give 6
    Bytes mm_long = exif_app1(tiff(false, {{0x0112, 0, 4}}));  // LONG 00 00 00 06: first two bytes give 0
    // The four bytes after the entry hold the offset of the next directory, so the fifth byte from
    // the end is the last of the value field.
    mm_long[mm_long.size() - 5] = 6;
    Bytes bad_order = exif_app1(tiff(true, {{0x0112, 6}}));
    // Indices 10 and 11 are the byte order mark, right after the 10 bytes that exif_app1 puts in
    // front.
    bad_order[10] = 'X';
    bad_order[11] = 'X';

    struct Case {
        const char* name;
        Bytes file;
        std::uint16_t expected;
    };
    // Several rows put a good Exif segment behind a scan, an end of image, a bad length or a byte
    // that is no marker, and expect 1: a reader that merely searched for the Exif name would
    // return 6. Inside a block, values outside 1..8 are passed over, so 0 then 3 gives 3. A count
    // of 9 over one entry claims 108 bytes of entries, yet an entry that is present still counts.
    // The offset 0xFFFFFFF0 would wrap 32-bit sums: adding 16 gives 0.
    const Case cases[] = {
        {"plain", oriented(6), 6},
        {"after JFIF", jpeg(app0 + exif6), 6},
        {"fill bytes before the marker", Bytes{0xFF, 0xD8, 0xFF, 0xFF, 0xFF} + Bytes(exif6.begin() + 1, exif6.end()) +
                                             segment(0xDA, Bytes(12, 0)),
         6},
        {"other APP1 first", jpeg(xmp + exif6), 6},
        {"Exif segment of length 15 is skipped",
         jpeg(segment(0xE1, Bytes{'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0}) + exif6), 6},
        {"first Exif without the tag wins", jpeg(exif_app1(tiff(true, {{0x0100, 4000}})) + exif6), 1},
        {"value 0 skipped", jpeg(exif_app1(tiff(true, {{0x0112, 0}, {0x0112, 3}}))), 3},
        {"value 9 skipped", jpeg(exif_app1(tiff(false, {{0x0112, 9}, {0x0110, 1}, {0x0112, 5}}))), 5},
        {"only values out of range", jpeg(exif_app1(tiff(true, {{0x0112, 9}, {0x0112, 0xFFFF}}))), 1},
        {"tag after other tags", jpeg(exif_app1(tiff(true, {{0x010F, 1}, {0x0110, 2}, {0x0112, 8}}))), 8},
        {"big-endian value field 00 06 00 00", jpeg(mm_value), 6},
        {"type not looked at", jpeg(ii_long), 6},
        {"only the first two value bytes", jpeg(mm_long), 1},
        {"count past the segment, tag inside", jpeg(exif_app1(tiff(true, {{0x0112, 7}}, 9))), 7},
        {"count past the segment, tag missing", jpeg(exif_app1(tiff(true, {{0x0100, 7}}, 9))), 1},
        {"no entries", jpeg(exif_app1(tiff(true, {}, 0))), 1},
        {"directory offset near 2^32", jpeg(exif_app1(tiff(true, {{0x0112, 6}}, std::nullopt, 0xFFFFFFF0u))), 1},
        {"directory offset past the block", jpeg(exif_app1(tiff(true, {{0x0112, 6}}, std::nullopt, 200))), 1},
        {"byte order mark neither II nor MM", jpeg(bad_order), 1},
        {"scan before Exif", Bytes{0xFF, 0xD8} + segment(0xDA, Bytes(12, 0)) + exif6, 1},
        {"end of image before Exif", Bytes{0xFF, 0xD8, 0xFF, 0xD9} + exif6, 1},
        {"length below 2", Bytes{0xFF, 0xD8} + segment(0xE0, Bytes(12, 0), 1) + exif6, 1},
        {"segment past the end", Bytes{0xFF, 0xD8} + segment(0xE0, Bytes(12, 0), 4000), 1},
        {"no marker after a segment", Bytes{0xFF, 0xD8} + app0 + Bytes{0x00} + exif6 + Bytes(8, 0), 1},
        {"next marker does not fit", Bytes{0xFF, 0xD8} + segment(0xE0, Bytes(10, 0)) + Bytes{0xFF, 0xE1, 0x00}, 1},
        {"fill bytes up to the end", Bytes{0xFF, 0xD8} + Bytes(20, 0xFF), 1},
        {"PNG", png, 1},
        {"not a JPEG start", Bytes{0xFF, 0xD9} + Bytes(exif6.begin(), exif6.end()) + Bytes(10, 0), 1},
        {"shorter than 12 bytes", Bytes{0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x08, 'E', 'x', 'i', 'f', 0}, 1},
        {"empty", Bytes{}, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(orientation_of(c.file), c.expected) << c.name;
}

class ExifFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        // Two random numbers in the name keep test processes that run at the same time out of each
        // other's folder.
        dir_ = fs::temp_directory_path() / ("pelmora-exif-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // With an error code, a failed removal does not throw out of the teardown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path write(const std::string& name, const Bytes& b) {
        const fs::path p = dir_ / name;
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before its path is returned.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                 static_cast<std::streamsize>(b.size()));
        return p;
    }
    fs::path dir_;
};

TEST_F(ExifFileTest, ReadsFilesWhateverTheirExtension) {
    EXPECT_EQ(read_exif_orientation(write("a.jpg", oriented(6))), 6);
    EXPECT_EQ(read_exif_orientation(write("a.png", oriented(3))), 3);  // the content decides, not the name
    EXPECT_EQ(read_exif_orientation(write("short.jpg", Bytes{0xFF, 0xD8})), 1);
    // A missing file and a folder give 1 just as a file without the tag does; the caller gets no
    // separate error.
    EXPECT_EQ(read_exif_orientation(dir_ / "missing.jpg"), 1);
    EXPECT_EQ(read_exif_orientation(dir_), 1);
}

// The reader takes a short prefix first; an Exif segment behind more than that still counts.
TEST_F(ExifFileTest, ExifBehindLargeSegments) {
    Bytes big;
    // Five segments of 65004 bytes put the Exif segment 325022 bytes into the file. 65000 data
    // bytes stay below the 65533 that a two-byte length can describe.
    for (int k = 0; k < 5; ++k) big = big + segment(static_cast<std::uint8_t>(0xE2 + k), Bytes(65000, 0x42));
    // 36 bytes follow the Exif segment, so dropping the last 60 for the truncated file also takes
    // 24 bytes of the segment itself.
    const Bytes file = jpeg(big + exif_app1(tiff(false, {{0x0112, 8}})));
    EXPECT_EQ(read_exif_orientation(write("big.jpg", file)), 8);
    // Truncated inside the Exif segment: the segment no longer fits.
    EXPECT_EQ(read_exif_orientation(write("cut.jpg", Bytes(file.begin(), file.end() - 60))), 1);
}

// Random, truncated and mutated files never crash and always give 1..8, and a prefix either
// asks for more or agrees with the whole file.
TEST(ExifFuzzTest, RandomTruncatedAndMutatedBytes) {
    // A fixed seed repeats the same files in each run, so a failing one can be reproduced.
    std::mt19937 rng(1234);
    // An ASSERT that fails in here leaves the lambda, not the test, so the loops go on with the
    // next file.
    auto check = [](const Bytes& b) {
        const std::uint16_t whole = orientation_of(b);
        ASSERT_GE(whole, 1);
        ASSERT_LE(whole, 8);
        for (std::size_t k : {std::size_t{0}, std::size_t{1}, std::size_t{7}, b.size() / 2, b.size()}) {
            if (k > b.size()) continue;
            const auto part = exif_orientation_from_prefix(b.data(), k, b.size());
            // No value means the prefix cannot decide yet. A value must already be the final one,
            // because a caller may stop reading there.
            if (part) ASSERT_EQ(*part, whole) << "prefix " << k << " of " << b.size();
        }
    };
    const Bytes valid = jpeg(segment(0xE0, Bytes(14, 1)) +
                             exif_app1(tiff(false, {{0x010F, 1}, {0x0112, 6}, {0x8769, 26}})));
    for (std::size_t len = 0; len <= valid.size(); ++len) check(Bytes(valid.begin(), valid.begin() + len));
    for (int round = 0; round < 3000; ++round) {
        Bytes b = valid;
        const int flips = 1 + static_cast<int>(rng() % 6);
        for (int f = 0; f < flips; ++f) b[rng() % b.size()] = static_cast<std::uint8_t>(rng());
        check(b);
    }
    for (int round = 0; round < 2000; ++round) {
        Bytes b(rng() % 200);
        for (auto& byte : b) byte = static_cast<std::uint8_t>(rng());
        // Random bytes hardly ever begin with FF D8, so even rounds get it forced, to take the
        // reader past its first check.
        if (b.size() >= 2 && round % 2 == 0) {
            b[0] = 0xFF;
            b[1] = 0xD8;
        }
        check(b);
    }
}

// A picture whose every sample is different, to follow each pixel through the turns.
Picture numbered_picture(std::uint32_t w, std::uint32_t h, PixelLayout layout, SampleType sample) {
    Picture p{w, h, layout, sample, nullptr};
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(p.row_bytes() * h);
    const std::size_t samples = p.channels() * w * h;
    // The factors keep samples distinct while the picture is small: 3 x 2 Rgba U16 ends at 23 *
    // 2557 + 11 = 58822, and 4 x 3 Rgb U8 at 35 * 7 + 3 = 248, both without wrapping. Larger
    // pictures would repeat values.
    for (std::size_t i = 0; i < samples; ++i) {
        if (sample == SampleType::U8) {
            (*bytes)[i] = static_cast<std::uint8_t>(i * 7 + 3);
        } else {
            const auto v = static_cast<std::uint16_t>(i * 2557 + 11);
            std::memcpy(bytes->data() + i * 2, &v, 2);
        }
    }
    p.bytes = std::move(bytes);
    return p;
}

bool same_pixel(const Picture& a, std::uint32_t ax, std::uint32_t ay, const Picture& b, std::uint32_t bx,
                std::uint32_t by) {
    // The pixel size comes from `a` alone, so both pictures must share layout and sample type; the
    // caller asserts that first.
    const std::size_t n = a.pixel_bytes();
    return std::memcmp(a.data() + ay * a.row_bytes() + ax * n, b.data() + by * b.row_bytes() + bx * n, n) == 0;
}

TEST(ExifApplyTest, EveryOrientationMapsEveryPixel) {
    // Where the source pixel (x, y) of a W x H picture lands for each value.
    using Map = std::function<std::pair<std::uint32_t, std::uint32_t>(std::uint32_t, std::uint32_t, std::uint32_t,
                                                                      std::uint32_t)>;
    struct Case {
        std::uint16_t value;
        bool swaps;
        Map map;
    };
    // For value 6 the source pixel (0, 0) of the 3 x 2 picture lands at (1, 0) and (2, 1) lands at
    // (0, 2), a quarter turn clockwise. With swapped sides the first result runs below h and the
    // second below w.
    const Case cases[] = {
        {1, false, [](auto x, auto y, auto, auto) { return std::pair{x, y}; }},
        {2, false, [](auto x, auto y, auto w, auto) { return std::pair{w - 1 - x, y}; }},
        {3, false, [](auto x, auto y, auto w, auto h) { return std::pair{w - 1 - x, h - 1 - y}; }},
        {4, false, [](auto x, auto y, auto, auto h) { return std::pair{x, h - 1 - y}; }},
        {5, true, [](auto x, auto y, auto, auto) { return std::pair{y, x}; }},
        {6, true, [](auto x, auto y, auto, auto h) { return std::pair{h - 1 - y, x}; }},
        {7, true, [](auto x, auto y, auto w, auto h) { return std::pair{h - 1 - y, w - 1 - x}; }},
        {8, true, [](auto x, auto y, auto w, auto) { return std::pair{y, w - 1 - x}; }},
    };
    const std::pair<PixelLayout, SampleType> layouts[] = {
        {PixelLayout::Rgb, SampleType::U8}, {PixelLayout::Rgba, SampleType::U16}, {PixelLayout::Gray, SampleType::U8}};
    for (const auto& [layout, sample] : layouts) {
        const Picture src = numbered_picture(3, 2, layout, sample);
        for (const auto& c : cases) {
            const Picture out = apply_exif_orientation(src, c.value);
            // These must be ASSERTs: same_pixel computes addresses from layout and size, and a
            // wrong size could lead it outside the output.
            ASSERT_EQ(out.layout, layout);
            ASSERT_EQ(out.sample, sample);
            ASSERT_EQ(out.width, c.swaps ? 2u : 3u) << c.value;
            ASSERT_EQ(out.height, c.swaps ? 3u : 2u) << c.value;
            for (std::uint32_t y = 0; y < 2; ++y) {
                for (std::uint32_t x = 0; x < 3; ++x) {
                    const auto [ox, oy] = c.map(x, y, 3, 2);
                    EXPECT_TRUE(same_pixel(src, x, y, out, ox, oy))
                        << "value " << c.value << " pixel " << x << "," << y;
                }
            }
        }
    }
}

TEST(ExifApplyTest, UprightAndUnknownValuesShareThePixels) {
    const Picture src = numbered_picture(4, 3, PixelLayout::Rgb, SampleType::U8);
    for (std::uint16_t v : {0, 1, 9, 0xFFFF}) {
        const Picture out = apply_exif_orientation(src, v);
        // Equal addresses prove that the pixels were shared and not copied.
        EXPECT_EQ(out.bytes.get(), src.bytes.get()) << v;
        EXPECT_EQ(out.width, 4u);
    }
    EXPECT_TRUE(apply_exif_orientation(Picture{}, 6).empty());
}

}  // namespace
}  // namespace pelmora
