#include "document/catalogue.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "base/utf8.h"
#include "document/codec.h"
#include "document/loader.h"

namespace pelmora {

namespace fs = std::filesystem;

namespace {

#ifndef _WIN32
std::string lossy_utf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t start = i;
        const auto c = next_utf8(s, i);
        if (c) {
            out.append(s.substr(start, i - start));
        } else {
            append_utf8(out, kReplacementCharacter);
        }
    }
    return out;
}
#endif


// The simple lower-case mapping of one code point (the Unicode data's Lowercase_Mapping for
// every script that has letter case).
char32_t lower_simple(char32_t c) {
    auto in = [c](char32_t lo, char32_t hi) { return c >= lo && c <= hi; };
    auto even = [c](char32_t lo, char32_t hi) { return c >= lo && c <= hi && (c - lo) % 2 == 0; };
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    if (in(0xC0, 0xDE) && c != 0xD7) return c + 32;
    if (c < 0x100) return c;
    if (c < 0x250) {
        if (even(0x100, 0x12F) || even(0x132, 0x137) || even(0x14A, 0x177)) return c + 1;
        if (in(0x139, 0x148) && (c & 1)) return c + 1;
        if (in(0x179, 0x17E) && (c & 1)) return c + 1;
        if (in(0x1CD, 0x1DC) && (c & 1)) return c + 1;
        if (even(0x1DE, 0x1EF) || even(0x1F8, 0x21F) || even(0x222, 0x233) || even(0x246, 0x24F))
            return c + 1;
        if (even(0x1A0, 0x1A5)) return c + 1;
        static constexpr std::pair<char32_t, char32_t> kPairs[] = {
            {0x178, 0xFF},   {0x181, 0x253},  {0x182, 0x183},  {0x184, 0x185},  {0x186, 0x254},
            {0x187, 0x188},  {0x189, 0x256},  {0x18A, 0x257},  {0x18B, 0x18C},  {0x18E, 0x1DD},
            {0x18F, 0x259},  {0x190, 0x25B},  {0x191, 0x192},  {0x193, 0x260},  {0x194, 0x263},
            {0x196, 0x269},  {0x197, 0x268},  {0x198, 0x199},  {0x19C, 0x26F},  {0x19D, 0x272},
            {0x19F, 0x275},  {0x1A6, 0x280},  {0x1A7, 0x1A8},  {0x1A9, 0x283},  {0x1AC, 0x1AD},
            {0x1AE, 0x288},  {0x1AF, 0x1B0},  {0x1B1, 0x28A},  {0x1B2, 0x28B},  {0x1B3, 0x1B4},
            {0x1B5, 0x1B6},  {0x1B7, 0x292},  {0x1B8, 0x1B9},  {0x1BC, 0x1BD},  {0x1C4, 0x1C6},
            {0x1C5, 0x1C6},  {0x1C7, 0x1C9},  {0x1C8, 0x1C9},  {0x1CA, 0x1CC},  {0x1CB, 0x1CC},
            {0x1F1, 0x1F3},  {0x1F2, 0x1F3},  {0x1F4, 0x1F5},  {0x1F6, 0x195},  {0x1F7, 0x1BF},
            {0x220, 0x19E},  {0x23A, 0x2C65}, {0x23B, 0x23C},  {0x23D, 0x19A},  {0x23E, 0x2C66},
            {0x241, 0x242},  {0x243, 0x180},  {0x244, 0x289},  {0x245, 0x28C},
        };
        for (const auto& [from, to] : kPairs) {
            if (c == from) return to;
        }
        return c;
    }
    if (c < 0x530) {
        if (c == 0x370 || c == 0x372 || c == 0x376) return c + 1;
        if (c == 0x37F) return 0x3F3;
        if (c == 0x386) return 0x3AC;
        if (in(0x388, 0x38A)) return c + 37;
        if (c == 0x38C) return 0x3CC;
        if (in(0x38E, 0x38F)) return c + 63;
        if (in(0x391, 0x3A1) || in(0x3A3, 0x3AB)) return c + 32;
        if (c == 0x3CF) return 0x3D7;
        if (even(0x3D8, 0x3EF)) return c + 1;
        if (c == 0x3F4) return 0x3B8;
        if (c == 0x3F7 || c == 0x3FA) return c + 1;
        if (c == 0x3F9) return 0x3F2;
        if (in(0x3FD, 0x3FF)) return c - 130;
        if (in(0x400, 0x40F)) return c + 80;
        if (in(0x410, 0x42F)) return c + 32;
        if (even(0x460, 0x481) || even(0x48A, 0x4BF) || even(0x4D0, 0x52F)) return c + 1;
        if (c == 0x4C0) return 0x4CF;
        if (in(0x4C1, 0x4CE) && (c & 1)) return c + 1;
        return c;
    }
    if (in(0x531, 0x556)) return c + 48;
    if (in(0x10A0, 0x10C5) || c == 0x10C7 || c == 0x10CD) return c + 7264;
    if (in(0x13A0, 0x13EF)) return c + 38864;
    if (in(0x13F0, 0x13F5)) return c + 8;
    if (in(0x1C90, 0x1CBA) || in(0x1CBD, 0x1CBF)) return c - 3008;
    if (even(0x1E00, 0x1E95) || even(0x1EA0, 0x1EFF)) return c + 1;
    if (c == 0x1E9E) return 0xDF;
    if (in(0x1F00, 0x1FFF)) {
        const char32_t low = c & 0xF;
        const char32_t row = c & 0xFFF0;
        if (low >= 8) {
            switch (row) {
                case 0x1F00: case 0x1F20: case 0x1F30: case 0x1F60: case 0x1F80: case 0x1F90: case 0x1FA0:
                    return c - 8;
                case 0x1F10: case 0x1F40:
                    return low <= 0xD ? c - 8 : c;
                case 0x1F50:
                    return (c & 1) ? c - 8 : c;
                default: break;
            }
        }
        static constexpr std::pair<char32_t, char32_t> kGreek[] = {
            {0x1FB8, 0x1FB0}, {0x1FB9, 0x1FB1}, {0x1FBA, 0x1F70}, {0x1FBB, 0x1F71}, {0x1FBC, 0x1FB3},
            {0x1FC8, 0x1F72}, {0x1FC9, 0x1F73}, {0x1FCA, 0x1F74}, {0x1FCB, 0x1F75}, {0x1FCC, 0x1FC3},
            {0x1FD8, 0x1FD0}, {0x1FD9, 0x1FD1}, {0x1FDA, 0x1F76}, {0x1FDB, 0x1F77}, {0x1FE8, 0x1FE0},
            {0x1FE9, 0x1FE1}, {0x1FEA, 0x1F7A}, {0x1FEB, 0x1F7B}, {0x1FEC, 0x1FE5}, {0x1FF8, 0x1F78},
            {0x1FF9, 0x1F79}, {0x1FFA, 0x1F7C}, {0x1FFB, 0x1F7D}, {0x1FFC, 0x1FF3},
        };
        for (const auto& [from, to] : kGreek) {
            if (c == from) return to;
        }
        return c;
    }
    if (c == 0x2126) return 0x3C9;
    if (c == 0x212A) return 'k';
    if (c == 0x212B) return 0xE5;
    if (c == 0x2132) return 0x214E;
    if (in(0x2160, 0x216F)) return c + 16;
    if (c == 0x2183) return 0x2184;
    if (in(0x24B6, 0x24CF)) return c + 26;
    if (in(0x2C00, 0x2C2F)) return c + 48;
    if (in(0x2C60, 0x2C7F)) {
        static constexpr std::pair<char32_t, char32_t> kLatinC[] = {
            {0x2C60, 0x2C61}, {0x2C62, 0x26B}, {0x2C63, 0x1D7D}, {0x2C64, 0x27D}, {0x2C67, 0x2C68},
            {0x2C69, 0x2C6A}, {0x2C6B, 0x2C6C}, {0x2C6D, 0x251}, {0x2C6E, 0x271}, {0x2C6F, 0x250},
            {0x2C70, 0x252},  {0x2C72, 0x2C73}, {0x2C75, 0x2C76}, {0x2C7E, 0x23F}, {0x2C7F, 0x240},
        };
        for (const auto& [from, to] : kLatinC) {
            if (c == from) return to;
        }
        return c;
    }
    if (even(0x2C80, 0x2CE3) || c == 0x2CEB || c == 0x2CED || c == 0x2CF2) return c + 1;
    if (even(0xA640, 0xA66D) || even(0xA680, 0xA69B) || even(0xA722, 0xA72F) || even(0xA732, 0xA76F) ||
        even(0xA77E, 0xA787) || even(0xA790, 0xA793) || even(0xA796, 0xA7A9) || even(0xA7B4, 0xA7C3))
        return c + 1;
    if (c == 0xA779 || c == 0xA77B || c == 0xA78B) return c + 1;
    if (c == 0xA77D) return 0x1D79;
    if (c == 0xA78D) return 0x265;
    if (c == 0xA7AA) return 0x266;
    if (c == 0xA7AB) return 0x25C;
    if (c == 0xA7AC) return 0x261;
    if (c == 0xA7AD) return 0x26C;
    if (c == 0xA7AE) return 0x26A;
    if (c == 0xA7B0) return 0x29E;
    if (c == 0xA7B1) return 0x287;
    if (c == 0xA7B2) return 0x29D;
    if (c == 0xA7B3) return 0xAB53;
    if (c == 0xA7C4) return 0xA794;
    if (c == 0xA7C5) return 0x282;
    if (c == 0xA7C6) return 0x1D8E;
    if (c == 0xA7C7 || c == 0xA7C9 || c == 0xA7D0 || c == 0xA7D6 || c == 0xA7D8 || c == 0xA7F5) return c + 1;
    if (in(0xFF21, 0xFF3A)) return c + 32;
    if (in(0x10400, 0x10427) || in(0x104B0, 0x104D3)) return c + 40;
    if (in(0x10570, 0x10595) && c != 0x1057B && c != 0x1058B && c != 0x10593) return c + 39;
    if (in(0x10C80, 0x10CB2)) return c + 64;
    if (in(0x118A0, 0x118BF) || in(0x16E40, 0x16E5F)) return c + 32;
    if (in(0x1E900, 0x1E921)) return c + 34;
    return c;
}

