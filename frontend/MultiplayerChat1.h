#pragma once
// The lobby's variant of the in-room chat, beside the lobby controller: the same remote call,
// list, limits and drawing as MultiplayerChat, typed into its own immediate-mode "Say: " row
// (T, or a typed "t", opens it; Return or a line feed closes it and sends), and the sender's
// label drawn fully transparent, so only the text can be read. See MultiplayerChat for the
// decisions both share.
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

class ConnectMenu;

class MultiplayerChat1 : public Component {
public:
    static constexpr std::size_t kMaxMessages = 8;

    MultiplayerChat1() = default;
    // Out of line: the references' types are complete only in the source file. A copy subscribes
    // to the room client on its own when it wakes.
    MultiplayerChat1(const MultiplayerChat1& other);

    static MultiplayerChat1* SP(App& app);

    std::vector<ChatData> messages;
    int chatHeight = 300;
    Vector2 scrollPos;
    std::string chatInput;
    bool isChatting = false;
    std::shared_ptr<GuiStyle> chatStyle;
    Ref<ConnectMenu> rmm;

    void Awake() override;
    void Update() override;
    void OnGUI() override;

    void SendChat(net::RpcTarget target);
    void SendChatMessage(std::string text, Value teamName);
    void AddMessage(const std::string& name, const std::string& text);

    void OnJoinedRoom();
    void OnCreatedRoom();
    void OnLeftRoom();

private:
    std::vector<Subscription> room_;
};

}  // namespace bm
