// The weapon skins in play: the texture lists made for the skin table, the skinnable weapons every
// player carries, and the worn skin's texture on the first-person model of a player built from the
// template.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "content/Content.h"
#include "content/MapDefinition.h"
#include "content/WeaponTuning.h"
#include "content/templates/PlayerTemplate.h"
#include "content/templates/WeaponSkins.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/render/MeshRenderer.h"
#include "platform/store/SecureStore.h"
#include "profile/SkinTable.h"
#include "profile/SkinApplier.h"
#include "tests/content/ContentTestApp.h"
#include "tests/fixtures/TestApp.h"
#include "weapons/WeaponManager.h"
#include "weapons/WeaponScript.h"

namespace bm::content {
namespace {

using test::kDt;

// Checks that the skin number stored for a weapon decides the texture on the player's first-person
// weapon model. Tests that need a player load the first built-in map, build the player template
// there and run two frames before looking at it. The expected textures come from
// WeaponSkins::of(app), and the model's material must hold the matching entry of that weapon's
// list. Weapons are addressed by their index in the skin table, and the same index runs through
// the lists, the names and the applier's models.
class Skins : public ContentTestApp {
protected:
    // Loads the map again on each call, so a test that loops gets a player built after its latest
    // store writes.
    GameObject* spawnPlayer() {
        app.LoadSceneNow(builtInMaps().front().name);
        GameObject* p = app.InstantiateTemplate(kPlayerTeam1, Vector3(0, 1.1f, 0));
        app.frame(kDt);
        app.frame(kDt);
        return p;
    }
    // The first-person body of a weapon: the "Receiver" of its object under the weapon holder.
    static MeshRenderer* body(GameObject& player, const std::string& weapon) {
        // A weapon that is not under the holder gives null, which lets a test report it by name.
        Transform* t = player.transform().Find("CameraHolder/WeaponHolder/" + weapon + "/Receiver");
        return t ? t->gameObject().GetComponent<MeshRenderer>() : nullptr;
    }
};

TEST_F(Skins, EveryListHoldsDistinctTexturesForEverySkinTheTableStores) {
    WeaponSkins& skins = WeaponSkins::of(app);
    // Indexed like SkinTable::weapons(). The loop runs to the table's size, so a weapon added to
    // the table needs its number here, in the same position.
    const std::size_t least[] = {2, 2, 2, 2, 3, 3, 3, 2, 5, 2, 2, 3};  // DAO ... BLASER
    for (std::size_t i = 0; i < SkinTable::weapons().size(); ++i) {
        SCOPED_TRACE(SkinTable::weapons()[i].weapon);
        EXPECT_EQ(WeaponSkins::skinsNeeded(i), least[i]);
        const auto& list = skins.textures(i);
        ASSERT_GE(list.size(), least[i]);
        // Stops at a null entry, because the pairwise comparison below dereferences each texture.
        for (const auto& t : list) ASSERT_TRUE(t);
        // Pairs compared with == (a std::set of the pixel vectors trips a false g++ -O3 warning).
        for (std::size_t a = 0; a < list.size(); ++a)
            for (std::size_t b = a + 1; b < list.size(); ++b)
                EXPECT_FALSE(list[a]->image().pixels == list[b]->image().pixels)
                    << "skins " << a << " and " << b << " look the same";
    }
    // Index 8 is the AK47. It needs 5 skins, numbered 0 to 4, so 4 is the last of those.
    EXPECT_EQ(WeaponSkins::skinName(8, 4), "Lion");
    EXPECT_EQ(WeaponSkins::skinName(8, 0), "Default");
    EXPECT_EQ(&skins.textures(8), &WeaponSkins::of(app).textures(8)) << "built once per App";
}

TEST_F(Skins, EveryPlayerCarriesTheSkinnableWeaponsAfterTheFirstStartingWeapons) {
    GameObject* p = spawnPlayer();
    ASSERT_TRUE(p);
    WeaponManager* manager = p->GetComponentInChildren<WeaponManager>();
    ASSERT_TRUE(manager);
    std::vector<std::string> slots;
    // An empty slot becomes an empty name instead of being skipped, so the positions stay true for
    // the order check below.
    for (const auto& w : manager->allWeapons) slots.push_back(w ? w->weaponName : "");
    const std::vector<std::string> first = {"M4V1", "Shotgun", "Launcher", "Knife"};
    ASSERT_GE(slots.size(), first.size());
    // Only the first four slots have a fixed order. std::equal reads as many slots as there are
    // names in first, which the size check above guarantees.
    EXPECT_TRUE(std::equal(first.begin(), first.end(), slots.begin()));
    int skinnable = 0;
    for (const WeaponTuning& t : builtInWeapons()) {
        if (WeaponSkins::skinnableIndex(t.name) < 0) continue;
        ++skinnable;
        EXPECT_NE(std::find(slots.begin(), slots.end(), t.name), slots.end()) << t.name << " is carried";
        EXPECT_TRUE(body(*p, t.name)) << t.name;
    }
    // Keeps the test from passing without having checked anything, should no weapon count as
    // skinnable.
    EXPECT_GE(skinnable, 6);
}

TEST_F(Skins, TheWornSkinsTextureIsOnTheWeaponModelAndFollowsTheStore) {
    struct Case {
        const char* weapon;
        const char* key;
        int skin;
    };
    // The store key is not always the weapon's name: DEAGLE is stored under Deagle and DAO under
    // Dao1.
    const Case cases[] = {{"AK47", "AK47", 4}, {"AK47", "AK47", 0}, {"DEAGLE", "Deagle", 2},
                          {"M4V1", "M4V1", 1}, {"DAO", "Dao1", 1},   {"RPG", "RPG", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.weapon) + " " + std::to_string(c.skin));
        app.secureStore().DeleteAll();
        app.secureStore().SetInt(c.key, c.skin);
        GameObject* p = spawnPlayer();
        ASSERT_TRUE(p);
        MeshRenderer* r = body(*p, c.weapon);
        ASSERT_TRUE(r);
        ASSERT_TRUE(r->material);
        // skinnableIndex is negative for a weapon outside the skin table, so the cast is valid
        // only for weapons known to be in it.
        const auto& list = WeaponSkins::of(app).textures(static_cast<std::size_t>(WeaponSkins::skinnableIndex(c.weapon)));
        EXPECT_EQ(r->material->mainTexture, list[static_cast<std::size_t>(c.skin)]);
        EXPECT_EQ(r->material->color, Color::white()) << "the texture alone gives the colour";
    }

