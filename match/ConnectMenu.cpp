/*
 * Runs the lobby as a loop between drawing and service callbacks. Start launches the reconnect in
 * RefreshRooms; OnGUI then draws the room list or the create form straight from the public fields
 * and writes the player's edits back into them. Joining and creating are only requests: their
 * outcome arrives in the On... callbacks. OnJoinedRoom checks the room's map and hands it to
 * LoadMap. The flag connectingToRoom ties these together, since FadeScreen covers the screen for
 * as long as it is raised.
 */
#include "match/ConnectMenu.h"

#include <algorithm>
#include <cctype>

#include "match/MatchProtocol.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/gui/Gui.h"
#include "platform/input/Input.h"
#include "platform/net/RoomClient.h"
#include "platform/net/view/Network.h"
#include "platform/store/SecureStore.h"

namespace bm {

using namespace match;
using Opt = GuiLayout;

namespace {

constexpr float kCanvasWidth = 1920;
constexpr float kCanvasHeight = 1080;
constexpr float kTitleRow = 50;  // the area's title above the room list
// Seconds between the connection and the first copy of the room list in RefreshRooms.
constexpr double kListSettleTime = 0.75;
// Opacity gained per second. At 60 frames a second each frame adds 0.25, so the picture is opaque
// after four frames.
constexpr float kFadeRate = 15;
const Color kChosen = Color::green();

// The App finishes the log line itself: this component goes with the lobby before the load ends.
Routine logWhenLoaded(App& app, AsyncOperation op) {
    co_await op;
    app.log().info("Loading complete");
}

// An empty text counts as blank too, since all_of holds for an empty range. Only the space
// character is ignored: a lone tab is not blank.
bool blank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c == ' '; });
}

// A missing key gives an empty text, and a value of another type is turned into text instead of
// being rejected, so callers need no type check of their own.
std::string textOf(const net::PropertyTable& props, const char* key) {
    auto it = props.find(key);
    if (it == props.end()) return {};
    if (auto s = valueAs<std::string>(it->second)) return *s;
    return valueToString(it->second);
}

}  // namespace

// Null when the App has no Network; the callers test for it before use.
net::RoomClient* ConnectMenu::client() const {
    Network* n = Network::of(app());
    return n ? &n->client() : nullptr;
}

bool ConnectMenu::connected() const {
    net::RoomClient* c = client();
    return c && c->isConnected();
}

std::string ConnectMenu::randomName(const char* prefix) {
    return prefix + std::to_string(app().random().RangeInt(111, 998));
}

void ConnectMenu::Awake() {
    cheat.bind(app().cheatDetector());
    // The handlers are registered here, ahead of Start, because Start begins the reconnect whose
    // events they receive.
    on("OnJoinedRoom", &ConnectMenu::OnJoinedRoom);
    on("OnJoinedLobby", &ConnectMenu::OnJoinedLobby);
    on("OnLeftRoom", &ConnectMenu::OnLeftRoom);
    on("OnJoinRoomFailed", &ConnectMenu::OnJoinRoomFailed);
    on("OnCreateRoomFailed", &ConnectMenu::OnCreateRoomFailed);
    on("OnPlayerConnected", &ConnectMenu::OnPlayerConnected);
    on("OnConnectedToMaster", &ConnectMenu::OnConnectedToMaster);
    on("OnDisconnected", &ConnectMenu::OnDisconnected);
}

