#pragma once
// What every running game needs beside its window: the physics world, the room-service client
// pointed at a room server, and the content's scenes and templates. The game (`brakmoor play`),
// each bot of a bot match and the end-to-end tests start an App the same way through this.
#include <memory>
#include <string>

#include "platform/net/Clock.h"

namespace bm {
class App;
class Network;
namespace net {
class Transport;
}
}  // namespace bm

namespace bm::content {

// Installs physics and the ENet room client (connecting to `serverAddress`, "HOST:PORT", when
// the lobby asks it to) and registers the content. Returns the App's network system.
Network& installGame(App& app, const std::string& serverAddress);
// The same on a given transport and clock (a bot match on an in-memory network with a virtual
// clock); `serverAddress` is then the server's name on that network.
Network& installGame(App& app, const std::string& serverAddress, std::unique_ptr<net::Transport> transport,
                     net::Clock clock);

}  // namespace bm::content
