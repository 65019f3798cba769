#pragma once
// A room server that plays one demo file back to one room client, so the game shows a recorded
// room through its own code: the client connects, joins the lobby and joins the recorded room by
// name as it joins any room; it is then sent the room's state at the start (from the file's first
// keyframe) and every recorded message when the playhead passes its time.
//
// The playhead is the replay's server clock: it reads in the recorded server seconds, so the
// room's round clock ("RefTime") shows the time as it was. The client's own clock must be clock()
// (the replay answers its time requests with the playhead), so that pausing, a speed and a seek
// move the client's server time with the playhead. Before the client is in the room the clock
// runs in real time from the recording's start; the join sets it back to the start, where it
// stands until the client takes its messages (the map is loaded), and only then does the replay
// play. A client's clock may thus step back (a join, a seek back): RoomClient only sends its next
// batch later for it, and a viewer has nothing of weight to send.
//
// The viewer is heard by no one: its writes, calls, objects and streams are dropped (counted in
// ignored()), and what only the master client got (MasterCall records) is not sent to it, since it
// is never the master. Its actor is kViewerActor, which no recorded room reaches.
//
// Seek: the replay removes what the client holds (every object, every player), sends the state
// of the last keyframe at or before the target and then every record from there to the target at
// once. A short step forward only plays the records in between.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "demo/DemoFile.h"
#include "platform/net/Clock.h"
#include "platform/net/Protocol.h"
#include "platform/net/Transport.h"

namespace bm::demo {

class DemoReplay {
public:
    static constexpr std::int32_t kViewerActor = INT32_MAX / net::kViewIdStride;
    static constexpr double kMinSpeed = 0.25, kMaxSpeed = 8;
    // A seek forward by less than this plays the records in between instead of starting again
    // from a keyframe.
    static constexpr double kPlayThrough = 6;

    // `host` listens for the viewer; the demo must hold at least one keyframe (see usable()).
    DemoReplay(Demo demo, std::unique_ptr<net::Transport> host);

    // Why this demo cannot be replayed ("" when it can): no keyframe, or a first keyframe
    // without the room's state.
    static std::string unusable(const Demo& demo);

    // Moves the clock on by `seconds` of real time (times the speed while playing), then answers
    // the viewer and sends what is due.
    void advance(double seconds);
    // Answers the viewer and sends what is due at the playhead, without moving it.
    void service();

    // The client's clock (see above).
    net::Clock clock() const;
    double now() const { return clock_; }
    double startTime() const { return demo_.startTime(); }
    double endTime() const { return demo_.endTime(); }
    // Seconds since the start of the recording.
    double position() const { return clock_ < startTime() ? 0 : clock_ - startTime(); }
    bool atEnd() const { return next_ >= demo_.records.size(); }

    void setPaused(bool paused) { paused_ = paused; }
    bool paused() const { return paused_; }
    // Clamped to kMinSpeed..kMaxSpeed.
    void setSpeed(double speed);
    double speed() const { return speed_; }
    // Seconds since the start of the recording (clamped to it); only once the viewer is in.
    void seek(double position);

    // The viewer is in the room and takes its messages: the replay plays.
    bool playing() const { return inRoom_ && started_; }
    // Tells the replay whether the viewer takes its messages (the map is loaded): the clock
    // stands at the start until it does.
    void setViewerReady(bool ready) { ready_ = ready; }

    const Demo& demo() const { return demo_; }
    std::uint64_t ignored() const { return ignored_; }
    std::uint64_t seeks() const { return seeks_; }

private:
    void poll();
    void onMessage(const net::Packet& packet);
    void send(const net::Packet& packet);
    void sendState(std::size_t keyframe, bool join);
    void sendDue();
    void track(const net::Packet& packet);
    void clearViewer();
    net::Packet joinedRoom(const DemoRecord& keyframe, std::size_t* firstRest) const;

    Demo demo_;
    std::unique_ptr<net::Transport> host_;
    net::PeerId viewer_ = 0;
    // Read by the client's clock, which its background keep-alive may read on its own thread.
    std::atomic<double> clock_{0};
    bool paused_ = false;
    double speed_ = 1;
    bool inRoom_ = false, ready_ = false, started_ = false;
    std::size_t next_ = 0;  // the next record to send
    bool afterGap_ = false;  // the recorder left records out just before next_
    // What the viewer holds, to take it away on a seek.
    std::set<std::int32_t> players_;
    std::set<std::int32_t> objects_;
    std::uint64_t ignored_ = 0, seeks_ = 0;
};

}  // namespace bm::demo
