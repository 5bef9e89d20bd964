// GIF through giflib: the first frame composited on a see-through canvas of the logical screen,
// and one-frame files written with a palette of at most 256 colours (median cut).
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

#include "document/codec_internal.h"

namespace pelmora::codec_detail {

namespace {

// Reading and writing both go through giflib callbacks that work on memory: gif_read serves bytes
// from the caller's buffer and gif_write appends to the caller's vector. decode_gif walks the
// records up to the first image, checks the sizes before it allocates, then paints that frame's
// rows onto an RGBA canvas. encode_gif turns the picture into palette indices with
// quantize_to_palette, then writes screen, optional transparency extension, image header and rows
// in that order. quantize_to_palette keeps the exact colours when they fit and otherwise cuts a
// histogram into boxes with shrink and split. giflib failures become text through gif_error.
std::string gif_error(int code) {
    const char* s = GifErrorString(code);
    return s ? std::string(s) : std::string("GIF error ") + std::to_string(code);
}

// A read cursor over bytes it does not own; pos stays at or below size, so the subtraction in
// gif_read cannot wrap.
struct GifSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
};

// giflib calls this for its input. At the end of the data it returns fewer bytes than asked, or 0,
// and giflib reports that as a read error.
int gif_read(GifFileType* gif, GifByteType* out, int len) {
    auto* src = static_cast<GifSource*>(gif->UserData);
    if (len <= 0) return 0;
    const std::size_t n = std::min(static_cast<std::size_t>(len), src->size - src->pos);
    std::memcpy(out, src->data + src->pos, n);
    src->pos += n;
    return static_cast<int>(n);
}

// Closes the giflib handle on every return path of decode_gif. Error texts are built from
// gif->Error before this destructor runs, so the handle is still valid when they are read.
struct GifReader {
    GifFileType* gif = nullptr;
    ~GifReader() {
        int err = 0;
        if (gif) DGifCloseFile(gif, &err);
    }
};

}  // namespace

