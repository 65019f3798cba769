#pragma once
// The achievement list as data: names, descriptions, picture colours and targets. The game's
// list is a data file of the content (content/data/achievements.json); entry i reads the counter
// "achievement" + i, which the case screen raises (0 and 4 per opened case, 1 per yellow, 2 per blue, 3 per red drop).
//
// Form: {"achievements": [{"name": "...", "description": "...", "target": 10, "color": "#rrggbb"}]}
// An entry without a name or with a target below 1 is left out with a log line; as the index
// names the counter, the entries after it then read the counters of their new positions.
#include <string_view>
#include <vector>

#include "profile/Achievement.h"

namespace bm {

class Log;

struct AchievementList {
    static std::vector<Achievement::achiev> load(std::string_view json, Log* log = nullptr);
};

}  // namespace bm
