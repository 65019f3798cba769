/*
 * Turns players into sender labels, keeps a bounded list of timed lines, sends typed text as a
 * remote call and draws the list with its input row. The functions keep no state between calls:
 * the caller owns the lines, the pending text and the scroll position and passes them in. Sending
 * does not touch the list; add appends a line, and age or the limit removes it.
 */
#include "frontend/ChatLines.h"

#include <algorithm>
#include <cstdio>

#include "match/MatchProtocol.h"
#include "platform/core/App.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/gui/Gui.h"
#include "platform/gui/TextContrast.h"
#include "platform/net/Player.h"
#include "platform/net/view/Network.h"
#include "platform/net/view/NetworkView.h"

namespace bm::chat {

using Opt = GuiLayout;

std::string playerText(const PlayerRef& player) {
    if (!player) return {};
    std::string text;
    if (player->nickname().empty()) {
        char number[16];
        // At least two digits: actor 7 gives "#07", actor 123 gives "#123".
        std::snprintf(number, sizeof number, "#%02d", player->actorNumber());
        text = number;
    } else {
        text = "'" + player->nickname() + "'";
    }
    // Both suffixes can apply, and the second brings no space of its own: 'Ann'
    // (inactive)(master).
    if (!player->inRoom()) text += " (inactive)";
    if (player->isMasterClient()) text += "(master)";
    return text;
}

std::string senderLabel(const PlayerRef& sender) { return "  " + playerText(sender) + ": "; }

void add(std::vector<ChatData>& lines, ChatData line, std::size_t limit) {
    line.timer = ChatData::kLifetime;
    lines.push_back(std::move(line));
    // One erase is enough because each call adds one line: with a limit of 8, the ninth push drops
    // the front one.
    if (lines.size() > limit) lines.erase(lines.begin());
}

void age(std::vector<ChatData>& lines, float dt) {
    for (auto& l : lines) l.timer -= dt;
    // A timer of exactly zero counts as expired.
    std::erase_if(lines, [](const ChatData& l) { return l.timer <= 0; });
}

bool send(Component& self, std::string& pending, net::RpcTarget target) {
    if (pending.empty()) return false;
    NetworkView* view = self.GetComponent<NetworkView>();
    // On this failure the pending text stays as it was, so the typed message is not lost.
    if (!view) {
        self.app().log().error("the chat on " + self.name() + " has no NetworkView");
        return false;
    }
    // Stays an empty Value when there is no network, no local player or no team property, and is
    // sent all the same.
    Value team;
    if (Network* n = Network::of(self.app()))
        if (PlayerRef local = n->client().localPlayer())
            if (local->hasProperty(match::kPropTeamName)) team = local->property(match::kPropTeamName);
    view->RPC(match::kRpcSendChatMessage, target, std::vector<Value>{Value{" " + pending}, team});
    pending.clear();
    return true;
}

void draw(Gui& g, float W, float H, int chatHeight, Vector2& scrollPos, const std::vector<ChatData>& lines,
          bool isChatting, std::string& chatInput, const std::shared_ptr<GuiStyle>& chatStyle) {
    GuiLayout& l = g.layout();
    const float height = static_cast<float>(chatHeight);
    // With H 720 and chatHeight 300 this spans y 370 to 680, which leaves 5 pixels above the input
    // row at 685.
    l.BeginArea(Rect(5, H - height - 50, W, height + 10));
    scrollPos = l.BeginScrollView(scrollPos);
    g.color = Color::white();
    // Takes up the spare height, so a few lines sit at the bottom next to the input row.
    l.FlexibleSpace();
    for (const ChatData& line : lines) {
        // The row is as wide as the name and the text together, so neither is drawn over the other.
        l.BeginHorizontal(g.style("box"));
        g.color = readableOnDark(line.color);  // a team's red or blue, light enough to read
        l.Label(line.name);
        l.Space(5);
        g.color = Color::white();
        l.Label(line.text);
        l.EndHorizontal();
    }
    l.EndScrollView();
    l.EndArea();

    l.BeginArea(Rect(5, H - 35, W, 30));
    if (isChatting) {
        g.FocusControl("ChatField");
        l.BeginHorizontal(g.style("box"), {Opt::Width(400)});
        g.color = readableOnDark(Color::red());
        if (chatStyle) l.Label("Say: ", *chatStyle);
        else l.Label("Say: ");
        l.Space(5);
        g.color = Color::white();
        // The name goes to the next control, so this must stay directly before the text field; the
        // focus calls in this function find the field by it.
        g.SetNextControlName("ChatField");
        if (chatStyle) chatInput = l.TextField(chatInput, -1, *chatStyle, {Opt::Width(400)});
        else chatInput = l.TextField(chatInput, -1, {Opt::Width(400)});
        l.EndHorizontal();
    } else if (g.GetNameOfFocusedControl() == "ChatField") {
        // Only the chat's own focus is dropped, so a text field of the screen beside it keeps its.
        g.FocusControl("");
    }
    l.EndArea();
}

}  // namespace bm::chat
