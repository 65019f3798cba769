/*
 * Lets a viewer watch a recorded match: keys drive the replay's clock, and the room's camera
 * either sits at a player's eye or flies freely. Start picks up the room and its camera, Update
 * handles keys and game speed, and LateUpdate places the camera afterwards. The followed player is
 * kept as an actor number and looked up anew each frame, so following survives a change of
 * character object. His meshes are hidden while the camera is inside him, and hidden_ remembers
 * whose must be shown again.
 */
#include "content/scenes/ReplayView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "demo/DemoReplay.h"
#include "match/MatchProtocol.h"
#include "match/MatchValues.h"
#include "match/PlayerNetworkController.h"
#include "match/RoomMultiplayerMenu.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/gui/Gui.h"
#include "platform/input/Input.h"
#include "platform/net/view/Network.h"
#include "platform/net/view/NetworkView.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SkinnedMesh.h"

namespace bm::content {

namespace {

// The copy's eye above its root, as the player template places the owner's camera.
constexpr float kEyeHeight = 0.7f;

// Negative times show as 00:00 and fractions are dropped, so 75.9 gives 01:15. Minutes are not
// carried into hours.
std::string clock(double seconds) {
    const int s = static_cast<int>(std::max(0.0, seconds));
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", s / 60, s % 60);
    return text;
}

// Below 1 two significant digits are kept, so 0.25 gives "0.25x"; from 1 up no decimals are shown,
// so 2 gives "2x".
std::string speedText(double speed) {
    char text[16];
    std::snprintf(text, sizeof text, speed < 1 ? "%.2gx" : "%.0fx", speed);
    return text;
}

}  // namespace

void ReplayView::Start() {
    if (GameObject* room = app().FindWithTag(match::kTagNetwork)) rmm_ = room->GetComponent<RoomMultiplayerMenu>();
    if (rmm_) camera_ = rmm_->roomCamera;
    if (camera_) {
        if (auto* cam = camera_->GetComponent<Camera>()) cam->nearClipPlane = 0.05f;
        const Vector3 e = camera_->transform().rotation().eulerAngles();
        yaw_ = e.y;
        // Brings the pitch to a signed angle, 350 becoming -10, because the free camera clamps it
        // between -89 and 89.
        pitch_ = e.x > 180 ? e.x - 360 : e.x;
    }
}

// Actor 0 stands for nobody, and inactive characters are passed over, so null also covers a player
// who has no active character now.
PlayerNetworkController* ReplayView::characterOf(std::int32_t actor) const {
    if (actor == 0) return nullptr;
    for (PlayerNetworkController* c : app().FindObjectsOfType<PlayerNetworkController>()) {
        auto* view = c->GetComponent<NetworkView>();
        if (view && view->ownerActor() == actor && c->gameObject().activeInHierarchy()) return c;
    }
    return nullptr;
}

// Hiding keeps hidden_, so that a later call can restore the same meshes; showing clears it. With
// nothing hidden, the call has no effect.
void ReplayView::showFollowed(bool shown) {
    if (!hidden_) return;
    for (auto* r : hidden_->GetComponentsInChildren<MeshRenderer>(true)) r->setEnabled(shown);
    for (auto* r : hidden_->GetComponentsInChildren<SkinnedMesh>(true)) r->setEnabled(shown);
    if (shown) hidden_ = nullptr;
}

// When the actor has no active character, false is returned and the present view stays. Otherwise
// the former body must be shown before hidden_ is replaced, or it would stay invisible.
bool ReplayView::follow(std::int32_t actor) {
    PlayerNetworkController* c = characterOf(actor);
    if (!c) return false;
    showFollowed(true);
    followed_ = actor;
    mode_ = CameraMode::FirstPerson;
    hidden_ = c->gameObject();
    showFollowed(false);
    return true;
}

void ReplayView::followNext() {
    std::vector<std::int32_t> actors;
    for (PlayerNetworkController* c : app().FindObjectsOfType<PlayerNetworkController>())
        if (auto* view = c->GetComponent<NetworkView>(); view && c->gameObject().activeInHierarchy())
            actors.push_back(view->ownerActor());
    std::sort(actors.begin(), actors.end());
    actors.erase(std::unique(actors.begin(), actors.end()), actors.end());
    if (actors.empty()) return;
    // Needs the sorted list: with actors 2, 5 and 7, following 5 moves on to 7, and following 7
    // wraps round to 2. From the free camera the search starts at 0.
    auto next = std::upper_bound(actors.begin(), actors.end(), mode_ == CameraMode::FirstPerson ? followed_ : 0);
    follow(next == actors.end() ? actors.front() : *next);
}

// Starts from the angles the camera has now, so leaving a player's eye does not turn the view.
void ReplayView::freeCamera() {
    showFollowed(true);
    mode_ = CameraMode::Free;
    followed_ = 0;
    if (camera_) {
        const Vector3 e = camera_->transform().rotation().eulerAngles();
        yaw_ = e.y;
        pitch_ = e.x > 180 ? e.x - 360 : e.x;
    }
}

void ReplayView::Update() {
    Input& in = app().input();
    if (!replay) return;
    if (in.GetKeyDown(KeyCode::Space)) replay->setPaused(!replay->paused());
    if (in.GetKeyDown(KeyCode::UpArrow)) replay->setSpeed(replay->speed() * 2);
    if (in.GetKeyDown(KeyCode::DownArrow)) replay->setSpeed(replay->speed() / 2);
    if (in.GetKeyDown(KeyCode::LeftArrow)) replay->seek(replay->position() - kSeekStep);
    if (in.GetKeyDown(KeyCode::RightArrow)) replay->seek(replay->position() + kSeekStep);
    if (in.GetKeyDown(KeyCode::Home)) replay->seek(0);
    if (in.GetKeyDown(KeyCode::C)) followNext();
    if (in.GetKeyDown(KeyCode::F)) freeCamera();
    if (in.GetKeyDown(KeyCode::Escape) && !(rmm_ && rmm_->isPaused)) app().Quit();
    // Back before the round's end, the round is on again: the room controller's end of round
    // (its result, its wait for the next round, which this file never brings) is called off.
    const double now = replay->position();
    // A position below last frame's means the replay jumped back. Time must also be left in the
    // round, so a jump that still lands after its end keeps the result.
    if (now < lastPosition_ && rmm_ && rmm_->roundEnded && rmm_->roundKnown() &&
        match::roundTimeLeft(rmm_->referenceTime, match::roundClock(replay->now()), rmm_->roundDuration) > 0) {
        rmm_->StopAllCoroutines();
        rmm_->roundEnded = false;
        rmm_->finalText.clear();
    }
    lastPosition_ = now;
    // Game time runs with the replay: its speed, and standing still while it is paused.
    app().time().timeScale = replay->paused() ? 0.0f : static_cast<float>(replay->speed());
}

void ReplayView::placeCamera(float dt) {
    if (!camera_) return;
    Transform& t = camera_->transform();
    if (mode_ == CameraMode::FirstPerson) {
        PlayerNetworkController* c = characterOf(followed_);
        if (!c) {
            // The followed player died or left: the camera stays where it was until he is back.
            showFollowed(true);
            if (characterOf(followed_) == nullptr) return;
        }
        // A respawn may bring a new object, and the body was shown again while he was away;
        // following anew hides the right one.
        if (c && hidden_.get() != &c->gameObject()) follow(followed_);
        if (!c) return;
        const Transform& body = c->transform();
        const Vector3 eye = body.position() + body.rotation() * Vector3(0, kEyeHeight, 0);
        Vector3 aim = c->lookTarget ? c->lookTarget->transform().position() - eye : body.forward();
        // A look target almost at the eye gives no usable direction, so the body's forward is used
        // instead.
        if (aim.magnitude() < 1e-3f) aim = body.forward();
        t.SetPositionAndRotation(eye, Quaternion::LookRotation(aim.normalized()));
        return;
    }
    if (mode_ != CameraMode::Free) return;
    Input& in = app().input();
    const Vector2 look = in.mouseDelta();
    const float sensitivity = in.settings.mouseSensitivity;
    yaw_ += look.x * sensitivity;
    // Stopping short of straight up or down keeps the view from tipping over: a pitch of 88 pushed
    // 5 further ends at 89.
    pitch_ = std::clamp(pitch_ - look.y * sensitivity, -89.0f, 89.0f);
    const Quaternion rotation = Quaternion::Euler(pitch_, yaw_, 0);
    Vector3 move = Vector3::zero();
    if (in.GetKey(KeyCode::W)) move = move + Vector3::forward();
    if (in.GetKey(KeyCode::S)) move = move - Vector3::forward();
    if (in.GetKey(KeyCode::D)) move = move + Vector3::right();
    if (in.GetKey(KeyCode::A)) move = move - Vector3::right();
    float speed = kFreeSpeed * (in.GetKey(KeyCode::LeftShift) ? kFastFactor : 1.0f);
    t.SetPositionAndRotation(t.position() + rotation * move * (speed * dt), rotation);
}

void ReplayView::LateUpdate() {
    // The room controller opens its pause screen (the team choice) at its start and whenever Tab
    // opens the scoreboard; a viewer never spawns, so the team buttons stay shut.
    if (rmm_) {
        // Closed only once, so the room controller can still open it later for the scoreboard.
        if (!opened_) {
            rmm_->isPaused = false;
            opened_ = true;
        }
        if (rmm_->Canvas) rmm_->Canvas->SetActive(false);
    }
    // Unscaled time lets the free camera fly while a paused replay holds timeScale at 0.
    placeCamera(app().time().unscaledDeltaTime);
}

std::string ReplayView::statusText() const {
    if (!replay) return {};
    std::string text = "REPLAY " + clock(replay->position()) + " / " + clock(replay->endTime() - replay->startTime()) + "  " +
                       speedText(replay->speed());
    if (replay->paused()) text += "  PAUSED";
    if (mode_ == CameraMode::FirstPerson) {
        std::string name;
        if (Network* n = Network::of(app()))
            if (PlayerRef p = n->client().player(followed_)) name = p->nickname();
        text += "  |  Following " + name;
    } else if (mode_ == CameraMode::Free) {
        text += "  |  Free camera";
    }
    return text;
}

void ReplayView::OnGUI() {
    if (!replay) return;
    Gui& g = gui();
    const float W = static_cast<float>(app().screen().width);
    const float H = static_cast<float>(app().screen().height);
    g.depth = 0;
    g.color = Color::white();
    // At the bottom, below the room menu's player list.
    const float width = std::min(W - 20.0f, 560.0f);
    // The three rows end 72 pixels below the bar's top, leaving 4 at the screen's edge.
    const Rect bar((W - width) / 2, H - 76, width, 30);
    g.Box(bar, statusText());
    // How far the replay is; a click on it seeks there.
    const float length = static_cast<float>(std::max(1e-6, replay->endTime() - replay->startTime()));
    const float at = static_cast<float>(std::clamp(replay->position(), 0.0, static_cast<double>(length)));
    const float picked = g.HorizontalSlider(Rect(bar.x, bar.y + 32, bar.width, 12), at, 0.0f, length);
    // Small differences are ignored, so that rounding in the slider does not seek: from 40, 40.3
    // does nothing and 52 seeks.
    if (std::abs(picked - at) > 0.5f) replay->seek(picked);
    g.Box(Rect(bar.x, bar.y + 46, bar.width, 26),
          "Space pause  Up/Down speed  Left/Right 10 s  C follow  F free  Tab scores  Esc end");
}

}  // namespace bm::content
