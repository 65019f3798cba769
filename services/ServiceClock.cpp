#include "services/ServiceClock.h"

#include "platform/core/App.h"
#include "platform/kits/Kits.h"
#include "platform/kits/LocalRewardTimers.h"
#include "platform/net/EnetTransport.h"
#include "platform/net/RoomClient.h"
#include "platform/net/view/Network.h"

namespace bm {

ServiceClock& ServiceClock::install(App& app, Options options) {
    if (ServiceClock* existing = app.system<ServiceClock>()) return *existing;
    ServiceClock& clock = app.addSystem(std::make_unique<ServiceClock>(app, std::move(options)));
    if (LocalRewardTimers* timers = kits(app).localRewardTimers())
        timers->setTrustedClock([&clock] { return clock.now(); }, [&clock] { return clock.waiting(); });
    return clock;
}

ServiceClock::ServiceClock(App& app, Options options) : app_(app), options_(std::move(options)) {}

ServiceClock::~ServiceClock() = default;

double ServiceClock::secondsSince(Steady::time_point t) {
    return std::chrono::duration<double>(Steady::now() - t).count();
}

double ServiceClock::now() const {
    if (Network* net = Network::of(app_)) {
        const double connected = net->client().serverWallTime();
        if (connected > 0) return connected;
    }
    if (answeredOnce_) return toldWall_ + secondsSince(toldAt_);
    return 0.0;
}

bool ServiceClock::waiting() const { return !answeredOnce_ && !failedOnce_; }

void ServiceClock::dropQuestion() {
    if (question_) question_->disconnect();
    question_.reset();
}

void ServiceClock::unanswered() {
    failedOnce_ = true;
    nextAsk_ = Steady::now() + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(options_.retryAfter));
}

void ServiceClock::ask() {
    Network* net = Network::of(app_);
    if (!net) {
        unanswered();
        return;
    }
    // A connection of its own, to the server the game would use, that asks for nothing but the
    // greeting.
    question_ = std::make_unique<net::RoomClient>(net::EnetTransport::client(1));
    question_->settings() = net->client().settings();
    question_->settings().autoJoinLobby = false;
    askedAt_ = Steady::now();
    if (!question_->connect(options_.gameVersion)) {
        app_.log().info("reward clock: no room service to ask (" + question_->lastError() + ")");
        question_.reset();
        unanswered();
    }
}

void ServiceClock::beginFrame(App&) {
    if (Network* net = Network::of(app_)) {
        const double connected = net->client().serverWallTime();
        if (connected > 0) {
            // The game's own connection tells the time: keep it for when it is closed.
            toldWall_ = connected;
            toldAt_ = Steady::now();
            answeredOnce_ = true;
            dropQuestion();
            return;
        }
    }
    if (answeredOnce_) return;
    if (!question_) {
        if (!started_) {
            started_ = true;
            startedAt_ = Steady::now();
        }
        // A game that connects at once (straight to the lobby, a bot) is told by its own greeting;
        // a greeting without the time (an older server) leaves the game offline.
        if (Network* net = Network::of(app_); net && net->client().state() != net::ClientState::Disconnected) {
            if (net->client().isConnected() && !failedOnce_) unanswered();
            return;
        }
        if (secondsSince(startedAt_) < options_.ownConnectionGrace) return;
        if (!failedOnce_ || Steady::now() >= nextAsk_) ask();
        return;
    }
    question_->service();
    const double told = question_->serverWallTime();
    if (told > 0) {
        toldWall_ = told;
        toldAt_ = Steady::now();
        answeredOnce_ = true;
        app_.log().info("reward clock: the room service told its time");
        dropQuestion();
        return;
    }
    // A server that greets without its time (an older one) will not tell it later either.
    if (question_->isConnected() || question_->state() == net::ClientState::Disconnected ||
        secondsSince(askedAt_) > options_.answerTimeout) {
        app_.log().info("reward clock: the room service did not answer; rewards go by this computer's clock");
        dropQuestion();
        unanswered();
    }
}

}  // namespace bm
