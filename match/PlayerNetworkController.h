#pragma once
// The state synchroniser on the root of every player object. On the owner's copy it switches off
// what only remote copies need, writes the player's state into the object's state stream (ten
// values, in the match protocol's order) and sends "SyncWeaponsRPC" to the other players each
// time the first-person weapon fires. On every other copy it switches off what only the owner
// needs, reads the stream, eases the copy toward the received position and rotation, plays the
// received movement and upper-body clips on the third-person model, shows the third-person model
// of the received weapon, names the copy after its player, decides in team deathmatch whether the
// copy is a team mate (no damage, name tag shown), and forwards weapon sync calls to the shown
// weapon model as named messages.
//
// Decisions of this implementation:
// - The name tag is held as a plain component reference: the tag component belongs to the front
//   end, which builds on the match, so the synchroniser only switches it on and off.
// - Without a room controller (no object tagged "Network") the copy counts as in deathmatch.
// - Values of an update that are missing or of another type keep the last received value.
#include <string>
#include <vector>

#include "match/AnimationSpeed.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/net/view/NetworkView.h"

namespace bm {

class Animation;
class CharacterAnimation;
class CharacterController;
class HeadLook;
class PlayerDamage;
class RoomMultiplayerMenu;

class PlayerNetworkController : public Component, public StreamObserver {
public:
    PlayerNetworkController() = default;
    // Out of line: the references' types are complete only in the source file.
    PlayerNetworkController(const PlayerNetworkController& other);

    // ---- template data and references ----
    std::string playerName;
    Ref<GameObject> lookTarget;
    Ref<CharacterController> cc;
    Ref<RoomMultiplayerMenu> rmm;
    Ref<GameObject> currentActiveWeapon;
    Ref<GameObject> thirdPersonWeapons;
    Ref<GameObject> shoulderR;
    Ref<GameObject> shoulderL;
    Ref<CharacterAnimation> characterAnimation;
    AnimationSpeed animationSpeed;
    std::vector<std::string> mixedAnimations;
    std::string MovementAnimation;
    std::string currentBlendedAnimation;
    std::string currentWeaponName;
    std::string currentAnimation;
    std::string blendedAnimation;
    std::string prevWeap;
    Ref<Component> drawPlayerName;
    Ref<PlayerDamage> playerDamage;
    Ref<HeadLook> headLook;
    std::vector<Ref<GameObject>> remoteObjectsToDeactivate;
    std::vector<Ref<Component>> remoteScriptsToDeactivate;
    std::vector<Ref<GameObject>> localObjectsToDeactivate;
    std::vector<Ref<Component>> localScriptsToDeactivate;

    // ---- received state ----
    bool playerIsOurs = false;
    Vector3 correctPlayerPos{0, -100, 0};
    Quaternion correctPlayerRot = Quaternion::identity();
    std::string PlayerName;
    Vector3 lookTargetPos = Vector3::zero();
    Quaternion lookTargetRot = Quaternion::identity();
    std::string playerTeam;
    std::string animType;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnSerializeNetworkView(NetworkStream& stream) override;

    // The owner's weapon sync, each one "SyncWeaponsRPC" to the other players.
    void syncMachineGun(float errorAngle);
    void syncShotGun(int fractions);
    void syncGrenadeLauncher(float initialSpeed);
    void syncKnife();
    // Remote copies: forwards the shot to the shown weapon model.
    void SyncWeaponsRPC(std::string functionName, float Value);
    // Re-applies the owner's switch-off (without removing the head look).
    void ReDeactivatePlayerObjects();

    // The model's clip player: the one on the head-look component's object.
    Animation* clipPlayer() const;

private:
    NetworkView* view() const;
    bool isMine() const;
    void deactivateLocal();
    void sendSync(const char* functionName, float value);
    void applyTeam();
    void applyClips();
    void applyWeapon();
};

}  // namespace bm
