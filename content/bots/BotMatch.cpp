/*
 * Plays a match between bots, from start to report. start() checks the options, picks or brings up
 * a server and fills one seat per bot; step() then moves each remaining bot one frame on and
 * tally() reads what its App shows, while subscriptions bank kills, deaths and scores as the
 * clients report them. run() repeats step() through runUntil() until enough rounds have ended, and
 * report() merges the Apps' separate views into one result. Seats, player tallies and team scores
 * share one index, which removing a bot leaves unchanged. start() has to succeed before step() or
 * run() is called.
 */
#include "content/bots/BotMatch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <utility>
#include <unistd.h>

#include "content/Content.h"
#include "content/Game.h"
#include "content/MapDefinition.h"
#include "content/bots/DeferredTransport.h"
#include "content/scenes/LobbyScene.h"
#include "match/ConnectMenu.h"
#include "match/MatchProtocol.h"
#include "match/MatchStats.h"
#include "match/RoomMultiplayerMenu.h"
#include "match/KillFeed.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/net/view/Network.h"
#include "platform/store/SecureStore.h"
#include "platform/net/InMemoryNetwork.h"
#include "server/EmbeddedServer.h"
#include "server/RoomServer.h"

namespace bm::content {

namespace {

// After the last round: longer than a grenade flies (3 s at most) and shorter than the 5 s to the
// restart.
constexpr double kSettleSeconds = 3.5;
// The room server's name on a match's own in-memory network.
constexpr const char* kInMemoryServerName = "brakmoor-match";

// The text is also the key by which report() matches the same line across Apps, so it must come
// out identical in each. A line with no killed name ends after the middle text, without a trailing
// space.
std::string feedText(const KillFeedLine& line) {
    std::string text = line.killer + " " + line.middleText;
    if (!line.killed.empty()) text += " " + line.killed;
    return text;
}

// A missing key gives no value rather than 0: a change that leaves a counter out must not look
// like a reset to Banked::see().
std::optional<int> intProp(const std::map<std::string, Value>& props, const char* key) {
    auto it = props.find(key);
    if (it == props.end()) return std::nullopt;
    return valueAs<std::int32_t>(it->second);
}

}  // namespace

// One bot's place in the match. It stays in seats_ after removeBot() has emptied app and bot, so
// code that walks the seats checks app before using net or bot.
struct BotMatch::Seat {
    std::filesystem::path profile;
    std::unique_ptr<App> app;
    Network* net = nullptr;
    DeferredTransport* transport = nullptr;  // at CPU speed; owned by the App's client
    std::unique_ptr<Bot> bot;
    bool roundEnded = false;
    // Counts the steps at which roundEnded went from false to true in this App; tally() keeps it.
    int roundEnds = 0;
    std::vector<Subscription> tallies;
    std::vector<std::pair<double, std::string>> feed;  // the lines this App showed
};

// Threads that run one frame of every bot and wait for the next. The caller's thread works too;
// a frame's bots are taken one at a time by whichever thread is free.
class BotMatch::FramePool {
public:
    // Starts the threads in the body, once the mutex, conditions and counters they use have been
    // constructed.
    explicit FramePool(int helpers) {
        for (int i = 0; i < helpers; ++i) threads_.emplace_back([this] { work(); });
    }
    // Must not overlap run(). The flag is set under the mutex so that a helper about to wait
    // cannot miss it, and the joins come before the members the helpers use are destroyed.
    ~FramePool() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

