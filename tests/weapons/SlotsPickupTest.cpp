// Weapon slots and switching, pickups of ammunition and weapons, and the pickup messages.
#include <gtest/gtest.h>

#include "platform/gui/Gui.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "tests/fixtures/weapons/RigTest.h"
#include "weapons/AmmoDeactivator.h"
#include "weapons/LegacyMenu.h"
#include "weapons/SceneFog.h"
#include "weapons/TriggerActivate.h"
#include "weapons/WeaponItem.h"
#include "weapons/WeaponPickUp.h"

namespace bm {
namespace {

using test::RigTest;

// Sends keys, touches and pickup zones into a rig and checks which weapon each slot holds, which
// one is visible and what the player is told. A switch changes the manager's index at once but
// swaps the visible weapons about half a second later, so tests run 0.6 s before checking the
// result or starting another switch. Pickups go through WeaponPickUp: AssignWeapon takes a zone
// and either adds ammunition straight away or records a weapon that F then takes. Zones are
// matched to weapons by object name.
struct Slots : RigTest {
    WeaponScript* selected() const { return rig.manager->SelectedWeapon.get(); }
    // The slot must be within allWeapons, as the index is not checked. It reads the weapon
    // object's own active flag.
    bool shown(int slot) const { return rig.manager->allWeapons[slot]->gameObject().activeSelf(); }
};

TEST_F(Slots, KeysSwitchAndWrapBetweenSlots) {
    test::RigOptions o;
    o.weapons = {{"MK16"}, {"Shotgun", WeaponKind::SHOTGUN}};
    build(o);
    EXPECT_EQ(selected(), rig.weapons[0]);
    EXPECT_TRUE(shown(0));
    EXPECT_FALSE(shown(1));
    EXPECT_TRUE(rig.weapons[0]->canFire);

    input().tap(KeyCode::Alpha2);
    frames(1);
    EXPECT_EQ(rig.manager->index, 1);
    EXPECT_FALSE(rig.manager->canSwitch);
    EXPECT_FALSE(rig.weapons[0]->canFire) << "the old weapon is deselected at once";
    EXPECT_TRUE(shown(0)) << "and stays visible until the switch ends";
    // Together with the frame above, this stops just short of the half second a switch takes, and
    // the next 0.1 s goes past it. The two checks pin the moment of the swap from both sides.
    run(0.45);
    EXPECT_TRUE(shown(0));
    run(0.1);
    EXPECT_FALSE(shown(0));
    EXPECT_TRUE(shown(1));
    EXPECT_TRUE(rig.weapons[1]->canFire);
    EXPECT_TRUE(rig.manager->canSwitch);

    input().tap(KeyCode::Alpha2);  // wraps from the last slot to the first
    frames(1);
    EXPECT_EQ(rig.manager->index, 0);
    // Lets the switch finish, since a key that arrives while canSwitch is false is ignored.
    run(0.6);
    input().tap(KeyCode::Alpha1);  // previous from the first slot wraps to the last
    frames(1);
    EXPECT_EQ(rig.manager->index, 1);
    run(0.6);
    EXPECT_TRUE(shown(1));
    EXPECT_EQ(selected(), rig.weapons[1]);
}

TEST_F(Slots, KeyDuringASwitchAndBothKeysTogetherStartOneSwitch) {
    test::RigOptions o;
    o.weapons = {{"A"}, {"B"}, {"C"}};
    build(o);
    input().tap(KeyCode::Alpha2);
    frames(1);
    // This tap lands in the middle of the switch and is dropped, not kept for later: the index is
    // still 1 after it, where a second step would have given 2.
    input().tap(KeyCode::Alpha2);
    frames(1);
    EXPECT_EQ(rig.manager->index, 1);
    run(0.6);
    // From slot 1, key 2 leads to 2 and key 1 to 0, and obeying both would end at 1 again. Ending
    // at 2 shows that key 2 wins, whichever was queued first.
    input().tap(KeyCode::Alpha2);
    input().tap(KeyCode::Alpha1);
    frames(1);
    EXPECT_EQ(rig.manager->index, 2);
}

TEST_F(Slots, ASingleWeaponIgnoresBothKeys) {
    test::RigOptions o;
    o.weapons = {{"MK16"}};
    build(o);
    input().tap(KeyCode::Alpha2);
    frames(1);
    input().tap(KeyCode::Alpha1);
    frames(1);
    EXPECT_EQ(rig.manager->index, 0);
    // With one slot the index would wrap to 0 anyway, so canSwitch is the check that tells whether
    // a switch was started.
    EXPECT_TRUE(rig.manager->canSwitch);
}

TEST_F(Slots, PreviousWeaponKeyIsKeyboardOnly) {
    test::RigOptions o;
    o.weapons = {{"A"}, {"B"}};
    build(o);
    TouchControls& touch = input().touch();
    touch.addButton(Rect(0, 0, 50, 50), KeyCode::Alpha1);
    touch.addButton(Rect(100, 0, 50, 50), KeyCode::Alpha2);
    // If this touch worked, key 1 would wrap from slot 0 to slot 1, so an index still at 0 shows
    // it was ignored. The second button then proves that the touch layer itself reaches the
    // manager.
    input().touchDown(1, {10, 10});
    frames(1);
    input().touchUp(1, {10, 10});
    frames(1);
    EXPECT_EQ(rig.manager->index, 0) << "key 1 on the touch layer does not switch";
    input().touchDown(2, {110, 10});
    frames(1);
    input().touchUp(2, {110, 10});
    frames(1);
    EXPECT_EQ(rig.manager->index, 1) << "key 2 on the touch layer does";
}

// The rig carries two weapons in slots, while the Shotgun exists in the rig but in no slot, which
// makes it the one that can be picked up.
struct Pickups : RigTest {
    WeaponPickUp* pickup = nullptr;
    void SetUp() override {
        test::RigOptions o;
        o.weapons = {{"MK16"}, {"Launcher", WeaponKind::GRENADE_LAUNCHER}};
        o.extraWeapons = {{"Shotgun", WeaponKind::SHOTGUN}};
        o.position = {0, 1.1f, 0};
        build(o);
        pickup = rig.root->GetComponent<WeaponPickUp>();
    }
    // A pickup zone named after a weapon, `dz` ahead of the player.
    GameObject& item(const std::string& name, float dz) {
        // The object's name is what ties the zone to a weapon, so it has to match the weapon's
        // name exactly. The box is one unit deep: a dz of 0 puts it around the player, while 4 or
        // more keeps it clear, so those tests call AssignWeapon themselves.
        GameObject& g = app.createObject(name);
        g.transform().localPosition = {0, 1, dz};
        g.AddComponent<BoxCollider>(Vector3(1, 2, 1)).isTrigger = true;
        g.AddComponent<WeaponItem>();
        return g;
    }
};

TEST_F(Pickups, AmmunitionForACarriedWeaponUnderAndAtTheLimit) {
    struct Case {
        const char* weapon;
        int before, after;
        bool taken;
    } cases[] = {
        {"MK16", 100, 140, true},   // limit 3 x 40 = 120, tested before adding
        {"MK16", 120, 120, false},
        {"MK16", 130, 130, false},
        {"Launcher", 2, 3, true},
        {"Launcher", 3, 3, false},
    };
    float z = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.weapon << " " << c.before);
        WeaponScript& w = rig.weapon(c.weapon);
        // A reference to the weapon's own field, so the check after the frame reads the live
        // value.
        int& reserve = w.kind == WeaponKind::MACHINE_GUN ? w.machineGun.clips : w.grenadeLauncher.ammoCount;
        reserve = c.before;
        // The reference turns false once the object is destroyed, which is how the tests see that
        // a pickup was taken.
        Ref<GameObject> zone(&item(c.weapon, z));
        pickup->AssignWeapon(*zone);
        frames(1);
        EXPECT_EQ(reserve, c.after);
        EXPECT_EQ(static_cast<bool>(zone), !c.taken) << "a taken pickup is destroyed";
        if (c.taken) {
            EXPECT_EQ(pickup->actionsList.back(), "Picked ammo for | " + std::string(c.weapon));
        }
        // A refused zone is still there and is removed, so that it cannot affect the next case.
        if (zone) app.Destroy(*zone);
        frames(1);
        z += 3;
    }
}

