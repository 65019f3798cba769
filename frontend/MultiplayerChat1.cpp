/*
 * Keeps the lobby's chat lines and links the typing row to the room's remote call. SendChat hands
 * the typed line to chat::send; an incoming call lands in SendChatMessage, and AddMessage files it
 * in the list of the instance that woke last. Update ages that list and OnGUI draws it, and both
 * react to keys. Awake has to run first, because it registers the remote call and the room events
 * that switch the component on and off.
 */
#include "frontend/MultiplayerChat1.h"

#include "frontend/ChatLines.h"
#include "match/ConnectMenu.h"
#include "match/MatchProtocol.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/gui/Gui.h"
#include "platform/input/Input.h"
#include "platform/net/view/Network.h"

namespace bm {

namespace {
// Held as per-App state rather than in a static, so each App has its own current lobby chat.
struct LobbyChatInstance {
    Ref<MultiplayerChat1> last;
};
// The lobby chat's sender labels take their room in the row but cannot be seen.
constexpr Color kInvisible{0, 0, 0, 0};
}  // namespace

MultiplayerChat1* MultiplayerChat1::SP(App& app) { return app.state<LobbyChatInstance>().last.get(); }

// room_ is left out because its handlers capture the original's `this`.
MultiplayerChat1::MultiplayerChat1(const MultiplayerChat1& o)
    : Component(o),
      messages(o.messages),
      chatHeight(o.chatHeight),
      scrollPos(o.scrollPos),
      chatInput(o.chatInput),
      isChatting(o.isChatting),
      chatStyle(o.chatStyle),
      rmm(o.rmm) {}

void MultiplayerChat1::Awake() {
    // The latest instance to wake replaces any earlier one as the target of AddMessage.
    app().state<LobbyChatInstance>().last = this;
    rmm = GetComponent<ConnectMenu>();
    declareRemoteCall(*this, match::kRpcSendChatMessage, &MultiplayerChat1::SendChatMessage, RpcSender::Anyone);
    if (Network* n = Network::of(app())) {
        net::RoomClient& c = n->client();
        room_.push_back(c.joinedRoom.subscribe([this] { OnJoinedRoom(); }));
        room_.push_back(c.createdRoom.subscribe([this] { OnCreatedRoom(); }));
        room_.push_back(c.leftRoom.subscribe([this] { OnLeftRoom(); }));
    }
}

void MultiplayerChat1::OnJoinedRoom() { setEnabled(true); }
void MultiplayerChat1::OnCreatedRoom() { setEnabled(true); }
void MultiplayerChat1::OnLeftRoom() {
    // Lines from the room just left must not reappear when the next room enables the chat again.
    messages.clear();
    setEnabled(false);
}

void MultiplayerChat1::SendChat(net::RpcTarget target) { chat::send(*this, chatInput, target); }

void MultiplayerChat1::SendChatMessage(std::string text, Value) {
    // Without a network there is no sender, so senderLabel receives null.
    const PlayerRef sender = Network::of(app()) ? Network::of(app())->currentSender() : nullptr;
    AddMessage(chat::senderLabel(sender), text);
}

void MultiplayerChat1::AddMessage(const std::string& name, const std::string& text) {
    MultiplayerChat1* sp = SP(app());
    // Before any instance has registered, or once the registered one is gone, the line goes into
    // this instance's own list.
    if (!sp) sp = this;
    chat::add(sp->messages, ChatData{name, text, kInvisible, ChatData::kLifetime}, kMaxMessages);
}

void MultiplayerChat1::Update() {
    const TouchControls& keys = app().input().touch();
    if (keys.GetKeyDown(KeyCode::T)) isChatting = !isChatting;
    if (keys.GetKeyDown(KeyCode::Return)) {
        isChatting = false;
        SendChat(net::RpcTarget::All);
    }
    chat::age(messages, app().time().deltaTime);
}

void MultiplayerChat1::OnGUI() {
    Gui& g = gui();
    chat::draw(g, static_cast<float>(app().screen().width), static_cast<float>(app().screen().height), chatHeight,
               scrollPos, messages, isChatting, chatInput, chatStyle);
    // Key events reach both passes of a frame; they are acted on once.
    if (!g.isRepaint()) return;
    for (const KeyEvent& e : g.keyEvents()) {
        if (!e.down) continue;
        // A 't' typed into another screen's text field is that field's.
        if (e.character == U't' && !isChatting && !g.input().focusHeld()) {
            isChatting = true;
        } else if (e.character == U'\n') {
            isChatting = false;
            SendChat(net::RpcTarget::All);
        }
    }
}

}  // namespace bm
