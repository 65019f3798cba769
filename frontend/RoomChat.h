#pragma once
// The chat of a room, on the room object beside the room controller (see Chat for what every chat
// does). The sender's label is in his team's colour. The text is typed into a scene panel: T
// shows the panel and focuses its field, Return hides it and sends, Escape hides it.
//
// Decisions of this implementation:
// - The immediate-mode "Say: " row names its text field "ChatField" directly, so the focus the
//   row asks for lands on the field.
// - Without a room controller beside it, "Team Blue" is labelled cyan and everything else red,
//   the room controller's colours at start.
#include "frontend/Chat.h"

namespace bm {

class InputField;
class RoomMultiplayerMenu;

class RoomChat : public Chat {
public:
    RoomChat() = default;
    // Out of line: the references' types are complete only in the source file.
    RoomChat(const RoomChat& other);

    // The instance created last in this App: messages are always added to its list.
    static RoomChat* SP(App& app);

    Ref<GameObject> Chatpanel;
    Ref<InputField> chattext;
    Ref<RoomMultiplayerMenu> rmm;

    void Awake() override;
    void Update() override;
    void SendChat(net::RpcTarget target) override;

protected:
    Color labelColour(const std::string& teamName) const override;
    Chat* latest() override { return SP(app()); }
};

}  // namespace bm
