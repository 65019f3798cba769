#pragma once
// The room service's wall clock, for the reward timers: a time the player cannot move by setting
// the computer's clock.
//
// While the game's client is connected, its greeting told the time. Before the first connection
// of a run (the main menu shows its rewards before any room is looked for) the clock asks for it:
// a short connection of its own to the room service, closed as soon as the greeting has come.
// A game that connects at once is told by its own greeting, and asks nothing more. A time once
// told is carried on by the steady clock for the rest of the run. While the first
// question is on its way, waiting() is true and rewards wait for the answer; when the service
// cannot be reached, the game counts as offline (now() is 0) and the question is asked again
// after a while.
#include <chrono>
#include <memory>
#include <string>

#include "platform/core/AppSystem.h"

namespace bm {

class App;
namespace net {
class RoomClient;
}

class ServiceClock : public AppSystem {
public:
    struct Options {
        std::string gameVersion;
        double answerTimeout = 5.0;  // seconds a question may take before the game counts as offline
        double retryAfter = 60.0;    // seconds after an unanswered question before the next
        // Seconds the game's own connection is given to start before the clock asks by itself.
        double ownConnectionGrace = 0.5;
    };

    // Installs the clock once per App (it asks through the App's Network) and sets the App's reward
    // timers to go by it; later calls return it.
    static ServiceClock& install(App& app, Options options);
    explicit ServiceClock(App& app, Options options);
    ~ServiceClock() override;

    // Unix seconds told by the room service, carried on; 0 while none has been told.
    double now() const;
    // True while the run's first question for the time is on its way.
    bool waiting() const;

    void beginFrame(App& app) override;

private:
    using Steady = std::chrono::steady_clock;
    static double secondsSince(Steady::time_point t);
    void ask();
    void dropQuestion();
    // The question went unanswered: offline until the next one, after retryAfter.
    void unanswered();

    App& app_;
    Options options_;
    std::unique_ptr<net::RoomClient> question_;
    Steady::time_point askedAt_{};
    Steady::time_point nextAsk_{};  // a failed question waits for this before the next
    bool started_ = false;
    Steady::time_point startedAt_{};
    bool answeredOnce_ = false;
    bool failedOnce_ = false;
    double toldWall_ = 0.0;  // Unix seconds told, at toldAt_
    Steady::time_point toldAt_{};
};

}  // namespace bm
