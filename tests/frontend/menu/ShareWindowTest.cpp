// The shared screenshot of a real frame (run under Xvfb): the PNG has the screen's size and the
// pixels the frame showed, GUI included.
#include <gtest/gtest.h>

#include <cstdlib>

#include "frontend/Menuscript.h"
#include "platform/core/GameObject.h"
#include "platform/gui/Gui.h"
#include "platform/kits/Kits.h"
#include "platform/render/Bitmap.h"
#include "platform/render/CachePath.h"
#include "platform/render/Renderer.h"
#include "platform/render/Texture.h"
#include "platform/store/PlainStore.h"
#include "platform/web/ShareSheet.h"
#include "tests/frontend/menu/MenuTestSupport.h"

namespace bm {
namespace {

constexpr int kW = 320, kH = 240;

// Paints the left half of the screen red over the cleared frame.
class HalfRed : public Component {
public:
    std::shared_ptr<Texture> red = Texture::create(4, 4, Color(1, 0, 0, 1));
    void OnGUI() override { gui().DrawTexture(Rect(0, 0, kW / 2, kH), red->ref()); }
};

TEST(ShareWindowTest, SharedPngIsTheDrawnFrame) {
    test::TempDir dir, cache;
    ::setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
    AppOptions o = test::testOptions(dir.path());
    o.headless = false;
    o.screenWidth = kW;
    o.screenHeight = kH;
    App app(o);
    std::string why;
    ASSERT_NE(installRenderer(app, {}, &why), nullptr) << why;
    installKits(app, {});
    ShareSheet::setLaunch(app, false);
    app.plainStore().SetString("GpdrSelected", "Selected");  // no consent dialog, no region window
    app.plainStore().SetInt("SelectedFrom", 0);
    GameObject& root = app.createObject("Menu");
    Menuscript& menu = root.AddComponent<Menuscript>();
    root.AddComponent<HalfRed>();
    app.frame(test::kDt);
    menu.InviteFriends();
    ASSERT_TRUE(test::framesUntil(app, [&] { return app.log().contains("Share result: "); }));

    auto png = Bitmap::readFile(temporaryCachePath() / "brakmoor-shared.png", 4096);
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(png->width, kW);
    EXPECT_EQ(png->height, kH);
    const Color32 left = png->at(kW / 4, kH / 2);
    const Color32 right = png->at(3 * kW / 4, kH / 2);
    EXPECT_GT(left.r, 200);
    EXPECT_LT(left.g, 40);
    EXPECT_LT(right.r, 100);  // the cleared frame, not the red half
    ::unsetenv("XDG_CACHE_HOME");
}

}  // namespace
}  // namespace bm
