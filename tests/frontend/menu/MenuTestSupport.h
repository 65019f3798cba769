#pragma once
// Helpers of the menu tests: an App with its scenes registered, GUI clicks on drawn controls, and
// waiting for outside answers while frames go on.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/core/App.h"
#include "platform/gui/DrawList.h"
#include "platform/gui/Gui.h"
#include "platform/input/Input.h"
#include "tests/fixtures/TestApp.h"

namespace bm::test {

// The scenes the menu leads to, built empty; `menu` builds the menu scene's objects.
inline void registerMenuScenes(App& app, std::function<void(App&)> menu = [](App&) {}) {
    app.scenes().add(0, "Menu", std::move(menu));
    app.scenes().add(1, "Lobby", [](App&) {});
    app.scenes().add(28, "CaseOpening", [](App&) {});
    app.scenes().add(29, "Inventory", [](App&) {});
    app.scenes().add(31, "WeaponWorkshop", [](App&) {});
    app.scenes().add(40, "Main", [](App&) {});
}

// The drawn control of that kind and text in the last repaint pass, or a failed assertion.
inline const DrawEntry* drawn(App& app, DrawKind kind, const std::string& text) {
    const DrawEntry* e = app.gui().drawList().find(kind, text);
    EXPECT_NE(e, nullptr) << "no " << drawKindName(kind) << " '" << text << "' in\n" << app.gui().drawList().describe();
    return e;
}

// Clicks the centre of the button drawn last frame and runs the frame that sees the click.
inline void clickButton(App& app, const std::string& text) {
    const DrawEntry* e = drawn(app, DrawKind::Button, text);
    if (!e) return;
    app.input().click({e->screenRect.x + e->screenRect.width / 2, e->screenRect.y + e->screenRect.height / 2});
    app.frame(kDt);
}

// Runs frames until `done` holds (outside answers arrive on a worker thread); false on giving up.
inline bool framesUntil(App& app, const std::function<bool()>& done, int maxFrames = 2000) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        app.frame(kDt);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

}  // namespace bm::test
