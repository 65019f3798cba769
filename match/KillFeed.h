#pragma once
// The kill feed on the room object: kills, team joins, room joins and departures become short
// lines that every player of the room sees in the upper right corner for 30 seconds, at most five
// at a time. Announcements go to every client through the room object's remote call
// "networkAddMessage"; each client colours and keeps its own lines.
#include <memory>
#include <vector>

#include "match/KillFeedLine.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/gui/GuiSkin.h"

namespace bm {

class RoomMultiplayerMenu;

class KillFeed : public Component {
public:
    static constexpr std::size_t kMaxLines = 5;
    static constexpr float kLineSeconds = 30;

    std::shared_ptr<GuiSkin> guiSkin;
    std::vector<KillFeedLine> lines;
    Ref<RoomMultiplayerMenu> rmm;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnGUI() override;

    void AddKillNotification(std::string killed);
    void PlayerJoinedTeam(std::string teamName);
    void PlayerJoinedRoom();
    void PlayerLeftRoom(std::string playerName);
    void networkAddMessage(std::string killer, std::string killed, std::string middleText, std::string teamName);

    void OnJoinedRoom();
    void OnCreatedRoom();
    void OnLeftRoom();
    void OnPlayerDisconnected(PlayerRef player);

private:
    void announce(const std::string& killer, const std::string& killed, const std::string& middleText,
                  const std::string& teamName);
};

}  // namespace bm
