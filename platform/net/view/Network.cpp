/*
 * Joins the room client to the scene. Client events become messages broadcast over the object
 * tree, or they build, destroy, call and update objects through their views, which views_ finds by
 * id. Each frame services the client first and then sends the streams of the views this client
 * owns. An object created here gets its id from the client before it is built; one created
 * elsewhere is built from the reported template under the reported id. A remote call must be
 * declared by a component and come from a permitted sender before a handler runs, and sender_ is
 * set only while handlers run.
 */
#include "platform/net/view/Network.h"

#include "platform/core/App.h"
#include "platform/core/GameObject.h"

namespace bm {

namespace {
// Handlers of the failure messages get the code as decimal text, not as an int.
std::string codeText(net::ErrorCode code) { return std::to_string(static_cast<int>(code)); }
}  // namespace

// The lambdas capture this, so the subscriptions must not outlive the object; they are kept in
// subscriptions_ for the destructor to clear.
Network::Network(App& app, std::unique_ptr<net::RoomClient> client) : app_(app), client_(std::move(client)) {
    auto& c = *client_;
    subscriptions_.push_back(c.connected.subscribe([this] { broadcast("OnConnectedToMaster"); }));
    subscriptions_.push_back(c.joinedLobby.subscribe([this] { broadcast("OnJoinedLobby"); }));
    subscriptions_.push_back(c.roomListUpdated.subscribe([this] { broadcast("OnReceivedRoomListUpdate"); }));
    subscriptions_.push_back(c.createdRoom.subscribe([this] { broadcast("OnCreatedRoom"); }));
    subscriptions_.push_back(c.joinedRoom.subscribe([this] { broadcast("OnJoinedRoom"); }));
    subscriptions_.push_back(c.leftRoom.subscribe([this] { broadcast("OnLeftRoom"); }));
    subscriptions_.push_back(c.disconnected.subscribe(
        [this](net::DisconnectReason r) { broadcast("OnDisconnected", toValue(net::disconnectReasonName(r))); }));
    subscriptions_.push_back(c.joinFailed.subscribe([this](net::ErrorCode code, const std::string& why) {
        broadcastArgs("OnJoinRoomFailed", {toValue(codeText(code)), toValue(why)});
    }));
    subscriptions_.push_back(c.createFailed.subscribe([this](net::ErrorCode code, const std::string& why) {
        broadcastArgs("OnCreateRoomFailed", {toValue(codeText(code)), toValue(why)});
    }));
    subscriptions_.push_back(c.playerConnected.subscribe([this](PlayerRef p) { broadcast("OnPlayerConnected", Value{p}); }));
    subscriptions_.push_back(c.playerDisconnected.subscribe([this](PlayerRef p) { broadcast("OnPlayerDisconnected", Value{p}); }));
    subscriptions_.push_back(c.masterSwitched.subscribe([this](PlayerRef p) { broadcast("OnMasterClientSwitched", Value{p}); }));
    // The changed entries are not passed on, here or for player properties: a handler has to look
    // up the current values itself.
    subscriptions_.push_back(c.roomPropertiesChanged.subscribe([this](const net::PropertyTable&) { broadcast("OnRoomPropertiesChanged"); }));
    subscriptions_.push_back(c.playerPropertiesChanged.subscribe(
        [this](PlayerRef p, const net::PropertyTable&) { broadcast("OnPlayerPropertiesChanged", Value{p}); }));
    subscriptions_.push_back(c.objectInstantiated.subscribe([this](const net::NetworkObject& o) { onObjectInstantiated(o); }));
    // Once the destroy is confirmed, a later call for the id has nothing left to answer it. For an
    // object that Network::Destroy removed, the view is already unregistered, so only the
    // tombstone remains to be dropped.
    subscriptions_.push_back(c.objectDestroyed.subscribe([this](std::int32_t id) {
        tombstones_.erase(id);
        if (NetworkView* v = view(id)) app_.Destroy(v->gameObject());
    }));
    // A tombstone is valid only in the room it was made in. Kept longer, it could answer a call
    // for an object of another room that has the same id.
    subscriptions_.push_back(c.leftRoom.subscribe([this] { tombstones_.clear(); }));
    subscriptions_.push_back(c.disconnected.subscribe([this](net::DisconnectReason) { tombstones_.clear(); }));
    subscriptions_.push_back(c.rpcReceived.subscribe([this](const net::RpcEvent& e) { onRpc(e); }));
    subscriptions_.push_back(c.streamReceived.subscribe([this](const net::StreamEvent& e) { onStream(e); }));
}

Network::~Network() {
    // Cleared first, so that events raised by the disconnect below no longer reach this object or
    // broadcast into the scene.
    subscriptions_.clear();
    if (client_ && client_->state() != net::ClientState::Disconnected) {
        client_->disconnect();
        // No further frame will service the client, so this gives it one last turn to act on the
        // disconnect.
        client_->service();
    }
}

// Ownership nests: the App takes the Network, which holds the client, which receives the transport
// and the clock. The returned reference is good while the App keeps the system.
Network& Network::install(App& app, std::unique_ptr<net::Transport> transport, net::Clock clock) {
    auto client = std::make_unique<net::RoomClient>(std::move(transport), std::move(clock), &app.log());
    return app.addSystem(std::make_unique<Network>(app, std::move(client)));
}

Network* Network::of(App& app) { return app.system<Network>(); }

void Network::beginFrame(App&) {
    // Serviced before sending, so that the streams reflect the room and the views as this frame's
    // incoming events left them.
    client_->service();
    sendStreams();
}

void Network::sceneUnloading(App&) {
    // The objects of the old scene go with it; their views unregister as they are destroyed.
}

void Network::registerView(NetworkView& v) {
    // Id 0 means that no id has been set yet; the caller has to register the view again once it
    // has one.
    if (v.viewID == 0) return;
    auto it = views_.find(v.viewID);
    // The first live view keeps a contested id. The second is logged and its registered_ stays
    // false, so its later unregisterView cannot remove the first one's entry. An entry whose
    // reference has gone empty is simply replaced.
    if (it != views_.end() && it->second && it->second.get() != &v) {
        app_.log().error("view id " + std::to_string(v.viewID) + " of " + v.name() + " is already used by " + it->second->name());
        return;
    }
    views_[v.viewID] = Ref<NetworkView>(v);
    v.registered_ = true;
}

void Network::unregisterView(NetworkView& v) {
    if (!v.registered_) return;
    auto it = views_.find(v.viewID);
    // The entry goes only if it is this view's or its reference is empty; one that belongs to
    // another view stays.
    if (it != views_.end() && (!it->second || it->second.get() == &v)) views_.erase(it);
    v.registered_ = false;
}

// Ids from 1 to kViewIdStride - 1 that are not in the map are searched for in the scene; any other
// id is answered from the map alone. A lookup can therefore insert into views_, which matters to
// code that loops over it.
NetworkView* Network::view(std::int32_t viewId) const {
    auto it = views_.find(viewId);
    if (it != views_.end() && it->second) return it->second.get();
    // Scene builders usually set a scene view's id after adding the component, past its OnEnable:
    // find such a view in the scene and remember it.
    if (viewId > 0 && viewId < net::kViewIdStride)
        for (NetworkView* v : app_.FindObjectsOfType<NetworkView>())
            if (v->viewID == viewId) {
                // Registering the find lets the next lookup of this id end at the map instead of
                // searching the scene again.
                const_cast<Network*>(this)->registerView(*v);
                return v;
            }
    return nullptr;
}

void Network::broadcast(const std::string& message, Value arg) {
    // The roots are copied into a local, so a handler may add or remove roots during the loop. The
    // active and destroyed tests are made at each turn, because an earlier handler may have
    // changed the answer.
    auto roots = app_.rootObjects();
    for (auto& r : roots)
        if (r->activeInHierarchy() && !r->isDestroyed()) r->BroadcastMessage(message, arg);
}

// Carries several arguments, which BroadcastMessage cannot, by visiting each tree and sending to
// one object at a time.
void Network::broadcastArgs(const std::string& message, std::vector<Value> args) {
    auto roots = app_.rootObjects();
    for (auto& r : roots) {
        if (!r->activeInHierarchy() || r->isDestroyed()) continue;
        r->visitMutable([&](GameObject& g) {
            // Checked per object, since a root can be active while a branch below it is not.
            if (!g.activeInHierarchy()) return false;
            g.SendMessageArgs(message, args);
            return true;
        });
    }
}

// A view that the template brings along is reused with the observers set on it. The id is assigned
// only after a new component may have had its OnEnable, which is why the callers register the view
// themselves.
static NetworkView& attachView(GameObject& g, std::int32_t id) {
    NetworkView* v = g.GetComponent<NetworkView>();
    if (!v) v = &g.AddComponent<NetworkView>();
    v->viewID = id;
    return *v;
}

GameObject* Network::Instantiate(const std::string& templateName, const Vector3& position, const Quaternion& rotation,
                                 std::int32_t group, std::vector<Value> data) {
    // Tested before the client is asked for an id, so that an unknown name is never announced to
    // the room.
    if (!app_.templates().has(templateName)) {
        app_.log().error("cannot instantiate \"" + templateName + "\": no such object template");
        return nullptr;
    }
    std::int32_t id = client_->instantiate(templateName, position, rotation, group, data);
    if (id == 0) {
        app_.log().error("cannot instantiate \"" + templateName + "\": not in a room");
        return nullptr;
    }
    GameObject* g = app_.InstantiateTemplate(templateName, position, rotation);
    if (!g) return nullptr;
    NetworkView& v = attachView(*g, id);
    v.ownerActor_ = client_->localPlayer() ? client_->localPlayer()->actorNumber() : 0;
    v.templateName_ = templateName;
    // The data is moved only now, because client_->instantiate above still needed it.
    v.data_ = std::move(data);
    if (v.isActiveAndEnabled()) registerView(v);
    return g;
}

// Only an object made by this client can be destroyed here: a missing view, id 0, a scene view and
// another player's view are each logged and left alone.
void Network::Destroy(GameObject& object) {
    NetworkView* v = object.GetComponent<NetworkView>();
    if (!v || v->viewID == 0) {
        app_.log().error("cannot destroy " + object.name() + " across the network: it has no view");
        return;
    }
    if (v->isSceneView() || !v->isMine()) {
        app_.log().error("cannot destroy view " + std::to_string(v->viewID) + " of " + object.name() + ": not owned by this client");
        return;
    }
    client_->destroy(v->viewID);
    // Unregistered at once instead of when the object is torn down. From here on a call for this
    // id finds no view and goes to its tombstone, if one was kept.
    unregisterView(*v);
    app_.Destroy(object);
}

// Does for another client's object what Instantiate does for an own one, but takes id, owner and
// data from the event. If the template is unknown nothing is built, and later calls and streams
// for the id find no view and are dropped.
void Network::onObjectInstantiated(const net::NetworkObject& o) {
    if (view(o.viewId)) return;  // built already
    GameObject* g = app_.InstantiateTemplate(o.templateName, o.position, o.rotation);
    if (!g) {
        app_.log().error("object " + std::to_string(o.viewId) + " of another client uses the unknown template \"" + o.templateName + "\"");
        return;
    }
    NetworkView& v = attachView(*g, o.viewId);
    // 0 stands for an owner that is not known here.
    v.ownerActor_ = o.owner ? o.owner->actorNumber() : 0;
    v.templateName_ = o.templateName;
    v.data_ = o.data;
    if (v.isActiveAndEnabled()) registerView(v);
}

// The texts are worded to fit the "only ... may send it" reason in onRpc.
const char* rpcSenderName(RpcSender s) {
    switch (s) {
        case RpcSender::Anyone: return "anyone";
        case RpcSender::Owner: return "the owner";
        case RpcSender::MasterClient: return "the master client";
    }
    return "?";
}

// Every refusal is counted, but each pair of actor and name is logged once: actor 3 sending the
// same undeclared call 500 times adds 500 to undeclaredCalls and writes one warning.
void Network::refuse(RefusalKind kind, const PlayerRef& sender, const std::string& what, const std::string& why) {
    switch (kind) {
        case RefusalKind::UndeclaredCall: ++refusals_.undeclaredCalls; break;
        case RefusalKind::ForbiddenSender: ++refusals_.forbiddenSenders; break;
        case RefusalKind::BadValue: ++refusals_.badValues; break;
    }
    const std::int32_t actor = sender ? sender->actorNumber() : 0;
    // Bounded: a peer that sends endless distinct names is still counted, just no longer logged.
    if (refusalsLogged_.size() >= 1024 || !refusalsLogged_.insert({actor, what}).second) return;
    std::string who = sender ? "player " + std::to_string(actor) + " (" + sender->nickname() + ")" : "an unknown sender";
    app_.log().warning("refused \"" + what + "\" from " + who + ": " + why);
}

void Network::keepTombstone(std::int32_t viewId, Tombstone stub) {
    // Kept only while the client still waits for the destroy to be confirmed, since that
    // confirmation is what erases the entry. Otherwise the stub is discarded.
    if (client_->isBeingDestroyed(viewId)) tombstones_[viewId] = std::move(stub);
}

bool Network::senderAllowed(RpcSender who, const NetworkView& v, const PlayerRef& sender) const {
    // Comes before the rule, so even Anyone excludes a null sender and a player who is no longer
    // in the room.
    if (!sender || !sender->inRoom()) return false;
    switch (who) {
        case RpcSender::Anyone: return true;
        case RpcSender::Owner:
            // No player owns a scene view, so the master client counts as its owner.
            if (v.isSceneView()) return sender->isMasterClient();
            return sender->actorNumber() == v.ownerActor();
        case RpcSender::MasterClient: return sender->isMasterClient();
    }
    // A rule value not listed above permits nobody.
    return false;
}

void Network::onRpc(const net::RpcEvent& e) {
    NetworkView* v = view(e.viewId);
    if (!v) {
        // A call for an own object destroyed here that the server ordered before the destroy.
        if (auto t = tombstones_.find(e.viewId); t != tombstones_.end()) {
            // A copy, because running the stub may erase the map entry, for instance by leaving
            // the room, and would then destroy the function while it executes.
            Tombstone stub = t->second;
            sender_ = e.sender;
            stub(e);
            sender_.reset();
        }
        // Otherwise the view was destroyed or never existed here: the call does nothing.
        return;
    }
    const auto& declarations = app_.state<RemoteCallDeclarations>();
    GameObject& target = v->gameObject();
    // Receivers are gathered first and called only after the sender check, so a refused call has
    // reached no component.
    std::vector<std::pair<Component*, const MessageHandler*>> receivers;
    std::optional<RpcSender> rule;
    for (auto& comp : target.components()) {
        // typeid of the dereferenced pointer gives the component's actual class, so declarations
        // are looked up by concrete type and not by Component.
        auto declared = declarations.find(typeid(*comp), e.method);
        if (!declared) continue;
        // Set even if the component is disabled or has no handler. Such a call counts as declared:
        // it is not refused, it just runs nothing.
        rule = declared;
        if (const MessageHandler* h = comp->handler(e.method); h && comp->isActiveAndEnabled())
            receivers.emplace_back(comp.get(), h);
    }
    if (!rule) {
        refuse(RefusalKind::UndeclaredCall, e.sender, e.method, "no component of " + target.name() + " declares this remote call");
        return;
    }
    if (!senderAllowed(*rule, *v, e.sender)) {
        refuse(RefusalKind::ForbiddenSender, e.sender, e.method,
               std::string("only ") + rpcSenderName(*rule) + " may send it to " + target.name());
        return;
    }
    sender_ = e.sender;
    std::string why;
    for (auto& [comp, h] : receivers) {
        if (!comp->isActiveAndEnabled()) continue;  // an earlier receiver switched it off
        // Arguments that do not fit one component are refused for that component alone; the
        // remaining receivers still get the call.
        if (h->call(*comp, e.args, why) == CallResult::BadArguments)
            refuse(RefusalKind::BadValue, e.sender, e.method, why);
    }
    // Cleared so that code running outside a remote call does not see the last caller as its
    // sender.
    sender_.reset();
}

void Network::onStream(const net::StreamEvent& e) {
    NetworkView* v = view(e.viewId);
    // An own view is the source of its stream, so incoming values must not overwrite it.
    if (!v || v->isMine()) return;
    // One NetworkStream passes through all observers in list order, here and in sendStreams. Both
    // sides need the same observers, enabled alike and in the same order, or values end up with
    // the wrong one.
    NetworkStream stream(e.values, e.sender);
    for (auto& ref : v->observed)
        if (Component* c = ref.get())
            if (auto* o = dynamic_cast<StreamObserver*>(c); o && c->isActiveAndEnabled()) o->OnSerializeNetworkView(stream);
}

void Network::sendStreams() {
    if (!client_->inRoom() || !client_->streamDue()) return;
    bool sent = false;
    for (auto& [id, ref] : views_) {
        NetworkView* v = ref.get();
        // Streams leave only from enabled, observed views that this client owns; scene views are
        // left out. Observers run inside this loop over views_, so they must not register or
        // unregister views.
        if (!v || v->isSceneView() || !v->isMine() || v->observed.empty() || !v->isActiveAndEnabled()) continue;
        // The `true` makes a stream to write to; the observers use the same OnSerializeNetworkView
        // for both directions.
        NetworkStream stream(true);
        for (auto& obs : v->observed)
            if (Component* c = obs.get())
                if (auto* o = dynamic_cast<StreamObserver*>(c); o && c->isActiveAndEnabled()) o->OnSerializeNetworkView(stream);
        // sendStream stands left of || so that it runs for every view. With `sent` first, a
        // success for one view would short-circuit the rest and their updates would not go out. A
        // view whose observers wrote nothing sends nothing.
        if (!stream.values().empty()) sent = client_->sendStream(id, stream.values()) || sent;
    }
    // Out now: waiting for the client's next send tick would only age the updates.
    if (sent) client_->sendNow();
}

}  // namespace bm
