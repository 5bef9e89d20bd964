#include "ui/fonts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "base/file_io.h"
#include "base/utf8.h"
#include "imgui.h"

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include "imstb_truetype.h"

namespace pelmora {
namespace {

const std::vector<char32_t> kFixedGlyphs = {
#include "fixed_glyphs.inc"
};

// Characters the interface draws itself beyond the fixed texts (ImGui's own widgets).
constexpr char32_t kExtraGlyphs[] = {0x2026 /* … ellipsis */, 0xFFFD /* replacement */};

constexpr float kBakedRegular[] = {9.0f, 11.0f, 12.0f, kBodyTextSize, 16.0f, 19.0f};
constexpr float kBakedBold[] = {11.0f, 12.0f, kBodyTextSize, 16.0f};
// Memo text at high zooms: each step about 1.5 times the last, so a text is never drawn from a
// size much larger than its own; above the largest it is scaled up (and softens).
constexpr float kBakedLarge[] = {28.0f, 42.0f, 64.0f, 96.0f};

UiFonts* g_current = nullptr;

// Adds every character of the text beyond ASCII to the set, skipping malformed sequences; true
// when one was new.
bool add_glyphs(std::set<char32_t>& glyphs, std::string_view utf8) {
    bool added = false;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = next_utf8(utf8, i);
        if (c && *c >= 0x80 && glyphs.insert(*c).second) added = true;
    }
    return added;
}

}  // namespace

bool font_bytes_usable(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < 12 || bytes.size() > (1u << 30)) return false;
    const int offset = stbtt_GetFontOffsetForIndex(bytes.data(), 0);
    if (offset < 0 || static_cast<std::size_t>(offset) >= bytes.size()) return false;
    stbtt_fontinfo info;
    if (!stbtt_InitFont(&info, bytes.data(), offset)) return false;
    // The atlas builder needs a character map and glyph outlines; a face without a glyph for
    // plain letters is no use to the interface.
    if (stbtt_FindGlyphIndex(&info, 'A') == 0) return false;
    int x0, y0, x1, y1;
    return stbtt_GetFontBoundingBox(&info, &x0, &y0, &x1, &y1), x1 > x0 && y1 > y0;
}

std::optional<FoundFont> find_font(const std::vector<std::filesystem::path>& candidates) {
    for (const auto& c : candidates) {
        auto bytes = read_file(c, 1u << 30);
        if (!bytes || !font_bytes_usable(*bytes)) continue;
        return FoundFont{c, std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes))};
    }
    return std::nullopt;
}

std::vector<std::filesystem::path> system_font_candidates() {
#ifdef _WIN32
    return {L"C:\\Windows\\Fonts\\malgun.ttf", L"C:\\Windows\\Fonts\\malgunbd.ttf", L"C:\\Windows\\Fonts\\gulim.ttc"};
#else
    return {"/usr/share/fonts/truetype/nanum/NanumGothic.ttf", "/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf",
            "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"};
#endif
}

std::vector<std::filesystem::path> bold_font_candidates() {
#ifdef _WIN32
    return {L"C:\\Windows\\Fonts\\malgunbd.ttf"};
#else
    return {"/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf",
            "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"};
#endif
}

const std::vector<char32_t>& fixed_text_glyphs() { return kFixedGlyphs; }

UiFonts make_ui_fonts(std::shared_ptr<const std::vector<std::uint8_t>> regular,
                      std::shared_ptr<const std::vector<std::uint8_t>> bold) {
    UiFonts f;
    f.regular = std::move(regular);
    f.bold = std::move(bold);
    f.glyphs.insert(kFixedGlyphs.begin(), kFixedGlyphs.end());
    f.glyphs.insert(std::begin(kExtraGlyphs), std::end(kExtraGlyphs));
    f.dirty = true;
    return f;
}

bool note_text(UiFonts& fonts, std::string_view utf8) {
    const bool added = add_glyphs(fonts.glyphs, utf8);
    if (added) fonts.dirty = true;
    return added;
}

bool note_large_text(UiFonts& fonts, std::string_view utf8) {
    bool added = add_glyphs(fonts.large_glyphs, utf8);
    // The large sizes are baked only once some text needs them.
    if (!fonts.large_needed) {
        fonts.large_needed = true;
        added = true;
    }
    if (added) fonts.dirty = true;
    return added;
}

