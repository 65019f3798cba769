/*
 * Runs one recorded demo through an ordinary App and gathers the results that App shows.
 * DemoPlayback owns the in-memory network, the replay listening on it and the App connecting to
 * it; start() loads the lobby, and step() asks for the room, adds the view, then advances replay,
 * network and App in that order. PlaybackTally is separate: its caller hands it the App once per
 * frame, and it keeps seats by player name, so one tally can run across several playbacks.
 */
#include "content/scenes/DemoPlayback.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "content/Content.h"
#include "content/Game.h"
#include "content/scenes/ReplayView.h"
#include "demo/DemoReplay.h"
#include "match/ConnectMenu.h"
#include "match/MatchProtocol.h"
#include "match/MatchValues.h"
#include "match/PlayerNetworkController.h"
#include "match/RoomMultiplayerMenu.h"
#include "match/KillFeed.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/net/InMemoryNetwork.h"
#include "platform/net/view/Network.h"
#include "platform/net/view/NetworkView.h"
#include "platform/store/SecureStore.h"

namespace bm::content {

namespace {

constexpr const char* kReplayHost = "brakmoor-replay";
constexpr const char* kViewerName = "Replay viewer";

RoomMultiplayerMenu* roomController(App& app) {
    GameObject* room = app.FindWithTag(match::kTagNetwork);
    return room ? room->GetComponent<RoomMultiplayerMenu>() : nullptr;
}

// An absent key gives an empty optional, so callers leave a counter alone. Feeding it 0 instead
// would look like a round reset to RoundCounter.
std::optional<int> intOf(const net::PropertyTable& t, const char* key) {
    auto it = t.find(key);
    if (it == t.end()) return std::nullopt;
    return valueAs<std::int32_t>(it->second);
}

}  // namespace

// A name enters order_ only when its seat is new, so order_ and seats_ hold the same names and
// players() can call at() without a miss.
PlaybackTally::Seat& PlaybackTally::seat(const std::string& name) {
    auto [it, added] = seats_.try_emplace(name);
    if (added) order_.push_back(name);
    return it->second;
}

void PlaybackTally::frame(App& app) {
    Network* n = Network::of(app);
    if (!n || !n->client().inRoom()) return;
    net::RoomClient& c = n->client();
    std::map<std::int32_t, const PlayerNetworkController*> characters;
    for (PlayerNetworkController* pc : app.FindObjectsOfType<PlayerNetworkController>())
        if (auto* view = pc->GetComponent<NetworkView>(); view && pc->gameObject().activeInHierarchy())
            characters[view->ownerActor()] = pc;
    // Only players now in the room are visited, so the seat of one who left is not touched. The
    // local player is the viewer and gets no seat.
    for (const PlayerRef& p : c.playerList()) {
        if (p == c.localPlayer()) continue;
        Seat& s = seat(p->nickname());
        // Moving to the spectators does not overwrite the team, so the seat keeps the last side
        // the player was on.
        if (auto team = valueAs<std::string>(p->property(match::kPropTeamName)); team && *team != match::kSpectators)
            s.team = *team;
        // Kills read as 3, 5, 0, 2 bank the 5 at the drop to 0 and end with last = 2, a total of
        // 7.
        if (auto v = intOf(p->properties(), match::kPropKills)) s.kills.set(*v);
        if (auto v = intOf(p->properties(), match::kPropDeaths)) s.deaths.set(*v);
        auto ch = characters.find(p->actorNumber());
        // The last state the copy was sent, not where its smoothing happens to draw it.
        if (ch != characters.end()) s.position = ch->second->correctPlayerPos;
        else s.position.reset();
    }
    if (const net::CurrentRoom* room = c.room()) {
        if (auto v = intOf(room->properties, match::kRoomTeam1Score)) team1_.set(*v);
        if (auto v = intOf(room->properties, match::kRoomTeam2Score)) team2_.set(*v);
    }
    // A line shown this frame still has (almost) its whole time left.
    if (GameObject* room = app.FindWithTag(match::kTagNetwork))
        if (auto* feed = room->GetComponent<KillFeed>())
            for (const KillFeedLine& line : feed->lines)
                if (line.timer > KillFeed::kLineSeconds - 1.5f * app.time().deltaTime - 1e-4f) {
                    // With a deltaTime of 0.02 the limit tested above is about 0.03 under
                    // kLineSeconds: a line that has lost 0.02 is taken, one that has lost 0.04 is
                    // not. The tally therefore has to see each App frame, since a skipped one can
                    // lose a line.
                    std::string text = line.killer + " " + line.middleText;
                    if (!line.killed.empty()) text += " " + line.killed;
                    feed_.push_back(std::move(text));
                }
}

std::vector<PlaybackTally::Player> PlaybackTally::players() const {
    std::vector<Player> out;
    for (const std::string& name : order_) {
        const Seat& s = seats_.at(name);
        out.push_back({name, s.team, s.kills.total(), s.deaths.total(), s.position});
    }
    return out;
}

std::string PlaybackTally::toJson(const std::string& room, const std::string& map, const std::string& mode, double seconds,
                                  int rounds) const {
    nlohmann::json j;
    j["room"] = room;
    j["map"] = map;
    j["mode"] = mode;
    j["seconds"] = seconds;
    j["rounds"] = rounds;
    j["players"] = nlohmann::json::array();
    // A player without a position gets a JSON null, so the entries all have the same keys.
    for (const Player& p : players())
        j["players"].push_back({{"name", p.name},
                                {"team", p.team},
                                {"kills", p.kills},
                                {"deaths", p.deaths},
                                {"position", p.position ? nlohmann::json{p.position->x, p.position->y, p.position->z}
                                                        : nlohmann::json()}});
    j["team_scores"] = {{"Team1Score", team1Score()}, {"Team2Score", team2Score()}};
    j["kill_feed"] = feed_;
    return j.dump(2);
}

DemoPlayback::DemoPlayback(demo::Demo demo, PlaybackOptions options) : options_(options) {
    // The process id keeps playbacks of different processes apart and the counter those within one
    // process. A folder left behind under the same name is removed before the new one is made.
    static std::atomic<int> playbacks{0};
    profile_ = std::filesystem::temp_directory_path() /
               ("brakmoor-replay-" + std::to_string(::getpid()) + "-" + std::to_string(++playbacks));
    std::error_code ec;
    std::filesystem::remove_all(profile_, ec);
    std::filesystem::create_directories(profile_);

    network_ = net::InMemoryNetwork::create();
    // The replay listens on the host before the game is installed with that host, the network's
    // endpoint and the replay's clock.
    replay_ = std::make_unique<demo::DemoReplay>(std::move(demo), network_->listen(kReplayHost));
    replay_->setSpeed(options_.speed);
    AppOptions ao;
    ao.name = "replay";
    ao.profileDir = profile_;
    ao.seed = options_.seed;
    ao.headless = options_.headless;
    ao.screenWidth = options_.width;
    ao.screenHeight = options_.height;
    app_ = std::make_unique<App>(ao);
    installGame(*app_, kReplayHost, network_->endpoint(), replay_->clock());
    app_->secureStore().SetString(ConnectMenu::kPlayerNameKey, kViewerName);
}

DemoPlayback::~DemoPlayback() {
    // The App goes before the replay, because it was given the replay's clock and its ReplayView
    // holds a raw pointer to the replay. The profile folder goes last, when no App uses it, and
    // the error_code overload keeps a failed removal from throwing out of the destructor.
    app_.reset();
    replay_.reset();
    std::error_code ec;
    std::filesystem::remove_all(profile_, ec);
}

void DemoPlayback::start() { app_->LoadSceneNow(kLobbyBuildIndex); }

ReplayView* DemoPlayback::view() const {
    auto views = app_->FindObjectsOfType<ReplayView>();
    return views.empty() ? nullptr : views.front();
}

bool DemoPlayback::playing() const { return replay_->playing(); }

double DemoPlayback::position() const { return replay_->position(); }

void DemoPlayback::step(float dt) {
    net::RoomClient& c = Network::of(*app_)->client();
    // Keeps the result of joinRoom, so a request that was not accepted is made again on a later
    // step in the lobby, and an accepted one is not repeated.
    if (!joinAsked_ && c.inLobby()) joinAsked_ = c.joinRoom(replay_->demo().header.roomName);
    RoomMultiplayerMenu* rmm = c.inRoom() ? roomController(*app_) : nullptr;
    // Asks the scene itself instead of a flag, so a view is added only while the scene has none.
    if (rmm && !view()) {
        GameObject& holder = app_->createObject("Replay");
        holder.AddComponent<ReplayView>().replay = replay_.get();
    }
    // Worked out anew on each step, so the replay also learns when the room controller is gone or
    // the message queue has stopped.
    replay_->setViewerReady(rmm != nullptr && c.isMessageQueueRunning());
    // Replay first, then network, then App, so that what the replay sends can be delivered and
    // shown within the same step.
    replay_->advance(dt);
    network_->advance(dt);
    app_->frame(dt);
    // Counts frames and not time: the 50 of kSettleFrames make one second only at a dt of 0.02.
    if (replay_->playing() && replay_->atEnd()) ++finishedFrames_;
}

}  // namespace bm::content