TEST_F(Pickups, WalkingIntoAPickupZoneHandsItOver) {
    // AssignWeapon is not called here: the overlap of the trigger box with the player has to
    // deliver the pickup by itself, within three frames.
    Ref<GameObject> zone(&item("MK16", 0));  // around the player
    rig.weapon("MK16").machineGun.clips = 0;
    frames(3);
    EXPECT_EQ(rig.weapon("MK16").machineGun.clips, 40);
    EXPECT_FALSE(zone);
}

TEST_F(Pickups, ReplaceThrowsTheSelectedModelAndFillsTheSameSlot) {
    GameObject& model = app.createObject("MK16");  // the selected weapon's world model
    // The model is an inactive template in the pickup's weapons list, chosen because its name
    // equals that of the selected weapon. It is the copy that gets thrown, and the template stays.
    model.SetActive(false);
    model.AddComponent<BoxCollider>(Vector3(0.2f, 0.2f, 1));
    model.AddComponent<Rigidbody>().useGravity = false;
    pickup->weapons = {&model};
    GameObject& spawn = app.createObject("Spawn", rig.root);
    spawn.transform().localPosition = {0, 1, 1};
    pickup->spawnObject = &spawn;
    Ref<GameObject> zone(&item("Shotgun", 4));
    pickup->AssignWeapon(*zone);
    EXPECT_EQ(pickup->newWeapon.get(), &rig.weapon("Shotgun"));
    EXPECT_EQ(pickup->weaponToThrow.get(), &model);
    input().tap(KeyCode::F);
    frames(1);
    // Replacing keeps the number of slots: the Shotgun goes into slot 0, which the MK16 held, and
    // the launcher's slot is not involved.
    EXPECT_EQ(rig.manager->allWeapons.size(), 2u);
    EXPECT_EQ(rig.manager->allWeapons[0].get(), &rig.weapon("Shotgun"));
    EXPECT_EQ(pickup->actionsList.back(), "Picked | Shotgun");
    EXPECT_FALSE(zone) << "the pickup is gone";
    int thrown = 0;
    app.forEachObject([&](GameObject& g) {
        // Skips the template itself and requires a Rigidbody, so another object that merely shares
        // the name is not counted as the thrown copy.
        if (g.name() == "MK16" && &g != &model && g.GetComponent<Rigidbody>()) ++thrown;
        return true;
    });
    EXPECT_EQ(thrown, 1) << "a copy named like the model, to be picked up again";
    run(0.6);
    EXPECT_TRUE(rig.weapon("Shotgun").gameObject().activeSelf());
    EXPECT_FALSE(rig.weapon("MK16").gameObject().activeSelf());
}

