// The scenes and templates that registerContent() puts into an App: every map has what the room
// controller, the bots and the players rely on, and a player character built from the template
// walks and fires under injected input.
#include <gtest/gtest.h>

#include <algorithm>

#include "character/CharacterMotor.h"
#include "character/Ladder.h"
#include "character/LadderPlayer.h"
#include "content/Content.h"
#include "content/MapDefinition.h"
#include "content/WeaponTuning.h"
#include "content/templates/PlayerTemplate.h"
#include "frontend/DrawPlayerName.h"
#include "frontend/RoomChat.h"
#include "match/CharacterAnimation.h"
#include "match/PlayerDamage.h"
#include "match/PlayerNetworkController.h"
#include "match/RagdollController.h"
#include "match/RoomMultiplayerMenu.h"
#include "match/WeaponSync.h"
#include "match/KillFeed.h"
#include "platform/anim/Animation.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/gui/ui/Button.h"
#include "platform/input/Input.h"
#include "platform/net/view/NetworkView.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "tests/content/ContentTestApp.h"
#include "tests/fixtures/TestApp.h"
#include "weapons/Bullet.h"
#include "weapons/WeaponItem.h"
#include "weapons/WeaponManager.h"
#include "weapons/WeaponScript.h"

namespace bm::content {
namespace {

// Adds to the content App the helpers the scene tests share. Both searches walk the objects
// through forEachObject, whose callback returns true to go on and false to stop. GoogleTest builds
// a new fixture for each test, so no scene or character carries over from one test to the next.
class ContentScenes : public ContentTestApp {
protected:
    // What choosing a team does to the room menu that opens with the map: it closes, and its
    // focus with it, so the character reads the keys (the menu starts with the first frame).
    void closeTeamChoice() {
        // A map must be loaded by now, because the menu found on the next line is used without a
        // null check. The second frame lets the closed menu take effect before a test presses
        // keys.
        app.frame(0.02f);
        app.FindObjectOfType<RoomMultiplayerMenu>()->isPaused = false;
        app.frame(0.02f);
    }
    // Returns the first object of that name, or null. It reaches inactive objects too, which the
    // tests need for EnableHelper, inactive when a map has just loaded.
    GameObject* findAny(const std::string& name) {
        GameObject* found = nullptr;
        app.forEachObject([&](GameObject& g) {
            if (!found && g.name() == name) found = &g;
            return !found;
        });
        return found;
    }
    // The callback returns true whatever the predicate says, so the walk covers the whole scene
    // instead of ending at the first match.
    int count(const std::function<bool(GameObject&)>& pred) {
        int n = 0;
        app.forEachObject([&](GameObject& g) {
            if (pred(g)) ++n;
            return true;
        });
        return n;
    }
};

TEST_F(ContentScenes, EveryMapAndTheLobbyAreRegisteredByNameAndIndex) {
    const SceneInfo* lobby = app.scenes().find(1);
    ASSERT_TRUE(lobby);
    EXPECT_EQ(lobby->name, "Lobby");
    for (const MapDefinition& m : builtInMaps()) {
        ASSERT_TRUE(app.scenes().find(m.name)) << m.name;
        // Scenes are found by name or by build index. This ties the two together, so a map loaded
        // by either key is the same one the data describes.
        EXPECT_EQ(app.scenes().find(m.name)->buildIndex, m.buildIndex);
    }
    EXPECT_EQ(mapNames().size(), builtInMaps().size());
    // Templates are looked up by name at run time, so a missing one would otherwise show up only
    // when something tries to build it.
    for (const char* t : {kPlayerTeam1, kPlayerTeam2, kRagdoll, kExplosion, kRemoteExplosion, kRemoteGrenade})
        EXPECT_TRUE(app.templates().has(t)) << t;
    // A weapon added to the data needs its bullet template registered under shotTemplate() as
    // well.
    for (const WeaponTuning& w : builtInWeapons()) EXPECT_TRUE(app.templates().has(w.shotTemplate())) << w.name;
    // Bullets look the impact mark up by the hit surface's tag.
    for (const std::string& s : surfaceTags()) EXPECT_TRUE(app.templates().has(s)) << s;
}

TEST_F(ContentScenes, AMapCarriesTheRoomObjectSwitchTeamScreenSpawnsLaddersAndPickups) {
    for (const MapDefinition& m : builtInMaps()) {
        SCOPED_TRACE(m.name);
        app.LoadSceneNow(m.name);
        GameObject* room = app.FindWithTag("Network");
        ASSERT_TRUE(room);
        EXPECT_TRUE(room->GetComponent<NetworkView>());
        auto* rmm = room->GetComponent<RoomMultiplayerMenu>();
        ASSERT_TRUE(rmm);
        EXPECT_TRUE(room->GetComponent<KillFeed>());
        EXPECT_TRUE(room->GetComponent<RoomChat>());
        // The menu holds template names and not objects, so they have to be the same constants the
        // templates were registered under.
        EXPECT_EQ(rmm->playerPrefab, kPlayerTeam1);
        EXPECT_EQ(rmm->team2PlayerPrefab, kPlayerTeam2);
        EXPECT_EQ(rmm->team_1.spawnPoints.size(), m.team1Spawns.size());
        EXPECT_EQ(rmm->team_2.spawnPoints.size(), m.team2Spawns.size());
        ASSERT_TRUE(rmm->roomCamera);
        EXPECT_TRUE(rmm->roomCamera->GetComponent<Camera>());
        // The list holds pointers to the menu's own references, so the checks look at the fields
        // themselves without copying them. The three buttons exist in every map, hidden, and must
        // sit below the menu's canvas.
        for (const Ref<GameObject>* b : {&rmm->TeamBlue, &rmm->TeamRed, &rmm->JoinDeathmatch}) {
            ASSERT_TRUE(*b);
            EXPECT_TRUE((*b)->GetComponent<Button>());
            EXPECT_FALSE((*b)->activeSelf()) << "the controller shows the buttons of the room's mode";
            EXPECT_TRUE((*b)->transform().IsChildOf(rmm->Canvas->transform()));
        }
        GameObject* helper = findAny("EnableHelper");
        ASSERT_TRUE(helper);
        EXPECT_EQ(helper->tag(), "EnableHelper");
        // It starts inactive; the tests below that walk or climb switch it on by hand, as a spawn
        // would.
        EXPECT_FALSE(helper->activeSelf());
        EXPECT_EQ(count([](GameObject& g) { return g.GetComponent<Ladder>() != nullptr; }),
                  static_cast<int>(m.ladders.size()));
        EXPECT_EQ(count([](GameObject& g) { return g.GetComponent<WeaponItem>() != nullptr; }),
                  static_cast<int>(m.pickups.size()));
        const auto& tags = surfaceTags();
        // Strictly more tagged objects than boxes are needed, so something besides the boxes must
        // carry a surface tag. With ten boxes, ten tagged objects fail and eleven pass.
        EXPECT_GT(count([&](GameObject& g) { return std::find(tags.begin(), tags.end(), g.tag()) != tags.end(); }),
                  static_cast<int>(m.boxes.size()));
    }
}

TEST_F(ContentScenes, ThePlayerTemplateCarriesTheWholeCharacter) {
    app.LoadSceneNow(builtInMaps().front().name);
    for (const char* name : {kPlayerTeam1, kPlayerTeam2}) {
        SCOPED_TRACE(name);
        GameObject* p = app.InstantiateTemplate(name, Vector3(0, 1.1f, 0));
        ASSERT_TRUE(p);
        EXPECT_TRUE(p->GetComponent<NetworkView>());
        auto* pnc = p->GetComponent<PlayerNetworkController>();
        ASSERT_TRUE(pnc);
        EXPECT_TRUE(p->GetComponent<CharacterMotor>());
        EXPECT_TRUE(p->GetComponent<DrawPlayerName>());
        auto* damage = p->GetComponent<PlayerDamage>();
        ASSERT_TRUE(damage);
        // Both start at zero, so a character without a box named "Head" leaves head at 0 and fails
        // the comparison, just as one whose head is worth no more than its body does.
        float head = 0, most = 0;
        for (const HitBoxes& h : damage->hitBoxes) {
            if (h.box && h.box->gameObject().name() == "Head") head = h.damage;
            else most = std::max(most, h.damage);
        }
        EXPECT_GT(head, most) << "a head shot deals more";
        // The damage component keeps the ragdoll as a template name, which has to be registered
        // for a death to build it.
        EXPECT_TRUE(app.templates().has(damage->ragdoll));

        // One first-person weapon per data entry, tuned from the data, and a model per weapon name.
        std::vector<WeaponScript*> weapons = p->GetComponentsInChildren<WeaponScript>(true);
        // Equal counts together with a match by name for each entry pair the weapons with the data
        // one to one, provided the names in the data are unique.
        ASSERT_EQ(weapons.size(), builtInWeapons().size());
        for (const WeaponTuning& t : builtInWeapons()) {
            auto it = std::find_if(weapons.begin(), weapons.end(), [&](WeaponScript* w) { return w->weaponName == t.name; });
            ASSERT_NE(it, weapons.end()) << t.name;
            EXPECT_EQ((*it)->kind, t.kind);
            // The fire rate and the bullet are read from the machineGun settings, so they are
            // compared for machine guns; for the other kinds this loop checks the kind and the
            // model.
            if (t.kind == WeaponKind::MACHINE_GUN) {
                EXPECT_FLOAT_EQ((*it)->machineGun.fireRate, t.fireRate);
                EXPECT_EQ((*it)->machineGun.bullet, t.shotTemplate());
            }
            ASSERT_TRUE(pnc->thirdPersonWeapons);
            // The model other players see is found by the weapon's name, so the child under
            // thirdPersonWeapons must be named exactly as in the data.
            Transform* model = pnc->thirdPersonWeapons->transform().Find(t.name);
            ASSERT_TRUE(model) << t.name;
            EXPECT_TRUE(model->gameObject().GetComponent<WeaponSync>());
        }
        // A clip for every entry of the clip set, known to the model's clip player.
        ASSERT_TRUE(pnc->characterAnimation);
        const animations& set = pnc->characterAnimation->Animations;
        Animation* clips = pnc->clipPlayer();
        ASSERT_TRUE(clips);
        // Each reference is asserted before its name is read, then that name must be a state of
        // the clip player. A clip added to the set has to be added to this list too, or it goes
        // unchecked.
        for (const auto* c : {&set.jumpPose, &set.stayIdle, &set.crouchIdle, &set.proneIdle, &set.walkFront, &set.walkBack,
                              &set.walkLeft, &set.walkRight, &set.runFront, &set.crouchFront, &set.crouchLeft,
                              &set.crouchRight, &set.crouchBack, &set.proneFront, &set.proneLeft, &set.proneRight,
                              &set.proneBack, &set.pistolIdle, &set.knifeIdle, &set.gunIdle}) {
            ASSERT_TRUE(*c);
            EXPECT_TRUE(clips->state((*c)->name())) << (*c)->name();
        }
        EXPECT_FALSE(pnc->remoteObjectsToDeactivate.empty());
        EXPECT_FALSE(pnc->remoteScriptsToDeactivate.empty());
        EXPECT_FALSE(pnc->localObjectsToDeactivate.empty());
        // The first character is removed, and a frame run, before the next is built at the same
        // spot, so the two do not stand inside each other.
        app.Destroy(*p);
        app.frame(0.02f);
    }
    GameObject* ragdoll = app.InstantiateTemplate(kRagdoll);
    ASSERT_TRUE(ragdoll);
    auto* rc = ragdoll->GetComponent<RagdollController>();
    ASSERT_TRUE(rc);
    ASSERT_TRUE(rc->cam);
    EXPECT_TRUE(rc->cam->GetComponent<Camera>());
    EXPECT_GE(rc->timer, 1);
    // One rigidbody carries several colliders, so the parts move together; a second body would let
    // them come apart.
    EXPECT_EQ(ragdoll->GetComponentsInChildren<Rigidbody>().size(), 1u) << "one body that falls as a whole";
    EXPECT_GE(ragdoll->GetComponentsInChildren<Collider>().size(), 3u);
}

TEST_F(ContentScenes, ACharacterFromTheTemplateWalksAndFiresUnderInjectedInput) {
    app.LoadSceneNow(builtInMaps().front().name);
    findAny("EnableHelper")->SetActive(true);  // what a spawn does
    closeTeamChoice();
    // The character starts 1.1 above the floor's height, and the 30 frames, 0.6 seconds, let it
    // come to rest so that the fall does not mix with the walk measured next.
    GameObject* p = app.InstantiateTemplate(kPlayerTeam1, Vector3(-30, 1.1f, -30));
    ASSERT_TRUE(p);
    app.frames(30, 0.02f);  // settle on the floor
    const Vector3 before = p->transform().position();
    app.input().press(KeyCode::W);
    // Fifty frames of 0.02 are one second, so more than 2 along z means an average speed above 2
    // units a second.
    app.frames(50, 0.02f);
    app.input().release(KeyCode::W);
    const Vector3 moved = p->transform().position() - before;
    EXPECT_GT(moved.z, 2.0f) << "forward is +z for a character facing the default way";

    WeaponManager* manager = p->GetComponentInChildren<WeaponManager>();
    ASSERT_TRUE(manager);
    ASSERT_TRUE(manager->SelectedWeapon);
    // The rest of the test reads machineGun.bulletsLeft, so it relies on the first starting weapon
    // being a machine gun.
    EXPECT_EQ(manager->SelectedWeapon->weaponName, startingWeapons()[0]);
    const int loaded = manager->SelectedWeapon->machineGun.bulletsLeft;
    app.input().press(KeyCode::G);
    app.frames(10, 0.02f);
    app.input().release(KeyCode::G);
    app.frame(0.02f);
    // The fire rate decides how many rounds leave in the 0.2 seconds that G is held, so the test
    // asks for fewer rounds and not for an exact number.
    EXPECT_LT(manager->SelectedWeapon->machineGun.bulletsLeft, loaded);
}

TEST_F(ContentScenes, EveryLadderOfEveryMapCanBeClimbed) {
    for (const MapDefinition& m : builtInMaps()) {
        for (const MapLadder& l : m.ladders) {
            SCOPED_TRACE(m.name + " ladder at x " + std::to_string(l.foot.x) + ", z " + std::to_string(l.foot.z));
            // The map is loaded anew for each ladder, so a climb starts without the character or
            // the switched objects of the one before.
            app.LoadSceneNow(m.name);
            // What a spawn does: controls on, the overview camera off (the climber's own view
            // decides whether forward climbs up or down).
            findAny("EnableHelper")->SetActive(true);
            findAny("RoomCamera")->SetActive(false);
            closeTeamChoice();
            const Quaternion facing = Quaternion::Euler(0, l.yaw, 0);
            // The character starts two units in front of the foot, looking at the ladder. With yaw
            // 0 and a foot at (5, 0, 5), forward is (0, 0, 1) and the start is (5, 1.1, 3), so
            // holding W walks it straight in.
            GameObject* p = app.InstantiateTemplate(kPlayerTeam1, l.foot - facing * Vector3::forward() * 2.0f + Vector3(0, 1.1f, 0),
                                                    facing);
            ASSERT_TRUE(p);
            app.frames(10, 0.02f);
            const float start = p->transform().position().y;
            float highest = start;
            bool latched = false;
            app.input().press(KeyCode::W);
            // Up to five seconds of walking and climbing. The highest point and the latch are
            // gathered frame by frame, because the character may have left the ladder, or come
            // down again, by the last frame.
            for (int i = 0; i < 250; ++i) {
                app.frame(0.02f);
                highest = std::max(highest, p->transform().position().y);
                latched = latched || p->GetComponent<LadderPlayer>()->latchedToLadder;
            }
            app.input().release(KeyCode::W);
            EXPECT_TRUE(latched);
            // The needed climb grows with the ladder but stops at 2: a ladder of height 3 asks for
            // 1.8, one of height 5 would give 3 and so asks for 2.
            EXPECT_GT(highest - start, std::min(2.0f, l.height * 0.6f));
        }
    }
}

}  // namespace
}  // namespace bm::content
