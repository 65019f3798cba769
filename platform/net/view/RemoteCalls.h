#pragma once
// Remote calls are declared: a component names each remote call it answers and who may send it.
// The network delivers a call only to the components of the addressed object that declared it,
// and only from an allowed sender; anything else is dropped, counted (PeerRefusals) and logged
// once per sender and call name. Named messages on one device (SendMessage) are not remote calls:
// a handler registered with on() alone is never reached from another client.
//
//   void PlayerDamage::Awake() {
//       declareRemoteCall(*this, "DoDamage", &PlayerDamage::DoDamage, RpcSender::Anyone);
//   }
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <typeindex>
#include <utility>

#include "platform/core/App.h"
#include "platform/core/Component.h"

namespace bm {

enum class RpcSender : std::uint8_t {
    Anyone,        // any player in the room
    Owner,         // the owner of the addressed object (for the room's scene objects: the master client)
    MasterClient,  // the room's master client
};

const char* rpcSenderName(RpcSender s);

// Per App: which component types answer which remote calls, and from whom.
class RemoteCallDeclarations {
public:
    void declare(std::type_index component, const std::string& call, RpcSender who) { calls_[{component, call}] = who; }
    std::optional<RpcSender> find(std::type_index component, const std::string& call) const {
        auto it = calls_.find({component, call});
        if (it == calls_.end()) return std::nullopt;
        return it->second;
    }

private:
    std::map<std::pair<std::type_index, std::string>, RpcSender> calls_;
};

// Registers `fn` as the handler of remote call `name` on `self` and declares who may send it.
template <typename C, typename R, typename... A>
void declareRemoteCall(C& self, std::string name, R (C::*fn)(A...), RpcSender who) {
    self.app().template state<RemoteCallDeclarations>().declare(typeid(C), name, who);
    self.on(std::move(name), fn);
}

// What this client refused from its peers: calls nobody declared, calls from a sender that may not
// send them, and values (arguments, stream values) outside what the game can produce.
struct PeerRefusals {
    std::uint64_t undeclaredCalls = 0;
    std::uint64_t forbiddenSenders = 0;
    std::uint64_t badValues = 0;
    std::uint64_t total() const { return undeclaredCalls + forbiddenSenders + badValues; }
};

enum class RefusalKind : std::uint8_t { UndeclaredCall, ForbiddenSender, BadValue };

}  // namespace bm
