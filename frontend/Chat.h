#pragma once
// What the room's chat and the lobby's chat share. A message goes as the remote call
// "SendChatMessage" to every player of the room, the sender included, and every receiver shows it
// for 30 s in a list of at most 8 lines at the bottom of the screen. Each kind of chat adds its
// lines to the instance of that kind created last in the App.
//
// Decisions of this implementation:
// - The chat follows the room through the room client's own notifications (joined, created,
//   left), which reach it also while it is disabled; the engine's callback messages reach only
//   enabled components, and a chat disabled by leaving a room must wake up on the next join.
#include <memory>
#include <string>
#include <vector>

#include "frontend/ChatData.h"
#include "match/MatchProtocol.h"
#include "platform/core/App.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Signal.h"
#include "platform/gui/GuiStyle.h"
#include "platform/math/Vector2.h"
#include "platform/net/Protocol.h"
#include "platform/net/view/RemoteCalls.h"

namespace bm {

class Chat : public Component {
public:
    static constexpr std::size_t kMaxMessages = 8;

    std::vector<ChatData> messages;
    int chatHeight = 300;
    Vector2 scrollPos;
    std::string chatInput;
    bool isChatting = false;
    std::shared_ptr<GuiStyle> chatStyle;

    void OnGUI() override;

    // Sends what the player typed.
    virtual void SendChat(net::RpcTarget target) = 0;
    // The receiving end of "SendChatMessage"; the team name may be absent (NoValue).
    void SendChatMessage(std::string text, Value teamName);
    // A line for the list of this kind's latest chat, its label in the sender's colour.
    void AddMessage(const std::string& name, const std::string& text, const std::string& teamName = {});

    void OnJoinedRoom();
    void OnCreatedRoom();
    void OnLeftRoom();

protected:
    Chat() = default;
    // A copy subscribes to the room client on its own when it wakes.
    Chat(const Chat& other);

    // Called from the kind's Awake: this becomes the kind's latest chat, takes the remote call
    // (declared for the kind, as calls are checked against the receiving component's type) and
    // follows the room client.
    template <class Kind>
    void wake(Kind& self);

    // The colour of a sender's label.
    virtual Color labelColour(const std::string& teamName) const = 0;
    // The kind's latest chat, whose list takes every line.
    virtual Chat* latest() = 0;

    template <class Kind>
    struct Latest {
        Ref<Kind> last;
    };

private:
    void followRoom();
    std::vector<Subscription> room_;
};

template <class Kind>
void Chat::wake(Kind& self) {
    app().template state<Latest<Kind>>().last = &self;
    using Receiver = void (Kind::*)(std::string, Value);
    declareRemoteCall(self, match::kRpcSendChatMessage, static_cast<Receiver>(&Chat::SendChatMessage), RpcSender::Anyone);
    followRoom();
}

}  // namespace bm
