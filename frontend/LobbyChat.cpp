#include "frontend/LobbyChat.h"

#include "frontend/ChatLines.h"
#include "match/ConnectMenu.h"
#include "platform/core/GameObject.h"
#include "platform/gui/Gui.h"
#include "platform/input/Input.h"

namespace bm {

LobbyChat* LobbyChat::SP(App& app) { return app.state<Latest<LobbyChat>>().last.get(); }

LobbyChat::LobbyChat(const LobbyChat& o) : Chat(o), rmm(o.rmm) {}

void LobbyChat::Awake() {
    rmm = GetComponent<ConnectMenu>();
    wake(*this);
}

void LobbyChat::SendChat(net::RpcTarget target) { chat::send(*this, chatInput, target); }

// The lobby chat's sender labels take their room in the row but cannot be seen.
Color LobbyChat::labelColour(const std::string&) const { return {0, 0, 0, 0}; }

void LobbyChat::Update() {
    const TouchControls& keys = app().input().touch();
    if (keys.GetKeyDown(KeyCode::T)) isChatting = !isChatting;
    if (keys.GetKeyDown(KeyCode::Return)) {
        isChatting = false;
        SendChat(net::RpcTarget::All);
    }
    chat::age(messages, app().time().deltaTime);
}

void LobbyChat::OnGUI() {
    Chat::OnGUI();
    Gui& g = gui();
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
