// The weapon roster read from data: one weapon more is a data edit that every table the profile
// reads picks up, and a broken roster is refused with its reason.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "profile/ShopWeapons.h"
#include "profile/SkinTable.h"
#include "profile/WeaponRoster.h"

namespace bm {
namespace {

// Parses a fresh copy on each call, so a test can edit its JSON without changing what the next
// test or case starts from.
nlohmann::json builtIn() { return nlohmann::json::parse(WeaponRoster::builtInJson()); }

TEST(WeaponRoster, TheGamesTablesAreTheBuiltInRoster) {
    const WeaponRoster& r = WeaponRoster::builtIn();
    // Addresses are compared, not contents: the tables must be the roster's own vectors, so an
    // equal copy kept elsewhere would fail here.
    EXPECT_EQ(&SkinTable::weapons(), &r.skinnable);
    EXPECT_EQ(&SkinTable::rows(), &r.skins);
    EXPECT_EQ(&ShopWeapons::all(), &r.shop);
    // Rows name their weapon in the data; they store under that weapon's key, as saved profiles do.
    const SkinRow& lion = r.skins[static_cast<std::size_t>(7)];
    EXPECT_EQ(lion.itemName, "AK47 | Lion");
    EXPECT_EQ(lion.key, "AK47");
    EXPECT_EQ(lion.skin, 4);
    EXPECT_EQ(r.skins.front().key, "Blaser");
    // Vector equality also checks the order of the keys, not just which ones are present.
    EXPECT_EQ(r.timedRewardKeys, (std::vector<std::string>{"AK47", "MP5", "M87", "Deagle", "Blaser", "RPG"}));
}

// Appends one weapon to the five lists of the JSON and parses the result. The weapon is named MK18
// but its key is Mk18, so the checks can tell whether a table carries the name or the key.
TEST(WeaponRoster, OneMoreSkinnableWeaponIsAnEditOfTheDataOnly) {
    nlohmann::json j = builtIn();
    j["starting"].push_back("MK18");
    j["skinnable"].push_back({{"weapon", "MK18"}, {"key", "Mk18"}, {"renderer", "Mk18"}});
    j["skins"].push_back({{"item", "MK18 | Tiger"}, {"weapon", "MK18"}, {"skin", 1}});
    j["timedRewardSkins"].push_back("MK18");
    j["shop"].push_back({{"weapon", "MK18"}, {"price", 2500}, {"unlockKey", "MK18Unlock"}, {"description", "Carbine."}});
    std::string error;
    const auto r = WeaponRoster::parse(j.dump(), &error);
    // Stops the test here if parsing failed, because the lines below dereference the result.
    ASSERT_TRUE(r) << error;
    const WeaponRoster& game = WeaponRoster::builtIn();

    EXPECT_EQ(r->starting.back(), "MK18");
    EXPECT_EQ(r->starting.size(), game.starting.size() + 1);
    // The new entry was appended, so its index equals the old size of the list. The shop index
    // further down follows the same rule.
    ASSERT_EQ(r->skinnableIndex("MK18"), static_cast<int>(game.skinnable.size()));
    EXPECT_EQ(r->skinnable.back().renderer, "Mk18");
    EXPECT_EQ(r->skins.back().key, "Mk18");
    EXPECT_EQ(r->skins.back().skin, 1);
    // The data lists the weapon's name, MK18; parsing has turned it into the key it is stored
    // under.
    EXPECT_EQ(r->timedRewardKeys.back(), "Mk18");
    ASSERT_EQ(r->shopIndex("MK18"), static_cast<int>(game.shop.size()));
    EXPECT_EQ(r->shop.back().price, 2500);
    EXPECT_EQ(r->shop.back().unlockKey, "MK18Unlock");
    // The weapons already there keep their positions and keys, so stored skins keep their meaning.
    for (const SkinnableWeapon& w : game.skinnable) {
        EXPECT_EQ(r->skinnableIndex(w.weapon), game.skinnableIndex(w.weapon));
        EXPECT_EQ(r->skinnable[static_cast<std::size_t>(r->skinnableIndex(w.weapon))].key, w.key);
    }
}

// Each case breaks one rule in an otherwise valid roster, so a refusal can only come from that
// edit. A new rule in the parser can be covered by adding a row with an edit and a piece of the
// expected message.
TEST(WeaponRoster, ABrokenRosterIsRefusedWithItsReason) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        void (*edit)(nlohmann::json&);
        const char* reason;  // a part of the error
    };
    const Case cases[] = {
        {"a skin of a weapon that wears none", [](nlohmann::json& j) { j["skins"].push_back({{"item", "X | Y"}, {"weapon", "X"}, {"skin", 1}}); },
         "X | Y"},
        {"skin number 0", [](nlohmann::json& j) { j["skins"][0]["skin"] = 0; }, "skin number"},
        {"a skinnable weapon twice", [](nlohmann::json& j) { j["skinnable"].push_back(j["skinnable"][0]); }, "twice"},
        {"two weapons on one key",
         [](nlohmann::json& j) { j["skinnable"].push_back({{"weapon", "NEW"}, {"key", "AK47"}, {"renderer", "NEW"}}); }, "twice"},
        {"an item twice", [](nlohmann::json& j) { j["skins"].push_back(j["skins"][0]); }, "twice"},
        {"an empty key", [](nlohmann::json& j) { j["skinnable"][0]["key"] = ""; }, "key"},
        {"a negative price", [](nlohmann::json& j) { j["shop"][0]["price"] = -1; }, "negative price"},
        {"a timed reward of no skinnable weapon", [](nlohmann::json& j) { j["timedRewardSkins"].push_back("Knife"); }, "Knife"},
        {"no starting weapons", [](nlohmann::json& j) { j["starting"] = nlohmann::json::array(); }, "starting"},
        {"a starting weapon twice", [](nlohmann::json& j) { j["starting"].push_back(j["starting"][0]); }, "twice"},
        {"no shop list", [](nlohmann::json& j) { j.erase("shop"); }, "shop"},
        {"a price that is text", [](nlohmann::json& j) { j["shop"][0]["price"] = "5000"; }, "price"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Copied anew per case; otherwise the damage from earlier cases would add up and hide
        // which rule refused the roster.
        nlohmann::json j = builtIn();
        c.edit(j);
        std::string error;
        EXPECT_FALSE(WeaponRoster::parse(j.dump(), &error));
        // Only a part of the message is searched for, so its wording may change as long as it
        // still names the rule or the offending entry.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    std::string error;
    // Text cut off in the middle of the JSON must also come back as an empty result with a
    // message. An exception escaping from the JSON library would fail the test.
    EXPECT_FALSE(WeaponRoster::parse("{\"starting\": [", &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace bm
