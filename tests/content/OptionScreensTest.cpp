// The menu scene's options, credits and stage-select screens as buildOptionScreens() makes them,
// driven through their drawn controls: each draws in its skin, its controls work, and leaving it
// brings the main menu object back.
#include <gtest/gtest.h>

#include <algorithm>

#include "content/MapDefinition.h"
#include "content/scenes/OptionScreens.h"
#include "frontend/AudioManager.h"
#include "frontend/OptionState.h"
#include "frontend/StageSelect.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/gui/DrawList.h"
#include "platform/gui/Gui.h"
#include "platform/gui/GuiSkin.h"
#include "platform/input/Input.h"
#include "frontend/DesktopSettings.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/ScreenSettings.h"
#include "platform/store/PlainStore.h"
#include "tests/fixtures/TestApp.h"

namespace bm::content {
namespace {

using test::kDt;

// Drives the menu's option, credits and stage-select screens the way a player would: controls are
// looked up by kind and text in the GUI's draw list, and input is injected at their rectangles.
// SetUp registers the scenes before loading scene 0, whose loader fills mainMenu and screens.
// Loading scene 0 again overwrites both, so tests read them from the fixture after a load instead
// of keeping copies. A test opens a screen with show(), works it with click(), then checks the
// redrawn list, the App's live state and the values in plainStore().
class Screens : public ::testing::Test {
protected:
    test::TempDir dir;
    App app{test::testOptions(dir.path())};
    GameObject* mainMenu = nullptr;
    OptionScreens screens;

