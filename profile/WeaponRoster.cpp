/*
 * Turns the roster's JSON into checked lists and finds entries by weapon name. Each list has a
 * reader that throws at the first bad entry; parse() catches that and returns either a complete
 * roster or only a reason. builtIn() runs the same path once over the embedded text and keeps the
 * result for the whole program. Skins and timed rewards name weapons, which are translated into
 * worn-skin keys through the skinnable list.
 */
#include "profile/WeaponRoster.h"

#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

namespace bm {

std::string_view rosterJson();  // RosterData.cpp, made from content/data/roster.json

namespace {

// Throws on a missing key or a non-string as well, through at() and get(); `where` only names the
// place in the empty-string message.
std::string nonEmpty(const nlohmann::json& j, const char* key, const std::string& where) {
    std::string s = j.at(key).get<std::string>();
    if (s.empty()) throw std::runtime_error(where + ": \"" + key + "\" must not be empty");
    return s;
}

int whole(const nlohmann::json& j, const char* key, const std::string& where) {
    const auto& v = j.at(key);
    // get<int>() alone would quietly turn 4.7 into 4, so fractions are refused first. 5000.0 is
    // refused too, as JSON holds it as a float.
    if (!v.is_number_integer()) throw std::runtime_error(where + ": \"" + key + "\" must be a whole number");
    return v.get<int>();
}

void unique(std::set<std::string>& seen, const std::string& name, const char* list) {
    // insert() reports false in `second` when the name was already there, so one call both tests
    // and records.
    if (!seen.insert(name).second) throw std::runtime_error(std::string(list) + ": \"" + name + "\" is listed twice");
}

std::vector<std::string> readStarting(const nlohmann::json& list) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const auto& j : list) {
        std::string name = j.get<std::string>();
        if (name.empty()) throw std::runtime_error("starting: a weapon name is empty");
        unique(seen, name, "starting");
        out.push_back(std::move(name));
    }
    // Only this list must have an entry; the other readers accept an empty one.
    if (out.empty()) throw std::runtime_error("starting: no weapons");
    return out;
}

std::vector<SkinnableWeapon> readSkinnable(const nlohmann::json& list) {
    std::vector<SkinnableWeapon> out;
    std::set<std::string> seen, keys;
    for (const auto& j : list) {
        SkinnableWeapon w;
        w.weapon = nonEmpty(j, "weapon", "skinnable");
        w.key = nonEmpty(j, "key", "skinnable " + w.weapon);
        w.renderer = nonEmpty(j, "renderer", "skinnable " + w.weapon);
        unique(seen, w.weapon, "skinnable");
        // Keys are checked apart from names: two weapons with one key would overwrite each other's
        // worn skin.
        unique(keys, w.key, "skinnable keys");
        out.push_back(std::move(w));
    }
    return out;
}

// The worn-skin key of a skinnable weapon named in another list.
const std::string& keyOf(const WeaponRoster& r, const std::string& weapon, const std::string& where) {
    // Names match exactly, case included: with the weapon "DEAGLE" stored under "Deagle", asking
    // for "Deagle" fails and asking for "DEAGLE" gives the key "Deagle".
    const int i = r.skinnableIndex(weapon);
    if (i < 0) throw std::runtime_error(where + ": " + weapon + " is not a skinnable weapon");
    return r.skinnable[static_cast<std::size_t>(i)].key;
}

std::vector<SkinRow> readSkins(const nlohmann::json& list, const WeaponRoster& r) {
    std::vector<SkinRow> out;
    std::set<std::string> seen;
    for (const auto& j : list) {
        SkinRow row;
        row.itemName = nonEmpty(j, "item", "skins");
        // The row keeps the weapon's key, not its name, so equipping needs no second lookup.
        row.key = keyOf(r, j.at("weapon").get<std::string>(), "skins " + row.itemName);
        row.skin = whole(j, "skin", "skins " + row.itemName);
        if (row.skin < 1) throw std::runtime_error("skins: " + row.itemName + " must store a skin number of 1 or more");
        unique(seen, row.itemName, "skins");
        out.push_back(std::move(row));
    }
    return out;
}

std::vector<ShopWeapon> readShop(const nlohmann::json& list) {
    std::vector<ShopWeapon> out;
    std::set<std::string> seen;
    for (const auto& j : list) {
        ShopWeapon w;
        w.name = nonEmpty(j, "weapon", "shop");
        w.price = whole(j, "price", "shop " + w.name);
        if (w.price < 0) throw std::runtime_error("shop: " + w.name + " has a negative price");
        w.unlockKey = nonEmpty(j, "unlockKey", "shop " + w.name);
        // The only optional field: a missing description becomes an empty string, while one of
        // another type still throws.
        w.description = j.value("description", std::string());
        unique(seen, w.name, "shop");
        out.push_back(std::move(w));
    }
    return out;
}

}  // namespace

std::optional<WeaponRoster> WeaponRoster::parse(std::string_view json, std::string* error) {
    try {
        const auto root = nlohmann::json::parse(json);
        WeaponRoster r;
        r.starting = readStarting(root.at("starting"));
        r.skinnable = readSkinnable(root.at("skinnable"));
        // Must follow the skinnable list, because keyOf() searches r.skinnable; read earlier,
        // every skin would be refused.
        r.skins = readSkins(root.at("skins"), r);
        for (const auto& j : root.at("timedRewardSkins")) r.timedRewardKeys.push_back(keyOf(r, j.get<std::string>(), "timedRewardSkins"));
        r.shop = readShop(root.at("shop"));
        return r;
    } catch (const std::exception& e) {
        // The JSON library's exceptions derive from std::exception too, so syntax errors and
        // missing lists arrive here with the readers' own errors.
        if (error) *error = e.what();
        return std::nullopt;
    }
}

const WeaponRoster& WeaponRoster::builtIn() {
    // A function-local static is built at the first call, even with several threads calling. If
    // the lambda throws, nothing is kept and the next call tries again.
    static const WeaponRoster roster = [] {
        std::string error;
        auto r = parse(builtInJson(), &error);
        if (!r) throw std::logic_error("content/data/roster.json: " + error);
        return std::move(*r);
    }();
    return roster;
}

std::string_view WeaponRoster::builtInJson() { return rosterJson(); }

int WeaponRoster::skinnableIndex(const std::string& weapon) const {
    for (std::size_t i = 0; i < skinnable.size(); ++i)
        if (skinnable[i].weapon == weapon) return static_cast<int>(i);
    return -1;
}

int WeaponRoster::shopIndex(const std::string& weapon) const {
    for (std::size_t i = 0; i < shop.size(); ++i)
        if (shop[i].name == weapon) return static_cast<int>(i);
    return -1;
}

}  // namespace bm
