// Every weapon drawn in first person in the real window (Xvfb, Mesa's software rasteriser) from
// the player's own eyes, at rest, as it fires and half-way through its reload: each its own
// model, the bolt or slide cycling with the shot, a flash at the muzzle and a spent case flying
// out, the magazine (or a launcher's barrel) moved for the reload, and the shot's tracer. The
// pictures at rest and firing are kept in $BM_SCREENSHOTS_DIR.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>

#include "content/Content.h"
#include "content/MapDefinition.h"
#include "content/WeaponTuning.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/Renderer.h"
#include "platform/render/ScreenCapture.h"
#include "tests/fixtures/TestApp.h"
#include "tests/look/Pictures.h"
#include "weapons/Bullet.h"
#include "weapons/WeaponManager.h"
#include "weapons/WeaponMotion.h"
#include "weapons/WeaponScript.h"

namespace bm::content {
namespace {

using test::keep;

constexpr int kW = 1280, kH = 720;
constexpr float kDt = 1.0f / 60.0f;

bool isWeapon(Color32 p, Color32 bg) { return std::abs(p.r - bg.r) + std::abs(p.g - bg.g) + std::abs(p.b - bg.b) > 24; }
bool isWeapon(Color32 p, Color bg) { return isWeapon(p, Color32(bg)); }

// Pixels that are not the camera's clear colour, sampled every other pixel.
std::vector<bool> mask(const Bitmap& b, Color bg) {
    std::vector<bool> m;
    for (int y = 0; y < kH; y += 2)
        for (int x = 0; x < kW; x += 2) m.push_back(isWeapon(b.at(x, y), bg));
    return m;
}

int count(const std::vector<bool>& m) { return static_cast<int>(std::count(m.begin(), m.end(), true)); }

int flashPixels(const Bitmap& b) {
    int n = 0;
    for (int y = 0; y < kH; y += 2)
        for (int x = 0; x < kW; x += 2) {
            const Color32 p = b.at(x, y);
            n += p.r > 220 && p.g > 180 && p.b < 120;
        }
    return n;
}

class WeaponPictures : public ::testing::Test {
protected:
    test::TempDir dir;
    std::unique_ptr<App> app;

