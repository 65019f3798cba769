#pragma once
// The full-screen scope of a scoped weapon: while the weapon is aimed the scope texture covers a
// rectangle 1.8 x H wide and H high, centred, and objectsToDeactivate (the rifle model) hide.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/gui/TextureRef.h"

namespace bm {

class WeaponScript;

class SniperScope : public Component {
public:
    SniperScope() = default;
    // Out of line: the references' types are complete only in the source file.
    SniperScope(const SniperScope& other);

    TextureRef scopeTexture;
    std::vector<Ref<GameObject>> objectsToDeactivate;
    Ref<WeaponScript> weapon;  // the WeaponScript on this object

    void Awake() override;
    void OnGUI() override;
};

}  // namespace bm
