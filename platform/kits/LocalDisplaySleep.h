#pragma once
// The desktop's screen saver through SDL: NeverSleep keeps it off while the game runs. The choice
// is applied as soon as SDL's video subsystem is up (headless Apps never start it, and keep only
// the setting).
#include "platform/kits/DisplaySleep.h"

namespace bm {

class LocalDisplaySleep : public DisplaySleep {
public:
    void setSleepTimeout(SleepTimeout timeout) override;
    SleepTimeout sleepTimeout() const override { return timeout_; }
    void frame(App& app) override;
    bool applied() const { return applied_; }

private:
    void apply();
    SleepTimeout timeout_ = SleepTimeout::SystemSetting;
    bool applied_ = true;  // nothing to change until a setting is made
};

}  // namespace bm