void ConnectMenu::Start() {
    StartCoroutine(RefreshRooms());
    if (net::RoomClient* c = client()) {
        c->settings().keepAliveInBackground = kKeepAliveInBackground;
        // LoadMap pauses the queue on the way into a map; this makes a lobby visit begin with
        // messages flowing.
        c->setMessageQueueRunning(true);
        allRooms = c->roomList();
    }
    app().screen().cursorLocked = false;
    app().screen().cursorVisible = true;
    newRoomName = randomName("Room Name ");
    // The options are appended, so index 2 below means 12 only because the list starts out empty.
    for (int n : {4, 8, 12, 30}) maxPlayersOptions.push_back(n);
    maxPlayers = maxPlayersOptions[2];
    selectedMap = 0;
    // Zero counts as unset; any other duration set on the component is kept.
    if (roundDuration == 0) roundDuration = kDefaultRoundDuration;
    gameMode = kModeTeamDeathmatch;
    SecureStore& store = app().secureStore();
    // A random name made here is not saved yet. Only the join and create buttons write the name to
    // the store.
    playerName = store.HasKey(kPlayerNameKey) ? store.GetString(kPlayerNameKey) : randomName("Player ");
    // Both callbacks capture this and raise the same flag; the returned subscriptions are kept as
    // members, beside the object the callbacks point to.
    cheatAlert_ = app().cheatDetector().subscribe([this](const std::string&) { cheat = true; });
    alterationAlert_ = store.subscribeAlteration([this](const std::string&) { cheat = true; });
}

// Works in two phases, each polled once a frame: first wait until the old connection is gone, then
// until a new one stands. There is no time limit; an attempt that falls back to Disconnected is
// followed by another request on a later frame.
Routine ConnectMenu::RefreshRooms() {
    refreshingRooms = true;
    net::RoomClient* c = client();
    if (!c) co_return;
    while (c->isConnected()) {
        // A disconnect already under way is not requested again; the loop just waits for it to
        // end.
        if (c->state() != net::ClientState::Disconnecting) c->disconnect();
        co_await nextFrame();
    }
    while (!c->isConnected()) {
        // Only a client at rest may be asked again; one that is on its way is waited for.
        if (c->state() == net::ClientState::Disconnected) c->connect(kGameVersion);
        co_await nextFrame();
    }
    // The list is read a little after the connection stands, not in the same frame, to give the
    // service time to deliver it.
    co_await seconds(kListSettleTime);
    allRooms = c->roomList();
    refreshingRooms = false;
}

void ConnectMenu::Update() {
    const Input& in = app().input();
    if (in.GetKey(KeyCode::Escape) || in.GetKey(KeyCode::Menu)) app().LoadScene(0);
    if (net::RoomClient* c = client(); c && c->isConnected() && c->roomList().size() != allRooms.size())
        allRooms = c->roomList();
}

void ConnectMenu::storePlayerName() {
    app().secureStore().SetString(kPlayerNameKey, playerName);
    app().secureStore().Save();
}

void ConnectMenu::CheckPlayerNameAndRoom() {
    // Runs before a name is stored or a room is created, so that a field left blank ends up with a
    // generated name.
    if (blank(playerName)) playerName = randomName("Player ");
    if (blank(newRoomName)) newRoomName = randomName("Room Name ");
}

void ConnectMenu::OnGUI() {
    Gui& g = gui();
    const float W = static_cast<float>(app().screen().width);
    const float H = static_cast<float>(app().screen().height);
    g.matrix = GuiMatrix::fitCanvas(kCanvasWidth, kCanvasHeight, W, H);  // uniform, so text fits its buttons
    if (guiSKin) g.skin = guiSKin;
    g.color = Color::white();
    g.depth = -2;
    const bool online = connected();
    // Everything in the window is dead until the connection stands. showCreateForm reads this
    // value back and combines it with its own conditions, so it has to be set before
    // ShowConnectMenu.
    g.enabled = online;

    g.color = Color(1, 1, 1, 0.9f);
    g.DrawTexture(Rect(0, 0, static_cast<float>(top.width), static_cast<float>(top.height)), top, ScaleMode::ScaleToFit);
    g.DrawTexture(Rect(W - static_cast<float>(bottom.width), H - static_cast<float>(bottom.height),
                       static_cast<float>(bottom.width), static_cast<float>(bottom.height)),
                  bottom, ScaleMode::ScaleToFit);
    g.color = Color::white();
    GuiLayout& l = g.layout();
    l.BeginArea(Rect(0, 0, kCanvasWidth, kCanvasHeight), "Rooms", g.style("window"));
    ShowConnectMenu();
    l.EndArea();
    if (!online) g.Box(Rect(0, 0, kCanvasWidth, kCanvasHeight), "Connecting...");

    // FadeScreen measures in real screen pixels, so the canvas scaling must be undone first. It
    // comes last because its picture has to cover the window.
    g.matrix = GuiMatrix::identity();
    FadeScreen();
}