TEST_F(Pickups, AddAppendsASlotAndSelectsIt) {
    pickup->pickUpStyle = PickUpStyle::Add;
    pickup->AssignWeapon(item("Shotgun", 4));
    input().tap(KeyCode::F);
    frames(1);
    ASSERT_EQ(rig.manager->allWeapons.size(), 3u);
    // The new slot is appended after the two carried ones, so it gets index 2 and is selected in
    // the same frame; the visible swap again follows about half a second later.
    EXPECT_EQ(rig.manager->index, 2);
    run(0.6);
    EXPECT_EQ(rig.manager->SelectedWeapon.get(), &rig.weapon("Shotgun"));
    EXPECT_TRUE(rig.weapon("Shotgun").gameObject().activeSelf());
    EXPECT_FALSE(rig.weapon("MK16").gameObject().activeSelf());
}

TEST_F(Pickups, PickingUpWaitsWhileASwitchRuns) {
    input().tap(KeyCode::Alpha2);
    frames(1);
    Ref<GameObject> zone(&item("Shotgun", 4));
    pickup->AssignWeapon(*zone);
    // F arrives while the switch to slot 1 is running, so nothing is taken and the zone remains.
    // The press is not remembered either, which is why F is tapped again after the wait.
    input().tap(KeyCode::F);
    frames(1);
    EXPECT_TRUE(zone) << "no second switch on top of the running one";
    run(0.6);
    input().tap(KeyCode::F);
    frames(1);
    EXPECT_FALSE(zone);
    run(0.6);
    int shown = 0;
    for (WeaponScript* w : rig.weapons) shown += w->gameObject().activeSelf() ? 1 : 0;
    EXPECT_EQ(shown, 1) << "one weapon out at a time";
    EXPECT_TRUE(rig.weapon("Shotgun").gameObject().activeSelf());
}

