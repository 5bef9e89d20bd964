// One picture decoder on arbitrary bytes: decoding must end with a picture or an error text,
// and a decoded picture must convert to the 8-bit RGBA that every later step starts from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "document/codec.h"

namespace {

using pelmora::ImageFormat;

constexpr ImageFormat kFormat = ImageFormat::PELMORA_FUZZ_FORMAT_NAME;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const pelmora::DecodeResult r = pelmora::decode_picture_bytes(data, size, kFormat);
    if (!r.ok()) {
        if (r.reason().empty()) std::abort();  // a failure always says why
        return 0;
    }
    const pelmora::Picture& p = r.value();
    if (!p.bytes || p.bytes->size() < p.row_bytes() * p.height) std::abort();
    // Conversion of pictures of moderate size (a large one would only measure the allocator).
    if (static_cast<std::uint64_t>(p.width) * p.height <= (1u << 22)) {
        const pelmora::Picture rgba = pelmora::to_rgba8(p);
        if (rgba.empty() || rgba.bytes->size() != static_cast<std::size_t>(p.width) * p.height * 4) std::abort();
    }
    return 0;
}