    // Calls job(i) for every i below count and returns when all calls have returned; the first
    // exception a call threw is thrown again here.
    void run(std::size_t count, const std::function<void(std::size_t)>& job) {
        {
            std::lock_guard lock(mutex_);
            job_ = &job;
            count_ = count;
            next_ = 0;
            left_ = count;
            // The new number is what wakes the helpers. One that slept through a round just sees a
            // different number and joins the current one; one that wakes too late finds no index
            // left and waits again.
            ++round_;
        }
        wake_.notify_all();
        take();
        std::unique_lock lock(mutex_);
        // Waits for calls to finish, not just to be handed out: job belongs to the caller and must
        // outlive its last use.
        done_.wait(lock, [&] { return left_ == 0; });
        job_ = nullptr;
        // Thrown only after the last call has returned, and cleared by the exchange so that the
        // next run starts without it.
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    }

private:
    void work() {
        std::uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || round_ != seen; });
                if (stopping_) return;
                seen = round_;
            }
            take();
        }
    }

    // Shared by run() and the helpers. Indexes are handed out under the mutex, so each goes to one
    // thread, while the job itself runs unlocked so the bots' frames can overlap.
    void take() {
        for (;;) {
            std::size_t i;
            const std::function<void(std::size_t)>* job;
            {
                std::lock_guard lock(mutex_);
                if (!job_ || next_ >= count_) return;
                i = next_++;
                job = job_;
            }
            try {
                (*job)(i);
            } catch (...) {
                // A failed call is still counted off below, otherwise run() would wait forever.
                // Later exceptions of the same round are dropped.
                std::lock_guard lock(mutex_);
                if (!failure_) failure_ = std::current_exception();
            }
            std::lock_guard lock(mutex_);
            if (--left_ == 0) done_.notify_all();
        }
    }

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(std::size_t)>* job_ = nullptr;
    std::size_t count_ = 0, next_ = 0, left_ = 0;
    std::uint64_t round_ = 0;
    bool stopping_ = false;
    std::exception_ptr failure_;
};

// A drop in the value is taken as a reset. Seeing 3, 5, 0, 2 banks 5 when the 0 arrives, and
// total() then gives 5 + 2 = 7. Seeing the same value twice changes nothing.
void BotMatch::Banked::see(int value) {
    if (value < last) banked += last;
    last = value;
}

// Reports the first problem found, in the order of the checks. start() relies on it for the ranges
// it computes with, such as at least one bot.
std::string validate(const BotMatchOptions& o) {
    if (o.bots < 1 || o.bots > 30) return "--bots must be from 1 to 30";
    if (o.mode != match::kModeTeamDeathmatch && o.mode != match::kModeDeathmatch) return "--mode must be TDM or DM";
    if (o.roundDuration < 5 || o.roundDuration > 3600) return "--round-duration must be from 5 to 3600 seconds";
    if (o.rounds < 1 || o.rounds > 100) return "--rounds must be from 1 to 100";
    if (!o.map.empty()) {
        bool known = false;
        for (const std::string& m : mapNames()) known = known || m == o.map;
        if (!known) return "unknown map \"" + o.map + "\" (brakmoor match --list-maps lists them)";
    }
    if (!o.server.empty()) {
        // Splits at the last colon, so the host part may contain colons itself. An empty host, an
        // empty port or a port with a non-digit is turned down before the number is read.
        const auto colon = o.server.rfind(':');
        if (colon == std::string::npos || colon == 0 || colon + 1 == o.server.size() ||
            o.server.find_first_not_of("0123456789", colon + 1) != std::string::npos)
            return "--server must be HOST:PORT";
        const long port = std::stol(o.server.substr(colon + 1));
        if (port < 1 || port > 65535) return "--server port must be from 1 to 65535";
    }
    // Written as a negated range so that NaN, for which both comparisons are false, is turned down
    // too.
    if (!(o.dt > 0 && o.dt <= 0.1f)) return "the frame step must be above 0 and at most 0.1 s";
    if (o.speed == MatchSpeed::Max && !o.server.empty())
        return "--speed max plays on its own in-memory server: --server needs --speed realtime";
    if (o.threads < 0 || o.threads > 64) return "--threads must be from 0 (one per core) to 64";
    return {};
}

BotMatch::BotMatch(BotMatchOptions options) : options_(std::move(options)) {
    // Filled in here, before start() validates, so that the bots, options() and the report carry
    // the real map name instead of an empty one.
    if (options_.map.empty()) options_.map = mapNames().front();
}

// The Apps go before the servers, and each bot before the App it was built on, so a client that
// says goodbye while being destroyed still has its network. A profile folder is deleted once its
// App is gone.
BotMatch::~BotMatch() {
    for (auto& s : seats_) {
        s->bot.reset();
        s->app.reset();
        // The error_code overload keeps a folder that cannot be deleted from throwing out of the
        // destructor.
        std::error_code ec;
        if (!s->profile.empty()) std::filesystem::remove_all(s->profile, ec);
    }
    std::error_code ec;
    if (!profiles_.empty()) std::filesystem::remove_all(profiles_, ec);
    if (server_) server_->stop();
    if (roomServer_) roomServer_->shutdown();
}

