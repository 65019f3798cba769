#pragma once
// A menu component that keeps the clip "WeaponAnim" looping on a weapon picture.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace bm {

class Animation;
class Image;

class WeaponPictureLoop : public Component {
public:
    WeaponPictureLoop() = default;
    // Out of line: the references' types are complete only in the source file.
    WeaponPictureLoop(const WeaponPictureLoop& other);

    Ref<GameObject> weapon;
    Ref<Image> image;
    Ref<Animation> anim;

    void Start() override;
    void Update() override;
};

}  // namespace bm
