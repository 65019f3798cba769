/*
 * Opens, closes and sends a room's typed chat and colours its sender labels. Awake finds the room
 * controller on the same object; Update then reads the keys, shows or hides the panel and on
 * Return calls SendChat, which hands the field's text to chat::send. Panel, field and controller
 * may each be null, so their users check first.
 */
#include "frontend/RoomChat.h"

#include "frontend/ChatLines.h"
#include "match/RoomMultiplayerMenu.h"
#include "platform/core/GameObject.h"
#include "platform/gui/ui/InputField.h"
#include "platform/input/Input.h"

namespace bm {

RoomChat* RoomChat::SP(App& app) { return app.state<Latest<RoomChat>>().last.get(); }

RoomChat::RoomChat(const RoomChat& o) : Chat(o), Chatpanel(o.Chatpanel), chattext(o.chattext), rmm(o.rmm) {}

void RoomChat::Awake() {
    rmm = GetComponent<RoomMultiplayerMenu>();
    wake(*this);
}

void RoomChat::SendChat(net::RpcTarget target) {
    if (InputField* field = chattext.get()) {
        std::string pending = field->text();
        // The field is cleared only when chat::send returns true, so text it turns down stays for
        // another try.
        if (chat::send(*this, pending, target)) field->setText("");
    }
}

Color RoomChat::labelColour(const std::string& teamName) const {
    const RoomMultiplayerMenu* room = rmm.get();
    // With a controller, any name but team_1's gets the second team's colour.
    const bool team1 = room ? teamName == room->team_1.teamName : teamName == match::kTeamBlue;
    return room ? (team1 ? room->team_1_Color : room->team_2_Color) : (team1 ? Color::cyan() : Color::red());
}

void RoomChat::Update() {
    const Input& in = app().input();
    GameObject* panel = Chatpanel.get();
    // Taken before any key is handled, so one frame cannot both open and close the panel; a null
    // panel counts as closed.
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
    // Asked again after the keys, so the focus is held from the very frame that opens the panel.
    if (panel && panel->activeSelf()) app().input().holdFocus();
    chat::age(messages, app().time().deltaTime);
}

}  // namespace bm
