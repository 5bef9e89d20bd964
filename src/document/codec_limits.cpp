// The limits every format reader keeps: the size guard, the thread's decode memory gate, and
// the decode result helpers.
#include <memory>
#include <string>

#include "document/codec.h"
#include "document/codec_internal.h"

namespace pelmora {

namespace codec_detail {

std::string size_text(std::uint64_t w, std::uint64_t h) {
    return std::to_string(w) + "\xC3\x97" + std::to_string(h);  // U+00D7 MULTIPLICATION SIGN
}

Status check_decoded_size(std::uint64_t w, std::uint64_t h, std::uint64_t pixel_bytes) {
    if (w == 0 || h == 0) return failure("picture has no pixels: " + size_text(w, h));
    if (w > 0xFFFFFFFFull || h > 0xFFFFFFFFull) return failure("picture too large: " + size_text(w, h));
    // w and h fit in 32 bits, so w * h fits in 64; the division keeps the last product exact.
    const std::uint64_t pixels = w * h;
    if (pixel_bytes == 0 || pixels > kMaxDecodedBytes / pixel_bytes)
        return failure("picture too large: " + size_text(w, h));
    if (!reserve_decode_memory(pixels * pixel_bytes))
        return failure("picture too large for the memory left while other pictures are decoded: " +
                       size_text(w, h));
    return {};
}

Status check_file_can_hold(std::uint64_t w, std::uint64_t h, std::uint64_t needed, std::uint64_t file_bytes,
                           std::uint64_t max_ratio) {
    // A little slack for the smallest files, whose headers are most of them.
    constexpr std::uint64_t kSlack = 1 << 16;
    if (file_bytes > (~std::uint64_t{0} - kSlack) / max_ratio) return {};
    if (needed <= file_bytes * max_ratio + kSlack) return {};
    return failure("picture too large for its file: " + size_text(w, h) + " from " +
                   std::to_string(file_bytes) +
                   " bytes (damaged, or made to take far more memory than it holds)");
}

DecodeResult decode_failure(std::string text) {
    return failure(text.empty() ? std::string("the picture could not be decoded") : std::move(text));
}

DecodeResult decode_success(std::vector<std::uint8_t>&& bytes, std::uint32_t w, std::uint32_t h,
                            PixelLayout layout, SampleType sample) {
    return picture_of_bytes(std::move(bytes), w, h, layout, sample);
}

}  // namespace codec_detail

namespace {
thread_local DecodeMemoryGate* t_decode_gate = nullptr;
}  // namespace

ScopedDecodeGate::ScopedDecodeGate(DecodeMemoryGate* gate) : previous_(t_decode_gate) { t_decode_gate = gate; }
ScopedDecodeGate::~ScopedDecodeGate() { t_decode_gate = previous_; }

bool reserve_decode_memory(std::uint64_t bytes) { return !t_decode_gate || t_decode_gate->reserve(bytes); }

}  // namespace pelmora
