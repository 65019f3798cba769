/*
 * Plays a weapon model's clips on the Animation beside it; fire, take-in and take-out share
 * playFromStart, while a reload fits its speed to the time given.
 */
#include "weapons/WeaponAnimation.h"

#include "platform/anim/Animation.h"
#include "platform/core/GameObject.h"

namespace bm {

Animation* WeaponAnimation::player() const { return GetComponent<Animation>(); }

void WeaponAnimation::Awake() {
    if (Animation* a = player()) {
        a->Play(Idle);
        a->setWrapMode(WrapMode::Once);
    }
}

void WeaponAnimation::playFromStart(const std::string& clip, float speed) {
    if (Animation* a = player()) a->PlayFromStart(clip, speed);
}

void WeaponAnimation::Fire() { playFromStart(Shoot, FireAnimationSpeed); }

void WeaponAnimation::Reloading(float reloadTime) {
    Animation* a = player();
    if (!a) return;
    AnimationState* s = a->state(Reload);
    if (!s) return;
    a->Stop(Reload);
    // A 3 s clip with a reloadTime of 2 plays at 1.5; zero or less keeps the speed already set,
    // avoiding a division by zero.
    if (reloadTime > 0) s->speed = s->length() / reloadTime;
    a->Rewind(Reload);
    a->Play(Reload);
}

void WeaponAnimation::takeIn() { playFromStart(TakeIn, TakeInOutSpeed); }
void WeaponAnimation::takeOut() { playFromStart(TakeOut, TakeInOutSpeed); }

}  // namespace bm
