// The Windows print job against a recording stand-in for comdlg32 and GDI: the dialog preset, the
// call sequence of a page, and the clean-up and the text of every way it can fail.
#include "output/print_gdi.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <variant>
#include <vector>

namespace pelmora {
namespace {

using gdi::Cap;
using gdi::Handle;

// The handles are distinct numbers because the call log shows them as text: each one tells which
// object was passed.
constexpr Handle kDevMode = 0x10;
constexpr Handle kDialogDevMode = 0x11;  // the block the dialog hands back in place of ours
constexpr Handle kDevNames = 0x12;
constexpr Handle kDc = 0xDC;
constexpr Handle kPen = 0x50;
constexpr Handle kOldPen = 0x51;
constexpr Handle kNullBrush = 0x60;
constexpr Handle kOldBrush = 0x61;

// Answers the GDI and dialog calls from the fields below and logs most of them, in order, as text.
// A test sets the answers, runs one job and can compare the whole log, so that a missing, extra or
// misplaced call fails it. device_caps and null_brush leave no entry, so when they are called is
// not checked.
class RecordingGdi : public gdi::Api {
public:
    // What the stand-in answers.
    bool alloc_fails = false;
    bool lock_fails = false;
    bool user_prints = true;
    std::uint32_t dialog_error = 0;
    Handle dc = kDc;
    // Differs from kDevMode, so the log shows whether the job frees the block the dialog returned
    // or the one it allocated.
    Handle dev_mode_after = kDialogDevMode;
    Handle dev_names_after = kDevNames;
    // Set apart from the copies asked for: this is the number the dialog leaves to the program,
    // which the job prints as repeated pages.
    std::uint16_t copies_after = 1;
    std::map<Cap, int> caps{{Cap::LogPixelsX, 600}, {Cap::LogPixelsY, 600}, {Cap::PhysicalOffsetX, 100},
                            {Cap::PhysicalOffsetY, 100}, {Cap::HorzRes, 4760}, {Cap::VertRes, 6814}};
    int start_doc_result = 1;
    int start_page_fails_at = -1;  // 0-based page
    int end_page_fails_at = -1;
    int stretch_result = 0;        // 0: the bitmap's height
    bool pen_fails = false;
    int end_doc_result = 1;

    // What it saw.
    std::vector<std::string> calls;
    gdi::DevModePreset preset;
    gdi::PrintDialog dialog_in;
    std::string job_name;
    std::vector<std::uint8_t> drawn_bits;
    int pages_started = 0;
    int pages_ended = 0;

