/*
 * Turns recorded matches into a summary, a report from a windowless replay, or a replay in a
 * window. The info and replay commands load their files through readAll, and DemoSummary::of feeds
 * the recorded messages in round order to one Tally, which rebuilds players, scores and the kill
 * feed. The replay command takes only its heading from that summary; its player and score lines
 * come from stepping each demo through the game. playDemo runs a single file frame by frame. Exit
 * codes are shared: 0 for success, 1 for damage or a run cut short, 2 for an unusable file.
 */
#include "app/brakmoor/DemoCommand.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <thread>
#include <tuple>
#include <cstdio>
#include <ctime>
#include <map>
#include <ostream>
#include <sstream>

#include "content/scenes/DemoPlayback.h"
#include "demo/DemoReplay.h"
#include "match/MatchProtocol.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/App.h"
#include "platform/render/Renderer.h"
#include "platform/render/ScreenCapture.h"
#include "platform/net/ByteReader.h"
#include "platform/net/Protocol.h"
#include "platform/net/ValueCodec.h"

namespace bm {

namespace {

// What the game writes is small; these keep an edited file's message from costing much.
const net::CodecLimits kLimits{4096, 256, 256};

using Banked = content::RoundCounter;

// A value of another type reads as an empty string, so callers treat a wrong type and an empty
// text alike.
std::string text(const Value& v) {
    if (auto s = std::get_if<std::string>(&v)) return *s;
    return {};
}

// An absent key gives nullopt, so a table carrying only some properties leaves the other counters
// untouched.
std::optional<int> integer(const net::PropertyTable& t, const char* key) {
    auto it = t.find(key);
    if (it == t.end()) return std::nullopt;
    return valueAs<std::int32_t>(it->second);
}

// Rebuilds the match state from messages, each applied on top of the earlier ones. Messages must
// therefore arrive in the order they were played, and finish() must run once, after the last; a
// second call would list every player again.
class Tally {
public:
    void message(const net::Packet& packet) {
        // The first byte is the op, so a packet needs at least one byte and the reader starts just
        // behind it.
        net::ByteReader r(packet->data() + 1, packet->size() - 1);
        switch (static_cast<net::Op>((*packet)[0])) {
            case net::Op::PlayerJoined: {
                auto actor = static_cast<std::int32_t>(r.varint());
                std::string nick = r.str(kLimits.maxStringBytes);
                net::PropertyTable props = net::readTable(r, kLimits, {});
                // Checked after all reads and before any change, so a message cut short leaves the
                // tally as it was.
                if (!r.ok()) return;
                // Seats are found by nickname, not actor number: someone who joins again under a
                // new number goes on with the same counters.
                Seat& s = seat(nick);
                actors_[actor] = nick;
                playerProps(s, props);
                return;
            }
            case net::Op::NicknameChanged: {
                auto actor = static_cast<std::int32_t>(r.varint());
                std::string nick = r.str(kLimits.maxStringBytes);
                if (!r.ok() || !actors_.count(actor)) return;
                // The new nickname gets a seat of its own and the old one keeps its counts. If
                // actor 3 has 5 kills as Ann and becomes Bea, Ann stays listed with 5 and later
                // values go to Bea.
                seat(nick);
                actors_[actor] = nick;
                return;
            }
            case net::Op::PropertiesChanged: {
                auto target = static_cast<std::int32_t>(r.varint());
                // Not used here, but it must be read to reach the table behind it.
                r.varint();
                net::PropertyTable props = net::readTable(r, kLimits, {});
                if (!r.ok()) return;
                // Target 0 means the room; other values are actor numbers, and one that never
                // joined is ignored.
                if (target == 0) return roomProps(props);
                auto it = actors_.find(target);
                if (it != actors_.end()) playerProps(seat(it->second), props);
                return;
            }
            case net::Op::RpcEvent: {
                r.varint();
                r.varint();
                std::string method = r.str(kLimits.maxKeyBytes);
                std::vector<Value> args = net::readList(r, kLimits, {});
                // The three arguments used below must exist; longer lists are accepted and the
                // rest ignored.
                if (!r.ok() || method != match::kRpcNetworkAddMessage || args.size() < 3) return;
                // The middle argument goes last: A, B, C becomes "A C B", and an empty B gives "A
                // C" without a trailing space.
                std::string line = text(args[0]) + " " + text(args[2]);
                if (!text(args[1]).empty()) line += " " + text(args[1]);
                summary.killFeed.push_back(line);
                return;
            }
            default: return;
        }
    }