void ConnectMenu::ShowConnectMenu() {
    if (createRoom) showCreateForm();
    else showRoomList();
}

void ConnectMenu::showRoomList() {
    Gui& g = gui();
    GuiLayout& l = g.layout();
    // The list starts below the area's "Rooms" title, which is drawn in the same top row.
    l.Space(kTitleRow);
    // The title row is taken off the list's height, 860 - 50 = 810, so the controls below keep
    // their place.
    scroll = l.BeginScrollView(scroll, {Opt::Width(1900), Opt::Height(860 - kTitleRow)});
    // A join below changes nothing of the list until the next frame; iterate over a copy anyway.
    const std::vector<net::RoomInfo> rooms = allRooms;
    for (const net::RoomInfo& room : rooms) {
        l.BeginHorizontal(g.style("box"));
        l.Label(room.name, {Opt::Width(850)});
        l.Label(textOf(room.customProperties, kRoomMapName), {Opt::Width(335)});
        l.Label(std::to_string(room.playerCount) + "/" + std::to_string(room.maxPlayers), {Opt::Width(180)});
        l.FlexibleSpace();
        if (l.Button("Join Room", {Opt::Width(300), Opt::Height(85)})) {
            if (net::RoomClient* c = client()) {
                c->joinRoom(room.name);
                c->setNickname(playerName);
            }
            // Raised before the answer is known, so the loading picture starts in this same GUI
            // pass. OnJoinRoomFailed lowers it again; after a successful join it stays up while
            // the map loads.
            connectingToRoom = true;
            CheckPlayerNameAndRoom();
            storePlayerName();
        }
        l.EndHorizontal();
    }
    if (rooms.empty()) l.Label("No rooms created...");
    l.EndScrollView();
    if (!message.empty()) l.Label(message);

    l.BeginHorizontal();
    l.Label("Player Name: ");
    playerName = l.TextField(playerName, kNameLength, {Opt::Width(900), Opt::Height(65)});
    l.FlexibleSpace();
    if (l.Button("Back Menu", {Opt::Width(250), Opt::Height(100)})) app().LoadScene(0);
    l.Space(100);
    if (l.Button("Create Room", {Opt::Width(250), Opt::Height(100)})) {
        createRoom = true;
        // Must precede storePlayerName, or a blank name would be saved and read back on the next
        // visit.
        CheckPlayerNameAndRoom();
        storePlayerName();
    }
    l.EndHorizontal();
}

