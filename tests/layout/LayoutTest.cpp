// Every screen at 800 x 600, 1280 x 720, 1920 x 1080, 2560 x 1080 and 3840 x 2160 in the real window
// (the first launch and its server-region window, the menu and its panels, the leaderboard and dialogs, the settings screens, the lobby, cases,
// inventory and workshop; in a match the team choice, the HUD with the kill feed and the chat, and
// the room menu): each text lies inside its control and the screen, no two texts and no two buttons
// lie on one another, wrapped text breaks only between words, and every text has a contrast of at
// least 4.5:1 (WCAG AA) against the pixels drawn behind it. One App visits every screen once per
// size; the 1280 x 720 pictures are kept (the README's come from there).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

#include "content/Content.h"
#include "content/bots/Bot.h"
#include "content/scenes/MapScene.h"
#include "platform/core/GameObject.h"
#include "frontend/Navigation.h"
#include "platform/gui/Font.h"
#include "platform/gui/ui/Canvas.h"
#include "platform/render/DrawListRenderer.h"
#include "platform/render/ScreenCapture.h"
#include "platform/render/ScreenSettings.h"
#include "tests/content/window/PlayThrough.h"

namespace bm::test {
namespace {

std::string artefactsDir() {
    const char* dir = std::getenv("BM_SCREENSHOTS_DIR");
    return dir && *dir ? dir : "screenshots";
}

float channel(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
float luminance(Color32 c) {
    return 0.2126f * channel(c.r / 255.0f) + 0.7152f * channel(c.g / 255.0f) + 0.0722f * channel(c.b / 255.0f);
}
float contrast(float a, float b) { return (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f); }

// The contrast of the text drawn in `r`: the rectangle's commonest colour is the background, the
// pixel farthest from it in luminance the core of a glyph's stroke.
float renderedContrast(const Bitmap& shot, Rect r) {
    const int x0 = std::max(0, static_cast<int>(r.x)), y0 = std::max(0, static_cast<int>(r.y));
    const int x1 = std::min(shot.width, static_cast<int>(std::ceil(r.xMax())));
    const int y1 = std::min(shot.height, static_cast<int>(std::ceil(r.yMax())));
    std::map<int, int> counts;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            Color32 c = shot.at(x, y);
            ++counts[(c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3)];
        }
    if (counts.empty()) return 21.0f;
    const int bgKey = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    const Color32 bg(static_cast<std::uint8_t>((bgKey >> 10 & 31) << 3 | 4), static_cast<std::uint8_t>((bgKey >> 5 & 31) << 3 | 4),
                     static_cast<std::uint8_t>((bgKey & 31) << 3 | 4), 255);
    const float lb = luminance(bg);
    float best = 1.0f;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) best = std::max(best, contrast(lb, luminance(shot.at(x, y))));
    return best;
}

bool overlaps(Rect a, Rect b, float margin) {
    return a.x + margin < b.xMax() && b.x + margin < a.xMax() && a.y + margin < b.yMax() && b.y + margin < a.yMax();
}
bool inside(Rect inner, Rect outer, float tolerance) {
    return inner.x >= outer.x - tolerance && inner.y >= outer.y - tolerance && inner.xMax() <= outer.xMax() + tolerance &&
           inner.yMax() <= outer.yMax() + tolerance;
}
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

struct Placed {
    const DrawEntry* entry;
    Rect rect;  // one line of its text
};

// The faults of one screen as drawn (its draw list and its picture), one line each.
std::vector<std::string> faultsOf(const DrawList& list, const Bitmap& shot, const Font& regular, const Font& bold, int W, int H) {
    std::vector<std::string> faults;
    std::vector<Placed> texts;
    const std::vector<DrawEntry>& entries = list.entries;
    // A text is hidden when a later, nearly opaque picture or panel covers it (the dim behind a
    // dialog, a window over the menu); hidden texts are not on screen for the player, so they are
    // not checked. Whether a window truly hides what lies behind it is checked on its pixels below.
    auto hidden = [&](std::size_t i, Rect r) {
        for (std::size_t j = i + 1; j < entries.size(); ++j) {
            const DrawEntry& c = entries[j];
            if (c.kind == DrawKind::Window && c.windowId != entries[i].windowId && inside(r, c.screenRect, 0.5f)) return true;
            if (!c.text.empty() || (c.kind != DrawKind::Texture && c.kind != DrawKind::Box)) continue;
            const bool picture = c.kind == DrawKind::Texture || c.background.valid() || c.styleName == "solid";
            const float alpha = c.kind == DrawKind::Texture ? c.textColor.a : c.backgroundTint.a;
            if (picture && alpha >= 0.6f && inside(r, c.screenRect, 0.5f)) return true;
        }
        return false;
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const DrawEntry& e = entries[i];
        if (e.text.empty() || e.textColor.a < 0.1f) continue;
        if (e.kind != DrawKind::Label && e.kind != DrawKind::Button && e.kind != DrawKind::Box &&
            e.kind != DrawKind::TextField && e.kind != DrawKind::Window)
            continue;
        const Font& font = (e.fontStyle == FontStyle::Bold || e.fontStyle == FontStyle::BoldAndItalic) ? bold : regular;
        const DrawListRenderer::TextLayout layout = DrawListRenderer::layoutText(e, font);
        const std::string what = std::string(drawKindName(e.kind)) + " \"" + e.text + "\"";
        const std::vector<std::string> all = words(e.text);
        // A dialog's text grows with the screen: at least a hundredth of its height (7 pixels at
        // 720 lines, 22 at 2160).
        if (e.windowId >= 0 && layout.pixelSize * 100 < H && !layout.lines.empty() && !hidden(i, layout.lines.front().rect))
            faults.push_back(what + " is " + std::to_string(layout.pixelSize) + " pixels high");
        for (const DrawListRenderer::TextLine& line : layout.lines) {
            if (line.text.empty()) continue;
            Rect r = line.rect;
            if (e.clipped) {
                // Text scrolled out of a scroll view is not on screen.
                if (!overlaps(r, e.clipRect, 0.0f)) continue;
            }
            if (hidden(i, r)) continue;
            if (!inside(r, Rect(0, 0, static_cast<float>(W), static_cast<float>(H)), 1.0f))
                faults.push_back(what + " leaves the screen");
            else if (e.clipped && !inside(r, e.clipRect, 1.0f))
                faults.push_back(what + " is cut by its view");
            else if (r.x < layout.area.x - 2.0f || r.xMax() > layout.area.xMax() + 2.0f)
                faults.push_back(what + " is wider than its control");
            if (e.wordWrap && layout.lines.size() > 1)
                for (const std::string& w : words(line.text))
                    if (std::find(all.begin(), all.end(), w) == all.end()) faults.push_back(what + " wraps inside a word");
            // Disabled controls are drawn faded on purpose; the contrast rule leaves out inactive ones.
            const float c = e.enabled ? renderedContrast(shot, r) : 21.0f;
            if (c < 4.5f) {
                char buf[64];
                std::snprintf(buf, sizeof buf, " has a contrast of %.2f:1", static_cast<double>(c));
                faults.push_back(what + buf);
            }
            texts.push_back({&e, r});
        }
    }
    // What a window covers is under it, not beside it: a window's controls overlapping what lies
    // behind the window are no fault (the window's own pixels are checked below).
    auto layered = [](const DrawEntry& a, const DrawEntry& b) { return a.windowId != b.windowId; };
    for (std::size_t a = 0; a < texts.size(); ++a)
        for (std::size_t b = a + 1; b < texts.size(); ++b)
            if (texts[a].entry != texts[b].entry && !layered(*texts[a].entry, *texts[b].entry) &&
                overlaps(texts[a].rect, texts[b].rect, 2.0f))
                faults.push_back("\"" + texts[a].entry->text + "\" lies on \"" + texts[b].entry->text + "\"");
    // Buttons side by side, never on one another.
    std::vector<std::pair<std::size_t, Rect>> buttons;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].kind == DrawKind::Button && !hidden(i, entries[i].screenRect)) buttons.push_back({i, entries[i].screenRect});
    for (std::size_t a = 0; a < buttons.size(); ++a)
        for (std::size_t b = a + 1; b < buttons.size(); ++b)
            if (!layered(entries[buttons[a].first], entries[buttons[b].first]) && overlaps(buttons[a].second, buttons[b].second, 2.0f))
                faults.push_back("button \"" + entries[buttons[a].first].text + "\" lies on button \"" +
                                 entries[buttons[b].first].text + "\"");
    // A window is a solid panel: between its own controls it shows one colour, nothing of what lies
    // behind it.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const DrawEntry& w = entries[i];
        if (w.kind != DrawKind::Window) continue;
        const Rect r = w.screenRect;
        std::vector<Rect> own;  // its controls and title, widened by their edges' blur
        auto widened = [](Rect c) { return Rect(c.x - 3, c.y - 3, c.width + 6, c.height + 6); };
        for (std::size_t j = i + 1; j < entries.size(); ++j)
            if (entries[j].windowId == w.windowId || overlaps(entries[j].screenRect, r, 0.0f)) own.push_back(widened(entries[j].screenRect));
        for (const DrawListRenderer::TextLine& line : DrawListRenderer::layoutText(w, bold).lines)
            if (!line.text.empty()) own.push_back(widened(line.rect));
        std::map<int, int> counts;
        std::vector<Color32> samples;
        for (int y = static_cast<int>(r.y) + 4; y < std::min(H, static_cast<int>(r.yMax()) - 4); y += 2)
            for (int x = static_cast<int>(r.x) + 4; x < std::min(W, static_cast<int>(r.xMax()) - 4); x += 2) {
                const Vector2 at(static_cast<float>(x), static_cast<float>(y));
                if (x < 0 || y < 0 || std::any_of(own.begin(), own.end(), [&](Rect c) { return c.Contains(at); })) continue;
                samples.push_back(shot.at(x, y));
                const Color32 c = samples.back();
                ++counts[c.r << 16 | c.g << 8 | c.b];
            }
        if (samples.empty()) continue;
        const int panel = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
        const std::size_t other = std::count_if(samples.begin(), samples.end(), [&](Color32 c) {
            return std::abs(c.r - (panel >> 16 & 255)) + std::abs(c.g - (panel >> 8 & 255)) + std::abs(c.b - (panel & 255)) > 6;
        });
        if (other * 100 > samples.size())
            faults.push_back("window \"" + w.text + "\" shows what lies behind it (" + std::to_string(other * 100 / samples.size()) +
                             " % of its panel)");
    }
    std::sort(faults.begin(), faults.end());
    faults.erase(std::unique(faults.begin(), faults.end()), faults.end());
    return faults;
}

