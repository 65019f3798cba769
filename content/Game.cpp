#include "content/Game.h"

#include "content/Content.h"
#include "match/MatchProtocol.h"
#include "platform/core/App.h"
#include "platform/net/EnetTransport.h"
#include "platform/net/view/Network.h"
#include "platform/physics/PhysicsSystem.h"
#include "services/ServiceClock.h"

namespace bm::content {

Network& installGame(App& app, const std::string& serverAddress) {
    return installGame(app, serverAddress, net::EnetTransport::client(), {});
}

Network& installGame(App& app, const std::string& serverAddress, std::unique_ptr<net::Transport> transport,
                     net::Clock clock) {
    installPhysics(app);
    Network& net = Network::install(app, std::move(transport), std::move(clock));
    net.client().settings().serverAddress = serverAddress;
    net.client().settings().keepAliveInBackground = match::kKeepAliveInBackground;
    registerContent(app);
    // The reward timers go by the room service's clock; before the game connects, it is asked for.
    ServiceClock::install(app, {match::kGameVersion});
    return net;
}

}  // namespace bm::content