DecodeResult decode_gif(const std::uint8_t* data, std::size_t size) {
    // Declared before the reader because giflib keeps a pointer to it: destruction runs in
    // reverse, so the source outlives the handle.
    GifSource source{data, size, 0};
    int err = 0;
    GifReader reader;
    reader.gif = DGifOpen(&source, gif_read, &err);
    if (!reader.gif) return decode_failure(gif_error(err));
    GifFileType* gif = reader.gif;

    // -1 matches no pixel index, so without a graphics control extension no index is treated as
    // see-through.
    int transparent = -1;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return decode_failure(gif_error(gif->Error));
        if (type == TERMINATE_RECORD_TYPE) return decode_failure("the GIF file holds no picture");
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) return decode_failure(gif_error(gif->Error));
            // ext[0] is the block's length; ext[1] holds flags, with bit 0 saying whether ext[4]
            // is a transparent index. A later block replaces an earlier one, and one without the
            // flag resets the index to -1.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4)
                transparent = (ext[1] & 1) ? ext[4] : -1;
            // The remaining sub-blocks must be read until giflib gives a null pointer, or the next
            // record would be looked for in the middle of the extension.
            while (ext) {
                if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR)
                    return decode_failure(gif_error(gif->Error));
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR) return decode_failure(gif_error(gif->Error));
        break;
    }

    const GifImageDesc& desc = gif->Image;
    // A frame's own colour table takes precedence over the global one. The pointer belongs to
    // giflib and is valid while the reader is open.
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map || !map->Colors || map->ColorCount <= 0)
        return decode_failure("the GIF picture has no colour table");
    if (desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 || desc.Top < 0)
        return decode_failure("the GIF frame has no pixels");
    // LZW gives at most 4096 pixels for one code of 12 bits; a frame, or a canvas, that its file
    // could not nearly fill is refused before anything is allocated for it.
    constexpr std::uint64_t kLzwMaxPixelsPerByte = 4096;
    {
        const auto fw = static_cast<std::uint64_t>(desc.Width), fh = static_cast<std::uint64_t>(desc.Height);
        const auto sw = static_cast<std::uint64_t>(gif->SWidth), sh = static_cast<std::uint64_t>(gif->SHeight);
        // The helper adds 65536 pixels of slack: a 100-byte file may claim 100 * 4096 + 65536 =
        // 475136 pixels, so a 1000 by 1000 frame in it is refused.
        if (const Status fits = check_file_can_hold(fw, fh, fw * fh, size, kLzwMaxPixelsPerByte); !fits)
            return fits.failure();
        // The screen is checked apart from the frame because a tiny frame can sit on a huge
        // canvas. A screen with a zero side needs 0 pixels and passes here; its size is worked out
        // from the frame below.
        if (const Status fits = check_file_can_hold(sw, sh, sw * sh, size, kLzwMaxPixelsPerByte); !fits)
            return fits.failure();
    }
    // A frame bigger than any canvas we accept is refused before its lines are read.
    if (const Status fits = check_decoded_size(static_cast<std::uint64_t>(desc.Width),
                                               static_cast<std::uint64_t>(desc.Height), 4);
        !fits)
        return fits.failure();
    std::uint64_t cw = static_cast<std::uint64_t>(gif->SWidth), ch = static_cast<std::uint64_t>(gif->SHeight);
    if (cw == 0 || ch == 0) {  // no logical screen: the frame's own extent serves
        // The offset is included so that the frame fits whole: Left 10 and Width 20 give a canvas
        // 30 wide.
        cw = static_cast<std::uint64_t>(desc.Left) + desc.Width;
        ch = static_cast<std::uint64_t>(desc.Top) + desc.Height;
    }
    if (const Status fits = check_decoded_size(cw, ch, 4); !fits) return fits.failure();

    // Zero bytes mean alpha 0, so whatever the frame does not paint stays see-through.
    std::vector<std::uint8_t> canvas(cw * ch * 4, 0);
    std::vector<GifPixelType> line(static_cast<std::size_t>(desc.Width));
    const int fh = desc.Height;
    // Interlaced frames store rows 0, 8, 16, ..., then 4, 12, ..., then 2, 6, ..., then 1, 3, ...
    static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    const int passes = desc.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        // A plain frame is one pass from row 0 in steps of 1. For an interlaced frame of 10 rows
        // the passes visit 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
        const int start = desc.Interlace ? kStart[pass] : 0, step = desc.Interlace ? kStep[pass] : 1;
        for (int row = start; row < fh; row += step) {
            if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR)
                return decode_failure(gif_error(gif->Error));
            const std::uint64_t y = static_cast<std::uint64_t>(desc.Top) + row;
            // The row lies below the canvas but has already been read. Leaving the loop instead
            // would skip stored rows, and later interlace passes would then receive the wrong
            // ones.
            if (y >= ch) continue;
            std::uint8_t* out = canvas.data() + y * cw * 4;
            for (int i = 0; i < desc.Width; ++i) {
                const std::uint64_t x = static_cast<std::uint64_t>(desc.Left) + i;
                // x grows along the row, so the rest of it is also past the right edge.
                if (x >= cw) break;
                const int index = line[i];
                // An index beyond the colour table leaves its pixel see-through, like the
                // transparent index, rather than reading outside Colors.
                if (index == transparent || index >= map->ColorCount) continue;
                const GifColorType& c = map->Colors[index];
                std::uint8_t* px = out + x * 4;
                px[0] = c.Red;
                px[1] = c.Green;
                px[2] = c.Blue;
                px[3] = 255;
            }
        }
    }
    return decode_success(std::move(canvas), static_cast<std::uint32_t>(cw), static_cast<std::uint32_t>(ch),
                          PixelLayout::Rgba, SampleType::U8);
}

// ---- Palette ----------------------------------------------------------------------------------