bool BotMatch::start(std::string* error) {
    if (std::string why = validate(options_); !why.empty()) {
        if (error) *error = why;
        return false;
    }
    address_ = options_.server;
    if (options_.speed == MatchSpeed::Max) {
        network_ = net::InMemoryNetwork::create();  // a virtual clock, moved by step()
        host_ = network_->listen(kInMemoryServerName);
        roomServer_ = std::make_unique<server::RoomServer>(*host_, network_->clock());
        roomServer_->setObserver(options_.observer);
        address_ = kInMemoryServerName;
        // hardware_concurrency() may return 0 when the count is unknown, hence the floor of 1.
        // More threads than bots would have nothing to do: on 8 cores, 12 bots get 8 threads and 3
        // bots get 3.
        unsigned threads = options_.threads > 0 ? static_cast<unsigned>(options_.threads)
                                                : std::max(1u, std::thread::hardware_concurrency());
        threads = std::min(threads, static_cast<unsigned>(options_.bots));
        // The thread calling step() works too, so 8 threads means 7 helpers. With one thread there
        // is no pool and step() runs the frames in a plain loop.
        if (threads > 1) pool_ = std::make_unique<FramePool>(static_cast<int>(threads) - 1);
    } else if (address_.empty()) {
        server::EmbeddedServerOptions so;
        // Eight connections beyond the bots' own: 4 bots give room for 12.
        so.maxPeers = static_cast<std::size_t>(options_.bots) + 8;
        if (auto* observer = options_.observer) so.observe = [observer](server::RoomServer&) { return observer; };
        server_ = server::EmbeddedServer::startEnet(so, error);
        if (!server_) return false;
        address_ = server_->address();
    }
    // One folder per match, which the match removes when it ends.
    static std::atomic<int> matches{0};
    // The process id separates matches of different processes and the counter those within one,
    // even with equal seeds. The counter is atomic so that matches may start on different threads.
    const auto base = std::filesystem::temp_directory_path() /
                      ("brakmoor-match-" + std::to_string(::getpid()) + "-" + std::to_string(options_.seed) + "-" +
                       std::to_string(++matches));
    // Stored before the first folder is created, so the destructor also cleans up after a start
    // that stops halfway.
    profiles_ = base;
    for (int i = 0; i < options_.bots; ++i) {
        auto seat = std::make_unique<Seat>();
        seat->profile = base / ("bot" + std::to_string(i + 1));
        std::filesystem::create_directories(seat->profile);
        AppOptions ao;
        ao.name = "Bot" + std::to_string(i + 1);
        ao.profileDir = seat->profile;
        // Each bot gets its own seed: match seed 1 gives 1000, 1001 and so on, match seed 2 starts
        // at 2000. With at most 30 bots, neighbouring match seeds do not overlap.
        ao.seed = options_.seed * 1000 + static_cast<std::uint64_t>(i);
        ao.headless = true;
        seat->app = std::make_unique<App>(ao);
        App& app = *seat->app;
        if (atCpuSpeed()) {
            auto transport = std::make_unique<DeferredTransport>(network_->endpoint());
            // Taken before the move below hands the transport over; step() needs the pointer for
            // the replay.
            seat->transport = transport.get();
            seat->net = &installGame(app, address_, std::move(transport), network_->clock());
        } else {
            seat->net = &installGame(app, address_);
        }
        // The bot's name is its profile's stored player name, as a returning player's is. The
        // client says it when it connects too: a name set in the lobby reaches the server only
        // with a join, so a room created from the lobby would otherwise show its creator nameless.
        app.secureStore().SetString(ConnectMenu::kPlayerNameKey, ao.name);
        seat->net->client().setNickname(ao.name);
        app.state<LobbySettings>().roundDuration = options_.roundDuration;
        BotOptions bo;
        bo.name = ao.name;
        // The host has to be seat 0, since step() asks the first seat for the name of the created
        // room.
        bo.host = i == 0;
        bo.map = options_.map;
        bo.mode = options_.mode;
        // Seats alternate 1, 2, 1, 2, so with an odd number team 1 has one bot more: 5 bots make 3
        // against 2.
        bo.team = i % 2 == 0 ? 1 : 2;
        bo.seed = ao.seed;
        bo.passive = options_.passive;
        seat->bot = std::make_unique<Bot>(app, bo);
        app.LoadSceneNow(kLobbyBuildIndex);
        // Pushed together with the team scores and, further down, the seat, so the three share an
        // index. The team stays the spectators' until tally() sees a real one.
        players_.push_back(PlayerTally{ao.name, match::kSpectators, {}, {}, 0, {}});
        teamScores_.emplace_back();
        // Every change of the counters, in the order the client reports them.
        const std::size_t index = seats_.size();
        net::RoomClient& client = seat->net->client();
        // The callback captures the index, not a reference to the tally, because players_ may move
        // its elements as later bots are added.
        seat->tallies.push_back(client.playerPropertiesChanged.subscribe(
            [this, index, &client](PlayerRef who, const net::PropertyTable& changes) {
                // Each App counts just its own player; without this check the other players'
                // changes would be mixed into this tally.
                if (who != client.localPlayer()) return;
                PlayerTally& t = players_[index];
                if (auto k = intProp(changes, match::kPropKills)) t.kills.see(*k);
                if (auto d = intProp(changes, match::kPropDeaths)) t.deaths.see(*d);
            }));
        // Each App banks both scores for itself, and report() picks between the Apps' totals.
        seat->tallies.push_back(client.roomPropertiesChanged.subscribe([this, index](const net::PropertyTable& changes) {
            if (auto a = intProp(changes, match::kRoomTeam1Score)) teamScores_[index].first.see(*a);
            if (auto b = intProp(changes, match::kRoomTeam2Score)) teamScores_[index].second.see(*b);
        }));
        seats_.push_back(std::move(seat));
    }
    return true;
}

