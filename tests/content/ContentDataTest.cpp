// The designers' data files: what the game ships parses, and malformed data is refused with a
// reason instead of building a broken map or weapon.
#include <gtest/gtest.h>

#include <set>

#include "content/Catalogues.h"
#include "content/MapDefinition.h"
#include "platform/core/Log.h"
#include "profile/SkinTable.h"
#include "content/WeaponTuning.h"

namespace bm::content {
namespace {

// These minimums are stricter than the parser's. parseMaps accepts kGoodMap below with one spawn
// per team and no boxes, ramps, ladders or pickups, so a shipped map can parse and still fail
// here.
TEST(ContentData, TheShippedMapsHaveEverythingAMatchNeeds) {
    const auto& maps = builtInMaps();
    // Asserted before the loop, since an empty list would let the loop pass without checking
    // anything.
    ASSERT_GE(maps.size(), 2u);
    for (const MapDefinition& m : maps) {
        SCOPED_TRACE(m.name);
        EXPECT_GE(m.team1Spawns.size(), 2u);
        EXPECT_GE(m.team2Spawns.size(), 2u);
        EXPECT_FALSE(m.boxes.empty());
        EXPECT_FALSE(m.ramps.empty());
        EXPECT_FALSE(m.ladders.empty());
        EXPECT_FALSE(m.pickups.empty());
        for (const MapPickup& p : m.pickups) {
            bool known = false;
            // A pickup refers to its weapon by exact name, so renaming a weapon in the data
            // without its pickups fails here.
            for (const WeaponTuning& w : builtInWeapons()) known = known || w.name == p.weapon;
            EXPECT_TRUE(known) << "a pickup stands for an unknown weapon " << p.weapon;
        }
    }
}

// The set folds weapons of one kind together, so its size counts distinct kinds however many
// weapons there are. The sniper flag is tested apart from the kind, so one weapon can count both
// as a machine gun and as a sniper.
TEST(ContentData, TheShippedWeaponsCoverEveryKind) {
    int machineGuns = 0, snipers = 0;
    std::set<WeaponKind> kinds;
    for (const WeaponTuning& w : builtInWeapons()) {
        kinds.insert(w.kind);
        if (w.kind == WeaponKind::MACHINE_GUN) ++machineGuns;
        if (w.sniper) ++snipers;
    }
    EXPECT_EQ(kinds.size(), 4u);
    EXPECT_GE(machineGuns, 2);
    EXPECT_GE(snipers, 1);
}

TEST(ContentData, TheShippedCataloguesAreCompleteAndUseTheSkinTablesNames) {
    // The same log goes to the cases and the achievements and must still be empty near the end, so
    // a complaint written to it while either is read fails the test.
    Log log;
    const auto& cases = builtInCases(&log);
    ASSERT_GE(cases.size(), 3u);
    std::set<std::string> dropped, unequippable;
    for (const Case& c : cases) {
        for (int t = 0; t < Case::kTiers; ++t) {
            ASSERT_FALSE(c.tier(t)->empty()) << c.caseName << " tier " << t;
            for (const auto& item : *c.tier(t)) {
                EXPECT_GT(item.itemPrice, 0.0f) << item.itemName;
                dropped.insert(item.itemName);
            }
        }
    }
    // The two directions have different rules. Each row of the skin table must drop from some
    // case, while a dropped item without a row is allowed, and at least one such item is expected.
    for (const std::string& name : dropped) {
        bool inTable = false;
        for (const SkinRow& row : SkinTable::rows()) inTable = inTable || row.itemName == name;
        if (!inTable) unequippable.insert(name);
    }
    for (const SkinRow& row : SkinTable::rows()) EXPECT_TRUE(dropped.count(row.itemName)) << row.itemName << " never drops";
    EXPECT_FALSE(unequippable.empty()) << "some items are only for keeping and selling";
    EXPECT_EQ(builtInAchievements(&log).size(), 5u);
    EXPECT_EQ(log.size(), 0u);
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_GT(keyPrice(i), 0.0f);
    // An index past the last price gives the last price. With three cases this asks for index 8
    // and expects keyPrices().back().
    EXPECT_EQ(keyPrice(cases.size() + 5), keyPrices().back());
}

// A small map that parses. The cases below each spoil one part of it by replacing text, so its
// wording and spacing must stay in step with the strings they search for.
constexpr const char* kGoodMap = R"({"name": "A", "buildIndex": 2, "floor": [10, 10],
    "overviewCamera": {"pos": [0, 1, 0], "euler": [0, 0, 0]},
    "spawns": {"team1": [[0, 0, 0]], "team2": [[1, 0, 0]]}})";

