/*
 * Connects a view to the App's Network while it is enabled, and answers ownership and sends remote
 * calls through that Network's client. The Network is looked up at each use instead of being
 * stored, so views also work in an App that has none.
 */
#include "platform/net/view/NetworkView.h"

#include "platform/core/App.h"
#include "platform/net/view/Network.h"

namespace bm {

void NetworkView::OnEnable() {
    if (viewID != 0)
        if (Network* n = Network::of(app())) n->registerView(*this);
}

void NetworkView::Start() {
    // An id given after the component was added is registered here.
    if (viewID != 0 && !registered_)
        if (Network* n = Network::of(app())) n->registerView(*this);
}

void NetworkView::OnDisable() {
    if (Network* n = Network::of(app())) n->unregisterView(*this);
}

PlayerRef NetworkView::owner() const {
    if (isSceneView() || ownerActor_ == 0) return nullptr;
    Network* n = Network::of(gameObject().app());
    return n ? n->client().player(ownerActor_) : nullptr;
}

bool NetworkView::isMine() const {
    Network* n = Network::of(gameObject().app());
    // Without a network or outside a room this client controls the view, so objects can be driven
    // offline.
    if (!n || !n->client().inRoom()) return true;
    if (isSceneView()) return n->client().isMasterClient();
    auto local = n->client().localPlayer();
    // A missing local player counts as not owning.
    return local && local->actorNumber() == ownerActor_;
}

void NetworkView::RPC(const std::string& method, net::RpcTarget target, std::vector<Value> args) {
    Network* n = Network::of(app());
    if (!n) {
        app().log().error("RPC \"" + method + "\" on " + name() + ": no network");
        return;
    }
    // An id of 0 means unassigned, so the call would have no object to address.
    if (viewID == 0) {
        app().log().error("RPC \"" + method + "\" on " + name() + ": the object has no view id");
        return;
    }
    if (!n->client().rpc(viewID, method, target, std::move(args)))
        app().log().warning("RPC \"" + method + "\" on " + name() + " was not sent: not in a room");
}

}  // namespace bm