std::size_t BotMatch::botCount() const { return seats_.size(); }
App* BotMatch::app(std::size_t i) { return i < seats_.size() ? seats_[i]->app.get() : nullptr; }
Bot* BotMatch::bot(std::size_t i) { return i < seats_.size() ? seats_[i]->bot.get() : nullptr; }

// Does nothing for an index out of range or a bot already removed. Call it between steps, as it
// destroys an App that a frame could be using.
void BotMatch::removeBot(std::size_t index) {
    if (index >= seats_.size() || !seats_[index]->app) return;
    Seat& s = *seats_[index];
    // Copied first, because the log is destroyed with the App.
    for (const LogLine& l : s.app->log().lines())
        if (l.level == LogLevel::Error) errors_.push_back("[" + s.app->options().name + "] " + l.text);
    s.net->client().disconnect();
    s.bot.reset();
    s.app.reset();  // its transport hands the goodbye to the network as it goes
    // The transport went with the App; step() skips a null one at the replay.
    s.transport = nullptr;
}

// One frame, in a fixed order: clock, server turn, room name, bots' frames, replay, tally. At CPU
// speed, what a bot sends in step 7 is replayed at the end of step 7, handled by the server at the
// start of step 8 and read by the others in the frames of step 8.
void BotMatch::step() {
    const float dt = options_.dt;
    clock_ += dt;
    if (atCpuSpeed()) {
        network_->advance(dt);
        roomServer_->serviceOnce(0);
    }
    // Joiners learn the room's name from the host, as friends tell each other.
    const std::string roomName = seats_.front()->bot ? seats_.front()->bot->createdRoom() : std::string();
    // Done before the frames, on the calling thread, so that the joiners learn the name in the
    // same step however the frames are spread over threads. Once a bot has a name it is left
    // alone.
    for (auto& s : seats_)
        if (s->app && !s->bot->options().host && s->bot->options().roomName.empty() && !roomName.empty())
            s->bot->setRoomName(roomName);
    // May run on several threads at once, so it must touch nothing but its own seat and the
    // tallies at the same index. The bot thinks first, so its App's frame follows the decision.
    const std::function<void(std::size_t)> frame = [&](std::size_t i) {
        Seat& s = *seats_[i];
        if (!s.app) return;
        s.bot->think(dt);
        s.app->frame(dt);
    };
    if (pool_) {
        // Returns after the last frame has finished, so the replay and the tally below never run
        // beside a frame.
        pool_->run(seats_.size(), frame);
    } else {
        for (std::size_t i = 0; i < seats_.size(); ++i) frame(i);
    }
    for (auto& s : seats_)
        if (s->transport) s->transport->replay();
    tally();
}

