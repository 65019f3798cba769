#pragma once
// The audio sub-screen of the options screen: one volume slider, 0 to 100 percent, that writes
// the "AudioVolume" setting and the MASTER channel's volume at every GUI pass it is drawn.
#include <string>

#include "frontend/MenuConstants.h"
#include "platform/core/Component.h"
#include "platform/math/Vector2.h"

namespace bm {

class AudioState : public Component {
public:
    std::string audioMenuSTR = "Audio Menu";
    float musicVolume = 100.0f;  // percent
    Vector2 offset = MenuConstants::OFFSET;
    int repeatBoxTimes = 3;

    AudioState();
    void Start() override;
    void drawGUI();
};

}  // namespace bm