    Handle alloc_devmode() override {
        calls.push_back("GlobalAlloc");
        return alloc_fails ? 0 : kDevMode;
    }
    bool preset_devmode(Handle block, const gdi::DevModePreset& p) override {
        calls.push_back("preset " + hex(block));
        preset = p;
        return !lock_fails;
    }
    void global_free(Handle block) override { calls.push_back("GlobalFree " + hex(block)); }
    bool print_dialog(gdi::PrintDialog& d) override {
        calls.push_back("PrintDlgW");
        // Copied before the fields below are overwritten, so dialog_in is what the job passed in
        // and not what it got back.
        dialog_in = d;
        // The blocks are handed back on a cancel too, which is why the job has to free them on
        // that path as well.
        d.dev_mode = dev_mode_after;
        d.dev_names = dev_names_after;
        if (!user_prints) return false;
        d.dc = dc;
        d.copies = copies_after;
        return true;
    }
    std::uint32_t extended_error() override {
        calls.push_back("CommDlgExtendedError");
        return dialog_error;
    }
    int device_caps(Handle, Cap cap) override { return caps[cap]; }
    int start_doc(Handle h, std::string_view name) override {
        calls.push_back("StartDocW " + hex(h));
        job_name = name;
        return start_doc_result;
    }
    int start_page(Handle) override {
        calls.push_back("StartPage");
        // Compares the 0-based page number and then counts the call, so pages_started includes a
        // start that failed. With start_page_fails_at at 1 the first call compares 0 and passes,
        // the second compares 1 and returns 0.
        return pages_started++ == start_page_fails_at ? 0 : 1;
    }
    int intersect_clip(Handle, const DeviceRect& r) override {
        calls.push_back("IntersectClipRect " + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                        std::to_string(r.right) + "," + std::to_string(r.bottom));
        return 2;
    }
    int set_halftone(Handle) override {
        calls.push_back("SetStretchBltMode HALFTONE");
        return 1;
    }
    int stretch_bitmap(Handle, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const std::uint8_t* bits,
                       std::uint32_t bw, std::uint32_t bh) override {
        calls.push_back("StretchDIBits " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) +
                        "x" + std::to_string(h) + " from " + std::to_string(bw) + "x" + std::to_string(bh));
        // The bytes are copied so that a test can read them after the job has returned, whatever
        // became of its buffer. Widening bw first keeps the product out of 32-bit arithmetic.
        drawn_bits.assign(bits, bits + static_cast<std::size_t>(bw) * bh * 4);
        // Because 0 selects the default answer, a failed draw has to be set as a negative number.
        return stretch_result == 0 ? static_cast<int>(bh) : stretch_result;
    }
    Handle create_pen(int width, std::uint8_t r, std::uint8_t g, std::uint8_t b) override {
        calls.push_back("CreatePen " + std::to_string(width) + " " + std::to_string(r) + "," + std::to_string(g) +
                        "," + std::to_string(b));
        return pen_fails ? 0 : kPen;
    }
    Handle null_brush() override { return kNullBrush; }
    // Returns the object that was selected before, as GDI does, with a separate number for pen and
    // brush. The job has to keep those and select them back, which the log shows as 0x51 and 0x61.
    Handle select_object(Handle, Handle object) override {
        calls.push_back("SelectObject " + hex(object));
        if (object == kPen) return kOldPen;
        if (object == kNullBrush) return kOldBrush;
        return 0;
    }
    bool rectangle(Handle, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) override {
        calls.push_back("Rectangle " + std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) + "," +
                        std::to_string(b));
        return true;
    }
    bool delete_object(Handle object) override {
        calls.push_back("DeleteObject " + hex(object));
        return true;
    }
    int end_page(Handle) override {
        calls.push_back("EndPage");
        return pages_ended++ == end_page_fails_at ? -1 : 1;
    }
    int end_doc(Handle) override {
        calls.push_back("EndDoc");
        return end_doc_result;
    }
    int abort_doc(Handle) override {
        calls.push_back("AbortDoc");
        return 1;
    }
    bool delete_dc(Handle h) override {
        calls.push_back("DeleteDC " + hex(h));
        return true;
    }

    static std::string hex(Handle h) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "0x%llX", static_cast<unsigned long long>(h));
        return buf;
    }
};

// An opaque picture with red 200 and no other colour, so swapped red and blue bytes show. A side
// of 0 gives an empty picture with no pixels to set.
RgbaImage square(std::uint32_t side) {
    RgbaImage img(side, side);
    for (std::size_t i = 0; i < img.pixels.size(); i += 4) {
        img.pixels[i] = 200;
        img.pixels[i + 3] = 255;
    }
    return img;
}

// A result without a value carries an error text; a cancel is a value like a finished print, not
// an error. Turning all three into text lets one table column hold them.
std::string describe(const PrintResult& r) {
    if (!r) return r.reason();
    return *r == PrintEnd::Printed ? "printed" : "cancelled";
}

