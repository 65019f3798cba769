#pragma once
// Quits the application when the back key (Escape) goes down.
#include "platform/core/Component.h"

namespace bm {

class QuitOnEscapeOrBack : public Component {
public:
    void Update() override;
};

}  // namespace bm