void ConnectMenu::showCreateForm() {
    Gui& g = gui();
    GuiLayout& l = g.layout();
    const bool online = g.enabled;
    // Is -1 for an empty map list, which makes the range checks below fail and the map loop run
    // zero times. The size is cast before the subtraction because an unsigned 0 - 1 would wrap
    // around.
    const int lastMap = static_cast<int>(allMaps.size()) - 1;

    l.BeginHorizontal();
    l.Label("Room Name: ", {Opt::Width(250)});
    newRoomName = l.TextField(newRoomName, kNameLength, {Opt::Height(60)});
    l.EndHorizontal();

    l.BeginArea(Rect(200, 150, 1900, 620));
    l.BeginHorizontal();
    l.Label("Max Players: ", {Opt::Width(170)});
    for (int option : maxPlayersOptions) {
        // The tint is chosen before the click is read, so a newly picked option turns green in the
        // next pass. White is restored after the loop to keep the tint off later controls.
        g.color = option == maxPlayers ? kChosen : Color::white();
        if (l.Button(std::to_string(option), {Opt::Width(117), Opt::Height(65)})) maxPlayers = option;
    }
    g.color = Color::white();
    l.EndHorizontal();

    l.BeginHorizontal();
    l.Label("Game Mode: ", {Opt::Width(150)});
    g.color = gameMode == kModeTeamDeathmatch ? kChosen : Color::white();
    if (l.Button("TeamDeathmatch", {Opt::Width(300), Opt::Height(60)})) gameMode = kModeTeamDeathmatch;
    g.color = gameMode == kModeDeathmatch ? kChosen : Color::white();
    if (l.Button("Deathmatch", {Opt::Width(300), Opt::Height(60)})) gameMode = kModeDeathmatch;
    g.color = Color::white();
    l.EndHorizontal();

    l.BeginHorizontal();
    // The two arrows keep selectedMap within the list: with three maps, "<" is dead at 0 and ">"
    // at 2. The online flag is part of each condition, as setting enabled from the index alone
    // would wake the buttons while disconnected.
    g.enabled = online && selectedMap > 0;
    if (l.Button("<", {Opt::Width(120), Opt::Height(60)})) --selectedMap;
    g.enabled = online;
    l.Label(selectedMap >= 0 && selectedMap <= lastMap ? allMaps[static_cast<std::size_t>(selectedMap)].mapName : "",
            {Opt::Width(220)});
    g.enabled = online && selectedMap < lastMap;
    if (l.Button(">", {Opt::Width(120), Opt::Height(60)})) ++selectedMap;
    g.enabled = online;
    l.EndHorizontal();

    l.BeginHorizontal();
    mapScroll = l.BeginScrollView(mapScroll, false, true, {Opt::Width(990), Opt::Height(380)});
    for (int i = 0; i <= lastMap; ++i) {
        g.color = i == selectedMap ? kChosen : Color::white();
        if (l.Button(allMaps[static_cast<std::size_t>(i)].mapName, {Opt::Height(85)})) selectedMap = i;
    }
    g.color = Color::white();
    l.EndScrollView();
    if (selectedMap >= 0 && selectedMap <= lastMap)
        if (TextureRef preview = allMaps[static_cast<std::size_t>(selectedMap)].mapPreview) {
            // GetRect reserves the space in the layout and the picture is then drawn into it; a
            // map without a preview takes up no space.
            Rect r = l.GetRect(GuiContent(), g.style("label"), {Opt::Width(470), Opt::Height(270)});
            g.DrawTexture(r, preview);
        }
    l.EndHorizontal();
    l.EndArea();

    l.BeginArea(Rect(200, 900, 1000, 620));
    l.BeginHorizontal();
    // Despite its label this returns to the room list, not to the menu scene; the form's entries
    // stay in their fields.
    if (l.Button("Main Menu", {Opt::Width(280), Opt::Height(120)})) createRoom = false;
    l.FlexibleSpace();
    if (l.Button("Continue", {Opt::Width(280), Opt::Height(120)})) continueCreate();
    l.EndHorizontal();
    l.EndArea();
}

void ConnectMenu::continueCreate() {
    // Checked again because the room name can be edited after the form was opened.
    CheckPlayerNameAndRoom();
    net::RoomClient* c = client();
    if (!c) return;
    c->setNickname(playerName);
    // Guards the index used below; with no maps, selectedMap 0 already fails it because 0 >= 0.
    if (selectedMap < 0 || selectedMap >= static_cast<int>(allMaps.size())) {
        app().log().error("No map to create a room with");
        return;
    }
    net::RoomOptions options;
    options.customProperties = {
        {kRoomMapName, Value{allMaps[static_cast<std::size_t>(selectedMap)].mapName}},
        {kRoomRoundDuration, Value{std::int32_t{roundDuration}}},
        {kRoomGameMode, Value{gameMode}},
    };
    // The room list reads the map's name from a listed room's properties, so that key has to be
    // among those visible in the lobby.
    options.propsListedInLobby = {kRoomMapName, kRoomRoundDuration, kRoomGameMode};
    // The round's settings and clock are the master client's to write; the room service refuses
    // anyone else's write of them. Team scores stay open to every player (check-and-set).
    options.masterOnlyKeys = {kRoomRefTime, kRoomRoundDuration, kRoomMapName, kRoomGameMode};
    options.isVisible = true;
    options.isOpen = true;
    options.maxPlayers = maxPlayers;
    // Only sends the request. Unlike the join button, this path does not raise connectingToRoom;
    // the loading picture begins in OnJoinedRoom.
    c->createRoom(newRoomName, options);
}

