#pragma once
// A bot's side of the in-memory network in a match at CPU speed. The bots' frames may run on
// several threads at once; what a frame sends (connects, messages, flushes, disconnects) is held
// here and handed to the network only when the match replays it, one bot after the other in
// seat order. So the network sees the same sequence of operations whatever the number of
// threads, and a seed gives the same match every time. Receiving goes straight to the network:
// a bot's inbox is filled only while the replay and the server run, never during the frames.
#include <memory>
#include <mutex>
#include <vector>

#include "platform/net/InMemoryNetwork.h"
#include "platform/net/Transport.h"

namespace bm::content {

class DeferredTransport : public net::Transport {
public:
    explicit DeferredTransport(std::unique_ptr<net::InMemoryTransport> inner);
    ~DeferredTransport() override;

    // Connecting only numbers the peer here; the connection is made at the replay. The network
    // numbers an endpoint's peers 1, 2, ... in the order of its connects, as this does, so the
    // number given now is the one the network will use.
    net::PeerId connect(const std::string& address) override;
    void send(net::PeerId peer, net::Channel channel, net::Delivery delivery, const net::Packet& packet) override;
    void flush() override;
    void poll(std::vector<net::TransportEvent>& out, int timeoutMs) override;
    void pollMicros(std::vector<net::TransportEvent>& out, std::int64_t timeoutMicros) override;
    void disconnect(net::PeerId peer) override;
    std::string localAddress() const override { return inner_->localAddress(); }

    // Hands what was held to the network, in the order it was asked for.
    void replay();

private:
    struct Operation {
        enum class Kind { Connect, Send, Flush, Disconnect } kind;
        net::PeerId peer = 0;
        std::string address;
        net::Channel channel = net::Channel::Reliable;
        net::Delivery delivery = net::Delivery::Reliable;
        net::Packet packet;
    };

    std::unique_ptr<net::InMemoryTransport> inner_;
    std::mutex mutex_;  // a bot's App may be destroyed from the match's thread
    std::vector<Operation> held_;
    net::PeerId nextPeer_ = 1;
};

}  // namespace bm::content
