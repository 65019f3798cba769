#pragma once
// What the room controller needs of the advertisement hub: a rewarded advertisement on leaving a
// room. The hub component (ReklamTamEkran) implements this interface, so the room controller finds
// it by type in the scene without depending on the services folder.
namespace bm {

class RewardedAdHub {
public:
    virtual ~RewardedAdHub() = default;
    virtual void RewardedReklam() = 0;
    // An advertisement the player did not ask for (leaving a room after `matchSeconds` in it): shown
    // only as the frequency cap allows.
    virtual void UnaskedRewardedReklam(double matchSeconds) = 0;
};

}  // namespace bm
