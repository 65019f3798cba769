/*
 * Plays a recorded demo to one viewer by answering it as the room's server would. Joining sends
 * the first keyframe, and from there sendDue() sends each recorded message whose time clock_ has
 * reached, with next_ as the first record not yet played. players_ and objects_ mirror what the
 * viewer was given, so that clearViewer() can take it back when a seek or a gap makes it start
 * again from a keyframe. advance() drives this step by step, and a demo that unusable() objects to
 * must not be played.
 */
#include "demo/DemoReplay.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/net/ByteReader.h"
#include "platform/net/ByteWriter.h"
#include "platform/net/ValueCodec.h"

namespace bm::demo {

namespace {

// A file's messages are hostile like a peer's; these bound what the replay reads of them.
const net::CodecLimits kLimits{};

// A null or empty packet gives the zero value instead of a read past its end.
net::Op opOf(const net::Packet& p) { return p && !p->empty() ? static_cast<net::Op>((*p)[0]) : net::Op{}; }

}  // namespace

std::string DemoReplay::unusable(const Demo& demo) {
    // Joining takes keyframes.front() without a test, which an empty list does not allow.
    if (demo.keyframes.empty()) return "the recording holds no keyframe to start from";
    // The viewer's clock reads the recorded server time, which a client takes to be positive.
    if (!std::isfinite(demo.startTime()) || demo.startTime() <= 0 || !std::isfinite(demo.endTime()))
        return "the recording's clock is not usable";
    return {};
}

DemoReplay::DemoReplay(Demo demo, std::unique_ptr<net::Transport> host) : demo_(std::move(demo)), host_(std::move(host)) {
    clock_ = demo_.startTime();
}

// The function reads this object's clock_, so it must not be called once the replay is gone.
// Relaxed order is enough, as the number is wanted alone and announces no other data.
net::Clock DemoReplay::clock() const {
    return [this] { return clock_.load(std::memory_order_relaxed); };
}

void DemoReplay::setSpeed(double speed) {
    // std::clamp would let a NaN through, and the clock would then be lost for good; the speed set
    // before stays instead.
    if (!std::isfinite(speed)) return;
    speed_ = std::clamp(speed, kMinSpeed, kMaxSpeed);
}

// Outside the room the clock runs at the plain rate, without speed or pause, and the join sets it
// back to the start. In the room it moves by seconds times speed: half a second at speed 2 plays
// one second. It stops at the end of the recording. The service step runs in each case, so a
// paused viewer still gets its answers.
void DemoReplay::advance(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    if (!inRoom_) {
        clock_ = clock_ + seconds;
    } else if (!started_) {
        // The map is loading: the clock stands at the start until the viewer takes its messages.
        clock_ = startTime();
        // The step that first sees ready_ leaves the clock at the start; it begins to move with
        // the next one.
        started_ = ready_;
    } else if (!paused_) {
        clock_ = std::min(clock_ + seconds * speed_, endTime());
    }
    service();
}

void DemoReplay::service() {
    // Comes first, so that a join, a leave or a lost connection counts before records are sent.
    // The flush at the end covers both the answers and the records.
    poll();
    if (playing()) sendDue();
    host_->flush();
}

void DemoReplay::poll() {
    std::vector<net::TransportEvent> events;
    host_->poll(events, 0);
    for (auto& ev : events) {
        switch (ev.type) {
            case net::TransportEvent::Type::Connected:
                // One viewer at a time; a second one is turned away.
                if (viewer_ != 0 && ev.peer != viewer_) {
                    host_->disconnect(ev.peer);
                    break;
                }
                viewer_ = ev.peer;
                break;
            case net::TransportEvent::Type::Disconnected:
                // The end of a peer that was turned away also arrives here and must not touch the
                // viewer's state. Clearing viewer_ lets the next peer in.
                if (ev.peer == viewer_) {
                    viewer_ = 0;
                    inRoom_ = started_ = false;
                    players_.clear();
                    objects_.clear();
                }
                break;
            case net::TransportEvent::Type::Received:
                if (ev.peer == viewer_ && ev.data && !ev.data->empty()) onMessage(ev.data);
                break;
        }
    }
}

void DemoReplay::send(const net::Packet& packet) {
    if (viewer_ == 0) return;
    // One ordered channel: the viewer applies every message in the order the room's members did.
    host_->send(viewer_, net::Channel::Reliable, net::Delivery::Reliable, packet);
}

// Needs a packet of at least one byte, the operation, which poll() has checked; the reader covers
// what follows it.
void DemoReplay::onMessage(const net::Packet& packet) {
    const net::Bytes& b = *packet;
    net::ByteReader r(b.data() + 1, b.size() - 1);
    switch (static_cast<net::Op>(b[0])) {
        case net::Op::Hello: {
            const double wall = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
            // Carries the replay's clock and not the machine's, as do the time replies below, so
            // the viewer's server time is that of the recording.
            send(net::makePacket(net::encodeTime(net::Op::Welcome, wall, clock_)));
            return;
        }
        case net::Op::TimeRequest: {
            double t = r.f64();
            if (!r.finish()) return;
            send(net::makePacket(net::encodeTime(net::Op::TimeReply, t, clock_)));
            return;
        }
        case net::Op::JoinLobby: {
            send(net::makePacket(net::encodeOp(net::Op::JoinedLobby)));
            net::RoomListEntry room;
            room.name = demo_.header.roomName;
            room.playerCount = 0;
            send(net::makePacket(net::encodeRoomList({room})));
            return;
        }
        case net::Op::CreateRoom:
            send(net::makePacket(net::encodeOpFailed(net::Op::CreateRoom, net::ErrorCode::InvalidOperation,
                                                     "a replay plays only its recorded room")));
            return;
        case net::Op::JoinRoom: {
            std::string name = r.str(kLimits.maxKeyBytes);
            // The name has to match the one in the file's header, and a second join while in the
            // room is refused like a wrong name.
            if (!r.ok() || inRoom_ || name != demo_.header.roomName) {
                send(net::makePacket(net::encodeOpFailed(net::Op::JoinRoom, net::ErrorCode::RoomNotFound,
                                                         "this replay holds only the room \"" + demo_.header.roomName + "\"")));
                return;
            }
            inRoom_ = true;
            started_ = false;
            // The room as it was at the start, by the room's clock of then.
            clock_ = startTime();
            // Also sets next_ to the record after this keyframe, so joining again after a leave
            // plays from the start.
            sendState(demo_.keyframes.front(), true);
            return;
        }
        case net::Op::LeaveRoom:
            if (!inRoom_) return;
            inRoom_ = started_ = false;
            players_.clear();
            objects_.clear();
            send(net::makePacket(net::encodeOp(net::Op::LeftRoom)));
            return;
        default:
            // Writes, calls, objects, streams and names of the viewer reach no one.
            ++ignored_;
            return;
    }
}

// Builds the answer to a join from the head of a keyframe. `firstRest` receives the index of the
// first message the answer does not cover, which sendState() goes on from.
net::Packet DemoReplay::joinedRoom(const DemoRecord& keyframe, std::size_t* firstRest) const {
    // The keyframe starts with one PlayerJoined per member, then MasterChanged, then the room's
    // table; their bodies are the join answer's parts, so they are copied as they stand.
    std::vector<std::pair<const std::uint8_t*, std::size_t>> players;
    std::int32_t master = 0;
    const std::uint8_t* table = nullptr;
    std::size_t tableSize = 0;
    std::size_t i = 0;
    for (; i < keyframe.messages.size(); ++i) {
        const net::Bytes& m = *keyframe.messages[i];
        if (m.empty()) break;
        net::ByteReader r(m.data() + 1, m.size() - 1);
        const auto op = static_cast<net::Op>(m[0]);
        if (op == net::Op::PlayerJoined) {
            auto actor = r.varintIn(1, INT32_MAX);
            r.str(kLimits.maxKeyBytes);
            net::readTable(r, kLimits, {});
            // Leaves out a member that does not read cleanly, and one with the viewer's own
            // number, which would otherwise appear twice in the answer.
            if (!r.finish() || actor == kViewerActor) continue;
            players.emplace_back(m.data() + 1, m.size() - 1);
        } else if (op == net::Op::MasterChanged) {
            master = static_cast<std::int32_t>(r.varintIn(1, INT32_MAX));
            if (!r.finish()) master = 0;
        } else if (op == net::Op::PropertiesChanged) {
            const bool roomTable = r.varintIn(0, INT32_MAX) == 0;
            r.varintIn(0, INT32_MAX);
            // Marks where the table begins, after the target and the writer. Once the read below
            // has succeeded, the bytes from here to the end of the message are the table alone.
            const std::uint8_t* at = r.position();
            net::readTable(r, kLimits, {});
            if (!r.finish() || !roomTable) continue;
            table = at;
            tableSize = static_cast<std::size_t>(m.data() + m.size() - at);
            // Steps past the table, so that it is not sent a second time after the answer.
            ++i;
            break;
        } else {
            break;
        }
    }
    *firstRest = i;
    net::ByteWriter w(256);
    w.u8(static_cast<std::uint8_t>(net::Op::JoinedRoom));
    w.u8(0);
    w.str(demo_.header.roomName);
    w.varint(kViewerActor);
    w.varint(master);
    net::RoomOptionsMsg options;
    options.isOpen = false;
    net::writeRoomOptions(w, options);
    if (table) w.raw(table, tableSize);
    else net::writeTable(w, {});
    // One more than the recorded members, for the viewer, which is written last: three members
    // give a count of 4, and the count has to match the entries that follow.
    w.varuint(players.size() + 1);
    for (auto& [data, size] : players) w.raw(data, size);
    w.varint(kViewerActor);
    w.str("");
    net::writeTable(w, {});
    return net::makePacket(w.take());
}

// Gives the viewer the state of the keyframe at this index of records. It adds to what the viewer
// holds, so outside a join the caller runs clearViewer() first.
void DemoReplay::sendState(std::size_t keyframe, bool join) {
    const DemoRecord& k = demo_.records[keyframe];
    std::size_t rest = 0;
    if (join) {
        // The first state is the join answer itself, so the map the client loads and the round
        // it reads at its start are the room's.
        send(joinedRoom(k, &rest));
        for (std::size_t i = 0; i < k.messages.size(); ++i) {
            if (i < rest) {
                // These messages are already in the join answer. The players are still noted, or a
                // later clearViewer() would leave them standing in the viewer's room.
                if (opOf(k.messages[i]) == net::Op::PlayerJoined) track(k.messages[i]);
                continue;
            }
            track(k.messages[i]);
            send(k.messages[i]);
        }
    } else {
        for (const net::Packet& m : k.messages) {
            track(m);
            send(m);
        }
    }
    next_ = keyframe + 1;
}

// Objects go before players, since a player's leaving takes its objects along and the removals
// would then name things already gone. The messages are sent without track(), which would erase
// from the sets while they are being walked.
void DemoReplay::clearViewer() {
    for (std::int32_t id : objects_) send(net::makePacket(net::encodeViewId(net::Op::Destroyed, id)));
    for (std::int32_t actor : players_) send(net::makePacket(net::encodeActor(net::Op::PlayerLeft, actor)));
    objects_.clear();
    players_.clear();
}

// Keeps the two sets in step with what is sent; other kinds of message do not change them. It has
// to see each recorded message that goes to the viewer.
void DemoReplay::track(const net::Packet& packet) {
    const net::Bytes& m = *packet;
    if (m.empty()) return;
    net::ByteReader r(m.data() + 1, m.size() - 1);
    switch (static_cast<net::Op>(m[0])) {
        case net::Op::PlayerJoined: {
            auto actor = static_cast<std::int32_t>(r.varintIn(1, INT32_MAX));
            // The viewer's own number stays out of the set, so clearViewer() never tells the
            // viewer that it has left itself.
            if (r.ok() && actor != kViewerActor) players_.insert(actor);
            return;
        }
        case net::Op::PlayerLeft: {
            auto actor = static_cast<std::int32_t>(r.varintIn(1, INT32_MAX));
            if (!r.ok()) return;
            players_.erase(actor);
            // The owner's objects go with it, on the client as on the server.
            std::erase_if(objects_, [&](std::int32_t id) { return id / net::kViewIdStride == actor; });
            return;
        }
        case net::Op::Instantiated: {
            auto id = static_cast<std::int32_t>(r.varintIn(1, INT32_MAX));
            if (r.ok()) objects_.insert(id);
            return;
        }
        case net::Op::Destroyed: {
            auto id = static_cast<std::int32_t>(r.varintIn(1, INT32_MAX));
            if (r.ok()) objects_.erase(id);
            return;
        }
        default: return;
    }
}

void DemoReplay::sendDue() {
    // Relies on the records being in time order: it stops at the first one still ahead of the
    // clock, and a large step of the clock sends several at once.
    while (next_ < demo_.records.size() && demo_.records[next_].time <= clock_) {
        const DemoRecord& rec = demo_.records[next_];
        switch (rec.kind) {
            case RecordKind::Message:
                for (const net::Packet& m : rec.messages) {
                    track(m);
                    send(m);
                }
                break;
            case RecordKind::Keyframe:
                // The state the client already holds, except after a stretch the recorder left
                // out: then the client starts again from it.
                if (afterGap_) {
                    clearViewer();
                    sendState(next_, false);
                    afterGap_ = false;
                    // sendState() has already moved next_ past this keyframe; the increment below
                    // would skip a record.
                    continue;
                }
                break;
            case RecordKind::Gap: afterGap_ = true; break;
            // A call that only the master got was not part of what the other members saw, so the
            // viewer does not get it.
            case RecordKind::MasterCall:
            case RecordKind::End: break;
        }
        ++next_;
    }
}

// `position` is in seconds from the start of the recording and is held within its length, so a
// value past the end goes to the end.
void DemoReplay::seek(double position) {
    if (!playing() || !std::isfinite(position)) return;
    const double target = std::clamp(startTime() + position, startTime(), endTime());
    ++seeks_;
    const double from = clock_;
    clock_ = target;
    // A short way forward is played through, which keeps the viewer's objects in place. The clock
    // is already at the target, so sendDue() sends just the records between.
    if (target >= from && target - from < kPlayThrough) {
        sendDue();
        host_->flush();
        return;
    }
    clearViewer();
    // The keyframe below brings a whole state, so an earlier gap no longer matters. One between
    // that keyframe and the target sets the flag again in sendDue().
    afterGap_ = false;
    // With keyframes at 100 s and 105 s and a target of 107 s, the viewer gets the state of 105
    // and then, at once, the records up to 107.
    sendState(demo_.keyframeAt(target), false);
    sendDue();
    host_->flush();
}

}  // namespace bm::demo
