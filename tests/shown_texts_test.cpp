// The texts of the state that the font atlas must cover: every one is well-formed UTF-8, the
// shown file's path included whatever its name holds.
#include "app/shown_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf8.h"
#include "output/settings.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

TEST(ShownTextsTest, PathsOfAnyNameBecomeText) {
    const struct {
        const char* name;
        fs::path path;
        std::string shown;
    } cases[] = {
        {"Korean", fs::path(u8"사진/고양이.jpg"), "사진/고양이.jpg"},
#ifdef _WIN32
        {"unpaired surrogate", fs::path(std::wstring(L"a\xD800.jpg")), "a\xEF\xBF\xBD.jpg"},
#else
        {"invalid byte", fs::path("a\xFF.jpg"), "a\xEF\xBF\xBD.jpg"},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = make_app_state(Settings{}, nullptr);
        state.status = "ready";
        state.current_image = LoadedImage{};
        state.current_image->path = c.path;
        std::vector<std::string> texts;
        for_each_shown_text(state, [&](std::string_view t) { texts.emplace_back(t); });
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0], "ready");
        EXPECT_EQ(texts[1], c.shown);
        for (const auto& t : texts) EXPECT_TRUE(valid_utf8(t)) << t;
    }
}

}  // namespace
}  // namespace pelmora
