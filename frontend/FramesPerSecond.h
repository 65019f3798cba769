#pragma once
// A frames-per-second readout: the average of time scale / frame time over each interval of
// `updateInterval` seconds, shown with two decimals at the top right of the screen.
#include <memory>
#include <string>

#include "platform/core/Component.h"

namespace bm {

class GuiSkin;

class FramesPerSecond : public Component {
public:
    std::shared_ptr<GuiSkin> guiStyle;
    float updateInterval = 0.5f;
    float accum = 0.0f;
    int frames = 0;
    float timeleft = 0.0f;
    std::string fps;

    void Start() override;
    void Update() override;
    void OnGUI() override;
};

}  // namespace bm