    // Walks order_ rather than the map, so players are listed as first seen and not
    // alphabetically. The lookup cannot fail, because seat() adds a name to both containers
    // together.
    void finish() {
        for (const std::string& name : order_) {
            const Seat& s = seats_.at(name);
            summary.players.push_back({name, s.team, s.kills.total(), s.deaths.total()});
        }
        summary.team1Score = team1_.total();
        summary.team2Score = team2_.total();
    }

    // DemoSummary::of writes the room, length, gaps and round count here directly; the rest comes
    // from messages and finish().
    DemoSummary summary;

private:
    struct Seat {
        std::string team;
        Banked kills, deaths;
    };
    // The returned reference stays valid while more seats are added, since a std::map does not
    // move its elements.
    Seat& seat(const std::string& name) {
        auto [it, added] = seats_.try_emplace(name);
        if (added) order_.push_back(name);
        return it->second;
    }
    void playerProps(Seat& s, const net::PropertyTable& props) {
        // An empty team name does not overwrite, so the summary shows the last real team a player
        // had.
        if (auto it = props.find(match::kPropTeamName); it != props.end() && !text(it->second).empty())
            s.team = text(it->second);
        if (auto v = integer(props, match::kPropKills)) s.kills.set(*v);
        if (auto v = integer(props, match::kPropDeaths)) s.deaths.set(*v);
    }
    void roomProps(const net::PropertyTable& props) {
        // The latest value wins, so with several rounds the summary shows the last map and mode.
        // Unlike a team name, an empty value does replace the earlier one.
        if (auto it = props.find(match::kRoomMapName); it != props.end()) summary.map = text(it->second);
        if (auto it = props.find(match::kRoomGameMode); it != props.end()) summary.mode = text(it->second);
        if (auto v = integer(props, match::kRoomTeam1Score)) team1_.set(*v);
        if (auto v = integer(props, match::kRoomTeam2Score)) team2_.set(*v);
    }

