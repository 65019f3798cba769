#pragma once
// A bullet's mark on a surface; it fades out of the scene after `lifetime` seconds so a long
// match does not pile up marks.
#include "platform/core/Component.h"

namespace bm::content {

class ImpactMark : public Component {
public:
    float lifetime = 8.0f;
    void Start() override;
};

}  // namespace bm::content