// Reads state that can be polled once a frame; kills, deaths and scores come through the
// subscriptions made in start() instead. Removed bots are skipped and keep their last values.
void BotMatch::tally() {
    const float dt = options_.dt;
    for (std::size_t i = 0; i < seats_.size(); ++i) {
        Seat& s = *seats_[i];
        if (!s.app) continue;
        net::RoomClient& c = s.net->client();
        // Being a spectator does not overwrite the team, so a player who has none at the moment of
        // the report is still listed under the last one it had.
        if (PlayerRef me = c.localPlayer(); me && c.inRoom()) {
            PlayerTally& t = players_[i];
            if (auto team = valueAs<std::string>(me->property(match::kPropTeamName)); team && *team != match::kSpectators)
                t.team = *team;
        }
        players_[i].suicides = s.app->state<match::MatchStats>().suicides;
        const PeerRefusals& refused = s.net->refusals();
        // The last field stays 0 because forbidden writes are counted by the server; report()
        // fills them in.
        players_[i].refusals = {refused.undeclaredCalls, refused.forbiddenSenders, refused.badValues, 0};
        GameObject* roomObject = s.app->FindWithTag(match::kTagNetwork);
        if (!roomObject) continue;
        if (auto* rmm = roomObject->GetComponent<RoomMultiplayerMenu>()) {
            // Counts the change, not the state: false, true, true, false, true makes two ended
            // rounds. The App that has seen the most ends sets roundsPlayed_, so the match does
            // not wait for slower ones.
            if (rmm->roundEnded && !s.roundEnded) ++s.roundEnds;
            s.roundEnded = rmm->roundEnded;
            roundsPlayed_ = std::max(roundsPlayed_, s.roundEnds);
        }
        // A line shown this frame still has (almost) its whole time left.
        if (auto* feed = roomObject->GetComponent<KillFeed>())
            for (const KillFeedLine& line : feed->lines)
                if (line.timer > KillFeed::kLineSeconds - 1.5f * dt) s.feed.emplace_back(clock_, feedText(line));
    }
}

// Asks done before the first step and before the time check, so a condition that already holds
// costs no step and one met by the last step still counts.
bool BotMatch::runUntil(const std::function<bool()>& done, double seconds) {
    if (atCpuSpeed()) {
        const double until = clock_ + seconds;
        while (!done()) {
            if (clock_ >= until) return false;
            step();
        }
        return true;
    }
    using clock = std::chrono::steady_clock;
    const auto began = clock::now();
    auto next = began;
    const auto frame = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(options_.dt));
    while (!done()) {
        if (clock::now() - began > std::chrono::duration<double>(seconds)) return false;
        step();
        // Targets are spaced from the start, not from the end of the last frame, so a late frame
        // is caught up. With steps of 20 ms, if the second frame ends at 55 ms instead of 40, the
        // third starts at once and sleeps until 60.
        next += frame;
        if (options_.paced) std::this_thread::sleep_until(next);
    }
    return true;
}

BotMatchReport BotMatch::run(const std::function<bool()>& onFrame) {
    double limit = options_.timeLimit;
    // Allows ten seconds per round beyond its length and a minute on top: 2 rounds of 60 s give 2
    // * 70 + 60 = 200 s.
    if (limit <= 0) limit = options_.rounds * (options_.roundDuration + 10.0) + 60.0;
    bool stopped = false;
    // Remembers a refusal: once onFrame has returned false it is not called again, and later
    // checks stop at once.
    auto stop = [&] { return stopped = stopped || (onFrame && !onFrame()); };
    // stop() comes first so that onFrame also runs after the step that ends the last round.
    // runUntil() returns true for a stop as well, hence the extra test.
    bool completed = runUntil([&] { return stop() || roundsPlayed_ >= options_.rounds; }, limit) && !stopped;
    // At the last round's end a hit's damage call, kill line, death and team score may still be on
    // their way to some Apps, and the players fight on until the restart. The bots hold their fire
    // so no new ones start, and what is on its way lands before the tally is read.
    if (completed) {
        for (auto& s : seats_)
            if (s->bot) s->bot->holdFire();
        // onFrame goes on being called here and can cut the wait short; the match still counts as
        // completed.
        runUntil(stop, kSettleSeconds);
    }
    BotMatchReport r = report();
    r.completed = completed;
    return r;
}

