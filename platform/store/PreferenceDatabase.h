#pragma once
// The one SQLite database of a profile directory, shared by the plain store and the
// tamper-resistant store.
//
// On-disk layout: "<profile dir>/profile.db" (plus SQLite's own "-wal" and "-shm" files while it is
// open), application_id 0x424D5052 ("BMPR"), user_version 1, two tables of the same shape:
//   plain_prefs (key TEXT PRIMARY KEY, type INTEGER NOT NULL, value BLOB NOT NULL)
//   secure_prefs(key TEXT PRIMARY KEY, type INTEGER NOT NULL, value BLOB NOT NULL)
// `type` is a PrefType (1 int, 2 float, 3 text). The plain store keeps its value as an SQLite
// integer, real or text; the tamper-resistant store keeps nonce || AEAD ciphertext as a blob.
// The device key of the tamper-resistant store lives beside the database in "device.key".
//
// Flush and durability: every write goes to an in-memory copy; flush() writes all changes since
// the last flush in ONE transaction. The database runs in WAL mode with synchronous=FULL, so a
// value is durable (also across power loss) once flush() has returned true, and a crash or kill at
// any moment leaves the state of one flush or the next, never a torn mix. The App flushes at the
// end of every frame that changed something, before the frame is presented, so whatever a frame
// shows is on disk before the player sees it. A write that equals the stored value changes
// nothing and costs no flush. Nothing is flushed by the destructor.
//
// Actions that write in several steps (a reward claim and its payout, raised as an event in
// between) hold a Transaction: flushes asked for while one is open are put off until the
// outermost one ends, so the whole action lands in one SQLite transaction.
//
// A file that is not a database, fails its integrity check or has a foreign schema is renamed
// aside to "profile.db.broken-<unix time>" (its "-wal" file with it), an error is logged and a
// fresh store starts. A database that cannot be opened for another reason (locked, unreadable)
// is left alone and the stores run in memory only, with an error in the log.
//
// Threading: one database and its stores belong to the App's main thread; nothing here locks.
// Two PreferenceDatabase objects (two profile directories) are independent; there is no global
// state. A process must not carry an open database across fork().
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace bm {

class Log;

enum class PrefTable { Plain = 0, Secure = 1 };

// The value type a key holds; the numbers are stored in the `type` column.
enum class PrefType : std::int32_t { Int = 1, Float = 2, Text = 3 };

using PrefBytes = std::vector<unsigned char>;
// One stored value as SQLite hands it back: null, integer, real, text or blob.
using PrefValue = std::variant<std::monostate, std::int64_t, double, std::string, PrefBytes>;

struct PrefRecord {
    std::int32_t type = 0;  // a PrefType when the row is sound; anything when it was edited
    PrefValue value;
};

class PreferenceDatabase {
public:
    // Opens (or creates, with its parent directories) "profile.db" in `profileDir`. Never throws
    // for a bad file: see the header comment.
    PreferenceDatabase(std::filesystem::path profileDir, Log& log);
    ~PreferenceDatabase();
    PreferenceDatabase(const PreferenceDatabase&) = delete;
    PreferenceDatabase& operator=(const PreferenceDatabase&) = delete;

    // The --profile DIR when given, else $XDG_DATA_HOME/brakmoor, else $HOME/.local/share/brakmoor.
    static std::filesystem::path resolveProfileDir(std::optional<std::filesystem::path> cliDir);

    static constexpr const char* kFileName = "profile.db";

    const std::filesystem::path& directory() const { return dir_; }
    std::filesystem::path file() const { return dir_ / kFileName; }
    // False when the database could not be opened and the stores run in memory only.
    bool persistent() const { return persistent_; }
    Log& log() const { return log_; }

    // The current value of `key`, flushed or not; null when missing.
    const PrefRecord* find(PrefTable table, const std::string& key) const;
    void put(PrefTable table, const std::string& key, PrefRecord record);
    void erase(PrefTable table, const std::string& key);
    // Empties both tables (the next flush deletes every row).
    void clearAll();
    std::vector<std::string> keys(PrefTable table) const;

    // Writes every change since the last flush in one transaction. On failure the changes stay
    // pending (a later flush retries them), an error is logged and false is returned. Inside a
    // Transaction it only notes the request and returns true.
    bool flush();
    bool hasPendingChanges() const;
    bool hasPendingChanges(PrefTable table) const;

    // Groups the writes of one action into one flush (see the header comment).
    class Transaction {
    public:
        explicit Transaction(PreferenceDatabase& db) : db_(db) { ++db_.transactionDepth_; }
        ~Transaction() {
            if (--db_.transactionDepth_ == 0 && db_.flushRequested_) db_.flush();
        }
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

    private:
        PreferenceDatabase& db_;
    };
    bool inTransaction() const { return transactionDepth_ > 0; }
    // Told just before a transaction starts, with every row as it is about to be written (tools
    // and the crash test watch what each commit holds).
    void setCommitObserver(std::function<void()> observer) { commitObserver_ = std::move(observer); }

    // Called by flush() when it is about to write: `before` may still put rows (they join the same
    // transaction); `after` runs once the transaction has committed. The tamper-resistant store
    // keeps its manifest with these.
    void setFlushHooks(std::function<void()> before, std::function<void()> after) {
        beforeFlush_ = std::move(before);
        afterFlush_ = std::move(after);
    }

private:
    enum class OpenResult { Ok, Broken, Unavailable };

    OpenResult openFile(const std::filesystem::path& path, std::string& error);
    OpenResult checkAndPrepare(std::string& error);
    bool loadRows(std::string& error);
    bool prepareStatements(std::string& error);
    void closeDb();
    void setAside(const std::filesystem::path& path, const std::string& reason);
    void openInMemory();
    bool exec(const char* sql, std::string& error);

    std::filesystem::path dir_;
    Log& log_;
    sqlite3* db_ = nullptr;
    bool persistent_ = false;

    std::unordered_map<std::string, PrefRecord> rows_[2];
    std::unordered_set<std::string> dirty_[2];
    bool clearPending_ = false;
    int transactionDepth_ = 0;
    bool flushRequested_ = false;
    std::function<void()> beforeFlush_;
    std::function<void()> afterFlush_;
    std::function<void()> commitObserver_;

    std::vector<sqlite3_stmt*> statements_;
    sqlite3_stmt* upsert_[2] = {nullptr, nullptr};
    sqlite3_stmt* remove_[2] = {nullptr, nullptr};
    sqlite3_stmt* removeAll_[2] = {nullptr, nullptr};
};

}  // namespace bm