    void SetUp() override {
        app.scenes().add(0, "Menu", [this](App& a) {
            mainMenu = &a.createObject("MainMenu");
            screens = buildOptionScreens(a, *mainMenu);
        });
        // One stand-in scene per level, up to the highest map's build index.
        int highest = 1;
        // Starting from 1 keeps at least one stage scene registered whatever the map list holds.
        // Gaps are filled too: if the highest build index were 3, Stage1 to Stage3 would all
        // exist. Index 0 is already the menu's.
        for (const MapDefinition& m : builtInMaps()) highest = std::max(highest, m.buildIndex);
        for (int i = 1; i <= highest; ++i) app.scenes().add(i, "Stage" + std::to_string(i), [](App&) {});
        app.LoadSceneNow(0);
        app.frame(kDt);
    }
    // What the menu does when it opens a screen.
    void show(GameObject* screen) {
        // The menu goes off before the screen comes on, so no frame is drawn with both active. The
        // frames after that refresh the draw list the test reads next.
        mainMenu->SetActive(false);
        screen->SetActive(true);
        app.frame(kDt);
        app.frame(kDt);
    }
    // Gives null when no such control is drawn. The entry belongs to the current draw list, so
    // look it up again after running a frame.
    const DrawEntry* drawn(DrawKind kind, const std::string& text) { return app.gui().drawList().find(kind, text); }
    // The label is the text as drawn, including any state it shows, such as "Fire: G". False means
    // the button was absent or disabled, and then no input is sent and no frame runs. True means
    // only that the click was delivered, so callers check its effect themselves.
    bool click(const std::string& label) {
        const DrawEntry* e = drawn(DrawKind::Button, label);
        if (!e || !e->enabled) return false;
        app.input().click(e->screenRect.center());
        app.frame(kDt);
        app.frame(kDt);
        return true;
    }
    // A failed ASSERT returns from this helper only, not from the test that called it, so the
    // tests call it as their last step.
    void expectBackToMenu(GameObject* screen, const std::string& label) {
        ASSERT_TRUE(click(label));
        EXPECT_TRUE(mainMenu->activeSelf());
        EXPECT_FALSE(screen->activeSelf());
    }
};

TEST_F(Screens, AreBuiltInactiveBesideTheMainMenu) {
    for (GameObject* s : {screens.options, screens.credits, screens.stageSelect}) {
        ASSERT_TRUE(s);
        EXPECT_FALSE(s->activeSelf()) << s->name();
    }
    // The fixture's main menu is a bare object with no controls of its own, so a button found here
    // could only come from a screen that was built active.
    EXPECT_TRUE(app.gui().drawList().findAll(DrawKind::Button).empty());
}

TEST_F(Screens, OptionsChangeTheQualityAndTheVolumeListTheControlsAndLeaveToTheMenu) {
    show(screens.options);
    EXPECT_TRUE(drawn(DrawKind::Box, "Option Menu"));
    for (const char* b : {"Graphics", "Audio", "Input", "Main Menu"}) EXPECT_TRUE(drawn(DrawKind::Button, b)) << b;
    auto* state = screens.options->GetComponent<OptionState>();
    ASSERT_TRUE(state->guiSkin0);
    EXPECT_TRUE(state->guiSkin0->button.normal.background) << "buttons are drawn with the skin's picture";
    EXPECT_TRUE(state->guiSkin0->button.font) << "the font set was put on the skin";

    ASSERT_TRUE(click("Graphics"));
    const int level = QualitySettings::GetQualityLevel(app);
    EXPECT_TRUE(drawn(DrawKind::Label, "Graphics Quality: " + QualitySettings::current(app).name));
    ASSERT_TRUE(click("Lower"));
    // Lowering stops at level 0, so a run that starts at the lowest level expects no change here.
    EXPECT_EQ(QualitySettings::GetQualityLevel(app), std::max(0, level - 1));
    ASSERT_TRUE(click("Higher"));
    ASSERT_TRUE(click("Higher"));
    // Two steps up from the lowered level, capped at the last one. With six levels and a start at
    // 5, Lower gives 4 and the two clicks give min(5, 6) = 5; with a start at 0 the result is 2.
    EXPECT_EQ(QualitySettings::GetQualityLevel(app),
              std::min(static_cast<int>(QualitySettings::levels().size()) - 1, std::max(0, level - 1) + 2));
    EXPECT_TRUE(drawn(DrawKind::Label, "Graphics Quality: " + QualitySettings::current(app).name));

    ASSERT_TRUE(click("Audio"));
    EXPECT_TRUE(drawn(DrawKind::Label, "Volume: 100 %"));
    const DrawEntry* slider = nullptr;
    // A slider is found by its kind alone, as it has no text to search for here.
    for (const DrawEntry& e : app.gui().drawList())
        if (e.kind == DrawKind::Slider) slider = &e;
    ASSERT_TRUE(slider);
    // A click a quarter along the track sets about 25 %.
    const Rect track = slider->screenRect;
    app.input().click({track.x + track.width * 0.25f, track.center().y});
    app.frame(kDt);
    app.frame(kDt);
    // The fallback of 1 lies outside the range checked below, so a volume that was never stored
    // fails the test.
    const float stored = app.plainStore().GetFloat("AudioVolume", 1);
    EXPECT_GT(stored, 0.1f);
    EXPECT_LT(stored, 0.4f);
    EXPECT_FLOAT_EQ(AudioManager::getVolume(app, ChannelGroup::MASTER), stored);
    // The label shows a truncated percentage. The small addition keeps a product just under a
    // whole number from losing one: 24.9999 becomes 25.0009 and prints as 25, not 24.
    EXPECT_TRUE(drawn(DrawKind::Label, "Volume: " + std::to_string(static_cast<int>(stored * 100 + 1e-3f)) + " %"));

    ASSERT_TRUE(click("Input"));
    EXPECT_TRUE(drawn(DrawKind::Box, "Input Menu"));
    EXPECT_TRUE(drawn(DrawKind::Label, "Left mouse button: fire"));

    expectBackToMenu(screens.options, "Main Menu");
}

TEST_F(Screens, TheGraphicsPageSetsTheWindowTheFrameCapVsyncAndTheViewAtOnce) {
    show(screens.options);
    ASSERT_TRUE(click("Graphics"));
    EXPECT_TRUE(drawn(DrawKind::Label, "1280 x 720"));
    ASSERT_TRUE(click(">"));
    EXPECT_EQ(app.screen().width, 1366) << "the next size is applied at once";
    EXPECT_EQ(app.plainStore().GetInt(DesktopSettings::kWindowWidthKey), 1366) << "and stored";
    ASSERT_TRUE(click("<"));
    // The first step back goes from 1366 to 1280, the second to 1024.
    ASSERT_TRUE(click("<"));
    EXPECT_EQ(app.screen().width, 1024);
    // These buttons are labelled with the current state, not the action: clicking "Windowed" turns
    // full screen on, and "Full screen" turns it off. The frame cap and vsync buttons below work
    // alike.
    ASSERT_TRUE(click("Windowed"));
    EXPECT_TRUE(app.screen().fullScreen);
    EXPECT_EQ(app.plainStore().GetInt(DesktopSettings::kFullScreenKey), 1);
    // The window was 1024 wide when full screen began, so this step moves the remembered size to
    // 1280. It is read through windowedSize(), as the screen itself is not in a window now.
    ASSERT_TRUE(click(">")) << "in full screen the size is the window's for later";
    EXPECT_EQ(ScreenSettings::windowedSize(app).width, 1280);
    ASSERT_TRUE(click("Full screen"));
    EXPECT_FALSE(app.screen().fullScreen);
    EXPECT_EQ(app.screen().width, 1280) << "leaving full screen takes the chosen size";

    ASSERT_TRUE(click("60 FPS"));
    EXPECT_EQ(app.plainStore().GetInt(DesktopSettings::kFrameCapKey), 120);
    // A cap of 120 frames a second means an interval of about 8.33 ms.
    EXPECT_DOUBLE_EQ(DesktopSettings::frameInterval(app), 1.0 / 120);
    ASSERT_TRUE(click("OFF"));
    EXPECT_EQ(app.plainStore().GetInt(DesktopSettings::kVsyncKey), 1);
    EXPECT_TRUE(drawn(DrawKind::Button, "ON"));

    const DrawEntry* slider = nullptr;
    for (const DrawEntry& e : app.gui().drawList())
        if (e.kind == DrawKind::Slider) slider = &e;
    ASSERT_TRUE(slider);
    // The thumb is drawn with the skin's orange picture, not the built-in grey bar.
    EXPECT_TRUE(slider->thumbBackground.valid());
    // One pixel inside the right edge keeps the click on the slider while pushing the value close
    // to its top.
    app.input().click({slider->screenRect.xMax() - 1, slider->screenRect.center().y});
    app.frame(kDt);
    app.frame(kDt);
    EXPECT_GT(DesktopSettings::playerFieldOfView(app), 95.0f);
    EXPECT_GT(app.plainStore().GetFloat(DesktopSettings::kFieldOfViewKey, 0), 95.0f);
}

TEST_F(Screens, TheControlsPageBindsTheNextKeyCancelsOnEscapeRefusesMenuKeysAndResets) {
    show(screens.options);
    ASSERT_TRUE(click("Controls"));
    const DrawEntry* page = drawn(DrawKind::Box, "Controls");
    ASSERT_TRUE(page);
    // The two columns of keys sit in the page with the same margin on either side.
    float first = page->screenRect.xMax(), last = page->screenRect.x;
    // Only buttons below the page's top and not left of it are measured, which leaves out those
    // outside the page. The two bounds start at the opposite edges, so the first match replaces
    // both. For a page from 300 to 900 with keys from 320 to 880, each margin is 20.
    for (const DrawEntry& e : app.gui().drawList())
        if (e.kind == DrawKind::Button && e.screenRect.x >= page->screenRect.x && e.screenRect.y > page->screenRect.y) {
            first = std::min(first, e.screenRect.x);
            last = std::max(last, e.screenRect.xMax());
        }
    EXPECT_GT(page->screenRect.xMax() - last, 4.0f) << "the right column touches the page's edge";
    EXPECT_NEAR(first - page->screenRect.x, page->screenRect.xMax() - last, 2.0f);
    ASSERT_TRUE(click("Fire: G"));
    EXPECT_TRUE(drawn(DrawKind::Button, "Fire: ..."));
    EXPECT_TRUE(app.input().focusHeld()) << "the key goes to the page, not the game";
    app.input().tap(KeyCode::K);
    app.frame(kDt);
    app.frame(kDt);
    EXPECT_TRUE(drawn(DrawKind::Button, "Fire: K"));
    // Bindings are looked up by the default key: asking for G now yields K, so code that asks for
    // G follows the player's choice.
    EXPECT_EQ(app.input().bindings().key(KeyCode::G), KeyCode::K);
    EXPECT_EQ(app.plainStore().GetInt("KeyFire"), static_cast<int>(KeyCode::K));

    ASSERT_TRUE(click("Jump: Space"));
    app.input().tap(KeyCode::Escape);
    app.frame(kDt);
    app.frame(kDt);
    EXPECT_TRUE(drawn(DrawKind::Button, "Jump: Space")) << "Escape leaves the key as it was";

    ASSERT_TRUE(click("Aim: Z"));
    app.input().tap(KeyCode::UpArrow);
    app.frame(kDt);
    app.frame(kDt);
    EXPECT_TRUE(drawn(DrawKind::Label, "Up Arrow cannot be bound"));
    // The old label is back in place of "...", so a refused key also ends the wait for input.
    EXPECT_TRUE(drawn(DrawKind::Button, "Aim: Z"));

    ASSERT_TRUE(click("Reload: R"));
    app.input().press(KeyCode::Mouse2);  // the wheel's button
    app.frame(kDt);
    app.input().release(KeyCode::Mouse2);
    app.frame(kDt);
    // Key codes count mouse buttons from 0 and the label counts from 1, so Mouse2 reads as "Mouse
    // 3".
    EXPECT_TRUE(drawn(DrawKind::Button, "Reload: Mouse 3"));

    // Fire and Reload are both changed by now, so isDefault() below needs more than one binding
    // restored. The stored code must return to G as well.
    ASSERT_TRUE(click("Reset keys"));
    EXPECT_TRUE(drawn(DrawKind::Button, "Fire: G"));
    EXPECT_TRUE(app.input().bindings().isDefault());
    EXPECT_EQ(app.plainStore().GetInt("KeyFire"), static_cast<int>(KeyCode::G));
}

TEST_F(Screens, CreditsCycleThroughTheirEntriesAndLeaveToTheMenu) {
    show(screens.credits);
    const DrawEntry* panel = drawn(DrawKind::Box, "Credits");
    ASSERT_TRUE(panel);
    // The entry sits inside the panel, above its buttons; it used to float beside it.
    for (const char* text : {"Developer", "Quellstone"}) {
        const DrawEntry* e = drawn(DrawKind::Label, text);
        ASSERT_TRUE(e) << text;
        // Two opposite corners are enough to place a rectangle inside the panel. The far one is
        // taken a pixel in, so that an entry flush with the edge still counts.
        EXPECT_TRUE(panel->screenRect.Contains(e->screenRect.position()) &&
                    panel->screenRect.Contains(Vector2(e->screenRect.xMax() - 1, e->screenRect.yMax() - 1)))
            << text;
        EXPECT_LT(e->screenRect.yMax(), drawn(DrawKind::Button, "More Games")->screenRect.y) << text;
    }
    EXPECT_TRUE(drawn(DrawKind::Button, "More Games"));
    // "Developer" was on show at the start, so having it last checks that the cycle wraps round.
    const std::vector<std::string> jobs = {"Game Design", "Art and Sound", "Special Thanks", "Developer"};
    for (const std::string& job : jobs) {
        // Runs a little over 2.5 seconds for each entry. The two extra frames cover the fraction
        // lost in the cast and carry the clock past the change; at a step of 1/60 s this is about
        // 152 frames.
        app.frames(static_cast<int>(2.5f / kDt) + 2, kDt);
        EXPECT_TRUE(drawn(DrawKind::Label, job)) << job;
    }
    expectBackToMenu(screens.credits, "Main Menu");
}

TEST_F(Screens, StageButtonsLoadTheirBuildIndexOnceUnlocked) {
    int highest = 1;
    for (const MapDefinition& m : builtInMaps()) highest = std::max(highest, m.buildIndex);
    // Values that differ from the 0 and 1 expected later, so the checks after the click show that
    // picking a level resets both.
    app.plainStore().SetInt(StageSelect::kStartSpawnerKey, 4);
    app.plainStore().SetInt(StageSelect::kStartRoundKey, 7);
    show(screens.stageSelect);
    EXPECT_TRUE(drawn(DrawKind::Box, "Level Select"));
    for (int n = 1; n <= highest; ++n) {
        const DrawEntry* b = drawn(DrawKind::Button, "Level " + std::to_string(n));
        ASSERT_TRUE(b) << n;
        EXPECT_EQ(b->enabled, n == 1) << "only level 1 is open on a fresh profile";
    }
    EXPECT_FALSE(drawn(DrawKind::Button, "Level " + std::to_string(highest + 1)));
    EXPECT_FALSE(click("Level 2")) << "a locked level's button does nothing";

    ASSERT_TRUE(click("Level 1"));
    EXPECT_EQ(app.sceneBuildIndex(), 1);
    // With -1 as the fallback, a missing key cannot pass for a reset one.
    EXPECT_EQ(app.plainStore().GetInt(StageSelect::kStartSpawnerKey, -1), 0);
    EXPECT_EQ(app.plainStore().GetInt(StageSelect::kStartRoundKey, -1), 1);

    // With every level open, the last one loads the highest map's index.
    app.plainStore().SetInt(StageSelect::kMaxLevelKey, highest);
    // The click above left the menu scene, so it is loaded again. That also builds the
    // stage-select screen anew after the unlock was stored.
    app.LoadSceneNow(0);
    show(screens.stageSelect);
    ASSERT_TRUE(click("Level " + std::to_string(highest)));
    EXPECT_EQ(app.sceneBuildIndex(), highest);

    app.LoadSceneNow(0);
    show(screens.stageSelect);
    expectBackToMenu(screens.stageSelect, "Main Menu");
}

TEST_F(Screens, EveryScreenStaysInsideTheScreenAtBothSizes) {
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
        // The size is set before the load, so the screens are both built and drawn at it.
        app.screen().width = w;
        app.screen().height = h;
        app.LoadSceneNow(0);
        app.frame(kDt);
        struct View {
            GameObject* screen;
            std::vector<std::string> open;  // buttons pressed before checking
        };
        // Filled inside the size loop because the load above has just replaced the screens. The
        // plain options view comes first, while that screen is still on the page it opens with.
        const View views[] = {{screens.options, {}},         {screens.options, {"Graphics"}},
                              {screens.options, {"Audio"}},  {screens.options, {"Input"}},
                              {screens.options, {"Controls"}},
                              {screens.credits, {}},         {screens.stageSelect, {}}};
        for (const View& v : views) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " " + v.screen->name() +
                         (v.open.empty() ? "" : " " + v.open.front()));
            show(v.screen);
            for (const std::string& b : v.open) ASSERT_TRUE(click(b));
            int checked = 0;
            for (const DrawEntry& e : app.gui().drawList()) {
                if (e.kind != DrawKind::Button && e.kind != DrawKind::Label && e.kind != DrawKind::Box) continue;
                ++checked;
                const Rect r = e.screenRect;
                // Half a pixel of slack allows for rounding in scaled layouts: at 1280 wide, a
                // right edge at 1280.4 passes and one at 1281 fails.
                EXPECT_TRUE(r.x >= -0.5f && r.y >= -0.5f && r.xMax() <= w + 0.5f && r.yMax() <= h + 0.5f)
                    << drawKindName(e.kind) << " '" << e.text << "' at " << r.x << "," << r.y << " " << r.width << "x"
                    << r.height;
            }
            // Without this, a view that drew nothing would pass, as the loop would have had
            // nothing to check.
            EXPECT_GT(checked, 3);
            // Closes the view directly instead of through its own button, so that each one starts
            // from the same state.
            v.screen->SetActive(false);
            mainMenu->SetActive(true);
        }
    }
}

}  // namespace
}  // namespace bm::content