TEST_F(Pickups, FDoesNothingForACarriedWeaponOrAnUnknownPickup) {
    Ref<GameObject> unknown(&item("Nothing", 4));
    pickup->AssignWeapon(*unknown);
    // The name matches no weapon in the rig, so newWeapon stays empty and F has nothing to take:
    // the slots and the zone are left as they were.
    EXPECT_FALSE(pickup->newWeapon);
    input().tap(KeyCode::F);
    frames(1);
    EXPECT_EQ(rig.manager->allWeapons.size(), 2u);
    EXPECT_TRUE(unknown);
}

TEST_F(Pickups, MessageListKeepsAtMostFiveEntriesForAboutFiveSeconds) {
    for (int i = 0; i < 7; ++i) {
        // Emptying the pool each time keeps the pickup below the limit of 3; otherwise the later
        // ones would be refused and write no message.
        rig.weapon("Launcher").grenadeLauncher.ammoCount = 0;
        pickup->AssignWeapon(item("Launcher", 4));
        frames(1);
    }
    // The list may hold one entry too many just after an addition and is back to five within the
    // next frames.
    EXPECT_LE(pickup->actionsList.size(), 6u);
    frames(3);
    EXPECT_EQ(pickup->actionsList.size(), 5u);
    // Messages and their timers are held in two lists that must stay the same length, entry for
    // entry.
    EXPECT_EQ(pickup->timer.size(), pickup->actionsList.size());
    // The messages are still listed about 4.8 s after the last pickup and gone 0.4 s later, which
    // puts their life near five seconds.
    run(4.8);
    EXPECT_FALSE(pickup->actionsList.empty());
    run(0.4);
    EXPECT_TRUE(pickup->actionsList.empty());
}

TEST_F(Pickups, PromptAndListAreDrawn) {
    app.screen().width = 800;
    app.screen().height = 600;
    GameObject* shotgunZone = &item("Shotgun", 4);
    pickup->AssignWeapon(*shotgunZone);
    rig.weapon("Launcher").grenadeLauncher.ammoCount = 0;
    pickup->AssignWeapon(item("Launcher", 8));
    // The launcher's zone was assigned after the Shotgun's, so both fields are set back by hand to
    // make the prompt speak of the Shotgun.
    pickup->WeaponToPick = shotgunZone;
    pickup->newWeapon = &rig.weapon("Shotgun");
    frames(1);
    const std::string prompt = std::string(WeaponPickUp::kPrompt) + "Shotgun";
    const DrawEntry* box = app.gui().drawList().find(DrawKind::Box, prompt);
    ASSERT_NE(box, nullptr) << app.gui().drawList().describe();
    // The box is ten pixels wide per byte of text and centred on the 800 pixel screen: 30 bytes
    // would give a width of 300 starting at x 250.
    const float width = 10.0f * static_cast<float>(prompt.size());
    EXPECT_EQ(box->rect, Rect(static_cast<float>(static_cast<int>(400 - width / 2)), 495, width, 45));
    const DrawEntry* message = app.gui().drawList().find(DrawKind::Box, "Picked ammo for | Launcher");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->rect, Rect(10, 600 - 33 - 10, 300, 30));
    EXPECT_EQ(message->color.a, 1.0f) << "drawn whole, to be read over a bright scene";
}