namespace {

constexpr int kBins = 32;  // per channel, 5 bits

// Packs the top 5 bits of red, green and blue into one number below 32768. For example (255, 128,
// 8) gives 31, 16, 1 and so 31744 + 512 + 1 = 32257. The loops below rebuild the same layout by
// hand, so they must change together.
inline int bin_of(const std::uint8_t* px) {
    return ((px[0] >> 3) << 10) | ((px[1] >> 3) << 5) | (px[2] >> 3);
}

// For each bin, how many pixels fell in it and the sums of their full 8-bit channels, so means can
// be taken without the loss of the 5-bit rounding.
struct Histogram {
    std::vector<std::uint32_t> count = std::vector<std::uint32_t>(kBins * kBins * kBins, 0);
    std::vector<std::array<std::uint64_t, 3>> sum =
        std::vector<std::array<std::uint64_t, 3>>(kBins * kBins * kBins);
};

struct Box {
    int lo[3], hi[3];  // inclusive bin ranges
    std::uint64_t count;
};

// Tightens the box to the bins that hold pixels and recounts them. split relies on this: after it,
// the first and last slab on each axis are occupied. An empty box keeps its bounds and gets count
// 0.
void shrink(Box& b, const Histogram& hist) {
    int lo[3] = {kBins, kBins, kBins}, hi[3] = {-1, -1, -1};
    std::uint64_t count = 0;
    for (int r = b.lo[0]; r <= b.hi[0]; ++r)
        for (int g = b.lo[1]; g <= b.hi[1]; ++g)
            for (int bl = b.lo[2]; bl <= b.hi[2]; ++bl) {
                const std::uint32_t n = hist.count[(r << 10) | (g << 5) | bl];
                if (!n) continue;
                count += n;
                const int v[3] = {r, g, bl};
                for (int k = 0; k < 3; ++k) {
                    lo[k] = std::min(lo[k], v[k]);
                    hi[k] = std::max(hi[k], v[k]);
                }
            }
    b.count = count;
    if (count) {
        std::copy(lo, lo + 3, b.lo);
        std::copy(hi, hi + 3, b.hi);
    }
}

// Splits the box across its longest side where half of its pixels lie on either side.
bool split(const Box& b, const Histogram& hist, Box& left, Box& right) {
    // Ties keep the earlier axis, so red goes before green and green before blue.
    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (b.hi[k] - b.lo[k] > b.hi[axis] - b.lo[axis]) axis = k;
    if (b.hi[axis] == b.lo[axis]) return false;
    // Pixels per bin position along the chosen axis, summed over the other two.
    std::vector<std::uint64_t> slab(kBins, 0);
    for (int r = b.lo[0]; r <= b.hi[0]; ++r)
        for (int g = b.lo[1]; g <= b.hi[1]; ++g)
            for (int bl = b.lo[2]; bl <= b.hi[2]; ++bl) {
                const int v[3] = {r, g, bl};
                slab[v[axis]] += hist.count[(r << 10) | (g << 5) | bl];
            }
    std::uint64_t acc = 0;
    int cut = b.lo[axis];
    // Stopping before hi leaves at least one slab for the right half. Slabs of 10, 30 and 60
    // pixels reach 40 of 100 after the second, so the loop runs out with the cut there: 40 pixels
    // left, 60 right.
    for (int i = b.lo[axis]; i < b.hi[axis]; ++i) {
        acc += slab[i];
        cut = i;
        if (acc * 2 >= b.count) break;
    }
    left = b;
    right = b;
    left.hi[axis] = cut;
    right.lo[axis] = cut + 1;
    // Both halves still carry the parent's count and bounds on the other axes; shrinking corrects
    // them before they are scored or split again.
    shrink(left, hist);
    shrink(right, hist);
    return left.count && right.count;
}

}  // namespace

