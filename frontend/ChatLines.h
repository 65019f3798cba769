#pragma once
// The chat's pieces: the sender label, the list limits, ageing, sending and the
// drawing of the message list and the "Say: " row.
#include <memory>
#include <string>
#include <vector>

#include "frontend/ChatData.h"
#include "platform/core/Value.h"
#include "platform/gui/GuiStyle.h"
#include "platform/math/Vector2.h"
#include "platform/net/Protocol.h"

namespace bm {

class Component;
class Gui;

namespace chat {

// The room client's text for a player: 'name' (or #NN for an empty name), then " (inactive)"
// for a player who has left and "(master)" for the master client; empty without a player.
std::string playerText(const PlayerRef& player);
// "  " + the sender's text + ": ".
std::string senderLabel(const PlayerRef& sender);
// Appends a line with the full lifetime; the oldest goes when more than `limit` are kept.
void add(std::vector<ChatData>& lines, ChatData line, std::size_t limit);
// Takes `dt` off every line and drops those whose time is up.
void age(std::vector<ChatData>& lines, float dt);
// Sends "SendChatMessage" (" " + text, the local player's "TeamName" or nothing) through the
// component's network view and empties `pending`; an empty text sends nothing. False when
// nothing was sent.
bool send(Component& self, std::string& pending, net::RpcTarget target);
// The message area and the input row at the bottom of the screen.
void draw(Gui& gui, float screenWidth, float screenHeight, int chatHeight, Vector2& scrollPos,
          const std::vector<ChatData>& lines, bool isChatting, std::string& chatInput,
          const std::shared_ptr<GuiStyle>& chatStyle);

}  // namespace chat
}  // namespace bm