// The calls of one page of the 1000 x 1000 picture at 600 dpi with offsets of 100.
const std::vector<std::string> kPageCalls = {
    "StartPage", "IntersectClipRect 136,136,4624,6680", "SetStretchBltMode HALFTONE",
    "StretchDIBits 136,1164 4488x4488 from 1000x1000", "EndPage"};

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The blocks freed are the two the dialog left, and this comes straight after it, before the
// document is started or the error code asked for. 0x10 is not freed here because the dialog has
// replaced it.
const std::vector<std::string> kDialog = {"GlobalAlloc", "preset 0x10", "PrintDlgW", "GlobalFree 0x11",
                                          "GlobalFree 0x12"};

TEST(GdiPrintJob, PresetsTheDialogAndPrintsOnePage) {
    RecordingGdi api;
    PrintSettings settings;
    settings.copies = 3;
    settings.portrait = false;
    // The page sizes are swapped with the orientation, or the clip's right edge would be held to
    // 4760 instead of reaching 6680.
    api.caps[Cap::HorzRes] = 6814;  // a landscape page
    api.caps[Cap::VertRes] = 4760;
    // In device pixels a length is mm / 25.4 * 600, less the offset of 100 for a position: 10 mm
    // gives 136, the image's left edge at 53.5 mm gives 1164 and its 190 mm side gives 4488.
    const PrintResult r = gdi::run_print_job(api, square(1000), "사진.png", settings);
    EXPECT_EQ(describe(r), "printed");
    EXPECT_EQ(api.preset, (gdi::DevModePreset{0x103, 2, 9, 3}));
    EXPECT_EQ(api.dialog_in.dev_mode, kDevMode);
    EXPECT_EQ(api.dialog_in.dev_names, 0u);
    EXPECT_EQ(api.dialog_in.dc, 0u);
    EXPECT_EQ(api.dialog_in.flags, 0x4010Cu);
    EXPECT_EQ(api.dialog_in.from_page, 1);
    EXPECT_EQ(api.dialog_in.to_page, 1);
    EXPECT_EQ(api.dialog_in.min_page, 1);
    EXPECT_EQ(api.dialog_in.max_page, 1);
    EXPECT_EQ(api.dialog_in.copies, 3);
    EXPECT_EQ(api.job_name, "사진.png");
    // Landscape: the same picture fitted into 277 x 190 mm, centred.
    EXPECT_EQ(api.calls, joined({kDialog,
                                 {"StartDocW 0xDC", "StartPage", "IntersectClipRect 136,136,6680,4624",
                                  "SetStretchBltMode HALFTONE", "StretchDIBits 1164,136 4488x4488 from 1000x1000",
                                  "EndPage", "EndDoc", "DeleteDC 0xDC"}}));
    ASSERT_EQ(api.drawn_bits.size(), 4u * 1000 * 1000);
    EXPECT_EQ(api.drawn_bits[0], 0);    // B
    EXPECT_EQ(api.drawn_bits[2], 200);  // R
    EXPECT_EQ(api.drawn_bits[3], 255);
}

TEST(GdiPrintJob, CopiesThatTheDialogLeavesArePrintedAsPagesAndTheFrameEachTime) {
    RecordingGdi api;
    api.copies_after = 2;  // the driver does not make copies itself
    PrintSettings settings;
    settings.draw_border = true;
    EXPECT_EQ(describe(gdi::run_print_job(api, square(1000), "a", settings)), "printed");
    // The frame comes after the bitmap, so the picture cannot cover it. Its rectangle ends at 136
    // + 4488 = 4624 and 1164 + 4488 = 5652. The old pen and brush go back before DeleteObject,
    // because a GDI pen must not be deleted while it is selected into a device context; the null
    // brush is a stock object and is not deleted at all.
    const std::vector<std::string> page = {
        "StartPage", "IntersectClipRect 136,136,4624,6680", "SetStretchBltMode HALFTONE",
        "StretchDIBits 136,1164 4488x4488 from 1000x1000", "CreatePen 4 34,34,34", "SelectObject 0x50",
        "SelectObject 0x60", "Rectangle 136,1164,4624,5652", "SelectObject 0x51", "SelectObject 0x61",
        "DeleteObject 0x50", "EndPage"};
    EXPECT_EQ(api.calls, joined({kDialog, {"StartDocW 0xDC"}, page, page, {"EndDoc", "DeleteDC 0xDC"}}));
}

