/*
 * Keeps one clip repeating by starting it again whenever the player has stopped; Start takes the
 * player from image if none is set.
 */
#include "weapons/WeaponAnim.h"

#include "platform/anim/Animation.h"
#include "platform/core/GameObject.h"
#include "platform/gui/ui/Image.h"

namespace bm {

WeaponAnim::WeaponAnim(const WeaponAnim& other) = default;

void WeaponAnim::Start() {
    if (!anim && image) anim = image->GetComponent<Animation>();
}

void WeaponAnim::Update() {
    if (anim && !anim->isPlaying()) anim->Play("WeaponAnim");
}

}  // namespace bm
