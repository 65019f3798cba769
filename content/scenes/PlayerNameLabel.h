#pragma once
// Shows the display name that a Nickname keeps (a new player's name is made at its start, and a
// saved name changes it while the menu runs).
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace bm {
class Nickname;
class Text;
}  // namespace bm

namespace bm::content {

class PlayerNameLabel : public Component {
public:
    Ref<Nickname> source;
    Ref<Text> label;

    PlayerNameLabel() = default;
    PlayerNameLabel(const PlayerNameLabel& other) : Component(other), source(other.source), label(other.label) {}

    void LateUpdate() override;
};

}  // namespace bm::content
