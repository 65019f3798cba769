#pragma once
// A bullet's mark on a surface. It stays `lifetime` seconds and fades out over the last
// `fadeTime` of them, so a long match does not pile up marks; at most the quality level's share
// of kMarkBudget marks stay at once, the oldest going first to make room for a new one.
#include "platform/core/Component.h"

namespace bm::content {

class ImpactMark : public Component {
public:
    float lifetime = 8.0f;
    float fadeTime = 2.0f;
    void Start() override;
    void Update() override;

private:
    double born_ = 0;
    bool fading_ = false;
};

}  // namespace bm::content
