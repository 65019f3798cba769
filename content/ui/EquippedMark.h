#pragma once
// The mark on an inventory item whose skin the player wears: an "EQUIPPED" strip along the item's
// bottom edge, shown while the item's skin is the one stored for its weapon. It follows the store,
// so equipping another skin moves the mark at once.
#include "platform/core/Component.h"

namespace bm {
class App;
class GameObject;
}  // namespace bm

namespace bm::content::ui {

class EquippedMark : public Component {
public:
    static constexpr const char* kMarkName = "Equipped";
    void Update() override;
    // Whether the item on this object is worn (false for an object without an item).
    bool worn();
};

// Adds the strip (hidden) and the mark to an inventory item template.
void addEquippedMark(App& app, GameObject& item);

}  // namespace bm::content::ui
