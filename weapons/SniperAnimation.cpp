/*
 * Plays a scoped rifle's clips on the Animation beside it. Single actions restart their clip at a
 * set speed, while a reload queues its parts one after another. Without an Animation every call
 * does nothing.
 */
#include "weapons/SniperAnimation.h"

#include "platform/anim/Animation.h"
#include "platform/core/GameObject.h"

namespace bm {

Animation* SniperAnimation::player() const { return GetComponent<Animation>(); }

void SniperAnimation::Awake() {
    Animation* a = player();
    if (!a) return;
    a->Play(Idle);
    // A looping clip would never finish and would hold up the parts queued behind it.
    for (const std::string* name : {&Idle, &ReloadBegin, &ReloadMiddle, &ReloadEnd, &Shoot, &TakeIn, &TakeOut})
        if (AnimationState* s = a->state(*name)) s->wrapMode = WrapMode::Once;
}

void SniperAnimation::playFromStart(const std::string& clip, float speed) {
    if (Animation* a = player()) a->PlayFromStart(clip, speed);
}

void SniperAnimation::Fire() { playFromStart(Shoot, FireAnimationSpeed); }
void SniperAnimation::takeIn() { playFromStart(TakeIn, TakeInOutSpeed); }
void SniperAnimation::takeOut() { playFromStart(TakeOut, TakeInOutSpeed); }

void SniperAnimation::Reloading(float reloadTime) {
    Animation* a = player();
    if (!a || reloadTime <= 0) return;
    AnimationState* begin = a->state(ReloadBegin);
    AnimationState* middle = a->state(ReloadMiddle);
    AnimationState* end = a->state(ReloadEnd);
    // All three parts are needed; with one missing, nothing is queued.
    if (!begin || !middle || !end) return;
    const float n = ReloadMiddleRepeat;
    // Parts of 0.5 s each, with n = 4 and a reloadTime of 2, give 3 / 2 = 1.5; begin and end then
    // play at 0.75, the middle at about 1.07.
    const float s = (begin->length() + middle->length() * n + end->length()) / reloadTime;
    if (AnimationState* q = a->CrossFadeQueued(ReloadBegin)) q->speed = 0.5f * s;
    // A fractional count rounds up: 2.5 plays the middle three times.
    for (int i = 0; static_cast<float>(i) < n; ++i)
        if (AnimationState* q = a->PlayQueued(ReloadMiddle)) q->speed = s / 1.4f;
    if (AnimationState* q = a->PlayQueued(ReloadEnd)) q->speed = 0.5f * s;
}

}  // namespace bm
