/*
 * Start takes the Animation from the image unless one is already assigned, and Update restarts the
 * clip whenever it finds it stopped.
 */
#include "weapons/WeaponPictureLoop.h"

#include "platform/anim/Animation.h"
#include "platform/core/GameObject.h"
#include "platform/gui/ui/Image.h"

namespace bm {

WeaponPictureLoop::WeaponPictureLoop(const WeaponPictureLoop& other) = default;

void WeaponPictureLoop::Start() {
    if (!anim && image) anim = image->GetComponent<Animation>();
}

void WeaponPictureLoop::Update() {
    if (anim && !anim->isPlaying()) anim->Play("WeaponAnim");
}

}  // namespace bm