struct Size {
    int width, height;
};
constexpr Size kSizes[] = {{800, 600}, {1280, 720}, {1920, 1080}, {2560, 1080}, {3840, 2160}};

// One App in the real window; each screen checked is pictured and its faults collected, and the
// test ends by listing them all.
class Layout : public ::testing::Test {
protected:
    Layout() : p(1280, 720, artefactsDir()), app(p.app()), regular(app.gui().defaultFont()) {
        boldFont = Font::load(Font::kDefaultBoldPath);
    }
    void TearDown() override {
        std::string all;
        for (const std::string& r : report) all += r + "\n";
        EXPECT_TRUE(report.empty()) << report.size() << " layout faults:\n" << all;
    }
    void check(const std::string& screen, Size s) {
        p.frames(4);
        const std::string name = "layout-" + screen + "-" + std::to_string(s.width) + "x" + std::to_string(s.height);
        const bool kept = s.width == 1280 || screen.rfind("wm-", 0) == 0;
        Bitmap shot = kept ? p.screenshot(name) : ScreenCapture::CaptureScreenshotAsImage(app);
        ASSERT_EQ(shot.width, s.width) << name;
        ASSERT_EQ(shot.height, s.height) << name;
        for (const std::string& f : faultsOf(p.drawList(), shot, regular, boldFont ? *boldFont : regular, s.width, s.height))
            report.push_back(name + ": " + f);
    }
    void resize(Size s) {
        ScreenSettings::SetResolution(app, s.width, s.height, false);
        p.frames(3);
    }

