#pragma once
// The viewer's controls and cameras while a demo replays in a map scene (DemoPlayback adds it
// once the map is loaded). The room controller, the kill feed, the HUD's clock and team bars and
// the scoreboard (Tab) are the game's own and show the recorded room as it was; this component
// keeps the team choice shut (a viewer never spawns), moves the room camera and draws the replay's
// bar at the bottom.
//
//   Space        pause / play          Up / Down     speed x2 / x0.5 (0.25x..8x)
//   Left / Right seek 10 s back / on   Home          back to the start
//   C            follow the next player in first person
//   F            free camera: W A S D to move, the mouse to look, Left Shift to go faster
//   Tab          the scoreboard        Escape        end the replay
//
// In first person the camera sits at the followed copy's eye and looks where its head looks; the
// copy's own meshes are hidden so they do not fill the view.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Vector3.h"

namespace bm {
class PlayerNetworkController;
class RoomMultiplayerMenu;
namespace demo {
class DemoReplay;
}
}  // namespace bm

namespace bm::content {

class ReplayView : public Component {
public:
    enum class CameraMode { Overview, FirstPerson, Free };

    static constexpr double kSeekStep = 10;
    static constexpr float kFreeSpeed = 6, kFastFactor = 4;

    demo::DemoReplay* replay = nullptr;  // set by DemoPlayback, which outlives the scene

    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnGUI() override;

    CameraMode cameraMode() const { return mode_; }
    // The actor followed in first person (0: none).
    std::int32_t followed() const { return followed_; }
    // Follows the next player with a character after the one followed (in actor order).
    void followNext();
    // Follows `actor`'s character in first person; false when he has none now.
    bool follow(std::int32_t actor);
    void freeCamera();
    // The bar's text: the time, the speed, paused or not, and the camera.
    std::string statusText() const;

private:
    PlayerNetworkController* characterOf(std::int32_t actor) const;
    void showFollowed(bool shown);
    void placeCamera(float dt);

    Ref<RoomMultiplayerMenu> rmm_;
    Ref<GameObject> camera_;
    CameraMode mode_ = CameraMode::Overview;
    std::int32_t followed_ = 0;
    Ref<GameObject> hidden_;  // the followed copy whose meshes are hidden
    float yaw_ = 0, pitch_ = 0;
    bool opened_ = false;  // the room controller's first pause (its team choice) was closed
    double lastPosition_ = 0;
};

}  // namespace bm::content
