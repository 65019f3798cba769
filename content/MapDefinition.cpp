/*
 * Turns the designers' map text into checked MapDefinition values. parseMaps walks the "maps"
 * array and hands each entry to parseMap, which reads its fields through small helpers that throw
 * with a message naming the bad value. parseMaps then checks what only shows across maps, repeated
 * names and build indices, and turns an exception into an empty result plus its text. builtInMaps
 * runs this once over the compiled-in data and treats failure as a fatal error.
 */
#include "content/MapDefinition.h"

#include <nlohmann/json.hpp>
#include <cmath>
#include <set>
#include <stdexcept>

#include "content/ContentData.h"

namespace bm::content {

namespace {

using nlohmann::json;

float number(const json& j, const char* what) {
    if (!j.is_number()) throw std::runtime_error(std::string(what) + " needs a number");
    const auto v = j.get<double>();
    // Tested while still a double: 1e300 is refused here, before the cast to a float that could
    // not hold it.
    if (!std::isfinite(v) || std::fabs(v) > 1e5) throw std::runtime_error(std::string(what) + " is out of range");
    return static_cast<float>(v);
}

// A fourth element is refused just like a missing one, so a mistyped vector is not cut short
// silently.
Vector3 vec3(const json& j, const char* what) {
    if (!j.is_array() || j.size() != 3) throw std::runtime_error(std::string(what) + " needs three numbers");
    return {number(j.at(0), what), number(j.at(1), what), number(j.at(2), what)};
}

// Only a missing key yields the fallback; a key that is present but malformed throws. Alpha is not
// read from the data and is set to 1.
Color colour(const json& parent, const char* key, Color fallback) {
    if (!parent.contains(key)) return fallback;
    const Vector3 c = vec3(parent.at(key), key);
    for (float v : {c.x, c.y, c.z})
        if (v < 0 || v > 1) throw std::runtime_error(std::string(key) + " needs colour values from 0 to 1");
    return Color(c.x, c.y, c.z, 1);
}

// Each field's default is passed as its own fallback, so a map that gives only "zenith" keeps the
// other sky colours.
MapLook look(const json& m) {
    MapLook l;
    if (m.contains("sky")) {
        const json& sky = m.at("sky");
        l.skyZenith = colour(sky, "zenith", l.skyZenith);
        l.skyHorizon = colour(sky, "horizon", l.skyHorizon);
        l.skyGround = colour(sky, "ground", l.skyGround);
        l.ambientSky = colour(sky, "ambientSky", l.ambientSky);
        l.ambientGround = colour(sky, "ambientGround", l.ambientGround);
    }
    if (m.contains("sun")) {
        const json& sun = m.at("sun");
        if (sun.contains("euler")) l.sunEuler = vec3(sun.at("euler"), "sun euler");
        l.sunColor = colour(sun, "color", l.sunColor);
        if (sun.contains("intensity")) l.sunIntensity = number(sun.at("intensity"), "sun intensity");
        if (l.sunIntensity < 0 || l.sunIntensity > 8) throw std::runtime_error("sun intensity needs 0 to 8");
    }
    return l;
}

// An empty array gives an empty list without an error; parseMap checks for that itself where
// points are required.
std::vector<Vector3> points(const json& j, const char* what) {
    std::vector<Vector3> out;
    for (const json& p : j) out.push_back(vec3(p, what));
    return out;
}

// Fields read with at() are required, since it throws when the key is missing; those read with
// value() may be left out.
MapDefinition parseMap(const json& m) {
    MapDefinition d;
    // Read first, so the later messages can say which map is at fault.
    d.name = m.at("name").get<std::string>();
    if (d.name.empty()) throw std::runtime_error("a map has an empty name");
    d.buildIndex = m.at("buildIndex").get<int>();
    const json& floor = m.at("floor");
    if (!floor.is_array() || floor.size() != 2) throw std::runtime_error(d.name + ": floor needs two numbers");
    d.floorSize = {floor.at(0).get<float>(), floor.at(1).get<float>()};
    d.floorSurface = m.value("floorSurface", "");
    const json& cam = m.at("overviewCamera");
    d.cameraPosition = vec3(cam.at("pos"), "overviewCamera.pos");
    d.cameraEuler = vec3(cam.at("euler"), "overviewCamera.euler");
    // The empty array as default makes a missing list run the loop zero times.
    for (const json& b : m.value("boxes", json::array()))
        d.boxes.push_back({vec3(b.at("pos"), "box pos"), vec3(b.at("size"), "box size"), b.value("surface", "")});
    for (const json& r : m.value("ramps", json::array()))
        d.ramps.push_back({vec3(r.at("pos"), "ramp pos"), vec3(r.at("size"), "ramp size"), r.value("pitch", 0.0f),
                           r.value("yaw", 0.0f), r.value("surface", "")});
    for (const json& l : m.value("ladders", json::array())) {
        MapLadder ladder{vec3(l.at("pos"), "ladder pos"), l.value("height", 3.0f), l.value("yaw", 0.0f)};
        if (ladder.height <= 0) throw std::runtime_error(d.name + ": a ladder needs a height above 0");
        d.ladders.push_back(ladder);
    }
    const json& spawns = m.at("spawns");
    d.team1Spawns = points(spawns.at("team1"), "spawn point");
    d.team2Spawns = points(spawns.at("team2"), "spawn point");
    if (d.team1Spawns.empty() || d.team2Spawns.empty())
        throw std::runtime_error(d.name + ": both teams need spawn points");
    for (const json& p : m.value("pickups", json::array()))
        d.pickups.push_back({p.at("weapon").get<std::string>(), vec3(p.at("pos"), "pickup pos")});
    for (const json& p : m.value("props", json::array())) {
        MapProp prop{p.at("model").get<std::string>(), vec3(p.at("pos"), "prop pos"), 0};
        if (p.contains("yaw")) prop.yaw = number(p.at("yaw"), "prop yaw");
        if (prop.model.empty()) throw std::runtime_error(d.name + ": a prop names no model");
        d.props.push_back(prop);
    }
    d.look = look(m);
    d.ambience = m.value("ambience", "");
    if (m.contains("players")) {
        const json& players = m.at("players");
        if (!players.is_array() || players.size() != 2) throw std::runtime_error(d.name + ": players needs two numbers");
        d.minPlayers = players.at(0).get<int>();
        d.maxPlayers = players.at(1).get<int>();
        // With min at least 2, max at most 30 and min not above max, both ends lie in range: [4,
        // 10] passes, [10, 4] fails the last test.
        if (d.minPlayers < 2 || d.maxPlayers > 30 || d.minPlayers > d.maxPlayers)
            throw std::runtime_error(d.name + ": players needs a range within 2 to 30");
    }
    return d;
}

}  // namespace

// All or nothing: when the fifth map is bad, the four already parsed are dropped too. `error` may
// be null and is left untouched on success.
std::vector<MapDefinition> parseMaps(std::string_view text, std::string* error) {
    try {
        json root = json::parse(text);
        std::vector<MapDefinition> maps;
        std::set<std::string> names;
        std::set<int> indices;
        for (const json& m : root.at("maps")) {
            MapDefinition d = parseMap(m);
            if (!names.insert(d.name).second) throw std::runtime_error("two maps are named " + d.name);
            // 0, 1, 28, 29 and 31 are the menu, lobby, case opening, inventory and workshop.
            static const std::set<int> reserved = {0, 1, 28, 29, 31};
            // insert comes last, so an index is recorded only after the other tests pass; its
            // `second` is false when an earlier map holds that index.
            if (d.buildIndex < 0 || reserved.count(d.buildIndex) || !indices.insert(d.buildIndex).second)
                throw std::runtime_error(d.name + ": build index " + std::to_string(d.buildIndex) + " is taken");
            maps.push_back(std::move(d));
        }
        // No maps at all counts as a failure, so an empty result means an error, which is what
        // builtInMaps tests for.
        if (maps.empty()) throw std::runtime_error("no maps");
        return maps;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return {};
    }
}

// Parsed on the first call; the reference stays valid for the rest of the process. If parsing
// throws, the static stays uninitialised and the next call tries again.
const std::vector<MapDefinition>& builtInMaps() {
    // Immutable once parsed, so one copy serves every App of the process.
    static const std::vector<MapDefinition> maps = [] {
        std::string error;
        auto m = parseMaps(mapsJson(), &error);
        if (m.empty()) throw std::logic_error("content/data/maps.json: " + error);
        return m;
    }();
    return maps;
}

}  // namespace bm::content
