/*
 * Queues a client's outgoing operations under a mutex and carries them out on the wrapped
 * transport when replay() is called or the object is destroyed, while polling goes straight
 * through. The wrapped transport must not have made a connect before, or the peer numbers given
 * out here would not match its own.
 */
#include "content/bots/DeferredTransport.h"

namespace bm::content {

DeferredTransport::DeferredTransport(std::unique_ptr<net::InMemoryTransport> inner) : inner_(std::move(inner)) {}

// A bot that quits says goodbye on its way out (the client disconnects as it is destroyed).
DeferredTransport::~DeferredTransport() { replay(); }

net::PeerId DeferredTransport::connect(const std::string& address) {
    std::lock_guard lock(mutex_);
    const net::PeerId peer = nextPeer_++;
    held_.push_back({Operation::Kind::Connect, peer, address, {}, {}, {}});
    return peer;
}

void DeferredTransport::send(net::PeerId peer, net::Channel channel, net::Delivery delivery,
                             const net::Packet& packet) {
    // An empty packet is dropped here, so the replay never meets one.
    if (!packet) return;
    std::lock_guard lock(mutex_);
    held_.push_back({Operation::Kind::Send, peer, {}, channel, delivery, packet});
}

void DeferredTransport::flush() {
    std::lock_guard lock(mutex_);
    // Queued like a message, so it keeps its place between the sends around it.
    held_.push_back({Operation::Kind::Flush, 0, {}, {}, {}, {}});
}

void DeferredTransport::disconnect(net::PeerId peer) {
    std::lock_guard lock(mutex_);
    held_.push_back({Operation::Kind::Disconnect, peer, {}, {}, {}, {}});
}

void DeferredTransport::poll(std::vector<net::TransportEvent>& out, int /*timeoutMs*/) { inner_->poll(out, 0); }

void DeferredTransport::pollMicros(std::vector<net::TransportEvent>& out, std::int64_t /*timeoutMicros*/) {
    // Waiting would only stall the frame: nothing arrives until the replay.
    inner_->pollMicros(out, 0);
}

// Takes the whole queue under the lock and works through it unlocked. A second call finds the
// queue empty, so nothing is sent twice.
void DeferredTransport::replay() {
    std::vector<Operation> ops;
    {
        std::lock_guard lock(mutex_);
        ops.swap(held_);
    }
    for (Operation& op : ops) {
        switch (op.kind) {
        case Operation::Kind::Connect:
            inner_->connect(op.address);
            break;
        case Operation::Kind::Send: inner_->send(op.peer, op.channel, op.delivery, op.packet); break;
        case Operation::Kind::Flush: inner_->flush(); break;
        case Operation::Kind::Disconnect: inner_->disconnect(op.peer); break;
        }
    }
}

}  // namespace bm::content
