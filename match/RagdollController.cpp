#include "match/RagdollController.h"

#include "match/MatchProtocol.h"
#include "match/MatchValues.h"
#include "platform/anim/Animation.h"
#include "platform/anim/ClipCurves.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/gui/Gui.h"
#include "platform/net/view/Network.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "character/CharacterMotor.h"
#include "match/HitBox.h"
#include "platform/net/view/NetworkView.h"
#include <optional>

namespace bm {

using namespace match;

namespace {

constexpr float kToppleRate = 2.5f;  // radians per second the body starts tipping over at
constexpr const char* kPropRefTimeKey = kRoomRefTime;

// The freeze belongs to the body, not to this component: the component is removed at the respawn,
// which is the very moment the body must freeze, so the App runs the wait itself.
void freeze(GameObject* root) {
    if (!root) return;
    for (Rigidbody* body : root->GetComponentsInChildren<Rigidbody>(true)) body->isKinematic = true;
}

// Gives every bone below `mine` the local pose of the bone of the same path below `his`.
void copyPose(GameObject& mine, const GameObject& his) {
    for (const auto& child : mine.children()) {
        if (child->isDestroyed()) continue;
        for (const auto& other : his.children())
            if (!other->isDestroyed() && other->name() == child->name()) {
                child->transform().localPosition = other->transform().localPosition;
                child->transform().localRotation = other->transform().localRotation;
                copyPose(*child, *other);
                break;
            }
    }
}

Routine freezeBody(Ref<GameObject> root, double after) {
    co_await seconds(after);
    freeze(root.get());
}

std::optional<float> roundStamp(App& app) {
    Network* n = Network::of(app);
    if (!n || !n->client().room()) return std::nullopt;
    return floatProperty(n->client().room()->properties, kPropRefTimeKey);
}

bool gone(App& app, std::int32_t actor) {
    if (actor < 0) return false;
    Network* n = Network::of(app);
    return n && n->client().room() && !n->client().player(actor);
}

// Removes the body after `lifetime` seconds, at the next round, or when its player has left.
Routine watchBody(App& app, Ref<GameObject> root, double lifetime) {
    const double until = app.time().time + lifetime;
    const std::optional<float> round = roundStamp(app);
    std::int32_t owner = -1;
    for (;;) {
        co_await nextFrame();
        GameObject* body = root.get();
        if (!body) co_return;
        // The actor number arrives with fallFrom; the component that holds it is gone after the
        // respawn, so it is copied while it is there.
        if (auto* rc = body->GetComponent<RagdollController>()) owner = rc->ownerActor();
        const std::optional<float> now = roundStamp(app);
        if (app.time().time >= until || (round && now && *now != *round) || gone(app, owner)) {
            app.Destroy(*body);
            co_return;
        }
    }
}

}  // namespace

void RagdollController::Awake() {
    on(kMsgRespawnAfter, &RagdollController::RespawnAfter);
    on(kMsgClearCamera, &RagdollController::clearCamera);
    on("_respawnAfter", &RagdollController::_respawnAfter);
}

void RagdollController::Start() {
    if (timer < 1) {
        app().log().warning("ragdoll timer " + std::to_string(timer) + " is below 1; using 1");
        timer = 1;
    }
    app().routines().start(nullptr, freezeBody(Ref<GameObject>(gameObject().root()), timer));
    app().routines().start(nullptr, watchBody(app(), Ref<GameObject>(gameObject().root()), lifetime));
}

void RagdollController::fallFrom(GameObject& player) {
    if (auto* view = player.GetComponent<NetworkView>())
        if (PlayerRef owner = view->owner()) ownerActor_ = owner->actorNumber();
    // The dead player's colours, part by part.
    for (MeshRenderer* mine : gameObject().GetComponentsInChildren<MeshRenderer>(true))
        for (MeshRenderer* his : player.GetComponentsInChildren<MeshRenderer>(true))
            if (his->gameObject().name() == mine->gameObject().name()) {
                mine->material = his->material;
                break;
            }
    // His pose, and from it the limbs go slack.
    if (GameObject* body = model.get())
        if (Transform* his = player.transform().Find(body->name())) {
            copyPose(*body, his->gameObject());
            goLimp(*body);
        }
    // His velocity: the motor's on the owner's device, his hit boxes' on the others.
    Vector3 velocity = Vector3::zero();
    if (auto* motor = player.GetComponent<CharacterMotor>(); motor && motor->isActiveAndEnabled())
        velocity = motor->movement.velocity;
    else if (auto boxes = player.GetComponentsInChildren<HitBox>(true); !boxes.empty())
        velocity = boxes.front()->velocity;
    Vector3 fall(velocity.x, 0, velocity.z);
    fall = fall.magnitude() > 0.5f ? fall.normalized() : -player.transform().forward();
    for (Rigidbody* body : gameObject().GetComponentsInChildren<Rigidbody>(true)) {
        body->setVelocity(velocity);
        body->setAngularVelocity(Vector3::Cross(Vector3::up(), fall) * kToppleRate);
    }
}

void RagdollController::goLimp(GameObject& body) {
    auto* clips = body.GetComponent<Animation>();
    if (!clips || !limpPose || !limpPose->curves()) return;
    auto curves = std::make_shared<ClipCurves>();
    for (const ClipCurves::TransformCurve& c : limpPose->curves()->curves()) {
        Transform* bone = body.transform().Find(c.path);
        const auto limp = ClipCurves::Sample(c.rotation, 0);
        if (!bone || !limp) continue;
        curves->SetRotation(c.path, 0, bone->localRotation);
        curves->SetRotation(c.path, std::max(0.05f, fallTime), *limp);
    }
    clips->AddClip(AnimationClip::CreateWithCurves("death", curves, std::max(0.05f, fallTime), WrapMode::ClampForever));
    if (AnimationState* s = clips->state("death")) s->wrapMode = WrapMode::ClampForever;
    clips->Play("death");
}

void RagdollController::RespawnAfter() {
    gui = true;
    countdownFrom_ = timer;
    InvokeRepeating("_respawnAfter", 1, 1);
}

void RagdollController::_respawnAfter() {
    --timer;
    if (timer != 0) return;
    CancelInvoke("_respawnAfter");
    // The camera goes at the end of this frame; the finished countdown is not drawn meanwhile.
    gui = false;
    // The freeze is due at this very moment; doing it here keeps it from trailing by a frame.
    freeze(&gameObject().root());
    clearCamera();
    std::string team;
    if (Network* n = Network::of(app()))
        team = stringProperty(n->client().localPlayer()->properties(), kPropTeamName).value_or("");
    if (GameObject* room = app().FindWithTag(kTagNetwork))
        room->SendMessage(kMsgSpawnPlayer, Value{team}, SendMessageOptions::RequireReceiver);
    else
        app().log().error("SpawnPlayer has no receiver: there is no object tagged \"Network\"");
    app().Destroy(*this);
}

void RagdollController::clearCamera() {
    if (cam) app().Destroy(*cam);
}

void RagdollController::OnGUI() {
    // The label appears with the first tick, so a countdown from N reads N - 1 down to 1.
    if (!gui || !cam || timer >= countdownFrom_) return;
    Gui& g = Component::gui();
    if (guiSKin) g.skin = guiSKin;
    const int W = app().screen().width;
    const int H = app().screen().height;
    g.Label(Rect(static_cast<float>(W / 2 - 75), static_cast<float>(H / 2 - 15), 150, 30),
            "Respawn in: " + std::to_string(timer));
}

}  // namespace bm
