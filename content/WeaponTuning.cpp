/*
 * Turns the weapon data's JSON text into checked tuning records, all or nothing. Each weapon
 * starts from the defaults of its struct, and the keys present in the JSON replace them. The
 * helpers report bad data by throwing, and the parser catches this at its edge, so its callers see
 * an empty list and a message. For the compiled-in data an empty list is fatal and becomes an
 * exception again.
 */
#include "content/WeaponTuning.h"

#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "content/ContentData.h"

namespace bm::content {

namespace {

WeaponKind kindOf(const std::string& s) {
    if (auto kind = weaponKindNamed(s)) return *kind;
    throw std::runtime_error("unknown weapon kind " + s);
}

// A missing key gives the fallback, and a value of the wrong type throws inside value(). The check
// runs after conversion to T, so 0.5 for an int field becomes 0 and is refused.
template <typename T>
T positive(const nlohmann::json& j, const char* key, T fallback, const std::string& weapon) {
    T v = j.value(key, fallback);
    if (!(v > 0)) throw std::runtime_error(weapon + ": " + key + " must be above 0");
    return v;
}

}  // namespace

std::vector<WeaponTuning> parseWeapons(std::string_view text, std::string* error) {
    try {
        auto root = nlohmann::json::parse(text);
        std::vector<WeaponTuning> out;
        std::set<std::string> names;
        for (const auto& j : root.at("weapons")) {
            WeaponTuning w;
            w.name = j.at("name").get<std::string>();
            // insert() reports whether the name was new, so one call both records it and detects a
            // duplicate.
            if (w.name.empty() || !names.insert(w.name).second)
                throw std::runtime_error("weapon names must be unique and not empty: \"" + w.name + "\"");
            w.kind = kindOf(j.at("kind").get<std::string>());
            // The default depends on the kind, so the kind must be read first: a knife is
            // single-fire unless the data says otherwise.
            w.singleFire = j.value("singleFire", w.kind == WeaponKind::KNIFE);
            w.sniper = j.value("sniper", false);
            w.fireRate = positive(j, "fireRate", w.fireRate, w.name);
            w.bulletsPerClip = positive(j, "bulletsPerClip", w.bulletsPerClip, w.name);
            w.clips = j.value("clips", w.clips);
            // Zero is allowed here, unlike for the fields read through positive().
            if (w.clips < 0) throw std::runtime_error(w.name + ": clips must not be negative");
            w.reloadTime = positive(j, "reloadTime", w.reloadTime, w.name);
            w.noAimErrorAngle = j.value("noAimErrorAngle", w.noAimErrorAngle);
            w.aimErrorAngle = j.value("aimErrorAngle", w.aimErrorAngle);
            w.fractions = positive(j, "fractions", w.fractions, w.name);
            w.errorAngle = j.value("errorAngle", w.errorAngle);
            w.initialSpeed = positive(j, "initialSpeed", w.initialSpeed, w.name);
            w.ammoCount = j.value("ammoCount", w.ammoCount);
            w.waitBeforeReload = j.value("waitBeforeReload", w.waitBeforeReload);
            w.delayTime = j.value("delayTime", w.delayTime);
            w.damage = positive(j, "damage", w.damage, w.name);
            w.speed = positive(j, "speed", w.speed, w.name);
            w.life = positive(j, "life", w.life, w.name);
            w.radius = positive(j, "radius", w.radius, w.name);
            w.toFov = positive(j, "toFov", w.toFov, w.name);
            w.recoilPower = j.value("recoilPower", w.recoilPower);
            out.push_back(std::move(w));
        }
        if (out.empty()) throw std::runtime_error("no weapons");
        return out;
    } catch (const std::exception& e) {
        // Weapons read before the failure are dropped with the local list. On success `error` is
        // left as it was, so callers should test the result for emptiness.
        if (error) *error = e.what();
        return {};
    }
}

const std::vector<WeaponTuning>& builtInWeapons() {
    // Immutable once parsed, so one copy serves every App of the process.
    static const std::vector<WeaponTuning> weapons = [] {
        // If this throws, the static stays uninitialised and the next call parses again.
        std::string error;
        auto w = parseWeapons(weaponsJson(), &error);
        if (w.empty()) throw std::logic_error("content/data/weapons.json: " + error);
        return w;
    }();
    return weapons;
}

}  // namespace bm::content
