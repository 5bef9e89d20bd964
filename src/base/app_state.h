// The one record of the running program and the records it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/annotation.h"
#include "base/geometry.h"
#include "base/gesture.h"
#include "base/gui_context.h"
#include "base/pending_picture.h"
#include "base/picture.h"
#include "base/preload_cache.h"

namespace pelmora {

struct FontFace;  // the parsed memo face (document/font_face.h)
struct DisplayCache;  // pixel marks already drawn for the display texture (document/raster.h)

enum class Tool : std::uint8_t {
    View = 0,
    Pen = 1,
    Line = 2,
    Highlighter = 3,
    Rect = 4,
    Ellipse = 5,
    Arrow = 6,
    Crop = 7,
    Mosaic = 8,
    Stamp = 9,
    TextMemo = 10,
    Eraser = 11,
};

enum class MosaicLevel : std::uint8_t { Weak = 0, Medium = 1, Strong = 2 };

// Mosaic cell edge of a new stroke, in picture pixels.
constexpr std::uint32_t mosaic_cell_size(MosaicLevel level) {
    switch (level) {
        case MosaicLevel::Weak: return 10;
        case MosaicLevel::Medium: return 18;
        case MosaicLevel::Strong: return 30;
    }
    return 18;
}

enum class CropRatio : std::uint8_t {
    Free = 0,
    Ratio1x1 = 1,
    Ratio4x3 = 2,
    Ratio16x9 = 3,
    A4Portrait = 4,
    A4Landscape = 5,
};

// The width-to-height ratio a crop ratio enforces; none for Free.
constexpr std::optional<float> crop_ratio_value(CropRatio r) {
    switch (r) {
        case CropRatio::Free: return std::nullopt;
        case CropRatio::Ratio1x1: return 1.0f;
        case CropRatio::Ratio4x3: return 4.0f / 3.0f;
        case CropRatio::Ratio16x9: return 16.0f / 9.0f;
        case CropRatio::A4Portrait: return 70.0f / 99.0f;
        case CropRatio::A4Landscape: return 99.0f / 70.0f;
    }
    return std::nullopt;
}

enum class PrintSizeMode : std::uint8_t { Fit = 0, ActualSize = 1, Custom = 2 };

struct PrintSettings {
    std::uint16_t copies = 1;                  // 1..99
    PrintSizeMode size_mode = PrintSizeMode::Fit;
    float custom_percent = 100.0f;             // 10..300
    bool portrait = true;                      // never stored
    bool center_h = true;
    bool center_v = true;
    float margin_l = 10.0f;                    // millimetres, 0..80 each
    float margin_r = 10.0f;
    float margin_t = 10.0f;
    float margin_b = 10.0f;
    bool grayscale = false;
    bool draw_border = false;
    friend bool operator==(const PrintSettings&, const PrintSettings&) = default;
};

// The shown picture.
struct LoadedImage {
    Texture texture;      // shows the working image (with the applied mosaic and stamp marks)
    Picture image;        // the working image, in the decoder's layout until a crop or rotation
    std::size_t width = 0;
    std::size_t height = 0;
    // The file the picture was loaded from. Everything that acts on "the current file" uses it,
    // so a failed load into a new folder list never reaches a file that is not shown.
    std::filesystem::path path;
    // What the last display rebuild drew, kept so the next one can start from it.
    std::shared_ptr<DisplayCache> display_cache{};
    // The texture is a copy scaled down to the display bound; the view has it replaced by the
    // full picture once the zoom draws the picture larger than the texture.
    bool texture_reduced = false;
    // While the texture comes from a reduced decode and the whole working image is still being
    // decoded: its slot. `image` is empty until then; `width` and `height` are the whole
    // picture's from the start. See `settle_shown_picture` (document/loader.h).
    std::shared_ptr<PendingPicture> pending{};
};

struct MemoDrag {
    std::uint64_t index = 0;  // of the memo in `edits`
    Vec2 grab_offset;         // memo position minus the pointer at the press, picture pixels
};

struct CropSelection {
    Vec2 start;  // the two corners, in any order, picture pixels
    Vec2 end;
};

struct MemoEditorNew {};
struct MemoEditorEdit {
    std::size_t index = 0;  // of the memo in `edits` that the text replaces
};
using MemoEditorMode = std::variant<MemoEditorNew, MemoEditorEdit>;

struct MemoEditor {
    MemoEditorMode mode;
    std::string text;
    Vec2 position;
    bool note_background = true;
};

// Actions held back while edits are unsaved.
struct NavigateAction {
    std::int64_t step = 0;  // -1 previous, +1 next
};
struct JumpAction {
    std::size_t index = 0;
};
struct OpenDialogAction {};
struct OpenPathAction {
    std::filesystem::path path;
};
struct ExitAction {};
using PendingAction = std::variant<NavigateAction, JumpAction, OpenDialogAction, OpenPathAction, ExitAction>;

inline constexpr const char* kWindowTitle = "모아빛 이미지 뷰어";
inline constexpr const char* kInitialStatus = "파일을 열거나(Ctrl+O) 이미지 파일을 창으로 드래그하세요.";

struct AppState {
    std::optional<std::size_t> current_index;
    // The entry of `image_list` whose load failed last, none once a picture was shown since (or
    // the document was cleared). Paging steps on from it, so a picture that cannot be shown is
    // passed instead of tried again on every press; the index of the shown picture stays.
    std::optional<std::size_t> failed_index;
    std::optional<MemoDrag> memo_drag;
    std::optional<LoadedImage> current_image;
    std::optional<Texture> print_preview_color;
    std::optional<Texture> print_preview_gray;
    std::optional<MemoEditor> memo_editor;
    std::vector<std::filesystem::path> image_list;
    std::string status = kInitialStatus;
    std::vector<Annotation> edits;
    std::vector<Annotation> redo_stack;
    std::optional<RgbaImage> print_snapshot;
    // The print job's name for the snapshot, taken with it: the bars stay usable while the print
    // window is open, so the shown file can change under it.
    std::string print_snapshot_name;
    std::optional<std::string> rename_text;
    // The file the rename window was opened for; the window closes when another file is shown.
    std::filesystem::path rename_file;
    std::shared_ptr<const FontFace> memo_font;
    std::optional<PendingAction> pending_action;
    std::optional<Annotation> active_edit;
    std::shared_ptr<PreloadCache> preload_cache;
    // The picture that start-up decodes while the window opens, until the load that shows it
    // takes it.
    std::shared_ptr<PendingPicture> early_picture;
    Vec2 pan;
    Vec2 window_size{1280.0f, 820.0f};
    std::optional<CropSelection> crop_selection;
    std::optional<Vec2> stamp_source;
    PrintSettings print;
    float zoom = 1.0f;
    Color color{235, 45, 45, 255};
    float stroke_width = 4.0f;
    float memo_font_size = 26.0f;
    float stamp_radius = 22.0f;
    float stamp_softness = 0.45f;
    std::uint16_t exif_orientation = 1;
    bool fit_to_window = true;
    bool whole_image_selected = false;
    bool pixels_modified = false;
    bool dark_mode = false;
    bool fullscreen = false;
    bool exit_confirmed = false;
    bool option_bar_pinned = false;
    bool crop_dragging = false;
    bool print_window_open = false;
    bool file_info_open = false;
    bool help_open = false;
    // The theme was switched: its style is installed at the start of the next frame, when no
    // style of the interface is pushed.
    bool theme_style_stale = false;
    MosaicLevel mosaic_level = MosaicLevel::Medium;
    std::uint8_t help_tab = 0;
    CropRatio crop_ratio = CropRatio::Free;
    Tool tool = Tool::View;
    Tool last_shape = Tool::Rect;
    // The central view's pointer gestures, carried from frame to frame.
    GestureTracker view_gestures;
};

// True when the working pixels changed since the last load or save, or marks are applied.
inline bool has_unsaved_edits(const AppState& s) { return s.pixels_modified || !s.edits.empty(); }

}  // namespace pelmora