// Whether a code point is a letter with case, for the final-sigma rule: a capital (it has a
// lower-case mapping) or a small letter of a cased script.
bool is_cased(char32_t c) {
    if (lower_simple(c) != c) return true;
    auto in = [c](char32_t lo, char32_t hi) { return c >= lo && c <= hi; };
    return in('a', 'z') || (in(0xDF, 0xFF) && c != 0xF7) || in(0x100, 0x2AF) || in(0x3AC, 0x3CE) ||
           in(0x3D0, 0x3FF) || in(0x430, 0x52F) || in(0x561, 0x587) || in(0x1D00, 0x1DBF) ||
           in(0x1E00, 0x1FFF) || in(0x2C30, 0x2CFF) || in(0xA640, 0xA7FF) || in(0xFF41, 0xFF5A);
}

// Marks that do not break a word for the final-sigma rule (apostrophes, combining marks).
bool is_case_ignorable(char32_t c) {
    return c == '\'' || c == '.' || c == ':' || c == 0xAD || c == 0x2019 || (c >= 0x300 && c <= 0x36F);
}

bool ascii_digit(unsigned char c) { return c >= '0' && c <= '9'; }
unsigned char fold_ascii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 0x20 : c; }

// The extension of the last component as the test of `is_supported_image` takes it.
std::optional<fs::path> supported_extension_part(const fs::path& path) {
    const fs::path name = path.filename();
    const auto& s = name.native();
    if (s.empty() || name == fs::path("..") || name == fs::path(".")) return std::nullopt;
    const auto dot = s.rfind(static_cast<fs::path::value_type>('.'));
    if (dot == fs::path::string_type::npos || dot == 0) return std::nullopt;
    return fs::path(s.substr(dot + 1));
}

}  // namespace

