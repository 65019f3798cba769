/*
 * Forwards damage to the player and derives velocity from two successive positions.
 */
#include "match/HitBox.h"

#include "match/MatchProtocol.h"
#include "match/PlayerDamage.h"
#include "platform/core/App.h"

namespace bm {

void HitBox::Awake() { on(match::kMsgApplyDamage, &HitBox::ApplyDamage); }

void HitBox::Update() {
    const Vector3 at = transform().position();
    const float dt = app().time().deltaTime;
    // The first update has no earlier position, and a zero dt cannot divide.
    if (last_ && dt > 0) velocity = (at - *last_) / dt;
    last_ = at;
}

void HitBox::ApplyDamage(float damage) {
    if (playerDamage) playerDamage->TotalDamage(maxDamage + damage);
}

}  // namespace bm
