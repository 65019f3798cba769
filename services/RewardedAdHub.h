#pragma once
// What the room controller needs of the advertisement hub: a rewarded advertisement on leaving a
// room. The hub component (ServiceHub) implements this interface, and the room controller
// (match/) finds it by type in the scene through it alone.
namespace bm {

class RewardedAdHub {
public:
    virtual ~RewardedAdHub() = default;
    virtual void showRewarded() = 0;
    // An advertisement the player did not ask for (leaving a room after `matchSeconds` in it): shown
    // only as the frequency cap allows.
    virtual void showUnaskedRewarded(double matchSeconds) = 0;
};

}  // namespace bm