    // Equipping during play shows in the next frame; other weapons keep their own look.
    app.secureStore().DeleteAll();
    GameObject* p = spawnPlayer();
    ASSERT_TRUE(p);
    // Written after the player was built, so the new skin can reach the model only by being picked
    // up during play.
    app.secureStore().SetInt("AK47", 3);
    app.frame(kDt);
    const auto& ak = WeaponSkins::of(app).textures(static_cast<std::size_t>(WeaponSkins::skinnableIndex("AK47")));
    EXPECT_EQ(body(*p, "AK47")->material->mainTexture, ak[3]);
    const auto& m4 = WeaponSkins::of(app).textures(static_cast<std::size_t>(WeaponSkins::skinnableIndex("M4V1")));
    EXPECT_EQ(body(*p, "M4V1")->material->mainTexture, m4[0]);
    // A weapon outside the skin table keeps its plain material.
    EXPECT_FALSE(body(*p, "MK16")->material->mainTexture);
}

TEST_F(Skins, TheApplierSitsOnTheFirstPersonWeaponSetWithItsTextureLists) {
    GameObject* p = spawnPlayer();
    ASSERT_TRUE(p);
    Transform* holder = p->transform().Find("CameraHolder/WeaponHolder");
    ASSERT_TRUE(holder);
    auto* applier = holder->gameObject().GetComponent<SkinApplier>();
    ASSERT_TRUE(applier);
    ASSERT_TRUE(applier->skinData);
    EXPECT_EQ(*applier->skinData->list(8), WeaponSkins::of(app).textures(8));
    // The models share the skin table's indices: 8 is the AK47 and 5 the DEAGLE.
    EXPECT_EQ(applier->models[8].get(), body(*p, "AK47"));
    EXPECT_EQ(applier->models[5].get(), body(*p, "DEAGLE"));
}

}  // namespace
}  // namespace bm::content
