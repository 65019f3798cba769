#pragma once
// The room-service client on an App: it owns the client, services it in frame step 1 (so every
// callback arrives on the main thread between frames), turns the client's callbacks into named
// messages to every active object of the scene, builds the objects other clients instantiate from
// their template names, routes remote calls and state streams to the NetworkView they address,
// and sends the state of the own views at the stream rate. A remote call reaches only the
// components that declared it, from the senders they allow (RemoteCalls.h); refusals are counted
// in refusals() and logged once per sender and name.
//
// Callback messages (components answer them with on("OnJoinedRoom", &X::OnJoinedRoom) and the
// like): OnConnectedToMaster, OnJoinedLobby, OnReceivedRoomListUpdate, OnCreatedRoom, OnJoinedRoom,
// OnLeftRoom, OnDisconnected (reason text), OnJoinRoomFailed (code, reason), OnCreateRoomFailed
// (code, reason), OnPlayerConnected (player), OnPlayerDisconnected (player),
// OnMasterClientSwitched (player), OnRoomPropertiesChanged, OnPlayerPropertiesChanged (player).
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/AppSystem.h"
#include "platform/core/Ref.h"
#include "platform/core/Signal.h"
#include "platform/net/RoomClient.h"
#include "platform/net/view/NetworkView.h"
#include "platform/net/view/RemoteCalls.h"

namespace bm {

class App;
class GameObject;

class Network : public AppSystem {
public:
    Network(App& app, std::unique_ptr<net::RoomClient> client);
    ~Network() override;

    // Installs a Network with a client on `transport` into the App and returns it.
    static Network& install(App& app, std::unique_ptr<net::Transport> transport, net::Clock clock = {});
    // The App's Network; null when none is installed.
    static Network* of(App& app);

    net::RoomClient& client() { return *client_; }
    App& app() { return app_; }

    // Creates a network object from a template: builds it here at once and on every other client
    // of the room (and late joiners). Null, with a log line, when not in a room or the template is
    // unknown.
    GameObject* Instantiate(const std::string& templateName, const Vector3& position, const Quaternion& rotation,
                            std::int32_t group = 0, std::vector<Value> data = {});
    // Destroys a network object here and on every other client; only the owner's call counts.
    void Destroy(GameObject& object);

    NetworkView* view(std::int32_t viewId) const;
    // The sender of the remote call being delivered, null outside a delivery.
    const PlayerRef& currentSender() const { return sender_; }

    // Counts a refusal of something `sender` sent and logs it once per sender and `what` (a call
    // or value name); `why` says what was wrong.
    void refuse(RefusalKind kind, const PlayerRef& sender, const std::string& what, const std::string& why);
    const PeerRefusals& refusals() const { return refusals_; }

    // An own object destroyed across the network may still be addressed by calls that the server
    // ordered before its destroy. Its component can leave a stand-in here that receives them
    // until the server confirms the destroy (or the room is left).
    using Tombstone = std::function<void(const net::RpcEvent&)>;
    void keepTombstone(std::int32_t viewId, Tombstone stub);
    // True from an own network destroy of the view until the server's confirmation.
    bool beingDestroyed(std::int32_t viewId) const { return client_->isBeingDestroyed(viewId); }

    void beginFrame(App&) override;
    void sceneUnloading(App&) override;

private:
    friend class NetworkView;
    void registerView(NetworkView& v);
    void unregisterView(NetworkView& v);
    void broadcast(const std::string& message, Value arg = {});
    void broadcastArgs(const std::string& message, std::vector<Value> args);
    void onObjectInstantiated(const net::NetworkObject& o);
    void onRpc(const net::RpcEvent& e);
    bool senderAllowed(RpcSender who, const NetworkView& v, const PlayerRef& sender) const;
    void onStream(const net::StreamEvent& e);
    void sendStreams();

    App& app_;
    std::unique_ptr<net::RoomClient> client_;
    std::unordered_map<std::int32_t, Ref<NetworkView>> views_;
    std::vector<Subscription> subscriptions_;
    PlayerRef sender_;
    PeerRefusals refusals_;
    std::set<std::pair<std::int32_t, std::string>> refusalsLogged_;  // (sender actor, name)
    std::unordered_map<std::int32_t, Tombstone> tombstones_;
};

}  // namespace bm
