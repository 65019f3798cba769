/*
 * Exercises SecureStore, and PlainStore beside it, on a real profile directory: typed values,
 * defaults, deletion, the device key, and how changes made to the files outside the store are
 * noticed. Tests write through the stores, save, and call open() to stand for a new run of the
 * game; edits with sqlite3 or file calls go between close() and open(). Alteration callbacks are
 * counted per key in alerts_, which open() empties, so a count covers the time since the latest
 * open. TamperEvidenceTest reuses the fixture with a seeded profile for rows, manifest and
 * generation record that were removed or rolled back.
 */
#include "platform/store/SecureStore.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

#include "platform/core/Log.h"
#include "platform/store/PlainStore.h"
#include "platform/store/PreferenceDatabase.h"
#include "tests/platform/store/StoreTestSupport.h"

namespace bm {
namespace {

namespace fs = std::filesystem;

// One profile directory, opened and closed like runs of the game, with the alerts it raised.
class SecureStoreTest : public ::testing::Test {
public:
    void SetUp() override { open(); }
    // Starts a new run on the same directory. Writes that were not saved are dropped with the old
    // objects, which several tests rely on. The default options are those of
    // test::keyFileOptions(); tests about other key sources pass their own.
    void open(SecureStoreOptions options = test::keyFileOptions()) {
        close();
        db_ = std::make_unique<PreferenceDatabase>(dir_.path(), log_);
        secure_ = std::make_unique<SecureStore>(*db_, std::move(options));
        plain_ = std::make_unique<PlainStore>(*db_);
        // Cleared before subscribing, not after: subscribeAlteration also reports alterations
        // found while the store was being opened, and those must be counted for the new run.
        alerts_.clear();
        alertSub_ = secure_->subscribeAlteration([this](const std::string& key) { ++alerts_[key]; });
    }
    // Tears down in reverse order of use: the subscription first, then the two stores, then the
    // database they were built on by reference. Resetting an empty pointer does nothing, so a test
    // may call close() and then open(), which closes again.
    void close() {
        alertSub_.reset();
        plain_.reset();
        secure_.reset();
        db_.reset();
    }
    SecureStore& secure() { return *secure_; }
    PlainStore& plain() { return *plain_; }
    fs::path dbFile() const { return dir_ / "profile.db"; }

    // Flips one hex digit in the middle of the stored value, using the sqlite3 tool.
    void flipStoredByte(const std::string& key) {
        auto hex = test::runSqlite(dbFile(), "SELECT hex(value) FROM secure_prefs WHERE key = '" + key + "';");
        // A failed ASSERT returns from this helper but not from the calling test, which goes on
        // with the value unedited.
        ASSERT_TRUE(hex && hex->size() > 2);
        // The tool's output ends the row with a newline, which must not end up inside the X'...'
        // literal below.
        std::string digits = hex->substr(0, hex->find('\n'));
        // With 80 digits this picks index 40, the first digit of byte 20. A '0' becomes '1' and
        // any other digit becomes '0', so the stored value is sure to differ while its length
        // stays the same.
        char& digit = digits[digits.size() / 2];
        digit = digit == '0' ? '1' : '0';
        ASSERT_TRUE(test::runSqlite(dbFile(), "UPDATE secure_prefs SET value = X'" + digits + "' WHERE key = '" + key + "';"));
    }