// Tries an exact palette first and falls back to median cut once there are too many colours. In
// both cases the see-through entry, if needed, comes last. Colours of pixels with alpha below 128
// are ignored, and alpha of 128 or more counts as opaque.
IndexedImage quantize_to_palette(const RgbaImage& image) {
    IndexedImage out;
    const std::size_t n = static_cast<std::size_t>(image.width) * image.height;
    out.indices.resize(n);
    const std::uint8_t* px = image.pixels.data();
    bool any_clear = false;
    for (std::size_t i = 0; i < n; ++i)
        if (px[i * 4 + 3] < 128) {
            any_clear = true;
            break;
        }
    // One entry is held back for see-through pixels, which keeps every index within 0 to 255.
    const std::size_t max_colors = any_clear ? 255 : 256;

    // Few colours: an exact palette.
    std::unordered_map<std::uint32_t, std::uint8_t> exact;
    exact.reserve(512);
    bool too_many = false;
    for (std::size_t i = 0; i < n && !too_many; ++i) {
        const std::uint8_t* p = px + i * 4;
        if (p[3] < 128) continue;
        const std::uint32_t key = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
        if (exact.count(key)) continue;
        // Checked after the lookup, so a colour already known does not count against the limit; a
        // new one beyond it ends the exact attempt.
        if (exact.size() == max_colors) {
            too_many = true;
            break;
        }
        // The size before insertion is the new colour's index, and it matches the place of the
        // three bytes appended to the palette next.
        exact.emplace(key, static_cast<std::uint8_t>(exact.size()));
        out.palette.insert(out.palette.end(), {p[0], p[1], p[2]});
    }
    if (!too_many) {
        // With 256 opaque colours this wraps to 0, but then there are no see-through pixels and
        // the value goes unused.
        const std::uint8_t clear = static_cast<std::uint8_t>(exact.size());
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t* p = px + i * 4;
            if (p[3] < 128) {
                out.indices[i] = clear;
                continue;
            }
            out.indices[i] = exact[(std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2]];
        }
        if (any_clear) {
            out.transparent_index = clear;
            out.palette.insert(out.palette.end(), {0, 0, 0});
        }
        return out;
    }

    // Many colours: median cut over a 5-bit histogram, each box's colour the mean of its pixels.
    out.palette.clear();
    Histogram hist;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* p = px + i * 4;
        if (p[3] < 128) continue;
        const int b = bin_of(p);
        ++hist.count[b];
        for (int k = 0; k < 3; ++k) hist.sum[b][k] += p[k];
    }
    std::vector<Box> boxes;
    Box all{{0, 0, 0}, {kBins - 1, kBins - 1, kBins - 1}, 0};
    // Sets the count as well as the bounds; the box starts with a count of 0, which would give it
    // a score of 0.
    shrink(all, hist);
    boxes.push_back(all);
    std::vector<bool> unsplittable(1, false);
    while (boxes.size() < max_colors) {
        // The box with the most pixels spread over the widest range goes next.
        std::size_t best = boxes.size();
        std::uint64_t best_score = 0;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            if (unsplittable[i]) continue;
            const Box& b = boxes[i];
            const int extent = std::max({b.hi[0] - b.lo[0], b.hi[1] - b.lo[1], b.hi[2] - b.lo[2]});
            // 1000 pixels over an extent of 1 score 1000, while 200 pixels over an extent of 10
            // score 2000 and are split first. A box of a single bin has extent 0 and is passed
            // over.
            const std::uint64_t score = b.count * static_cast<std::uint64_t>(extent);
            if (extent > 0 && score > best_score) {
                best_score = score;
                best = i;
            }
        }
        // No box can be divided further, so the palette may end up with fewer than max_colors
        // entries.
        if (best == boxes.size()) break;
        // Separate boxes are needed because split reads its source by reference from the vector
        // while it fills them.
        Box left, right;
        if (!split(boxes[best], hist, left, right)) {
            unsplittable[best] = true;
            continue;
        }
        // The left half takes the parent's place and the right goes to the end; boxes and
        // unsplittable must grow together, as they share indices.
        boxes[best] = left;
        unsplittable[best] = false;
        boxes.push_back(right);
        unsplittable.push_back(false);
    }
    std::vector<std::array<int, 3>> colors;
    for (const Box& b : boxes) {
        std::uint64_t s[3] = {0, 0, 0}, c = 0;
        for (int r = b.lo[0]; r <= b.hi[0]; ++r)
            for (int g = b.lo[1]; g <= b.hi[1]; ++g)
                for (int bl = b.lo[2]; bl <= b.hi[2]; ++bl) {
                    const int idx = (r << 10) | (g << 5) | bl;
                    c += hist.count[idx];
                    for (int k = 0; k < 3; ++k) s[k] += hist.sum[idx][k];
                }
        if (!c) continue;
        std::array<int, 3> col;
        // Adding half the divisor rounds to nearest: a sum of 10 over 4 pixels gives (10 + 2) / 4
        // = 3.
        for (int k = 0; k < 3; ++k) col[k] = static_cast<int>((s[k] + c / 2) / c);
        // colors and out.palette are filled in step, so a position in colors is also the palette
        // index.
        colors.push_back(col);
        out.palette.insert(out.palette.end(),
                           {static_cast<std::uint8_t>(col[0]), static_cast<std::uint8_t>(col[1]),
                            static_cast<std::uint8_t>(col[2])});
    }
    // Each occupied bin takes the palette colour nearest to the mean of its pixels.
    std::vector<std::uint8_t> bin_index(kBins * kBins * kBins, 0);
    // Matching by bin bounds the search at 32768 bins times the palette size, however large the
    // picture. The whole palette is searched, since a neighbouring box's colour can be nearer than
    // that of the bin's own box.
    for (int b = 0; b < kBins * kBins * kBins; ++b) {
        const std::uint32_t c = hist.count[b];
        if (!c) continue;
        int mean[3];
        for (int k = 0; k < 3; ++k) mean[k] = static_cast<int>((hist.sum[b][k] + c / 2) / c);
        int best = 0;
        long best_d = -1;
        for (std::size_t i = 0; i < colors.size(); ++i) {
            const long dr = mean[0] - colors[i][0], dg = mean[1] - colors[i][1], db = mean[2] - colors[i][2];
            // A weighted squared distance in which green counts most: a difference of 10 costs 400
            // in green, 300 in red and 200 in blue. On a tie the lower index stays.
            const long d = dr * dr * 3 + dg * dg * 4 + db * db * 2;
            if (best_d < 0 || d < best_d) {
                best_d = d;
                best = static_cast<int>(i);
            }
        }
        bin_index[b] = static_cast<std::uint8_t>(best);
    }
    const std::uint8_t clear = static_cast<std::uint8_t>(colors.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* p = px + i * 4;
        // Pixels of one bin share a colour, so (8, 8, 8) and (15, 15, 15) come out the same here.
        out.indices[i] = p[3] < 128 ? clear : bin_index[bin_of(p)];
    }
    if (any_clear) {
        out.transparent_index = clear;
        out.palette.insert(out.palette.end(), {0, 0, 0});
    }
    return out;
}

