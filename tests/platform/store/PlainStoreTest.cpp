/*
 * Checks that plain preferences keep their exact value and type in memory and on disk. Values are
 * written through the store, which sits on a preference database; Save puts them on disk, and
 * reopening drops both objects and reads the profile again. Several tests run the same checks
 * before and after that step, because the value then comes from another place. Missing keys, keys
 * of another type and malformed rows must all give the caller's default.
 */
#include "platform/store/PlainStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <variant>

#include "platform/core/Log.h"
#include "platform/store/PreferenceDatabase.h"
#include "tests/platform/store/StoreTestSupport.h"

namespace bm {
namespace {

// A profile directory that can be closed and opened again, as between two runs of the game.
class PlainStoreTest : public ::testing::Test {
protected:
    void SetUp() override { open(); }
    // Closes the old pair before opening a new one on the same directory, so what is read
    // afterwards comes from disk and unsaved writes are lost. The store goes first because it
    // works on the database. Pointers obtained from either object are invalid after this call.
    void open() {
        plain_.reset();
        db_.reset();
        db_ = std::make_unique<PreferenceDatabase>(dir_.path(), log_);
        plain_ = std::make_unique<PlainStore>(*db_);
    }
    PlainStore& plain() { return *plain_; }

    // The order matters: members are destroyed from last to first, so the store goes before its
    // database, and the database before the log and the directory it was given.
    test::TempDir dir_;
    Log log_;
    std::unique_ptr<PreferenceDatabase> db_;
    std::unique_ptr<PlainStore> plain_;
};

// Compares bits because == calls 0.0 and -0.0 equal, and a lost sign would go unnoticed.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Keys are arbitrary text and must never change what the SQL does.
const std::string kKeys[] = {
    "CONTROLS",
    "AUDIO_MANAGERMASTER",
    "",
    "it's",
    "'; DROP TABLE plain_prefs; --",
    "?1 ?2 :name @x $y",
    "name with spaces\nand a newline",
    "ключ-ü-🎮",
    std::string("nul\0inside", 10),
};

// Pairs nine awkward keys with extreme values and reads them back twice. The last key is built
// with an explicit length of 10, so the text after its zero byte belongs to the key.
TEST_F(PlainStoreTest, IntsAndFloatsRoundTripAcrossReopen) {
    const std::int32_t ints[] = {0, 1, -1, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()};
    const float floats[] = {0.0f, -0.0f, 1.0f, 0.01f * 37, -3.4e38f, 1e-45f, std::numeric_limits<float>::infinity()};
    for (std::size_t i = 0; i < std::size(kKeys); ++i) {
        // The prefixes keep the two types apart, since a second write to the same key would
        // replace the first. The index wraps around: the sixth key, at index 5, uses ints[0]
        // again.
        plain().SetInt("i" + kKeys[i], ints[i % std::size(ints)]);
        plain().SetFloat("f" + kKeys[i], floats[i % std::size(floats)]);
    }
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "before saving" : "after reopening");
        for (std::size_t i = 0; i < std::size(kKeys); ++i) {
            EXPECT_TRUE(plain().HasKey("i" + kKeys[i])) << kKeys[i];
            EXPECT_EQ(plain().GetInt("i" + kKeys[i]), ints[i % std::size(ints)]) << kKeys[i];
            // A default that differs from all the stored numbers shows that the value was found
            // and not replaced by the default.
            EXPECT_EQ(plain().GetInt("i" + kKeys[i], 77), ints[i % std::size(ints)]) << kKeys[i];
            EXPECT_TRUE(sameBits(plain().GetFloat("f" + kKeys[i], 9.0f), floats[i % std::size(floats)])) << kKeys[i];
        }
        ASSERT_TRUE(plain().Save());
        open();
    }
    // "it's" and "'; DROP TABLE ..." are distinct keys beside each other; nothing else appeared.
    EXPECT_EQ(db_->keys(PrefTable::Plain).size(), 2 * std::size(kKeys));
}

