/*
 * Polls a running match and prints what is new in it. Each look takes a fresh report, prints the
 * kill feed lines not yet shown, then composes a status text from the report and one bot's round
 * controller. A terminal gets that text repainted whenever it changes, while plain output gets it
 * only at a change of phase or a tick of the round clock. What was already printed is remembered
 * between calls, and finish must follow the last update to close an open status line.
 */
#include "app/brakmoor/MatchProgress.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <ostream>

#include "content/bots/BotMatch.h"
#include "match/MatchProtocol.h"
#include "match/RoomMultiplayerMenu.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"

namespace bm {

namespace {

constexpr auto kLookInterval = std::chrono::milliseconds(250);
constexpr int kPlainEverySeconds = 10;

// The round controller of the first bot still playing, once its round is known.
RoomMultiplayerMenu* roundOf(content::BotMatch& match) {
    for (std::size_t i = 0; i < match.botCount(); ++i) {
        App* app = match.app(i);
        if (!app) continue;
        GameObject* room = app->FindWithTag(match::kTagNetwork);
        auto* menu = room ? room->GetComponent<RoomMultiplayerMenu>() : nullptr;
        if (menu && menu->roundKnown()) return menu;
    }
    return nullptr;
}

std::vector<content::BotPlayerResult> ranked(const content::BotMatchReport& r) {
    // Sorts a copy, leaving the report as it was. Fewer deaths break a tie in kills, so 5 kills
    // and 2 deaths come before 5 and 4; full ties keep the report's order.
    std::vector<content::BotPlayerResult> players = r.players;
    std::stable_sort(players.begin(), players.end(), [](const auto& a, const auto& b) {
        return a.kills != b.kills ? a.kills > b.kills : a.deaths < b.deaths;
    });
    return players;
}

}  // namespace

bool isTerminal(int fd) { return ::isatty(fd) == 1; }

MatchProgress::MatchProgress(std::ostream& out, bool terminal) : out_(out), terminal_(terminal) {}

void MatchProgress::update(content::BotMatch& match) {
    auto now = std::chrono::steady_clock::now();
    // Real time, not match time, limits the looks to about four a second, which spares building a
    // report every frame. In a match faster than real time, many game seconds can pass between two
    // looks.
    if (now < nextLook_) return;
    nextLook_ = now + kLookInterval;
    const content::BotMatchReport r = match.report();
    // The report merges every bot's feed, so a line may land before lines already shown: each text
    // is shown as often as the feed holds it.
    std::map<std::string, std::size_t> held;
    for (const std::string& line : r.killFeed) {
        // The count in held starts over at each look, while feedShown_ lasts. If a text was shown
        // once and the feed now holds it twice, the first is skipped (1 <= 1) and the second
        // printed (2 > 1).
        if (++held[line] <= feedShown_[line]) continue;
        ++feedShown_[line];
        if (statusOpen_) out_ << "\r\033[K";
        statusOpen_ = false;
        out_ << "  " << line << "\n";
        lastStatus_.clear();  // the status line goes below the new line
    }

    RoomMultiplayerMenu* round = roundOf(match);
    const int rounds = match.options().rounds;
    std::string text, phase;
    int second = -1;
    if (!round) {
        text = phase = "waiting for the bots to join the room";
    } else {
        // A running round is one past those played: with 2 of 5 played it shows 3/5. Once ended it
        // adds nothing, and the cap keeps a further round from showing as 6/5.
        const int shown = std::min(rounds, r.roundsPlayed + (round->roundEnded ? 0 : 1));
        // Rounded up, so 59.2 s left counts as 60 and 0.3 s as 1.
        second = static_cast<int>(std::ceil(round->currentRoundTime));
        // The phase leaves out clock and scores, so plain output can compare it without printing a
        // line at every change of those.
        phase = "round " + std::to_string(shown) + "/" + std::to_string(rounds) + (round->roundEnded ? " over" : "");
        text = phase + (round->roundEnded ? std::string() : "  " + RoomMultiplayerMenu::clockText(round->currentRoundTime));
        if (match.options().mode == match::kModeTeamDeathmatch)
            text += "  " + std::string(match::kTeamBlue) + " " + std::to_string(r.team1Score) + " : " +
                    std::to_string(r.team2Score) + " " + match::kTeamRed;
        auto players = ranked(r);
        text += "  ";
        for (std::size_t i = 0; i < players.size() && i < 3; ++i)
            text += (i ? ", " : "") + players[i].name + " " + std::to_string(players[i].kills);
    }
    if (terminal_) {
        if (text != lastStatus_) status(text);
        return;
    }
    // Past this block the round is not null, which the tick test relies on.
    if (!round) {
        if (phase != lastPhase_) status(text);
        lastPhase_ = phase;
        return;
    }
    // Plain output: a line at each change of phase (joining, a round, its end) and every few
    // seconds of the round clock.
    const bool tick = !round->roundEnded && second % kPlainEverySeconds == 0 && second != lastPlainSecond_;
    if (phase == lastPhase_ && !tick) return;
    lastPhase_ = phase;
    // Several looks can fall within one second, so remembering it keeps a tick from printing
    // twice. A line printed for a new round at 90 s also covers the tick at 90; the next comes at
    // 80.
    lastPlainSecond_ = second;
    status(text);
}

void MatchProgress::status(const std::string& text) {
    if (terminal_) {
        // Returns to the line's start and erases it, so a shorter text leaves no remains of a
        // longer one. With no newline written, the flush is what makes it appear.
        out_ << "\r\033[K" << text << std::flush;
        statusOpen_ = true;
    } else {
        out_ << text << std::endl;
    }
    lastStatus_ = text;
}

void MatchProgress::finish() {
    // Only a terminal's status line is ever open, so plain output gets no blank line, nor does a
    // second call.
    if (statusOpen_) out_ << "\n";
    statusOpen_ = false;
    out_ << std::flush;
}

std::string scoreTable(const content::BotMatchReport& r) {
    // Starts at the length of the heading "Player", so short names do not make the column narrower
    // than its title.
    std::size_t width = 6;
    for (const auto& p : r.players) width = std::max(width, p.name.size());
    const bool teams = r.mode == match::kModeTeamDeathmatch;
    auto pad = [](std::string s, std::size_t w) { return s.size() < w ? s + std::string(w - s.size(), ' ') : s; };
    auto num = [](int v) {
        // Room for the longest int, 11 characters with its sign, and the terminating null.
        char cell[16];
        std::snprintf(cell, sizeof cell, "%6d", v);
        return std::string(cell);
    };
    std::string out = pad("Player", width) + (teams ? "  " + pad("Team", 10) : std::string()) + "  Kills  Deaths\n";
    for (const auto& p : ranked(r))
        out += pad(p.name, width) + (teams ? "  " + pad(p.team, 10) : std::string()) + num(p.kills) + "  " + num(p.deaths) + "\n";
    if (teams)
        out += std::string(match::kTeamBlue) + " " + std::to_string(r.team1Score) + " : " + std::to_string(r.team2Score) + " " +
               match::kTeamRed + "\n";
    out += std::to_string(r.roundsPlayed) + (r.roundsPlayed == 1 ? " round" : " rounds") + " played on " + r.map + "\n";
    return out;
}

}  // namespace bm