// ---- Writing ----------------------------------------------------------------------------------

namespace {

// giflib is C code, so an exception must not pass through it. Returning 0 when memory runs out
// reads as a failed write and comes back as an error from the call in progress.
int gif_write(GifFileType* gif, const GifByteType* in, int len) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    try {
        out->insert(out->end(), in, in + len);
    } catch (...) {
        return 0;
    }
    return len;
}

}  // namespace

Status encode_gif(const RgbaImage& image, std::vector<std::uint8_t>& out) {
    // GIF stores the screen and frame sides in 16 bits.
    if (image.width > 65535 || image.height > 65535)
        return failure("picture too large for GIF: " + size_text(image.width, image.height));
    const IndexedImage indexed = quantize_to_palette(image);
    const int used = static_cast<int>(indexed.palette.size() / 3);
    // GIF colour tables hold a power of two entries, from 2 up to 256. Five colours give 3 bits
    // and 8 entries, the last three padded with black; one colour still takes 1 bit.
    int bits = 1;
    while ((1 << bits) < used) ++bits;
    std::vector<GifColorType> colors(static_cast<std::size_t>(1) << bits, GifColorType{0, 0, 0});
    for (int i = 0; i < used; ++i)
        colors[i] = {indexed.palette[i * 3], indexed.palette[i * 3 + 1], indexed.palette[i * 3 + 2]};

    int err = 0;
    GifFileType* gif = EGifOpen(&out, gif_write, &err);
    if (!gif) return failure(gif_error(err));
    ColorMapObject* map = GifMakeMapObject(1 << bits, colors.data());
    if (!map) {
        EGifCloseFile(gif, &err);
        return failure("out of memory");
    }
    // Frees the map and the handle on errors after both exist. The code is passed by value because
    // gif->Error cannot be read once the handle is closed.
    auto fail = [&](int code) -> Status {
        GifFreeMapObject(map);
        int ignored = 0;
        EGifCloseFile(gif, &ignored);
        return failure(gif_error(code));
    };
    // Must come before the screen descriptor, which is written after the version header; the
    // transparency extension belongs to GIF89a.
    EGifSetGifVersion(gif, true);
    if (EGifPutScreenDesc(gif, static_cast<int>(image.width), static_cast<int>(image.height), bits, 0, map) ==
        GIF_ERROR)
        return fail(gif->Error);
    // The extension has to precede the image descriptor it applies to. A picture without
    // see-through pixels gets none.
    if (indexed.transparent_index) {
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
        gcb.UserInputFlag = false;
        gcb.DelayTime = 0;
        gcb.TransparentColor = *indexed.transparent_index;
        GifByteType ext[4];
        const std::size_t len = EGifGCBToExtension(&gcb, ext);
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(len), ext) == GIF_ERROR)
            return fail(gif->Error);
    }
    if (EGifPutImageDesc(gif, 0, 0, static_cast<int>(image.width), static_cast<int>(image.height), false,
                         nullptr) == GIF_ERROR)
        return fail(gif->Error);
    // EGifPutLine takes a writable row, while the indices are const, so each row is copied first.
    std::vector<GifPixelType> line(image.width);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        std::memcpy(line.data(), indexed.indices.data() + static_cast<std::size_t>(y) * image.width,
                    image.width);
        if (EGifPutLine(gif, line.data(), static_cast<int>(image.width)) == GIF_ERROR)
            return fail(gif->Error);
    }
    GifFreeMapObject(map);
    // Closing writes the trailer, so it can fail too, and its result decides whether the file is
    // complete.
    if (EGifCloseFile(gif, &err) == GIF_ERROR) return failure(gif_error(err));
    return {};
}

}  // namespace pelmora::codec_detail