TEST_F(PlainStoreTest, TextIsStoredAsTextAndSurvivesReopen) {
    plain().SetString("GpdrSelected", "Selected");
    plain().SetString("empty", "");
    ASSERT_TRUE(plain().Save());
    open();
    EXPECT_TRUE(plain().HasKey("GpdrSelected"));
    // An empty text is still a stored value and must not be taken for a missing key.
    EXPECT_TRUE(plain().HasKey("empty"));
    // Looks at the database record itself, because the type tag is not visible through the store's
    // getters.
    const PrefRecord* record = db_->find(PrefTable::Plain, "GpdrSelected");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->type, static_cast<std::int32_t>(PrefType::Text));
    EXPECT_EQ(std::get<std::string>(record->value), "Selected");
}

TEST_F(PlainStoreTest, MissingKeysReadTheirDefaults) {
    EXPECT_FALSE(plain().HasKey("AudioVolume"));
    EXPECT_EQ(plain().GetInt("SelectedFrom"), 0);
    EXPECT_EQ(plain().GetInt("XX_MAXX_LEVEL", 1), 1);
    EXPECT_EQ(plain().GetFloat("AudioVolume", 1.0f), 1.0f);
}

// Nothing is converted between types: the text "12" read as an int gives the default, not 12. The
// second pass shows that the type is saved along with the value.
TEST_F(PlainStoreTest, AKeyReadAsAnotherTypeReadsTheDefault) {
    plain().SetInt("int", 5);
    plain().SetFloat("float", 0.5f);
    plain().SetString("text", "12");
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(plain().GetFloat("int", -1.0f), -1.0f);
        EXPECT_EQ(plain().GetInt("float", -1), -1);
        EXPECT_EQ(plain().GetInt("text", -1), -1);
        EXPECT_EQ(plain().GetFloat("text", -1.0f), -1.0f);
        ASSERT_TRUE(plain().Save());
        open();
    }
    // Writing another type replaces the key's type.
    plain().SetFloat("int", 2.5f);
    // The old int must be gone, not kept beside the new float under the same key.
    EXPECT_EQ(plain().GetInt("int", -1), -1);
    EXPECT_EQ(plain().GetFloat("int", -1.0f), 2.5f);
}

TEST_F(PlainStoreTest, OnlyFlushedWritesSurviveReopen) {
    plain().SetInt("SelectedFrom", 2);
    plain().SetFloat("AudioVolume", 0.4f);
    ASSERT_TRUE(plain().Save());
    // Overwrites a key that is already on disk, so the reopened store must show the older 2 and
    // not merely lack the key.
    plain().SetInt("SelectedFrom", 3);  // changed, never saved
    plain().SetInt("CONTROLS", 1);      // new, never saved
    open();
    EXPECT_EQ(plain().GetInt("SelectedFrom"), 2);
    EXPECT_EQ(plain().GetFloat("AudioVolume", 1.0f), 0.4f);
    EXPECT_FALSE(plain().HasKey("CONTROLS"));
}

// The plain store is not tamper-resistant, but a hand-edited file must still read sanely.
TEST_F(PlainStoreTest, HandEditedValuesOfTheWrongShapeReadAsDefaults) {
    plain().SetInt("big", 1);
    plain().SetInt("texty", 1);
    plain().SetFloat("vol", 0.5f);
    ASSERT_TRUE(plain().Save());
    db_.reset();
    plain_.reset();
    // 4294967296 is 2^32, one more than 32 bits can hold; cutting it down would give 0 instead of
    // the default. The other two rows hold text and a one-byte blob where a number belongs.
    ASSERT_TRUE(test::runSqlite(dir_ / "profile.db",
                                "UPDATE plain_prefs SET value = 4294967296 WHERE key = 'big';"
                                "UPDATE plain_prefs SET value = 'abc' WHERE key = 'texty';"
                                "UPDATE plain_prefs SET value = X'00' WHERE key = 'vol';"));
    open();
    // The default -7 differs from the original values and from 0, so neither a stale nor a
    // truncated value can pass.
    EXPECT_EQ(plain().GetInt("big", -7), -7);
    EXPECT_EQ(plain().GetInt("texty", -7), -7);
    EXPECT_EQ(plain().GetFloat("vol", -7.0f), -7.0f);
}

}  // namespace
}  // namespace bm