// Changes nothing in the match, so it can be called between steps for a provisional result.
// completed stays false here, since run() is what decides it.
BotMatchReport BotMatch::report() const {
    BotMatchReport r;
    r.map = options_.map;
    r.mode = options_.mode;
    r.roundsPlayed = roundsPlayed_;
    for (std::size_t i = 0; i < players_.size(); ++i) {
        const PlayerTally& t = players_[i];
        r.players.push_back({t.name, t.team, t.kills.total(), t.deaths.total(), t.suicides, {}});
        // A removed bot or one without a character keeps an empty position.
        if (App* a = i < seats_.size() ? seats_[i]->app.get() : nullptr)
            if (GameObject* room = a->FindWithTag(match::kTagNetwork))
                if (auto* rmm = room->GetComponent<RoomMultiplayerMenu>(); rmm && rmm->Player)
                    r.players.back().position = rmm->Player->transform().position();
        r.refusals.undeclaredCalls += t.refusals.undeclaredCalls;
        r.refusals.forbiddenSenders += t.refusals.forbiddenSenders;
        r.refusals.badValues += t.refusals.badValues;
    }
    // start() sets up at most one of the two servers, so these lines never overwrite each other;
    // with a given server the count stays 0.
    if (server_) r.refusals.forbiddenWrites = server_->metrics().forbiddenWrites.load();
    if (roomServer_) r.refusals.forbiddenWrites = roomServer_->metrics().forbiddenWrites.load();
    // The Apps watch the same two scores, so the highest total is taken rather than the sum: Apps
    // that banked 7 and 5 give 7. An App that missed part of the match cannot lower the result.
    for (const auto& [one, two] : teamScores_) {
        r.team1Score = std::max(r.team1Score, one.total());
        r.team2Score = std::max(r.team2Score, two.total());
    }
    // Every line any App showed, each as often as the App that showed it most often did, in the
    // order they first appeared.
    std::map<std::string, std::size_t> most;
    // If one App showed a line twice and another once, most holds 2. The three entries are then
    // walked in time order and the first two are kept, so a kill seen by both Apps is not listed
    // for each.
    for (const auto& s : seats_) {
        std::map<std::string, std::size_t> mine;
        for (const auto& [at, text] : s->feed) ++mine[text];
        for (const auto& [text, n] : mine) most[text] = std::max(most[text], n);
    }
    std::vector<std::pair<double, std::string>> all;
    for (const auto& s : seats_) all.insert(all.end(), s->feed.begin(), s->feed.end());
    // Lines tallied in the same step have equal times; the stable sort leaves them in seat order,
    // so the result does not vary between equal matches.
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::map<std::string, std::size_t> used;
    for (const auto& [at, text] : all)
        if (used[text] < most[text]) {
            ++used[text];
            r.killFeed.push_back(text);
        }
    // Errors of removed bots come first. Their Apps are gone, so the loop below does not add them
    // again.
    r.errors = errors_;
    for (const auto& s : seats_)
        if (s->app)
            for (const LogLine& l : s->app->log().lines())
                if (l.level == LogLevel::Error) r.errors.push_back("[" + s->app->options().name + "] " + l.text);
    return r;
}

// In the braces below, a list of pairs that each start with a string becomes a JSON object, while
// the three coordinates become an array. A player without a position gets null, so the key is
// present either way.
std::string BotMatchReport::toJson() const {
    nlohmann::json j;
    j["map"] = map;
    j["mode"] = mode;
    j["rounds_played"] = roundsPlayed;
    j["completed"] = completed;
    j["players"] = nlohmann::json::array();
    for (const BotPlayerResult& p : players)
        j["players"].push_back(
            {{"name", p.name}, {"team", p.team}, {"kills", p.kills}, {"deaths", p.deaths}, {"suicides", p.suicides},
             {"position", p.position ? nlohmann::json{p.position->x, p.position->y, p.position->z} : nlohmann::json()}});
    j["team_scores"] = {{"Team1Score", team1Score}, {"Team2Score", team2Score}};
    j["kill_feed"] = killFeed;
    j["errors"] = errors;
    j["refusals"] = {{"undeclared_calls", refusals.undeclaredCalls},
                     {"forbidden_senders", refusals.forbiddenSenders},
                     {"bad_values", refusals.badValues},
                     {"forbidden_writes", refusals.forbiddenWrites}};
    return j.dump(2);
}

}  // namespace bm::content
