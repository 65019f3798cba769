#pragma once
// The achievements screen: one card per listed achievement with its name, description, picture,
// a progress text "{0} / {1}", a progress fill and a completed mark, built once per start from
// the counters "achievement" + index (which the case screen raises; this screen only reads them
// and creates missing ones as 0).
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/gui/ui/Sprite.h"
#include "platform/store/SecureValue.h"
#include "profile/TamperWatch.h"
#include "platform/gui/ui/Text.h"
#include "platform/gui/ui/Image.h"
#include "platform/core/GameObject.h"

namespace bm {


class Achievement : public Component {
public:
    struct achiev {
        std::string achievName;
        std::string achievDescription;
        Sprite achievImage;
        int forCompleteCount = 1;  // the counter value that completes it; greater than 0
    };

    SecureBool cheat{false};
    std::vector<achiev> achievement;
    Ref<GameObject> achievementPrefab;
    Ref<GameObject> achievementContent;
    Ref<Text> achievementName;
    Ref<Image> achievementImage;
    Ref<Text> achievementDescription;
    Ref<Image> achievementProgress;
    Ref<Image> achievementCompleted;
    Ref<Text> progressText;

    void Start() override;
    // Sets the card template's parts for every entry without making copies.
    void SetUpdateAchievement();
    void OnCheatingDetected() { cheat = true; }

private:
    void setCard(std::size_t i, bool alwaysWriteProgress);
    TamperWatch watch_;
};

}  // namespace bm
