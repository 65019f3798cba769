#pragma once
// Static helpers: the platform test, the stage-progress keys of the stage-select screen (plain
// store) and a child-activation operation. No state besides the key names.
#include <string>

namespace bm {

class App;
class GameObject;

class MenuHelpers {
public:
    static const std::string MAX_LEVEL_STR;      // "XX_MAXX_LEVEL"
    static const std::string START_ROUND_STR;    // "XX_START_ROUND"
    static const std::string START_SPAWNER_STR;  // "XX_START_SPAWNER"

    // True on a phone (iPhone or Android); the desktop build is neither.
    static bool isMobile();

    static int getMaxLevel(App& app);
    // Raises the highest unlocked stage; false (and nothing stored) when it is not higher.
    static bool setMaxLevel(App& app, int maxLevel);
    static int getStartSpawnerIndex(App& app);
    static void setStartSpawnerIndex(App& app, int index);
    static int getStartRound(App& app);
    static void setStartRound(App& app, int round);
    // Sets the active state of every direct child of `go`, never of `go` itself.
    static void setChildrenActive(GameObject& go, bool active);
};

}  // namespace bm
