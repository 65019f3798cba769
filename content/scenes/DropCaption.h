#pragma once
// The name line of the case screen's drop panel: while the panel is shown it reads the item code of
// the tile under the line checker (the case screen's last hit) and shows that item's name and
// rarity tier from the catalogue, with the tier's colour. The case screen itself shows only the
// drop's picture and price; this caption names what the player got.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/gui/ui/Image.h"
#include "platform/gui/ui/Text.h"
#include "profile/CaseScreen.h"

namespace bm::content {

class DropCaption : public Component {
public:
    Ref<CaseScreen> cases;
    Ref<Text> itemName;
    Ref<Text> rarity;  // "PURPLE"
    Ref<Image> band;   // tinted with the tier's colour

    void OnEnable() override { shownFor_.clear(); }
    void Update() override;

private:
    std::string shownFor_;  // the tile name the caption was written for
};

}  // namespace bm::content