    PlayThrough p;
    App& app;
    const Font& regular;
    std::shared_ptr<Font> boldFont;
    std::vector<std::string> report;
};

TEST_F(Layout, TheScreensBetweenMatchesAreReadableAndUnclippedAtEverySize) {
    auto load = [&](int index) {
        app.LoadScene(index);
        p.until([&] { return app.sceneBuildIndex() == index; }, 10);
        p.frames(3);
    };

    // The first launch: the advertising consent at every size (the server region follows it).
    app.LoadSceneNow(content::kMenuBuildIndex);
    for (Size s : kSizes) {
        resize(s);
        check("first-launch", s);
    }
    Navigation* nav = app.FindObjectOfType<Navigation>();
    ASSERT_TRUE(nav);
    ASSERT_TRUE(p.clickNamed("ConsentAccept") || p.clickButton("ACCEPT")) << p.drawList().describe();
    // Then the server-region window over the menu.
    ASSERT_TRUE(p.until([&] { return p.drew(DrawKind::Button, "Save"); }, 3));
    for (Size s : kSizes) {
        resize(s);
        check("region", s);
    }
    ASSERT_TRUE(p.waitAndClick("Save"));

    for (Size s : kSizes) {
        SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
        resize(s);
        load(content::kMenuBuildIndex);
        nav = app.FindObjectOfType<Navigation>();
        ASSERT_TRUE(nav);
        check("menu", s);
        nav->StorePanel();
        check("key-shop", s);
        nav->ProfilePanel();
        check("profile", s);
        nav->InventoryPanel();
        check("inventory", s);
        nav->MainPanel();
        p.frames(2);
        ASSERT_TRUE(p.clickNamed("LeaderboardButton"));
        check("leaderboard", s);
        ASSERT_TRUE(p.clickButton("Close"));
        p.frames(2);
        // The settings screens: options with each of its pages, and the credits.
        ASSERT_TRUE(p.clickNamed("OptionsButton"));
        check("options", s);
        for (const char* page : {"Graphics", "Audio", "Input", "Controls"}) {
            ASSERT_TRUE(p.clickButton(page)) << page << "\n" << p.drawList().describe();
            check(std::string("options-") + page, s);
        }
        ASSERT_TRUE(p.clickButton("Main Menu"));
        p.frames(2);
        ASSERT_TRUE(p.clickNamed("CreditsButton"));
        check("credits", s);
        load(content::kMenuBuildIndex);
        p.press(KeyCode::Escape);
        check("exit-dialog", s);
        load(content::kLobbyBuildIndex);
        check("lobby", s);
        load(content::kCaseOpeningBuildIndex);
        check("cases", s);
        load(content::kWorkshopBuildIndex);
        check("workshop", s);
    }
}

