#include "match/HitBox.h"

#include "match/MatchProtocol.h"
#include "match/PlayerDamage.h"

namespace bm {

void HitBox::Awake() { on(match::kMsgApplyDamage, &HitBox::ApplyDamage); }

void HitBox::ApplyDamage(float damage) {
    if (playerDamage) playerDamage->TotalDamage(maxDamage + damage);
}

}  // namespace bm
