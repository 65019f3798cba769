#pragma once
// The skin applier on the player's weapon set: every frame it reads the worn-skin keys and
// puts entry (skin number) of each weapon's texture list on that weapon's model, so a change in
// the store shows in the next frame without any message between components.
//
// The model renderers are set in the scene; one left unset is looked up at start among the
// applier's descendants by the renderer's name ("M4v1", "Deagle", ...) or the weapon's name
// ("M4V1", "DEAGLE", ...). Each model gets its own material on the first change, so weapons that
// share a material are not skinned together. A stored skin number with no texture shows the
// default look (entry 0) and is logged once.
#include <vector>
#include <optional>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/store/SecureValue.h"
#include "profile/SkinTable.h"
#include "profile/TamperWatch.h"
#include "platform/render/MeshRenderer.h"
#include "profile/SkinGameData.h"

namespace bm {


class SkinApplier : public Component {
public:
    SecureBool cheat{false};
    SkinApplier();
    // The skin numbers read this frame, in skin table order (SkinTable::weapons()).
    std::vector<SecureInt> weaponSkinID;
    // The skinnable weapons' model renderers, in skin table order.
    std::vector<Ref<MeshRenderer>> models;
    Ref<SkinGameData> skinData;
    std::string weaponType;

    void Start() override;
    void Update() override;
    void OnCheatingDetected() { cheat = true; }

private:
    TamperWatch watch_;
    std::vector<const void*> ownMaterial_;            // the renderer whose material was copied
    std::vector<std::optional<int>> reportedBad_;  // last out-of-range number logged
};

}  // namespace bm
