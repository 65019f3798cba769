#pragma once
// What a person watching a headless bot match sees: each kill feed line as it happens, the round
// clock and the scores. On a terminal the clock and scores are one status line rewritten in place;
// elsewhere (a log, a pipe) they are a plain line every few seconds of the round.
#include <chrono>
#include <iosfwd>
#include <map>
#include <string>

namespace bm::content {
class BotMatch;
struct BotMatchReport;
}

namespace bm {

class MatchProgress {
public:
    MatchProgress(std::ostream& out, bool terminal);
    // After a frame of the match: prints what changed since the last call (at most a few times a
    // second).
    void update(content::BotMatch& match);
    // Ends the status line, so that what follows starts on a line of its own.
    void finish();

private:
    void status(const std::string& text);

    std::ostream& out_;
    bool terminal_;
    std::chrono::steady_clock::time_point nextLook_{};
    std::map<std::string, std::size_t> feedShown_;  // times each kill feed text was shown
    std::string lastStatus_;
    std::string lastPhase_;
    int lastPlainSecond_ = -1;
    bool statusOpen_ = false;
};

// The scores of a report as a table: one row per player, most kills first.
std::string scoreTable(const content::BotMatchReport& report);

// True when the stream's file descriptor is a terminal.
bool isTerminal(int fd);

}  // namespace bm
