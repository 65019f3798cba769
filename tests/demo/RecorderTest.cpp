// Rooms recorded by a room server over the in-memory network (virtual clock, stepped here), and
// the files read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "demo/DemoFile.h"
#include "demo/DemoRecorder.h"
#include "demo/DemoWriter.h"
#include "platform/net/ByteReader.h"
#include "platform/net/Protocol.h"
#include "platform/net/InMemoryNetwork.h"
#include "platform/net/RoomClient.h"
#include "server/RoomServer.h"
#include "tests/demo/RecordedRoom.h"

namespace bm::test {
namespace {

// Takes the op of the first message in each record of one kind, in file order. A keyframe holds a
// whole list of messages, so asking for that kind would show just its first op. Each matched
// record must hold at least one message, since front() is called on it.
std::vector<net::Op> messageOps(const demo::Demo& d, RecordKind kind = RecordKind::Message) {
    std::vector<net::Op> ops;
    for (auto& r : d.records)
        if (r.kind == kind) ops.push_back(opOf(r.messages.front()));
    return ops;
}

std::size_t count(const std::vector<net::Op>& ops, net::Op op) { return static_cast<std::size_t>(std::count(ops.begin(), ops.end(), op)); }

TEST(Recorder, RecordsWhatTheRoomsMembersAreSentWithTheServersTime) {
    RecordedRoom w("relay", {});
    auto& a = w.client("Alice");
    auto& b = w.client("Bob");
    ASSERT_TRUE(w.enter(a, "Arena", true));
    ASSERT_TRUE(w.enter(b, "Arena", false));
    a.setRoomProperties({{"MapName", std::string("Harbour")}});
    std::int32_t view = a.instantiate("Player", {1, 2, 3}, {});
    w.pump(0.1);
    a.rpc(view, "Hello", net::RpcTarget::All, {std::int32_t{7}});
    b.rpc(view, "ToMaster", net::RpcTarget::MasterClient, {});
    // Counts only the updates sendStream accepted, so the Stream records in the file can be
    // compared with an exact number instead of assuming ten.
    int sent = 0;
    for (int i = 0; i < 10; ++i) {
        if (a.sendStream(view, {Vector3{float(i), 0, 0}})) ++sent;
        a.sendNow();
        w.pump(0.05);
    }
    // The order matters: Bob goes while Alice is still there to be sent his PlayerLeft. When Alice
    // goes the room is empty and closes, so no second PlayerLeft is expected below.
    b.leaveRoom();
    w.pump(0.1);
    a.leaveRoom();
    w.pump(0.1);

    auto demos = w.demos();
    ASSERT_EQ(demos.size(), 1u);
    const demo::Demo& d = demos[0];
    EXPECT_EQ(d.damage, "");
    EXPECT_TRUE(d.ended);
    EXPECT_EQ(d.header.roomName, "Arena");
    EXPECT_EQ(d.header.round, 1u);
    ASSERT_FALSE(d.records.empty());
    // It opens with the room as its creator made it.
    ASSERT_EQ(d.records.front().kind, RecordKind::Keyframe);
    EXPECT_EQ(opOf(d.records.front().messages.front()), net::Op::PlayerJoined);
    EXPECT_EQ(d.records.back().kind, RecordKind::End);
    EXPECT_EQ(d.records.back().endReason, "the room closed");

    auto ops = messageOps(d);
    EXPECT_EQ(count(ops, net::Op::PlayerJoined), 1u);  // Bob
    EXPECT_EQ(count(ops, net::Op::PropertiesChanged), 1u);
    EXPECT_EQ(count(ops, net::Op::Instantiated), 1u);
    // This is "Hello", which went to all. "ToMaster" went to the master alone and is stored under
    // the MasterCall kind, so it must not show up in this count.
    EXPECT_EQ(count(ops, net::Op::RpcEvent), 1u);
    EXPECT_EQ(count(ops, net::Op::Stream), static_cast<std::size_t>(sent));
    EXPECT_EQ(count(ops, net::Op::PlayerLeft), 1u);
    EXPECT_EQ(count(messageOps(d, RecordKind::MasterCall), net::Op::RpcEvent), 1u);

    for (std::size_t i = 1; i < d.records.size(); ++i) EXPECT_GE(d.records[i].time, d.records[i - 1].time);
    // The sum is 0.9 s, so with the tolerance a recording of 0.8 to 1.0 s passes. The pumps after
    // Bob's entry alone make up 0.8 s.
    EXPECT_NEAR(d.endTime() - d.startTime(), 0.1 + 0.1 + 10 * 0.05 + 0.2, 0.1);
    EXPECT_GT(w.server.metrics().recordedBytes.load(), 0u);
    EXPECT_EQ(w.server.metrics().recordedFiles.load(), 1u);
}

TEST(Recorder, KeyframesCarryTheRoomsStateAndASeekStartsAtOne) {
    demo::RecorderOptions o;
    // The loop below runs 70 steps of 0.05 s, 3.5 s in all, so one keyframe a second gives the
    // three or more that the test needs.
    o.keyframeSeconds = 1;
    RecordedRoom w("keyframes", o);
    auto& a = w.client("Alice");
    ASSERT_TRUE(w.enter(a, "Arena", true));
    std::int32_t view = a.instantiate("Player", {}, {});
    // AllBuffered keeps the call with the room, so later keyframes have to carry it as an RpcEvent
    // after the object it belongs to.
    a.rpc(view, "Kept", net::RpcTarget::AllBuffered, {});
    for (int i = 0; i < 70; ++i) {
        a.sendStream(view, {Vector3{float(i), 0, 0}});
        a.sendNow();
        w.pump(0.05);
    }
    auto demos = w.demos();
    ASSERT_EQ(demos.size(), 1u);
    const demo::Demo& d = demos[0];
    EXPECT_FALSE(d.ended);  // the room is still open; the file holds what was written so far
    ASSERT_GE(d.keyframes.size(), 3u);
    // d.keyframes holds indexes into d.records. The first keyframe was taken before the object
    // existed, so a later one is used to see the object, its call and its stream together.
    const demo::DemoRecord& later = d.records[d.keyframes[2]];
    std::vector<net::Op> state;
    for (auto& m : later.messages) state.push_back(opOf(m));
    // The player, the master, the room's table, the object with its kept call, its stream state
    // (the latest keyframe and the delta after it).
    EXPECT_EQ(state, (std::vector<net::Op>{net::Op::PlayerJoined, net::Op::MasterChanged, net::Op::PropertiesChanged,
                                           net::Op::Instantiated, net::Op::RpcEvent, net::Op::Stream, net::Op::Stream}));
    // Half a second on is still short of the next keyframe, so the lookup must stay on this one. A
    // time before the start, as on the next line, falls back to the first keyframe.
    EXPECT_EQ(d.keyframeAt(later.time + 0.5), d.keyframes[2]);
    EXPECT_EQ(d.keyframeAt(d.startTime() - 10), d.keyframes[0]);
}

TEST(Recorder, ANewRoundOrAFullFileStartsANewFileWithTheState) {
    demo::RecorderOptions o;
    o.maxFileBytes = 4000;
    RecordedRoom w("rotate", o);
    auto& a = w.client("Alice");
    ASSERT_TRUE(w.enter(a, "Arena", true));
    a.setRoomProperties({{"RefTime", 1.0f}});  // the first round's start: no new file
    std::int32_t view = a.instantiate("Player", {}, {});
    w.pump(0.1);
    // A second RefTime, 61 after 1, is what the recorder takes as a new round: it ends the first
    // file and opens one for round 2.
    a.setRoomProperties({{"RefTime", 61.0f}});
    w.pump(0.1);
    for (int i = 0; i < 60; ++i) {
        // The strings grow from 100 to 159 characters, 7770 in all against a limit of 4000 bytes,
        // so round 2 has to spread over more than one file.
        a.sendStream(view, {Vector3{float(i), 0, 0}, std::string(100 + i, 'x')});
        a.sendNow();
        w.pump(0.05);
    }
    a.leaveRoom();
    w.pump(0.1);
    auto demos = w.demos();
    // One file for round 1 and at least two for round 2. The exact number of parts is left open,
    // so the last file is reached through back().
    ASSERT_GE(demos.size(), 3u);
    EXPECT_EQ(demos[0].header.round, 1u);
    EXPECT_EQ(demos[0].records.back().endReason, "the round ended");
    EXPECT_EQ(demos[1].header.round, 2u);
    // Parts are counted within a round: the count starts at 1 with the new round and goes up when
    // a file is full.
    EXPECT_EQ(demos[1].header.part, 1u);
    EXPECT_EQ(demos[1].records.back().endReason, "the file reached its size or age");
    EXPECT_EQ(demos[2].header.round, 2u);
    EXPECT_EQ(demos[2].header.part, 2u);
    EXPECT_EQ(demos.back().records.back().endReason, "the room closed");
    // Each file must be playable without the one before it, so each opens with a keyframe stamped
    // with that file's own start time.
    for (const demo::Demo& d : demos) {
        EXPECT_EQ(d.damage, "");
        ASSERT_FALSE(d.records.empty());
        ASSERT_EQ(d.records.front().kind, RecordKind::Keyframe);
        EXPECT_DOUBLE_EQ(d.records.front().time, d.startTime());
    }
    // Every file after the first round's knows the player's object from its first record.
    bool hasObject = false;
    for (auto& m : demos[2].records.front().messages) hasObject = hasObject || opOf(m) == net::Op::Instantiated;
    EXPECT_TRUE(hasObject);
}

TEST(Recorder, AWriterThatFallsBehindLeavesAMarkedGapAndPlayLosesNothing) {
    demo::RecorderOptions o;
    o.blockBytes = 256;
    RecordedRoom w("gap", o, 1500);
    auto& a = w.client("Alice");
    auto& b = w.client("Bob");
    ASSERT_TRUE(w.enter(a, "Arena", true));
    ASSERT_TRUE(w.enter(b, "Arena", false));
    std::int32_t view = a.instantiate("Player", {}, {});
    w.pump(0.05);
    int received = 0;
    auto sub = b.streamReceived.subscribe([&](const net::StreamEvent&) { ++received; });
    int sent = 0;
    w.writer.hold(true);  // the disk stalls for a while
    for (int i = 0; i < 200; ++i) {
        // The writer is held for steps 0 to 149, 3 s of room time, and runs again for the last 50
        // steps, which leaves time to record after the gap.
        if (i == 150) w.writer.hold(false);
        if (a.sendStream(view, {Vector3{float(i), 0, 0}, std::string(30, 'y')})) ++sent;
        a.sendNow();
        w.step(0.02);
    }
    w.pump(0.1);
    // Bob must get each update Alice's client accepted, held writer or not. The check on the next
    // line keeps this from passing with hardly any traffic.
    EXPECT_EQ(received, sent);
    EXPECT_GT(sent, 100);
    EXPECT_GT(w.server.metrics().recordingGaps.load(), 0u);
    a.leaveRoom();
    b.leaveRoom();
    w.pump(0.1);
    auto demos = w.demos();
    ASSERT_EQ(demos.size(), 1u);
    const demo::Demo& d = demos[0];
    EXPECT_EQ(d.damage, "");
    EXPECT_TRUE(d.ended);
    auto gap = std::find_if(d.records.begin(), d.records.end(), [](auto& r) { return r.kind == RecordKind::Gap; });
    // Has to be an ASSERT: the lines below dereference gap and step past it, which is invalid at
    // end().
    ASSERT_NE(gap, d.records.end());
    EXPECT_GT(gap->gapRecords, 0u);
    EXPECT_LE(gap->gapFrom, gap->gapTo);
    // What follows a gap starts again from the room's state.
    bool keyframeAfter = std::any_of(gap + 1, d.records.end(), [](auto& r) { return r.kind == RecordKind::Keyframe; });
    EXPECT_TRUE(keyframeAfter);
}

TEST(Recorder, TimesOfManyRecordsAtOddMomentsReadBackWhole) {
    // Each record's time is kept in whole microseconds: thousands of them in a block must not
    // carry the file's clock past the next block's start.
    demo::RecorderOptions o;
    RecordedRoom w("odd-times", o);
    const double t0 = 1000.0000003;
    // The recorder is driven directly, without clients, so the test can pick each time itself.
    // Room id 77 ties the calls together.
    w.recorder.roomOpened(w.server, {77, "nowhere", "v1", "Odd", nullptr}, t0);
    const net::Packet msg = net::makePacket(net::encodeActor(net::Op::PlayerLeft, 3));
    const int n = 20000;
    for (int i = 1; i <= n; ++i) {
        // A step is 333.71 microseconds. If each step were rounded on its own to 334, the clock
        // would gain 0.29 microseconds a record, about 289 over the 997 records between two turn
        // ends.
        w.recorder.relayed(77, t0 + i * 0.00033371, msg, false);
        // 20000 / 997 gives 20 turn ends, the last at record 19940. The remaining 60 records are
        // still pending when roomClosed is called.
        if (i % 997 == 0) w.recorder.turnEnded(w.server, t0 + i * 0.00033371);
    }
    w.recorder.roomClosed(77, t0 + n * 0.00033371, false);
    auto demos = w.demos();
    ASSERT_EQ(demos.size(), 1u);
    EXPECT_EQ(demos[0].damage, "");
    EXPECT_TRUE(demos[0].ended);
    std::size_t messages = 0;
    for (auto& r : demos[0].records)
        if (r.kind == RecordKind::Message) {
            ++messages;
            // Compared with the exact time from the start and not with the record before, so
            // rounding errors that add up would fail here.
            EXPECT_NEAR(r.time, t0 + static_cast<double>(messages) * 0.00033371, 2e-6);
        }
    EXPECT_EQ(messages, static_cast<std::size_t>(n));
}

TEST(Recorder, MarkedRoomsOnlyAndFileNamesMadeSafe) {
    demo::RecorderOptions o;
    // With allRooms off, a room is recorded only if its properties ask for it. "plain" does not,
    // so one file is expected from two rooms.
    o.allRooms = false;
    RecordedRoom w("marked", o);
    auto& a = w.client("Alice");
    auto& b = w.client("Bob");
    ASSERT_TRUE(w.enter(a, "plain", true));
    net::RoomOptions marked;
    marked.customProperties["Record"] = true;
    ASSERT_TRUE(w.enter(b, "../../x/evil room", true, marked));
    ASSERT_EQ(w.recorder.files().size(), 1u);
    const fs::path& f = w.recorder.files()[0];
    EXPECT_EQ(f.parent_path(), w.dir);
    // Dots, slashes and the space each turn into an underscore: "../../" gives the six in front,
    // then "x/evil room" becomes "x_evil_room". Round and part follow.
    EXPECT_NE(f.filename().string().find("______x_evil_room-r1-p1.bmdemo"), std::string::npos) << f;
    // The edge cases: an empty name, a lone separator, the parent directory, and 200 letters,
    // which must be cut to keep the file name under 100 characters.
    for (std::string name : {std::string(""), std::string("/"), std::string(".."), std::string(200, 'a')}) {
        std::string file = demo::DemoRecorder::fileName(name, 3, 1, 1, 0);
        EXPECT_EQ(file.find('/'), std::string::npos) << file;
        EXPECT_EQ(file.find(".."), std::string::npos) << file;
        EXPECT_LT(file.size(), 100u) << file;
    }
}

}  // namespace
}  // namespace bm::test
