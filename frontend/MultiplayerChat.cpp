/*
 * Carries the in-room chat from key press to drawn line. Update opens and closes the panel and
 * sends the field's text; the remote call comes back through SendChatMessage, and AddMessage
 * colours the line and puts it in the list of the latest instance. Update also ages the lines, and
 * OnGUI draws them. Awake must run first, as it registers the instance, the remote call and the
 * room notifications that enable or disable the chat.
 */
#include "frontend/MultiplayerChat.h"

#include "frontend/ChatLines.h"
#include "match/MatchProtocol.h"
#include "match/RoomMultiplayerMenu.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/gui/Gui.h"
#include "platform/gui/ui/InputField.h"
#include "platform/input/Input.h"
#include "platform/net/view/Network.h"

namespace bm {

namespace {
// Kept in the App's state, so each App has its own latest chat.
struct ChatInstance {
    Ref<MultiplayerChat> last;
};
}  // namespace

MultiplayerChat* MultiplayerChat::SP(App& app) { return app.state<ChatInstance>().last.get(); }

// room_ is left out because its handlers capture the original's `this`.
MultiplayerChat::MultiplayerChat(const MultiplayerChat& o)
    : Component(o),
      Chatpanel(o.Chatpanel),
      chattext(o.chattext),
      messages(o.messages),
      chatHeight(o.chatHeight),
      scrollPos(o.scrollPos),
      chatInput(o.chatInput),
      isChatting(o.isChatting),
      chatStyle(o.chatStyle),
      rmm(o.rmm) {}

void MultiplayerChat::Awake() {
    app().state<ChatInstance>().last = this;
    rmm = GetComponent<RoomMultiplayerMenu>();
    declareRemoteCall(*this, match::kRpcSendChatMessage, &MultiplayerChat::SendChatMessage, RpcSender::Anyone);
    // Without a network there are no room notifications, so the chat keeps its enabled state.
    if (Network* n = Network::of(app())) {
        net::RoomClient& c = n->client();
        room_.push_back(c.joinedRoom.subscribe([this] { OnJoinedRoom(); }));
        room_.push_back(c.createdRoom.subscribe([this] { OnCreatedRoom(); }));
        room_.push_back(c.leftRoom.subscribe([this] { OnLeftRoom(); }));
    }
}

void MultiplayerChat::OnJoinedRoom() { setEnabled(true); }
void MultiplayerChat::OnCreatedRoom() { setEnabled(true); }
void MultiplayerChat::OnLeftRoom() {
    // Clearing here keeps one room's lines from showing in the next.
    messages.clear();
    setEnabled(false);
}

void MultiplayerChat::SendChat(net::RpcTarget target) {
    if (InputField* field = chattext.get()) {
        std::string pending = field->text();
        // Works on a copy of the text, and the field is emptied only if send reports success, so
        // an unsent message stays in it.
        if (chat::send(*this, pending, target)) field->setText("");
    }
}

void MultiplayerChat::SendChatMessage(std::string text, Value teamName) {
    // The label comes from the network's record of the caller, not from the message, so the text
    // cannot choose its sender's name.
    const PlayerRef sender = Network::of(app()) ? Network::of(app())->currentSender() : nullptr;
    AddMessage(chat::senderLabel(sender), text, valueAs<std::string>(teamName).value_or(std::string()));
}

void MultiplayerChat::AddMessage(const std::string& name, const std::string& text, const std::string& teamName) {
    // Lines go to the latest instance even if another one received the call; this instance is the
    // fallback when none is registered.
    MultiplayerChat* sp = SP(app());
    if (!sp) sp = this;
    RoomMultiplayerMenu* room = sp->rmm.get();
    const bool team1 = room ? teamName == room->team_1.teamName : teamName == match::kTeamBlue;
    // There are only two colours: a team name that does not match the first team, such as a third
    // name, gets the second team's.
    const Color color = room ? (team1 ? room->team_1_Color : room->team_2_Color) : (team1 ? Color::cyan() : Color::red());
    chat::add(sp->messages, ChatData{name, text, color, ChatData::kLifetime}, kMaxMessages);
}

void MultiplayerChat::Update() {
    const Input& in = app().input();
    GameObject* panel = Chatpanel.get();
    const bool open = panel && panel->activeSelf();
    // T and Return are game keys (so they do nothing while another screen holds the focus); once
    // open, the chat holds the focus and reads Return and Escape itself.
    if (!open && in.touch().GetKeyDown(KeyCode::T)) {
        if (panel) panel->SetActive(true);
        if (InputField* field = chattext.get()) field->ActivateInputField();
    } else if (open && in.uiKeyDown(KeyCode::Escape)) {
        panel->SetActive(false);
        if (InputField* field = chattext.get()) field->DeactivateInputField();
    } else if ((open || !in.focusHeld()) && (in.uiKeyDown(KeyCode::Return) || in.uiKeyDown(KeyCode::KeypadEnter))) {
        if (panel) panel->SetActive(false);
        if (InputField* field = chattext.get()) field->DeactivateInputField();
        SendChat(net::RpcTarget::All);
    }
    // Checked after the branches, so the focus is claimed in the same update that opens the panel
    // and not in the one that closes it.
    if (panel && panel->activeSelf()) app().input().holdFocus();
    chat::age(messages, app().time().deltaTime);
}

// The drawn row edits chatInput, while SendChat reads the panel's field.
void MultiplayerChat::OnGUI() {
    chat::draw(gui(), static_cast<float>(app().screen().width), static_cast<float>(app().screen().height), chatHeight,
               scrollPos, messages, isChatting, chatInput, chatStyle);
}

}  // namespace bm
