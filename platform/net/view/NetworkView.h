#pragma once
// The scene side of a network object: the component that gives a GameObject its view id, owner,
// remote calls and state stream. Instantiated objects get theirs from Network::Instantiate or from
// the room's object events; scene objects (the room object) carry one with a fixed id below
// net::kViewIdStride, shared by every client of the room.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Value.h"
#include "platform/net/Player.h"
#include "platform/net/Protocol.h"

namespace bm {

class NetworkStream;

// Implemented by components whose state a view streams: called with a writing stream on the
// owner when an update is due, and with a reading stream on every other client when one arrives.
class StreamObserver {
public:
    virtual ~StreamObserver() = default;
    virtual void OnSerializeNetworkView(NetworkStream& stream) = 0;
};

// One update of a view's state, written in order and read back in the same order.
class NetworkStream {
public:
    explicit NetworkStream(bool writing, PlayerRef sender = nullptr) : writing_(writing), sender_(std::move(sender)) {}
    explicit NetworkStream(std::vector<Value> values, PlayerRef sender)
        : writing_(false), sender_(std::move(sender)), values_(std::move(values)) {}

    bool isWriting() const { return writing_; }
    bool isReading() const { return !writing_; }
    const PlayerRef& sender() const { return sender_; }

    template <typename T>
    void SendNext(T&& value) {
        values_.push_back(toValue(std::forward<T>(value)));
    }
    // The next value; NoValue once the update is used up.
    Value ReceiveNext() { return next_ < values_.size() ? values_[next_++] : Value{}; }
    // The next value as T, or `fallback` when it is missing or of another type.
    template <typename T>
    T ReceiveNext(T fallback) {
        auto v = valueAs<T>(ReceiveNext());
        return v ? *v : fallback;
    }
    const std::vector<Value>& values() const { return values_; }
    std::vector<Value> takeValues() { return std::move(values_); }

private:
    bool writing_;
    PlayerRef sender_;
    std::vector<Value> values_;
    std::size_t next_ = 0;
};

class NetworkView : public Component {
public:
    // Scene views are numbered by the scene from 1; instantiated views get actor * stride + n.
    std::int32_t viewID = 0;
    // Components whose state this view streams, in order.
    std::vector<Ref<Component>> observed;

    void OnEnable() override;
    void Start() override;
    void OnDisable() override;

    // The owner's player object as this client sees it; null for scene views.
    PlayerRef owner() const;
    std::int32_t ownerActor() const { return ownerActor_; }
    // This client controls the object: it owns it, or it is a scene view and this client is the
    // master client (or not in a room at all).
    bool isMine() const;
    bool isSceneView() const { return viewID > 0 && viewID < net::kViewIdStride; }
    const std::string& templateName() const { return templateName_; }
    const std::vector<Value>& instantiationData() const { return data_; }

    // Calls `method` on this object's copy on the target clients; All includes this client, which
    // runs it when the server sends it back, in the server's order like everybody else. Only
    // calls that a component of the object declared (RemoteCalls.h) are run.
    void RPC(const std::string& method, net::RpcTarget target, std::vector<Value> args = {});
    template <typename... A>
    void RPC(const std::string& method, net::RpcTarget target, A&&... args) {
        RPC(method, target, std::vector<Value>{toValue(std::forward<A>(args))...});
    }

private:
    friend class Network;
    std::int32_t ownerActor_ = 0;
    std::string templateName_;
    std::vector<Value> data_;
    bool registered_ = false;
};

}  // namespace bm
