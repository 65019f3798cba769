/*
 * Checks where the profile database lives and that it survives damage, locks, unusable directories
 * and sudden process death. Most tests open a database on a temporary directory, put the plain or
 * secure store on top, close everything by leaving a scope, then open the directory again to see
 * what reached the disk. A damaged file is moved aside and replaced, while a busy or unreachable
 * one makes the database run in memory only. The last test kills a writing child process and
 * compares the disk with what the child reported through a pipe.
 */
#include "platform/store/PreferenceDatabase.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/core/Log.h"
#include "platform/store/PlainStore.h"
#include "platform/store/SecureStore.h"
#include "tests/platform/store/StoreTestSupport.h"

namespace bm {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // A null value removes the variable, which is not the same as setting it to an empty text. The
    // old value is copied before the change because the pointer from getenv may not survive
    // setenv.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    // An empty optional means the variable did not exist before, so it is removed again instead of
    // being left behind as an empty text.
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so pass a string literal or something else that outlives this
    // object.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(PreferenceDatabase, ResolvesTheProfileDirectory) {
    struct Case {
        const char* name;
        // Tells "no option given" from "given but empty"; both must lead to the same result.
        std::optional<fs::path> cli;
        const char* xdg;
        const char* home;
        fs::path expected;
    };
    const Case cases[] = {
        {"command line wins", fs::path("/srv/p1"), "/xdg", "/home/u", "/srv/p1"},
        {"XDG data home", std::nullopt, "/xdg", "/home/u", "/xdg/brakmoor"},
        {"empty command line is not given", fs::path(), "/xdg", "/home/u", "/xdg/brakmoor"},
        {"no XDG: home", std::nullopt, nullptr, "/home/u", "/home/u/.local/share/brakmoor"},
        {"empty XDG: home", std::nullopt, "", "/home/u", "/home/u/.local/share/brakmoor"},
        {"relative XDG is ignored", std::nullopt, "rel/data", "/home/u", "/home/u/.local/share/brakmoor"},
    };
    for (const Case& c : cases) {
        // Both guards end with each round of the loop, so no case sees the variables of the one
        // before it.
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(PreferenceDatabase::resolveProfileDir(c.cli), c.expected) << c.name;
    }
}

TEST(PreferenceDatabase, CreatesTheProfileDirectoryAndAWalDatabase) {
    TempDir tmp;
    Log log;
    // None of the three nested directories exists yet; the database has to create them all.
    fs::path dir = tmp / "a/b/profile";
    {
        // The inner scope closes the database before other code opens the file.
        PreferenceDatabase db(dir, log);
        EXPECT_TRUE(db.persistent());
        PlainStore plain(db);
        plain.SetInt("x", 1);
        EXPECT_TRUE(plain.Save());
    }
    EXPECT_TRUE(fs::exists(dir / "profile.db"));
    // SQLite records WAL mode in the file itself, so a separate connection can see it. The line
    // break comes from the printed result.
    EXPECT_EQ(test::runSqlite(dir / "profile.db", "PRAGMA journal_mode;"), std::optional<std::string>("wal\n"));
    EXPECT_FALSE(log.contains(LogLevel::Error, ""));
}

