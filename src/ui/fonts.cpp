#include "ui/fonts.h"

#include <cstdio>

#include "base/file_io.h"
#include "document/font_face.h"
#include "imgui.h"
#include "imgui_freetype.h"
#include "imgui_internal.h"

namespace pelmora {
namespace {

UiFonts* g_current = nullptr;

// FreeType's loader for a font whose bytes stay ours. ImGui copies bytes that it does not own when
// a font is added (megabytes for a Korean font), so the font is added as if its bytes were the
// atlas's own, and this loader, which ImGui calls right after taking the font's record, marks the
// record's bytes as not the atlas's before anything reads or could free them.
const ImFontLoader* borrowing_font_loader() {
    static const ImFontLoader loader = [] {
        ImFontLoader l = *ImGuiFreeType::GetFontLoader();
        l.Name = "FreeType (bytes kept by the program)";
        l.LoaderInit = nullptr;  // the atlas's own FreeType loader has set the library up
        l.LoaderShutdown = nullptr;
        l.FontSrcInit = [](ImFontAtlas* atlas, ImFontConfig* src) {
            src->FontDataOwnedByAtlas = false;
            return ImGuiFreeType::GetFontLoader()->FontSrcInit(atlas, src);
        };
        return l;
    }();
    return &loader;
}

ImFont* add_face(ImFontAtlas& atlas, const std::vector<std::uint8_t>& bytes, const char* name) {
    ImFontConfig cfg;
    // The atlas reads our bytes (UiFonts keeps them) and takes no copy; see borrowing_font_loader.
    cfg.FontDataOwnedByAtlas = true;
    cfg.FontLoader = borrowing_font_loader();
    // Unhinted outlines, placed at fractions of a pixel: the glyphs keep their designed shapes
    // and spacing at every size.
    cfg.FontLoaderFlags = ImGuiFreeTypeLoaderFlags_NoHinting;
    cfg.PixelSnapH = false;
    std::snprintf(cfg.Name, sizeof cfg.Name, "%s", name);
    return atlas.AddFontFromMemoryTTF(const_cast<std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size()),
                                      kBodyTextSize, &cfg);
}

}  // namespace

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

void add_ui_fonts(UiFonts& fonts, ImFontAtlas& atlas) {
    fonts.main = fonts.regular ? add_face(atlas, *fonts.regular, "malgun") : nullptr;
    if (!fonts.main) fonts.main = atlas.AddFontDefault();
    fonts.strong = fonts.bold && fonts.regular ? add_face(atlas, *fonts.bold, "malgun bold") : nullptr;
    if (!fonts.strong) fonts.strong = fonts.main;
}

UiFonts* current_ui_fonts() { return g_current; }
void set_current_ui_fonts(UiFonts* fonts) { g_current = fonts; }

ImFont* ui_font(bool strong) {
    ImFont* f = g_current ? (strong ? g_current->strong : g_current->main) : nullptr;
    return f ? f : ImGui::GetFont();
}

void keep_ui_font_size() {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    const float want = g.FontSizeBase * g.Style.FontScaleMain * g.Style.FontScaleDpi;
    if (g.FontBaked == nullptr || !(want > 0.0f) || want == g.FontSize) return;
    // What ImGui does itself while a size has no glyphs of its own yet: the glyphs of the size
    // that is bound, scaled to the size wanted.
    g.FontSize = want;
    g.FontBakedScale = want / g.FontBaked->Size;
    g.DrawListSharedData.FontSize = want;
    g.DrawListSharedData.FontScale = g.FontBakedScale;
}

void push_ui_font(float size, bool strong) {
    ImGui::PushFont(ui_font(strong), size);
    keep_ui_font_size();
}

void pop_ui_font() {
    ImGui::PopFont();
    keep_ui_font_size();
}

}  // namespace pelmora