void build_font_atlas(UiFonts& fonts, ImFontAtlas& atlas) {
    atlas.Clear();
    fonts.baked.clear();
    if (!fonts.regular) {
        ImFont* f = atlas.AddFontDefault();
        fonts.baked.push_back({13.0f, false, f});
        atlas.Build();
        fonts.dirty = false;
        return;
    }
    // Ranges: printable ASCII, then every noted character as its own range.
    ImVector<ImWchar> ranges;
    ranges.push_back(0x20);
    ranges.push_back(0x7E);
    for (char32_t cp : fonts.glyphs) {
        ranges.push_back(static_cast<ImWchar>(cp));
        ranges.push_back(static_cast<ImWchar>(cp));
    }
    ranges.push_back(0);
    // The atlas keeps pointers to the ranges until it is built; keep them alive in a static.
    static ImVector<ImWchar> kept;
    kept.swap(ranges);

    auto add = [&](const std::vector<std::uint8_t>& bytes, float size, bool bold) {
        ImFontConfig cfg;
        cfg.FontDataOwnedByAtlas = false;  // the bytes stay ours
        cfg.OversampleH = 2;
        cfg.OversampleV = 1;
        cfg.PixelSnapH = false;
        std::snprintf(cfg.Name, sizeof cfg.Name, "malgun %.1f%s", size, bold ? " bold" : "");
        ImFont* f = atlas.AddFontFromMemoryTTF(const_cast<std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size()),
                                               size, &cfg, kept.Data);
        if (f) fonts.baked.push_back({size, bold, f});
    };
    // The body size first: ImGui's default font is the first one added.
    add(*fonts.regular, kBodyTextSize, false);
    for (float s : kBakedRegular)
        if (s != kBodyTextSize) add(*fonts.regular, s, false);
    if (fonts.bold)
        for (float s : kBakedBold) add(*fonts.bold, s, true);
    if (fonts.large_needed) {
        static ImVector<ImWchar> large_kept;
        large_kept.clear();
        large_kept.push_back(0x20);
        large_kept.push_back(0x7E);
        for (char32_t cp : fonts.large_glyphs) {
            large_kept.push_back(static_cast<ImWchar>(cp));
            large_kept.push_back(static_cast<ImWchar>(cp));
        }
        large_kept.push_back(0);
        for (float size : kBakedLarge) {
            ImFontConfig cfg;
            cfg.FontDataOwnedByAtlas = false;
            cfg.OversampleH = 1;  // large glyphs need no horizontal oversampling
            cfg.OversampleV = 1;
            cfg.PixelSnapH = false;
            std::snprintf(cfg.Name, sizeof cfg.Name, "malgun %.1f large", size);
            ImFont* f = atlas.AddFontFromMemoryTTF(const_cast<std::uint8_t*>(fonts.regular->data()),
                                                   static_cast<int>(fonts.regular->size()), size, &cfg,
                                                   large_kept.Data);
            if (f) fonts.baked.push_back({size, false, f, true});
        }
    }
    atlas.Build();
    fonts.dirty = false;
}

FontChoice choose_font(const UiFonts& fonts, float size, bool bold) {
    const UiFonts::Baked* best = nullptr;
    auto better = [&](const UiFonts::Baked& b) {
        if (!best) return true;
        // Prefer the smallest baked size at or above the wanted size (scaling down stays crisp),
        // else the largest below it.
        const bool b_up = b.size >= size, best_up = best->size >= size;
        if (b_up != best_up) return b_up;
        return b_up ? b.size < best->size : b.size > best->size;
    };
    for (const auto& b : fonts.baked)
        if (!b.large && b.bold == bold && better(b)) best = &b;
    if (!best)
        for (const auto& b : fonts.baked)
            if (!b.large && better(b)) best = &b;
    if (!best) return {};
    return {best->font, best->size > 0 ? size / best->size : 1.0f};
}

FontChoice choose_large_font(const UiFonts& fonts, float size) {
    const UiFonts::Baked* best = nullptr;
    if (size > kLargestUiTextSize) {
        for (const auto& b : fonts.baked) {
            if (!b.large) continue;
            // The smallest large size at or above the wanted one, else the largest below it.
            const bool b_up = b.size >= size;
            const bool best_up = best && best->size >= size;
            if (!best || (b_up != best_up ? b_up : (b_up ? b.size < best->size : b.size > best->size))) best = &b;
        }
    }
    if (!best) return choose_font(fonts, size, false);
    return {best->font, size / best->size};
}

UiFonts* current_ui_fonts() { return g_current; }
void set_current_ui_fonts(UiFonts* fonts) { g_current = fonts; }

void push_ui_font(float size, bool bold) {
    FontChoice c = g_current ? choose_font(*g_current, size, bold) : FontChoice{};
    ImFont* font = c.font ? c.font : ImGui::GetFont();
    // ImGui takes the size of a pushed font from FontSize * Scale at push time.
    const float old_scale = font->Scale;
    font->Scale = c.font ? c.scale : size / font->FontSize;
    ImGui::PushFont(font);
    font->Scale = old_scale;
}

void pop_ui_font() { ImGui::PopFont(); }

}  // namespace pelmora