std::optional<std::string> path_utf8(const fs::path& path) {
#ifdef _WIN32
    return utf16_to_utf8(path.native(), false);
#else
    const std::string& s = path.native();
    if (!valid_utf8(s)) return std::nullopt;
    return s;
#endif
}

std::string path_display(const fs::path& path) {
#ifdef _WIN32
    return *utf16_to_utf8(path.native(), true);
#else
    return lossy_utf8(path.native());
#endif
}

fs::path path_from_utf8(std::string_view utf8) {
#ifdef _WIN32
    return fs::path(utf8_to_wide(utf8));
#else
    return fs::path(std::string(utf8));
#endif
}

std::optional<std::string> file_name_utf8(const fs::path& path) {
    const fs::path name = path.filename();
    if (name.empty()) return std::nullopt;
    return path_utf8(name);
}

std::string unicode_lower(std::string_view utf8) {
    std::vector<char32_t> cps;
    cps.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        cps.push_back(next_utf8(utf8, i).value_or(kReplacementCharacter));
    }
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t k = 0; k < cps.size(); ++k) {
        const char32_t c = cps[k];
        if (c == 0x130) {  // capital I with dot above: "i" and a combining dot
            append_utf8(out, 'i');
            append_utf8(out, 0x307);
            continue;
        }
        if (c == 0x3A3) {  // capital sigma: final form at the end of a word
            bool before = false;
            for (std::size_t j = k; j-- > 0;) {
                if (is_case_ignorable(cps[j])) continue;
                before = is_cased(cps[j]);
                break;
            }
            bool after = false;
            for (std::size_t j = k + 1; j < cps.size(); ++j) {
                if (is_case_ignorable(cps[j])) continue;
                after = is_cased(cps[j]);
                break;
            }
            append_utf8(out, before && !after ? 0x3C2 : 0x3C3);
            continue;
        }
        append_utf8(out, lower_simple(c));
    }
    return out;
}

