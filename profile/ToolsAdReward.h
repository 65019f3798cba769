#pragma once
// The weapon-tools screen's watch-for-reward button: it asks the hub for a rewarded advertisement
// whose completion pays 50 to 99 weapon tools, once, and shows what was won for 10 seconds. A press
// with no advertisement ready pays nothing and says so.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/gui/ui/Text.h"
#include "services/ServiceHub.h"
#include "profile/WeaponToolsCounter.h"
#include "platform/core/GameObject.h"

namespace bm {


class ToolsAdReward : public Component {
public:
    static constexpr double kMessageSeconds = 10.0;

    Ref<ServiceHub> adHub;
    Ref<WeaponToolsCounter> toolsCounter;
    int extra = 0;  // the last prize
    Ref<GameObject> back;
    Ref<Text> text;

    void Awake() override;
    void watchAds();
    // The payout of one completed advertisement.
    void videoFinished();
    Routine LateCall();
    static constexpr const char* kNoVideoText = "No video is ready yet: try again in a moment";

private:
    std::string message() const;
    void show(const std::string& line);
};

}  // namespace bm
