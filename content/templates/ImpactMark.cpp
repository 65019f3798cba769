/*
 * Fades a bullet mark and ends it: Start notes its birth, schedules its removal and enters it in
 * the "mark" budget, and Update lowers the Decal child's alpha once the time left drops below
 * fadeTime.
 */
#include "content/templates/ImpactMark.h"

#include <algorithm>
#include <cmath>

#include "content/templates/EffectTemplates.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/render/EffectBudget.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/QualitySettings.h"

namespace bm::content {

void ImpactMark::Start() {
    born_ = app().time().time;
    app().Destroy(gameObject(), lifetime);
    const float density = std::clamp(QualitySettings::current(app()).effectsDensity, 0.05f, 1.0f);
    EffectBudget::admit(app(), "mark", gameObject(), static_cast<int>(std::lround(kMarkBudget * density)));
}

void ImpactMark::Update() {
    const float left = lifetime - static_cast<float>(app().time().time - born_);
    // The second test also keeps a zero fadeTime out of the division below.
    if (left >= fadeTime || fadeTime <= 0) return;
    GameObject* decal = transform().Find("Decal") ? &transform().Find("Decal")->gameObject() : nullptr;
    auto* r = decal ? decal->GetComponent<MeshRenderer>() : nullptr;
    if (!r || !r->material) return;
    // The mark's own copy of the surface's mark material, so only it fades.
    Material& m = fading_ ? *r->material : r->instanceMaterial();
    if (!fading_) m.color.a = std::min(m.color.a, 0.97f);
    fading_ = true;
    // With 1 second left of a 2 second fade, the alpha is 0.485.
    m.color.a = std::clamp(left / fadeTime, 0.0f, 1.0f) * 0.97f;
}

}  // namespace bm::content
