#pragma once
// The in-room chat of a map scene, on the room object beside the room controller. A message goes
// as the remote call "SendChatMessage" to every player of the room, the sender included, and
// every receiver shows it for 30 s in a list of at most 8 lines at the bottom of the screen, the
// sender's label in his team's colour. The text is typed into a scene panel: T shows the panel
// and focuses its field, Return hides it and sends.
//
// Decisions of this implementation:
// - The chat follows the room through the room client's own notifications (joined, created,
//   left), which reach it also while it is disabled; the engine's callback messages reach only
//   enabled components, and a chat disabled by leaving a room must wake up on the next join.
// - The immediate-mode "Say: " row names its text field "ChatField" directly, so the focus the
//   row asks for lands on the field.
// - Without a room controller beside it, "Team Blue" is labelled cyan and everything else red,
//   the room controller's colours at start.
#include <memory>
#include <string>
#include <vector>

#include "frontend/ChatData.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Signal.h"
#include "platform/gui/GuiStyle.h"
#include "platform/math/Vector2.h"
#include "platform/net/Protocol.h"

namespace bm {

class InputField;
class RoomMultiplayerMenu;

class MultiplayerChat : public Component {
public:
    static constexpr std::size_t kMaxMessages = 8;

    MultiplayerChat() = default;
    // Out of line: the references' types are complete only in the source file. A copy subscribes
    // to the room client on its own when it wakes.
    MultiplayerChat(const MultiplayerChat& other);

    // The instance created last in this App: messages are always added to its list.
    static MultiplayerChat* SP(App& app);

    Ref<GameObject> Chatpanel;
    Ref<InputField> chattext;
    std::vector<ChatData> messages;
    int chatHeight = 300;
    Vector2 scrollPos;
    std::string chatInput;
    bool isChatting = false;
    std::shared_ptr<GuiStyle> chatStyle;
    Ref<RoomMultiplayerMenu> rmm;

    void Awake() override;
    void Update() override;
    void OnGUI() override;

    void SendChat(net::RpcTarget target);
    // The receiving end of "SendChatMessage"; the team name may be absent (NoValue).
    void SendChatMessage(std::string text, Value teamName);
    void AddMessage(const std::string& name, const std::string& text, const std::string& teamName);

    void OnJoinedRoom();
    void OnCreatedRoom();
    void OnLeftRoom();

private:
    std::vector<Subscription> room_;
};

}  // namespace bm
