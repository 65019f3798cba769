#pragma once
// A headless App with one canvas; elements are added under it and frames are driven with input.
#include <gtest/gtest.h>

#include "platform/core/App.h"
#include "platform/gui/Gui.h"
#include "platform/gui/ui/Button.h"
#include "platform/gui/ui/Canvas.h"
#include "platform/gui/ui/GridLayoutGroup.h"
#include "platform/gui/ui/Image.h"
#include "platform/gui/ui/InputField.h"
#include "platform/gui/ui/RectTransform.h"
#include "platform/gui/ui/ScrollRect.h"
#include "platform/gui/ui/Slider.h"
#include "platform/gui/ui/Text.h"
#include "platform/input/Input.h"
#include "tests/fixtures/TestApp.h"

namespace bm::test {

struct UiFixture : ::testing::Test {
    TempDir dir;
    App app{testOptions(dir.path())};  // 1280 x 720
    GameObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;

    void SetUp() override {
        canvasObject = &app.createObject("Canvas");
        canvas = &canvasObject->AddComponent<Canvas>();
    }
    // An element of the given size with its pivot at the given position from the parent's centre.
    GameObject& element(const std::string& name, Vector2 size, Vector2 position = {}, GameObject* parent = nullptr) {
        GameObject& g = app.createObject(name, parent ? parent : canvasObject);
        auto& rt = g.AddComponent<RectTransform>();
        rt.sizeDelta = size;
        rt.anchoredPosition = position;
        return g;
    }
    const DrawList& frame() {
        app.frame(1.0f / 60.0f);
        return app.gui().drawList();
    }
    void click(Vector2 at) {
        app.input().click(at);
        frame();
    }
};

}  // namespace bm::test