void ConnectMenu::FadeScreen() {
    if (!connectingToRoom) return;
    Gui& g = gui();
    const float W = static_cast<float>(app().screen().width);
    const float H = static_cast<float>(app().screen().height);
    fadeDir = 1;
    // OnGUI runs twice a frame; the fade advances once per frame.
    if (g.isRepaint()) fadeValue = std::min(1.0f, fadeValue + kFadeRate * app().time().deltaTime);
    g.color = Color(1, 1, 1, fadeValue);
    g.DrawTexture(Rect(0, 0, W, H), oyunagirisresimi);
    g.color = Color::white();
    g.Label(Rect(W / 2 - 75, H / 2 - 15, 150, 30), "Loading...");
}

// The scene name is taken by value because the coroutine outlives its caller: OnJoinedRoom's local
// string is gone by the time the wait below ends.
Routine ConnectMenu::LoadMap(std::string sceneName) {
    connectingToRoom = true;
    // Stopped before the wait and the load, so that messages meant for the map's objects are not
    // handed out while the lobby is still the running scene.
    if (net::RoomClient* c = client()) c->setMessageQueueRunning(false);
    fadeDir = 1;
    // Leaves the loading picture, opaque after about 0.07 s, on the screen before the load begins.
    co_await seconds(1);
    App& a = app();
    AsyncOperation op = a.LoadSceneAsync(sceneName);
    a.routines().start(nullptr, logWhenLoaded(a, op));
    co_await op;
}

// A name has to pass two tests: a scene must exist under it, and a non-empty map list must contain
// it. With an empty list the first test decides alone.
bool ConnectMenu::isMapOfThisGame(const std::string& map) const {
    if (!app().scenes().find(map)) return false;
    // A scene of the game that is no map (the menu, the lobby) is no place to play either.
    if (allMaps.empty()) return true;
    return std::any_of(allMaps.begin(), allMaps.end(), [&](const AllMaps& m) { return m.mapName == map; });
}

void ConnectMenu::OnJoinedRoom() {
    app().log().info("Joined room: " + newRoomName);
    connectingToRoom = true;
    std::string map;
    net::RoomClient* c = client();
    if (c && c->room()) map = textOf(c->room()->properties, kRoomMapName);
    if (!isMapOfThisGame(map)) {
        // Loading it would strand the player on the loading picture: back to the list instead.
        std::string shown = map.size() > 64 ? map.substr(0, 64) + "..." : map;
        // The name was set by whoever created the room, so at most its first 64 bytes are quoted;
        // a longer one ends in three dots.
        message = "The room's map \"" + shown + "\" is not in this version of the game";
        app().log().warning(message);
        connectingToRoom = false;
        if (c) c->leaveRoom();
        return;
    }
    // Removes an earlier refusal, which would otherwise still stand under the list.
    message.clear();
    StartCoroutine(LoadMap(map));
}

void ConnectMenu::OnJoinedLobby() { app().log().info("Joined master server"); }

void ConnectMenu::OnLeftRoom() { connectingToRoom = false; }

void ConnectMenu::OnJoinRoomFailed(std::string, std::string) {
    app().log().info("Failed on connecting to room");
    connectingToRoom = false;
}

void ConnectMenu::OnCreateRoomFailed(std::string, std::string) {
    app().log().info("Failed on creating room");
    connectingToRoom = false;
}

void ConnectMenu::OnPlayerConnected(PlayerRef) { app().log().info("Player connected"); }

void ConnectMenu::OnConnectedToMaster() {
    app().log().info("We connected to Photon Cloud");
    // A client that is still in a room at this point is taken out of it, since the lobby screen
    // works from outside any room.
    if (net::RoomClient* c = client(); c && c->inRoom()) c->leaveRoom();
    connectingToRoom = false;
}

void ConnectMenu::OnDisconnected(std::string) { app().log().info("We disconencted from Photon Cloud"); }

}  // namespace bm
