/*
 * Chooses clips in two passes a frame: LateUpdate settles the posture and the movement clip, then
 * ThirdPersonWeaponControl picks the upper-body clip. The second pass reads the action the first
 * has just set, so their order matters. The results live in the public strings, and a string that
 * no rule touches keeps its last value. Clips are looked up by name on this object's clip player,
 * while the motor is taken from the root of the hierarchy.
 */
#include "match/CharacterAnimation.h"

#include <algorithm>

#include "character/CharacterMotor.h"
#include "match/MatchProtocol.h"
#include "platform/anim/Animation.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "weapons/WeaponManager.h"
#include "weapons/WeaponScript.h"

namespace bm {

using namespace match;

namespace {
constexpr float kMovementFade = 0.2f;

// Matches by object identity, not by weapon name. A null weapon would match an empty reference in
// a list, so the caller returns before asking with one.
bool listed(const std::vector<Ref<WeaponScript>>& list, const WeaponScript* w) {
    return std::any_of(list.begin(), list.end(), [&](const Ref<WeaponScript>& r) { return r.get() == w; });
}
}  // namespace

// Members are copied by hand here: a field added to the class but not to this list starts a copy
// at its default value.
CharacterAnimation::CharacterAnimation(const CharacterAnimation& other)
    : Component(other),
      animationSyncHelper(other.animationSyncHelper),
      animationForHands(other.animationForHands),
      activeWeapon(other.activeWeapon),
      animationType(other.animationType),
      weaponManager(other.weaponManager),
      action(other.action),
      Animations(other.Animations),
      twoHandedWeapons(other.twoHandedWeapons),
      pistols(other.pistols),
      knivesNades(other.knivesNades),
      characterMotor(other.characterMotor) {}

Animation* CharacterAnimation::clipPlayer() const { return GetComponent<Animation>(); }

WeaponScript* CharacterAnimation::selectedWeapon() const {
    WeaponManager* slots = weaponManager.get();
    return slots ? slots->SelectedWeapon.get() : nullptr;
}

void CharacterAnimation::Start() {
    // Without a motor every flag in LateUpdate reads false, which ends in the standing, not
    // grounded case and so in the jump pose.
    characterMotor = gameObject().root().GetComponent<CharacterMotor>();
    configureAnimations();
    if (weaponManager) ThirdPersonWeaponControl();
}

void CharacterAnimation::configureAnimations() {
    Animation* player = clipPlayer();
    if (!player) return;
    const animations& a = Animations;
    for (const animations::Clip* clip :
         {&a.stayIdle, &a.crouchIdle, &a.proneIdle, &a.walkFront, &a.walkBack, &a.walkLeft, &a.walkRight, &a.runFront,
          &a.crouchFront, &a.crouchLeft, &a.crouchRight, &a.crouchBack, &a.proneFront, &a.proneLeft, &a.proneRight,
          &a.proneBack}) {
        // A clip the template left empty is skipped. The jump pose and the upper-body clips are
        // not in the list, so their wrap mode stays as it is.
        if (!*clip) continue;
        if (AnimationState* s = player->state((*clip)->name())) s->wrapMode = WrapMode::Loop;
    }
}

// The name is published even when there is no clip player to fade; an empty clip changes neither
// the playback nor the name.
void CharacterAnimation::play(const animations::Clip& clip) {
    if (!clip) return;
    if (Animation* player = clipPlayer()) player->CrossFade(clip->name(), kMovementFade);
    animationSyncHelper = clip->name();
}

void CharacterAnimation::playDirectional(const animations::Clip& front, const animations::Clip& left,
                                         const animations::Clip& right, const animations::Clip& back) {
    const TouchControls& keys = app().input().touch();
    const bool w = keys.GetKey(KeyCode::W), a = keys.GetKey(KeyCode::A), s = keys.GetKey(KeyCode::S),
               d = keys.GetKey(KeyCode::D);
    // W wins over the other keys, and S cancels A and D: W+A plays front, S+A plays back, A+D
    // plays left.
    if (w) play(front);
    else if (a && !s) play(left);
    else if (d && !s) play(right);
    else if (s) play(back);
}

void CharacterAnimation::LateUpdate() {
    if (WeaponScript* w = selectedWeapon()) activeWeapon = w->weaponName;

    CharacterMotor* motor = characterMotor.get();
    const bool crouch = motor && motor->crouch, prone = motor && motor->prone;
    const bool grounded = motor && motor->grounded, walking = motor && motor->Walking,
               running = motor && motor->Running;
    // Crouch wins when the motor reports both crouch and prone.
    action = crouch ? Action::Crouch : prone ? Action::Prone : Action::Stand;

    const animations& a = Animations;
    switch (action) {
        case Action::Stand:
            // Only the standing case looks at grounded, so a crouched or prone character keeps its
            // posture's clips in the air.
            if (!grounded) {
                play(a.jumpPose);
            } else if (!walking) {
                play(a.stayIdle);
            } else if (running) {
                animationType = kRunning;
                if (app().input().touch().GetKey(KeyCode::W)) play(a.runFront);
            } else {
                animationType = kWalking;
                playDirectional(a.walkFront, a.walkLeft, a.walkRight, a.walkBack);
            }
            break;
        case Action::Crouch:
            animationType = kCrouch;
            if (walking) playDirectional(a.crouchFront, a.crouchLeft, a.crouchRight, a.crouchBack);
            else play(a.crouchIdle);
            break;
        case Action::Prone:
            animationType = kProne;
            if (walking) playDirectional(a.proneFront, a.proneLeft, a.proneRight, a.proneBack);
            else play(a.proneIdle);
            break;
    }
    ThirdPersonWeaponControl();
}

void CharacterAnimation::ThirdPersonWeaponControl() {
    if (action == Action::Prone) {
        // Tested before the weapon lookup, so a prone character gets this value even with no
        // weapon selected.
        animationForHands = kNullClip;
        return;
    }
    const WeaponScript* w = selectedWeapon();
    if (!w) return;
    const animations& a = Animations;
    if (w->isReload && a.reload && w->behaviour().reloads()) {
        animationForHands = a.reload->name();
        return;
    }
    // The first matching list wins for a weapon that stands in several.
    const animations::Clip* pose = listed(twoHandedWeapons, w) ? &a.gunIdle
                                   : listed(pistols, w)        ? &a.pistolIdle
                                   : listed(knivesNades, w)    ? &a.knifeIdle
                                                               : nullptr;
    // A pose the template left without a clip has no name to stream; the last one stays.
    if (pose && *pose) animationForHands = (*pose)->name();
}

}  // namespace bm