// Garbage in place of the database must never crash the game or throw the file away.
TEST(PreferenceDatabase, DamagedFileIsKeptAsideAndAFreshStoreStarts) {
    // Each damage function receives the path of profile.db and leaves an unusable file there
    // before the database is first opened by the test.
    struct Case {
        const char* name;
        std::function<void(const fs::path& db)> damage;
    };
    const Case cases[] = {
        {"random bytes",
         [](const fs::path& db) {
             std::string bytes;
             // Computed bytes instead of random ones, so a failure can be repeated. They begin 17,
             // 148, 28.
             for (int i = 0; i < 4096; ++i) bytes.push_back(static_cast<char>((i * 131 + 17) % 251));
             test::writeFile(db, bytes);
         }},
        {"text file", [](const fs::path& db) { test::writeFile(db, "Balance2=1000000\n"); }},
        {"database header then garbage",
         [](const fs::path& db) {
             // A length of 16 takes in the literal's closing zero byte, which belongs to SQLite's
             // file signature. With the 4080 bytes added next the file is 4096 bytes long.
             std::string bytes("SQLite format 3", 16);
             bytes += std::string(4080, '\x5a');
             test::writeFile(db, bytes);
         }},
        {"another program's database",
         [](const fs::path& db) {
             // A perfectly valid SQLite file, but without the tables the store needs; it must be
             // set aside like a broken one and not be written into.
             ASSERT_TRUE(test::runSqlite(db, "CREATE TABLE notes(id INTEGER, body TEXT); INSERT INTO notes VALUES(1,'x');"));
         }},
        {"our database cut short",
         [](const fs::path& db) {
             {
                 Log quiet;
                 // Opened on the parent directory, because the database adds the file name
                 // profile.db itself.
                 PreferenceDatabase full(db.parent_path(), quiet);
                 PlainStore plain(full);
                 // Long keys in large number spread the data over many pages, so cutting the file
                 // in half removes real content.
                 for (int i = 0; i < 400; ++i) plain.SetInt("setting number " + std::to_string(i) + std::string(40, 'k'), i);
                 ASSERT_TRUE(plain.Save());
             }
             // Done after the scope above has closed the database, so nothing still open can write
             // to the file.
             fs::resize_file(db, fs::file_size(db) / 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        const fs::path db = tmp / "profile.db";
        c.damage(db);
        // Taken before the database touches the file, to prove later that the copy set aside is
        // the same byte for byte.
        const std::string damaged = test::readFile(db);

        Log log;
        {
            PreferenceDatabase fresh(tmp.path(), log);
            // The replacement must be a real file again and not the in-memory fallback.
            EXPECT_TRUE(fresh.persistent());
            EXPECT_TRUE(fresh.keys(PrefTable::Plain).empty());
            EXPECT_TRUE(fresh.keys(PrefTable::Secure).empty());
            PlainStore plain(fresh);
            plain.SetInt("after", 5);
            EXPECT_TRUE(plain.Save());
        }
        EXPECT_TRUE(log.contains(LogLevel::Error, "is damaged"));
        EXPECT_TRUE(log.contains(LogLevel::Error, "profile.db.broken-"));

        // Collects the files set aside, leaving out a write-ahead log that may have been moved
        // along with the database. Exactly one has to remain.
        std::vector<fs::path> kept;
        for (const auto& entry : fs::directory_iterator(tmp.path()))
            if (entry.path().filename().string().starts_with("profile.db.broken-") &&
                !entry.path().filename().string().ends_with("-wal"))
                kept.push_back(entry.path());
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(test::readFile(kept[0]), damaged);

        Log again;
        // A second start must find a healthy file with the value saved above, without another
        // error or repair.
        PreferenceDatabase reopened(tmp.path(), again);
        EXPECT_EQ(PlainStore(reopened).GetInt("after"), 5);
        EXPECT_FALSE(again.contains(LogLevel::Error, ""));
    }
}

TEST(PreferenceDatabase, UnusableDirectoryRunsInMemoryAndReportsFailedSaves) {
    TempDir tmp;
    // An ordinary file stands where a parent directory is needed, so creating the profile
    // directory must fail.
    test::writeFile(tmp / "not-a-dir", "x");
    Log log;
    PreferenceDatabase db(tmp / "not-a-dir" / "profile", log);
    EXPECT_FALSE(db.persistent());
    EXPECT_TRUE(log.contains(LogLevel::Error, "in memory only"));
    PlainStore plain(db);
    plain.SetInt("volume", 3);
    // The value can be read for as long as the program runs, but Save returns false so that the
    // caller learns it will not last.
    EXPECT_EQ(plain.GetInt("volume"), 3);
    EXPECT_FALSE(plain.Save());
}

// A profile that another process holds locked is busy, not broken: it must be left where it is.
TEST(PreferenceDatabase, LockedDatabaseIsNotMovedAside) {
    TempDir tmp;
    {
        Log log;
        PreferenceDatabase db(tmp.path(), log);
        PlainStore plain(db);
        plain.SetInt("kept", 42);
        ASSERT_TRUE(plain.Save());
    }
    sqlite3* holder = nullptr;
    // A second connection plays the part of the other process.
    ASSERT_EQ(sqlite3_open((tmp / "profile.db").c_str(), &holder), SQLITE_OK);
    // In WAL mode BEGIN EXCLUSIVE alone would still let readers in; the exclusive locking mode set
    // before it keeps them out as well. The lock lasts until the connection is closed below.
    ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    Log log;
    {
        PreferenceDatabase db(tmp.path(), log);
        // Opening does not fail outright: it falls back to memory, so the program can run while
        // the profile is busy.
        EXPECT_FALSE(db.persistent());
    }
    EXPECT_TRUE(log.contains(LogLevel::Error, "in memory only"));
    EXPECT_FALSE(log.contains("is damaged"));
    // The lock has to go before the last part of the test, which opens the same profile normally.
    sqlite3_exec(holder, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(holder);

    for (const auto& entry : fs::directory_iterator(tmp.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("profile.db.broken-")) << entry.path();
    Log after;
    PreferenceDatabase db(tmp.path(), after);
    // The value saved before the lock is still there, so the fallback neither replaced nor emptied
    // the file.
    EXPECT_EQ(PlainStore(db).GetInt("kept"), 42);
}

// Fills two profiles with the same keys, wipes one and checks the other, first through the open
// stores and then after reopening both.
TEST(PreferenceDatabase, TwoProfileDirectoriesAreIndependent) {
    TempDir tmp;
    Log logA, logB;
    {
        PreferenceDatabase a(tmp / "a", logA), b(tmp / "b", logB);
        PlainStore plainA(a), plainB(b);
        SecureStore secureA(a, test::keyFileOptions()), secureB(b, test::keyFileOptions());
        plainA.SetInt("CONTROLS", 1);
        plainB.SetInt("CONTROLS", 0);
        secureA.SetFloat("Balance2", 10.5f);
        secureB.SetFloat("Balance2", 2.25f);
        secureB.SetString("PlayerName", "Player 321");
        EXPECT_TRUE(plainA.Save());
        // Clears the plain keys of this profile too, as the check on plainA below shows, and the
        // deletion lasts without a further Save.
        secureA.DeleteAll();  // wipes profile a only
        // Saving through one store writes the whole database: plainB is never saved itself, yet
        // its value is expected after reopening.
        EXPECT_TRUE(secureB.Save());
        EXPECT_FALSE(plainA.HasKey("CONTROLS"));
        // The default 9 tells a stored 0 from a missing key.
        EXPECT_EQ(plainB.GetInt("CONTROLS", 9), 0);
    }
    // Each profile makes its own key file, so the two must differ.
    EXPECT_NE(test::readFile(tmp / "a" / "device.key"), test::readFile(tmp / "b" / "device.key"));
    PreferenceDatabase a(tmp / "a", logA), b(tmp / "b", logB);
    SecureStore secureA(a, test::keyFileOptions()), secureB(b, test::keyFileOptions());
    EXPECT_FALSE(secureA.HasKey("Balance2"));
    EXPECT_EQ(secureB.GetFloat("Balance2"), 2.25f);
    EXPECT_EQ(secureB.GetString("PlayerName"), "Player 321");
    EXPECT_EQ(PlainStore(b).GetInt("CONTROLS", 9), 0);
}

// A child process writes and flushes in a loop and is killed at an arbitrary point; every value it
// reported as flushed must be there afterwards, and the keys of one flush must agree.
TEST(PreferenceDatabase, SigkillDuringWritesKeepsEveryFlushedValue) {
    constexpr int kKeysPerFlush = 60;
    TempDir tmp;
    const fs::path dir = tmp / "profile";
    int start = 1;
    const int kKillDelaysUs[] = {0, 100, 300, 600, 1000, 1500, 2500, 4000};
    for (int round = 0; round < static_cast<int>(std::size(kKillDelaysUs)); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Carries the child's reports. They outlive the child, because what it wrote stays
        // readable after the kill.
        int reports[2];
        ASSERT_EQ(::pipe(reports), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(reports[0]);
            Log log;
            // Opened after the fork, since an SQLite connection must not be carried from parent to
            // child. The parent has none open here; those of the last round closed with it.
            PreferenceDatabase db(dir, log);
            PlainStore plain(db);
            SecureStore secure(db, test::keyFileOptions());
            // The bound is far beyond what the child reaches before the kill; it only stops a
            // child that nobody kills.
            for (int i = start; i < start + 1000000; ++i) {
                // Many keys per flush make it likely that the kill lands inside one.
                for (int k = 0; k < kKeysPerFlush; ++k) {
                    plain.SetInt("counter" + std::to_string(k), i);
                    secure.SetInt("counter" + std::to_string(k), i);
                }
                // The length changes from flush to flush, so rows grow and shrink: for i = 98 the
                // text is 40 letters followed by 98.
                secure.SetString("trail", std::string(static_cast<std::size_t>(i % 97) * 40, 'x') + std::to_string(i));
                // -i: flush of i starts; i: flush of i is done.
                const int starting = -i;
                // Leaves with _exit so that the child does not run the exit handlers and buffered
                // output it inherited from the test process. The codes 2 and 3 tell a failed save
                // from a failed report.
                if (::write(reports[1], &starting, sizeof starting) != static_cast<ssize_t>(sizeof starting)) ::_exit(3);
                // One call commits the plain and the secure keys together, which is why the checks
                // below may compare the two.
                if (!plain.Save()) ::_exit(2);
                if (::write(reports[1], &i, sizeof i) != static_cast<ssize_t>(sizeof i)) ::_exit(3);
            }
            ::_exit(0);
        }
        ::close(reports[1]);
        int last = 0, value = 0;
        bool flushing = false;
        // Waits for at least 20 more confirmed flushes and for the start of another. In the first
        // round that means last has reached 21 and the newest report is negative. The loop also
        // ends if the child dies and the pipe runs dry.
        while (!(last >= start + 20 && flushing) &&
               ::read(reports[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value)) {
            flushing = value < 0;
            if (value > 0) last = value;
        }
        // Each round kills at another point of the flush that has just started.
        ::usleep(static_cast<useconds_t>(kKillDelaysUs[round]));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child that left by itself would make the round meaningless, so its status is shown
        // instead.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself with status " << status;
        // Reads the reports that were still in the pipe when the child died; otherwise last would
        // be too old for the comparison below. The loop ends because the parent closed its own
        // writing end, so no writer is left.
        while (::read(reports[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value))
            if (value > 0) last = value;
        ::close(reports[0]);

        Log log;
        // Opening the profile makes SQLite recover from the write-ahead log what was committed
        // before the kill.
        PreferenceDatabase db(dir, log);
        ASSERT_TRUE(db.persistent());
        PlainStore plain(db);
        SecureStore secure(db, test::keyFileOptions());
        int alerts = 0;
        auto sub = secure.subscribeAlteration([&](const std::string&) { ++alerts; });
        const int stored = plain.GetInt("counter0");
        // The flush in progress when the kill came may or may not have been committed.
        EXPECT_TRUE(stored == last || stored == last + 1) << "stored " << stored << ", last reported " << last;
        // Counts the keys that differ from the first one. With 60 keys in each store, a flush that
        // was only partly written would show up here.
        int torn = 0;
        for (int k = 0; k < kKeysPerFlush; ++k) {
            torn += plain.GetInt("counter" + std::to_string(k)) != stored;
            torn += secure.GetInt("counter" + std::to_string(k)) != stored;
        }
        EXPECT_EQ(torn, 0);
        // Compared with stored and not with last, because the interrupted flush may have gone
        // through as a whole.
        EXPECT_EQ(secure.GetString("trail"),
                  std::string(static_cast<std::size_t>(stored % 97) * 40, 'x') + std::to_string(stored));
        // A sudden kill must not look like tampering to the secure store.
        EXPECT_EQ(alerts, 0);
        EXPECT_FALSE(log.contains(LogLevel::Error, ""));
        // The next round continues above the value found, so a number left over from an earlier
        // round cannot pass for a new one.
        start = stored + 1;
    }
}

}  // namespace
}  // namespace bm
