#pragma once
// The chat of the lobby, beside the lobby controller (see Chat for what every chat does), typed
// into its own immediate-mode "Say: " row: T, or a typed "t", opens it; Return or a line feed
// closes it and sends. The sender's label is drawn fully transparent, so only the text can be
// read.
#include "frontend/Chat.h"

namespace bm {

class ConnectMenu;

class LobbyChat : public Chat {
public:
    LobbyChat() = default;
    // Out of line: the references' types are complete only in the source file.
    LobbyChat(const LobbyChat& other);

    static LobbyChat* SP(App& app);

    Ref<ConnectMenu> rmm;

    void Awake() override;
    void Update() override;
    void OnGUI() override;
    void SendChat(net::RpcTarget target) override;

protected:
    Color labelColour(const std::string& teamName) const override;
    Chat* latest() override { return SP(app()); }
};

}  // namespace bm
