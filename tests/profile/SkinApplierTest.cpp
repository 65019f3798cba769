/*
 * Checks that skin numbers in the store end up as textures on the weapon models, and that the skin
 * table's rows fit together. The fixture creates one model per skinnable weapon, so a table
 * position ties together the renderer, the texture list and the store key. The tests write a skin
 * number, run a frame and read the texture back from the model's material. build() has to come
 * first, because data and the renderer pointers are null until then.
 */
#include <map>

#include "platform/core/GameObject.h"
#include "platform/render/MeshRenderer.h"
#include "services/StoreKeys.h"
#include "profile/SkinGameData.h"
#include "profile/SkinTable.h"
#include "profile/SkinApplier.h"
#include "tests/profile/ProfileTestSupport.h"

namespace bm::test {
namespace {

struct SkinApplierTest : ProfileTest {
    SkinGameData* data = nullptr;
    std::vector<MeshRenderer*> renderers = std::vector<MeshRenderer*>(SkinTable::weapons().size());
    std::shared_ptr<Material> shared = Material::make(Color::white());

    // A weapon set with one model per skinnable weapon (named as its renderer), all sharing one
    // material, and three textures per weapon.
    void build() {
        GameObject& set = app->createObject("WeaponSet");
        data = &set.AddComponent<SkinGameData>();
        const auto& table = SkinTable::weapons();
        for (std::size_t i = 0; i < table.size(); ++i) {
            GameObject& model = app->createObject(table[i].renderer, &set);
            renderers[i] = &model.AddComponent<MeshRenderer>(nullptr, shared);
            for (int n = 0; n < 3; ++n) data->list(i)->push_back(Texture::create(2, 2));
        }
        set.AddComponent<SkinApplier>().skinData = data;
        app->frame(kProfileDt);
    }
    std::shared_ptr<Texture> skin(std::size_t weapon, int n) { return (*data->list(weapon))[static_cast<std::size_t>(n)]; }
};

TEST_F(SkinApplierTest, EveryWornSkinShowsOnItsWeaponInTheNextFrame) {
    build();
    const auto& table = SkinTable::weapons();
    for (std::size_t i = 0; i < table.size(); ++i) EXPECT_EQ(renderers[i]->material->mainTexture, skin(i, 0)) << table[i].weapon;
    for (std::size_t i = 0; i < table.size(); ++i) {
        // Alternates skins 1 and 2, so neighbouring weapons differ and a mixed-up index would
        // show. AK47 sits at i = 8 and gets 1 + 0 = 1, which is the value expected in
        // weaponSkinID[8] below.
        store().SetInt(table[i].key, static_cast<int>(1 + i % 2));
        app->frame(kProfileDt);
        EXPECT_EQ(renderers[i]->material->mainTexture, skin(i, static_cast<int>(1 + i % 2))) << table[i].weapon;
    }
    EXPECT_EQ(shared->mainTexture, nullptr) << "each model got its own material";
    EXPECT_EQ(app->FindObjectOfType<SkinApplier>()->weaponSkinID[8], 1);
}

TEST_F(SkinApplierTest, ASkinNumberWithoutATextureShowsTheDefaultAndIsLoggedOnce) {
    build();
    // build() adds textures 0 to 2, so 7 is past the end of the list and texture 0 is shown
    // instead. Three frames run so that a message repeated per frame would be counted.
    store().SetInt(keys::AK47, 7);
    app->frames(3, kProfileDt);
    EXPECT_EQ(renderers[8]->material->mainTexture, skin(8, 0));
    EXPECT_EQ(app->log().count("SkinApplier: AK47 has no skin 7; default look shown"), 1u);
}

TEST(SkinTableData, RowsNameTheirWeaponsKeysAndTextureListLengths) {
    EXPECT_EQ(SkinTable::rows().size(), 19u);
    std::map<std::string, int> largest;
    // A key seen for the first time starts at 0 in the map, then keeps the highest skin number
    // among its rows.
    for (const SkinRow& r : SkinTable::rows()) largest[r.key] = std::max(largest[r.key], r.skin);
    EXPECT_EQ(largest[keys::AK47], 4);
    EXPECT_EQ(largest[keys::Blaser], 2);
    EXPECT_EQ(largest[keys::Dao1], 1);
    EXPECT_EQ(largest.size(), 12u) << "every skinnable weapon has a skin";
}

}  // namespace
}  // namespace bm::test