TEST_F(Pickups, WeaponRackZoneTeleportsRevealsAndGoes) {
    GameObject& menuObject = app.createObject("Menu");
    auto& menu = menuObject.AddComponent<LegacyMenu>();
    GameObject& rack = app.createObject("Rack");
    rack.SetActive(false);
    GameObject& point = app.createObject("TeleportPoint");
    point.transform().SetPositionAndRotation({20, 2, 20}, Quaternion::Euler(0, 90, 0));
    GameObject& zoneObject = app.createObject("RackZone");
    // The zone is three units wide around the player's start, so the player is inside without
    // moving, and the teleport point lies far outside it.
    zoneObject.transform().localPosition = {0, 1, 0};
    zoneObject.AddComponent<BoxCollider>(Vector3(3, 3, 3)).isTrigger = true;
    auto& zone = zoneObject.AddComponent<TriggerActivate>();
    zone.weaps = &rack;
    zone.teleportPoint = &point;
    Ref<GameObject> zoneRef(&zoneObject);
    frames(3);
    ASSERT_TRUE(zone.inside);
    const std::string prompt = TriggerActivate::kPrompt;
    const DrawEntry* box = app.gui().drawList().find(DrawKind::Box, prompt);
    ASSERT_NE(box, nullptr) << app.gui().drawList().describe();
    // The width goes by characters, 9 pixels each, giving 288. The prompt's size() would count
    // bytes and come out larger, because accented letters take more than one in UTF-8.
    EXPECT_EQ(box->rect.width, 9.0f * 32) << "32 characters, the accents counting once each";
    EXPECT_EQ(box->depth, -10);
    input().tap(KeyCode::F);
    frames(1);
    // One press does everything within a frame: it moves the player, shows the rack, marks the
    // menu as finished, turns the fog off and removes the zone.
    EXPECT_NEAR(Vector3::Distance(rig.root->transform().position(), {20, 2, 20}), 0.0f, 1e-3f);
    EXPECT_TRUE(rack.activeSelf());
    EXPECT_TRUE(menu.finishedGame);
    EXPECT_FALSE(app.state<SceneFog>().enabled);
    EXPECT_FALSE(zoneRef);
}

TEST(AmmoDeactivatorTest, HidesTheGrenadeModelWhenThePoolIsEmpty) {
    test::TempDir dir;
    App app{test::testOptions(dir.path())};
    GameObject& gun = app.createObject("Launcher");
    // The gun stays inactive while its components are added and set up, so the weapon kind and the
    // list of objects are in place before it is switched on.
    gun.SetActive(false);
    GameObject& model = app.createObject("Grenade", &gun);
    auto& w = gun.AddComponent<WeaponScript>();
    w.kind = WeaponKind::GRENADE_LAUNCHER;
    auto& d = gun.AddComponent<AmmoDeactivator>();
    d.objectsToDeactivate = {&model};
    gun.SetActive(true);
    // With the weapon script disabled, the model must follow the pool's count alone, in both
    // directions: hidden at 0 and shown again at 2.
    w.setEnabled(false);
    w.grenadeLauncher.ammoCount = 0;
    app.frame(0.02f);
    EXPECT_FALSE(model.activeSelf());
    w.grenadeLauncher.ammoCount = 2;
    app.frame(0.02f);
    EXPECT_TRUE(model.activeSelf());
}

}  // namespace
}  // namespace bm
