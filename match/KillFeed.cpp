/*
 * Carries feed lines from one device to all of them. A local message or room event ends in
 * announce, which makes a remote call to everyone, the sender included; networkAddMessage receives
 * it and is the one place that adds to lines. Update ages the lines and removes expired ones, and
 * OnGUI draws what is left, oldest first. The component is switched off on leaving a room and on
 * again on entering one.
 */
#include "match/KillFeed.h"

#include <algorithm>

#include "match/MatchProtocol.h"
#include "match/MatchValues.h"
#include "match/PeerLimits.h"
#include "match/RoomMultiplayerMenu.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/gui/Gui.h"
#include "platform/gui/TextContrast.h"
#include "platform/net/view/Network.h"
#include "platform/net/view/NetworkView.h"

namespace bm {

using namespace match;

void KillFeed::Awake() {
    on(kMsgAddKillNotification, &KillFeed::AddKillNotification);
    on(kMsgPlayerJoinedTeam, &KillFeed::PlayerJoinedTeam);
    on(kMsgPlayerLeftRoom, &KillFeed::PlayerLeftRoom);
    // Any player may make this call, which is why networkAddMessage checks the lengths it is
    // given.
    declareRemoteCall(*this, kRpcNetworkAddMessage, &KillFeed::networkAddMessage, RpcSender::Anyone);
    on("OnJoinedRoom", &KillFeed::OnJoinedRoom);
    on("OnCreatedRoom", &KillFeed::OnCreatedRoom);
    on("OnLeftRoom", &KillFeed::OnLeftRoom);
    on("OnPlayerDisconnected", &KillFeed::OnPlayerDisconnected);
}

void KillFeed::Start() {
    rmm = GetComponent<RoomMultiplayerMenu>();
    Network* n = Network::of(app());
    // The "connected" line is sent from here, when the component starts inside a room;
    // OnJoinedRoom only enables the component.
    if (n && n->client().inRoom()) PlayerJoinedRoom();
}

void KillFeed::announce(const std::string& killer, const std::string& killed, const std::string& middleText,
                            const std::string& teamName) {
    NetworkView* v = GetComponent<NetworkView>();
    if (!v) {
        app().log().error("the kill feed's object has no network view; \"" + middleText + "\" is not announced");
        return;
    }
    v->RPC(kRpcNetworkAddMessage, net::RpcTarget::All, killer, killed, middleText, teamName);
}

namespace {
std::string localName(App& app) {
    Network* n = Network::of(app);
    return n ? n->client().localPlayer()->nickname() : std::string();
}
}  // namespace

// The local player is entered as the killer, so this message has to be raised on the killer's
// device. The team sent along is the killer's too, and the receivers derive both colours from it.
void KillFeed::AddKillNotification(std::string killed) {
    Network* n = Network::of(app());
    std::string team = n ? stringProperty(n->client().localPlayer()->properties(), kPropTeamName).value_or("") : "";
    announce(localName(app()), killed, "killed", team);
}

void KillFeed::PlayerJoinedRoom() { announce(localName(app()), "", "connected", ""); }

void KillFeed::PlayerJoinedTeam(std::string teamName) { announce(localName(app()), "", "joined " + teamName, ""); }

void KillFeed::PlayerLeftRoom(std::string playerName) { announce(playerName, "", "left", ""); }

void KillFeed::networkAddMessage(std::string killer, std::string killed, std::string middleText,
                                     std::string teamName) {
    // Lines come from other devices: names as long as the lobby allows, texts as long as the feed
    // writes them; anything longer is refused and counted.
    const PeerLimits& limits = app().state<PeerLimits>();
    // An oversized line is dropped whole, not shortened. The lengths are compared before anything
    // is stored or drawn.
    if (characters(killer) > limits.maxNameLength || characters(killed) > limits.maxNameLength ||
        characters(middleText) > limits.maxTextLength || characters(teamName) > limits.maxTextLength) {
        if (Network* n = Network::of(app()))
            n->refuse(RefusalKind::BadValue, n->currentSender(), kRpcNetworkAddMessage, "a name or text longer than the game writes");
        return;
    }
    Color killerColor = Color::white();
    Color killedColor = Color::white();
    if (rmm) {
        // Outside team deathmatch both names share one colour. In it, the team name is the
        // killer's and the victim gets the opposite colour: a killer of team 2 shows in
        // team_2_Color, the victim in team_1_Color. Lines without a team, such as "connected" or
        // "left", stay white.
        if (rmm->gameMode != kModeTeamDeathmatch) {
            killerColor = killedColor = rmm->team_1_Color;
        } else if (teamName.empty()) {
            killerColor = killedColor = Color::white();
        } else if (teamName == rmm->team_1.teamName) {
            killerColor = rmm->team_1_Color;
            killedColor = rmm->team_2_Color;
        } else {
            killerColor = rmm->team_2_Color;
            killedColor = rmm->team_1_Color;
        }
    }
    // The strings are moved out here, so the checks and colour choices that read them must come
    // first.
    lines.emplace_back(std::move(killer), std::move(killed), std::move(middleText), killerColor, killedColor,
                            kLineSeconds);
    // Each call adds one line, so removing one is enough to keep the limit; the front is the
    // oldest.
    if (lines.size() > kMaxLines) lines.erase(lines.begin());
}

void KillFeed::Update() {
    float dt = app().time().deltaTime;
    for (auto& line : lines) line.timer -= dt;
    // Written as a negated comparison so that a line goes at exactly zero, and a timer that is not
    // a number goes as well.
    std::erase_if(lines, [](const KillFeedLine& line) { return !(line.timer > 0); });
}

void KillFeed::OnJoinedRoom() { setEnabled(true); }
void KillFeed::OnCreatedRoom() { setEnabled(true); }

void KillFeed::OnLeftRoom() {
    // Lines of the old room must not appear in the next one.
    lines.clear();
    // OnJoinedRoom and OnCreatedRoom are what switch the component on again, so both have to reach
    // it while it is disabled.
    setEnabled(false);
}

void KillFeed::OnPlayerDisconnected(PlayerRef player) {
    Network* n = Network::of(app());
    if (!player || !n) return;
    net::RoomClient& c = n->client();
    // One device has to speak for the player who left; if all did, everyone would see the line
    // once per remaining player.
    bool announces = c.isMasterClient();
    if (!c.masterClient()) {
        // The master itself left: the room service names the new master only after the
        // departure, and it will be the oldest remaining player (the lowest actor number), which
        // announces the departure in the master's stead.
        auto players = c.playerList();
        // With players 1, 2 and 3 and master 1 leaving, the front is 2, so only that player's
        // device announces.
        announces = !players.empty() && players.front() == c.localPlayer();
    }
    if (announces) gameObject().SendMessage(kMsgPlayerLeftRoom, Value{player->nickname()});
}

namespace {
// Takes effect on screens narrower than 1470 pixels (420 x 3.5): at 1280 a share of 365.7 is
// raised to 420, while a 400 pixel window caps the width at 400.
constexpr float kMinWidth = 420.0f;
}  // namespace

void KillFeed::OnGUI() {
    Gui& g = gui();
    GuiLayout& l = g.layout();
    if (guiSkin) g.skin = guiSkin;
    const float W = static_cast<float>(app().screen().width);
    // The middle text is a lighter grey than the names, and every colour reads on the line's box
    // over a bright scene.
    const Color middle(0.85f, 0.85f, 0.85f, 1);
    // Wide enough for two long names and "joined Team Blue" on one line in a small window; the
    // labels do not wrap.
    const float width = std::min(W, std::max(W / 3.5f, kMinWidth));
    // A copy, so switching off word wrap leaves the skin's own label style unchanged.
    GuiStyle oneLine = g.style("label");
    oneLine.wordWrap = false;
    l.BeginArea(Rect(W - width, 85, width, 400));
    for (const auto& line : lines) {
        // Resets the tint left by the previous line's last name, which would otherwise colour this
        // line's box.
        g.color = Color::white();
        l.BeginHorizontal(g.style("box"));
        l.FlexibleSpace();
        g.color = readableOnDark(line.killerColor);
        l.Label(line.killer, oneLine);
        l.Space(5);
        g.color = middle;
        l.Label(line.middleText, oneLine);
        l.Space(5);
        g.color = readableOnDark(line.killedColor);
        l.Label(line.killed, oneLine);
        l.Space(10);
        l.EndHorizontal();
    }
    l.EndArea();
}

}  // namespace bm