// The screens of a match, the same checks at every size: the team choice, the HUD with its kill
// feed and a chat line, and the room menu (Tab). One bots' room is joined once; the window is
// resized around it.
TEST_F(Layout, TheMatchScreensAreReadableAndUnclippedAtEverySize) {
    auto visible = [&](const char* name) {
        GameObject* g = app.Find(name);
        return g && g->activeInHierarchy();
    };

    p.startBots(1, "TDM", 600, /*passive=*/true);
    app.LoadSceneNow(content::kLobbyBuildIndex);
    ASSERT_TRUE(p.until([&] { return !p.botRoom().empty(); }, 60));
    const std::string roomName = p.botRoom();
    ASSERT_TRUE(p.until([&] { return p.drew(DrawKind::Label, roomName); }, 30));
    const DrawEntry* join = content::joinButtonOf(p.drawList(), roomName);
    ASSERT_NE(join, nullptr);
    app.input().click(join->screenRect.center());
    ASSERT_TRUE(p.until([&] { return visible(content::kTeamRedButton); }, 60));
    for (Size s : kSizes) {
        resize(s);
        check("team-choice", s);
    }
    resize(kSizes[1]);
    p.frames(3);
    GameObject* red = app.Find(content::kTeamRedButton);
    ASSERT_TRUE(red);
    Canvas* canvas = red->GetComponentInParent<Canvas>();
    ASSERT_TRUE(canvas);
    app.input().click(canvas->screenRectOf(*red).center());
    ASSERT_TRUE(p.until([&] { return p.drewContaining("HP | "); }, 30));
    p.frames(20);
    for (Size s : kSizes) {
        SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
        resize(s);
        // The HUD with a chat line and the kill feed's lines, then the room menu over it.
        app.input().tap(KeyCode::T);
        p.frames(2);
        app.input().typeText("gg");
        app.input().tap(KeyCode::Return);
        p.frames(2);
        check("hud", s);
        p.press(KeyCode::Tab);
        check("room-menu", s);
        p.press(KeyCode::Tab);
    }
}