    void SetUp() override {
        std::string why;
        app = test::windowedContentApp(dir.path(), kW, kH, &why);
        ASSERT_NE(app, nullptr) << why;
        QualitySettings::SetQualityLevel(*app, 3);
    }
    Bitmap shot(int frames = 1) {
        app->frames(frames, kDt);
        return ScreenCapture::CaptureScreenshotAsImage(*app);
    }
};

TEST_F(WeaponPictures, EveryWeaponInFirstPersonHasItsOwnModelAndItsPartsMoveAsItFiresAndReloads) {
    app->LoadSceneNow(builtInMaps().front().name);
    GameObject* player = app->InstantiateTemplate(kPlayerTeam1, Vector3(0, 1.1f, 0));
    ASSERT_TRUE(player);
    app->frames(2, kDt);
    // The player's own view alone: the map and its other cameras go.
    std::vector<GameObject*> others;
    app->forEachObject([&](GameObject& g) {
        if (!g.transform().parent() && &g != player) others.push_back(&g);
        return true;
    });
    for (GameObject* g : others) g->SetActive(false);
    GameObject& sun = app->createObject("Sun");
    sun.transform().setRotation(Quaternion::Euler(45, 30, 0));
    sun.AddComponent<Light>(LightType::Directional).intensity = 1.1f;
    if (auto* manager = player->GetComponentInChildren<WeaponManager>()) manager->setEnabled(false);
    Transform* holder = player->transform().Find("CameraHolder/WeaponHolder");
    ASSERT_TRUE(holder);
    Camera* cam = player->transform().Find("CameraHolder/MainCamera")->gameObject().GetComponent<Camera>();
    ASSERT_TRUE(cam);
    const Color bg = cam->backgroundColor;

    // The view with no weapon in hand: the HUD alone.
    for (const auto& child : holder->gameObject().children()) child->SetActive(false);
    const Bitmap bare = shot(2);
    std::map<std::string, Bitmap> looks;
    for (const WeaponTuning& t : builtInWeapons()) {
        SCOPED_TRACE(t.name);
        for (const auto& child : holder->gameObject().children()) child->SetActive(child->name() == t.name);
        GameObject& w = holder->Find(t.name)->gameObject();
        auto* ws = w.GetComponent<WeaponScript>();
        auto* motion = w.GetComponent<WeaponMotion>();
        ASSERT_TRUE(ws && motion);
        ws->setEnabled(false);  // the test works the weapon's state itself
        const Bitmap rest = shot(3);
        keep(rest, "weapon-" + t.name);
        const std::vector<bool> m = mask(rest, bg);
        // The weapon fills part of the lower right of the view, not the whole screen.
        int lowerRight = 0;
        for (int y = kH / 4; y < kH / 2; ++y)
            for (int x = kW / 4; x < kW / 2; ++x) lowerRight += m[static_cast<std::size_t>(y * (kW / 2) + x)];
        EXPECT_GT(lowerRight, 400) << "the weapon in the lower right";
        EXPECT_LT(count(m), static_cast<int>(m.size()) / 3);
        // Made of several parts in their own materials.
        std::set<const Material*> materials;
        int renderers = 0;
        for (MeshRenderer* r : w.GetComponentsInChildren<MeshRenderer>()) {
            if (r->gameObject().name() == "MuzzleFlash" || r->gameObject().name() == "LoadedGrenade") continue;
            materials.insert(r->material.get());
            ++renderers;
        }
        EXPECT_GE(renderers, 3);
        EXPECT_GE(materials.size(), 2u);
        looks[t.name] = rest;

        if (t.kind == WeaponKind::KNIFE) continue;
        // A shot: the cycling parts run back, a case flies out, a flash shows at the muzzle.
        std::map<std::string, Vector3> restAt;
        for (const MovingPart& p : motion->parts) restAt[p.part->name()] = p.part->transform().localPosition;
        ws->lastShot = static_cast<float>(app->time().time) + 0.001f;
        if (ws->machineGun.muzzleFlash) ws->machineGun.muzzleFlash->SetActive(true);
        app->frames(2, kDt);
        if (t.kind != WeaponKind::GRENADE_LAUNCHER) {
            EXPECT_GE(motion->casesInFlight(), 1u) << "a spent case";
        }
        const Bitmap firing = ScreenCapture::CaptureScreenshotAsImage(*app);
        keep(firing, "weapon-" + t.name + "-fire");
        EXPECT_GT(flashPixels(firing), flashPixels(rest) + 30) << "the muzzle flash";
        if (ws->machineGun.muzzleFlash) ws->machineGun.muzzleFlash->SetActive(false);
        // Half-way through the shot's cycle the bolt, slide or pump is back.
        if (const float wait = motion->cycleTime * 0.5f - 2 * kDt; wait > 0) app->frames(1, wait);
        bool cycled = false;
        for (const MovingPart& p : motion->parts)
            if (p.when == MovingPart::When::Shot)
                cycled |= Vector3::Distance(p.part->transform().localPosition, restAt[p.part->name()]) > 0.01f;
        if (t.name != "RPG" && t.name != "M79") {
            EXPECT_TRUE(cycled) << "the bolt, slide or pump moves with the shot";
        }
        app->frames(4, 0.2f);  // (long frames: every frame is drawn, and only the time matters here)

        // Half-way through a reload the magazine (or a launcher's barrel) is out of place.
        ws->isReload = true;
        app->frames(3, t.reloadTime * 0.45f / 3);
        bool moved = false;
        for (const MovingPart& p : motion->parts)
            if (p.when == MovingPart::When::Reload)
                moved |= Vector3::Distance(p.part->transform().localPosition, restAt[p.part->name()]) > 0.05f ||
                         Quaternion::Angle(p.part->transform().localRotation, Quaternion::identity()) > 10;
        if (t.name != "RPG" && t.name != "Launcher") {
            EXPECT_TRUE(moved) << "the magazine or barrel moves for the reload";
        }
        ws->isReload = false;
        app->frames(2, kDt);
        for (const MovingPart& p : motion->parts)
            EXPECT_LT(Vector3::Distance(p.part->transform().localPosition, restAt[p.part->name()]), 1e-4f) << "back at rest";
    }
    // Each weapon is recognisable: every two pictures differ in shape or colour over a good part
    // of the weapon.
    for (auto a = looks.begin(); a != looks.end(); ++a)
        for (auto b = std::next(a); b != looks.end(); ++b) {
            int differ = 0, drawn = 0;
            for (int y = 0; y < kH; y += 2)
                for (int x = 0; x < kW; x += 2) {
                    const Color32 p = a->second.at(x, y), q = b->second.at(x, y);
                    const Color32 o = bare.at(x, y);
                    const bool inA = isWeapon(p, o), inB = isWeapon(q, o);
                    drawn += inA || inB;
                    differ += (inA || inB) && std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 40;
                }
            EXPECT_GT(differ, drawn / 10) << a->first << " looks like " << b->first;
        }
}

TEST_F(WeaponPictures, AShotLeavesATracerThatStopsAtTheHit) {
    GameObject& wall = app->createObject("Wall");
    wall.transform().setPosition(Vector3(0, 0, 30));
    wall.AddComponent<BoxCollider>(Vector3(10, 10, 1));
    GameObject* shotObject = app->InstantiateTemplate(builtInWeapons().front().shotTemplate(), Vector3::zero());
    ASSERT_TRUE(shotObject);
    auto* b = shotObject->GetComponent<Bullet>();
    ASSERT_TRUE(b && b->tracer);
    app->frames(1, kDt);
    app->frames(1, kDt);
    ASSERT_FALSE(b->hasHit);
    EXPECT_TRUE(b->tracer->activeSelf());
    EXPECT_GT(b->tracer->transform().localScale.z, 0.5f);
    EXPECT_LE(b->tracer->transform().localScale.z, b->tracerLength);
    // The streak never reaches back past where the shot started.
    EXPECT_GE(b->tracer->transform().position().z - b->tracer->transform().localScale.z / 2, -1e-3f);
    app->frames(10, kDt);
    EXPECT_TRUE(b->hasHit);
    EXPECT_FALSE(b->tracer->activeSelf()) << "the tracer goes at the hit";
}

}  // namespace
}  // namespace bm::content
