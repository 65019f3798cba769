#pragma once
// The two player characters ("PlayerBlue" for team 1 and deathmatch, "PlayerRed" for team 2),
// network-instantiated by the room controller. Each carries:
//
//   root (tag "Player"): NetworkView observing PlayerNetworkController; CharacterController,
//   │  CharacterMotor, FPSMouseLook (MouseX), FPSinput, LadderPlayer, FPSSoundController,
//   │  WeaponPickUp, EnableHelper, PlayerDamage (hit colliders: body, legs, head worth more),
//   │  SlowMotionEffect (Q), DrawPlayerName, AudioSource
//   ├ LookTarget: what the head looks at, streamed to the copies
//   ├ CameraHolder (FPSMouseLook MouseY, CameraBob: also lowers the view when crouched or prone)
//   │  ├ MainCamera (Camera, tag "MainCamera"; Flashlight on G with its light ahead of the eye)
//   │  └ WeaponHolder (WalkSway, WeaponManager, AmmoDisplay, WeaponCrosshair, AudioSource,
//   │    SkinGameData and SkinApplier skinning the body of each skinnable weapon)
//   │     └ one object per weapon of weapons.json (WeaponShotRelay, WeaponScript, AudioSource,
//   │       a clip player with WeaponAnimation or SniperAnimation, FirePoint, view model)
//   ├ Model: the third-person soldier of CharacterModel (Animation with a clip for every entry
//   │  of `animations`, CharacterAnimation, AnimationMixer, HeadLook): 17 bones and the skinned
//   │  uniform (team colour), skin and gear; every movement clip keys the hips for its posture,
//   │  and the hit colliders Body (on the spine), Legs (on the hips) and Head (on the head bone)
//   │  ride on the bones, so a crouched or prone copy is hit low (triggers on the owner's copy,
//   │  made solid on remote copies)
//   │  └ … HandR / ThirdPersonWeapons: one model per weaponName with WeaponSync (muzzle, flash,
//   │    sound), held in the right hand
//
// The owner's copy switches off its third-person weapons, its body meshes and its name tag; the
// remote copies switch off the first-person camera and weapons and every control component.
#include <vector>

namespace bm {
class App;
class GameObject;
}

namespace bm::content {

// The weapons every player starts with, in slot order: the "starting" list of the weapon roster
// (content/data/roster.json), not the order of weapons.json. The other weapons of weapons.json
// (the workshop's rifles MK16, SR25 and AWP) sit under the weapon holder and are taken from
// pickups, which the map shows only to a player who bought them. A player starts with the M4V1,
// the automatic rifle closest to the MK16, and key 2 still reaches the shotgun first.
const std::vector<const char*>& startingWeapons();
inline constexpr float kHeadExtraDamage = 60;  // a head shot's extra damage
inline constexpr float kLegsExtraDamage = 0;
inline constexpr float kBodyExtraDamage = 5;

GameObject& buildPlayer(App& app, int team);
void registerPlayerTemplates(App& app);

}  // namespace bm::content