// Run under a window manager on a 1920 x 1080 display (its own test entry): the Mode button of the
// Graphics page takes the game to full screen and back, and at each size the window really has,
// the menu and the Graphics page stay readable and unclipped.
TEST_F(Layout, FullScreenUnderAWindowManagerKeepsTheLayoutReadable) {
    app.LoadSceneNow(content::kMenuBuildIndex);
    p.frames(5);
    ASSERT_TRUE(p.clickNamed("ConsentAccept") || p.clickButton("ACCEPT")) << p.drawList().describe();
    ASSERT_TRUE(p.waitAndClick("Save"));
    auto graphicsPage = [&] {
        app.LoadScene(content::kMenuBuildIndex);
        p.until([&] { return app.sceneBuildIndex() == content::kMenuBuildIndex; }, 10);
        p.frames(3);
        ASSERT_TRUE(p.clickNamed("OptionsButton"));
        p.frames(4);
        ASSERT_TRUE(p.clickButton("Graphics")) << p.drawList().describe();
        p.frames(2);
    };
    // The size the window shows now, as the player sees it: the picture and the draw list agree.
    auto checkAtTheWindowsSize = [&](const std::string& name) {
        const Size now{app.screen().width, app.screen().height};
        SCOPED_TRACE(name + " at " + std::to_string(now.width) + " x " + std::to_string(now.height));
        check(name + "-graphics", now);
        ASSERT_TRUE(p.clickButton("Main Menu"));
        p.frames(2);
        check(name + "-menu", now);
    };

    graphicsPage();
    ASSERT_FALSE(ScreenSettings::fullScreen(app));
    const Size windowed{app.screen().width, app.screen().height};
    checkAtTheWindowsSize("wm-windowed");

    graphicsPage();
    ASSERT_TRUE(p.clickButton("Windowed")) << p.drawList().describe();
    ASSERT_TRUE(p.until([&] { return app.screen().width == 1920 && app.screen().height == 1080; }, 5))
        << "full screen fills the display: " << app.screen().width << " x " << app.screen().height;
    EXPECT_TRUE(ScreenSettings::fullScreen(app));
    p.frames(5);
    checkAtTheWindowsSize("wm-full-screen");

    graphicsPage();
    ASSERT_TRUE(p.clickButton("Full screen")) << p.drawList().describe();
    ASSERT_TRUE(p.until([&] { return app.screen().width == windowed.width && app.screen().height == windowed.height; }, 5))
        << "back to the window: " << app.screen().width << " x " << app.screen().height;
    EXPECT_FALSE(ScreenSettings::fullScreen(app));
    p.frames(5);
    checkAtTheWindowsSize("wm-windowed-again");
}

}  // namespace
}  // namespace bm::test
