#pragma once
// Health, damage and kill credit of a player object, on the owner's copy and on every remote copy.
// Hits on a remote copy's hit colliders become the remote call "DoDamage" to all copies; every copy
// subtracts the damage, and at death every device leaves a ragdoll, the victim's device counts the
// death and destroys the character, and the killer's device counts the kill, raises its team's
// score and the kill bonuses and reports its kills to the leaderboard. It also turns the room
// controller's team swap into "DoSwapTeams", shakes the owner's camera when he is hurt, and draws
// the owner's damage overlay and health box and the shooter's hit marker.
//
// Integrity: "DoDamage" (from anyone) and "DoSwapTeams" (from the owner) are declared remote
// calls. Every copy, the shooter's included, applies the hits in the server's order, so the first
// fatal hit on a living copy is the same one on every device: one death, one kill. A hit whose
// attacker is not its sender, or whose damage is no number from 0 to hitLimit(), is refused and
// counted. A swap takes the character out on every copy at once (later hits count nothing). When
// the owner destroys its living character, a stand-in keeps its health for the hits the server
// ordered before the destroy, so a fatal one is a death here as it is a kill on the attacker's
// device. A death that credits no other player of the room counts as a suicide (MatchStats).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "match/HitBoxes.h"
#include "platform/core/Component.h"
#include "platform/core/Signal.h"
#include "platform/gui/GuiSkin.h"
#include "platform/gui/TextureRef.h"
#include "platform/math/Quaternion.h"
#include "platform/store/SecureValue.h"

namespace bm {

class RoomMultiplayerMenu;
class NetworkView;

class PlayerDamage : public Component {
public:
    SecureBool cheat = false;
    std::shared_ptr<GuiSkin> guiSKin;
    SecureFloat hp = 100;
    std::string ragdoll;  // template name of the death ragdoll
    TextureRef bloodyScreen;
    TextureRef hitMarkTexture;
    std::vector<HitBoxes> hitBoxes;
    SecureFloat currentHp;
    std::optional<Quaternion> camRot;
    Quaternion camDefaultRotation = Quaternion::identity();
    float fadeValue = 0;
    float fadeValueB = 0;
    bool disableDamage = false;
    bool weKilled = false;
    Ref<RoomMultiplayerMenu> rmm;

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnGUI() override;
    void OnDestroy() override;

    void TotalDamage(float damage);
    void DoDamage(float damage, PlayerRef player);
    void SwapTeams();
    void DoSwapTeams();
    Routine DestroyPlayer(float delay);
    Routine doCameraShake();
    void LoginScore(int killscore);

    // The owner's copy: this client created the player object.
    bool isOwnersCopy() const;
    // The most damage one hit on this character can carry: the strongest weapon plus the largest
    // extra of its hit colliders.
    float hitLimit() const;

private:
    NetworkView* view() const;
    GameObject* leaveRagdoll();

    bool registered_ = false;
    bool removed_ = false;      // swapped out of the round: no hit counts any more
    bool hit_ = false;          // a hit landed before Start (a late joiner's kept hits)
    float largestExtra_ = 0;    // of the template's hit colliders, kept once the owner drops them
    Subscription cheatAlert_;
    Subscription alterationAlert_;
};

}  // namespace bm
