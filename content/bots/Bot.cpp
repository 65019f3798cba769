/*
 * Plays one App by injecting keys, mouse movement and clicks, choosing each frame's action from
 * the current scene and match state. think() is the entry point: it advances the clock and the
 * click cooldown, then hands over to the lobby, team choice or play step. In play a visible
 * opponent comes first, then a ladder being climbed, then the walk to a waypoint. Held keys last
 * across frames, so each step has to release what an earlier one pressed. Clicks and reloads share
 * one cooldown.
 */
#include "content/bots/Bot.h"

#include <cmath>

#include "content/MapDefinition.h"
#include "content/scenes/MapScene.h"
#include "character/LadderPlayer.h"
#include "character/FPSMouseLook.h"
#include "match/MatchProtocol.h"
#include "match/PlayerNetworkController.h"
#include "match/RoomMultiplayerMenu.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/gui/DrawList.h"
#include "platform/gui/Gui.h"
#include "platform/gui/ui/Canvas.h"
#include "platform/input/Input.h"
#include "platform/math/Mathf.h"
#include "platform/net/view/Network.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RaycastHit.h"
#include "platform/render/Camera.h"
#include "weapons/WeaponManager.h"
#include "weapons/WeaponPickUp.h"
#include "weapons/WeaponScript.h"

