#pragma once
// Q (engine keyboard, not while paused) toggles slow motion: the time scale drops to slowTimeTo,
// the fixed step to 0.005 s and the pitch of every sound source present to slowTimeTo; the second
// press restores 1, 0.02 s and pitch 1. Sources made later keep their own pitch. The state is
// shown at the top right.
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/gui/GuiSkin.h"

namespace bm {

class AudioSource;

class SlowMotionEffect : public Component {
public:
    SlowMotionEffect() = default;
    // Out of line: the references' types are complete only in the source file.
    SlowMotionEffect(const SlowMotionEffect& other);

    bool slowMotion = false;
    std::shared_ptr<GuiSkin> guiSkin;
    float slowTimeTo = 0.5f;
    std::vector<Ref<AudioSource>> audios;

    static constexpr float kSlowFixedStep = 0.005f;
    static constexpr float kNormalFixedStep = 0.02f;

    void Update() override;
    void OnGUI() override;
};

}  // namespace bm
