#include "match/RagdollController.h"

#include "match/MatchProtocol.h"
#include "match/MatchValues.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/gui/Gui.h"
#include "platform/net/view/Network.h"
#include "platform/physics/Rigidbody.h"

namespace bm {

using namespace match;

namespace {

// The freeze belongs to the body, not to this component: the component is removed at the respawn,
// which is the very moment the body must freeze, so the App runs the wait itself.
void freeze(GameObject* root) {
    if (!root) return;
    for (Rigidbody* body : root->GetComponentsInChildren<Rigidbody>(true)) body->isKinematic = true;
}

Routine freezeBody(Ref<GameObject> root, double after) {
    co_await seconds(after);
    freeze(root.get());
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
