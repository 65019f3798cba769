#pragma once
// What the bot-match tests ask of a running match.
#include "content/bots/BotMatch.h"

namespace bm::content {

// Every bot still in the match has a character in the room.
inline bool everyonePlays(BotMatch& m) {
    for (std::size_t i = 0; i < m.botCount(); ++i)
        if (m.app(i) && m.bot(i)->phase() != Bot::Phase::Playing) return false;
    return true;
}

}  // namespace bm::content
