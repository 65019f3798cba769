/*
 * Turns the text of an achievement list into card entries, each with a generated one-colour
 * picture. Text that does not parse gives an empty list, while an unfit entry is skipped alone and
 * those after it move up a place.
 */
#include "profile/AchievementList.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/render/Texture.h"

namespace bm {

namespace {

// "#ff8000" gives 255, 128 and 0, scaled to about 1.0, 0.5 and 0.0. Text of another length or
// without the # keeps 128, a mid grey, in all three parts.
Sprite flatSprite(const std::string& hex) {
    unsigned r = 128, g = 128, b = 128;
    if (hex.size() == 7 && hex[0] == '#') std::sscanf(hex.c_str() + 1, "%02x%02x%02x", &r, &g, &b);
    auto texture = Texture::create(16, 16, Color(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f));
    Sprite s;
    s.texture = texture->ref();
    s.rect = Rect(0, 0, 16, 16);
    s.owner = texture;
    return s;
}

}  // namespace


std::vector<Achievement::achiev> AchievementList::load(std::string_view json, Log* log) {
    std::vector<Achievement::achiev> out;
    nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("achievements") || !doc["achievements"].is_array()) {
        if (log) log->warning("AchievementList: the list is not an object with an \"achievements\" list");
        return out;
    }
    int at = 0;
    for (const auto& j : doc["achievements"]) {
        // Counts left-out entries too, so the warning names the place in the data, not in the
        // result.
        const int entry = at++;
        // Each contains comes before its lookup, because indexing a const json object by a missing
        // key is undefined.
        if (!j.is_object() || !j.contains("name") || !j["name"].is_string() || !j.contains("target") ||
            !j["target"].is_number_integer() || j["target"].get<int>() < 1) {
            if (log) log->warning("AchievementList: entry " + std::to_string(entry) + " needs a name and a target of at least 1; left out");
            continue;
        }
        Achievement::achiev a;
        a.achievName = j["name"].get<std::string>();
        a.achievDescription = j.value("description", std::string());
        a.forCompleteCount = j["target"].get<int>();
        a.achievImage = flatSprite(j.value("color", std::string("#808080")));
        out.push_back(std::move(a));
    }
    return out;
}


}  // namespace bm
