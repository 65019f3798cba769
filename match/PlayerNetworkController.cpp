/*
 * Carries a player's state from the owner's device to the copies on the others. On the owner's
 * side, Start switches parts off, OnSerializeNetworkView writes the stream and the sync calls go
 * out through sendSync. On a remote copy the same callback checks each value into the received
 * fields, and addSnapshot files the pose in a buffer and measures the send grid and drawing delay
 * anew. Update then asks poseAt for the pose of a moment ago, adds the decaying correction, and
 * applies team, clips and weapon from the received texts. Arrival and drawing times both come from
 * the unscaled clock, which the slot arithmetic relies on.
 */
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
constexpr float kEaseRate = 8.0f;         // before the first update: of the frame time
// Of the send interval, how far behind the newest possible update a copy is drawn (plus the
// spread of the arrivals): a little less than a whole interval, so that a copy mostly
// interpolates and carries on only briefly and with little error until the next update lands.
constexpr double kLeadFraction = 0.6;
// The share of arrivals the drawing delay covers: a rarer late one is carried on through.
constexpr double kSpreadQuantile = 0.9;
// Metres per second no player runs: a jump faster than this between updates is taken at once.
constexpr double kTeleportSpeed = 30.0;
// Per second, how fast the difference left by a late update's landing is worked off.
constexpr float kCorrectionRate = 10.0f;
constexpr float kMovementFade = 0.3f;
// The upper-body clips sit on a higher layer than the movement clip, so the two can play at the
// same time on one model.
constexpr int kMovementLayer = 1;
constexpr int kUpperBodyLayer = 4;
}  // namespace

// Lists the template data and received state by hand, so a new public field must be added here or
// clones lose it. The snapshot buffer, grid, interval, delay and corrections are left out on
// purpose: a clone starts with an empty buffer and fills it from its own arrivals.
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

// Declared for the owner only; the handler still checks the function name itself, because the
// sender rule says nothing about the content of a call.
void PlayerNetworkController::Awake() {
    declareRemoteCall(*this, kRpcSyncWeapons, &PlayerNetworkController::SyncWeaponsRPC, RpcSender::Owner);
}

NetworkView* PlayerNetworkController::view() const { return GetComponent<NetworkView>(); }

// An object without a network view counts as the local player's own, so it gets the owner's
// switch-off and its Update moves nothing.
bool PlayerNetworkController::isMine() const {
    NetworkView* v = view();
    return !v || v->isMine();
}

// Null once Start has removed the head look on the owner's copy; applyClips then returns without
// touching any clip.
Animation* PlayerNetworkController::clipPlayer() const {
    HeadLook* h = headLook.get();
    return h ? h->GetComponent<Animation>() : nullptr;
}

// The "local" lists name what the owner's copy does without, not what it keeps. Objects are only
// made inactive, while components are destroyed for good. Empty references are skipped, which lets
// ReDeactivatePlayerObjects run this again.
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
        // The look target is moved by the stream on a remote copy, so it is switched on here even
        // if the template has it inactive.
        if (GameObject* look = lookTarget.get(); look && !look->activeSelf()) look->SetActive(true);
    }
    if (GameObject* room = app().FindWithTag(kTagNetwork)) rmm = room->GetComponent<RoomMultiplayerMenu>();
}

void PlayerNetworkController::ReDeactivatePlayerObjects() {
    if (isMine()) deactivateLocal();
}