TEST(ContentData, MalformedMapsAreRefusedWithAReason) {
    struct Case {
        const char* what;
        std::string json;
        const char* reason;
    };
    const std::string good(kGoodMap);
    // Replaces the first occurrence of `from` and wraps the map in a catalogue. If `from` does not
    // occur in kGoodMap, find gives npos and replace throws std::out_of_range, so an outdated case
    // stops the test instead of passing on an unchanged map.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return "{\"maps\": [" + s + "]}";
    };
    const std::vector<Case> cases = {
        {"not JSON", "{maps", "parse"},
        {"no maps", R"({"maps": []})", "no maps"},
        {"team 2 without spawns", with(R"("team2": [[1, 0, 0]])", R"("team2": [])"), "both teams"},
        {"the lobby's build index", with(R"("buildIndex": 2)", R"("buildIndex": 1)"), "is taken"},
        {"a short vector", with(R"("pos": [0, 1, 0])", R"("pos": [0, 1])"), "three numbers"},
        {"two maps of one name", "{\"maps\": [" + good + "," + good + "]}", "two maps"},
        {"a ladder of no height",
         with(R"("floor": [10, 10],)", R"("floor": [10, 10], "ladders": [{"pos": [0, 0, 0], "height": 0}],)"), "height"},
    };
    for (const Case& c : cases) {
        std::string error;
        // One bad entry refuses the whole catalogue: two maps of one name give an empty result,
        // not the first of them.
        EXPECT_TRUE(parseMaps(c.json, &error).empty()) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
    // The control: the unspoiled map parses, so the refusals above come from the edits and not
    // from the base text.
    std::string error;
    EXPECT_EQ(parseMaps("{\"maps\": [" + good + "]}", &error).size(), 1u) << error;
}

TEST(ContentData, MalformedWeaponsAreRefusedWithAReason) {
    struct Case {
        const char* what;
        const char* json;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"an unknown kind", R"({"weapons": [{"name": "X", "kind": "PISTOL"}]})", "unknown weapon kind"},
        {"two of one name", R"({"weapons": [{"name": "X", "kind": "KNIFE"}, {"name": "X", "kind": "KNIFE"}]})", "unique"},
        {"a fire rate of 0", R"({"weapons": [{"name": "X", "kind": "MACHINE_GUN", "fireRate": 0}]})", "fireRate"},
        {"negative reserve", R"({"weapons": [{"name": "X", "kind": "SHOTGUN", "clips": -1}]})", "clips"},
        {"no weapons", R"({"weapons": []})", "no weapons"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_TRUE(parseWeapons(c.json, &error).empty()) << c.what;
        // The reason is a fragment of the message, so the wording around it may change as long as
        // the field or the problem is still named.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
    std::string error;
    // The entry leaves out fireRate, clips and the rest, which shows that those fields may be
    // omitted for a shotgun.
    auto ok = parseWeapons(R"({"weapons": [{"name": "X", "kind": "SHOTGUN", "fractions": 9, "damage": 7}]})", &error);
    ASSERT_EQ(ok.size(), 1u) << error;
    EXPECT_EQ(ok[0].fractions, 9);
    EXPECT_EQ(ok[0].damage, 7);
    // The bullet template's name is derived from the weapon's name, here X to Shot_X; the scene
    // tests look the templates up by it.
    EXPECT_EQ(ok[0].shotTemplate(), "Shot_X");
}

}  // namespace
}  // namespace bm::content
