#pragma once
// What every running game needs beside its window: the physics world, the room-service client
// pointed at a room server, and the content's scenes and templates. The game (`brakmoor play`),
// each bot of a bot match and the end-to-end tests start an App the same way through this.
#include <string>

namespace bm {
class App;
class Network;
}  // namespace bm

namespace bm::content {

// Installs physics and the ENet room client (connecting to `serverAddress`, "HOST:PORT", when
// the lobby asks it to) and registers the content. Returns the App's network system.
Network& installGame(App& app, const std::string& serverAddress);

}  // namespace bm::content
