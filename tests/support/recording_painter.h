// A painter that keeps every call, so drawings can be checked as geometry without a window.
// Text is measured as 0.5 points per character and byte of ASCII, 1 point per other character
// per point of size, one line of `size` points per line.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "ui/painter.h"

namespace pelmora::testing {

struct LineCall {
    Vec2 a, b;
    float width;
    Color color;
};
struct PolylineCall {
    std::vector<Vec2> points;
    float width;
    Color color;
};
struct CircleFilledCall {
    Vec2 centre;
    float radius;
    Color color;
};
struct CircleCall {
    Vec2 centre;
    float radius;
    float width;
    Color color;
};
struct RectCall {
    ScreenRect r;
    float corner_radius;
    Color fill;
    Stroke stroke;
};
struct TextCall {
    Vec2 at;
    TextAnchor anchor;
    float size;
    Color color;
    std::string text;
    ScreenRect box;  // where the block lands, by the measure below
};
struct ImageCall {
    TextureId texture;
    ScreenRect r;
};
// A pop is kept too, with `push` false and a default rectangle, so clips stay in order with the
// drawing between them.
struct ClipCall {
    bool push;
    ScreenRect r;
};

using PaintCall = std::variant<LineCall, PolylineCall, CircleFilledCall, CircleCall, RectCall, TextCall, ImageCall,
                               ClipCall>;

// Each drawing or clip override appends one entry to `calls`, so the vector holds the drawing
// order; `measure_text` only computes and records nothing.
class RecordingPainter final : public Painter {
public:
    void line(Vec2 a, Vec2 b, float width, Color color) override { calls.push_back(LineCall{a, b, width, color}); }
    void polyline(std::span<const Vec2> points, float width, Color color) override {
        // Copies the points, because a span does not own them and the caller's storage may be gone
        // when the test looks.
        calls.push_back(PolylineCall{{points.begin(), points.end()}, width, color});
    }
    void circle_filled(Vec2 centre, float radius, Color color) override {
        calls.push_back(CircleFilledCall{centre, radius, color});
    }
    void circle(Vec2 centre, float radius, float width, Color color) override {
        calls.push_back(CircleCall{centre, radius, width, color});
    }
    void rect(ScreenRect r, float corner_radius, Color fill, Stroke stroke) override {
        calls.push_back(RectCall{r, corner_radius, fill, stroke});
    }
    // With the Centre anchor `at` is the middle of the box; any other anchor takes it as the
    // corner with the smallest x and y. "ab" at size 10 measures 10 by 10, so centred on (50, 50)
    // its box runs from (45, 45) to (55, 55).
    void text(Vec2 at, TextAnchor anchor, float size, Color color, std::string_view utf8) override {
        const Vec2 sz = measure_text(size, utf8);
        const Vec2 min = anchor == TextAnchor::Centre ? Vec2{at.x - sz.x / 2, at.y - sz.y / 2} : at;
        calls.push_back(TextCall{at, anchor, size, color, std::string(utf8), {min, {min.x + sz.x, min.y + sz.y}}});
    }
    Vec2 measure_text(float size, std::string_view utf8) override {
        float widest = 0, line = 0;
        int lines = 1;
        for (std::size_t i = 0; i < utf8.size(); ++i) {
            // Where plain char is signed, bytes from 0x80 up would be negative and pass the ASCII
            // test below without this cast.
            const auto c = static_cast<unsigned char>(utf8[i]);
            if (c == '\n') {
                widest = std::max(widest, line);
                line = 0;
                ++lines;
            } else if (c < 0x80) {
                line += 0.5f * size;
            } else if ((c & 0xC0) != 0x80) {
                // UTF-8 continuation bytes (10xxxxxx) add nothing, so a two-byte character such as
                // C3 A9 counts once.
                line += size;  // first byte of a wider character
            }
        }
        // The last line has no newline to fold it into `widest`, so it is compared here.
        return {std::max(widest, line), static_cast<float>(lines) * size};
    }
    void image(TextureId texture, ScreenRect r) override { calls.push_back(ImageCall{texture, r}); }
    void push_clip(ScreenRect r) override { calls.push_back(ClipCall{true, r}); }
    void pop_clip() override { calls.push_back(ClipCall{false, {}}); }

    // Copies out the calls of one kind, in drawing order. `T` must be one of the types in
    // `PaintCall`, or `std::get_if` does not compile.
    template <typename T>
    std::vector<T> all() const {
        std::vector<T> out;
        for (const auto& c : calls)
            if (const T* t = std::get_if<T>(&c)) out.push_back(*t);
        return out;
    }
    // The text call showing exactly this text, or nullptr.
    const TextCall* find_text(std::string_view s) const {
        // The first match wins. The pointer leads into `calls`, so a later drawing call can leave
        // it dangling when the vector grows.
        for (const auto& c : calls)
            if (const auto* t = std::get_if<TextCall>(&c); t && t->text == s) return t;
        return nullptr;
    }

    std::vector<PaintCall> calls;
};

// The box that a call's geometry covers, half stroke widths included.
inline ScreenRect paint_bounds(const PaintCall& call) {
    // Starts inside out, so the first point added sets all four sides. A clip call or a polyline
    // without points adds none and returns this box as it is, with min greater than max.
    ScreenRect b{{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()},
                 {std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()}};
    auto add = [&](Vec2 p, float pad) {
        b.min.x = std::min(b.min.x, p.x - pad);
        b.min.y = std::min(b.min.y, p.y - pad);
        b.max.x = std::max(b.max.x, p.x + pad);
        b.max.y = std::max(b.max.y, p.y + pad);
    };
    // The branches must be `if constexpr`, since the call types have different fields and each
    // instantiation may only name its own.
    std::visit(
        [&](const auto& c) {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, LineCall>) {
                add(c.a, c.width / 2);
                add(c.b, c.width / 2);
            } else if constexpr (std::is_same_v<T, PolylineCall>) {
                for (Vec2 p : c.points) add(p, c.width / 2);
            } else if constexpr (std::is_same_v<T, CircleFilledCall>) {
                add(c.centre, c.radius);
            } else if constexpr (std::is_same_v<T, CircleCall>) {
                // The outline straddles the radius: radius 10 with width 2 reaches 11 from the
                // centre.
                add(c.centre, c.radius + c.width / 2);
            } else if constexpr (std::is_same_v<T, RectCall>) {
                add(c.r.min, c.stroke.width / 2);
                add(c.r.max, c.stroke.width / 2);
            } else if constexpr (std::is_same_v<T, TextCall>) {
                add(c.box.min, 0);
                add(c.box.max, 0);
            } else if constexpr (std::is_same_v<T, ImageCall>) {
                add(c.r.min, 0);
                add(c.r.max, 0);
            }
        },
        call);
    return b;
}

}  // namespace pelmora::testing
