#pragma once
// Drives one App-like GUI frame: input frame, then the layout and repaint passes over a list of
// "components" (OnGUI callbacks with their depth), as the frame loop does.
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/gui/Gui.h"
#include "platform/input/Input.h"

namespace bm::test {

struct GuiFixture : ::testing::Test {
    Input input;
    Gui gui{input};
    std::vector<std::string> warnings;

    void SetUp() override {
        input.pushScreenSize(1920, 1080);
        gui.setWarningHandler([this](const std::string& w) { warnings.push_back(w); });
    }

    struct Component {
        int depth;
        std::function<void(Gui&)> onGui;
    };

    const DrawList& frame(const std::vector<Component>& components) {
        input.beginFrame(0.016f);
        gui.beginFrame();
        for (EventType pass : {EventType::Layout, EventType::Repaint}) {
            gui.beginPass(pass);
            for (const Component& c : components) {
                gui.beginCall(c.depth);
                c.onGui(gui);
                gui.endCall();
            }
            gui.endPass();
        }
        return gui.drawList();
    }
    const DrawList& frame(const std::function<void(Gui&)>& onGui) { return frame({{0, onGui}}); }
};

inline void expectRect(const Rect& actual, const Rect& expected, const std::string& what = {}) {
    EXPECT_NEAR(actual.x, expected.x, 0.01f) << what;
    EXPECT_NEAR(actual.y, expected.y, 0.01f) << what;
    EXPECT_NEAR(actual.width, expected.width, 0.01f) << what;
    EXPECT_NEAR(actual.height, expected.height, 0.01f) << what;
}

}  // namespace bm::test