// One callback for both directions. The stream carries bare values without names, so the writing
// half and the reading half must keep the same ten values in the same order; a change to one needs
// the same change in the other.
void PlayerNetworkController::OnSerializeNetworkView(NetworkStream& stream) {
    if (stream.isWriting()) {
        Transform& root = transform();
        stream.SendNext(root.position());
        stream.SendNext(root.rotation());
        stream.SendNext(gameObject().name());
        GameObject* look = lookTarget.get();
        // A missing look target still sends a position and a rotation, since leaving them out
        // would shift every later value by two places.
        stream.SendNext(look ? look->transform().position() : Vector3::zero());
        stream.SendNext(look ? look->transform().rotation() : Quaternion::identity());
        // Only the owner's copy writes, so the local player here is the owner. The team stays
        // empty when there is no network, no local player or no text property.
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
    // The current value is handed to ReceiveNext as the fallback, so a missing value comes back as
    // the last good one. The finite tests come first, and a single bad axis refuses the whole
    // vector, so old and new axes never mix.
    auto position = [&](Vector3& into, const char* what) {
        Vector3 v = stream.ReceiveNext(into);
        if (finite(v.x) && finite(v.y) && finite(v.z) && std::fabs(v.x) <= limits.maxCoordinate &&
            std::fabs(v.y) <= limits.maxCoordinate && std::fabs(v.z) <= limits.maxCoordinate)
            into = v;
        else refused(what, "not a position on a map");
    };
    // norm is the squared length, so lengths from about 0.71 to 1.41 pass. This leaves room for
    // rounding but refuses the all-zero quaternion, which has no direction to blend.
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
    // Added last, when all fields are settled. A refused position still yields a snapshot, one
    // that repeats the last good position, so the grid keeps counting the arrival.
    addSnapshot(app().time().unscaledTime);
}

// The floor of 0.1 updates a second keeps a rate of zero from dividing by zero and limits the
// interval to 10 s. The usual fallback rate of 10 gives 0.1 s.
double PlayerNetworkController::sendInterval() const {
    double rate = 10.0;
    if (Network* n = Network::of(app())) rate = n->client().settings().sendRateOnSerialize;
    return 1.0 / std::max(0.1, rate);
}

void PlayerNetworkController::addSnapshot(double arrived) {
    interval_ = sendInterval();
    Snapshot s{arrived, 0, correctPlayerPos, correctPlayerRot, lookTargetPos, lookTargetRot};
    // What the copy shows now, to be kept if this update lands on a copy carried on past the newest.
    Pose before;
    // Must be worked out before the buffer, grid and delay change below, because it asks what the
    // copy was showing under the old ones. It is true only if the drawing time had already run
    // past the newest slot.
    const bool carriedOn = !snapshots_.empty() && arrived - delay_ > slotTime(snapshots_.back().slot) &&
                           poseAt(arrived - delay_, before);
    if (!snapshots_.empty() && arrived - snapshots_.back().arrived > 2.0) {
        // The owner was silent for long (paused, or back from the background): a new grid.
        snapshots_.clear();
        correction_ = lookCorrection_ = Vector3::zero();
    }
    if (snapshots_.empty()) {
        gridOrigin_ = arrived;
    } else {
        // The slot this update was sent in: the grid lies on the least delayed arrivals, so a
        // later one rounds down to its slot.
        const long long last = snapshots_.back().slot;
        // The 0.2 lets an update come up to a fifth of an interval early and still reach its own
        // slot. With a 0.1 s interval and origin 10.00, an arrival at 10.39 gives 3.9 + 0.2 and
        // slot 4, and one at 10.47 gives 4.7 + 0.2, also slot 4. The lower bound of last + 1 keeps
        // slots strictly rising, so two updates arriving together never share one and poseAt never
        // divides by a zero span.
        s.slot = std::max(last + 1, static_cast<long long>(std::floor((arrived - gridOrigin_) / interval_ + 0.2)));
    }
    // At 10 updates a second the 32 kept snapshots span about 3.2 s. As early arrivals drop out,
    // the origin found below can also move later, which lets the grid follow a lasting change in
    // latency.
    snapshots_.push_back(s);
    while (snapshots_.size() > kSnapshots) snapshots_.pop_front();
    // Lay the grid on the earliest arrivals of the buffer, then measure how late the others came.
    double origin = arrived;
    // Each snapshot proposes the origin at which it would have been exactly on time, and the
    // earliest wins. An update in slot 5 that arrived at 10.49 proposes 9.99 and pulls an origin
    // of 10.00 back to it. No lateness measured below is therefore negative beyond rounding.
    for (const Snapshot& x : snapshots_) origin = std::min(origin, x.arrived - static_cast<double>(x.slot) * interval_);
    gridOrigin_ = origin;
    std::vector<double> late;
    late.reserve(snapshots_.size());
    for (const Snapshot& x : snapshots_) late.push_back(x.arrived - slotTime(x.slot));
    std::sort(late.begin(), late.end());
    // The index is cut down to a whole number: with 32 snapshots 0.9 * 31 = 27.9 picks entry 27,
    // so the four latest arrivals do not stretch the delay. With a 0.1 s interval and a spread of
    // 0.02 s the delay becomes 0.08 s.
    const double spread = late[static_cast<std::size_t>(kSpreadQuantile * static_cast<double>(late.size() - 1))];
    delay_ = snapshots_.size() < 2 ? 0.0 : kLeadFraction * interval_ + spread;

    Pose after;
    // The same moment is asked again, now with the new snapshot, grid and delay, so that the
    // difference is exactly the jump that would be seen.
    if (carriedOn && poseAt(arrived - delay_, after)) {
        const Snapshot& prev = snapshots_.size() >= 2 ? snapshots_[snapshots_.size() - 2] : s;
        const double gap = std::max(1e-3, slotTime(s.slot) - slotTime(prev.slot));
        // Speed is measured between send slots, not arrivals, so bunched packets do not look like
        // a teleport. At 0.1 s apart a step of 4 m is 40 m/s and gets no correction.
        if ((s.position - prev.position).magnitude() / gap < kTeleportSpeed) {
            // Added to what is left of earlier corrections, since the copy was drawn with those
            // too. If it stood at 5.3 and the new pose says 5.1, 0.2 is added and the drawing goes
            // on from 5.3. Rotations get no such correction.
            correction_ = correction_ + (before.position - after.position);
            lookCorrection_ = lookCorrection_ + (before.lookPosition - after.lookPosition);
        }
    }
}

// Gives the pose for a moment on the local clock, without the corrections, and returns false only
// while the buffer is empty. Before the oldest snapshot it gives the oldest.
bool PlayerNetworkController::poseAt(double localTime, Pose& out) const {
    if (snapshots_.empty()) return false;
    auto pose = [](const Snapshot& x) { return Pose{x.position, x.rotation, x.lookPosition, x.lookRotation}; };
    auto jump = [](const Snapshot& a, const Snapshot& b, double seconds) {
        return (b.position - a.position).magnitude() > kTeleportSpeed * std::max(seconds, 1e-3);
    };
    std::size_t next = 0;
    while (next < snapshots_.size() && slotTime(snapshots_[next].slot) < localTime) ++next;
    if (next == 0) {
        out = pose(snapshots_.front());
        return true;
    }
    if (next < snapshots_.size()) {
        const Snapshot& a = snapshots_[next - 1];
        const Snapshot& b = snapshots_[next];
        const double ta = slotTime(a.slot), tb = slotTime(b.slot);
        // Across a teleport the old pose is held until the new slot is reached, instead of sliding
        // the copy through the map between the two places.
        if (jump(a, b, tb - ta)) {
            out = pose(a);
            return true;
        }
        // With snapshots at 2.0 and 2.2 and a drawing time of 2.05, u is 0.25. A lost update just
        // makes the span longer, and the copy moves through it evenly.
        const float u = static_cast<float>(std::clamp((localTime - ta) / (tb - ta), 0.0, 1.0));
        out.position = a.position + (b.position - a.position) * u;
        out.rotation = Quaternion::Lerp(a.rotation, b.rotation, u);
        out.lookPosition = a.lookPosition + (b.lookPosition - a.lookPosition) * u;
        out.lookRotation = Quaternion::Lerp(a.lookRotation, b.lookRotation, u);
        return true;
    }
    // Past the newest update: on at the last velocity for a while, then held.
    const Snapshot& last = snapshots_.back();
    out = pose(last);
    if (snapshots_.size() < 2) return true;
    const Snapshot& prev = snapshots_[snapshots_.size() - 2];
    const double span = slotTime(last.slot) - slotTime(prev.slot);
    // After a teleport the last step is no real velocity; carrying on with it would throw the copy
    // far past its destination.
    if (span <= 0 || jump(prev, last, span)) return true;
    // A multiple of the last step: 0.04 s past the newest of two slots 0.1 s apart gives 0.4 of
    // that step, and the 0.25 s limit stops it at 2.5 steps. Only positions are carried on; both
    // rotations stay at the last received ones.
    const float ahead = static_cast<float>(std::min(localTime - slotTime(last.slot), kMaxExtrapolation) / span);
    out.position = last.position + (last.position - prev.position) * ahead;
    out.lookPosition = last.lookPosition + (last.lookPosition - prev.lookPosition) * ahead;
    return true;
}

void PlayerNetworkController::Update() {
    playerIsOurs = isMine();
    if (playerIsOurs) return;

    Transform& root = transform();
    GameObject* look = lookTarget.get();
    Pose pose;
    if (poseAt(app().time().unscaledTime - delay_, pose)) {
        // An exponential makes the decay depend on elapsed time, not on the frame rate: at 60
        // frames a second about 85 % is kept per frame, and after 0.1 s about 37 % is left either
        // way.
        const float keep = std::exp(-kCorrectionRate * app().time().unscaledDeltaTime);
        correction_ = correction_ * keep;
        lookCorrection_ = lookCorrection_ * keep;
        root.setPosition(pose.position + correction_);
        root.setRotation(pose.rotation);
        if (look) {
            look->transform().setPosition(pose.lookPosition + lookCorrection_);
            look->transform().setRotation(pose.lookRotation);
        }
    } else {
        // Reached only before the first snapshot. The cap at 1 keeps a frame longer than 0.125 s
        // from overshooting the target.
        const float f = std::min(1.0f, kEaseRate * app().time().deltaTime);
        const Vector3 p = root.position();
        root.setPosition(p + (correctPlayerPos - p) * f);
        root.setRotation(Quaternion::Lerp(root.rotation(), correctPlayerRot, f));
        if (look) {
            const Vector3 lp = look->transform().position();
            look->transform().setPosition(lp + (lookTargetPos - lp) * f);
            look->transform().setRotation(lookTargetRot);
        }
    }
    if (gameObject().name() != PlayerName) gameObject().setName(PlayerName);

    applyTeam();
    applyClips();
    applyWeapon();
}

// Runs every frame because either player's team can change during the match. Outside team
// deathmatch disableDamage is left as it was and the name tag is hidden. Two empty team names
// compare as equal.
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

    // Speed, layer and looping are set once per change of clip, using the movement class held at
    // that moment. The cross-fade below is asked for each frame, and a clip the model does not
    // have is passed over.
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
        // Mixing transforms stay on the clip's state, so mixedAnimations remembers which clips
        // already have them and each is prepared once. The shoulders limit the clip to the arms,
        // leaving the legs to the movement clip.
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

// Works only when the received name changes. The model it switches on is kept in
// currentActiveWeapon, which is where SyncWeaponsRPC sends the shots that follow.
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

// All four weapon kinds share one remote call: the name selects the replay and one float carries
// its parameter. It goes to the others only, as the owner's own weapon has already fired.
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
        // The refused name is cut to 64 characters, so a remote device cannot fill the record with
        // a text of its choosing.
        if (Network* n = Network::of(app()))
            n->refuse(RefusalKind::BadValue, n->currentSender(), kRpcSyncWeapons, "unknown function \"" + functionName.substr(0, 64) + "\"");
        return;
    }
    // Before a first weapon has been shown there is no model to replay the shot, and the call is
    // dropped.
    if (GameObject* weapon = currentActiveWeapon.get()) weapon->SendMessage(functionName, Value);
}

}  // namespace bm
