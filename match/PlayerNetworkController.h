#pragma once
// The state synchroniser on the root of every player object. On the owner's copy it switches off
// what only remote copies need, writes the player's state into the object's state stream (ten
// values, in the match protocol's order) and sends "SyncWeaponsRPC" to the other players each
// time the first-person weapon fires. On every other copy it switches off what only the owner
// needs, reads the stream, shows the copy where its player was a moment ago (below), plays the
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
//
// Remote copies are shown by snapshot interpolation rather than by easing toward the newest
// update, which trails a moving player by a fixed fraction of a second. Each update's position,
// rotation and look target (the aim of the copy's head and weapon) is kept in a small buffer,
// stamped with the moment it left its owner: the owner sends at the room client's stream rate, so
// an update's slot on that grid is its arrival time rounded, and the grid is laid on the earliest
// arrivals (the least delayed) of the last updates. The copy is drawn at the grid time that lies
// one send interval plus the measured arrival spread behind the newest possible update, between
// the two updates around it; past the newest it carries on at the last velocity for at most
// kMaxExtrapolation, then holds. When an update lands on a carried-on copy, the difference is
// worked off over a few frames rather than jumped. A jump that no player runs (a respawn or a
// teleport) is taken at once. Until the first update the copy eases toward the received (initial)
// position as before.
#include <deque>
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

    // How far behind the local clock the copy is drawn (0 before two updates have arrived).
    double interpolationDelay() const { return delay_; }

    static constexpr double kMaxExtrapolation = 0.25;  // seconds past the newest update
    static constexpr std::size_t kSnapshots = 32;

private:
    struct Snapshot {
        double arrived = 0;  // local seconds (unscaled App time)
        long long slot = 0;  // on the owner's send grid
        Vector3 position;
        Quaternion rotation;
        Vector3 lookPosition;
        Quaternion lookRotation;
    };
    struct Pose {
        Vector3 position;
        Quaternion rotation;
        Vector3 lookPosition;
        Quaternion lookRotation;
    };
    void addSnapshot(double arrived);
    bool poseAt(double localTime, Pose& out) const;
    double sendInterval() const;
    double slotTime(long long slot) const { return gridOrigin_ + static_cast<double>(slot) * interval_; }

    std::deque<Snapshot> snapshots_;
    double gridOrigin_ = 0;
    double interval_ = 0.1;
    double delay_ = 0;
    Vector3 correction_ = Vector3::zero();
    Vector3 lookCorrection_ = Vector3::zero();

    NetworkView* view() const;
    bool isMine() const;
    void deactivateLocal();
    void sendSync(const char* functionName, float value);
    void applyTeam();
    void applyClips();
    void applyWeapon();
};

}  // namespace bm