namespace bm::content {

namespace {

constexpr int kClickGap = 4;              // frames between two clicks
constexpr float kSightRange = 90;         // units
constexpr float kAimTolerance = 3.5f;     // degrees off the target that still fires
constexpr float kMaxTurnPerFrame = 12;    // degrees, so a turn looks like a hand on a mouse
constexpr double kWaypointTimeout = 15;   // seconds before a waypoint that cannot be reached is dropped
// Seconds without getting more than 0.5 units away from the last noted position before the bot
// jumps.
constexpr double kStuckSeconds = 1.5;

// Gives the shortest turn, from -180 up to but not including 180. From 350 to 10: -340 + 540 =
// 200, the remainder by 360 is 200, and minus 180 leaves 20. The added 540 keeps the remainder
// positive for differences above -540.
float signedAngle(float from, float to) {
    float d = std::fmod(to - from + 540.0f, 360.0f) - 180.0f;
    return d;
}

const MapDefinition* mapOf(const std::string& scene) {
    for (const MapDefinition& m : builtInMaps())
        if (m.name == scene) return &m;
    return nullptr;
}

}  // namespace

// The seed is read from options_, not from the parameter, which has been moved from. This relies
// on options_ being declared before rng_ in the class.
Bot::Bot(App& app, BotOptions options) : app_(app), options_(std::move(options)), rng_(options_.seed) {}

// keys_ mirrors what this bot has pressed, so input is sent only on a change and callers can state
// the wanted key position every frame.
void Bot::hold(KeyCode key, bool down) {
    bool& held = keys_[static_cast<int>(key)];
    if (held == down) return;
    held = down;
    if (down) app_.input().press(key);
    else app_.input().release(key);
}

Bot::~Bot() { releaseAll(); }

void Bot::releaseAll() {
    for (int k = 0; k < static_cast<int>(KeyCode::Count); ++k)
        if (keys_[k]) hold(static_cast<KeyCode>(k), false);
}

void Bot::think(float dt) {
    clock_ += dt;
    // Counts frames, not seconds. After a click sets it to 4, the next click is possible in the
    // fourth frame after it.
    if (cooldown_ > 0) --cooldown_;
    if (app_.sceneName() == match::kLobbyScene) {
        phase_ = Phase::Lobby;
        releaseAll();
        lobby();
        return;
    }
    GameObject* room = app_.FindWithTag(match::kTagNetwork);
    RoomMultiplayerMenu* rmm = room ? room->GetComponent<RoomMultiplayerMenu>() : nullptr;
    if (!rmm || !rmm->started()) {
        phase_ = Phase::Loading;
        return;
    }
    if (rmm->Player) {
        phase_ = Phase::Playing;
        play(dt);
        return;
    }
    // Without a player, keys still held from the last life must go up. The old waypoint is dropped
    // too, so a new life starts with a fresh choice.
    releaseAll();
    waypoint_.reset();
    phase_ = Phase::ChoosingTeam;
    chooseTeam();
}

// Returns true only when a click was really injected; the form steps in lobby() advance on that. A
// button that is not drawn or is disabled is simply tried again in a later frame.
bool Bot::clickButton(std::string_view text) {
    if (cooldown_ > 0) return false;
    const DrawEntry* e = app_.gui().drawList().find(DrawKind::Button, text);
    if (!e || !e->enabled) return false;
    app_.input().click(e->screenRect.center());
    cooldown_ = kClickGap;
    ++stats_.clicks;
    return true;
}

// Label and button are separate draw entries, so they are matched by the height of their centres.
// With the label at y 120 and buttons at 80, 122 and 164, the distances are 40, 2 and 44, and the
// second is taken. On a tie the first one found stays.
const DrawEntry* joinButtonOf(const DrawList& list, const std::string& roomName) {
    const DrawEntry* label = roomName.empty() ? nullptr : list.find(DrawKind::Label, roomName);
    if (!label) return nullptr;
    const DrawEntry* best = nullptr;
    for (const DrawEntry* b : list.findAll(DrawKind::Button, "Join Room"))
        if (!best || std::abs(b->screenRect.center().y - label->screenRect.center().y) <
                         std::abs(best->screenRect.center().y - label->screenRect.center().y))
            best = b;
    return best;
}

bool Bot::clickJoinOf(const std::string& roomName) {
    if (cooldown_ > 0) return false;
    const DrawEntry* join = joinButtonOf(app_.gui().drawList(), roomName);
    if (!join) return false;
    app_.input().click(join->screenRect.center());
    cooldown_ = kClickGap;
    ++stats_.clicks;
    return true;
}

// Called every frame in the lobby. A joining bot keeps looking for its room's row until it can
// click it; the host works through the create form one click at a time, with formStep_ holding its
// place.
void Bot::lobby() {
    const DrawList& list = app_.gui().drawList();
    if (!options_.host) {
        clickJoinOf(options_.roomName);
        return;
    }
    if (!createdRoom_.empty()) return;  // created; the room's map is loading
    const bool inForm = list.find(DrawKind::Button, "Continue") != nullptr;
    // The "Continue" button is the sign that the form is open. When it is absent, the steps start
    // over, so a closed form is filled in from the beginning.
    if (!inForm) {
        formStep_ = 0;
        clickButton("Create Room");
        return;
    }
    switch (formStep_) {
        case 0:
            if (clickButton(options_.mode == match::kModeTeamDeathmatch ? "TeamDeathmatch" : "Deathmatch")) ++formStep_;
            break;
        case 1:
            if (clickButton("30")) ++formStep_;
            break;
        case 2:
            if (clickButton(options_.map)) ++formStep_;
            break;
        default: {
            // The form's first text field holds the room's name; the others join by it.
            auto fields = list.findAll(DrawKind::TextField);
            std::string name = fields.empty() ? std::string() : fields.front()->text;
            const DrawEntry* chosen = list.find(DrawKind::Label, options_.map);
            if (!chosen) {
                formStep_ = 2;  // the map label did not follow the click yet; choose again
                break;
            }
            // The name is kept only once the click went through, because a non-empty createdRoom_
            // stops all further lobby work of the host.
            if (!name.empty() && clickButton("Continue")) createdRoom_ = name;
            break;
        }
    }
}

// Finds the button as a scene object on a canvas, not in the draw list that the lobby uses. In
// team deathmatch any team other than 2 presses the blue button.
void Bot::chooseTeam() {
    if (cooldown_ > 0) return;
    const char* wanted = options_.mode == match::kModeTeamDeathmatch
                             ? (options_.team == 2 ? kTeamRedButton : kTeamBlueButton)
                             : kJoinButton;
    GameObject* button = app_.Find(wanted);
    if (!button || !button->activeInHierarchy()) return;
    Canvas* canvas = button->GetComponentInParent<Canvas>();
    if (!canvas) return;
    Rect r = canvas->screenRectOf(*button);
    // A rectangle without width offers nothing to click; the next frame tries again.
    if (r.width <= 0) return;
    app_.input().click(r.center());
    cooldown_ = kClickGap;
    ++stats_.clicks;
}

// Returns the nearest opponent under 90 units away with a clear line from the eye to the chest, or
// null. Each accepted candidate lowers bestDistance, so later ones must be nearer still.
GameObject* Bot::findTarget(GameObject& me, const Vector3& eye) {
    std::string myTeam;
    if (Network* n = Network::of(app_))
        if (PlayerRef local = n->client().localPlayer())
            if (auto t = valueAs<std::string>(local->property(match::kPropTeamName))) myTeam = *t;
    const bool teams = options_.mode == match::kModeTeamDeathmatch;
    GameObject* best = nullptr;
    float bestDistance = kSightRange;
    for (GameObject* other : app_.FindGameObjectsWithTag(match::kTagRemote)) {
        if (other == &me) continue;
        auto* pnc = other->GetComponent<PlayerNetworkController>();
        if (!pnc) continue;
        if (teams && pnc->playerTeam == myTeam) continue;
        const Vector3 chest = other->transform().position() + Vector3(0, 0.3f, 0);
        const float distance = Vector3::Distance(eye, chest);
        // Tested before the line cast, so no cast is spent on players who could not win anyway.
        if (distance >= bestDistance) continue;
        RaycastHit hit;
        // The cast may hit the candidate itself. Comparing root objects accepts a hit on any of
        // his child colliders, while another object's root means the view is blocked.
        if (Physics::Linecast(app_, eye, chest, hit)) {
            GameObject* hitRoot = hit.collider ? &hit.collider->gameObject().transform().root().gameObject() : nullptr;
            if (hitRoot != other) continue;  // something stands between us
        }
        best = other;
        bestDistance = distance;
    }
    return best;
}

// Moves the mouse one step towards the point and reports the errors as they were before that step.
// Yaw is measured from the character's body, pitch from the camera, since the two turn separately.
void Bot::turnTowards(GameObject& me, const Vector3& eye, const Vector3& point, float& yawError, float& pitchError) {
    const Vector3 to = point - eye;
    // Yaw 0 looks along +Z and grows towards +X, hence x before z: an offset of (1, 0, 1) gives 45
    // degrees.
    const float wantYaw = std::atan2(to.x, to.z) * Mathf::Rad2Deg;
    const float flat = std::sqrt(to.x * to.x + to.z * to.z);
    const float wantPitch = std::atan2(to.y, flat) * Mathf::Rad2Deg;  // up is positive
    const float yaw = me.transform().eulerAngles().y;
    float pitch = 0;
    if (Camera* cam = Camera::main(app_)) {
        const Vector3 f = cam->transform().forward();
        pitch = std::atan2(f.y, std::sqrt(f.x * f.x + f.z * f.z)) * Mathf::Rad2Deg;
    }
    yawError = signedAngle(yaw, wantYaw);
    pitchError = wantPitch - pitch;
    float sensitivity = 4;
    if (auto* look = me.GetComponent<FPSMouseLook>()) sensitivity = look->currentSensitivity > 0 ? look->currentSensitivity : 4;
    const float degreesPerPixel = app_.input().settings.mouseSensitivity * sensitivity;
    // Avoids a division by zero. The errors are already set, so the caller can still judge its
    // aim.
    if (degreesPerPixel <= 0) return;
    // Only the step is limited, not the reported error. At 4 degrees per pixel, an error of 30 is
    // cut to 12 and becomes 3 pixels.
    const float dx = Mathf::Clamp(yawError, -kMaxTurnPerFrame, kMaxTurnPerFrame);
    const float dy = Mathf::Clamp(pitchError, -kMaxTurnPerFrame, kMaxTurnPerFrame);
    // "Mouse Y" is the negated vertical delta (the GUI's y grows downwards).
    app_.input().moveMouseBy(Vector2(dx / degreesPerPixel, -dy / degreesPerPixel));
}

// Chooses the next place to walk to and restarts its timeout. One roll decides: below 0.25 a
// pickup, from there to 0.4 a ladder, otherwise a random floor point. On a map without pickups,
// rolls below 0.25 fall through to the ladders.
void Bot::pickWaypoint(GameObject& me) {
    const MapDefinition* map = mapOf(app_.sceneName());
    waypointIsLadder_ = false;
    waypointSince_ = clock_;
    if (!map) {
        // A scene that is not among the built-in maps has no known layout, so the bot just heads 5
        // units along +Z.
        waypoint_ = me.transform().position() + Vector3(0, 0, 5);
        return;
    }
    std::uniform_real_distribution<float> unit(0, 1);
    const float roll = unit(rng_);
    if (roll < 0.25f && !map->pickups.empty()) {
        // Ammunition: walking over the pickup of a carried weapon refills it.
        std::uniform_int_distribution<std::size_t> pick(0, map->pickups.size() - 1);
        waypoint_ = map->pickups[pick(rng_)].position;
    } else if (roll < 0.4f && !map->ladders.empty()) {
        std::uniform_int_distribution<std::size_t> pick(0, map->ladders.size() - 1);
        const MapLadder& l = map->ladders[pick(rng_)];
        waypoint_ = l.foot;
        waypointIsLadder_ = true;
        ++stats_.ladderTrips;
    } else {
        // Somewhere on the other half of the map, where the opponents usually are.
        const float hx = map->floorSize.x * 0.4f, hz = map->floorSize.y * 0.4f;
        // The range is centred on the origin: a floor size of 50 gives -20 to 20, which keeps the
        // goal off the outermost strip.
        std::uniform_real_distribution<float> x(-hx, hx), z(-hz, hz);
        waypoint_ = Vector3(x(rng_), 0, z(rng_));
    }
}

void Bot::play(float) {
    if (options_.passive) {
        releaseAll();
        return;
    }
    GameObject* room = app_.FindWithTag(match::kTagNetwork);
    // Dereferenced without checks because think() found the room, its menu and the player just
    // before this call. Calling play() from elsewhere needs the same checks first.
    GameObject& me = *room->GetComponent<RoomMultiplayerMenu>()->Player;
    Camera* cam = Camera::main(app_);
    const Vector3 position = me.transform().position();
    const Vector3 eye = cam ? cam->transform().position() : position + Vector3(0, 0.7f, 0);
    WeaponManager* manager = me.GetComponentInChildren<WeaponManager>();
    WeaponScript* weapon = manager ? manager->SelectedWeapon.get() : nullptr;

    // An empty weapon is reloaded; a weapon switch happens now and then.
    if (weapon && !weapon->isReload) {
        // Sharing the click cooldown keeps the bot from tapping R every frame while the clip still
        // reads empty.
        if (weapon->clipEmpty() && weapon->hasReserve() && cooldown_ == 0) {
            app_.input().tap(KeyCode::R);
            cooldown_ = kClickGap;
            ++stats_.reloads;
        }
    }
    // Zero means no time has been drawn yet. The first switch comes 8 to 18 seconds after play
    // starts, later ones 10 to 25 seconds apart. If switching is not possible at that moment, the
    // time stays due and the first frame that allows it is used.
    if (nextSwitch_ == 0) nextSwitch_ = clock_ + 8 + std::uniform_real_distribution<double>(0, 10)(rng_);
    if (clock_ >= nextSwitch_ && manager && manager->canSwitch) {
        app_.input().tap(KeyCode::Alpha2);
        ++stats_.switches;
        nextSwitch_ = clock_ + 10 + std::uniform_real_distribution<double>(0, 15)(rng_);
    }

    // A visible opponent overrides walking and climbing, and the branch returns early. The
    // waypoint's timeout keeps running meanwhile, so a long fight can use it up.
    GameObject* target = findTarget(me, eye);
    if (target) {
        float yawError = 0, pitchError = 0;
        const Vector3 chest = target->transform().position() + Vector3(0, 0.3f, 0);
        turnTowards(me, eye, chest, yawError, pitchError);
        const float distance = Vector3::Distance(eye, chest);
        const bool onTarget = std::abs(yawError) < kAimTolerance && std::abs(pitchError) < kAimTolerance;
        // The knife reaches only arm's length: walk up to the opponent with it.
        const bool knife = weapon && weapon->melee();
        hold(KeyCode::W, knife ? distance > 1.5f : distance > 12);
        hold(KeyCode::S, false);
        // A little strafing, so two bots do not stand still and trade.
        const bool left = std::fmod(clock_, 3.0) < 1.5;
        // The side changes every 1.5 seconds of the bot's clock: at 4.0 the remainder by 3 is 1.0,
        // so it goes left. With a knife it walks straight in.
        hold(KeyCode::A, left && !knife);
        hold(KeyCode::D, !left && !knife);
        const bool single = weapon && !weapon->automatic();
        if (onTarget && single) {
            // A single-shot weapon fires on each new press.
            if (singleFireGap_ <= 0) {
                // Toggles the key and then waits three frames, so it flips every fourth frame and
                // a new press comes every eighth while the aim holds.
                hold(KeyCode::G, !keys_[static_cast<int>(KeyCode::G)]);
                singleFireGap_ = 3;
            } else {
                --singleFireGap_;
            }
        } else {
            hold(KeyCode::G, onTarget);
        }
        if (onTarget) ++stats_.shotsHeld;
        return;
    }
    // The fight branch may have left these down, and hold() keeps a key pressed until told
    // otherwise. W is set again further down.
    hold(KeyCode::G, false);
    hold(KeyCode::A, false);
    hold(KeyCode::D, false);

    LadderPlayer* ladder = me.GetComponent<LadderPlayer>();
    if (ladder && ladder->latchedToLadder) {
        // Climbing: level view, forward held; the ladder lets go at its top.
        float yawError = 0, pitchError = 0;
        // Aiming at a point straight ahead of the body leaves the yaw alone and corrects only the
        // pitch.
        turnTowards(me, eye, eye + me.transform().forward() * 10, yawError, pitchError);
        hold(KeyCode::W, true);
        // The time counts from when the waypoint was chosen, so the walk to the ladder uses up
        // part of the 15 seconds.
        if (clock_ - waypointSince_ > kWaypointTimeout) {
            app_.input().tap(KeyCode::Space);
            waypoint_.reset();
        }
        return;
    }

    if (!waypoint_) pickWaypoint(me);
    Vector3 to = *waypoint_ - position;
    // Height is ignored, so a waypoint above or below the bot counts as reached once it is close
    // on the ground plane.
    to.y = 0;
    if (to.magnitude() < (waypointIsLadder_ ? 0.3f : 1.5f) || clock_ - waypointSince_ > kWaypointTimeout) {
        // At a ladder's foot the waypoint is kept, so the bot goes on pressing towards it until it
        // latches on or the time runs out.
        if (!waypointIsLadder_ || clock_ - waypointSince_ > kWaypointTimeout) pickWaypoint(me);
        to = *waypoint_ - position;
        to.y = 0;
    }
    float yawError = 0, pitchError = 0;
    // The point is put at eye height, which keeps the view level while walking.
    turnTowards(me, eye, Vector3(waypoint_->x, eye.y, waypoint_->z), yawError, pitchError);
    // While facing more than 45 degrees away it turns on the spot. Starting 90 degrees off, four
    // steps of 12 bring it to 42, and it walks.
    hold(KeyCode::W, std::abs(yawError) < 45);
    // The noted position changes only after more than 0.5 units, so small jitter against a wall
    // does not count as progress.
    if (Vector3::Distance(position, lastPosition_) > 0.5f) {
        lastPosition_ = position;
        lastMoved_ = clock_;
    } else if (clock_ - lastMoved_ > kStuckSeconds) {
        // Stuck against something: jump, and give up on this waypoint if that does not help.
        app_.input().tap(KeyCode::Space);
        // Restarting the timer spaces the jumps 1.5 seconds apart. After each jump there is an
        // even chance of a new waypoint, so the bot does not push at the same obstacle for long.
        lastMoved_ = clock_;
        if (std::uniform_real_distribution<float>(0, 1)(rng_) < 0.5f) pickWaypoint(me);
    }
}

}  // namespace bm::content