TEST(GdiPrintJob, CopiesAreHeldForTheDialogAndNoCopiesLeftMeansOnePage) {
    // 0 is raised to 1 and 150 lowered to 99 before the dialog sees them; 99 is the upper limit
    // and passes unchanged.
    const std::pair<std::uint16_t, std::int16_t> cases[] = {{0, 1}, {150, 99}, {99, 99}};
    for (const auto& [copies, sent] : cases) {
        RecordingGdi api;
        // A dialog that leaves 0 copies must still give one page, not an empty document.
        api.copies_after = 0;
        PrintSettings settings;
        settings.copies = copies;
        EXPECT_EQ(describe(gdi::run_print_job(api, square(1000), "a", settings)), "printed");
        EXPECT_EQ(api.preset.copies, sent) << copies;
        EXPECT_EQ(api.dialog_in.copies, static_cast<std::uint16_t>(sent)) << copies;
        EXPECT_EQ(api.pages_started, 1) << copies;
    }
}

TEST(GdiPrintJob, EveryWayToFailCleansUpAndSaysWhy) {
    // A case changes some answers, then expects the text and the exact log. The clean-up follows
    // how far the job got: AbortDoc comes only once StartDocW has succeeded, DeleteDC whenever the
    // dialog gave a device context, and the dialog's blocks are freed if they are not 0.
    struct Case {
        const char* name;
        std::function<void(RecordingGdi&)> setup;
        std::uint32_t side;
        std::string result;
        std::vector<std::string> calls;
    };
    // The picture size is tested after the dialog and before this StartDocW, so the empty picture
    // ends with DeleteDC alone.
    const auto until_start_doc = joined({kDialog, {"StartDocW 0xDC"}});
    const Case cases[] = {
        {"cancelled", [](RecordingGdi& a) { a.user_prints = false; }, 1000, "cancelled",
         joined({kDialog, {"CommDlgExtendedError"}})},
        {"dialog error", [](RecordingGdi& a) { a.user_prints = false; a.dialog_error = 0x100A; }, 1000,
         "인쇄 대화상자 오류 (코드 0x100A)", joined({kDialog, {"CommDlgExtendedError"}})},
        {"dialog left no blocks", [](RecordingGdi& a) { a.user_prints = false; a.dev_mode_after = a.dev_names_after = 0; },
         1000, "cancelled", {"GlobalAlloc", "preset 0x10", "PrintDlgW", "CommDlgExtendedError"}},
        {"no device context", [](RecordingGdi& a) { a.dc = 0; }, 1000, "프린터 장치 컨텍스트(DC)를 가져오지 못했습니다.",
         kDialog},
        {"empty picture", [](RecordingGdi&) {}, 0, "인쇄할 이미지 크기가 0입니다.", joined({kDialog, {"DeleteDC 0xDC"}})},
        {"StartDocW fails", [](RecordingGdi& a) { a.start_doc_result = 0; }, 1000,
         "프린터 문서 시작(StartDocW)에 실패했습니다.", joined({until_start_doc, {"DeleteDC 0xDC"}})},
        {"StartPage fails", [](RecordingGdi& a) { a.start_page_fails_at = 0; }, 1000,
         "프린터 페이지 시작(StartPage)에 실패했습니다.",
         joined({until_start_doc, {"StartPage", "AbortDoc", "DeleteDC 0xDC"}})},
        {"second StartPage fails",
         [](RecordingGdi& a) {
             a.copies_after = 2;
             a.start_page_fails_at = 1;
         },
         1000, "프린터 페이지 시작(StartPage)에 실패했습니다.",
         joined({until_start_doc, kPageCalls, {"StartPage", "AbortDoc", "DeleteDC 0xDC"}})},
        {"EndPage fails", [](RecordingGdi& a) { a.end_page_fails_at = 0; }, 1000,
         "프린터 페이지 종료(EndPage)에 실패했습니다.", joined({until_start_doc, kPageCalls, {"AbortDoc", "DeleteDC 0xDC"}})},
        {"StretchDIBits draws nothing", [](RecordingGdi& a) { a.stretch_result = -1; }, 1000,
         "프린터로 이미지를 보내지 못했습니다.",
         joined({until_start_doc,
                 {"StartPage", "IntersectClipRect 136,136,4624,6680", "SetStretchBltMode HALFTONE",
                  "StretchDIBits 136,1164 4488x4488 from 1000x1000", "AbortDoc", "DeleteDC 0xDC"}})},
        {"EndDoc fails", [](RecordingGdi& a) { a.end_doc_result = 0; }, 1000,
         "프린터 문서 종료(EndDoc)에 실패해 인쇄가 전송되지 않았습니다.",
         joined({until_start_doc, kPageCalls, {"EndDoc", "AbortDoc", "DeleteDC 0xDC"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingGdi api;
        c.setup(api);
        const PrintResult r = gdi::run_print_job(api, square(c.side), "a", PrintSettings{});
        EXPECT_EQ(describe(r), c.result);
        EXPECT_EQ(api.calls, c.calls);
    }
}

TEST(GdiPrintJob, FramePenThatCannotBeMadeIsAnErrorNotAPageWithoutItsFrame) {
    RecordingGdi api;
    api.pen_fails = true;
    PrintSettings settings;
    settings.draw_border = true;
    EXPECT_EQ(describe(gdi::run_print_job(api, square(1000), "a", settings)), "프린터로 이미지를 보내지 못했습니다.");
    // Without this check size() - 2 would wrap round on a short log.
    ASSERT_GE(api.calls.size(), 2u);
    EXPECT_EQ(api.calls[api.calls.size() - 2], "AbortDoc");
    EXPECT_EQ(api.calls.back(), "DeleteDC 0xDC");
}

TEST(GdiPrintJob, WithoutAPresetBlockTheDialogStillOpens) {
    RecordingGdi alloc_fails;
    alloc_fails.alloc_fails = true;
    alloc_fails.dev_mode_after = 0;
    EXPECT_EQ(describe(gdi::run_print_job(alloc_fails, square(10), "a", PrintSettings{})), "printed");
    EXPECT_EQ(alloc_fails.dialog_in.dev_mode, 0u);
    EXPECT_EQ(alloc_fails.calls[0], "GlobalAlloc");
    // PrintDlgW comes second: with no block there is nothing to preset.
    EXPECT_EQ(alloc_fails.calls[1], "PrintDlgW");

    RecordingGdi lock_fails;
    lock_fails.lock_fails = true;
    EXPECT_EQ(describe(gdi::run_print_job(lock_fails, square(10), "a", PrintSettings{})), "printed");
    EXPECT_EQ(lock_fails.dialog_in.dev_mode, kDevMode);  // passed zero-filled
}

TEST(GdiPrintJob, GreyOptionReachesTheBitmap) {
    RecordingGdi api;
    PrintSettings settings;
    settings.grayscale = true;
    EXPECT_EQ(describe(gdi::run_print_job(api, square(4), "a", settings)), "printed");
    ASSERT_EQ(api.drawn_bits.size(), 64u);
    // (200, 0, 0) -> rnd(0.299 * 200) = 60 in all three.
    EXPECT_EQ(api.drawn_bits[0], 60);
    // The picture's green and blue are 0, so bytes equal to the red one can only come from the
    // grey conversion.
    EXPECT_EQ(api.drawn_bits[1], 60);
    EXPECT_EQ(api.drawn_bits[2], 60);
}

}  // namespace
}  // namespace pelmora