bool is_supported_image(const fs::path& path) {
    // The name is tested first: it costs no file system call and rules out most entries.
    const auto ext_path = supported_extension_part(path);
    if (!ext_path) return false;
    const auto ext = path_utf8(*ext_path);
    if (!ext || ext->empty() || ext->size() > 4) return false;
    std::string lower = *ext;
    for (char& ch : lower) ch = static_cast<char>(fold_ascii(static_cast<unsigned char>(ch)));
    if (!format_for_extension(lower)) return false;
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    return !ec && fs::is_regular_file(st);
}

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
            const std::size_t mid = std::min(lo + width, n);
            const std::size_t hi = std::min(lo + 2 * width, n);
            std::size_t i = lo, j = mid, out = lo;
            while (i < mid && j < hi) {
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

std::vector<fs::path> list_folder(const fs::path& folder) {
    std::vector<fs::path> list;
    if (folder.empty()) return list;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return list;
    for (const fs::directory_iterator end; it != end;) {
        fs::path entry = folder / it->path().filename();
        if (is_supported_image(entry)) list.push_back(std::move(entry));
        it.increment(ec);
        if (ec) break;  // the listing cannot go on; keep what it gave
    }
    sort_natural(list);
    return list;
}

std::size_t scan_folder(AppState& state, const fs::path& folder) {
    state.image_list = list_folder(folder);
    return state.image_list.size();
}

void open_folder(AppState& state, GuiContext& gui, fs::path folder) {
    if (scan_folder(state, folder) > 0) {
        load_image(state, gui, 0);
        return;
    }
    clear_document(state);
    state.status = "지원 이미지 파일이 없습니다: " + path_display(folder);
}

void open_file(AppState& state, GuiContext& gui, fs::path path) {
    if (!path.has_relative_path()) return;  // an empty path or a root
    if (!path.has_filename()) path = path.parent_path();  // "a/b/" names "a/b"
    if (!path.has_relative_path()) return;
    const fs::path folder = path.parent_path();
    scan_folder(state, folder);

    std::size_t index = 0;
    if (state.image_list.empty()) {
        state.image_list.push_back(path);
    } else {
        // An exact match wins, so on a case-sensitive file system the picked file is the one
        // shown; only without one does the case-insensitive name pick an entry.
        const auto exact = std::find(state.image_list.begin(), state.image_list.end(), path);
        if (exact != state.image_list.end()) {
            index = static_cast<std::size_t>(exact - state.image_list.begin());
        } else if (path.has_filename()) {
            const std::string key = unicode_lower(path_display(path.filename()));
            for (std::size_t k = 0; k < state.image_list.size(); ++k) {
                if (unicode_lower(path_display(state.image_list[k].filename())) == key) {
                    index = k;
                    break;
                }
            }
        }
    }
    load_image(state, gui, index);
}

}  // namespace pelmora
