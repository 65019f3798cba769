/*
 * Keeps the chat's lines and ties its enabled state to the room: joining or creating one enables
 * it, leaving clears the lines and disables it. Incoming text passes from SendChatMessage to
 * AddMessage, and OnGUI draws the result.
 */
#include "frontend/Chat.h"

#include "frontend/ChatLines.h"
#include "platform/core/GameObject.h"
#include "platform/gui/Gui.h"
#include "platform/net/view/Network.h"

namespace bm {

// room_ is left out because its callbacks capture the original's this; a copy gets its own through
// followRoom.
Chat::Chat(const Chat& o)
    : Component(o),
      messages(o.messages),
      chatHeight(o.chatHeight),
      scrollPos(o.scrollPos),
      chatInput(o.chatInput),
      isChatting(o.isChatting),
      chatStyle(o.chatStyle) {}

void Chat::followRoom() {
    if (Network* n = Network::of(app())) {
        net::RoomClient& c = n->client();
        room_.push_back(c.joinedRoom.subscribe([this] { OnJoinedRoom(); }));
        room_.push_back(c.createdRoom.subscribe([this] { OnCreatedRoom(); }));
        room_.push_back(c.leftRoom.subscribe([this] { OnLeftRoom(); }));
    }
}

void Chat::OnJoinedRoom() { setEnabled(true); }
void Chat::OnCreatedRoom() { setEnabled(true); }
void Chat::OnLeftRoom() {
    messages.clear();
    setEnabled(false);
}

void Chat::SendChatMessage(std::string text, Value teamName) {
    const PlayerRef sender = Network::of(app()) ? Network::of(app())->currentSender() : nullptr;
    // A teamName that holds no string counts as an empty team name.
    AddMessage(chat::senderLabel(sender), text, valueAs<std::string>(teamName).value_or(std::string()));
}

void Chat::AddMessage(const std::string& name, const std::string& text, const std::string& teamName) {
    Chat* to = latest();
    // Lines go to the latest chat, whichever instance was called, and take their colour from it.
    if (!to) to = this;
    chat::add(to->messages, ChatData{name, text, to->labelColour(teamName), ChatData::kLifetime}, kMaxMessages);
}

void Chat::OnGUI() {
    chat::draw(gui(), static_cast<float>(app().screen().width), static_cast<float>(app().screen().height), chatHeight,
               scrollPos, messages, isChatting, chatInput, chatStyle);
}

}  // namespace bm
