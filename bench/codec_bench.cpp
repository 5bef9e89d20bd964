// Decoding a 24-megapixel JPEG and PNG through the codec service against the bare library decode
// of the same bytes (TurboJPEG into a buffer; libpng's simplified reader), and the conversions
// and turns that follow a decode.
#include <benchmark/benchmark.h>
#include <png.h>
#include <turbojpeg.h>

#include <fstream>
#include <random>
#include <vector>

#include "document/codec.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

// Encodes one synthetic picture as a JPEG and a PNG, then times the codec service on them next to
// direct TurboJPEG and libpng calls. The files() fixture holds both the paths and the bytes, so
// one benchmark can include the file read and another leave it out on identical data. The direct
// versions write into one buffer allocated before the loop, whereas the service returns a new
// result in each iteration. decoded_jpeg() gives the conversion and rotation benchmarks a picture
// that is already decoded.
constexpr std::uint32_t kWidth = 6000;
constexpr std::uint32_t kHeight = 4000;

// Gradients with fine noise: close to a camera picture in encoded size.
RgbaImage make_photo_like() {
    RgbaImage img(kWidth, kHeight);
    // The fixed seed gives the same noise in each run, so encoded sizes and decode times stay
    // comparable between runs.
    std::mt19937 rng(7);
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            std::uint8_t* px = img.at(x, y);
            const std::uint32_t noise = rng() & 15;
            // The sum can pass 255 and the cast keeps its low 8 bits: at x = 5999 the gradient is
            // 254, so noise 15 gives 269, stored as 13.
            px[0] = static_cast<std::uint8_t>(x * 255 / kWidth + noise);
            px[1] = static_cast<std::uint8_t>(y * 255 / kHeight + noise);
            px[2] = static_cast<std::uint8_t>((x + y) / 40 + noise);
            px[3] = 255;
        }
    return img;
}

std::vector<std::uint8_t> read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The two files, made once per run in a temporary folder.
struct Files {
    fs::path folder, jpeg, png;
    std::vector<std::uint8_t> jpeg_bytes, png_bytes;

    Files() {
        folder =
            fs::temp_directory_path() / ("pelmora-codec-bench-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
        jpeg = folder / "photo.jpg";
        png = folder / "photo.png";
        const RgbaImage img = make_photo_like();
        // A camera-like JPEG: quality 90, 4:2:0.
        tjhandle tj = tjInitCompress();
        // A null pointer makes tjCompress2 allocate the output itself; the buffer is then ours and
        // has to go back through tjFree.
        unsigned char* buf = nullptr;
        unsigned long size = 0;
        tjCompress2(tj, img.pixels.data(), kWidth, kWidth * 4, kHeight, TJPF_RGBX, &buf, &size, TJSAMP_420,
                    90, 0);
        // The stream is a temporary, closed at the end of this statement, so the JPEG is fully
        // written before read_bytes opens it below.
        std::ofstream(jpeg, std::ios::binary)
            .write(reinterpret_cast<const char*>(buf), static_cast<std::streamsize>(size));
        tjFree(buf);
        tjDestroy(tj);
        encode_picture(png, img);
        jpeg_bytes = read_bytes(jpeg);
        png_bytes = read_bytes(png);
    }
    ~Files() {
        // The error_code overload reports failure without throwing; an exception leaving this
        // destructor would end the program.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

Files& files() {
    static Files f;
    return f;
}

void set_counters(benchmark::State& state, std::size_t file_bytes) {
    state.counters["MB_file"] = static_cast<double>(file_bytes) / 1e6;
    // Items are pixels, 24,000,000 per iteration, so the rate reads as pixels per second. 200
    // iterations already make 4.8 billion, more than 32 bits hold, hence the 64-bit product.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kWidth) * kHeight);
}

void BM_CodecDecodeJpegFile(benchmark::State& state) {
    for (auto _ : state) {
        DecodeResult r = decode_picture(files().jpeg);
        if (!r.ok()) state.SkipWithError(r.reason().c_str());
        benchmark::DoNotOptimize(r.value().bytes);
    }
    set_counters(state, files().jpeg_bytes.size());
}

void BM_CodecDecodeJpegBytes(benchmark::State& state) {
    const auto& bytes = files().jpeg_bytes;
    for (auto _ : state) {
        DecodeResult r = decode_picture_bytes(bytes.data(), bytes.size(), ImageFormat::Jpeg);
        benchmark::DoNotOptimize(r.value().bytes);
    }
    set_counters(state, bytes.size());
}

// The floor: TurboJPEG alone, into a buffer that is already there.
void BM_CodecFloorTurboJpeg(benchmark::State& state) {
    const auto& bytes = files().jpeg_bytes;
    // 72,000,000 bytes, three per pixel. The vector zeroes them here, so the first touch of the
    // memory isn't timed.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(kWidth) * kHeight * 3);
    tjhandle tj = tjInitDecompress();
    for (auto _ : state) {
        tjDecompress2(tj, bytes.data(), bytes.size(), out.data(), kWidth, 0, kHeight, TJPF_RGB, 0);
        benchmark::DoNotOptimize(out.data());
    }
    tjDestroy(tj);
    set_counters(state, bytes.size());
}

void BM_CodecDecodePngFile(benchmark::State& state) {
    for (auto _ : state) {
        DecodeResult r = decode_picture(files().png);
        if (!r.ok()) state.SkipWithError(r.reason().c_str());
        benchmark::DoNotOptimize(r.value().bytes);
    }
    set_counters(state, files().png_bytes.size());
}

// The floor: libpng's simplified reader from memory.
void BM_CodecFloorPngSimplified(benchmark::State& state) {
    const auto& bytes = files().png_bytes;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(kWidth) * kHeight * 4);
    for (auto _ : state) {
        // png_image_finish_read releases what the begin call set up, so the structure starts
        // afresh, zeroed and with its version set, in each iteration. The output format is chosen
        // between the two calls, after the header has been read.
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, bytes.data(), bytes.size());
        image.format = PNG_FORMAT_RGBA;
        png_image_finish_read(&image, nullptr, out.data(), 0, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    set_counters(state, bytes.size());
}

const Picture& decoded_jpeg() {
    static const Picture p = decode_picture(files().jpeg).value();
    return p;
}

void BM_CodecToRgba8FromRgb8(benchmark::State& state) {
    for (auto _ : state) {
        Picture p = to_rgba8(decoded_jpeg());
        benchmark::DoNotOptimize(p.bytes);
    }
    // The conversion has no encoded input, so MB_file is 0.
    set_counters(state, 0);
}

void BM_CodecRotateCw90Rgb8(benchmark::State& state) {
    for (auto _ : state) {
        Picture p = rotate_cw90(decoded_jpeg());
        benchmark::DoNotOptimize(p.bytes);
    }
    set_counters(state, 0);
}

// Wall time sets the iteration count and the rates, so work a decoder may do on other threads
// counts too; the default would go by the main thread's CPU time.
BENCHMARK(BM_CodecDecodeJpegFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CodecDecodeJpegBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CodecFloorTurboJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CodecDecodePngFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CodecFloorPngSimplified)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CodecToRgba8FromRgb8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CodecRotateCw90Rgb8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace pelmora