    test::TempDir dir_;
    // Lives as long as the fixture and is not cleared by open(), so contains() also sees lines
    // logged by earlier runs in the same test.
    Log log_;
    // Declared before the stores so that, when a test ends without close(), the members are
    // destroyed in the same order close() uses: subscription, alert counts, stores, database.
    std::unique_ptr<PreferenceDatabase> db_;
    std::unique_ptr<SecureStore> secure_;
    std::unique_ptr<PlainStore> plain_;
    std::map<std::string, int> alerts_;
    Subscription alertSub_;
};

TEST_F(SecureStoreTest, ValuesOfEachTypeRoundTripAcrossReopen) {
    // The explicit length of 5 keeps the bytes after the embedded null; built from the literal
    // alone, the string would stop after "a".
    const std::string binary("a\0b\xff\x01", 5);
    const std::string longText(10000, 'q');
    secure().SetInt("Currentweapontools", 50);
    secure().SetInt("key0", -3);
    secure().SetInt("max", std::numeric_limits<std::int32_t>::max());
    // 12.75 has an exact binary form and -0.1 does not. Both are compared with EXPECT_EQ, so a
    // float has to come back as the identical value, not merely a close one.
    secure().SetFloat("Balance2", 12.75f);
    secure().SetFloat("neg", -0.1f);
    secure().SetString("PlayerName", "Player 512");
    secure().SetString("InvId0", "0-4-2");
    secure().SetString("empty", "");
    secure().SetString("binary", binary);
    // The key holds a quote and SQL text, so it round-trips only if keys reach the database as
    // data and not as part of a statement.
    secure().SetString("it's '; DROP TABLE secure_prefs; --", longText);
    // The first pass reads values that are still unsaved, then saves and reopens; the second reads
    // the same values back from the file. The save in the second pass has nothing new to write and
    // must still succeed.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "before saving" : "after reopening");
        EXPECT_EQ(secure().GetInt("Currentweapontools"), 50);
        EXPECT_EQ(secure().GetInt("key0", 3), -3);
        EXPECT_EQ(secure().GetInt("max"), std::numeric_limits<std::int32_t>::max());
        EXPECT_EQ(secure().GetFloat("Balance2"), 12.75f);
        EXPECT_EQ(secure().GetFloat("neg", 1.0f), -0.1f);
        EXPECT_EQ(secure().GetString("PlayerName"), "Player 512");
        EXPECT_EQ(secure().GetString("InvId0", "e-e-e"), "0-4-2");
        // An empty string is a stored value, not a missing one: the key is present, and the read
        // gives "" in place of the default.
        EXPECT_TRUE(secure().HasKey("empty"));
        EXPECT_EQ(secure().GetString("empty", "default"), "");
        EXPECT_EQ(secure().GetString("binary"), binary);
        EXPECT_EQ(secure().GetString("it's '; DROP TABLE secure_prefs; --"), longText);
        EXPECT_TRUE(alerts_.empty());
        ASSERT_TRUE(secure().Save());
        open();
    }
}

TEST_F(SecureStoreTest, StoredValuesAreNotReadableInTheFile) {
    secure().SetString("PlayerName", "VisibleNickname");
    secure().SetInt("Currentweapontools", 123456789);
    ASSERT_TRUE(secure().Save());
    close();
    auto dump = test::runSqlite(dbFile(), "SELECT hex(value) FROM secure_prefs;");
    ASSERT_TRUE(dump);
    // Fifteen characters make 30 hex digits, and sodium_bin2hex also writes a terminating null,
    // hence 31 bytes; pop_back then drops the null so it does not take part in the search.
    std::string nickHex(2 * 15 + 1, '\0');
    sodium_bin2hex(nickHex.data(), nickHex.size(), reinterpret_cast<const unsigned char*>("VisibleNickname"), 15);
    nickHex.pop_back();
    // SQLite's hex() prints upper-case digits and sodium_bin2hex lower-case ones, so without this
    // step the search could miss text that is there.
    for (char& c : nickHex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(dump->find(nickHex), std::string::npos);
    // The dump covers just the value column; this searches the raw bytes of the database file as
    // well. Key names are not hidden, as the queries by key in these tests show.
    EXPECT_EQ(test::readFile(dbFile()).find("VisibleNickname"), std::string::npos);
}

TEST_F(SecureStoreTest, MissingKeysReadTheirDefaults) {
    // A key that was never written is an ordinary case, not an alteration: it is absent, reads
    // give the caller's default or else 0, 0.0f or "", and no alert is raised.
    EXPECT_FALSE(secure().HasKey("SteamID"));
    EXPECT_EQ(secure().GetInt("inv_count"), 0);
    EXPECT_EQ(secure().GetInt("key4", 3), 3);
    EXPECT_EQ(secure().GetFloat("Balance2"), 0.0f);
    EXPECT_EQ(secure().GetFloat("Balance2", 1.0f), 1.0f);
    EXPECT_EQ(secure().GetString("CurrentXp"), "");
    EXPECT_EQ(secure().GetString("Weaponawp", "none"), "none");
    EXPECT_TRUE(alerts_.empty());
}

TEST_F(SecureStoreTest, AKeyReadAsAnotherTypeReadsTheDefaultWithoutAlert) {
    secure().SetInt("Level", 4);
    secure().SetFloat("Balance2", 3.0f);
    // Text that looks like a number is not converted: "12.5" stays a string, and both numeric
    // getters below return their defaults.
    secure().SetString("CurrentXp", "12.5");
    ASSERT_TRUE(secure().Save());
    open();
    EXPECT_EQ(secure().GetFloat("Level", -1.0f), -1.0f);
    EXPECT_EQ(secure().GetString("Level", "d"), "d");
    EXPECT_EQ(secure().GetInt("Balance2", -1), -1);
    EXPECT_EQ(secure().GetInt("CurrentXp", -1), -1);
    EXPECT_EQ(secure().GetFloat("CurrentXp", -1.0f), -1.0f);
    EXPECT_TRUE(secure().HasKey("Level"));
    EXPECT_TRUE(alerts_.empty());
    // A write may change the type of a key. The string replaces the integer 4, so GetInt now gives
    // its default.
    secure().SetString("Level", "five");
    EXPECT_EQ(secure().GetInt("Level", -1), -1);
    EXPECT_EQ(secure().GetString("Level"), "five");
}

TEST_F(SecureStoreTest, DeleteKeyRemovesOnlyThatKey) {
    secure().SetString("SteamID", "76561198000000000");
    secure().SetString("PlayerName", "Player 111");
    ASSERT_TRUE(secure().Save());
    // A deletion through the store takes effect for reads at once and stays in force after the
    // save. HasKey turning false is what sets it apart from a row removed with sqlite3, which
    // still counts as present.
    secure().DeleteKey("SteamID");
    EXPECT_FALSE(secure().HasKey("SteamID"));
    EXPECT_EQ(secure().GetString("SteamID"), "");
    ASSERT_TRUE(secure().Save());
    open();
    EXPECT_FALSE(secure().HasKey("SteamID"));
    EXPECT_EQ(secure().GetString("PlayerName"), "Player 111");
}

TEST_F(SecureStoreTest, DeleteAllEmptiesBothStoresForGood) {
    secure().SetFloat("Balance2", 99.0f);
    secure().SetInt("key0", 3);
    plain().SetString("GpdrSelected", "Selected");
    plain().SetFloat("AudioVolume", 0.3f);
    ASSERT_TRUE(secure().Save());
    secure().SetInt("pending", 1);  // unsaved writes go too
    plain().SetInt("CONTROLS", 1);
    // Called on the secure store, yet it clears the plain table too, including the writes to both
    // stores that are still pending.
    secure().DeleteAll();
    EXPECT_FALSE(secure().HasKey("Balance2"));
    EXPECT_FALSE(plain().HasKey("GpdrSelected"));
    EXPECT_FALSE(plain().HasKey("CONTROLS"));
    open();  // no Save: the wipe is written at once
    EXPECT_TRUE(db_->keys(PrefTable::Plain).empty());
    // Only the (empty) manifest is left.
    EXPECT_EQ(db_->keys(PrefTable::Secure), std::vector<std::string>{SecureStore::kManifestKey});
    EXPECT_TRUE(alerts_.empty());
    EXPECT_EQ(secure().GetFloat("Balance2"), 0.0f);
    EXPECT_EQ(plain().GetFloat("AudioVolume", 1.0f), 1.0f);
    // The profile works as a fresh one afterwards.
    secure().SetFloat("Balance2", 1.0f);
    ASSERT_TRUE(secure().Save());
    open();
    EXPECT_EQ(secure().GetFloat("Balance2"), 1.0f);
}

TEST_F(SecureStoreTest, OnlyFlushedWritesSurviveReopen) {
    secure().SetInt("inv_count", 4);
    ASSERT_TRUE(secure().Save());
    // These two writes are left pending when open() drops the database object. The key that was
    // saved before falls back to 4, and the one that was not saved is absent.
    secure().SetInt("inv_count", 5);
    secure().SetString("InvId4", "1-2-3");
    open();
    EXPECT_EQ(secure().GetInt("inv_count"), 4);
    EXPECT_FALSE(secure().HasKey("InvId4"));
}

// Each case edits the closed database with the sqlite3 tool, as a player would.
TEST_F(SecureStoreTest, EditedOrMovedValuesRaiseTheAlertOnceAndReadAsDefault) {
    // One edit made to the closed database, and the keys expected to alert because of it. The
    // first key in altered is also the one that is rewritten afterwards.
    struct Case {
        const char* name;
        std::function<void(SecureStoreTest&)> edit;
        std::vector<std::string> altered;
    };
    const Case cases[] = {
        {"one byte of a value changed", [](SecureStoreTest& t) { t.flipStoredByte("Currentweapontools"); },
         {"Currentweapontools"}},
        {"value replaced by random bytes",
         [](SecureStoreTest& t) {
             ASSERT_TRUE(test::runSqlite(
                 t.dbFile(), "UPDATE secure_prefs SET value = randomblob(length(value)) WHERE key = 'Balance2';"));
         },
         {"Balance2"}},
        {"two values swapped",
         [](SecureStoreTest& t) {
             // The temporary table holds both old values, so the second row updated does not read
             // the value just given to the first. Each row takes the value whose key differs from
             // its own. Both rows are integers, so the type column cannot give the swap away; the
             // value has to be tied to its key.
             ASSERT_TRUE(test::runSqlite(t.dbFile(),
                                         "CREATE TEMP TABLE t AS SELECT key, value FROM secure_prefs "
                                         "WHERE key IN ('key0', 'Currentweapontools');"
                                         "UPDATE secure_prefs SET value = (SELECT value FROM t WHERE t.key <> secure_prefs.key) "
                                         "WHERE key IN ('key0', 'Currentweapontools');"));
         },
         {"key0", "Currentweapontools"}},
        {"value type relabelled",
         [](SecureStoreTest& t) {
             // The value bytes stay as they were and just the label changes, so the case passes
             // only if the type is checked together with the value.
             ASSERT_TRUE(test::runSqlite(t.dbFile(), "UPDATE secure_prefs SET type = 2 WHERE key = 'key0';"));
         },
         {"key0"}},
        {"value written in the clear",
         [](SecureStoreTest& t) {
             ASSERT_TRUE(test::runSqlite(t.dbFile(), "UPDATE secure_prefs SET value = 999999 WHERE key = 'Balance2';"));
         },
         {"Balance2"}},
        {"value cut short",
         [](SecureStoreTest& t) {
             ASSERT_TRUE(test::runSqlite(t.dbFile(),
                                         "UPDATE secure_prefs SET value = substr(value, 1, 20) WHERE key = 'PlayerName';"));
         },
         {"PlayerName"}},
        {"sealed value copied to an unlock key",
         [](SecureStoreTest& t) {
             // The copied value is a valid one, but it was sealed for key0. Under a key the
             // profile never had it must read as default, raise the alert, and leave the key
             // absent.
             ASSERT_TRUE(test::runSqlite(t.dbFile(),
                                         "INSERT INTO secure_prefs SELECT 'AWPUnlock', type, value FROM secure_prefs "
                                         "WHERE key = 'key0';"));
         },
         {"AWPUnlock"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left behind, such as the inserted AWPUnlock row, so that
        // the cases do not depend on their order.
        secure().DeleteAll();
        secure().SetInt("Currentweapontools", 75);
        secure().SetInt("key0", 2);
        secure().SetFloat("Balance2", 4.5f);
        secure().SetString("PlayerName", "Player 222");
        secure().SetInt("untouched", 7);
        ASSERT_TRUE(secure().Save());
        close();
        c.edit(*this);
        open();

        // Two rounds of three getters and HasKey make eight calls for an altered key, and the
        // count checked below must still be one. Trying all three getters spares the table from
        // naming types; the one that matches the written type is the telling one, as the others
        // would give their defaults anyway.
        for (int read = 0; read < 2; ++read) {
            EXPECT_EQ(secure().GetInt("untouched"), 7);
            for (const std::string& key : c.altered) {
                // A key the profile had stays present (a create-if-missing must not refill it);
                // a row the game never wrote does not become present.
                EXPECT_EQ(secure().HasKey(key), key != "AWPUnlock") << key;
                EXPECT_EQ(secure().GetInt(key, -1), -1) << key;
                EXPECT_EQ(secure().GetFloat(key, -1.0f), -1.0f) << key;
                EXPECT_EQ(secure().GetString(key, "d"), "d") << key;
            }
        }
        std::map<std::string, int> expected;
        for (const std::string& key : c.altered) expected[key] = 1;
        // Comparing the whole map also fails the case if "untouched" or the manifest key raised an
        // alert.
        EXPECT_EQ(alerts_, expected);
        for (const std::string& key : c.altered)
            EXPECT_TRUE(log_.contains(LogLevel::Warning, "'" + key + "' was altered")) << key;

        // Writing the key again makes it sound, and a later alteration would alert again.
        secure().SetInt(c.altered[0], 11);
        EXPECT_EQ(secure().GetInt(c.altered[0]), 11);
        ASSERT_TRUE(secure().Save());
        open();
        EXPECT_EQ(secure().GetInt(c.altered[0]), 11);
        // Checks just the rewritten key, because in the swap case the second key is still altered
        // and may alert again.
        EXPECT_TRUE(alerts_.count(c.altered[0]) == 0);
    }
}

TEST_F(SecureStoreTest, AWrongDeviceKeyOpensNothingAndLosesNothing) {
    close();
    open(test::keyOptions(1));
    secure().SetInt("key0", 3);
    secure().SetFloat("Balance2", 8.0f);
    secure().SetString("PlayerName", "Player 333");
    ASSERT_TRUE(secure().Save());

    // The same files opened with another key: the values read as defaults, and the second read of
    // key0 must not add a second alert.
    open(test::keyOptions(2));
    EXPECT_EQ(secure().GetInt("key0"), 0);
    EXPECT_EQ(secure().GetFloat("Balance2", 1.0f), 1.0f);
    EXPECT_EQ(secure().GetString("PlayerName"), "");
    EXPECT_EQ(secure().GetInt("key0"), 0);
    // The manifest does not open either: a whole-profile alert beside the three values.
    EXPECT_EQ(alerts_, (std::map<std::string, int>{
                           {"key0", 1}, {"Balance2", 1}, {"PlayerName", 1}, {SecureStore::kManifestKey, 1}}));

    open(test::keyOptions(1));  // reading with the wrong key destroyed nothing
    EXPECT_EQ(secure().GetInt("key0"), 3);
    EXPECT_EQ(secure().GetString("PlayerName"), "Player 333");
    EXPECT_TRUE(alerts_.empty());
}

TEST_F(SecureStoreTest, DeviceKeyFileIsPrivateStableAndNeverLogged) {
    const fs::path keyFile = dir_ / SecureStore::kDeviceKeyFile;
    ASSERT_TRUE(fs::exists(keyFile));
    struct stat info {};
    ASSERT_EQ(::stat(keyFile.c_str(), &info), 0);
    // The mask drops the file type bits from st_mode. 0600 lets the owner read and write, and
    // gives group and others nothing.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string key = test::readFile(keyFile);
    ASSERT_EQ(key.size(), 32u);
    for (const auto& entry : fs::directory_iterator(dir_.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("device.key.tmp")) << entry.path();

    secure().SetInt("Level", 9);
    ASSERT_TRUE(secure().Save());
    open();
    // A key that changed between runs would make the saved values unreadable, so the file must
    // keep the same 32 bytes after a reopen.
    EXPECT_EQ(test::readFile(keyFile), key);
    EXPECT_EQ(secure().GetInt("Level"), 9);

    // The key file and the option are the same key.
    DeviceKey fromFile{};
    std::memcpy(fromFile.data(), key.data(), key.size());
    SecureStoreOptions options;
    options.deviceKey = fromFile;
    options.readEnvironment = false;
    open(options);
    EXPECT_EQ(secure().GetInt("Level"), 9);

    std::string hex(65, '\0');
    sodium_bin2hex(hex.data(), hex.size(), fromFile.data(), fromFile.size());
    hex.pop_back();
    // The log is searched for the key both as 64 hex digits and as its 32 raw bytes.
    for (const LogLine& line : log_.lines()) {
        EXPECT_EQ(line.text.find(hex), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find(key), std::string::npos) << line.text;
    }
}

TEST_F(SecureStoreTest, DeviceKeyFromTheEnvironment) {
    // Puts the variable back to its earlier value, or to being unset, when the test leaves,
    // including through a failed ASSERT. The value is copied into a string because the pointer
    // from getenv may not survive a later setenv.
    struct Restore {
        std::optional<std::string> old;
        Restore() {
            if (const char* value = std::getenv(SecureStore::kDeviceKeyVariable)) old = value;
        }
        ~Restore() {
            if (old) ::setenv(SecureStore::kDeviceKeyVariable, old->c_str(), 1);
            else ::unsetenv(SecureStore::kDeviceKeyVariable);
        }
    } restore;
    const DeviceKey key = test::testKey(5);
    std::string hex(65, '\0');
    sodium_bin2hex(hex.data(), hex.size(), key.data(), key.size());
    hex.pop_back();

    ::setenv(SecureStore::kDeviceKeyVariable, hex.c_str(), 1);
    open(SecureStoreOptions{});
    secure().SetInt("LastReward", 6);
    ASSERT_TRUE(secure().Save());
    // Opens with the same key given as an option. Reading 6 back shows that the hex text in the
    // variable was decoded to those very bytes.
    open(test::keyOptions(5));
    EXPECT_EQ(secure().GetInt("LastReward"), 6);
    EXPECT_FALSE(log_.contains(hex));

    // A malformed variable is reported (without its text) and the key file is used instead.
    ::setenv(SecureStore::kDeviceKeyVariable, "not-hex-at-all", 1);
    open(SecureStoreOptions{});
    EXPECT_TRUE(log_.contains(LogLevel::Error, "BM_DEVICE_KEY is not 64 hexadecimal digits"));
    EXPECT_FALSE(log_.contains("not-hex-at-all"));
    secure().SetInt("viaFile", 1);
    ASSERT_TRUE(secure().Save());
    // Opening with the fixture's default key file options shows that the value above was sealed
    // with the key from the file.
    open();
    EXPECT_EQ(secure().GetInt("viaFile"), 1);
}

TEST(SecureStoreKeys, ParsesOnlyExactHexKeys) {
    const std::string good(64, 'a');
    EXPECT_TRUE(SecureStore::parseDeviceKey(good));
    EXPECT_TRUE(SecureStore::parseDeviceKey(std::string(64, 'F')));
    // The refused inputs are one digit short, two digits long, the right length with letters
    // outside hex, and empty. Upper-case and lower-case digits are both accepted.
    EXPECT_FALSE(SecureStore::parseDeviceKey(std::string(63, 'a')));
    EXPECT_FALSE(SecureStore::parseDeviceKey(std::string(66, 'a')));
    EXPECT_FALSE(SecureStore::parseDeviceKey(std::string(62, 'a') + "zz"));
    EXPECT_FALSE(SecureStore::parseDeviceKey(""));
    // Four digits plus sixty make the required 64. Pairs become bytes from the left with the high
    // digit first: "00", "ff", then "11".
    auto key = SecureStore::parseDeviceKey("00ff" + std::string(60, '1'));
    ASSERT_TRUE(key);
    EXPECT_EQ((*key)[0], 0x00);
    EXPECT_EQ((*key)[1], 0xff);
    EXPECT_EQ((*key)[2], 0x11);
}

TEST_F(SecureStoreTest, DamagedKeyFileIsKeptAsideAndReplaced) {
    close();
    const fs::path keyFile = dir_ / SecureStore::kDeviceKeyFile;
    // Five bytes where a key takes 32. The store must still open with a new key, and the old
    // content is moved aside rather than overwritten.
    test::writeFile(keyFile, "short");
    open();
    EXPECT_TRUE(log_.contains(LogLevel::Error, "device.key is damaged"));
    EXPECT_EQ(test::readFile(keyFile).size(), 32u);
    bool kept = false;
    for (const auto& entry : fs::directory_iterator(dir_.path()))
        if (entry.path().filename().string().starts_with("device.key.broken-"))
            kept = test::readFile(entry.path()) == "short";
    EXPECT_TRUE(kept);
    secure().SetInt("x", 1);
    ASSERT_TRUE(secure().Save());
    // The replacement key has to be the one on disk, otherwise the value just saved would not open
    // in this run.
    open();
    EXPECT_EQ(secure().GetInt("x"), 1);
}

}  // namespace
}  // namespace bm

namespace bm {
namespace {

// Deletion and rollback: rows removed with sqlite3, an older sealed row put back, an older copy of
// the whole database put back, and the manifest or the generation record removed.
class TamperEvidenceTest : public SecureStoreTest {
public:
    // Writes and saves a known profile. Later checks depend on these numbers, such as key0 at 5
    // and Balance2 at 10.
    void seedProfile() {
        secure().SetInt("key0", 5);
        secure().SetString("LastRewardTime", "2026-12-20T10:00:00Z");
        secure().SetInt("LastReward", 3);
        secure().SetString("TimedRewardsTime", "2026-12-20T11:00:00Z");
        secure().SetFloat("Balance2", 10.0f);
        secure().SetInt("untouched", 7);
        ASSERT_TRUE(secure().Save());
    }
    // Gives the stored, sealed form of a value as hex digits, ready for an X'...' literal, or an
    // empty string if the tool fails.
    std::string hexOf(const std::string& key) {
        auto hex = test::runSqlite(dbFile(), "SELECT hex(value) FROM secure_prefs WHERE key = '" + key + "';");
        return hex ? hex->substr(0, hex->find('\n')) : "";
    }
    // A handler that subscribes after the open, as the screens do.
    int lateAlerts(const std::string& key) {
        // Nothing is read while the subscription lives, so a count above zero comes from the
        // subscribe call itself, which passes on an alteration already found.
        int n = 0;
        auto sub = secure().subscribeAlteration([&](const std::string& k) { n += k == key; });
        return n;
    }
};

TEST_F(TamperEvidenceTest, RowsDeletedWithSqliteReadAsDefaultStayPresentAndRaiseTheAlert) {
    seedProfile();
    close();
    ASSERT_TRUE(test::runSqlite(dbFile(),
                                "DELETE FROM secure_prefs WHERE key IN ('key0', 'LastReward', 'LastRewardTime', "
                                "'TimedRewardsTime');"));
    open();
    for (const char* key : {"key0", "LastReward", "LastRewardTime", "TimedRewardsTime"}) {
        SCOPED_TRACE(key);
        // Present, so the case screen does not hand out three keys again, and the reward timers
        // see an altered stamp (which restarts them) rather than a first claim.
        EXPECT_TRUE(secure().HasKey(key));
        EXPECT_EQ(secure().GetInt(key, -1), -1);
        EXPECT_EQ(alerts_[key], 1);
    }
    EXPECT_EQ(secure().GetInt("untouched"), 7);
    EXPECT_EQ(secure().GetFloat("Balance2"), 10.0f);
    // Uses count() because operator[] would insert the keys it looks up.
    EXPECT_EQ(alerts_.count("untouched") + alerts_.count("Balance2"), 0u);

    // The deletion is not forgotten by a save of something else...
    secure().SetInt("untouched", 8);
    ASSERT_TRUE(secure().Save());
    open();
    EXPECT_TRUE(secure().HasKey("key0"));
    EXPECT_EQ(secure().GetInt("key0", -1), -1);
    EXPECT_EQ(alerts_["key0"], 1);
    // ...and writing the key again makes it sound.
    secure().SetInt("key0", 0);
    ASSERT_TRUE(secure().Save());
    open();
    EXPECT_EQ(secure().GetInt("key0", -1), 0);
    EXPECT_TRUE(alerts_.empty());
}

TEST_F(TamperEvidenceTest, AnOlderSealedRowPutBackIsRefused) {
    seedProfile();
    // Taken while the balance is 10, before it drops to 0.5. The row put back later is genuine,
    // with the right key, type and device key, so it can be refused only for being out of date.
    const std::string rich = hexOf("Balance2");
    secure().SetFloat("Balance2", 0.5f);  // a purchase
    ASSERT_TRUE(secure().Save());
    close();
    ASSERT_TRUE(test::runSqlite(dbFile(), "UPDATE secure_prefs SET value = X'" + rich + "' WHERE key = 'Balance2';"));
    open();
    EXPECT_EQ(secure().GetFloat("Balance2", -1.0f), -1.0f);
    // The manifest row was not touched, so the alert names the one key and not the whole profile.
    EXPECT_EQ(alerts_, (std::map<std::string, int>{{"Balance2", 1}}));
    EXPECT_EQ(secure().GetInt("key0"), 5);
}

TEST_F(TamperEvidenceTest, AnOlderCopyOfTheDatabasePutBackRaisesTheAlert) {
    seedProfile();
    close();
    const fs::path backup = dir_ / "backup.db";
    fs::copy_file(dbFile(), backup);
    open();
    secure().SetFloat("Balance2", 0.5f);
    secure().SetInt("key0", 6);
    ASSERT_TRUE(secure().Save());
    close();
    // The side files belong to the newer database, and SQLite could apply that log to the older
    // copy. Removing a file that is not there is not an error.
    for (const char* side : {"-wal", "-shm"}) fs::remove(dir_ / (std::string("profile.db") + side));
    // Just the database goes back in time. The generation file in the same directory keeps the
    // newer count, and the mismatch between them is what gives the old copy away.
    fs::copy_file(backup, dbFile(), fs::copy_options::overwrite_existing);

    open();
    EXPECT_EQ(alerts_[SecureStore::kManifestKey], 1);
    EXPECT_TRUE(log_.contains(LogLevel::Warning, "older copy was put back"));
    // The screens subscribe after the open and still hear it.
    EXPECT_EQ(lateAlerts(SecureStore::kManifestKey), 1);
    // The copy itself is consistent: its values open.
    EXPECT_EQ(secure().GetFloat("Balance2"), 10.0f);

    // The next save moves the generation past the newer one, so a later run is quiet.
    secure().SetFloat("Balance2", 1.0f);
    ASSERT_TRUE(secure().Save());
    open();
    EXPECT_TRUE(alerts_.empty());
    EXPECT_EQ(lateAlerts(SecureStore::kManifestKey), 0);
    EXPECT_EQ(secure().GetFloat("Balance2"), 1.0f);
}

TEST_F(TamperEvidenceTest, TheManifestAndTheGenerationRecordGuardEachOther) {
    // The manifest row is in the database and the generation record in a file of its own, so
    // either one shows that the other is gone or changed. With both removed there is nothing left
    // to compare, and the profile is accepted without an alert.
    struct Case {
        const char* name;
        std::function<void(TamperEvidenceTest&)> edit;
        bool alert;
    };
    const fs::path generation = dir_ / SecureStore::kGenerationFile;
    const std::vector<Case> cases = {
        {"manifest row deleted",
         [](TamperEvidenceTest& t) {
             // The literal must name the same row as SecureStore::kManifestKey; if they differed,
             // nothing would be deleted and the case would fail for lack of an alert.
             ASSERT_TRUE(test::runSqlite(t.dbFile(), "DELETE FROM secure_prefs WHERE key = '#manifest';"));
         },
         true},
        {"generation file deleted", [generation](TamperEvidenceTest&) { fs::remove(generation); }, true},
        {"generation file edited", [generation](TamperEvidenceTest&) { test::writeFile(generation, "0000"); }, true},
        {"both removed: a profile from before the manifest",
         [generation](TamperEvidenceTest& t) {
             fs::remove(generation);
             ASSERT_TRUE(test::runSqlite(t.dbFile(), "DELETE FROM secure_prefs WHERE key = '#manifest';"));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        secure().DeleteAll();
        seedProfile();
        close();
        c.edit(*this);
        open();
        EXPECT_EQ(alerts_.count(SecureStore::kManifestKey), c.alert ? 1u : 0u);
        // The values themselves still open; the profile goes on.
        EXPECT_EQ(secure().GetInt("key0"), 5);
        // Uses a value other than the seeded 5, since writing the stored value again leaves
        // nothing to flush. The save must bring manifest and generation record back into
        // agreement, which the quiet reopen confirms.
        secure().SetInt("key0", 4);
        ASSERT_TRUE(secure().Save());
        open();
        EXPECT_TRUE(alerts_.empty());
        EXPECT_EQ(secure().GetInt("key0"), 4);
    }
}

TEST_F(TamperEvidenceTest, WritingTheStoredValueAgainCostsNoFlush) {
    seedProfile();
    // Both writes repeat what seedProfile saved, so no change may become pending; the last write,
    // 4 over 5, shows that a real change still does.
    secure().SetInt("key0", 5);
    secure().SetFloat("Balance2", 10.0f);
    EXPECT_FALSE(db_->hasPendingChanges());
    plain().SetFloat("AudioVolume", 0.5f);
    ASSERT_TRUE(plain().Save());
    plain().SetFloat("AudioVolume", 0.5f);
    EXPECT_FALSE(db_->hasPendingChanges());
    secure().SetInt("key0", 4);
    EXPECT_TRUE(db_->hasPendingChanges());
}

TEST_F(TamperEvidenceTest, ATransactionPutsFlushesOffToItsEnd) {
    {
        PreferenceDatabase::Transaction claim(*db_);
        secure().SetString("TimedRewardsTime", "2026-12-20T11:00:00Z");
        // Save reports success although the write is put off, so code that flushes inside a
        // transaction needs no special case.
        ASSERT_TRUE(secure().Save());  // a listener's flush inside the claim
        EXPECT_TRUE(db_->hasPendingChanges());
        secure().SetFloat("Balance2", 0.1f);
    }
    // Leaving the scope ended the transaction and flushed both writes, including the one made
    // after the inner Save. The test reopens without another Save to show that the balance reached
    // the file.
    EXPECT_FALSE(db_->hasPendingChanges());
    open();
    EXPECT_EQ(secure().GetFloat("Balance2"), 0.1f);
}

}  // namespace
}  // namespace bm
