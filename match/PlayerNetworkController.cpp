#include "match/PlayerNetworkController.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "character/CharacterMotor.h"
#include "match/CharacterAnimation.h"
#include "match/HeadLook.h"
#include "match/MatchProtocol.h"
#include "match/PeerLimits.h"
#include "match/PlayerDamage.h"
#include "match/RoomMultiplayerMenu.h"
#include "platform/anim/Animation.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/net/view/Network.h"
#include "platform/physics/CharacterController.h"

namespace bm {

using namespace match;

namespace {
constexpr float kEaseRate = 8.0f;         // of the frame time: 0.125 s or longer jumps to the target
constexpr float kMovementFade = 0.3f;
constexpr int kMovementLayer = 1;
constexpr int kUpperBodyLayer = 4;
}  // namespace

PlayerNetworkController::PlayerNetworkController(const PlayerNetworkController& o)
    : Component(o),
      StreamObserver(o),
      playerName(o.playerName),
      lookTarget(o.lookTarget),
      cc(o.cc),
      rmm(o.rmm),
      currentActiveWeapon(o.currentActiveWeapon),
      thirdPersonWeapons(o.thirdPersonWeapons),
      shoulderR(o.shoulderR),
      shoulderL(o.shoulderL),
      characterAnimation(o.characterAnimation),
      animationSpeed(o.animationSpeed),
      mixedAnimations(o.mixedAnimations),
      MovementAnimation(o.MovementAnimation),
      currentBlendedAnimation(o.currentBlendedAnimation),
      currentWeaponName(o.currentWeaponName),
      currentAnimation(o.currentAnimation),
      blendedAnimation(o.blendedAnimation),
      prevWeap(o.prevWeap),
      drawPlayerName(o.drawPlayerName),
      playerDamage(o.playerDamage),
      headLook(o.headLook),
      remoteObjectsToDeactivate(o.remoteObjectsToDeactivate),
      remoteScriptsToDeactivate(o.remoteScriptsToDeactivate),
      localObjectsToDeactivate(o.localObjectsToDeactivate),
      localScriptsToDeactivate(o.localScriptsToDeactivate),
      playerIsOurs(o.playerIsOurs),
      correctPlayerPos(o.correctPlayerPos),
      correctPlayerRot(o.correctPlayerRot),
      PlayerName(o.PlayerName),
      lookTargetPos(o.lookTargetPos),
      lookTargetRot(o.lookTargetRot),
      playerTeam(o.playerTeam),
      animType(o.animType) {}

void PlayerNetworkController::Awake() {
    declareRemoteCall(*this, kRpcSyncWeapons, &PlayerNetworkController::SyncWeaponsRPC, RpcSender::Owner);
}

NetworkView* PlayerNetworkController::view() const { return GetComponent<NetworkView>(); }

bool PlayerNetworkController::isMine() const {
    NetworkView* v = view();
    return !v || v->isMine();
}

Animation* PlayerNetworkController::clipPlayer() const {
    HeadLook* h = headLook.get();
    return h ? h->GetComponent<Animation>() : nullptr;
}

void PlayerNetworkController::deactivateLocal() {
    for (auto& o : localObjectsToDeactivate)
        if (GameObject* g = o.get()) g->SetActive(false);
    for (auto& c : localScriptsToDeactivate)
        if (Component* s = c.get()) app().Destroy(*s);
}

void PlayerNetworkController::Start() {
    if (isMine()) {
        deactivateLocal();
        if (HeadLook* h = headLook.get()) app().Destroy(*h);
    } else {
        for (auto& o : remoteObjectsToDeactivate)
            if (GameObject* g = o.get()) g->SetActive(false);
        for (auto& c : remoteScriptsToDeactivate)
            if (Component* s = c.get()) app().Destroy(*s);
        gameObject().setTag(kTagRemote);
        if (GameObject* look = lookTarget.get(); look && !look->activeSelf()) look->SetActive(true);
    }
    if (GameObject* room = app().FindWithTag(kTagNetwork)) rmm = room->GetComponent<RoomMultiplayerMenu>();
}

void PlayerNetworkController::ReDeactivatePlayerObjects() {
    if (isMine()) deactivateLocal();
}

void PlayerNetworkController::OnSerializeNetworkView(NetworkStream& stream) {
    if (stream.isWriting()) {
        Transform& root = transform();
        stream.SendNext(root.position());
        stream.SendNext(root.rotation());
        stream.SendNext(gameObject().name());
        GameObject* look = lookTarget.get();
        stream.SendNext(look ? look->transform().position() : Vector3::zero());
        stream.SendNext(look ? look->transform().rotation() : Quaternion::identity());
        std::string team;
        if (Network* n = Network::of(app()))
            if (PlayerRef local = n->client().localPlayer())
                if (auto t = valueAs<std::string>(local->property(kPropTeamName))) team = *t;
        stream.SendNext(team);
        CharacterAnimation* ca = characterAnimation.get();
        stream.SendNext(ca ? ca->animationSyncHelper : std::string());
        stream.SendNext(ca ? ca->animationForHands : std::string());
        stream.SendNext(ca ? ca->activeWeapon : std::string());
        stream.SendNext(ca ? ca->animationType : std::string());
        return;
    }
    // Every value is checked before it is taken: one that no honest owner sends (not a number,
    // off every map, a text longer than the game writes) is refused and counted, and the copy
    // keeps its last good value until the next good update.
    const PeerLimits& limits = app().state<PeerLimits>();
    auto refused = [&](const char* what, const std::string& why) {
        if (Network* n = Network::of(app())) n->refuse(RefusalKind::BadValue, stream.sender(), what, why);
    };
    auto position = [&](Vector3& into, const char* what) {
        Vector3 v = stream.ReceiveNext(into);
        if (finite(v.x) && finite(v.y) && finite(v.z) && std::fabs(v.x) <= limits.maxCoordinate &&
            std::fabs(v.y) <= limits.maxCoordinate && std::fabs(v.z) <= limits.maxCoordinate)
            into = v;
        else refused(what, "not a position on a map");
    };
    auto rotation = [&](Quaternion& into, const char* what) {
        Quaternion q = stream.ReceiveNext(into);
        const float norm = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
        if (finite(q.x) && finite(q.y) && finite(q.z) && finite(q.w) && norm > 0.5f && norm < 2.0f) into = q;
        else refused(what, "not a rotation");
    };
    auto text = [&](std::string& into, const char* what, std::size_t maxCharacters) {
        std::string t = stream.ReceiveNext(into);
        if (characters(t) <= maxCharacters) into = std::move(t);
        else refused(what, "a text longer than " + std::to_string(maxCharacters) + " characters");
    };
    position(correctPlayerPos, "stream position");
    rotation(correctPlayerRot, "stream rotation");
    text(PlayerName, "stream player name", limits.maxNameLength);
    position(lookTargetPos, "stream look position");
    rotation(lookTargetRot, "stream look rotation");
    text(playerTeam, "stream team", limits.maxTextLength);
    text(currentAnimation, "stream movement clip", limits.maxTextLength);
    text(blendedAnimation, "stream upper-body clip", limits.maxTextLength);
    text(currentWeaponName, "stream weapon", limits.maxTextLength);
    text(animType, "stream movement class", limits.maxTextLength);
}

void PlayerNetworkController::Update() {
    playerIsOurs = isMine();
    if (playerIsOurs) return;

    const float f = std::min(1.0f, kEaseRate * app().time().deltaTime);
    Transform& root = transform();
    const Vector3 p = root.position();
    root.setPosition(p + (correctPlayerPos - p) * f);
    root.setRotation(Quaternion::Lerp(root.rotation(), correctPlayerRot, f));
    if (GameObject* look = lookTarget.get()) {
        const Vector3 lp = look->transform().position();
        look->transform().setPosition(lp + (lookTargetPos - lp) * f);
        look->transform().setRotation(lookTargetRot);
    }
    if (gameObject().name() != PlayerName) gameObject().setName(PlayerName);

    applyTeam();
    applyClips();
    applyWeapon();
}

void PlayerNetworkController::applyTeam() {
    bool mate = false;
    RoomMultiplayerMenu* room = rmm.get();
    if (room && room->gameMode == kModeTeamDeathmatch) {
        std::string localTeam;
        if (Network* n = Network::of(app()))
            if (PlayerRef local = n->client().localPlayer())
                if (auto t = valueAs<std::string>(local->property(kPropTeamName))) localTeam = *t;
        PlayerDamage* damage = playerDamage.get();
        if (playerTeam == localTeam) {
            if (damage) damage->disableDamage = true;
            mate = true;
        } else if (damage) {
            damage->disableDamage = false;
        }
    }
    if (Component* tag = drawPlayerName.get()) tag->setEnabled(mate);
}

void PlayerNetworkController::applyClips() {
    Animation* player = clipPlayer();
    if (!player) return;

    if (MovementAnimation != currentAnimation) {
        MovementAnimation = currentAnimation;
        if (AnimationState* s = player->state(MovementAnimation)) {
            if (auto speed = animationSpeed.speedFor(animType)) s->speed = *speed;
            s->layer = kMovementLayer;
            s->wrapMode = WrapMode::Loop;
        }
    }
    if (player->state(MovementAnimation)) player->CrossFade(MovementAnimation, kMovementFade);

    if (currentBlendedAnimation != blendedAnimation) {
        currentBlendedAnimation = blendedAnimation;
        const bool prepared = std::find(mixedAnimations.begin(), mixedAnimations.end(), currentBlendedAnimation) !=
                              mixedAnimations.end();
        AnimationState* s = player->state(currentBlendedAnimation);
        if (!prepared && currentBlendedAnimation != kNullClip && s) {
            s->layer = kUpperBodyLayer;
            s->wrapMode = WrapMode::Loop;
            if (GameObject* r = shoulderR.get()) s->AddMixingTransform(r->transform());
            if (GameObject* l = shoulderL.get()) s->AddMixingTransform(l->transform());
            mixedAnimations.push_back(currentBlendedAnimation);
        }
    }
    if (currentBlendedAnimation != kNullClip && player->state(currentBlendedAnimation))
        player->Play(currentBlendedAnimation);
}

void PlayerNetworkController::applyWeapon() {
    if (prevWeap == currentWeaponName) return;
    if (GameObject* models = thirdPersonWeapons.get()) {
        for (auto& child : models->children()) {
            if (child->isDestroyed()) continue;
            if (child->name() == currentWeaponName) {
                child->SetActive(true);
                currentActiveWeapon = child.get();
            } else {
                child->SetActive(false);
            }
        }
    }
    prevWeap = currentWeaponName;
}

void PlayerNetworkController::sendSync(const char* functionName, float value) {
    NetworkView* v = view();
    if (!v) {
        app().log().error("PlayerNetworkController on " + gameObject().name() + " has no NetworkView");
        return;
    }
    v->RPC(kRpcSyncWeapons, net::RpcTarget::Others, std::string(functionName), value);
}

void PlayerNetworkController::syncMachineGun(float errorAngle) { sendSync(kSyncMachineGun, errorAngle); }
void PlayerNetworkController::syncShotGun(int fractions) { sendSync(kSyncShotGun, static_cast<float>(fractions)); }
void PlayerNetworkController::syncGrenadeLauncher(float initialSpeed) { sendSync(kSyncGrenadeLauncher, initialSpeed); }
void PlayerNetworkController::syncKnife() { sendSync(kSyncKnife, 0.0f); }

void PlayerNetworkController::SyncWeaponsRPC(std::string functionName, float Value) {
    // The name comes from another device and becomes a message to the weapon model, so only the
    // four shot replays may pass, and only from the player whose object this is.
    static constexpr const char* kReplays[] = {kSyncMachineGun, kSyncShotGun, kSyncGrenadeLauncher, kSyncKnife};
    // (The network delivers it only from the owner: it is declared so.)
    if (std::none_of(std::begin(kReplays), std::end(kReplays), [&](const char* n) { return functionName == n; })) {
        if (Network* n = Network::of(app()))
            n->refuse(RefusalKind::BadValue, n->currentSender(), kRpcSyncWeapons, "unknown function \"" + functionName.substr(0, 64) + "\"");
        return;
    }
    if (GameObject* weapon = currentActiveWeapon.get()) weapon->SendMessage(functionName, Value);
}

}  // namespace bm
