#pragma once
// The bonus flags a match raises and the profile screens pay once at their next start:
// `tools5` of WeaponToolsCounter (+5 weapon tools per kill), `exp5` of LevelSystem (+5 experience
// per kill) and `exp100` of LevelSystem (+100 experience at every round end). They are
// tamper-resistant booleans kept in the App's state, so they last for the App's run.
// `tools100` (WeaponToolsCounter, +100 tools) and `exp200` (LevelSystem, +200 experience) are paid
// the same way; nothing in the game raises them.
#include "platform/store/SecureValue.h"

namespace bm {

class App;

struct PendingBonuses {
    SecureBool tools5;
    SecureBool exp5;
    SecureBool exp100;
    SecureBool tools100;
    SecureBool exp200;
};

// The App's flags, bound to its cheat detector on first use.
PendingBonuses& pendingBonuses(App& app);

}  // namespace bm
