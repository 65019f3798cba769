#pragma once
// The third-person animation chooser on the animated model of a player character. On the device
// that controls the character it picks, after every other update of the frame, the movement clip
// from the character motor's flags and the held movement keys (W, A, S, D through the touch
// controls), cross-fades this object's clip player to it over 0.2 s, picks the upper-body clip
// from the kind of the selected weapon, and publishes four strings that the state synchroniser
// streams to the other players: the movement clip, the upper-body clip (or "Null"), the selected
// weapon's name and the movement class.
//
// The jump and idle clips leave the movement class as it was, and a frame in which no rule picks
// a clip (walking with no movement key held, running without W) leaves the movement clip's name
// as it was.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace bm {

class Animation;
class CharacterMotor;
class WeaponManager;
class WeaponScript;

// The posture the chooser works from.
enum class Action : std::int32_t { Stand = 0, Crouch = 1, Prone = 2 };

// The clip set of a character model (template data); each clip is known to the model's clip player
// under the clip's name.
struct animations {
    using Clip = std::shared_ptr<const AnimationClip>;
    Clip jumpPose, stayIdle, crouchIdle, proneIdle;
    Clip walkFront, walkBack, walkLeft, walkRight, runFront;
    Clip crouchFront, crouchLeft, crouchRight, crouchBack;
    Clip proneFront, proneLeft, proneRight, proneBack;
    Clip pistolIdle, knifeIdle, gunIdle;
    // Upper-body clips of the weapon's use: a shot's kick and the reload's hand movements.
    Clip fire, reload;
};

class CharacterAnimation : public Component {
public:
    CharacterAnimation() = default;
    // Out of line: the references' types are complete only in the source file.
    CharacterAnimation(const CharacterAnimation& other);

    std::string animationSyncHelper;  // stream value 7
    std::string animationForHands;    // stream value 8, or "Null"
    std::string activeWeapon;         // stream value 9
    std::string animationType;        // stream value 10
    Ref<WeaponManager> weaponManager;
    Action action = Action::Stand;
    animations Animations;
    std::vector<Ref<WeaponScript>> twoHandedWeapons;
    std::vector<Ref<WeaponScript>> pistols;
    std::vector<Ref<WeaponScript>> knivesNades;
    Ref<CharacterMotor> characterMotor;

    void Start() override;
    void LateUpdate() override;

    // Makes the movement and idle clips loop on this object's clip player.
    void configureAnimations();
    // Picks the upper-body clip from the selected weapon (or "Null" when prone); a weapon being
    // reloaded shows the reload clip while the template gives one.
    void ThirdPersonWeaponControl();

private:
    Animation* clipPlayer() const;
    void play(const animations::Clip& clip);
    // The first of the four directional clips whose keys are held, as the walk, crouch and prone
    // cases choose them.
    void playDirectional(const animations::Clip& front, const animations::Clip& left, const animations::Clip& right,
                         const animations::Clip& back);
    WeaponScript* selectedWeapon() const;
};

}  // namespace bm
