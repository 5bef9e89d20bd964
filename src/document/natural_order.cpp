/*
 * Puts paths in the order of their file names with digit runs taken as numbers, so a2 comes before
 * a10. sort_natural reads each name once into a side table, sorts indices by asking
 * compare_file_names_natural about pairs of names, and moves the paths into place at the end. The
 * comparison walks both names with a cursor each and keeps no state between calls.
 */
#include "document/natural_order.h"

#include <algorithm>
#include <utility>

#include "base/path_text.h"

namespace pelmora {

namespace fs = std::filesystem;

namespace {

bool ascii_digit(unsigned char c) { return c >= '0' && c <= '9'; }
// Bytes from 0x80 up pass unchanged, so multi-byte UTF-8 sequences compare by raw byte value.
unsigned char fold_ascii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 0x20 : c; }

}  // namespace

std::strong_ordering compare_file_names_natural(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[j]);
        if (ascii_digit(ca) && ascii_digit(cb)) {
            constexpr unsigned __int128 kMax = ~static_cast<unsigned __int128>(0);
            auto read_run = [](std::string_view s, std::size_t& pos) {
                unsigned __int128 value = 0;
                for (; pos < s.size() && ascii_digit(static_cast<unsigned char>(s[pos])); ++pos) {
                    const unsigned digit = static_cast<unsigned char>(s[pos]) - '0';
                    // Tested before multiplying, so the product cannot wrap. Once saturated, the
                    // value fails this test at each further digit and stays at kMax while pos
                    // still passes the whole run.
                    if (value > (kMax - digit) / 10) {
                        value = kMax;
                    } else {
                        value = value * 10 + digit;
                    }
                }
                return value;
            };
            const unsigned __int128 va = read_run(a, i);
            const unsigned __int128 vb = read_run(b, j);
            if (va != vb) return va < vb ? std::strong_ordering::less : std::strong_ordering::greater;
            continue;
        }
        const unsigned char fa = fold_ascii(ca);
        const unsigned char fb = fold_ascii(cb);
        if (fa != fb) return fa <=> fb;
        ++i;
        ++j;
    }
    return a.size() <=> b.size();
}

void sort_natural(std::vector<fs::path>& paths) {
    const std::size_t n = paths.size();
    if (n < 2) return;
    std::vector<std::string> names;
    names.reserve(n);
    for (const auto& p : paths) names.push_back(file_name_utf8(p).value_or(std::string()));
    // A bottom-up merge sort of indices: stable, and in bounds whatever the order answers. The
    // natural order is not transitive for every mix of names (a01 equals a1b, yet
    // a01 < a01.png < a1b), which the standard library's sorts do not allow.
    std::vector<std::size_t> order(n), merged(n);
    for (std::size_t k = 0; k < n; ++k) order[k] = k;
    for (std::size_t width = 1; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            // Both ends are clamped for a short last run: with n = 5 and width = 2, lo = 4 gives
            // mid = hi = 5, and the lone index is just copied.
            const std::size_t mid = std::min(lo + width, n);
            const std::size_t hi = std::min(lo + 2 * width, n);
            std::size_t i = lo, j = mid, out = lo;
            while (i < mid && j < hi) {
                // Only a strictly smaller right-hand name goes first; a tie takes the left one,
                // which keeps the sort stable.
                if (compare_file_names_natural(names[order[j]], names[order[i]]) < 0) {
                    merged[out++] = order[j++];
                } else {
                    merged[out++] = order[i++];
                }
            }
            while (i < mid) merged[out++] = order[i++];
            while (j < hi) merged[out++] = order[j++];
        }
        order.swap(merged);
    }
    std::vector<fs::path> sorted;
    sorted.reserve(n);
    for (const std::size_t k : order) sorted.push_back(std::move(paths[k]));
    paths = std::move(sorted);
}

}  // namespace pelmora
