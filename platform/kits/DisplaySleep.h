#pragma once
// Whether the screen may dim and sleep while the game runs.
#include "platform/kits/Kit.h"

namespace bm {

enum class SleepTimeout { SystemSetting, NeverSleep };

class DisplaySleep : public Kit {
public:
    virtual void setSleepTimeout(SleepTimeout timeout) = 0;
    virtual SleepTimeout sleepTimeout() const = 0;
};

}  // namespace bm