    std::map<std::string, Seat> seats_;
    std::vector<std::string> order_;
    // Actor number to current nickname. Entries are not removed; a later join with the same number
    // replaces the old name.
    std::map<std::int32_t, std::string> actors_;
    Banked team1_, team2_;
};

std::string clock(double seconds) {
    char t[32];
    std::snprintf(t, sizeof t, "%.1f s", seconds);
    return t;
}

}  // namespace

// Sorts pointers, so the caller's demos are neither copied nor reordered. Files given as (room 7,
// round 2, part 0), (7, 1, 1), (7, 1, 0) are tallied as (7, 1, 0), (7, 1, 1), (7, 2, 0); equal
// keys keep the given order.
DemoSummary DemoSummary::of(const std::vector<demo::Demo>& demos) {
    std::vector<const demo::Demo*> order;
    for (const demo::Demo& d : demos) order.push_back(&d);
    std::stable_sort(order.begin(), order.end(), [](const demo::Demo* a, const demo::Demo* b) {
        auto key = [](const demo::Demo* d) { return std::tuple(d->header.roomSerial, d->header.round, d->header.part); };
        return key(a) < key(b);
    });
    Tally tally;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> rounds;
    for (const demo::Demo* d : order) {
        if (tally.summary.room.empty()) tally.summary.room = d->header.roomName;
        tally.summary.seconds += d->endTime() - d->startTime();
        // One entry per file; the parts of one round give equal pairs, which are merged below.
        rounds.emplace_back(d->header.roomSerial, d->header.round);
        // A file's opening keyframe is the state its messages build on; later keyframes repeat
        // what the messages said already.
        bool first = true;
        for (const demo::DemoRecord& r : d->records) {
            if (r.kind == demo::RecordKind::Keyframe) {
                if (first)
                    for (const net::Packet& m : r.messages) tally.message(m);
                first = false;
            } else if (r.kind == demo::RecordKind::Message) {
                tally.message(r.messages.front());
            } else if (r.kind == demo::RecordKind::Gap) {
                // Times count from the start of this file, not of the round: with a start at 100,
                // a gap from 112.5 to 115 reads "from 12.5 s to 15.0 s".
                tally.summary.gaps.push_back(std::to_string(r.gapRecords) + " records from " + clock(r.gapFrom - d->startTime()) +
                                             " to " + clock(r.gapTo - d->startTime()) + " of round " +
                                             std::to_string(d->header.round));
            }
        }
    }
    // std::unique drops only neighbouring duplicates, hence the sort: (7,1), (7,2), (7,1) counts
    // as 2 rounds.
    std::sort(rounds.begin(), rounds.end());
    tally.summary.rounds = static_cast<int>(std::unique(rounds.begin(), rounds.end()) - rounds.begin());
    tally.finish();
    return tally.summary;
}

std::string DemoSummary::toText() const {
    std::ostringstream o;
    o << "room: " << room << "\n";
    o << "map: " << (map.empty() ? "(not recorded)" : map) << "\n";
    o << "mode: " << (mode.empty() ? "(not recorded)" : mode) << "\n";
    o << "recorded: " << clock(seconds) << "\n";
    o << "rounds: " << rounds << "\n";
    // Printed for team deathmatch only, whereas the JSON form carries the scores in every mode.
    if (mode == match::kModeTeamDeathmatch) o << "team scores: " << team1Score << " : " << team2Score << "\n";
    o << "players: " << players.size() << "\n";
    for (const Player& p : players)
        o << "  " << p.name << " (" << (p.team.empty() ? "no team" : p.team) << "): " << p.kills << " kills, " << p.deaths
          << " deaths\n";
    o << "kills: " << killFeed.size() << "\n";
    for (const std::string& line : killFeed) o << "  " << line << "\n";
    for (const std::string& gap : gaps) o << "gap: " << gap << "\n";
    return o.str();
}

std::string DemoSummary::toJson() const {
    nlohmann::json j;
    j["room"] = room;
    j["map"] = map;
    j["mode"] = mode;
    j["seconds"] = seconds;
    j["rounds"] = rounds;
    // Set explicitly so that a summary without players prints an empty array instead of null.
    j["players"] = nlohmann::json::array();
    for (const Player& p : players)
        j["players"].push_back({{"name", p.name}, {"team", p.team}, {"kills", p.kills}, {"deaths", p.deaths}});
    j["team_scores"] = {{"Team1Score", team1Score}, {"Team2Score", team2Score}};
    j["kill_feed"] = killFeed;
    j["gaps"] = gaps;
    // The replace handler swaps invalid UTF-8, which a recorded nickname may hold, for the
    // replacement character; the default handler would throw.
    return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The options write into this object's members during parsing, so it must stay in place until
// then. Both subcommands can share files_ because exactly one of them is required.
DemoCommand::DemoCommand(CLI::App& cli) {
    sub_ = cli.add_subcommand("demo", "Read recorded matches (demo files)");
    sub_->require_subcommand(1);
    info_ = sub_->add_subcommand("info", "Print the map, players, rounds and kills of demo files (one room's rounds)");
    info_->add_option("FILE", files_, "Demo files")->required()->check(CLI::ExistingFile);
    info_->add_flag("--json", json_, "Print the summary as JSON");
    replay_ = sub_->add_subcommand("replay", "Replay demo files (one room's rounds) through the game without a window "
                                             "and print what it showed");
    replay_->add_option("FILE", files_, "Demo files")->required()->check(CLI::ExistingFile);
    replay_->add_option("--report", report_, "The report's form")->check(CLI::IsMember({"text", "json"}));
    // The lower bound also keeps the division by speed_ in replay() away from zero.
    replay_->add_option("--speed", speed_, "Replay speed, 0.25 to 8")->check(CLI::Range(0.25, 8.0));
}

// Call only after the command line is parsed, as parsed() picks the branch.
int DemoCommand::run(std::ostream& out, std::ostream& err) { return replay_->parsed() ? replay(out, err) : info(out, err); }

namespace {

// Reads every file; 2 when one is no demo, 1 when one is damaged (it is used up to the damage).
int readAll(const std::vector<std::string>& files, std::vector<demo::Demo>& demos, std::ostream& err) {
    int code = 0;
    for (const std::string& file : files) {
        std::string error;
        auto d = demo::readDemoFile(file, &error);
        if (!d) {
            err << "brakmoor demo: " << file << ": " << error << "\n";
            // Stops at the first unreadable file; the demos read before it stay in the vector, so
            // callers must check for 2 before using it.
            return 2;
        }
        if (!d->damage.empty()) {
            err << "brakmoor demo: " << file << ": " << d->damage << "; read up to " << clock(d->endTime() - d->startTime())
                << " (" << d->records.size() << " records)\n";
            // Sticks for the rest of the loop: a good file after a damaged one does not reset it.
            code = 1;
        }
        demos.push_back(std::move(*d));
    }
    return code;
}

}  // namespace

int DemoCommand::info(std::ostream& out, std::ostream& err) {
    std::vector<demo::Demo> demos;
    const int code = readAll(files_, demos, err);
    if (code == 2) return code;
    DemoSummary s = DemoSummary::of(demos);
    out << (json_ ? s.toJson() + "\n" : s.toText());
    return code;
}

int DemoCommand::replay(std::ostream& out, std::ostream& err) {
    std::vector<demo::Demo> demos;
    int code = readAll(files_, demos, err);
    if (code == 2) return code;
    // files_[i] names demos[i] only because readAll adds one demo per file in order, so this check
    // has to come before the sort below.
    for (std::size_t i = 0; i < demos.size(); ++i)
        if (std::string why = demo::DemoReplay::unusable(demos[i]); !why.empty()) {
            err << "brakmoor demo: " << files_[i] << ": " << why << "\n";
            return 2;
        }
    // Must be taken before the loop below moves each demo into its playback.
    const DemoSummary summary = DemoSummary::of(demos);
    // The rounds in the order they were played.
    std::stable_sort(demos.begin(), demos.end(), [](const demo::Demo& a, const demo::Demo& b) {
        // The start time settles ties between files of the same room, round and part.
        return std::tie(a.header.roomSerial, a.header.round, a.header.part, a.header.startTime) <
               std::tie(b.header.roomSerial, b.header.round, b.header.part, b.header.startTime);
    });
    // Shared by all playbacks, so the report covers every round together.
    content::PlaybackTally tally;
    constexpr float kDt = 1.0f / 50.0f;
    for (demo::Demo& d : demos) {
        // Read now, because d is moved from a few lines down.
        const double length = d.endTime() - d.startTime();
        content::PlaybackOptions po;
        po.speed = speed_;
        content::DemoPlayback playback(std::move(d), po);
        playback.start();
        // The lobby, the map's load and the recording itself, with room to spare.
        const long limit = static_cast<long>((60.0 + length / speed_) / kDt);
        // For a 300 s recording at speed 2 the limit is (60 + 150) * 50, about 10500 frames, so a
        // replay that never finishes still ends.
        long frames = 0;
        while (!playback.finished() && frames++ < limit) {
            playback.step(kDt);
            tally.frame(playback.app());
        }
        // Reached only through the frame limit. The remaining demos are still replayed and the
        // report is still printed, but the exit code becomes 1.
        if (!playback.finished()) {
            err << "brakmoor demo: the replay of " << playback.replay().demo().header.roomName << " stopped at "
                << clock(playback.position()) << " of " << clock(length) << "\n";
            code = 1;
        }
    }
    if (report_ == "json") {
        out << tally.toJson(summary.room, summary.map, summary.mode, summary.seconds, summary.rounds) << "\n";
        return code;
    }
    out << "Room " << summary.room << ", " << summary.map << " (" << summary.mode << "), " << summary.rounds << " round(s), "
        << clock(summary.seconds) << " replayed\n";
    for (const auto& p : tally.players()) {
        out << "  " << p.name << " (" << (p.team.empty() ? "no team" : p.team) << "): " << p.kills << " kills, " << p.deaths
            << " deaths";
        if (p.position) out << ", last at (" << p.position->x << ", " << p.position->y << ", " << p.position->z << ")";
        out << "\n";
    }
    if (summary.mode == "TDM") out << "  Team scores: " << tally.team1Score() << " : " << tally.team2Score() << "\n";
    for (const std::string& line : tally.killFeed()) out << "  " << line << "\n";
    return code;
}

int playDemo(const std::string& file, const DemoWindowOptions& o, std::ostream& out, std::ostream& err) {
    std::string error;
    auto d = demo::readDemoFile(file, &error);
    if (!d) {
        err << "brakmoor: " << file << ": " << error << "\n";
        return 2;
    }
    if (std::string why = demo::DemoReplay::unusable(*d); !why.empty()) {
        err << "brakmoor: " << file << ": " << why << "\n";
        return 2;
    }
    // This and the room name are taken before the demo is moved into the playback.
    const bool damaged = !d->damage.empty();
    if (damaged)
        err << "brakmoor: " << file << ": " << d->damage << "; the replay ends at " << clock(d->endTime() - d->startTime())
            << "\n";
    const std::string room = d->header.roomName;
    content::PlaybackOptions po;
    po.headless = o.headless;
    po.width = o.width;
    po.height = o.height;
    po.seed = o.seed;
    po.speed = o.speed;
    content::DemoPlayback playback(std::move(*d), po);
    // The renderer, when there is a window, and the audio are installed before start().
    if (!o.headless) {
        std::string why;
        if (!installRenderer(playback.app(), {}, &why)) {
            err << "brakmoor: cannot open the window: " << why << "\n";
            return 1;
        }
    }
    installAudio(playback.app());
    playback.start();
    out << "brakmoor: replaying room " << room << " from " << file << std::endl;
    using Clock = std::chrono::steady_clock;
    // Without pacing every step is exactly o.dt and nothing sleeps, so a screenshot after 100
    // frames of 0.02 s shows 2 s of stepping however fast the machine is.
    const bool paced = !o.headless && o.screenshot.empty();
    auto last = Clock::now();
    // A frame count of 0 means no limit. With a window the loop runs on past the end of the
    // recording until a quit, the frame count or the stop callback ends it.
    for (int i = 0; (o.frames == 0 || i < o.frames) && !playback.app().quitRequested() && !(o.stop && o.stop()); ++i) {
        // Headless with no frame count, the replay ends with the recording.
        if (o.headless && o.frames == 0 && playback.finished()) break;
        const auto began = Clock::now();
        double dt = o.dt;
        // The first frame has no predecessor to measure and uses o.dt. Later ones use the real
        // time passed, clamped so that a 3 s stall advances the replay by 0.25 s instead of
        // jumping.
        if (paced && i > 0) dt = std::clamp(std::chrono::duration<double>(began - last).count(), 0.0005, 0.25);
        last = began;
        playback.step(static_cast<float>(dt));
        // Counted from the frame's beginning, so the work done is part of the interval; a frame
        // that overran does not sleep.
        if (paced) std::this_thread::sleep_until(began + std::chrono::duration<double>(o.dt));
    }
    out << "brakmoor: replay stopped at " << clock(playback.position()) << "\n";
    // Captured after the loop, so it shows the state after the last step.
    if (!o.screenshot.empty()) {
        if (!ScreenCapture::CaptureScreenshot(playback.app(), o.screenshot)) {
            err << "brakmoor: cannot write the screenshot " << o.screenshot << "\n";
            return 1;
        }
        out << "brakmoor: wrote " << o.screenshot << "\n";
    }
    return damaged ? 1 : 0;
}

}  // namespace bm
