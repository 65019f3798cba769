/*
 * Puts the worn skin's texture on each weapon model. Start fills in the renderers that were left
 * unset, and Update reads the skin numbers every frame and changes a material only when its
 * texture differs. The vectors sized in the constructor all run parallel to the skin table, so one
 * index means the same weapon in each of them.
 */
#include "profile/SkinApplier.h"

#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/render/MeshRenderer.h"
#include "platform/store/SecureStore.h"
#include "profile/SkinGameData.h"

namespace bm {

SkinApplier::SkinApplier()
    : weaponSkinID(SkinTable::weapons().size()),
      models(SkinTable::weapons().size()),
      ownMaterial_(SkinTable::weapons().size()),
      reportedBad_(SkinTable::weapons().size()) {}

void SkinApplier::Start() {
    App& a = app();
    watch_.watch(a, [ref = Ref<SkinApplier>(this)] {
        if (ref) ref->OnCheatingDetected();
    });
    weaponType = name();
    const auto& table = SkinTable::weapons();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (models[i]) continue;
        MeshRenderer* found = nullptr;
        gameObject().visitMutable([&](GameObject& g) {
            if (found) return false;
            // A matching name without a MeshRenderer leaves found null, so the search goes on to
            // later objects.
            if (g.name() == table[i].renderer || g.name() == table[i].weapon) found = g.GetComponent<MeshRenderer>();
            return !found;
        });
        models[i] = found;
    }
}

void SkinApplier::Update() {
    App& a = app();
    SecureStore& s = a.secureStore();
    const auto& table = SkinTable::weapons();
    // The numbers are refreshed before the skinData test, so they stay current even when there are
    // no textures to apply.
    for (std::size_t i = 0; i < table.size(); ++i) weaponSkinID[i] = s.GetInt(table[i].key);
    SkinGameData* data = skinData.get();
    if (!data) return;
    for (std::size_t i = 0; i < table.size(); ++i) {
        MeshRenderer* r = models[i].get();
        SkinGameData::Textures* list = data->list(i);
        if (!r || !list || list->empty()) continue;
        int n = weaponSkinID[i];
        if (n < 0 || static_cast<std::size_t>(n) >= list->size()) {
            // The empty optional differs from every number, so the first bad one is logged. The
            // same number stays quiet on later frames, while a different bad one is logged again.
            if (reportedBad_[i] != n) {
                reportedBad_[i] = n;
                a.log().warning("SkinApplier: " + table[i].weapon + " has no skin " + std::to_string(n) + "; default look shown");
            }
            n = 0;
        }
        const std::shared_ptr<Texture>& texture = (*list)[static_cast<std::size_t>(n)];
        if (r->material && r->material->mainTexture == texture) continue;
        // The copy has to come before the texture is written, or other models sharing the material
        // would change too. Remembering the renderer rather than a flag means a model replaced
        // later gets its own copy as well.
        if (ownMaterial_[i] != r) {
            r->instanceMaterial();
            ownMaterial_[i] = r;
        }
        r->material->mainTexture = texture;
    }
}

}  // namespace bm
