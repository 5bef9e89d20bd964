#include <gtest/gtest.h>

#include <string>

#include "imgui.h"
#include "support/imgui_headless.h"

namespace pelmora {
namespace {

using testing::ImGuiHeadless;

// The headless harness itself: a button is clicked, a key chord and typed text arrive.
TEST(ImGuiHeadlessTest, ClickKeyAndTextReachWidgets) {
    ImGuiHeadless gui;
    int clicks = 0;
    bool ctrl_s = false;
    std::string typed;
    char buffer[64] = {};
    const auto body = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 300));
        ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::SetCursorPos(ImVec2(10, 10));
        if (ImGui::Button("press", ImVec2(100, 40))) ++clicks;
        ImGui::SetCursorPos(ImVec2(10, 100));
        ImGui::SetNextItemWidth(200);
        ImGui::InputText("##field", buffer, sizeof buffer);
        if (ImGui::IsKeyPressed(ImGuiKey_S, false) && ImGui::GetIO().KeyCtrl) ctrl_s = true;
        ImGui::End();
    };
    gui.frame(body);
    EXPECT_TRUE(gui.window_shown("panel"));
    gui.click(ImVec2(50, 30), body);
    EXPECT_EQ(clicks, 1);
    gui.press_key(ImGuiKey_S, ImGuiMod_Ctrl, body);
    EXPECT_TRUE(ctrl_s);
    gui.click(ImVec2(60, 110), body);
    gui.type("abc", body);
    gui.frame(body);
    EXPECT_STREQ(buffer, "abc");
    ASSERT_NE(gui.draw_data(), nullptr);
    EXPECT_GT(gui.draw_data()->TotalVtxCount, 0);
}

}  // namespace
}  // namespace pelmora
