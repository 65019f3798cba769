#pragma once
// A button's target: a scene by name, or a web page opened in the system browser.
#include <cstdint>
#include <string>

#include "platform/core/Component.h"

namespace bm {

class OnClickLoadSomething : public Component {
public:
    enum class ResourceTypeOption : std::uint8_t { Scene = 0, Web = 1 };

    ResourceTypeOption ResourceTypeToLoad = ResourceTypeOption::Scene;
    std::string ResourceToLoad;  // a scene name or a web address

    void OnClick();
};

}  // namespace bm
