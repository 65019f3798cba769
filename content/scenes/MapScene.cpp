#include "content/scenes/MapScene.h"

#include <algorithm>
#include <map>
#include <string>
#include <tuple>

#include "content/Content.h"
#include "content/ProceduralAssets.h"
#include "content/WeaponTuning.h"
#include "content/scenes/MapDressing.h"
#include "content/ui/Widgets.h"
#include "profile/TimedClaimLog.h"
#include "profile/EventManager.h"
#include "profile/ShopWeapons.h"
#include "profile/WeaponUnlocks.h"
#include "frontend/RoomChat.h"
#include "match/MatchProtocol.h"
#include "match/PeerLimits.h"
#include "match/RoomMultiplayerMenu.h"
#include "match/KillFeed.h"
#include "character/Ladder.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/gui/ui/Button.h"
#include "platform/gui/ui/Canvas.h"
#include "platform/gui/ui/Image.h"
#include "platform/gui/ui/InputField.h"
#include "platform/gui/ui/RectTransform.h"
#include "platform/gui/ui/Text.h"
#include "platform/net/view/NetworkView.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "weapons/WeaponItem.h"

namespace bm::content {

GameObject& addBox(App& app, const std::string& name, const Vector3& centre, const Vector3& size,
                   const std::string& surface) {
    GameObject& g = app.createObject(name);
    g.transform().setPosition(centre);
    g.transform().localScale = size;
    g.setTag(surface.empty() ? "Untagged" : surface);
    g.AddComponent<BoxCollider>(Vector3::one());
    auto& assets = ProceduralAssets::of(app);
    auto& renderer = g.AddComponent<MeshRenderer>(assets.cube(), assets.surface(surface));
    renderer.castShadows = surface != "Water";
    return g;
}

namespace {

// Spawn points in the data stand on the ground; the character's root is its capsule's centre.
constexpr Vector3 kSpawnLift{0, 1.1f, 0};

void addLadder(App& app, const MapLadder& l, int index) {
    // The foot stands 0.2 in front of the wall. The climbing volume reaches only 0.2 out from the
    // foot, so a climber latches on close enough to the wall for the ladder's "something in front"
    // check (a capsule cast one radius ahead) to hold; a deeper volume would let go at once.
    GameObject& ladder = app.createObject("Ladder" + std::to_string(index));
    ladder.transform().setPosition(l.foot);
    ladder.transform().setRotation(Quaternion::Euler(0, l.yaw, 0));
    auto& volume = ladder.AddComponent<BoxCollider>(Vector3(1.2f, l.height, 0.6f), Vector3(0, l.height / 2, 0.1f));
    volume.isTrigger = true;
    GameObject& bottom = app.createObject("LadderBottom", &ladder);
    GameObject& top = app.createObject("LadderTop", &ladder);
    top.transform().localPosition = Vector3(0, l.height, 0);
    auto& comp = ladder.AddComponent<Ladder>();
    comp.ladderBottom = bottom;
    comp.ladderTop = top;
    auto& assets = ProceduralAssets::of(app);
    for (float side : {-0.45f, 0.45f}) {
        GameObject& rail = app.createObject("Rail", &ladder);
        rail.transform().localPosition = Vector3(side, l.height / 2, 0.15f);
        rail.transform().localScale = Vector3(0.08f, l.height, 0.08f);
        rail.AddComponent<MeshRenderer>(assets.cube(), assets.surface("Metal"));
    }
    for (float y = 0.3f; y < l.height; y += 0.4f) {
        GameObject& rung = app.createObject("Rung", &ladder);
        rung.transform().localPosition = Vector3(0, y, 0.15f);
        rung.transform().localScale = Vector3(0.9f, 0.05f, 0.05f);
        rung.AddComponent<MeshRenderer>(assets.cube(), assets.surface("Metal"));
    }
}

GameObject& addPickup(App& app, const MapPickup& p) {
    // WeaponItem finds the weapon by the pickup's object name.
    GameObject& g = app.createObject(p.weapon);
    g.transform().setPosition(p.position);
    g.AddComponent<SphereCollider>(1.0f).isTrigger = true;
    g.AddComponent<WeaponItem>();
    GameObject& model = app.createObject("Model", &g);
    model.transform().localScale = Vector3(0.2f, 0.2f, 0.9f);
    auto& assets = ProceduralAssets::of(app);
    model.AddComponent<MeshRenderer>(assets.cube(), assets.plain("pickup", Color(0.9f, 0.75f, 0.2f, 1)));
    return g;
}

// The workshop's rifles show up in play as the map's pickups of them: the pickups of the MK16, AWP
// and SR25 stay hidden until this profile has bought the rifle (up to four per rifle, in data
// order).
void addWeaponUnlocks(App& app, const std::vector<GameObject*>& pickups) {
    GameObject& g = app.createObject("WeaponUnlocks");
    auto& unlock = g.AddComponent<WeaponUnlocks>();
    std::map<std::string, std::size_t> used;
    for (GameObject* p : pickups) {
        if (ShopWeapons::indexOf(p->name()) < 0) continue;
        auto& slots = unlock.unlocks[p->name()];
        std::size_t& n = used[p->name()];
        if (n >= slots.size()) continue;
        slots[n++] = p;
        p->SetActive(false);
    }
}

// The timed-reward panel of the match: a "Reward" button on the team-choice (pause) screen, shown
// while a timed reward is ready, opens it; the panel trades a rewarded advertisement for the reward
// it names, or is closed with "Continue". Nothing here leaves the room.
void addRewardPanel(App& app, GameObject& pauseCanvas) {
    using namespace ui;
    GameObject& canvasObject = canvas(app, "RewardCanvas", 3);
    GameObject& panel = titledPanel(app, "EventTimed", &canvasObject, {0, 0}, {760, 420}, "Timed Reward");
    text(app, "RewardHint", &panel, {0, 80}, {680, 60}, "Watch a short video to claim it.",
         {28, Theme::textDim()});
    Text& status = text(app, "RewardStatus", &panel, {0, 10}, {680, 60}, "", {36, Theme::gold()});
    Button& claim = button(app, "ClaimReward", &panel, {-170, -120}, {300, 96}, "WATCH & CLAIM", Theme::good());
    Button& close = button(app, "ContinueGame", &panel, {170, -120}, {300, 96}, "CONTINUE", Theme::neutral());
    // A white framed sprite lets the buttons show their own colour.
    for (Button* b : {&claim, &close}) b->gameObject().GetComponent<Image>()->sprite = flatSprite(Color::white(), 128, 64);
    panel.SetActive(false);

    auto& manager = canvasObject.AddComponent<EventManager>();
    manager.textInfo = status;
    manager.EventTimed = panel;
    manager.buttonClaim = claim;
    auto& listener = canvasObject.AddComponent<TimedClaimLog>();
    listener.EventTimed = panel;
    bind(close, listener, [](TimedClaimLog& d) { d.ContinueGame(); });

    // The pause canvas is a plain pixel canvas: the button sits at its left edge below the team
    // score bars (which end 75 pixels down), clear of them and of the kill feed at the right in
    // any window.
    GameObject& open = app.createObject("RewardButton", &pauseCanvas);
    auto& rect = open.AddComponent<RectTransform>();
    rect.anchorMin = rect.anchorMax = Vector2(0, 1);
    rect.pivot = Vector2(0, 1);
    rect.anchoredPosition = Vector2(20, -85);
    rect.sizeDelta = Vector2(180, 44);
    open.AddComponent<Image>(flatSprite(Color::white(), 128, 64), Theme::accent());
    bind(open.AddComponent<Button>(), manager, [](EventManager& m) { m.EventCanvasTruee(); });
    manager.openButton = open;  // shown only while a timed reward is ready
    caption(app, "RewardButton Label", &open, "REWARD", {22, Theme::textOn(Theme::accent()), TextAnchor::MiddleCenter, FontStyle::Bold});
}

GameObject& addButton(App& app, GameObject& canvas, const char* name, const char* label, Vector2 at,
                      GameObject& room, const char* message, Color color) {
    GameObject& b = app.createObject(name, &canvas);
    auto& rect = b.AddComponent<RectTransform>();
    rect.anchoredPosition = at;
    rect.sizeDelta = Vector2(240, 64);
    b.AddComponent<Image>().color = color;
    Ref<GameObject> target(room);
    b.AddComponent<Button>().onClick.AddListener([target, message] {
        if (GameObject* r = target.get()) r->SendMessage(message);
    });
    GameObject& text = app.createObject("Text", &b);
    auto& textRect = text.AddComponent<RectTransform>();
    textRect.anchorMin = Vector2(0, 0);
    textRect.anchorMax = Vector2(1, 1);
    auto& t = text.AddComponent<Text>(label);
    t.fontSize = 22;
    t.color = Color::white();  // light text on the buttons' dark and saturated fills
    t.alignment = TextAnchor::MiddleCenter;
    t.raycastTarget = false;
    b.SetActive(false);  // the room controller shows the buttons of the room's mode
    return b;
}

}  // namespace

void buildMapScene(App& app, const MapDefinition& map) {
    // What another player's hit may carry: the strongest weapon of this game's tuning.
    float strongest = 0;
    for (const WeaponTuning& w : builtInWeapons()) strongest = std::max(strongest, static_cast<float>(w.damage));
    if (strongest > 0) app.state<match::PeerLimits>().strongestWeaponDamage = strongest;
    auto& assets = ProceduralAssets::of(app);

    addMapLight(app, map);

    GameObject& floor = addBox(app, "Floor", Vector3(0, -0.5f, 0), Vector3(map.floorSize.x, 1, map.floorSize.y),
                               map.floorSurface);
    floor.GetComponent<MeshRenderer>()->instanceMaterial().mainTextureScale = map.floorSize / 8.0f;
    int n = 0;
    for (const MapBox& b : map.boxes) addBox(app, "Box" + std::to_string(n++), b.position, b.size, b.surface);
    n = 0;
    for (const MapRamp& r : map.ramps) {
        GameObject& ramp = addBox(app, "Ramp" + std::to_string(n++), r.position, r.size, r.surface);
        ramp.transform().setRotation(Quaternion::Euler(r.pitch, r.yaw, 0));
    }
    n = 0;
    for (const MapLadder& l : map.ladders) addLadder(app, l, n++);
    n = 0;
    for (const MapProp& p : map.props) addProp(app, p, n++);
    addMapAmbience(app, map);
    std::vector<GameObject*> pickups;
    for (const MapPickup& p : map.pickups) pickups.push_back(&addPickup(app, p));
    addWeaponUnlocks(app, pickups);

    GameObject& overview = app.createObject("RoomCamera");
    overview.transform().setPosition(map.cameraPosition);
    overview.transform().setRotation(Quaternion::Euler(map.cameraEuler));
    overview.AddComponent<Camera>();
    overview.setTag(match::kTagMainCamera);

    GameObject& helper = app.createObject("EnableHelper");
    helper.setTag(match::kTagEnableHelper);
    helper.SetActive(false);

    GameObject& room = app.createObject("Network");
    room.setTag(match::kTagNetwork);
    room.AddComponent<NetworkView>().viewID = kRoomViewId;

    // The team choice (also the pause screen: the controller shows it while paused).
    GameObject& canvas = app.createObject("Canvas");
    canvas.AddComponent<Canvas>().sortingOrder = 1;
    canvas.AddComponent<RectTransform>();
    // No shade over the screen: the player list and the HUD lie under this canvas, and a dim over
    // them would take their text below a readable contrast. The buttons are opaque.
    GameObject& blue = addButton(app, canvas, kTeamBlueButton, "Team Blue", Vector2(-160, 0), room, "TeamBlueSelect",
                                 Color(0, 0.42f, 0.5f, 1));
    GameObject& red = addButton(app, canvas, kTeamRedButton, "Team Red", Vector2(160, 0), room, "TeamRedSelect",
                                Color(0.7f, 0.1f, 0.1f, 1));
    GameObject& join = addButton(app, canvas, kJoinButton, "Join Deathmatch", Vector2(0, 0), room, "JoinButton",
                                 Color(0.3f, 0.3f, 0.3f, 1));
    // The room menu's way out and back: Tab opens this screen during play too.
    for (auto [name, label, message, x, color] :
         {std::tuple{kResumeButton, "Resume", "Resume", 140.0f, Color(0.25f, 0.3f, 0.38f, 1)},
          std::tuple{kLeaveButton, "Leave Room", "LeaveRoom", 400.0f, Color(0.7f, 0.2f, 0.2f, 1)}}) {
        GameObject& b = addButton(app, canvas, name, label, Vector2(x, 52), room, message, color);
        auto& r = *b.GetComponent<RectTransform>();
        r.anchorMin = r.anchorMax = Vector2(0, 0);
        b.SetActive(true);  // shown in every mode, unlike the team buttons
    }
    GameObject& placing = app.createObject("Panel", &canvas);
    auto& panel = placing.AddComponent<RectTransform>();
    panel.anchoredPosition = Vector2(0, -200);

    auto& rmm = room.AddComponent<RoomMultiplayerMenu>();
    rmm.playerPrefab = kPlayerTeam1;
    rmm.team2PlayerPrefab = kPlayerTeam2;
    rmm.blackScreen = assets.guiTexture("black");
    rmm.roomCamera = overview;
    rmm.TeamBlue = blue;
    rmm.TeamRed = red;
    rmm.JoinDeathmatch = join;
    rmm.Canvas = canvas;
    rmm.roomMenuPanel = panel;
    for (std::size_t i = 0; i < map.team1Spawns.size(); ++i) {
        GameObject& p = app.createObject("SpawnBlue" + std::to_string(i));
        p.transform().setPosition(map.team1Spawns[i] + kSpawnLift);
        rmm.team_1.spawnPoints.push_back(p);
    }
    for (std::size_t i = 0; i < map.team2Spawns.size(); ++i) {
        GameObject& p = app.createObject("SpawnRed" + std::to_string(i));
        p.transform().setPosition(map.team2Spawns[i] + kSpawnLift);
        p.transform().setRotation(Quaternion::Euler(0, 180, 0));
        rmm.team_2.spawnPoints.push_back(p);
    }
    room.AddComponent<KillFeed>();
    addRewardPanel(app, canvas);

    // The chat's typing panel, shown while the player types.
    GameObject& chatCanvas = app.createObject("ChatCanvas");
    chatCanvas.AddComponent<Canvas>();
    chatCanvas.AddComponent<RectTransform>();
    GameObject& chatPanel = app.createObject("ChatPanel", &chatCanvas);
    auto& chatRect = chatPanel.AddComponent<RectTransform>();
    chatRect.anchorMin = Vector2(0, 0);
    chatRect.anchorMax = Vector2(0, 0);
    chatRect.pivot = Vector2(0, 0);
    chatRect.anchoredPosition = Vector2(10, 10);
    chatRect.sizeDelta = Vector2(400, 30);
    auto& field = chatPanel.AddComponent<InputField>();
    field.characterLimit = 100;
    chatPanel.SetActive(false);
    auto& chat = room.AddComponent<RoomChat>();
    chat.Chatpanel = chatPanel;
    chat.chattext = field;
}

}  // namespace bm::content
