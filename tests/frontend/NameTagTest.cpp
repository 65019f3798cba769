// The name tag above a character: where it is drawn for the camera, the bar's colour and size.
#include <gtest/gtest.h>

#include "frontend/DrawPlayerName.h"
#include "match/MatchProtocol.h"
#include "match/PlayerDamage.h"
#include "platform/gui/Gui.h"
#include "platform/render/Camera.h"
#include "tests/fixtures/TestApp.h"

namespace bm {
namespace {

// Puts a character in front of a camera, runs a frame and compares the GUI's draw list with
// rectangles worked out from the camera's own projection. The fixture's place sets position and
// health and then draws, so the lookups of the name and the bar belong after it. Screen points
// count y from the bottom and GUI rectangles from the top, which is why expected heights start
// from H - s.y. This texture reference marks the bar's fill, so that it can be recognised among
// the drawn entries.
constexpr TextureRef kBar{31, 4, 4};

struct NameTag : ::testing::Test {
    test::TempDir dir;
    App app{test::testOptions(dir.path())};
    Camera* cam = nullptr;
    GameObject* soldier = nullptr;
    PlayerDamage* damage = nullptr;

    NameTag() {
        GameObject& c = app.createObject("Camera");
        c.setTag(match::kTagMainCamera);
        cam = &c.AddComponent<Camera>();
        soldier = &app.createObject("Carol");
        damage = &soldier->AddComponent<PlayerDamage>();
        soldier->AddComponent<DrawPlayerName>().hpLine = kBar;
        app.frame(0.02f);
    }
    void place(Vector3 p, float hp, float current) {
        soldier->transform().setPosition(p);
        damage->hp = hp;
        damage->currentHp = current;
        app.frame(0.02f);
    }
    const DrawEntry* name() { return app.gui().drawList().find(DrawKind::Label, "Carol"); }
    // The bar's background (the health component draws its own box too).
    const DrawEntry* bar() {
        // The empty text and the height of 5 tell the bar from other boxes; with no match the
        // result is null, which the test behind the camera relies on.
        for (const DrawEntry* e : app.gui().drawList().findAll(DrawKind::Box))
            if (e->text.empty() && e->rect.height == 5) return e;
        return nullptr;
    }
};

TEST_F(NameTag, TheLiftGrowsWithDistanceUpTo50Pixels) {
    const float H = static_cast<float>(app.screen().height);
    // The lift is 3 pixels per unit of distance: 5 gives 15 and 10 gives 30, while 16.7 would give
    // 50.1 and 40 would give 120, so both stop at 50.
    struct Case {
        float distance;
        float lift;
    } cases[] = {{10, 30}, {5, 15}, {16.7f, 50}, {40, 50}};
    for (const Case& c : cases) {
        place(Vector3(0, 0, c.distance), 100, 100);
        const Vector3 s = cam->WorldToScreenPoint(soldier->transform().position());
        const DrawEntry* label = name();
        ASSERT_TRUE(label) << c.distance;
        EXPECT_NEAR(label->rect.y, H - s.y - 5 - c.lift, 1e-3f) << c.distance;
        EXPECT_NEAR(label->rect.x, s.x - 100, 1e-3f);
        EXPECT_EQ(label->rect.width, 200);
        EXPECT_EQ(label->rect.height, 30);
        EXPECT_EQ(label->color, Color(0.1f, 0.9f, 0.5f, 1));
        EXPECT_EQ(label->alignment, TextAnchor::MiddleCenter);
    }
}

TEST_F(NameTag, NothingIsDrawnBehindTheCamera) {
    // A point behind the camera can still project to screen coordinates, so the tag has to check
    // the side as well.
    place(Vector3(0, 0, -10), 100, 100);
    EXPECT_FALSE(name());
    EXPECT_FALSE(bar());
}

TEST_F(NameTag, BarColourAndRectangles) {
    // The limits belong to the lower colour: 61 is green but 60 is yellow, and 31 is yellow but 30
    // is red.
    struct Case {
        float current;
        Color color;
    } cases[] = {{100, Color::green()}, {61, Color::green()}, {60, Color::yellow()},
                 {31, Color::yellow()}, {30, Color::red()},   {0, Color::red()}};
    for (const Case& c : cases) {
        place(Vector3(0, 0, 10), 100, c.current);
        ASSERT_TRUE(bar());
        EXPECT_EQ(bar()->color, c.color) << c.current;
    }

    place(Vector3(2, 1, 10), 100, 45);
    const float H = static_cast<float>(app.screen().height);
    const Vector3 s = cam->WorldToScreenPoint(soldier->transform().position());
    const DrawEntry* box = bar();
    ASSERT_TRUE(box);
    const DrawEntry* fill = app.gui().drawList().findAll(DrawKind::Texture).front();
    EXPECT_NEAR(box->rect.x, s.x - 50, 1e-3f);
    // The 30 is the lift for depth 10. The straight-line distance to (2, 1, 10) is about 10.25 and
    // would lift by 30.7, so depth along the view is what counts.
    EXPECT_NEAR(box->rect.y, H - s.y + 25 - 30, 1e-3f);
    EXPECT_EQ(box->rect.width, 100);
    EXPECT_EQ(box->rect.height, 5);
    EXPECT_EQ(box->text, "");
    EXPECT_EQ(fill->image, kBar);
    EXPECT_NEAR(fill->rect.x, s.x - 50, 1e-3f);
    // 45 of 100 health fills 45 of the bar's 100 pixels.
    EXPECT_EQ(fill->rect.width, 45);
    EXPECT_EQ(fill->rect.height, 5);
}

TEST_F(NameTag, TheTagFollowsTheObjectsName) {
    place(Vector3(0, 0, 10), 100, 100);
    soldier->setName("Dave");
    app.frame(0.02f);
    app.frame(0.02f);
    EXPECT_TRUE(app.gui().drawList().find(DrawKind::Label, "Dave"));
}

}  // namespace
}  // namespace bm
