/*
 * Builds the case list from catalogue text and gives every case, key and item a generated flat
 * picture. Each entry is checked while a local Case is filled, and only a complete one is moved
 * into the result, so a fault costs that case and no other. A bad colour is milder: it falls back
 * to a default and the entry stays.
 */
#include "profile/CaseCatalogue.h"

#include <array>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/Log.h"
#include "platform/math/Color.h"
#include "platform/render/Texture.h"

namespace bm {

namespace {

// Blue, purple, pink, red, yellow.
constexpr std::array<const char*, Case::kTiers> kTierColours = {"#4b69ff", "#8847ff", "#d32ce6", "#eb4b4b", "#e4ae39"};

// "#4b69ff" gives 75, 105 and 255, scaled to about 0.29, 0.41 and 1.0. All three pairs must be
// read; otherwise out is left untouched.
bool parseColour(const std::string& text, Color& out) {
    unsigned r = 0, g = 0, b = 0;
    if (text.size() != 7 || text[0] != '#' || std::sscanf(text.c_str() + 1, "%02x%02x%02x", &r, &g, &b) != 3) return false;
    out = Color(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
    return true;
}

// A small flat picture of one colour (the pictures are generated, nothing is downloaded).
Sprite flatSprite(Color c) {
    auto texture = Texture::create(16, 16, c);
    Sprite s;
    s.texture = texture->ref();
    s.rect = Rect(0, 0, 16, 16);
    s.owner = texture;
    return s;
}

// Covers a missing member, one that is not a string and an unreadable colour alike. The fallback's
// own result is not tested, so it must be a well-formed colour.
Color colourOr(const nlohmann::json& j, const char* member, const char* fallback) {
    Color c;
    if (j.contains(member) && j[member].is_string() && parseColour(j[member].get<std::string>(), c)) return c;
    parseColour(fallback, c);
    return c;
}

}  // namespace


std::vector<Case> CaseCatalogue::load(std::string_view json, Log* log) {
    auto warn = [log](const std::string& text) {
        if (log) log->warning("CaseCatalogue: " + text);
    };
    std::vector<Case> out;
    nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("cases") || !doc["cases"].is_array()) {
        warn("the catalogue is not an object with a \"cases\" list");
        return out;
    }
    int entry = 0;
    for (const auto& jc : doc["cases"]) {
        const int at = entry++;
        // The exact size check is what keeps the tier index of the loop below inside the list.
        if (!jc.is_object() || !jc.contains("name") || !jc["name"].is_string() || !jc.contains("tiers") ||
            !jc["tiers"].is_array() || jc["tiers"].size() != Case::kTiers) {
            warn("case entry " + std::to_string(at) + " needs a name and five tier lists; left out");
            continue;
        }
        Case c;
        c.caseName = jc["name"].get<std::string>();
        c.caseImage = flatSprite(colourOr(jc, "color", "#808080"));
        c.caseKeyImage = flatSprite(colourOr(jc, "keyColor", "#c0c0c0"));
        bool ok = true;
        for (int t = 0; t < Case::kTiers && ok; ++t) {
            const auto& jt = jc["tiers"][static_cast<std::size_t>(t)];
            if (!jt.is_array() || jt.empty()) {
                ok = false;
                break;
            }
            for (const auto& ji : jt) {
                if (!ji.is_object() || !ji.contains("name") || !ji["name"].is_string() || !ji.contains("price") ||
                    !ji["price"].is_number()) {
                    ok = false;
                    // Leaves only the item loop; the ok in the outer loop's condition then ends
                    // the tiers.
                    break;
                }
                CaseItem item;
                item.itemName = ji["name"].get<std::string>();
                item.itemPrice = ji["price"].get<float>();
                item.itemSprite = flatSprite(colourOr(ji, "color", kTierColours[static_cast<std::size_t>(t)]));
                // The list position becomes the item index that tile names and inventory records
                // carry, so the order in the data matters.
                c.tier(t)->push_back(std::move(item));
            }
        }
        if (!ok) {
            warn("case \"" + c.caseName + "\" needs at least one well-formed item in each of its five lists; left out");
            continue;
        }
        // The position reached here is the case index, which also names the key counter. If the
        // second of three cases is left out, the third becomes case 1 and uses that counter.
        out.push_back(std::move(c));
    }
    return out;
}


}  // namespace bm
